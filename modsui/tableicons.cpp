/*
 * Draws the icons of the mod table and fetches the mods' pictures for it. A file name is queued by
 * requestIcon, sent by startIconRequests when a slot is free, and answered in showIcon, which
 * caches the picture, updates the waiting cells and starts the next requests. Queuing alone sends
 * nothing, so startIconRequests has to follow. Names that failed are kept apart until
 * retryFailedIcons queues them again.
 */
#include "modsui/tableicons.h"

#include "core/servicelimits.h"
#include "modsui/boundedimage.h"
#include "modsui/modservicerequest.h"
#include "modsui/modswindow.h"
#include "mods/mods.h"
#include "ui/marineui.h"

#include <QPainter>
#include <QTableWidgetItem>

namespace {

QPen roundPen(QRgb color, qreal width)
{
    return QPen(QColor(color), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPixmap transparentSquare()
{
    QPixmap pixmap(TableIcons::kSide, TableIcons::kSide);
    // A new pixmap's pixels are undefined until filled.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QPixmap TableIcons::placeholder()
{
    QPixmap pixmap = transparentSquare();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shapes below are placed on a 64-unit grid; at 52/64 the box, 30 units wide, comes out
    // about 24 pixels wide.
    painter.scale(kSide / 64.0, kSide / 64.0);
    MarineUi::paintIconDisc(painter);

    painter.setPen(roundPen(MarineUi::Palette::iconGlyph, 3));
    painter.drawRoundedRect(QRectF(17, 25, 30, 22), 2, 2);
    painter.drawLine(QPointF(17, 32), QPointF(47, 32));
    painter.drawLine(QPointF(32, 32), QPointF(32, 40));

    painter.setPen(roundPen(MarineUi::Palette::accent, 2));
    painter.drawLine(QPointF(21, 20), QPointF(43, 20));
    painter.drawLine(QPointF(23, 17), QPointF(41, 17));
    return pixmap;
}

QPixmap TableIcons::decode(const QByteArray &body)
{
    const QImage image = decodeBoundedImage(body, kLargestSide);
    if (image.isNull())
        return QPixmap();
    // A 200x100 picture becomes 52x26; tableIcon centers it when it adds the badge.
    return QPixmap::fromImage(image.scaled(kSide, kSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QIcon tableIcon(const QPixmap &pixmap, bool installed)
{
    using namespace TableIcons;
    if (!installed)
        return QIcon(pixmap);

    // The badge goes on a new square, so the caller's pixmap, which may be the cached one, stays
    // without it.
    QPixmap badged = transparentSquare();
    QPainter painter(&badged);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPixmap fitted = pixmap.scaled(kSide, kSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawPixmap((kSide - fitted.width()) / 2, (kSide - fitted.height()) / 2, fitted);

    painter.setPen(QPen(QColor(MarineUi::Palette::installedBadgeRim), 1.5));
    painter.setBrush(QColor(MarineUi::Palette::installedBadge));
    // The circle ends at 51 and half of the 1.5 rim lies outside it, so the badge reaches 51.75
    // and just fits into 52.
    painter.drawEllipse(QRectF(31, 31, 20, 20));

    painter.setPen(roundPen(MarineUi::Palette::white, 2.5));
    const QPointF check[] = {{36, 41}, {40, 45}, {47, 37}};
    painter.drawPolyline(check, 3);
    return QIcon(badged);
}

void ModsWindow::requestIcon(const QString &fileName)
{
    // Names stay in this set after their answer, so a picture shared by several rows is asked for
    // once.
    if (iconsAsked.contains(fileName))
        return;
    iconsAsked.insert(fileName);
    iconQueue.enqueue(fileName);
}

void ModsWindow::startIconRequests()
{
    while (iconRequestsRunning < TableIcons::kRequestsAtOnce && !iconQueue.isEmpty()) {
        const QString fileName = iconQueue.dequeue();
        ModServiceRequest *request = ModServiceRequest::get(network, *mods, QStringLiteral("/mods/images/"),
                                                            fileName, ServiceLimits::kIcon, this);
        // A request that could not be made takes no slot, and the loop goes on to the next name.
        if (!request) {
            iconsFailed.insert(fileName);
            continue;
        }
        // The slot is held until showIcon gives it back.
        ++iconRequestsRunning;
        connect(request, &ModServiceRequest::finished, this,
                [this, fileName](const ServiceReply &reply) { showIcon(fileName, reply); });
    }
}

void ModsWindow::showIcon(const QString &fileName, const ServiceReply &reply)
{
    // Given back first, so that the call at the end can fill it.
    --iconRequestsRunning;
    // An error status, a cut-off or timed-out transfer and a body past the cap all leave the
    // placeholder until a Refresh asks again.
    const QPixmap icon = reply.isOk() ? TableIcons::decode(reply.body) : QPixmap();
    if (icon.isNull()) {
        iconsFailed.insert(fileName);
    } else {
        iconCache.insert(fileName, icon);
        // Only rows whose mod still names this file wait for it: a catalog that moved a mod to
        // another picture meanwhile rebuilt the table, and the picture only waits in the cache.
        for (const IconCell &cell : iconCells.value(fileName))
            cell.item->setData(Qt::DecorationRole, tableIcon(icon, cell.installed));
    }
    // Needed after a failure too, or the rest of the queue would wait with no answer left to start
    // it.
    startIconRequests();
}

void ModsWindow::retryFailedIcons()
{
    // Names that no cell waits for are not queued, but leaving iconsAsked lets a later requestIcon
    // ask for them.
    for (const QString &fileName : qAsConst(iconsFailed)) {
        iconsAsked.remove(fileName);
        if (iconCells.contains(fileName))
            requestIcon(fileName);
    }
    // Cleared before the requests start, because startIconRequests may add new failures to this
    // set.
    iconsFailed.clear();
    startIconRequests();
}
