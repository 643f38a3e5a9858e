#pragma once

#include <QIcon>
#include <QPixmap>

class QByteArray;

// The icons of the catalog table's first column: 52x52, the mod's own picture or the
// placeholder, with a check-mark badge in the lower right for an installed mod.
namespace TableIcons {
constexpr int kSide = 52;
// Icon requests running at once: as many as the network manager opens connections to one
// host. More would only wait in its queue while their time limits run.
constexpr int kRequestsAtOnce = 6;
// A picture larger than this each way is not decoded at all: a small compressed file can
// declare a size whose pixels would take gigabytes.
constexpr int kLargestSide = 4096;

// The picture shown while a mod has no icon of its own: a box on a disc.
QPixmap placeholder();
// The body decoded and scaled to fit 52x52, keeping its aspect ratio; null for a body that is
// no readable picture, or one that declares more than kLargestSide pixels either way.
QPixmap decode(const QByteArray &body);
} // namespace TableIcons

// The icon of a row: the pixmap as it is, or for an installed mod the pixmap fitted into
// 52x52 under the badge.
QIcon tableIcon(const QPixmap &pixmap, bool installed);
