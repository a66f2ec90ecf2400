#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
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

} // namespace Twips
