#pragma once

#include "app/startupgate.h"
#include "app/updaterviews.h"
#include "core/gamelayout.h"
#include "core/servicerequest.h"
#include "settings/instructionset.h"
#include "settings/options.h"
#include "ui/translator.h"
#include "updater/updater.h"

#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class AutomaticModUpdates;
class BilingualText;
class ClickableLabel;
class Mods;
class ModsWindow;
class QDialog;
class QFrame;
class QGridLayout;
class QLabel;
class QProgressBar;
class QRandomGenerator;
class QStackedWidget;
class QTabBar;
class QTextEdit;
class Ui_MainWindow;

// The launcher's one frameless window: the round buttons, launch and update, the busy bar,
// the change-log panel over a background picture. It owns the updater, the interface
// language and the settings dialog, and creates the mod engine over the game folder, the one
// main() hands it.
//
// Its handlers share nothing but its phase, the start-up gate and the automatic mod updates;
// every step after a call that runs the event loop tests for the closing phase first.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Over the game folder at gameRoot, which also holds the launcher's own files.
    explicit MainWindow(const QString &gameRoot, QWidget *parent = nullptr);
    // The window with other times than the shipped ones (core/servicelimits.h) for every
    // request it and its updater, engine and mod windows send, and for its start-up gate: a
    // test waits less for services that do not answer.
    MainWindow(const QString &gameRoot, const ServiceRequest::Timings &requestTimings,
               int startupGateDeadline, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The background picture of a start, 1 to 7, uniformly drawn: the eighth picture of the
    // resources is never chosen.
    static int backgroundNumber(QRandomGenerator *generator);

    // What the hidden CPU view lists: a heading, then AVX512F, AVX512CD, AVX512BW, AVX512DQ,
    // AVX512VL, AVX2 and SSE, each "1" or "0" on a line of its own.
    static QString cpuFeatureText(const InstructionSet::InstructionSet_Internal &cpu);

    // The check of the first event-loop turn: the change logs, the start-up gate's other half,
    // which of launch and update is offered, and the launcher self-update when one is there
    // and the player wants it. Returns when all that is done, the event loop kept running.
    void checkUpdate();
    // Set once a close was accepted: a check not yet begun is not begun any more.
    bool isClosing() const { return phase == Phase::Closing; }

    // What the self-update's restart does: stop the other instances, start program with the
    // arguments, and end this process. Returns false only when the start failed; then this
    // process goes on. An empty handler restores the shipped one, which tests replace.
    using RestartHandler = std::function<bool(const QString &program, const QStringList &arguments)>;
    static void setRestartHandler(RestartHandler handler);

public slots:
    // The settings dialog; with Shift and Alt held, the CPU view instead, and with Shift and
    // Ctrl, the dialog with its debug card.
    void showOptions();
    void showMods();
    void openDiscordLink();
    void openVKLink();
    void openSiteLink();
    void changeLang();
    // The game, unless an update or a mod operation is pending; then the launcher closes.
    void startGame();
    // Every text that depends on the interface language, again.
    void traslateInterface();
    // Shows or hides the launch and update pair above the update-variant button.
    void showStartVariant();
    // Brings the game up to date.
    void startUpdate();

protected:
    // The frameless window is dragged by any place that no control takes.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    // Refused while an update or a mod operation runs; otherwise everything is cancelled and
    // closed and the application quits.
    void closeEvent(QCloseEvent *event) override;

private:
    friend class MainWindowTestPeer;

    // What the window itself is doing. Only Idle lets automatic mod updates, another update or
    // the patch reinstall start; Closing is final.
    enum class Phase {
        Starting, // the start-up gate is closed
        Idle,
        GameUpdate, // the game update downloads, checks and applies its patches
        PatchReinstall, // the reinstall's dialog is open, or its update has just ended
        ReinstallUpdate, // the reinstall's game update runs: every mod goes before a patch
        LauncherUpdate, // the launcher's own update downloads and installs
        LauncherRestart, // the launcher's update is in: the restart is due
        Closing, // a close was accepted: nothing starts any more
    };
    void setPhase(Phase next);
    // An update replaces files: closing, launching and every other update wait.
    bool updateRunning() const;
    // The launch and update buttons wait for an update of the window's own.
    bool launchButtonsHeld() const;

    // Construction, in the constructor's order.
    void placeRoundButtons();
    static QUrl configuredCatalogUrl(const QString &gameRoot);
    void styleLaunchButton(ClickableLabel *button);
    static void setLaunchButtonText(ClickableLabel *button, const QString &text);
    void readGameVersion();
    void buildChangeLogPanel();
    void buildBusyBar();
    void prepareUpdateButtons();
    void prepareCpuDialog();
    void recoverInterruptedUpdates();

    // The change-log tab handler: shows the page of the tab at the scroll position it had.
    void showChangeLogTab(int index);

    // The start-up gate has opened: launch and update may be used.
    void finishInitialization();
    void catalogStatusArrived(const QString &message);
    // The self-update after the player's Yes: ends in the restart, or, when the update or the
    // start of the new launcher failed, with the window as after a start without an update.
    void runLauncherSelfUpdate();
    void resumeAfterLauncherUpdate();
    // The shipped restart: the other instances stopped, the new launcher started, this
    // process ended. Returns only when the start failed.
    bool restartLauncher(const QString &program, const QStringList &arguments);
    // Stops every other running instance of this launcher's executable.
    void killAllLauncherProcesses();

    // The mods badge (autoupdates.cpp).
    // The automatic mod updates look at the installed mods again and go on with their queue.
    void queueAutomaticModUpdates();
    void showAutomaticUpdateSummary(const QString &title, const QString &text);
    // The badge's count and the tooltips of badge and mods button.
    void updateModNotifications();

    // The game update and the patch reinstall (gameupdate.cpp).
    // Updates the game to the newest version, or reinstalls the patches from patchKey on;
    // returns when the update has ended, the event loop kept running meanwhile.
    void runGameUpdate(const QString &patchKey);
    // Asked by the updater with the files its patches replace, before it replaces any: the
    // installed mods in the way go, after the player's consent; in repair mode every mod goes.
    // False stops the update with the game files untouched.
    bool prepareModsForFix(const QStringList &files);
    // The choice of the patch a reinstall starts from, then the reinstall.
    void showPatchReinstallDialog();
    // How the removal question names a mod: its name in the interface language and its slug.
    QString modLabel(const QString &slug, bool english) const;
    // While an update runs: launch and update hidden, the update-variant button waiting, the
    // game page starting the update's report.
    void holdLaunchButtons();
    // Launch or update at their rest place, as the update still available decides.
    void restoreLaunchButtons();

    // The version defines as last read, as the updater compares versions.
    Updater::s_game_version installedGameVersion() const;
    // "%1.%2.%3.%4" of the version defines as last read.
    QString gameVersion() const;
    bool englishInterface() const;
    // The form of a text in the interface language.
    QString inLanguage(const BilingualText &text) const;

    QString gameRoot;
    Ui_MainWindow *ui;
    // Its deadline runs from the window's construction.
    StartupGate startupGate;
    Updater updater;
    // The updater's reports in the change-log views, the bar and boxes; unsets itself first.
    UpdaterViews updaterViews {updater};
    Translator translator;
    Options options;
    Mods *mods = nullptr;
    AutomaticModUpdates *automaticUpdates = nullptr;
    ModsWindow *modLibraryWindow = nullptr;
    QDialog *cpuDialog;
    QGridLayout *cpuLayout;
    QLabel *cpuLabel;

    ClickableLabel *languageButton;
    ClickableLabel *closeButton;
    ClickableLabel *settingsButton;
    ClickableLabel *modsButton;
    QLabel *modsBadge;
    ClickableLabel *chatLinkButton;
    ClickableLabel *socialLinkButton;
    ClickableLabel *siteLinkButton;
    QProgressBar *updateProgressBar;
    QLabel *busyLabel;
    ClickableLabel *startButton;
    ClickableLabel *updateVariantButton;
    ClickableLabel *updateButton;
    QFrame *changeLogPanel;
    QTabBar *changeLogTabs;
    QStackedWidget *changeLogPages;
    QTextEdit *gameChangeLogView;
    QTextEdit *launcherChangeLogView;

    QString modOnOffPath = GameLayout::kVersionHeader;
    QString gameVersionMajor;
    QString gameVersionMinor;
    QString gameVersionPath;
    QString gameVersionFix;
    QString gameVersionDate;
    QString chatLink = QStringLiteral("https://discord.gg/zelmora");
    QString socialLink = QStringLiteral("https://vk.com/zelmora");
    QString siteLink = QStringLiteral("https://zelmora.ru");
    QString fileErrorTitle;
    QString fileErrorText;
    // The language the window's texts were last made in: a text still on show when it switches
    // is worded again from it.
    Translator::availableLanguages shownLanguage = Translator::langRussian;
    bool startVariantShown = false;
    QPoint lastGlobalPos {0, 0};
    QPoint lastLocalPos {480, 270};
    Phase phase = Phase::Starting;
};
