/*
 * Builds the settings dialog once, fills it from the engine settings, the game header and the
 * launcher settings, and writes the choices back on Save. getOptionsWidget() has to run before
 * each showing: it empties and refills the lists, connects the handlers and returns null when the
 * engine settings are not available. Choosing a monitor refills the resolution list from the modes
 * gathered at that opening. acceptOptions() checks the files again, collects keys and values in
 * parallel lists, writes them together and closes the dialog. The debug flag decides both whether
 * the advanced card shows and whether the test mode is written.
 */
#include "settings/options.h"

#include "core/customsettings.h"
#include "core/gamelayout.h"
#include "ui/bilingualtext.h"
#include "ui/marineui.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const QString &kLauncherSettingsFile = GameLayout::kLauncherSettings;
const QString &kServerPriorityKey = GameLayout::kServerPriorityKey;
// The name of the define in the game header, used to read its value, to find its line and as the
// list's tooltip.
const QString kTestModeKey = QStringLiteral("MOD_BETTATESTMODE");

// The rules find their widgets by type and object name. Renaming a widget in the constructor
// without changing its selector here drops its look with no error.
QString dialogStyleSheet()
{
    using namespace MarineUi;
    // This scope has to match the object name the constructor gives the dialog.
    StyleSheet sheet(QStringLiteral("QDialog#settingsWindow"));
    sheet.scopeRule({{"background-color", Palette::background}, {"color", Palette::text}})
        .rule({"QWidget#settingsContent", "QScrollArea#settingsScroll"},
              {{"background", "transparent"}, {"border", "0"}})
        .rule("QLabel", {{"background", "transparent"}, {"color", Palette::labelText}})
        .rule("QLabel#settingsTitle", {{"color", Palette::accentLight}, {"font", "bold 21pt \"Georgia\""}})
        .rule("QLabel#settingsIntro", {{"color", Palette::mutedText}, {"font-size", "10pt"}})
        .rule("QLabel#settingsSectionTitle",
              {{"color", Palette::accentLight}, {"font", "bold 14pt \"Georgia\""}})
        .rule("QLabel#settingsFieldLabel", {{"color", Palette::fieldLabelText}, {"font-size", "10pt"}})
        .rule("QFrame#settingsCard", cardLook())
        .rule({"QComboBox", "QSpinBox"},
              {{"background-color", Palette::field},
               {"border", solidBorder(Palette::fieldBorder)},
               {"border-radius", "5px"},
               {"color", Palette::fieldText},
               {"padding", "6px 10px"},
               {"selection-background-color", Palette::selection},
               {"font-size", "10pt"}})
        .rule({"QComboBox:focus", "QSpinBox:focus"}, {{"border-color", Palette::accentLight}})
        .rule("QComboBox::drop-down", {{"border", "0"}, {"width", "25px"}})
        .rule("QComboBox QAbstractItemView",
              {{"background-color", Palette::raised},
               {"color", Palette::fieldText},
               {"selection-background-color", Palette::selection},
               {"border", solidBorder(Palette::buttonBorder)}})
        .pushButtonRules(QStringLiteral("8px 16px"), {"font-weight", "bold"}, StyleSheet::RestAndHover)
        .rule("QPushButton#saveButton",
              {{"background-color", Palette::primaryButton},
               {"color", Palette::white},
               {"border-color", Palette::primaryButtonBorder}})
        .rule("QPushButton#saveButton:hover", {{"background-color", Palette::primaryButtonHover}})
        .scrollBarRules(Qt::Vertical);
    return sheet.toString();
}

// An integer setting of engine.ini; a missing key or a non-number reads as 0.
int readEngineInt(const QString &file, const QString &key)
{
    // A value such as "yes" fails the conversion and gives 0, so a list filled from it shows its
    // first entry.
    return CustomSettings::getParamsValue(file, key, false, CustomSettings::CompactValue).trimmed().toInt();
}

// A field label keeps to one line while its card has room and wraps only when the card would
// otherwise grow past the dialog, where the scrolled content is cut off (there is no
// horizontal scroll bar). A plain wrapping label would wrap every longer text at once.
class FieldLabel : public QLabel
{
public:
    // Wrapping also makes QLabel work out a height for a given width, which sizeHint() relies on.
    FieldLabel() { setWordWrap(true); }

    // Asks for the width of the whole text on one line, with the height that goes with it.
    // minimumSizeHint() stays QLabel's own, so a layout short of room can still squeeze the label
    // and make it wrap.
    QSize sizeHint() const override
    {
        const QMargins margins = contentsMargins();
        // The text's advance plus the label's margin on both sides and its contents margins;
        // leaving these out would make a text wrap that just fits.
        const int oneLine =
            fontMetrics().horizontalAdvance(text()) + 2 * margin() + margins.left() + margins.right();
        return QSize(qMax(oneLine, QLabel::sizeHint().width()), heightForWidth(oneLine));
    }
};

// Without a template argument this makes a plain QLabel. The label has no parent yet; it gets one
// when its layout is installed on a widget.
template<typename Label = QLabel>
QLabel *makeLabel(const char *objectName)
{
    auto *label = new Label;
    label->setObjectName(QLatin1String(objectName));
    return label;
}

// Also makes the field without a parent. The shared minimum height keeps lists and the spin box
// equally tall in their rows.
template<typename Field>
Field *makeField(const char *objectName)
{
    auto *field = new Field;
    field->setObjectName(QLatin1String(objectName));
    field->setMinimumHeight(34);
    return field;
}

// Returns the card and hands its layout back through the second argument, so that the caller can
// set margins and add rows below the heading. The card owns the layout and, through it, the
// heading.
QFrame *makeCard(QLabel *heading, QVBoxLayout **layout)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("settingsCard"));
    *layout = new QVBoxLayout(card);
    (*layout)->addWidget(heading);
    return card;
}

// Puts each pair in a row, label left and field right. The grid has no parent, so the caller must
// add it to a card's layout, which then takes over the widgets.
QGridLayout *makeFieldGrid(const QList<QPair<QLabel *, QWidget *>> &rows)
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    // Only the field column stretches: spare width goes to the fields and not to the labels.
    grid->setColumnStretch(1, 1);
    for (int row = 0; row < rows.size(); ++row) {
        grid->addWidget(rows.at(row).first, row, 0);
        grid->addWidget(rows.at(row).second, row, 1);
    }
    return grid;
}

// The index a list shows for the stored value: a value outside the list selects nothing.
void selectStored(QComboBox *combo, int index)
{
    // With two entries a stored 3 gives -1 and an empty field. acceptOptions() relies on that -1
    // to leave the stored value alone.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

} // namespace

// Creates the widgets and their layout but reads no settings; the lists stay empty until
// getOptionsWidget(). The warning resolutions are matched as exact "<width>x<height>" text, so a
// new entry must have that form without blanks.
Options::Options(const QString &gameRoot)
    : gameRoot(gameRoot)
    , translator(gameRoot)
    , engineSettingsFile(GameLayout::kEngineSettings)
    , gameHeaderFile(GameLayout::kVersionHeader)
    , warningResolutions {
          QStringLiteral("720x480"),   QStringLiteral("720x576"),   QStringLiteral("640x480"),
          QStringLiteral("800x600"),   QStringLiteral("1024x768"),  QStringLiteral("1152x864"),
          QStringLiteral("1280x768"),  QStringLiteral("1280x800"),  QStringLiteral("1280x1024"),
          QStringLiteral("1440x900"),  QStringLiteral("1440x1080"), QStringLiteral("1600x1024"),
          QStringLiteral("1600x1200"), QStringLiteral("1680x1050"), QStringLiteral("1920x1200"),
          QStringLiteral("3620x2036")}
{
    // Created without a parent, so the destructor has to delete it.
    dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("settingsWindow"));
    // Takes the question-mark button off the title bar on Windows.
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog->setModal(true);
    // The size never follows the content: whatever does not fit in height has to be scrolled, and
    // what does not fit in width is cut off.
    dialog->setFixedSize(880, 480);

    titleLabel = makeLabel("settingsTitle");
    introLabel = makeLabel("settingsIntro");
    displayTitle = makeLabel("settingsSectionTitle");
    graphicsTitle = makeLabel("settingsSectionTitle");
    updatesTitle = makeLabel("settingsSectionTitle");
    advancedTitle = makeLabel("settingsSectionTitle");

    monitorLabel = makeLabel<FieldLabel>("settingsFieldLabel");
    displayCombo = makeField<QComboBox>("displayCombo");
    resolutionLabel = makeLabel<FieldLabel>("settingsFieldLabel");
    resolutionCombo = makeField<QComboBox>("resolutionCombo");
    msaaLabel = makeLabel<FieldLabel>("settingsFieldLabel");
    msaaCombo = makeField<QComboBox>("msaaCombo");
    vsyncLabel = makeLabel<FieldLabel>("settingsFieldLabel");
    vsyncCombo = makeField<QComboBox>("vsyncCombo");
    frameLimitLabel = makeLabel<FieldLabel>("settingsFieldLabel");
    frameLimitSpin = makeField<QSpinBox>("frameLimitSpin");
    fpsLabel = makeLabel<FieldLabel>("settingsFieldLabel");
    fpsCombo = makeField<QComboBox>("fpsCombo");
    launchModeLabel = makeLabel<FieldLabel>("settingsFieldLabel");
    launchModeCombo = makeField<QComboBox>("launchModeCombo");
    serverLabel = makeLabel<FieldLabel>("settingsFieldLabel");
    serverCombo = makeField<QComboBox>("serverCombo");
    // Has no label of its own; it stands alone under the heading of the advanced card.
    testModeCombo = makeField<QComboBox>("testModeCombo");
    // A long heading (the Russian ones, or any text in a wider fallback font) would otherwise
    // widen its card past the dialog, where the scrolled content is cut off: there is no
    // horizontal scroll bar.
    for (QLabel *heading : {displayTitle, graphicsTitle, updatesTitle, advancedTitle})
        heading->setWordWrap(true);

    cancelButton = new QPushButton;
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setMinimumWidth(118);
    saveButton = new QPushButton;
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setMinimumWidth(140);
    reinstallPatchesButton = new QPushButton;
    reinstallPatchesButton->setObjectName(QStringLiteral("reinstallPatchesButton"));
    // Enter in any field saves, as the Save button does. Qt would otherwise make the first
    // auto-default button in the focus chain the default, the reinstall, which removes every
    // installed mod; and would make it the default again whenever it has the focus.
    saveButton->setDefault(true);
    reinstallPatchesButton->setAutoDefault(false);

    // Set by makeCard(), as are the layouts of the other cards, so it may be used only after that
    // call.
    QVBoxLayout *displayLayout = nullptr;
    QFrame *displayCard = makeCard(displayTitle, &displayLayout);
    displayLayout->setContentsMargins(18, 12, 18, 12);
    displayLayout->setSpacing(8);
    displayLayout->addLayout(makeFieldGrid({{monitorLabel, displayCombo},
                                            {resolutionLabel, resolutionCombo},
                                            {launchModeLabel, launchModeCombo},
                                            {vsyncLabel, vsyncCombo}}));
    displayLayout->addStretch();

    QVBoxLayout *graphicsLayout = nullptr;
    QFrame *graphicsCard = makeCard(graphicsTitle, &graphicsLayout);
    graphicsLayout->setContentsMargins(18, 12, 18, 12);
    graphicsLayout->setSpacing(8);
    graphicsLayout->addLayout(
        makeFieldGrid({{msaaLabel, msaaCombo}, {frameLimitLabel, frameLimitSpin}, {fpsLabel, fpsCombo}}));
    graphicsLayout->addStretch();

    QVBoxLayout *updatesLayout = nullptr;
    QFrame *updatesCard = makeCard(updatesTitle, &updatesLayout);
    updatesLayout->setContentsMargins(18, 12, 18, 12);
    updatesLayout->setSpacing(6);
    auto *serverRow = new QHBoxLayout;
    serverRow->setSpacing(10);
    serverRow->addWidget(serverLabel);
    // The stretch gives the list the rest of the row, while the label keeps its own width.
    serverRow->addWidget(serverCombo, 1);
    updatesLayout->addLayout(serverRow);
    updatesLayout->addWidget(reinstallPatchesButton);

    QVBoxLayout *advancedLayout = nullptr;
    advancedCard = makeCard(advancedTitle, &advancedLayout);
    advancedLayout->setContentsMargins(18, 14, 18, 14);
    advancedLayout->addWidget(testModeCombo);
    // Hidden until setDebugMode(true) shows it.
    advancedCard->setVisible(false);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("settingsContent"));
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 4, 0);
    contentLayout->setSpacing(10);
    auto *cardRow = new QHBoxLayout;
    cardRow->setSpacing(12);
    // Equal stretch factors share the row's width between the two cards.
    cardRow->addWidget(displayCard, 1);
    cardRow->addWidget(graphicsCard, 1);
    contentLayout->addLayout(cardRow);
    contentLayout->addWidget(updatesCard);
    contentLayout->addWidget(advancedCard);
    // Takes up spare height below the cards, so that they stay at the top and are not pulled
    // apart.
    contentLayout->addStretch();

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    // Lets the scroll area fit the content to its own width; otherwise the content would keep the
    // size it asks for and the cards would not fill the dialog.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(cancelButton);
    buttonRow->addWidget(saveButton);

    dialogLayout = new QVBoxLayout;
    dialogLayout->setContentsMargins(20, 16, 20, 16);
    dialogLayout->setSpacing(9);
    dialogLayout->addWidget(titleLabel);
    dialogLayout->addWidget(introLabel);
    dialogLayout->addWidget(scroll, 1);
    dialogLayout->addLayout(buttonRow);
    // Installing the layout makes the dialog the parent of the widgets in it and in its nested
    // rows, so deleting the dialog frees them too.
    dialog->setLayout(dialogLayout);

    dialog->setStyleSheet(dialogStyleSheet());

    setFieldTexts();
    // Connected once for the life of the object, unlike the handlers that getOptionsWidget()
    // connects at each opening.
    connect(reinstallPatchesButton, &QPushButton::clicked, this, &Options::patchReinstallRequested);
    // Gives the window title, headings and reinstall button their first texts; setFieldTexts()
    // covers only the field labels.
    setLanguage(false);
}

// Deleting the dialog frees the widgets inside it, so the widget pointers must not be used
// afterwards. The display modes are plain objects owned by their list and need freeing separately.
Options::~Options()
{
    delete dialog;
    clearDisplayModes();
}

// These texts go through tr(), not through the language pairs in setLanguage(). A change of
// language reaches them when this runs again, which getOptionsWidget() does at each opening.
void Options::setFieldTexts()
{
    monitorLabel->setText(tr("Выбор монитора"));
    resolutionLabel->setText(tr("Установка разрешения"));
    msaaLabel->setText(tr("Режим сглаживания"));
    vsyncLabel->setText(tr("Вертикальная синхронизация"));
    frameLimitLabel->setText(tr("Ограничение кадров"));
    fpsLabel->setText(tr("Отображение FPS"));
    launchModeLabel->setText(tr("Режим запуска"));
    serverLabel->setText(tr("Приоритет сервера"));
}

// Changes the texts that carry both languages in place, so it also works while the dialog is open.
// The field labels, the list entries and the Save and Cancel texts are not touched here.
void Options::setLanguage(bool english)
{
    englishTexts = english;
    const Translator::availableLanguages shown = Translator::languageOfFlag(english);
    const auto inLanguage = [shown](const BilingualText &text) { return text.in(shown); };
    dialog->setWindowTitle(
        inLanguage({Russian("Настройки · ZEL Launcher"), English("Settings · ZEL Launcher")}));
    titleLabel->setText(inLanguage({Russian("Настройки игры"), English("Game settings")}));
    introLabel->setText(inLanguage({Russian("Экран, графика и параметры обновлений"),
                                    English("Display, graphics and update preferences")}));
    displayTitle->setText(inLanguage({Russian("Экран"), English("Display")}));
    graphicsTitle->setText(
        inLanguage({Russian("Графика и производительность"), English("Graphics & performance")}));
    updatesTitle->setText(inLanguage({Russian("Обновления"), English("Updates")}));
    reinstallPatchesButton->setText(
        inLanguage({Russian("Переустановить патчи"), English("Reinstall patches")}));
    advancedTitle->setText(inLanguage({Russian("Дополнительно"), English("Advanced")}));
}

// The flag is kept as well as shown, because acceptOptions() writes the test mode only while it is
// set.
void Options::setDebugMode(bool debug)
{
    debugMode = debug;
    advancedCard->setVisible(debug);
}

bool Options::closeWindow()
{
    return dialog->close();
}

void Options::setReinstallPatchesEnabled(bool enabled)
{
    reinstallPatchesButton->setEnabled(enabled);
}

// Returns the stored number as it is; getOptionsWidget() checks it against its list before
// selecting.
int Options::getFirstServer(const QString &gameRoot)
{
    return GameLayout::serverPriority(gameRoot);
}

// Prepares the one dialog for another showing and returns it. Options keeps ownership, so the
// caller must not delete it. The order matters: handlers off, lists emptied, stored values
// selected, handlers on again.
QWidget *Options::getOptionsWidget()
{
    // Every opening connects these anew; without the disconnection a second opening would
    // save twice and warn twice.
    disconnect(displayCombo, SIGNAL(currentIndexChanged(int)), this, SLOT(displayChanged(int)));
    // Each pair has to name the same signal and slot as the connect call further down. On the
    // first opening nothing is connected yet, and disconnecting then has no effect.
    disconnect(launchModeCombo, SIGNAL(currentIndexChanged(int)), this, SLOT(checkFullScreen(int)));
    disconnect(saveButton, SIGNAL(clicked()), this, SLOT(acceptOptions()));
    disconnect(cancelButton, SIGNAL(clicked()), this, SLOT(closeOptions()));

    // Emptied while the handlers are off: clearing a list changes its index to -1, which would
    // otherwise run displayChanged() in the middle of the refill. Without clearing, the entries
    // would double at each opening.
    for (QComboBox *combo : {displayCombo, resolutionCombo, msaaCombo, vsyncCombo, fpsCombo, launchModeCombo,
                             serverCombo, testModeCombo})
        combo->clear();

    // At this point the lists are empty and Save and Cancel are not connected, so after a null
    // result the dialog must not be shown.
    if (!CustomSettings::isAvailable(engineSettingsPath()))
        return nullptr;

    setFieldTexts();
    displayCombo->setToolTip(tr("Выбор монитора"));

    // Also rebuilds the display modes. The position in this list is the number stored under
    // "display", and displayChanged() uses the same position to find the monitor's name.
    monitorNames = getDisplayNames();
    displayCombo->addItems(monitorNames);
    // Selected before the handler is connected; otherwise the resolution list would be filled once
    // for the first monitor and again for the stored one.
    selectStored(displayCombo, readEngineInt(engineSettingsPath(), QStringLiteral("display")));
    connect(displayCombo, SIGNAL(currentIndexChanged(int)), this, SLOT(displayChanged(int)));

    resolutionCombo->setToolTip(
        tr("Корректная работа на ⚠️ разрешениях не "
           "гарантируется"));
    // Called by hand because the selection above raised no handler. An index of -1 leaves the
    // resolution list empty.
    displayChanged(displayCombo->currentIndex());

    msaaCombo->setToolTip(tr("Выберите количество семплов для сглаживания. Для лучшей картинки установите "
                             "MSAAx16. Для лучшей производительности отключите сглаживание."));
    msaaCombo->addItems({tr("MSAA выкл"), QStringLiteral("MSAAx2"), QStringLiteral("MSAAx4"),
                         QStringLiteral("MSAAx6"), QStringLiteral("MSAAx8"), QStringLiteral("MSAAx16")});
    const int msaa = readEngineInt(engineSettingsPath(), QStringLiteral("msaa"));
    // The index is half the sample count, so 4 selects entry 2 and 8 selects entry 4. 16 needs its
    // own case: its half, 8, lies past the last of the six entries. A stored 12 gives 6 and
    // selects nothing.
    selectStored(msaaCombo, msaa == 16 ? 5 : msaa / 2);

    vsyncCombo->setToolTip(tr("Вертикальная синхронизация. Включите, если видите сильные разрывы экрана. "
                              "Отключите, если видите задержку ввода или пропускание кадров"));
    vsyncCombo->addItems({tr("Выключить VSync"), tr("Включить VSync")});
    selectStored(vsyncCombo, readEngineInt(engineSettingsPath(), QStringLiteral("vsync")));

    fpsCombo->setToolTip(tr("Показывать количество кадров в игре"));
    fpsCombo->addItems({tr("Скрыть FPS"), tr("Отображать FPS")});
    selectStored(fpsCombo, readEngineInt(engineSettingsPath(), QStringLiteral("show_fps")));

    // The range has to come before the value: a new spin box ends at 99 and would cut a stored
    // 144. With this range a stored 500 shows, and is saved, as 300.
    frameLimitSpin->setRange(0, 300);
    frameLimitSpin->setPrefix(QString());
    frameLimitSpin->setSuffix(QStringLiteral(" FPS"));
    frameLimitSpin->setValue(readEngineInt(engineSettingsPath(), QStringLiteral("max_fps")));

    launchModeCombo->setToolTip(tr("Сворачивание окна не поддеживается в полноэкранном режиме"));
    launchModeCombo->addItems({tr("В окне"), tr("На весь экран")});
    selectStored(launchModeCombo, readEngineInt(engineSettingsPath(), QStringLiteral("full_screen")));

    serverCombo->setToolTip(
        tr("Приоритет сервера обновлений. Поменяйте сервер если не скачиваются обновления. "
           "Требуется перезапуск лаунчера для применения настроек!"));
    serverCombo->addItems({tr("Россия"), tr("Нидерланды")});
    const int server = getFirstServer(gameRoot);
    // Falls back to the first entry and not to an empty selection, since acceptOptions() stores
    // this index without checking for -1.
    serverCombo->setCurrentIndex(server >= 0 && server < serverCombo->count() ? server : 0);
    // Connected only now, so that the stored full-screen value never raises the warning.
    connect(launchModeCombo, SIGNAL(currentIndexChanged(int)), this, SLOT(checkFullScreen(int)));

    // Checked without creating it: an empty header made here would hide its absence from the
    // main window's check at the next start.
    if (!CustomSettings::isExistingAvailable(gameHeaderPath()))
        showFileError();

    testModeCombo->setToolTip(kTestModeKey);
    // The quotation marks belong to the entries: they are compared with the define's value here
    // and written into the header as they stand.
    testModeCombo->addItems(
        {QStringLiteral("\"Off\""), QStringLiteral("\"On\""), QStringLiteral("\"Test\"")});
    const int testMode = testModeCombo->findText(
        CustomSettings::getParamsValue(gameHeaderPath(), kTestModeKey, true, CustomSettings::VerbatimValue));
    if (testMode >= 0)
        testModeCombo->setCurrentIndex(testMode);

    saveButton->setText(tr("Сохранить"));
    cancelButton->setText(tr("Отмена"));
    // Connected last, once the fields hold their stored values.
    connect(saveButton, SIGNAL(clicked()), this, SLOT(acceptOptions()));
    connect(cancelButton, SIGNAL(clicked()), this, SLOT(closeOptions()));
    return dialog;
}

// Saves in three steps: the engine settings, then the launcher's server choice, then in debug mode
// the define in the game header. The dialog closes only after them.
void Options::acceptOptions()
{
    // The header is required even when the test mode will not be written, so a dialog opened
    // without it can be looked at but not saved.
    if (!CustomSettings::isAvailable(engineSettingsPath())
        || !CustomSettings::isExistingAvailable(gameHeaderPath())) {
        // Returns with the dialog still open, so the choices made are not lost.
        showFileError();
        return;
    }

    // A list without a selection could not show its stored value (a monitor that is gone, a
    // value the dialog does not know): its key keeps that value instead of getting -1.
    QStringList keys;
    // Runs parallel to the keys: entry n is the value for key n. The helper below appends to both,
    // which keeps them in step.
    QStringList values;
    const auto add = [&keys, &values](const char *key, qint64 value) {
        keys.append(QLatin1String(key));
        values.append(QString::number(value));
    };
    // Drops the value when nothing is selected. The callers may therefore compute it from an index
    // of -1, as the msaa line does when it arrives at -2.
    const auto addSelected = [&add](const char *key, const QComboBox *combo, int value) {
        if (combo->currentIndex() >= 0)
            add(key, value);
    };
    addSelected("display", displayCombo, displayCombo->currentIndex());
    // Taken from the entry's data, because the visible text may start with the warning sign.
    const QString resolution = resolutionCombo->currentData().toString();
    // Both monitor and resolution must match, as two monitors can offer the same size. The numbers
    // come from the mode itself, with no text to parse. When no mode matches, neither screen key
    // is written.
    for (const s_display *mode : qAsConst(displayModes)) {
        if (mode->monitor == displayCombo->currentText() && mode->resolution == resolution) {
            add("screen_x", mode->width);
            add("screen_y", mode->height);
            // Stops at the first match; a second one would add both keys again.
            break;
        }
    }
    const int msaa = msaaCombo->currentIndex();
    // Reverses the mapping used when the list is filled: entry 2 becomes 4 and entry 5 becomes 16.
    addSelected("msaa", msaaCombo, msaa == 5 ? 16 : 2 * msaa);
    // Added without a check, as a spin box always holds a number within its range.
    add("max_fps", frameLimitSpin->value());
    addSelected("vsync", vsyncCombo, vsyncCombo->currentIndex());
    addSelected("show_fps", fpsCombo, fpsCombo->currentIndex());
    addSelected("full_screen", launchModeCombo, launchModeCombo->currentIndex());
    CustomSettings::updateParam(engineSettingsPath(), &keys, &values);

    {
        // The block ends the object's life here: QSettings writes its pending change when it is
        // destroyed, so that happens before the dialog closes.
        QSettings launcherSettings(GameLayout::path(gameRoot, kLauncherSettingsFile), QSettings::IniFormat);
        launcherSettings.setValue(kServerPriorityKey, serverCombo->currentIndex());
    }

    if (debugMode)
        writeTestMode();

    dialog->close();
}

// Puts the chosen test mode in place of the current value of the live define line, leaving
// the rest of the line (blanks, tabs, comment, line end, bytes in any code page) as it was.
void Options::writeTestMode()
{
    // Handled as bytes, not as text, so that characters of an unknown code page pass through
    // unchanged.
    const QByteArray line = CustomSettings::getDefineLine(gameHeaderPath(), kTestModeKey);
    const QByteArray oldValue =
        CustomSettings::getParamsValue(gameHeaderPath(), kTestModeKey, true, CustomSettings::CompactValue)
            .toUtf8();
    // Without a value there is nothing to put the choice in place of; the line stays whole.
    if (line.isEmpty() || oldValue.isEmpty())
        return;
    // Only the value after the key is replaced: a comment that names the old value keeps it.
    const int keyEnd = line.indexOf(kTestModeKey.toLatin1()) + kTestModeKey.size();
    // Take a line with "#define", one blank, the key, one blank and "Off" in quotes, followed by a
    // comment that repeats "Off". The key starts at 8 and is 17 long, so the search starts at 25
    // and finds the value at 26, ahead of the one in the comment.
    const int at = line.indexOf(oldValue, keyEnd);
    if (at < 0)
        return;
    QByteArray newLine = line;
    // Old and new value may differ in length; the bytes after the value move along. The list's
    // entries are plain ASCII, so their UTF-8 form adds no multi-byte characters to the header.
    newLine.replace(at, oldValue.size(), testModeCombo->currentText().toUtf8());
    CustomSettings::updateDefineLine(gameHeaderPath(), kTestModeKey, newLine);
}

// Leaves without writing anything. Changed fields need no undoing, because the next
// getOptionsWidget() reads the stored values again.
void Options::closeOptions()
{
    dialog->close();
}

// Runs when the launch mode changes after the dialog has been filled. It only informs: the
// full-screen choice stays selected and will be saved.
void Options::checkFullScreen(int index)
{
    // Entry 1 of the launch mode list is full screen; a change in the order of the entries has to
    // be made here too.
    if (index != 1)
        return;
    const QString title = tr("Внимание");
    const QString text = tr("Сворачивание окна не поддеживается в полноэкранном режиме");
    MarineUi::message(dialog, title, text, QMessageBox::Ok);
}

// Used both while the dialog is being filled and when saving is refused, so the text names no
// particular file.
void Options::showFileError()
{
    const QString title = tr("Ошибка файла");
    const QString text = tr("Невозможно открыть файл настроек");
    MarineUi::message(dialog, title, text, QMessageBox::Ok);
}

// Looked up at each call and not kept, so reading and saving each work with the path found at that
// moment.
QString Options::engineSettingsPath() const
{
    return GameLayout::existingPath(gameRoot, engineSettingsFile);
}

QString Options::gameHeaderPath() const
{
    return GameLayout::existingPath(gameRoot, gameHeaderFile);
}
