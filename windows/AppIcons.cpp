// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "AppIcons.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace AppIcons {

namespace {

struct Colouring
{
    QRgb frame;
    QRgb dial;
    QRgb hands;
};

// The small sizes each have their own geometry, in their own pixels, so that straight edges
// fall on pixel boundaries instead of being scaled from a larger design, and they leave out
// what they cannot show. Every size is even, so the centre lies on a pixel corner and hands
// of even width stay sharp.
struct Geometry
{
    int size;
    int outline;      // dark line round the frame
    qreal corner;     // corner radius of the frame
    int dialRadius;   // to the outside of the dial's line
    int dialLine;     // dark line round the dial; 0: none
    int minuteWidth;  // an odd width moves the hands half a pixel up and left
    int minuteLength; // from the centre, pointing up
    int hourWidth;
    int hourLength; // from the centre, pointing right
    int tickLength; // quarter ticks; 0: none
    int tickWidth;
    bool hourDots; // a dot at each of the other eight hours
};

// clang-format off
constexpr Geometry hinted[] = {
    // size outline corner dialRadius dialLine minute  hour    ticks  hourDots
    {16,    1,      2.0,   5,         0,       1, 4,   1, 3,   0, 0,  false},
    {22,    1,      3.0,   7,         1,       2, 5,   2, 3,   0, 0,  false},
    {24,    1,      3.0,   8,         1,       2, 6,   2, 4,   0, 0,  false},
    {32,    1,      4.0,   11,        1,       2, 7,   2, 5,   2, 2,  false},
    {48,    2,      6.0,   16,        2,       2, 10,  4, 7,   3, 2,  true},
};
// clang-format on

// The 48-pixel design at another size: lengths rounded to whole pixels, widths to even
// ones so that the hands and ticks stay centred on the pixel corner in the middle.
Geometry scaled(int size)
{
    const Geometry& design = hinted[std::size(hinted) - 1];
    const qreal scale = qreal(size) / design.size;
    const auto length = [scale](int designed) { return std::max(1, qRound(designed * scale)); };
    const auto width = [scale](int designed) {
        return std::max(2, 2 * qRound(designed * scale / 2));
    };
    return {size,
            length(design.outline),
            design.corner * scale,
            length(design.dialRadius),
            length(design.dialLine),
            width(design.minuteWidth),
            length(design.minuteLength),
            width(design.hourWidth),
            length(design.hourLength),
            length(design.tickLength),
            width(design.tickWidth),
            design.hourDots};
}

Geometry geometryFor(int size)
{
    for (const Geometry& g : hinted) {
        if (g.size == size)
            return g;
    }
    return scaled(size);
}

constexpr QRgb outlineColour = qRgb(0x2b, 0x2b, 0x2b);
constexpr QRgb white = qRgb(0xff, 0xff, 0xff);
// The red is darker than the green, so the two dials differ in lightness too.
constexpr QRgb red = qRgb(0xd3, 0x2f, 0x2f);
constexpr QRgb green = qRgb(0x43, 0xa0, 0x47);

Colouring colouringOf(Kind kind)
{
    switch (kind) {
    case Kind::Application:
        return {red, white, outlineColour};
    case Kind::Running:
        return {white, green, white};
    case Kind::Stopped:
        break;
    }
    return {white, red, white};
}

void paintDial(QPainter& painter, const Geometry& g, const Colouring& colours)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    // 1. The square frame inside its line.
    const QRectF square(0, 0, g.size, g.size);
    painter.setBrush(QColor(outlineColour));
    painter.drawRoundedRect(square, g.corner, g.corner);
    painter.setBrush(QColor(colours.frame));
    const qreal inner = g.corner - g.outline;
    painter.drawRoundedRect(square.adjusted(g.outline, g.outline, -g.outline, -g.outline), inner,
                            inner);

    // 2. The round dial inside its line.
    const QPointF centre(g.size / 2.0, g.size / 2.0);
    painter.setBrush(QColor(outlineColour));
    painter.drawEllipse(centre, g.dialRadius, g.dialRadius);
    const int face = g.dialRadius - g.dialLine;
    painter.setBrush(QColor(colours.dial));
    painter.drawEllipse(centre, face, face);

    // 3. Quarter ticks at the edge of the face, then the hands from the centre.
    painter.setBrush(QColor(colours.hands));
    const qreal c = g.size / 2.0;
    if (g.tickLength > 0) {
        const qreal half = g.tickWidth / 2.0;
        painter.drawRect(QRectF(c - half, c - face, g.tickWidth, g.tickLength));
        painter.drawRect(QRectF(c - half, c + face - g.tickLength, g.tickWidth, g.tickLength));
        painter.drawRect(QRectF(c - face, c - half, g.tickLength, g.tickWidth));
        painter.drawRect(QRectF(c + face - g.tickLength, c - half, g.tickLength, g.tickWidth));
    }
    if (g.hourDots) {
        // Square dots snapped to whole pixels; the circle they sit on needs no precision.
        const qreal at = face - g.tickLength / 2.0;
        for (int hour = 1; hour < 12; ++hour) {
            if (hour % 3 == 0)
                continue;
            const qreal angle = qDegreesToRadians(hour * 30.0);
            const qreal x = qRound(c + at * qSin(angle) - g.tickWidth / 2.0);
            const qreal y = qRound(c - at * qCos(angle) - g.tickWidth / 2.0);
            painter.drawRect(QRectF(x, y, g.tickWidth, g.tickWidth));
        }
    }
    // Each hand runs into the other's width, so they meet in a clean corner at the hub.
    const qreal minuteLeft = std::floor(c - g.minuteWidth / 2.0);
    const qreal hourTop = std::floor(c - g.hourWidth / 2.0);
    const qreal minuteTop = c - g.minuteLength;
    painter.drawRect(
        QRectF(minuteLeft, minuteTop, g.minuteWidth, hourTop + g.hourWidth - minuteTop));
    painter.drawRect(QRectF(minuteLeft, hourTop, c + g.hourLength - minuteLeft, g.hourWidth));
    painter.restore();
}

QIcon buildIcon(Kind kind)
{
    QIcon icon;
    for (int size : iconSizes())
        icon.addPixmap(QPixmap::fromImage(image(kind, size)));
    return icon;
}

} // namespace

QList<int> iconSizes()
{
    QList<int> sizes;
    for (const Geometry& g : hinted)
        sizes.append(g.size);
    return sizes;
}

void paint(QPainter& painter, Kind kind, int size)
{
    paintDial(painter, geometryFor(size), colouringOf(kind));
}

QImage image(Kind kind, int size)
{
    QImage drawn(size, size, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    paint(painter, kind, size);
    painter.end();
    return drawn;
}

QIcon application()
{
    static const QIcon icon = buildIcon(Kind::Application);
    return icon;
}

QIcon running()
{
    static const QIcon icon = buildIcon(Kind::Running);
    return icon;
}

QIcon stopped()
{
    static const QIcon icon = buildIcon(Kind::Stopped);
    return icon;
}

} // namespace AppIcons
