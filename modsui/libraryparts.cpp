#include "modsui/libraryparts.h"

#include "modsui/wrappinglabel.h"

#include <QLabel>
#include <QPushButton>

using namespace MarineUi;

QLabel *LibraryParts::makeLabel(const char *objectName, bool wordWrap)
{
    auto *label = new QLabel;
    label->setObjectName(QLatin1String(objectName));
    label->setWordWrap(wordWrap);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *LibraryParts::makeWrappingLabel(const char *objectName)
{
    auto *label = new WrappingLabel;
    label->setObjectName(QLatin1String(objectName));
    return label;
}

QPushButton *LibraryParts::makeButton(const char *objectName)
{
    auto *button = new QPushButton;
    button->setObjectName(QLatin1String(objectName));
    // No button of the window is pressed by Enter: Qt would make the first one (installing a
    // mod from a file) the default button, and Enter in the search field would press it. Enter
    // only confirms the search, which filters as it is typed.
    button->setAutoDefault(false);
    return button;
}

Declarations LibraryParts::noticeBoxLook()
{
    return {{"color", Palette::noticeBoxText},
            {"background-color", Palette::noticeBox},
            {"border", solidBorder(Palette::noticeBoxBorder)},
            {"border-radius", "5px"},
            {"padding", "9px 11px"},
            {"font-size", "10pt"}};
}

Declarations LibraryParts::descriptionLook()
{
    return {{"background-color", Palette::field},
            {"color", Palette::fieldText},
            {"border", solidBorder(Palette::quietBorder)},
            {"border-radius", "5px"},
            {"padding", "8px"},
            {"font-size", "11pt"},
            {"selection-background-color", Palette::selection}};
}
