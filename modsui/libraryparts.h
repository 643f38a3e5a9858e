#pragma once

// The pieces the mod library window and its side panel build their widgets from, and the
// looks they share.

#include "ui/marineui.h"

class QLabel;
class QPushButton;

namespace LibraryParts {

// Mod names, authors, engine messages and service errors are shown as they stand, never
// read as markup.
QLabel *makeLabel(const char *objectName, bool wordWrap);
// A label whose texts (a mod name without blanks, a game path in a merge warning) wrap inside
// a word where they must, and never widen what holds it.
QLabel *makeWrappingLabel(const char *objectName);
// A button that Enter never presses.
QPushButton *makeButton(const char *objectName);

// The boxes of the summary line and of the panel's warnings.
MarineUi::Declarations noticeBoxLook();
// The panel's description.
MarineUi::Declarations descriptionLook();

} // namespace LibraryParts
