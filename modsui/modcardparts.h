#pragma once

// The pieces the mod card's source files build its widgets from.

#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class WrappingLabel;

namespace ModCardParts {

// A card on the card's background; the object name is set first, the sheet selects it.
void styleCard(QFrame *frame);
QFrame *makeCard(const char *objectName);
// Every label of the card shows its text as it stands: mod names, authors, dates, counters
// and comments come from the service, and a name written as HTML must not render.
QLabel *makeLabel(const QString &objectName, bool wordWrap = false);
// The same for a text the service sends, which may hold words wider than any line: it wraps
// between words, and inside a word that does not fit.
WrappingLabel *makeWrappingLabel(const QString &objectName);
// A push button in the shared look, with the pointing hand, that Enter never presses.
QPushButton *makeButton(const char *objectName);

// The font of a card's heading.
inline QString sectionFont()
{
    return QStringLiteral("font: bold 16pt Georgia;");
}

// What a missing date or value shows.
inline QString dash()
{
    return QStringLiteral("—");
}

} // namespace ModCardParts
