#pragma once

#include "app/mainwindow.h"

// The main window's members, by their own names, for the tests. Header-only: only the
// main window's tests include it, and they link the window.
class MainWindowTestPeer
{
public:
    static Updater &updater(MainWindow &window) { return window.updater; }
    static Translator &translator(MainWindow &window) { return window.translator; }
    static Options &options(MainWindow &window) { return window.options; }
    static Mods *mods(const MainWindow &window) { return window.mods; }
    static ModsWindow *&modLibraryWindow(MainWindow &window) { return window.modLibraryWindow; }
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

    static bool &startVariantShown(MainWindow &window) { return window.startVariantShown; }
    static QPoint &lastGlobalPos(MainWindow &window) { return window.lastGlobalPos; }
    static QPoint &lastLocalPos(MainWindow &window) { return window.lastLocalPos; }
    static QStringList &autoUpdateQueue(MainWindow &window) { return window.autoUpdateQueue; }
    static QStringList &autoUpdatedMods(MainWindow &window) { return window.autoUpdatedMods; }
    static QStringList &autoUpdateFailures(MainWindow &window) { return window.autoUpdateFailures; }
    static QSet<QString> &attemptedRevisions(MainWindow &window) { return window.attemptedRevisions; }
    static QString &currentAutoUpdateSlug(MainWindow &window) { return window.currentAutoUpdateSlug; }

    static bool &catalogReady(MainWindow &window) { return window.catalogReady; }
    static bool &initializing(MainWindow &window) { return window.initializing; }
    static bool &waitingForCatalog(MainWindow &window) { return window.waitingForCatalog; }
    static bool &waitingForChangeLogs(MainWindow &window) { return window.waitingForChangeLogs; }
    static bool &autoUpdatesAllowed(MainWindow &window) { return window.autoUpdatesAllowed; }
    static bool &updateRunning(MainWindow &window) { return window.updateRunning; }
    static bool &closing(MainWindow &window) { return window.closing; }
    static bool &repairMode(MainWindow &window) { return window.repairMode; }

    // The change-log tab handler, as the tab bar calls it.
    static void showChangeLogTab(MainWindow &window, int index) { window.showChangeLogTab(index); }
    static void finishInitialization(MainWindow &window, bool force) { window.finishInitialization(force); }

    // Automatic mod updates and the badge, as the start-up gate and the engine's signals call
    // them.
    static void queueAutomaticModUpdates(MainWindow &window) { window.queueAutomaticModUpdates(); }
    static void processAutomaticModUpdates(MainWindow &window) { window.processAutomaticModUpdates(); }
    static QString automaticModRevision(const MainWindow &window, const QString &slug)
    {
        return window.automaticModRevision(slug);
    }
    static void updateModNotifications(MainWindow &window) { window.updateModNotifications(); }
};
