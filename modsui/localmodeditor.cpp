/*
 * Dialog that asks for the name, author and description of a local mod before it is installed.
 * Each edit runs validate(), which rewrites the length counter and decides whether the Install
 * button can be pressed; accepting the dialog goes through that button, so the checks live in one
 * place. After it closes, the caller reads the fields through name(), author() and description().
 */
#include "modsui/localmodeditor.h"

#include "ui/bilingualtext.h"
#include "ui/marineui.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using namespace MarineUi;

QString editorStyleSheet()
{
    const Declarations edit {{"background-color", Palette::field},
                             {"color", Palette::fieldText},
                             {"border", solidBorder(Palette::fieldBorder)},
                             {"border-radius", "5px"},
                             {"padding", "7px"},
                             {"selection-background-color", Palette::selection}};
    // Bound to the object name the constructor sets, so the rules reach only this dialog and the
    // widgets inside it.
    return StyleSheet(QStringLiteral("QDialog#localModEditor"))
        .scopeRule({{"background-color", Palette::background}, {"color", Palette::text}})
        .rule("QLabel", {{"color", Palette::labelText}})
        .rule(QStringList {"QLineEdit", "QPlainTextEdit"}, edit)
        .rule(QStringList {"QLineEdit:focus", "QPlainTextEdit:focus"},
              {{"border-color", Palette::accentLight}})
        .toString();
}

} // namespace

// The fields are created without a parent; putting them in layouts installed on the dialog hands
// them to it, and it deletes them. The texts are chosen once from the language given here, so a
// later change of language needs a new dialog.
LocalModEditor::LocalModEditor(const QString &language, QWidget *parent)
    : QDialog(parent)
    , nameEdit(new QLineEdit)
    , authorEdit(new QLineEdit)
    , descriptionEdit(new QPlainTextEdit)
    , counter(new QLabel)
{
    const Translator::availableLanguages shown = Translator::languageOfCode(language);
    const auto inLanguage = [shown](const BilingualText &text) { return text.in(shown); };

    setObjectName(QStringLiteral("localModEditor"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(inLanguage({English("Local mod details"), Russian("Данные локального мода")}));
    setMinimumWidth(540);
    setStyleSheet(editorStyleSheet());

    nameEdit->setObjectName(QStringLiteral("localModName"));
    // The line edits refuse text past their limit. QPlainTextEdit has no such setting, so the
    // description can grow too long, and the counter and validate() deal with that instead.
    nameEdit->setMaxLength(kLongestName);
    authorEdit->setObjectName(QStringLiteral("localModAuthor"));
    authorEdit->setMaxLength(kLongestName);
    descriptionEdit->setObjectName(QStringLiteral("localModDescription"));
    descriptionEdit->setMinimumHeight(145);
    counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    counter->setTextFormat(Qt::PlainText);

    auto *form = new QFormLayout;
    form->setSpacing(10);
    form->addRow(inLanguage({English("Mod name"), Russian("Название мода")}), nameEdit);
    form->addRow(inLanguage({English("Author"), Russian("Автор")}), authorEdit);
    form->addRow(
        inLanguage({English("Description (up to 1000 characters)"), Russian("Описание (до 1000 символов)")}),
        descriptionEdit);

    // Buttons of our own rather than the standard Ok and Cancel, whose texts Qt writes anew
    // from its own catalogue at every language change.
    auto *buttons = new QDialogButtonBox;
    // The role ties the button to the box's accepted() signal, which is connected to accept()
    // below; Cancel reaches reject() the same way through its own role.
    installButton = buttons->addButton(inLanguage({English("Install"), Russian("Установить")}),
                                       QDialogButtonBox::AcceptRole);
    QPushButton *cancelButton =
        buttons->addButton(inLanguage({English("Cancel"), Russian("Отмена")}), QDialogButtonBox::RejectRole);
    styleButton(installButton);
    styleButton(cancelButton);
    // Enter in a field must not install a half-described mod: only a click (or Space on the
    // focused button) installs. See also showEvent().
    installButton->setAutoDefault(false);
    cancelButton->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(counter);
    layout->addWidget(buttons);

    connect(nameEdit, &QLineEdit::textChanged, this, [this] { validate(); });
    connect(authorEdit, &QLineEdit::textChanged, this, [this] { validate(); });
    connect(descriptionEdit, &QPlainTextEdit::textChanged, this, [this] { validate(); });
    // Nothing has been typed yet, so no signal has fired: this first call fills the counter and
    // disables Install for the empty fields. It has to come after installButton is created, as
    // validate() uses it.
    validate();
}

void LocalModEditor::showEvent(QShowEvent *event)
{
    // The base class goes first, because clearing the default before the button box sets it would
    // have no effect.
    QDialog::showEvent(event);
    // The button box has just made Install the default button, as it does with the first
    // accepting button of a dialog that has none.
    installButton->setDefault(false);
}

QString LocalModEditor::name() const
{
    // Returned as typed: validate() trims only for its own test, so blanks around the text are
    // still there for the caller, as with the other two getters.
    return nameEdit->text();
}

QString LocalModEditor::author() const
{
    return authorEdit->text();
}

QString LocalModEditor::description() const
{
    return descriptionEdit->toPlainText();
}

void LocalModEditor::validate()
{
    // Counts UTF-16 units of the untrimmed text, so blanks and line breaks count, and a character
    // outside the basic plane, such as most emoji, counts as two.
    const int length = description().size();
    counter->setText(QStringLiteral("%1 / %2").arg(length).arg(kLongestDescription));
    counter->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(MarineUi::cssColor(length > kLongestDescription ? MarineUi::Palette::overLimitText
                                                                 : MarineUi::Palette::mutedText)));
    // Blanks alone do not fill a field: a name of three spaces trims to nothing and keeps Install
    // disabled. A description of exactly kLongestDescription still passes; one unit more disables
    // the button and turns the counter to the over-limit colour.
    installButton->setEnabled(!name().trimmed().isEmpty() && !author().trimmed().isEmpty()
                              && !description().trimmed().isEmpty() && length <= kLongestDescription);
}
