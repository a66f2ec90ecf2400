// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtMath>

// Layouts are designed in twips, 15 to the pixel at 96 dpi; Qt scales pixels on HiDPI. On a
// screen too small for a window at the scale in force the layouts shrink by scale().
namespace Twips {

constexpr int PerPixel = 15;

inline double& layoutScale()
{
    static double scale = 1.0;
    return scale;
}

// 1 as designed; less than 1 where the main window would not fit its screen.
inline double scale()
{
    return layoutScale();
}

inline void setScale(double scale)
{
    layoutScale() = scale;
}

inline int px(int twips)
{
    return qRound(twips * scale() / PerPixel);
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
