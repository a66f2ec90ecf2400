#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <QtMath>

// Layouts are designed in twips, 15 to the pixel at 96 dpi; Qt scales pixels on HiDPI.
namespace Twips {

constexpr int PerPixel = 15;

inline int px(int twips)
{
    return qRound(twips / double(PerPixel));
}

inline QPoint point(int x, int y)
{
    return {px(x), px(y)};
}

inline QSize size(int width, int height)
{
    return {px(width), px(height)};
}

inline QRect rect(int x, int y, int width, int height)
{
    return {point(x, y), size(width, height)};
}

// The layouts were designed around an 8-point font, 11 pixels at 96 dpi, of narrow
// proportions: Liberation Sans has them (a time of day fits its box), the usual DejaVu Sans
// is a fifth wider. Without it the desktop's sans serif stands in.
inline void useDesignFont(QWidget* window)
{
    QFont font = window->font();
    font.setFamilies({QStringLiteral("Liberation Sans"), font.family()});
    font.setPixelSize(11);
    window->setFont(font);
}

} // namespace Twips
