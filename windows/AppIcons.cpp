#include "AppIcons.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QtMath>

#include <cmath>

namespace AppIcons {

namespace {

struct Colouring
{
    QRgb frame;
    QRgb dial;
    QRgb hands;
};

// Each size has its own geometry, in its own pixels, so that straight edges fall on pixel
// boundaries instead of being scaled from the 32-pixel design, and the small sizes leave out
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
constexpr Geometry geometries[] = {
    // size outline corner dialRadius dialLine minute  hour    ticks  hourDots
    {16,    1,      2.0,   5,         0,       1, 4,   1, 3,   0, 0,  false},
    {22,    1,      3.0,   7,         1,       2, 5,   2, 3,   0, 0,  false},
    {32,    1,      4.0,   11,        1,       2, 7,   2, 5,   2, 2,  false},
    {48,    2,      6.0,   16,        2,       2, 10,  4, 7,   3, 2,  true},
};
// clang-format on

constexpr QRgb outlineColour = qRgb(0x2b, 0x2b, 0x2b);
constexpr QRgb white = qRgb(0xff, 0xff, 0xff);
// The red is darker than the green, so the two dials differ in lightness too.
constexpr QRgb red = qRgb(0xd3, 0x2f, 0x2f);
constexpr QRgb green = qRgb(0x43, 0xa0, 0x47);

QPixmap drawDial(const Geometry& g, const Colouring& colours)
{
    QImage image(g.size, g.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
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
    painter.end();
    return QPixmap::fromImage(image);
}

QIcon buildIcon(const Colouring& colours)
{
    QIcon icon;
    for (const Geometry& g : geometries)
        icon.addPixmap(drawDial(g, colours));
    return icon;
}

} // namespace

QIcon application()
{
    static const QIcon icon = buildIcon({red, white, outlineColour});
    return icon;
}

QIcon running()
{
    static const QIcon icon = buildIcon({white, green, white});
    return icon;
}

QIcon stopped()
{
    static const QIcon icon = buildIcon({white, red, white});
    return icon;
}

} // namespace AppIcons
