/*
 * Draws the button glyphs from lines, curves and fills instead of loading images. picture hands
 * roundBadge a callback that sets a common pen and no brush, then passes the painter to the one
 * function for the glyph. The outline glyphs draw with that state, while the chat face and the
 * letters replace it with a fill. Coordinates are fixed and laid out around (32, 32); the
 * requested size goes only to roundBadge.
 */
#include "app/roundbuttons.h"

#include "ui/marineui.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

namespace RoundButtons {

namespace {

using MarineUi::Palette::accent;
using MarineUi::Palette::badgeDisc;
using MarineUi::Palette::badgeGlyph;

// QColor drops the alpha of a QRgb, so strokes come out opaque.
QPen glyphPen(QRgb color, qreal width)
{
    return QPen(QColor(color), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void paintCross(QPainter &painter)
{
    painter.drawLine(QPointF(25, 25), QPointF(39, 39));
    painter.drawLine(QPointF(39, 25), QPointF(25, 39));
}

void paintGear(QPainter &painter)
{
    // The rim has radius 11 and the hub radius 4, both centred on (32, 32): 21 + 22/2 and 28 +
    // 8/2.
    painter.drawEllipse(QRectF(21, 21, 22, 22));
    painter.drawEllipse(QRectF(28, 28, 8, 8));
    const QPointF centre(32, 32);
    for (int tooth = 0; tooth < 8; ++tooth) {
        // Eight steps of 45 degrees make the full circle. Tooth 2, at 90 degrees, has the
        // direction (0, 1) and runs from (32, 44) to (32, 52), downwards because y grows that way.
        const qreal angle = qDegreesToRadians(45.0 * tooth);
        const QPointF direction(qCos(angle), qSin(angle));
        painter.drawLine(centre + direction * 12, centre + direction * 20);
    }
}

void paintBox(QPainter &painter)
{
    painter.drawRoundedRect(QRectF(17, 25, 30, 22), 2, 2);
    painter.drawLine(QPointF(17, 32), QPointF(47, 32));
    painter.drawLine(QPointF(32, 32), QPointF(32, 40));
    // The thinner accent pen is only for the two lines above the box, so it is set after the box
    // is drawn.
    painter.setPen(glyphPen(accent, 2));
    painter.drawLine(QPointF(21, 20), QPointF(43, 20));
    painter.drawLine(QPointF(23, 17), QPointF(41, 17));
}

// Our own drawing of a chat service's face: a rounded head with two feet and two eyes.
void paintChatFace(QPainter &painter)
{
    QPainterPath head(QPointF(22, 22));
    head.quadTo(QPointF(32, 19), QPointF(42, 22));
    head.cubicTo(QPointF(46, 24), QPointF(49, 33), QPointF(48, 41));
    head.quadTo(QPointF(45, 44), QPointF(41, 42));
    head.lineTo(QPointF(39, 39));
    head.quadTo(QPointF(32, 41), QPointF(25, 39));
    head.lineTo(QPointF(23, 42));
    head.quadTo(QPointF(19, 44), QPointF(16, 41));
    head.cubicTo(QPointF(15, 33), QPointF(18, 24), QPointF(22, 22));
    head.closeSubpath();
    // Without this the callback's pen, 3 wide, would outline the filled head and thicken it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(badgeGlyph));
    painter.drawPath(head);
    // The eyes lie five units either side of x = 32 and are painted over the head, so they have to
    // come after it.
    painter.setBrush(QColor(badgeDisc));
    painter.drawEllipse(QPointF(27, 32), 2.6, 3.2);
    painter.drawEllipse(QPointF(37, 32), 2.6, 3.2);
}

// Our own drawing of the social network's two letters, V and K, as one filled outline.
void paintSocialLetters(QPainter &painter)
{
    QPainterPath letters;
    letters.addPolygon(
        QPolygonF({{15, 24}, {19.5, 24}, {24, 36.5}, {28.5, 24}, {33, 24}, {26.5, 41}, {21.5, 41}}));
    // addPolygon leaves its subpath open; this joins (21.5, 41) back to (15, 24) before the second
    // letter begins.
    letters.closeSubpath();
    letters.addPolygon(QPolygonF({{34.5, 24},
                                  {38.5, 24},
                                  {38.5, 31},
                                  {44.5, 24},
                                  {49.5, 24},
                                  {42, 32.2},
                                  {50, 41},
                                  {44.8, 41},
                                  {38.5, 34},
                                  {38.5, 41},
                                  {34.5, 41}}));
    letters.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(badgeGlyph));
    painter.drawPath(letters);
}

void paintGlobe(QPainter &painter)
{
    painter.drawEllipse(QRectF(18, 18, 28, 28));
    // Same centre and height as the outer circle but narrower, which reads as a meridian. The
    // lines below are the equator at y = 32 and two parallels 8 above and below it, short enough
    // to stay inside the circle.
    painter.drawEllipse(QRectF(26, 18, 12, 28));
    painter.drawLine(QPointF(18, 32), QPointF(46, 32));
    painter.drawLine(QPointF(22, 24), QPointF(42, 24));
    painter.drawLine(QPointF(22, 40), QPointF(42, 40));
}

} // namespace

QPixmap picture(Glyph glyph, const QSize &size)
{
    return MarineUi::roundBadge(size, [glyph](QPainter &painter) {
        painter.setPen(glyphPen(badgeGlyph, 3));
        painter.setBrush(Qt::NoBrush);
        // There is no default branch, so a compiler can warn when a new Glyph value has no case.
        switch (glyph) {
        case Glyph::Close:
            paintCross(painter);
            break;
        case Glyph::Settings:
            paintGear(painter);
            break;
        case Glyph::Mods:
            paintBox(painter);
            break;
        case Glyph::Chat:
            paintChatFace(painter);
            break;
        case Glyph::Social:
            paintSocialLetters(painter);
            break;
        case Glyph::Site:
            paintGlobe(painter);
            break;
        }
    });
}

} // namespace RoundButtons
