#pragma once

#include <QPixmap>
#include <QSize>

// The pictures of the main window's round buttons: the shared round badge with a glyph,
// painted for exactly the button's size.
namespace RoundButtons {

enum class Glyph {
    Close, // a cross
    Settings, // a gear
    Mods, // a box with its lid
    Chat, // the chat service's face
    Social, // the social network's letters
    Site // a globe
};

QPixmap picture(Glyph glyph, const QSize &size);

} // namespace RoundButtons
