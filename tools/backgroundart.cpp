/*
 * Paints numbered sea scenes back to front with QPainter: a table row gives the colours, positions
 * and weather of a scene, and a chain of painters turns it into one image. paint() picks the row,
 * seeds one random generator from the number and calls the painters in turn. They share the
 * painter, so pen and brush carry over from one to the next unless saved and restored. The
 * painters that scatter details share the generator, so one extra draw changes whatever is
 * scattered after it. The opaque sea must follow the sky, light and clouds, because it hides what
 * they spill below the horizon.
 */
#include "tools/backgroundart.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cmath>

namespace BackgroundArt {

namespace {

// The horizon lies a little below the middle, so the sea carries the ship and the sky the
// light; the launcher's controls sit over the lower band and the change-log panel on the
// right, which is why the ship sails on the left.
constexpr qreal kHorizon = 318;

// What makes one scene: the light of the sky, the sea under it, the weather and the ship.
struct Scene
{
    // The rows of kScenes fill these members by position, so a member added or moved here needs
    // the same change in each row. Colours are written as 0xRRGGBB; a QColor built from a QRgb
    // ignores the alpha byte and is opaque.
    QRgb skyTop;
    QRgb skyMiddle;
    QRgb skyHorizon;
    QRgb seaFar;
    QRgb seaNear;
    QPointF light; // the sun or the moon
    // paintGlitter() stops at 0 as well, so a hidden light leaves no path on the water. The storm
    // row has 0 here but a glow radius of 240, which still brightens the sky behind its clouds.
    qreal lightRadius; // 0: the light is hidden behind the weather
    QRgb lightColour;
    QRgb glowColour;
    qreal glowRadius;
    int stars;
    int clouds;
    QRgb cloudColour;
    // The value before layering: paintCloud() takes three quarters of it for the shaded layer and
    // half for the lit one, so 80 gives 60 and 40.
    int cloudAlpha;
    // An empty range means no coast, as in the storm row with 0 and 0.
    qreal coastFrom; // the distant coast along the horizon, as x from and to
    qreal coastTo;
    QRgb coastColour;
    // The origin of shipShape()'s frame is put here, so shipScale grows the ship around its
    // waterline.
    QPointF ship; // the middle of the hull at the waterline
    qreal shipScale;
    QRgb hullColour;
    QRgb sailColour;
    bool rain;
    int fogAlpha;
    bool aurora;
    bool crescent; // the moon shows only its lit edge
};

// Dawn, noon, sunset, moonlit night, storm, fog, teal twilight, aurora.
const Scene kScenes[kCount] = {
    {0x1d2b4a, 0x6b5a7e, 0xf0a878, 0x8a7086, 0x1a2838, {716, 312}, 30,   0xffe6bb, 0xff9a62,
     260,      0,        5,        0xf2b8a8, 80,       560,        960,  0x6e5a72, {262, 404},
     0.92,     0x2a1c18, 0xead3b4, false,    0,        false,      false},
    {0x1f5f9e, 0x5aa0d8, 0xd4eaf4, 0x4a97bb, 0x0d3b58, {792, 74}, 20,   0xfffbea, 0xfff1c8,
     210,      0,        6,        0xffffff, 150,      0,         330,  0x7599a4, {300, 410},
     0.95,     0x3a2618, 0xf4efe2, false,    0,        false,     false},
    {0x221d3c, 0x9c4750, 0xffb35a, 0xb8643e, 0x17172a, {500, 318}, 46,   0xffd88a, 0xff7a3a,
     330,      0,        4,        0x5a3050, 130,      620,        960,  0x4a2a3c, {250, 408},
     0.95,     0x140e14, 0x2c2028, false,    0,        false,      false},
    {0x050b18, 0x0f2240, 0x2a4a62, 0x1e3a50, 0x040b14, {748, 104}, 22,   0xf1f6f7, 0x7fa8c0,
     190,      260,      3,        0x3a5570, 70,       0,          260,  0x13263a, {282, 406},
     0.9,      0x08121a, 0x22384a, false,    0,        false,      false},
    {0x151d20, 0x34423f, 0x66746b, 0x3e4f4c, 0x0b1514, {620, 150}, 0,    0xc8d2c4, 0x9aa89a,
     240,      0,        11,       0x1c2527, 190,      0,          0,    0x000000, {268, 412},
     0.94,     0x0e1412, 0x5a645e, true,     0,        false,      false},
    {0x4c6a70, 0x8ba7a6, 0xc9d8d2, 0xa3b7b2, 0x34504f, {330, 150}, 26,   0xf7f8ee, 0xe2eadf,
     200,      0,        3,        0xe6eee8, 90,       520,        900,  0x98aca8, {276, 402},
     0.9,      0x45575a, 0x8a9d9b, false,    150,      false,      false},
    {0x081820, 0x13424d, 0x6bc7cb, 0x2c6a72, 0x08181e, {770, 96}, 18,  0xe8fbf8, 0x6bc7cb,
     170,      90,       2,        0x1b4a55, 90,       540,       960, 0x173a44, {258, 406},
     0.93,     0x09151b, 0x16303a, false,    0,        false,     true},
    {0x030912, 0x0b1f2e, 0x1b3c4a, 0x163848, 0x030a10, {0, 0}, 0,    0xffffff, 0xffffff,
     0,        220,      0,        0x000000, 0,        0,      380,  0x0b1d28, {292, 408},
     0.92,     0x050d12, 0x14242e, false,    0,        true,   false},
};

// A linear blend of each channel: amount 0 gives the first colour and 1 the second. The amount is
// not clamped, so callers keep it between 0 and 1, the range that fromRgbF() expects of the
// channels. The result is opaque.
QColor mixed(QRgb from, QRgb to, qreal amount)
{
    const QColor a(from);
    const QColor b(to);
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * amount,
                            a.greenF() + (b.greenF() - a.greenF()) * amount,
                            a.blueF() + (b.blueF() - a.blueF()) * amount);
}

// The colour comes in by value, so the caller's own stays as it was. The bound keeps the alpha
// within the 0 to 255 that setAlpha() accepts.
QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(qBound(0, alpha, 255));
    return colour;
}

// generateDouble() gives 0 up to, but not including, 1. Each call takes a number from the shared
// generator, so calls cannot be added or dropped without changing the rest of the picture.
qreal uniform(QRandomGenerator &random, qreal from, qreal to)
{
    return from + random.generateDouble() * (to - from);
}

void paintSky(QPainter &painter, const Scene &scene)
{
    // Gradient and rectangle both end at the horizon; the part below is left for paintSea(). The
    // middle colour sits at 0.62 of 318, about y 197.
    QLinearGradient sky(0, 0, 0, kHorizon);
    sky.setColorAt(0, QColor(scene.skyTop));
    sky.setColorAt(0.62, QColor(scene.skyMiddle));
    sky.setColorAt(1, QColor(scene.skyHorizon));
    painter.fillRect(QRectF(0, 0, kSize.width(), kHorizon), sky);
}

void paintStars(QPainter &painter, const Scene &scene, QRandomGenerator &random)
{
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < scene.stars; ++i) {
        // Fewer and fainter towards the horizon, where the air is thick.
        const qreal height = std::pow(random.generateDouble(), 1.6);
        // The exponent above 1 pulls the stars upwards: a draw of 0.5 gives a height of about 0.33
        // and so y near 92. The lowest 40 pixels of the sky stay without stars.
        const QPointF at(uniform(random, 0, kSize.width()), height * (kHorizon - 40));
        const qreal size = random.generateDouble() < 0.08 ? 1.7 : uniform(random, 0.6, 1.2);
        // At the top the first factor is 1 and the alpha 120 to 255; at the lowest position it is
        // 0.2 and the alpha about 24 to 51.
        const int alpha = int((1 - height * 0.8) * uniform(random, 120, 255));
        painter.setBrush(withAlpha(QColor(0xf4f8ff), alpha));
        painter.drawEllipse(at, size, size);
    }
}

void paintAurora(QPainter &painter, QRandomGenerator &random)
{
    // Curtains of light: thin upright streaks hanging from a wavy line, brightest just above
    // the line and fading upwards. Added to the sky, so the stars shine through.
    painter.save();
    // Restoring the painter at the end matters: with this mode left on, the clouds, the sea and
    // the ship would be added to the picture instead of covering it.
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    const QColor colours[] = {QColor(0x2fbf86), QColor(0x2a8f96), QColor(0x3fcf9a)};
    for (int band = 0; band < 3; ++band) {
        const qreal base = 140 + band * 44;
        const qreal phase = uniform(random, 0, 6.28);
        const qreal reach = uniform(random, 80, 130);
        // The step equals the width of a streak, so neighbours touch without overlapping; where
        // they overlapped, this mode would add them up to bright lines.
        for (qreal x = -20; x < kSize.width() + 20; x += 2) {
            const qreal wave = std::sin(x / 150 + phase) * 30 + std::sin(x / 57 + phase * 2) * 9;
            const qreal y = base + wave;
            // Bright folds and dim gaps along the curtain, with a flicker from streak to streak.
            const qreal fold = 0.5 + 0.5 * std::sin(x / 70 + phase * 3);
            // Squaring deepens the gaps: a fold of 1 allows a strength up to 1 and an alpha up to
            // 110, a fold of 0.5 only 0.25 and 27.
            const qreal strength = fold * fold * uniform(random, 0.55, 1);
            const qreal height = reach * (0.5 + 0.5 * fold);
            // Runs from 8 pixels below the wavy line up to the top of the streak, the same span as
            // the rectangle filled with it. With a height of 92 the span is 100, so the brightest
            // stop at 0.1 lies 10 pixels up, 2 above the line.
            QLinearGradient streak(x, y + 8, x, y - height);
            const QColor &colour = colours[band];
            streak.setColorAt(0, withAlpha(colour, 0));
            streak.setColorAt(0.1, withAlpha(colour, int(110 * strength)));
            streak.setColorAt(0.4, withAlpha(colour, int(45 * strength)));
            streak.setColorAt(1, withAlpha(colour, 0));
            painter.fillRect(QRectF(x, y - height, 2, height + 8), streak);
        }
    }
    painter.restore();
}

// The glow goes first and the disc over it. Each depends on its own radius, so a scene can have a
// glow without a disc. Only the disc is clipped at the horizon; the sea covers the lower part of
// the glow later.
void paintLight(QPainter &painter, const Scene &scene)
{
    if (scene.glowRadius > 0) {
        QRadialGradient glow(scene.light, scene.glowRadius);
        glow.setColorAt(0, withAlpha(QColor(scene.glowColour), 150));
        glow.setColorAt(0.35, withAlpha(QColor(scene.glowColour), 60));
        glow.setColorAt(1, withAlpha(QColor(scene.glowColour), 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(scene.light, scene.glowRadius, scene.glowRadius);
    }
    if (scene.lightRadius <= 0)
        return;
    painter.save();
    // A light on the horizon is cut by it.
    painter.setClipRect(QRectF(0, 0, kSize.width(), kHorizon));
    QRadialGradient disc(scene.light, scene.lightRadius);
    disc.setColorAt(0, QColor(scene.lightColour));
    disc.setColorAt(0.85, QColor(scene.lightColour));
    disc.setColorAt(1, withAlpha(QColor(scene.lightColour), 200));
    QPainterPath shape;
    shape.addEllipse(scene.light, scene.lightRadius, scene.lightRadius);
    if (scene.crescent) {
        // Cutting a slightly smaller circle out of the disc, shifted up and to the left, leaves a
        // sickle at the lower right. For a radius of 18 the shadow has about 16.9 and lies 9.4
        // away, so the lit edge is about 10.5 pixels at its widest. The shift is in pixels and
        // does not grow with the radius.
        QPainterPath shadow;
        shadow.addEllipse(scene.light + QPointF(-8, -5), scene.lightRadius * 0.94, scene.lightRadius * 0.94);
        shape = shape.subtracted(shadow);
    }
    painter.setBrush(disc);
    painter.drawPath(shape);
    painter.restore();
}

// A cloud is a shaded row of soft puffs set lower and a lit row set higher over it, so the
// underside stays dark. It relies on paintClouds() having switched the pen off; otherwise each
// puff would get an outline.
void paintCloud(QPainter &painter, const Scene &scene, QRandomGenerator &random, const QPointF &centre,
                qreal width)
{
    // bounded(5) gives 0 to 4, so a layer has 5 to 9 puffs.
    const int lumps = 5 + int(random.bounded(5));
    const QColor lit = QColor(scene.cloudColour);
    const QColor shade = mixed(scene.cloudColour, scene.skyTop, 0.45);
    for (int layer = 0; layer < 2; ++layer) {
        const QColor colour = layer == 0 ? shade : lit;
        for (int i = 0; i < lumps; ++i) {
            // Spreads the puffs evenly around the centre: with 5 of them this runs from -0.4 to
            // 0.4 in steps of 0.2. The puffs at the ends are then flattened to 0.6 of their
            // height, which tapers the cloud.
            const qreal along = (i + 0.5) / lumps - 0.5;
            const qreal rx = width * uniform(random, 0.16, 0.3);
            const qreal ry = rx * uniform(random, 0.38, 0.6) * (1 - std::abs(along));
            const QPointF at = centre
                + QPointF(along * width * 0.9,
                          (layer == 0 ? ry * 0.35 : -ry * 0.15) + uniform(random, -4, 4));
            QRadialGradient puff(at, rx);
            // Integer arithmetic, so the multiplication has to come first: 3 / 4 on its own would
            // be 0.
            const int alpha = scene.cloudAlpha * (layer == 0 ? 3 : 2) / 4;
            puff.setColorAt(0, withAlpha(colour, alpha));
            puff.setColorAt(0.6, withAlpha(colour, alpha * 2 / 3));
            puff.setColorAt(1, withAlpha(colour, 0));
            painter.setBrush(puff);
            painter.save();
            // The puff is drawn as a circle and squashed around its own middle, so that the round
            // gradient is flattened together with the shape. Without the translation there and
            // back, the scaling would also move the puff towards the top.
            painter.translate(at);
            painter.scale(1, ry / rx);
            painter.translate(-at);
            painter.drawEllipse(at, rx, rx);
            painter.restore();
        }
    }
}

void paintClouds(QPainter &painter, const Scene &scene, QRandomGenerator &random)
{
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < scene.clouds; ++i) {
        // Rain clouds are 1.6 times as wide and hang lower in number but higher in place: their
        // centres fall between y 24 and 198 instead of 30 and 248.
        const qreal width = uniform(random, 160, 360) * (scene.rain ? 1.6 : 1);
        const QPointF centre(uniform(random, -40, kSize.width() + 40),
                             uniform(random, 30, kHorizon - 70) * (scene.rain ? 0.8 : 1));
        paintCloud(painter, scene, random, centre, width);
    }
}

void paintCoast(QPainter &painter, const Scene &scene, QRandomGenerator &random)
{
    // Also keeps the division by span below from dividing by zero.
    if (scene.coastTo <= scene.coastFrom)
        return;
    const qreal phaseA = uniform(random, 0, 6.28);
    const qreal phaseB = uniform(random, 0, 6.28);
    const qreal span = scene.coastTo - scene.coastFrom;
    QPainterPath coast(QPointF(scene.coastFrom, kHorizon));
    for (qreal x = scene.coastFrom; x <= scene.coastTo; x += 4) {
        const qreal t = (x - scene.coastFrom) / span;
        // Hills that rise from the sea at both ends of the coast.
        const qreal envelope = std::sin(t * 3.14159);
        // The two sines add or take at most 15 around 16, so a hill is 1 to 31 pixels high before
        // the envelope flattens it. The haze gradient starts 34 pixels up, just above the highest
        // possible hill.
        const qreal height = envelope * (16 + 9 * std::sin(x / 37 + phaseA) + 6 * std::sin(x / 13 + phaseB));
        coast.lineTo(x, kHorizon - qMax<qreal>(0, height));
    }
    // The loop can stop short of the end: for a coast from 0 to 330 the last sample is at 328.
    coast.lineTo(scene.coastTo, kHorizon);
    coast.closeSubpath();
    QLinearGradient haze(0, kHorizon - 34, 0, kHorizon);
    haze.setColorAt(0, QColor(scene.coastColour));
    haze.setColorAt(1, mixed(scene.coastColour, scene.skyHorizon, 0.45));
    painter.setPen(Qt::NoPen);
    painter.setBrush(haze);
    painter.drawPath(coast);
}

void paintSea(QPainter &painter, const Scene &scene)
{
    QLinearGradient sea(0, kHorizon, 0, kSize.height());
    sea.setColorAt(0, QColor(scene.seaFar));
    // At about a third of the way down the colour is already 60 percent of the way to the near
    // one, so the sea changes fastest close to the horizon.
    sea.setColorAt(0.35, mixed(scene.seaFar, scene.seaNear, 0.6));
    sea.setColorAt(1, QColor(scene.seaNear));
    painter.fillRect(QRectF(0, kHorizon, kSize.width(), kSize.height() - kHorizon), sea);
}

// The light's path on the water: short bright strokes under the light, wider near the viewer.
void paintGlitter(QPainter &painter, const Scene &scene, QRandomGenerator &random)
{
    if (scene.lightRadius <= 0)
        return;
    const qreal height = kSize.height() - kHorizon;
    // A light high in the sky scatters its path wider.
    const qreal spread = 1 + (kHorizon - scene.light.y()) / kHorizon * 1.5;
    for (qreal y = kHorizon + 1; y < kSize.height(); y += 1.6) {
        const qreal depth = (y - kHorizon) / height;
        const int strokes = 1 + int(depth * 3);
        for (int i = 0; i < strokes; ++i) {
            // The reach to either side of the light. For the sunset row, with radius 46 and the
            // light on the horizon, the spread is 1 and the reach grows from about 41 pixels to
            // 131 at the bottom; a light at y 74 has a spread of about 2.15.
            const qreal half = (scene.lightRadius * 0.9 + depth * 90) * spread;
            // Multiplying two draws gathers the strokes near the middle. The offset cannot exceed
            // the reach, so nearness stays above 0 and the alpha between 40 and 190.
            const qreal centre = scene.light.x() + uniform(random, -half, half) * uniform(random, 0.2, 1);
            const qreal length = uniform(random, 3, 10 + depth * 40);
            const qreal nearness = 1 - std::abs(centre - scene.light.x()) / (half + 1);
            painter.setPen(QPen(withAlpha(QColor(scene.lightColour), int(40 + 150 * nearness * nearness)),
                                0.7 + depth * 1.6, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(centre - length / 2, y), QPointF(centre + length / 2, y));
        }
    }
}

void paintWaves(QPainter &painter, const Scene &scene, QRandomGenerator &random)
{
    const qreal height = kSize.height() - kHorizon;
    const QColor crest = mixed(scene.seaFar, scene.skyHorizon, 0.55);
    const QColor trough = mixed(scene.seaNear, 0x000000, 0.35);
    // Rows close together far away and wide apart near the viewer.
    for (qreal t = 0.02; t < 1; t += 0.012) {
        // Even steps of t become uneven rows: about 0.1 pixels apart at the horizon and about 5 at
        // the bottom. For t = 0.5 the depth is 0.25, which gives y 373.5 and 17 strokes.
        const qreal depth = t * t;
        const qreal y = kHorizon + depth * height;
        const int strokes = 10 + int(depth * 28);
        for (int i = 0; i < strokes; ++i) {
            const qreal x = uniform(random, -30, kSize.width() + 30);
            const qreal length = uniform(random, 6, 14) + depth * uniform(random, 30, 90);
            const qreal lift = 1 + depth * 5;
            const bool light = random.generateDouble() < 0.55;
            const QColor colour = withAlpha(light ? crest : trough, int((light ? 55 : 70) + depth * 50));
            painter.setPen(QPen(colour, 0.6 + depth * 2.2, Qt::SolidLine, Qt::RoundCap));
            QPainterPath wave(QPointF(x - length / 2, y));
            // The curve rises only half way to its control point, so a stroke bows by half of
            // lift: light ones upwards as crests, dark ones downwards as troughs.
            wave.quadTo(QPointF(x, y - (light ? lift : -lift)), QPointF(x + length / 2, y));
            painter.drawPath(wave);
        }
    }
}

// A three-masted ship seen from the side, bow to the right, in a 1:1 frame whose origin is the
// middle of the hull at the waterline; `body` gets the hull, `canvas` the sails and `rigging`
// the masts, yards and lines.
struct Ship
{
    QPainterPath body;
    QPainterPath canvas;
    QPainterPath rigging;
};

// Traces the outline clockwise from the upper left corner. y grows downwards, so top must be the
// smaller number. The control points of the sides lie 4 pixels beyond the corners of the foot.
QPainterPath squareSail(qreal x, qreal top, qreal bottom, qreal topWidth, qreal bottomWidth)
{
    QPainterPath sail(QPointF(x - topWidth / 2, top));
    sail.lineTo(x + topWidth / 2, top);
    sail.quadTo(QPointF(x + bottomWidth / 2 + 4, (top + bottom) / 2), QPointF(x + bottomWidth / 2, bottom));
    // The foot bellies out with the wind.
    sail.quadTo(QPointF(x, bottom + 7), QPointF(x - bottomWidth / 2, bottom));
    sail.quadTo(QPointF(x - bottomWidth / 2 - 4, (top + bottom) / 2), QPointF(x - topWidth / 2, top));
    sail.closeSubpath();
    return sail;
}

// Nothing in this frame lies below y 0, the waterline, so the mirrored copy in paintShip() starts
// exactly where the upright hull ends.
Ship shipShape()
{
    Ship ship;
    QPainterPath &hull = ship.body;
    hull.moveTo(-102, -46);
    hull.lineTo(-74, -46);
    hull.lineTo(-68, -31);
    hull.lineTo(42, -29);
    hull.lineTo(58, -37);
    hull.lineTo(94, -39);
    hull.quadTo(QPointF(98, -14), QPointF(76, 0));
    hull.lineTo(-84, 0);
    hull.quadTo(QPointF(-100, -10), QPointF(-102, -46));
    hull.closeSubpath();
    // The stern lantern and the figurehead's beak.
    hull.addEllipse(QPointF(-104, -50), 2.4, 3.2);
    QPainterPath beak(QPointF(92, -38));
    beak.lineTo(112, -34);
    beak.lineTo(94, -26);
    beak.closeSubpath();
    hull.addPath(beak);

    struct Mast
    {
        qreal x;
        qreal top;
        qreal width;
    };
    const Mast masts[] = {{60, -166, 58}, {0, -196, 70}, {-60, -150, 50}};
    for (const Mast &mast : masts) {
        // The mast ends at y -28, just inside the hull, which is painted later and hides its foot.
        ship.rigging.addRect(QRectF(mast.x - 1.4, mast.top, 2.8, -mast.top - 28));
        // Course, topsail and topgallant, narrowing upwards.
        const qreal span = -mast.top - 44;
        // Fractions of the span at which one sail ends and the next begins; the 3 pixels taken off
        // at both sides leave a gap of 6 for the yard. For the mast with top -196 the span is 152,
        // so the lowest sail reaches from -43 up to about -101 and the next one starts at about
        // -107.
        const qreal tiers[] = {0, 0.42, 0.74, 0.97};
        for (int tier = 0; tier < 3; ++tier) {
            const qreal bottom = -40 - span * tiers[tier] - 3;
            const qreal top = -40 - span * tiers[tier + 1] + 3;
            const qreal scale = 1 - tier * 0.22;
            ship.canvas.addPath(
                squareSail(mast.x, top, bottom, mast.width * scale * 0.92, mast.width * scale));
            ship.rigging.addRect(
                QRectF(mast.x - mast.width * scale * 0.52, top - 1.6, mast.width * scale * 1.04, 1.6));
        }
        // The pennant at the truck.
        QPainterPath pennant(QPointF(mast.x, mast.top));
        pennant.lineTo(mast.x - 22, mast.top + 3);
        pennant.lineTo(mast.x, mast.top + 6);
        pennant.closeSubpath();
        ship.rigging.addPath(pennant);
    }
    // Bowsprit and the jibs between it and the foremast.
    QPainterPath bowsprit(QPointF(90, -40));
    bowsprit.lineTo(156, -66);
    bowsprit.lineTo(156, -63);
    bowsprit.lineTo(90, -36);
    bowsprit.closeSubpath();
    ship.rigging.addPath(bowsprit);
    QPainterPath jib(QPointF(64, -150));
    jib.lineTo(150, -64);
    jib.quadTo(QPointF(110, -60), QPointF(70, -56));
    jib.closeSubpath();
    ship.canvas.addPath(jib);
    QPainterPath staysail(QPointF(62, -110));
    staysail.lineTo(112, -48);
    staysail.quadTo(QPointF(90, -46), QPointF(68, -46));
    staysail.closeSubpath();
    ship.canvas.addPath(staysail);
    // The spanker behind the mizzen.
    QPainterPath spanker(QPointF(-62, -128));
    spanker.lineTo(-110, -116);
    spanker.quadTo(QPointF(-104, -82), QPointF(-112, -52));
    spanker.lineTo(-62, -52);
    spanker.closeSubpath();
    ship.canvas.addPath(spanker);
    return ship;
}

void paintShip(QPainter &painter, const Scene &scene, qreal opacity, bool reflection)
{
    // Built on the first call and reused for each scene, as the outline depends on no scene value.
    static const Ship ship = shipShape();
    painter.save();
    painter.setOpacity(opacity);
    painter.translate(scene.ship);
    // The negative factor mirrors the ship at the waterline and flattens it. With a scale of 0.92
    // the highest masthead stands about 180 pixels above the water, and its reflection reaches
    // about 144 below.
    painter.scale(scene.shipScale, reflection ? -scene.shipScale * 0.8 : scene.shipScale);
    painter.setPen(Qt::NoPen);

    QLinearGradient sails(-110, 0, 150, 0);
    sails.setColorAt(0, mixed(scene.sailColour, scene.hullColour, 0.35));
    sails.setColorAt(0.6, QColor(scene.sailColour));
    sails.setColorAt(1, mixed(scene.sailColour, scene.hullColour, 0.2));
    painter.setBrush(sails);
    painter.drawPath(ship.canvas);

    // After the sails, so that the masts and yards show in front of them.
    painter.setBrush(QColor(scene.hullColour));
    painter.drawPath(ship.rigging);
    painter.drawPath(ship.body);
    if (!reflection) {
        // The wale and a row of gun ports catch a little of the light.
        painter.setBrush(mixed(scene.hullColour, scene.sailColour, 0.3));
        painter.drawRect(QRectF(-84, -20, 168, 2.4));
        painter.setBrush(mixed(scene.hullColour, 0x000000, 0.4));
        // Seven ports, from -62 to 40 inclusive.
        for (qreal x = -62; x <= 40; x += 17)
            painter.drawRect(QRectF(x, -15, 6, 5));
        // Shrouds from the deck to the tops.
        painter.setPen(QPen(withAlpha(QColor(scene.hullColour), 200), 0.8));
        painter.setBrush(Qt::NoBrush);
        // These points lie 6 below the mast tops in shipShape(), and the last stay ends close to
        // the tip of the bowsprit. They are repeated here as plain numbers, so they have to follow
        // when a mast there is moved.
        for (const QPointF &line : {QPointF(60, -160), QPointF(0, -190), QPointF(-60, -144)}) {
            painter.drawLine(QPointF(line.x() - 24, -30), line);
            painter.drawLine(QPointF(line.x() + 24, -30), line);
        }
        painter.drawLine(QPointF(-60, -144), QPointF(0, -190));
        painter.drawLine(QPointF(0, -190), QPointF(60, -160));
        painter.drawLine(QPointF(60, -160), QPointF(154, -66));
    }
    painter.restore();
}

void paintRain(QPainter &painter, QRandomGenerator &random)
{
    for (int i = 0; i < 700; ++i) {
        // Drops may start beyond the left and upper edges, so slanted streaks also enter the
        // picture from there. A streak with a length of 20 moves 5.6 pixels to the right.
        const QPointF from(uniform(random, -60, kSize.width()), uniform(random, -20, kSize.height()));
        const qreal length = uniform(random, 14, 30);
        painter.setPen(QPen(withAlpha(QColor(0xb8c6c2), int(uniform(random, 25, 70))), 0.9));
        painter.drawLine(from, from + QPointF(length * 0.28, length));
    }
}

void paintFog(QPainter &painter, const Scene &scene)
{
    // The band runs from y 168 to 438 and is densest at 0.55 of it, about y 316, so it blurs the
    // line between sky and sea. The rectangle has to cover the same 270 pixels.
    QLinearGradient fog(0, kHorizon - 150, 0, kHorizon + 120);
    const QColor colour(scene.skyHorizon);
    fog.setColorAt(0, withAlpha(colour, 0));
    fog.setColorAt(0.55, withAlpha(colour, scene.fogAlpha));
    fog.setColorAt(1, withAlpha(colour, 0));
    painter.fillRect(QRectF(0, kHorizon - 150, kSize.width(), 270), fog);
}

// Darker edges and a darker foot, so the controls along the bottom read on every scene.
void paintFrame(QPainter &painter)
{
    // Clear up to 0.6 of the radius, about 392 pixels from a centre a little above the middle. The
    // left and right edges are 480 pixels away at that height and get an alpha of about 51.
    QRadialGradient vignette(QPointF(kSize.width() / 2.0, kSize.height() * 0.45), kSize.width() * 0.68);
    vignette.setColorAt(0, withAlpha(QColor(0x02090c), 0));
    vignette.setColorAt(0.6, withAlpha(QColor(0x02090c), 0));
    vignette.setColorAt(1, withAlpha(QColor(0x02090c), 150));
    painter.fillRect(QRectF(QPointF(0, 0), kSize), vignette);

    QLinearGradient foot(0, 430, 0, kSize.height());
    foot.setColorAt(0, withAlpha(QColor(0x06141a), 0));
    foot.setColorAt(1, withAlpha(QColor(0x06141a), 130));
    painter.fillRect(QRectF(0, 430, kSize.width(), kSize.height() - 430), foot);
}

} // namespace

QImage paint(int number)
{
    // The number minus one indexes the table directly, so anything outside it must be turned away
    // first.
    if (number < 1 || number > kCount)
        return QImage();
    const Scene &scene = kScenes[number - 1];
    // A fresh generator for each call, so a scene does not depend on which scenes were painted
    // before it.
    QRandomGenerator random(quint32(number) * 7919u);

    // The pixels of a new QImage are uninitialised. paintSky() and paintSea() together cover the
    // whole of it with opaque colour, which makes a separate fill unnecessary.
    QImage image(kSize, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSky(painter, scene);
    paintStars(painter, scene, random);
    if (scene.aurora)
        paintAurora(painter, random);
    paintLight(painter, scene);
    paintClouds(painter, scene, random);
    paintCoast(painter, scene, random);
    paintSea(painter, scene);
    paintGlitter(painter, scene, random);
    paintWaves(painter, scene, random);
    // The reflection lies on the finished waves and goes before the ship, whose hull then covers
    // the seam at the waterline.
    paintShip(painter, scene, 0.22, true);
    paintShip(painter, scene, 1, false);
    // Fog and rain come after the ship because they are in front of it.
    if (scene.fogAlpha > 0)
        paintFog(painter, scene);
    if (scene.rain)
        paintRain(painter, random);
    paintFrame(painter);
    // Painting ends before the image is handed out, so no active painter still refers to it.
    painter.end();
    return image;
}

} // namespace BackgroundArt
