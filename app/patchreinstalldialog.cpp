/*
 * Lets the player pick the patch a reinstall starts from and reports only that pick; nothing is
 * downloaded or removed here. The constructor gives the combo box one row per patch, with itemText
 * as the visible text and the patch key as item data, and the two buttons end the dialog through
 * accept or reject. selectedKey answers from the current row whichever button was pressed, so a
 * caller has to look at the dialog's result as well. The texts are picked once, during
 * construction, and do not follow a later language change.
 */
#include "app/patchreinstalldialog.h"

#include "ui/bilingualtext.h"
#include "ui/marineui.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using namespace MarineUi;

// The lower bound is also the width the dialog opens at, because its starting height is worked out
// for that width.
constexpr int kMinimumWidth = 520;
constexpr int kMaximumWidth = 650;

QString dialogStyleSheet()
{
    // The names after # are the object names set in the constructor; renaming one there without
    // changing it here loses its rule without an error.
    return StyleSheet(QStringLiteral("QDialog#patchReinstallDialog"))
        .scopeRule({{"background", Palette::background}, {"color", Palette::text}})
        .rule("QLabel",
              {{"background", "transparent"}, {"color", Palette::labelText}, {"font", "10pt \"Segoe UI\""}})
        .rule("QLabel#repairWarning", {{"color", Palette::repairWarningText}})
        .rule("QComboBox",
              {{"background", Palette::field},
               {"color", Palette::fieldText},
               {"border", solidBorder(Palette::buttonBorder)},
               {"border-radius", "5px"},
               {"padding", "8px"}})
        // The arrow inside the frame, as the settings dialog beneath draws its own.
        .rule("QComboBox::drop-down", {{"border", "0"}, {"width", "25px"}})
        .rule("QComboBox QAbstractItemView",
              {{"background", Palette::raised},
               {"color", Palette::fieldText},
               {"selection-background-color", Palette::selection}})
        .toString();
}

// Plain text keeps Qt from guessing at markup. Word wrap makes the label's height depend on its
// width, which the heightForWidth call at the end of the constructor relies on. The label has no
// parent until a layout takes it.
QLabel *wrappingLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

PatchReinstallDialog::PatchReinstallDialog(const QList<Updater::FixPatch> &patches, bool english,
                                           QWidget *parent)
    : QDialog(parent)
    , combo(new QComboBox)
{
    const Translator::availableLanguages shown = Translator::languageOfFlag(english);
    const auto inLanguage = [shown](const BilingualText &text) { return text.in(shown); };

    setObjectName(QStringLiteral("patchReinstallDialog"));
    // Clears this one hint and keeps the other window flags, so the title bar has no question-mark
    // button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(inLanguage({English("Reinstall patches"), Russian("Переустановить патчи")}));
    setMinimumWidth(kMinimumWidth);
    setMaximumWidth(kMaximumWidth);
    setStyleSheet(dialogStyleSheet());

    combo->setObjectName(QStringLiteral("patchReinstallCombo"));
    for (const Updater::FixPatch &patch : patches)
        combo->addItem(itemText(patch), patch.key);
    // The last row is the newest patch: three patches select index 2. An empty list gives -1,
    // which leaves the combo without a selection.
    combo->setCurrentIndex(combo->count() - 1);

    QLabel *intro = wrappingLabel(inLanguage(
        {English("Reinstall patches if something broke after manually editing game files. The selected patch "
                 "and all later patches will be downloaded again and installed in order."),
         Russian(
             "Переустановите патчи, если что-то сломалось после самостоятельного редактирования игровых "
             "файлов. Выбранный патч и все последующие будут заново скачаны и установлены по порядку.")}));
    auto *comboLabel = new QLabel(
        inLanguage({English("Reinstall starting from:"), Russian("Переустановить начиная с патча:")}));
    comboLabel->setBuddy(combo);
    QLabel *warning = wrappingLabel(inLanguage(
        {English("Warning: ALL installed mods will be removed, including local mods and compatibility "
                 "patches. Changes to files belonging to mods will also be discarded."),
         Russian("Внимание: будут удалены ВСЕ установленные моды, включая локальные моды и патчи "
                 "совместимости. Самостоятельные изменения файлов, принадлежащих модам, также будут "
                 "сброшены.")}));
    warning->setObjectName(QStringLiteral("repairWarning"));

    auto *cancelButton = new QPushButton(inLanguage({English("Cancel"), Russian("Отмена")}));
    auto *reinstallButton = new QPushButton(inLanguage({English("Reinstall"), Russian("Переустановить")}));
    styleButton(cancelButton);
    styleButton(reinstallButton);
    // Enter confirms the reinstall, unless another button of the dialog has the focus.
    reinstallButton->setDefault(true);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(reinstallButton, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addWidget(reinstallButton);

    // Installing the layout on the dialog makes it the parent of the widgets added below,
    // including the combo box created without one, so they are deleted with it.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 20);
    layout->setSpacing(14);
    layout->addWidget(intro);
    layout->addWidget(comboLabel);
    layout->addWidget(combo);
    layout->addWidget(warning);
    layout->addLayout(buttons);
    // As tall as the wrapped texts need at the narrowest width; a size taken from the labels'
    // unwrapped hints would spread the difference as gaps between the rows.
    resize(kMinimumWidth, heightForWidth(kMinimumWidth));
}

QString PatchReinstallDialog::selectedKey() const
{
    // Without a current row the data is an invalid QVariant, which converts to an empty string.
    return combo->currentData().toString();
}

QString PatchReinstallDialog::itemText(const Updater::FixPatch &patch)
{
    return QStringLiteral("v%1.%2.%3.%4 · %5")
        .arg(patch.major)
        .arg(patch.minor)
        .arg(patch.path)
        .arg(patch.fix)
        .arg(patch.date);
}
