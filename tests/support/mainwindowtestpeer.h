#pragma once

#include "app/automaticmodupdates.h"
#include "app/mainwindow.h"

// The main window's members, by their own names, for the tests: read, never written. A test
// brings the window into a state through the roads a player or a service takes. Header-only:
// only the main window's tests include it, and they link the window.
class MainWindowTestPeer
{
public:
    using Phase = MainWindow::Phase;

    static Updater &updater(MainWindow &window) { return window.updater; }
    static UpdaterViews &updaterViews(MainWindow &window) { return window.updaterViews; }
    static Translator &translator(MainWindow &window) { return window.translator; }
    static Options &options(MainWindow &window) { return window.options; }
    static Mods *mods(const MainWindow &window) { return window.mods; }
    static ModsWindow *modLibraryWindow(const MainWindow &window) { return window.modLibraryWindow; }
    static QDialog *cpuDialog(const MainWindow &window) { return window.cpuDialog; }
    static QGridLayout *cpuLayout(const MainWindow &window) { return window.cpuLayout; }
    static QLabel *cpuLabel(const MainWindow &window) { return window.cpuLabel; }
    static QTextEdit *gameChangeLogView(const MainWindow &window) { return window.gameChangeLogView; }
    static QTextEdit *launcherChangeLogView(const MainWindow &window) { return window.launcherChangeLogView; }

    static const QString &modOnOffPath(const MainWindow &window) { return window.modOnOffPath; }
    static const QString &gameVersionMajor(const MainWindow &window) { return window.gameVersionMajor; }
    static const QString &gameVersionMinor(const MainWindow &window) { return window.gameVersionMinor; }
    static const QString &gameVersionPath(const MainWindow &window) { return window.gameVersionPath; }
    static const QString &gameVersionFix(const MainWindow &window) { return window.gameVersionFix; }
    static const QString &gameVersionDate(const MainWindow &window) { return window.gameVersionDate; }
    static const QString &chatLink(const MainWindow &window) { return window.chatLink; }
    static const QString &socialLink(const MainWindow &window) { return window.socialLink; }
    static const QString &siteLink(const MainWindow &window) { return window.siteLink; }
    static const QString &fileErrorTitle(const MainWindow &window) { return window.fileErrorTitle; }
    static const QString &fileErrorText(const MainWindow &window) { return window.fileErrorText; }

    static bool startVariantShown(const MainWindow &window) { return window.startVariantShown; }
    static QPoint lastGlobalPos(const MainWindow &window) { return window.lastGlobalPos; }
    static QPoint lastLocalPos(const MainWindow &window) { return window.lastLocalPos; }

    static Phase phase(const MainWindow &window) { return window.phase; }
    static bool closing(const MainWindow &window) { return window.isClosing(); }
    static bool updateRunning(const MainWindow &window) { return window.updateRunning(); }
    static const StartupGate &startupGate(const MainWindow &window) { return window.startupGate; }
    // The window's automatic mod updates, for what they hold and for the looks at their queue
    // that the window's roads and the engine's signals make.
    static AutomaticModUpdates &automaticUpdates(MainWindow &window) { return *window.automaticUpdates; }

    // The change-log tab handler, as the tab bar calls it.
    static void showChangeLogTab(MainWindow &window, int index) { window.showChangeLogTab(index); }
    static void updateModNotifications(MainWindow &window) { window.updateModNotifications(); }
};
