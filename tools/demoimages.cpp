/*
 * Paints the demo's pictures with QPainter and returns them as encoded bytes. draw() picks a
 * painter by kind, icon() for the round badge and screenshot() for a sea scene, and then encodes
 * the finished image in memory. Both painters share the colour, ship and wave helpers, and each
 * choice of colour, position or count comes from the seed by plain arithmetic, with no random
 * source. Things are painted back to front, so the order of the calls decides what covers what.
 */
#include "tools/demoimages.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

// Colours of the launcher's palette and a few of the sea, picked by the seed.
QColor hueFor(int seed, int saturation, int value)
{
    // A step of 37 degrees keeps neighbouring seeds apart: seed 0 gives hue 170, seed 3 gives 281,
    // seed 6 gives 392 % 360 = 32. Seeds should not be negative, since the remainder can then fall
    // below zero, outside the hue range.
    return QColor::fromHsv((170 + 37 * seed) % 360, saturation, value);
}

void drawShip(QPainter &painter, const QPointF &waterline, qreal scale, const QColor &sail)
{
    // The ship is drawn in its own units with the waterline at y = 0, the hull below it and the
    // masts above. Save and restore keep this shift and scale away from the caller's later
    // drawing.
    painter.save();
    painter.translate(waterline);
    painter.scale(scale, scale);
    QPainterPath hull;
    hull.moveTo(-60, 0);
    hull.lineTo(60, 0);
    hull.lineTo(45, 18);
    hull.lineTo(-48, 18);
    hull.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x3b, 0x24, 0x16));
    painter.drawPath(hull);
    painter.setPen(QPen(QColor(0x2a, 0x1a, 0x10), 3));
    painter.drawLine(QPointF(-10, 0), QPointF(-10, -95));
    painter.drawLine(QPointF(25, 0), QPointF(25, -75));
    painter.setPen(Qt::NoPen);
    painter.setBrush(sail);
    painter.drawPolygon(QPolygonF({QPointF(-8, -90), QPointF(-8, -15), QPointF(38, -20)}));
    painter.drawPolygon(QPolygonF({QPointF(-12, -85), QPointF(-12, -20), QPointF(-52, -18)}));
    painter.drawPolygon(QPolygonF({QPointF(27, -70), QPointF(27, -22), QPointF(58, -24)}));
    painter.restore();
}

void drawWaves(QPainter &painter, const QRectF &area, int seed, const QColor &colour)
{
    painter.setPen(QPen(colour, qMax(1.5, area.height() / 160)));
    painter.setBrush(Qt::NoBrush);
    const int rows = 6;
    for (int row = 0; row < rows; ++row) {
        const qreal y = area.top() + area.height() * (row + 0.5) / rows;
        QPainterPath wave;
        for (int x = 0; x <= int(area.width()); x += 6) {
            // The wavelength and the height of the wave both grow with the row, so lower rows look
            // nearer.
            const qreal phase = x / (28.0 + 6 * row) + seed + row;
            const QPointF point(area.left() + x, y + std::sin(phase) * (2 + row));
            if (x == 0)
                wave.moveTo(point);
            else
                wave.lineTo(point);
        }
        painter.drawPath(wave);
    }
}

QImage screenshot(int seed, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = size.width();
    const qreal height = size.height();
    // The horizon lies at 45, 50 or 55 percent of the height, for a seed % 3 of 0, 1 or 2.
    const qreal horizon = height * (0.45 + 0.05 * (seed % 3));

    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, hueFor(seed, 120, 90));
    sky.setColorAt(1, hueFor(seed + 3, 60, 230));
    painter.fillRect(QRectF(0, 0, width, horizon), sky);

    QRadialGradient sun(QPointF(width * (0.2 + 0.15 * (seed % 4)), horizon * 0.45), height * 0.12);
    sun.setColorAt(0, QColor(0xff, 0xf3, 0xc4));
    sun.setColorAt(1, QColor(0xff, 0xd2, 0x7a, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(sun);
    painter.drawEllipse(sun.center(), height * 0.12, height * 0.12);

    QLinearGradient sea(0, horizon, 0, height);
    sea.setColorAt(0, QColor(0x1f, 0x5b, 0x6d));
    sea.setColorAt(1, QColor(0x0b, 0x22, 0x2c));
    painter.fillRect(QRectF(0, horizon, width, height - horizon), sea);
    drawWaves(painter, QRectF(0, horizon + 8, width, height - horizon - 8), seed,
              QColor(0x6b, 0xc7, 0xcb, 120));

    const int ships = 1 + seed % 3;
    for (int i = 0; i < ships; ++i) {
        // Later ships are smaller and closer to the horizon, so they look farther away. At a
        // height of 720 the scales are 1.8, about 1.29 and 1.0.
        const qreal scale = height / (400.0 + 160 * i);
        drawShip(painter, QPointF(width * (0.3 + 0.25 * i), horizon + height * (0.18 - 0.05 * i)), scale,
                 i == 0 ? QColor(0xed, 0xf8, 0xf7) : QColor(0xa9, 0xea, 0xe6));
    }
    return image;
}

QImage icon(int seed, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size.width() / 128.0, size.height() / 128.0);

    QRadialGradient disc(QPointF(54, 48), 70);
    disc.setColorAt(0, hueFor(seed, 150, 200));
    disc.setColorAt(1, hueFor(seed, 200, 70));
    painter.setBrush(disc);
    painter.setPen(QPen(QColor(0x6b, 0xc7, 0xcb), 4));
    painter.drawEllipse(QRectF(6, 6, 116, 116));

    // The ring's pen reaches inwards to 8 units, so this clip keeps the water off the ring and out
    // of the transparent corners.
    painter.setClipRegion(QRegion(QRect(8, 8, 112, 112), QRegion::Ellipse));
    painter.fillRect(QRectF(0, 84, 128, 44), QColor(0x14, 0x24, 0x2d, 200));
    drawWaves(painter, QRectF(8, 86, 112, 36), seed, QColor(0xa9, 0xea, 0xe6, 160));
    drawShip(painter, QPointF(64, 86), 0.62, QColor(0xed, 0xf8, 0xf7));
    return image;
}

} // namespace

namespace DemoImages {

QByteArray draw(Kind kind, int seed, const QSize &size, const QByteArray &format)
{
    const QImage image = kind == Kind::Icon ? icon(seed, size) : screenshot(seed, size);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format must be named, because a buffer has no file suffix to take it from.
    QImageWriter writer(&buffer, format);
    writer.setQuality(85);
    if (!writer.write(image))
        return QByteArray();
    return bytes;
}

} // namespace DemoImages
