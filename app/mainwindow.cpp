#include "app/mainwindow.h"

#include "app/automaticmodupdates.h"
#include "app/launcherprocesses.h"
#include "app/roundbuttons.h"
#include "app/ui_mainwindow.h"
#include "core/customsettings.h"
#include "core/gamelayout.h"
#include "core/servicelimits.h"
#include "mods/mods.h"
#include "modsui/modswindow.h"
#include "ui/bilingualtext.h"
#include "ui/clickablelabel.h"
#include "ui/marineui.h"
#include "updater/startuprecovery.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

// Outside any namespace: the resource initialiser is declared by the macro at the call site.
static void initBackgroundResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(backgrounds);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {

using MarineUi::Palette::accent;
using MarineUi::Palette::accentLight;
using MarineUi::Palette::background;
using MarineUi::Palette::buttonText;
namespace Palette = MarineUi::Palette;
using MarineUi::solidBorder;
using MarineUi::StyleSheet;

// Where everything stands in the 960 x 540 window; nothing moves it but the buttons' own
// hover and press feedback.
const QSize kWindowSize(960, 540);
const QRect kLanguageButton(9, 9, 42, 42);
const QRect kCloseButton(925, 9, 26, 26);
const QRect kSettingsButton(9, 478, 52, 52);
const QRect kModsButton(69, 478, 52, 52);
const QRect kModsBadge(106, 469, 27, 23);
const QRect kChatLinkButton(131, 483, 44, 44);
const QRect kSocialLinkButton(182, 483, 44, 44);
const QRect kSiteLinkButton(233, 483, 44, 44);
const QRect kProgressBar(285, 478, 525, 53);
const QRect kLaunchPlace(820, 478, 132, 53);
const QRect kChangeLogPanel(602, 47, 332, 420);
// The launch and update buttons' text: its size, the border around it, the least room kept
// beside it, and the smallest size it may shrink to.
constexpr int kLaunchFontPoints = 12;
constexpr int kLaunchBorder = 2;
constexpr int kLaunchMargin = 4;
constexpr qreal kLaunchMinimumPoints = 8;

const char kCatalogUrlVariable[] = "ZEL_MODS_CATALOG_URL";

// The running launcher's own version, built in.
Updater::s_game_version launcherVersion()
{
    Updater::s_game_version version;
    version.major = 1;
    version.minor = 5;
    version.path = 5;
    version.fix = 1;
    version.date = QStringLiteral("11.10.2026");
    return version;
}

MainWindow::RestartHandler restartHandler;

void placeRoundButton(ClickableLabel *button, QWidget *window, const QRect &geometry,
                      RoundButtons::Glyph glyph)
{
    button->setParent(window);
    button->setDefaultGeometry(geometry);
    button->setPixmap(RoundButtons::picture(glyph, geometry.size()));
    button->setStyleSheet(QStringLiteral("background: transparent;"));
}

QString modsBadgeStyleSheet()
{
    return StyleSheet()
        .rule("QLabel#modsBadge",
              {{"background", Palette::countBadge},
               {"color", Palette::countBadgeText},
               {"border", solidBorder(Palette::countBadgeBorder)},
               {"border-radius", "11px"},
               {"font-weight", "bold"}})
        .toString();
}

QString launchButtonStyleSheet()
{
    return StyleSheet()
        .rule("QLabel",
              {{"background", Palette::launchButton},
               {"color", Palette::launchButtonText},
               {"border", solidBorder(Palette::launchButtonBorder, 2)},
               {"border-radius", "8px"}})
        .rule(
            "QLabel:hover",
            {{"background", Palette::launchButtonHover}, {"border-color", Palette::launchButtonHoverBorder}})
        .toString();
}

QString changeLogPanelStyleSheet()
{
    return StyleSheet()
        .rule("QFrame#changeLogPanel",
              {{"background", background},
               {"border", solidBorder(Palette::logBorder)},
               {"border-radius", "6px"}})
        .rule("QTabBar", {{"qproperty-drawBase", "0"}})
        .rule("QTabBar::tab",
              {{"background", Palette::logTab},
               {"color", Palette::logTabText},
               {"border", solidBorder(Palette::logBorder)},
               {"border-bottom", solidBorder(Palette::logBorder, 2)},
               {"padding", "8px 9px"},
               {"font-size", "10pt"}})
        .rule("QTabBar::tab:first", {{"border-top-left-radius", "5px"}})
        .rule("QTabBar::tab:last", {{"border-top-right-radius", "5px"}})
        .rule("QTabBar::tab:selected",
              {{"background", Palette::logTabSelected},
               {"color", accentLight},
               {"border-bottom-color", Palette::logTabSelectedBorder}})
        .rule("QTabBar::tab:hover:!selected",
              {{"color", Palette::logTabHoverText}, {"background", Palette::logTabHover}})
        .rule("QTextEdit#changeLogText",
              {{"background", Palette::logView},
               {"color", Palette::logText},
               {"border", solidBorder(Palette::logBorder)},
               {"border-radius", "4px"},
               {"selection-background-color", Palette::logSelection}})
        .rule("QScrollBar:vertical",
              {{"background", Palette::logScrollTrack}, {"width", "12px"}, {"margin", "0"}, {"border", "0"}})
        .rule("QScrollBar::handle:vertical",
              {{"background", Palette::logScrollHandle}, {"min-height", "28px"}, {"border-radius", "5px"}})
        .rule("QScrollBar::handle:vertical:hover", {{"background", Palette::logScrollHandleHover}})
        .rule({"QScrollBar::add-line:vertical", "QScrollBar::sub-line:vertical"}, {{"height", "0"}})
        .rule({"QScrollBar::add-page:vertical", "QScrollBar::sub-page:vertical"}, {{"background", "none"}})
        .toString();
}

QString busyBarStyleSheet()
{
    return StyleSheet()
        .rule("QProgressBar",
              {{"background-color", Palette::busyBar},
               {"color", buttonText},
               {"border", solidBorder(accent, 2)},
               {"border-radius", "8px"},
               {"font-weight", "bold"}})
        .rule("QProgressBar::chunk", {{"background-color", Palette::busyBarChunk}, {"border-radius", "5px"}})
        .toString();
}

void configureChangeLogView(QTextEdit *view)
{
    view->setObjectName(QStringLiteral("changeLogText"));
    view->setReadOnly(true);
    view->setUndoRedoEnabled(false);
    view->setLineWrapMode(QTextEdit::WidgetWidth);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFont(QFont(QStringLiteral("Segoe UI"), 10));
    view->document()->setDocumentMargin(10);
}

} // namespace

MainWindow::MainWindow(const QString &gameRoot, QWidget *parent)
    : MainWindow(gameRoot, ServiceRequest::Timings(), ServiceLimits::kStartupGateDeadline, parent)
{
}

MainWindow::MainWindow(const QString &gameRoot, const ServiceRequest::Timings &requestTimings,
                       int startupGateDeadline, QWidget *parent)
    : QMainWindow(parent)
    , gameRoot(gameRoot)
    , ui(new Ui_MainWindow)
    , startupGate(startupGateDeadline)
    , updater(gameRoot)
    , translator(gameRoot)
    , options(gameRoot)
    , cpuDialog(new QDialog)
    , cpuLayout(new QGridLayout(cpuDialog))
    , cpuLabel(new QLabel(cpuDialog))
    , languageButton(new ClickableLabel)
    , closeButton(new ClickableLabel)
    , settingsButton(new ClickableLabel)
    , modsButton(new ClickableLabel)
    , modsBadge(new QLabel)
    , chatLinkButton(new ClickableLabel)
    , socialLinkButton(new ClickableLabel)
    , siteLinkButton(new ClickableLabel)
    , updateProgressBar(new QProgressBar)
    , busyLabel(new QLabel)
    , startButton(new ClickableLabel)
    , updateVariantButton(new ClickableLabel)
    , updateButton(new ClickableLabel)
    , changeLogPanel(new QFrame)
    , changeLogTabs(new QTabBar)
    , changeLogPages(new QStackedWidget)
    , gameChangeLogView(new QTextEdit)
    , launcherChangeLogView(new QTextEdit)
    // In the start-up language for good: the version check of a later game update reports
    // in the language the launcher started in.
    , fileErrorTitle(tr("Ошибка файла"))
    , fileErrorText(tr("Невозможно открыть файл настроек"))
{
    // Tests and style sheets find every control by its name.
    const std::pair<QObject *, const char *> names[] = {
        {cpuDialog, "cpuDialog"},
        {cpuLabel, "cpuLabel"},
        {languageButton, "languageButton"},
        {closeButton, "closeButton"},
        {settingsButton, "settingsButton"},
        {modsButton, "modsButton"},
        {modsBadge, "modsBadge"},
        {chatLinkButton, "chatLinkButton"},
        {socialLinkButton, "socialLinkButton"},
        {siteLinkButton, "siteLinkButton"},
        {updateProgressBar, "updateProgressBar"},
        {busyLabel, "busyLabel"},
        {startButton, "startButton"},
        {updateVariantButton, "updateVariantButton"},
        {updateButton, "updateButton"},
        {changeLogPanel, "changeLogPanel"},
        {changeLogTabs, "changeLogTabs"},
        {changeLogPages, "changeLogPages"},
    };
    for (const auto &[object, name] : names)
        object->setObjectName(QLatin1String(name));

    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(kWindowSize);

    initBackgroundResources();
    // No suffix: the image loader tries the known ones and finds the PNG.
    ui->centralwidget->setStyleSheet(
        QStringLiteral("background-image: url(\":/Assets/background/main_background_%1\"); "
                       "background-position: center;")
            .arg(backgroundNumber(QRandomGenerator::global())));

    placeRoundButtons();

    shownLanguage = static_cast<Translator::availableLanguages>(translator.getCurrentLang());
    connect(&translator, &Translator::langChanged, this, &MainWindow::traslateInterface);
    updater.setCurrentLang(translator.getCurrentLang());
    updater.setRequestTimings(requestTimings);
    updater.setBeforeApplyFix([this](const QStringList &files) { return prepareModsForFix(files); });
    connect(&options, &Options::patchReinstallRequested, this, &MainWindow::showPatchReinstallDialog);

    // What a killed update left is settled before the mod engine or any update reads the folder.
    recoverInterruptedUpdates();
    mods = new Mods(configuredCatalogUrl(gameRoot), gameRoot, this);
    mods->setRequestTimings(requestTimings);
    mods->setLanguage(englishInterface() ? QStringLiteral("en") : QStringLiteral("ru"));
    automaticUpdates = new AutomaticModUpdates(mods, this);
    // Held until the start-up gate opens.
    automaticUpdates->setHeld(true);
    automaticUpdates->setEnglish(englishInterface());
    connect(automaticUpdates, &AutomaticModUpdates::summaryReady, this,
            &MainWindow::showAutomaticUpdateSummary);
    connect(mods, &Mods::catalogStatus, this, &MainWindow::catalogStatusArrived);
    connect(mods, &Mods::updatesChanged, this, &MainWindow::updateModNotifications);
    connect(&startupGate, &StartupGate::opened, this, &MainWindow::finishInitialization);
    updateModNotifications();
    mods->refreshUpdates();
    mods->refreshCatalog();

    startButton->setParent(this);
    startButton->setDefaultGeometry(kLaunchPlace);
    styleLaunchButton(startButton);
    connect(startButton, &ClickableLabel::clicked, this, &MainWindow::startGame);

    readGameVersion();
    mods->setLocalGameVersion(gameVersion());

    buildChangeLogPanel();
    buildBusyBar();
    prepareUpdateButtons();
    traslateInterface();
    prepareCpuDialog();
}

MainWindow::~MainWindow()
{
    // The CPU-features dialog has no parent (it is a window of its own) and takes its layout
    // and label along; the mod engine and every control go as children of the window.
    delete cpuDialog;
    delete ui;
}

int MainWindow::backgroundNumber(QRandomGenerator *generator)
{
    return int(generator->bounded(7u)) + 1;
}

void MainWindow::placeRoundButtons()
{
    using RoundButtons::Glyph;
    placeRoundButton(closeButton, this, kCloseButton, Glyph::Close);
    connect(closeButton, &ClickableLabel::clicked, this, &QWidget::close);

    placeRoundButton(settingsButton, this, kSettingsButton, Glyph::Settings);
    connect(settingsButton, &ClickableLabel::clicked, this, &MainWindow::showOptions);
    placeRoundButton(modsButton, this, kModsButton, Glyph::Mods);
    connect(modsButton, &ClickableLabel::clicked, this, &MainWindow::showMods);

    modsBadge->setParent(this);
    modsBadge->setGeometry(kModsBadge);
    modsBadge->setAlignment(Qt::AlignCenter);
    modsBadge->setStyleSheet(modsBadgeStyleSheet());
    modsBadge->setAttribute(Qt::WA_TransparentForMouseEvents);
    modsBadge->hide();

    placeRoundButton(chatLinkButton, this, kChatLinkButton, Glyph::Chat);
    chatLinkButton->setToolTip(QStringLiteral("Discord"));
    connect(chatLinkButton, &ClickableLabel::clicked, this, &MainWindow::openDiscordLink);
    placeRoundButton(socialLinkButton, this, kSocialLinkButton, Glyph::Social);
    socialLinkButton->setToolTip(QStringLiteral("VK"));
    connect(socialLinkButton, &ClickableLabel::clicked, this, &MainWindow::openVKLink);
    placeRoundButton(siteLinkButton, this, kSiteLinkButton, Glyph::Site);
    connect(siteLinkButton, &ClickableLabel::clicked, this, &MainWindow::openSiteLink);

    languageButton->setParent(this);
    languageButton->setDefaultGeometry(kLanguageButton);
    languageButton->setPixmap(MarineUi::languageIcon(englishInterface(), kLanguageButton.size()));
    languageButton->setStyleSheet(QStringLiteral("background: transparent;"));
    // The flag stays where it is under the mouse: a press switches the language at once.
    languageButton->setPressFeedbackEnabled(false);
    connect(languageButton, &ClickableLabel::clicked, this, &MainWindow::changeLang);
}

QUrl MainWindow::configuredCatalogUrl(const QString &gameRoot)
{
    // An empty variable counts as unset, so a blank export cannot switch the mod service off.
    QString text = qEnvironmentVariable(kCatalogUrlVariable);
    if (text.isEmpty()) {
        const QSettings launcherSettings(GameLayout::path(gameRoot, GameLayout::kLauncherSettings),
                                         QSettings::IniFormat);
        text = launcherSettings.value(QStringLiteral("ModsCatalogUrl"), Mods::defaultCatalogUrl().toString())
                   .toString();
    }
    return QUrl(text, QUrl::TolerantMode);
}

void MainWindow::styleLaunchButton(ClickableLabel *button)
{
    button->setStyleSheet(launchButtonStyleSheet());
    button->setAlignment(Qt::AlignCenter);
    QFont font = button->font();
    font.setPointSize(kLaunchFontPoints);
    font.setWeight(QFont::Bold);
    button->setFont(font);
}

void MainWindow::setLaunchButtonText(ClickableLabel *button, const QString &text)
{
    // 12 points bold is what the buttons are drawn for; a text that a wider fallback font
    // makes longer than the button is set smaller rather than cut at both ends.
    QFont font = button->font();
    font.setPointSizeF(kLaunchFontPoints);
    const int room = kLaunchPlace.width() - 2 * kLaunchBorder - 2 * kLaunchMargin;
    while (QFontMetrics(font).horizontalAdvance(text) > room && font.pointSizeF() > kLaunchMinimumPoints)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    button->setFont(font);
    button->setText(text);
}

void MainWindow::readGameVersion()
{
    // Checked without creating the header: an empty one written here would silence this very
    // warning at the next start while the game still has no version. Only read here: a game
    // folder the launcher cannot write to still has its version, and says so in its own line.
    if (!CustomSettings::isExistingReadable(GameLayout::existingPath(gameRoot, modOnOffPath)))
        MarineUi::plainMessage(nullptr, QMessageBox::Critical, fileErrorTitle, fileErrorText);
    // A header that is only readable still gives its defines.
    const auto define = [this](const char *key) {
        return CustomSettings::getParamsValue(GameLayout::existingPath(gameRoot, modOnOffPath),
                                              QLatin1String(key), true, CustomSettings::VerbatimValue)
            .remove(QLatin1Char('"'));
    };
    gameVersionMajor = define("VERSION_MAJOR");
    gameVersionMinor = define("VERSION_MINOR");
    gameVersionPath = define("VERSION_PATH");
    gameVersionFix = define("VERSION_FIX");
    gameVersionDate = define("VERSION_DATE");
}

Updater::s_game_version MainWindow::installedGameVersion() const
{
    // A define that is not a number counts as 0.
    Updater::s_game_version installed;
    installed.major = gameVersionMajor.toInt();
    installed.minor = gameVersionMinor.toInt();
    installed.path = gameVersionPath.toInt();
    installed.fix = gameVersionFix.toInt();
    installed.date = gameVersionDate;
    return installed;
}

QString MainWindow::gameVersion() const
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(gameVersionMajor, gameVersionMinor, gameVersionPath, gameVersionFix);
}

void MainWindow::buildChangeLogPanel()
{
    configureChangeLogView(gameChangeLogView);
    configureChangeLogView(launcherChangeLogView);

    changeLogPanel->setParent(this);
    changeLogPanel->setGeometry(kChangeLogPanel);
    auto *layout = new QVBoxLayout(changeLogPanel);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    layout->addWidget(changeLogTabs, 0);
    layout->addWidget(changeLogPages, 1);

    changeLogTabs->addTab(tr("Новости игры"));
    changeLogTabs->addTab(tr("Новости лаунчера"));
    changeLogTabs->setExpanding(true);
    changeLogPages->addWidget(gameChangeLogView);
    changeLogPages->addWidget(launcherChangeLogView);
    changeLogPanel->setStyleSheet(changeLogPanelStyleSheet());
    connect(changeLogTabs, &QTabBar::currentChanged, this, &MainWindow::showChangeLogTab);
    // The updater says when its launcher log is the one to read; the page is the window's.
    connect(&updater, &Updater::launcherLogWanted, this,
            [this] { changeLogPages->setCurrentWidget(launcherChangeLogView); });
}

void MainWindow::showChangeLogTab(int index)
{
    if (index < 0 || index >= changeLogPages->count())
        return;
    QTextEdit *view = index == 0 ? gameChangeLogView : launcherChangeLogView;
    const int position = view->verticalScrollBar()->value();
    changeLogPages->setCurrentIndex(index);
    // A page that comes back into view is laid out again first, which may move its scroll
    // bar; the position is put back once that has happened.
    QTimer::singleShot(0, this, [view, position] { view->verticalScrollBar()->setValue(position); });
}

void MainWindow::buildBusyBar()
{
    setStyleSheet(busyBarStyleSheet());
    updateProgressBar->setParent(this);
    updateProgressBar->setGeometry(kProgressBar);
    updateProgressBar->setAlignment(Qt::AlignCenter);
    // 0..0: the endless busy animation until the start-up gate opens, and not a step longer.
    updateProgressBar->setRange(0, 0);
    MarineUi::stopBusyAnimationWhenDone(updateProgressBar);

    busyLabel->setParent(updateProgressBar);
    busyLabel->setGeometry(updateProgressBar->rect());
    busyLabel->setAlignment(Qt::AlignCenter);
    MarineUi::styleLabel(busyLabel, buttonText, QStringLiteral("font-weight: bold;"));
    busyLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    busyLabel->show();
}

void MainWindow::prepareUpdateButtons()
{
    // Launch and update wait for the start-up gate.
    startButton->setEnabled(false);
    for (ClickableLabel *button : {updateVariantButton, updateButton}) {
        button->setParent(this);
        styleLaunchButton(button);
        button->setEnabled(false);
        button->setDefaultGeometry(kLaunchPlace);
        button->hide();
    }
    setLaunchButtonText(updateVariantButton, tr("Обновить...▲"));
    connect(updateVariantButton, &ClickableLabel::clicked, this, &MainWindow::showStartVariant);
    setLaunchButtonText(updateButton, tr("Обновить"));
    connect(updateButton, &ClickableLabel::clicked, this, &MainWindow::startUpdate);
}

void MainWindow::setPhase(Phase next)
{
    // Nothing comes after closing.
    if (phase == Phase::Closing)
        return;
    phase = next;
    automaticUpdates->setHeld(phase != Phase::Idle);
    if (phase == Phase::Closing)
        automaticUpdates->stop();
}

bool MainWindow::updateRunning() const
{
    return phase == Phase::GameUpdate || phase == Phase::ReinstallUpdate || phase == Phase::LauncherUpdate;
}

bool MainWindow::launchButtonsHeld() const
{
    return updateRunning() || phase == Phase::LauncherRestart;
}

void MainWindow::holdLaunchButtons()
{
    startButton->hide();
    updateButton->hide();
    updateVariantButton->setEnabled(false);
    setLaunchButtonText(updateVariantButton, tr("Ожидайте..."));
    updater.clearLog(Updater::Log::Game);
    updater.report(Updater::Log::Game, tr("Начат процесс обновления"));
    updater.report(Updater::Log::Game, tr("Загрузка..."));
}

void MainWindow::restoreLaunchButtons()
{
    startVariantShown = false;
    updateButton->hide();
    updateVariantButton->setEnabled(true);
    setLaunchButtonText(updateVariantButton, tr("Обновить...▲"));
    const bool gameUpdate = updater.isFixUpdateAviable();
    updateVariantButton->setVisible(gameUpdate);
    startButton->setDefaultGeometry(kLaunchPlace);
    startButton->setVisible(!gameUpdate);
}

void MainWindow::recoverInterruptedUpdates()
{
    // A launcher update or a game patch cut short is settled, and only then do the leftovers of
    // a self-update go: the ".old" copy of a half update may be what puts the launcher back.
    const QStringList problems = StartupRecovery::run(gameRoot, QCoreApplication::applicationFilePath());
    if (!problems.isEmpty())
        MarineUi::plainMessage(this, QMessageBox::Critical, tr("Прерванное обновление"),
                               problems.join(QLatin1Char('\n')));
}

bool MainWindow::englishInterface() const
{
    return translator.getCurrentLang() == Translator::langEnglish;
}

QString MainWindow::inLanguage(const BilingualText &text) const
{
    return text.in(Translator::languageOfFlag(englishInterface()));
}

void MainWindow::traslateInterface()
{
    const bool english = englishInterface();
    const QString language = english ? QStringLiteral("en") : QStringLiteral("ru");

    if (!startupGate.isOpen())
        busyLabel->setText(tr("Инициализация…"));
    mods->setLanguage(language);
    automaticUpdates->setEnglish(english);
    languageButton->setPixmap(MarineUi::languageIcon(english, kLanguageButton.size()));
    languageButton->setToolTip(inLanguage({English("Language: English"), Russian("Язык: русский")}));
    modsButton->setAccessibleName(inLanguage({English("Mods"), Russian("Моды")}));
    settingsButton->setToolTip(inLanguage({English("Settings"), Russian("Настройки")}));
    siteLinkButton->setToolTip(inLanguage({English("Website"), Russian("Сайт")}));
    updateModNotifications();
    if (modLibraryWindow)
        modLibraryWindow->setLanguage(language);
    setLaunchButtonText(startButton, tr("Запуск"));
    // Held by an update, the button keeps telling the player to wait, in the new language.
    setLaunchButtonText(updateVariantButton, launchButtonsHeld() ? tr("Ожидайте...") : tr("Обновить...▲"));
    setLaunchButtonText(updateButton, tr("Обновить"));
    changeLogTabs->setTabText(0, tr("Новости игры"));
    changeLogTabs->setTabText(1, tr("Новости лаунчера"));
    // The bar's text at a switch, the start-up gate's or the updater's, follows it.
    const auto current = static_cast<Translator::availableLanguages>(translator.getCurrentLang());
    updateProgressBar->setFormat(Translator::retranslated(updateProgressBar->format(), shownLanguage, current));
    shownLanguage = current;
}

void MainWindow::finishInitialization()
{
    if (phase == Phase::Starting)
        setPhase(Phase::Idle);
    busyLabel->hide();
    updateProgressBar->setRange(0, 100);
    updateProgressBar->setValue(0);
    updateProgressBar->setFormat(tr("Инициализация завершена"));
    // Which of them shows is checkUpdate's choice.
    for (ClickableLabel *button : {startButton, updateVariantButton, updateButton})
        button->setEnabled(true);
    // A queue filled while the gate was closed goes on once the launcher's own check has let
    // automatic mod updates through.
    if (automaticUpdates->isAllowed())
        QTimer::singleShot(0, this, [this] { queueAutomaticModUpdates(); });
}

void MainWindow::catalogStatusArrived(const QString &message)
{
    startupGate.catalogStatusArrived();
    // Only a current catalog lets automatic mod updates go; a failed check opens the gate
    // all the same, and a later successful refresh still counts.
    if (message.isEmpty())
        automaticUpdates->catalogCurrent();
}

void MainWindow::checkUpdate()
{
    updater.setCurVersionFix(installedGameVersion());
    updater.setCurVersionLaunch(launcherVersion());
    updaterViews.setGameTextWidget(gameChangeLogView);
    updaterViews.setLaunchTextWidget(launcherChangeLogView);
    // Returns when the logs are in or given up, also long after the gate's deadline opened
    // it: what they say then still decides below.
    updater.startUpdateCLProcess();

    startupGate.changeLogsArrived();
    updaterViews.setGameProgressWidget(updateProgressBar);
    if (isClosing())
        return;

    const bool gameUpdate = updater.isFixUpdateAviable();
    startButton->setVisible(!gameUpdate);
    updateVariantButton->setVisible(gameUpdate);

    // Closing the box answers No, as does every answer but Yes.
    if (!updater.isLaunchUpdateAviable()
        || MarineUi::plainMessage(
               this, QMessageBox::Warning, tr("Новая версия "),
               tr("Доступна новая версия лаунчера. Всегда устанавливайте новые версии, т.к. они включают в "
                  "себя исправление ошибок и новый функционал. Установить новую версию? Внимание, установка "
                  "может занимать несколько минут. Если установка длится дольше - перезапустите программу"),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes) {
        automaticUpdates->allow();
        return;
    }
    runLauncherSelfUpdate();
}

void MainWindow::runLauncherSelfUpdate()
{
    startupGate.force();
    setPhase(Phase::LauncherUpdate);
    holdLaunchButtons();
    // The updater reports into the launcher page and makes it the current one; the tabs do not
    // follow the pages by themselves.
    changeLogTabs->setCurrentIndex(1);
    // Nothing may start now that the restart would cut; what already runs is waited for below.
    mods->setOperationsSuspended(true);

    const bool updated = updater.startUpdateLaunchProcess();
    if (isClosing())
        return;
    if (!updated) {
        MarineUi::plainMessage(this, QMessageBox::Warning, tr("Обновление лаунчера"),
                               tr("Обновление лаунчера не завершено. Повторите попытку."));
        resumeAfterLauncherUpdate();
        return;
    }

    setPhase(Phase::LauncherRestart);
    // The game page gave way to the update's opening lines; its log is back for the wait.
    updater.refreshCLFix();
    if (isClosing())
        return;
    MarineUi::plainMessage(nullptr, QMessageBox::Information, tr("Обновление завершено"),
                           tr("Обновление завершено успешно, программа перезапустится"));
    // A mod operation begun before the question would be cut by the restart.
    while (mods->isBusy() && !isClosing()) {
        QEventLoop wait;
        connect(mods, &Mods::operationFinished, &wait, &QEventLoop::quit);
        QTimer::singleShot(100, &wait, &QEventLoop::quit);
        wait.exec();
    }
    if (isClosing())
        return;

    // The recorded path: the running file's own name may mean the ".old" copy by now, and the
    // first argument is the program, not an argument of it.
    const QString program = launcherIdentity().path;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool restarted =
        restartHandler ? restartHandler(program, arguments) : restartLauncher(program, arguments);
    if (!restarted && !isClosing()) {
        MarineUi::plainMessage(this, QMessageBox::Critical, tr("Обновление лаунчера"),
                               tr("Не удалось запустить новую версию лаунчера. Запустите её вручную."));
        resumeAfterLauncherUpdate();
    }
}

void MainWindow::resumeAfterLauncherUpdate()
{
    // As after a start whose launcher update the player declined: the game page shows its log,
    // launch or update is offered, mod operations and the automatic mod updates go on. Left
    // waiting, their queue would refuse the launch for the rest of the run.
    setPhase(Phase::Idle);
    mods->setOperationsSuspended(false);
    updater.refreshCLFix();
    if (isClosing())
        return;
    restoreLaunchButtons();
    automaticUpdates->allow();
}

bool MainWindow::restartLauncher(const QString &program, const QStringList &arguments)
{
    killAllLauncherProcesses();
    // Lets the stopped instances' files go before the new launcher opens them.
    QThread::msleep(300);
    if (!QProcess::startDetached(program, arguments))
        return false;
    QCoreApplication::quit();
    // At once, as the old launcher must not run beside the new one; nothing is left to save,
    // but what the streams still buffer.
    std::fflush(nullptr);
    std::_Exit(0);
}

void MainWindow::killAllLauncherProcesses()
{
    stopLauncherProcesses(launcherIdentity());
}

void MainWindow::setRestartHandler(RestartHandler handler)
{
    restartHandler = std::move(handler);
}
