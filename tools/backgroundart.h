#pragma once

#include <QImage>
#include <QSize>

// The main window's background pictures: sea scenes painted by our own code, so the
// launcher ships no picture from elsewhere. zel-backgrounds writes them as the PNGs under
// resources/Assets/background/, which are committed; the same number always gives the same
// picture.
namespace BackgroundArt {

constexpr int kCount = 8;
const QSize kSize(960, 540);

// Scene 1 to kCount at kSize, opaque; a null image for any other number.
QImage paint(int number);

} // namespace BackgroundArt
