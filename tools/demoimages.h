#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// Pictures of the demo mods, drawn here so the demo ships no image files: a round icon and
// sea scenes for screenshots. The same seed always gives the same picture.
namespace DemoImages {

enum class Kind { Icon, Screenshot };

// The picture encoded in format ("png", "jpg", "webp"); empty when Qt has no writer for it.
QByteArray draw(Kind kind, int seed, const QSize &size, const QByteArray &format);

} // namespace DemoImages
