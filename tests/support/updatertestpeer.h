#pragma once

#include "core/gamelayout.h"
#include "updater/reportdocument.h"
#include "updater/updater.h"

#include <QFile>

#include <functional>

// The tests' way into Updater's private state and steps. Header-only: only the updater's
// tests include it, and they link the updater.
class UpdaterTestPeer
{
public:
    using Version = Updater::s_game_version;
    using FixSelection = Updater::FixSelection;

    // One request on one server, as every driver waits for it.
    static bool awaitRequest(Updater &updater, int id, const QUrl &url, const QString &targetFile = QString(),
                             const std::function<bool()> &stopWhen = nullptr)
    {
        return updater.awaitRequest(id, url, targetFile, stopWhen);
    }
    static bool waitWhile(Updater &updater, const std::function<bool()> &pending)
    {
        return updater.waitWhile(pending);
    }

    // The downloader's signals as if a reply had just ended.
    static void endOfDownload(Updater &updater) { updater.endOfDownload(); }
    static void downloadError(Updater &updater, const QString &error) { updater.downloadError(error); }
    static void fileDownloadedWithHeaders(Updater &updater, const QString &path,
                                          const QMap<QByteArray, QByteArray> &headers)
    {
        updater.fileDownloadedWithHeaders(path, headers);
    }
    static bool parseFixCLNum(Updater &updater) { return updater.parseFixCLNum(); }
    static bool parseLauncherCLNum(Updater &updater) { return updater.parseLauncherCLNum(); }

    // The application of one game patch archive, as the driver calls it.
    static bool parseFixFiles(Updater &updater, const QString &archivePath,
                              const QMap<QByteArray, QByteArray> &headers)
    {
        updater.downloadedFilePath = archivePath;
        updater.downloadedFileHeaders = headers;
        return updater.parseFixFiles();
    }
    // The application of one launcher update archive, as the file slot calls it.
    static bool parseLauncherFiles(Updater &updater, const QString &archivePath,
                                   const QMap<QByteArray, QByteArray> &headers)
    {
        updater.downloadedFilePath = archivePath;
        updater.downloadedFileHeaders = headers;
        return updater.parseLauncherFiles();
    }
    static bool doBackUp(Updater &updater, QList<QFileInfo> files, QString *failedPath = nullptr)
    {
        return updater.doBackUp(&files, {}, failedPath);
    }
    static void copyFolders(Updater &updater, const QString &source, const QString &target)
    {
        updater.copyFolders(source, target);
    }

    static FileDownloader *downloader(Updater &updater) { return updater.downloader; }

    // A change log through its cache file in the game folder, as at a start without a
    // connection; false when the file cannot be written.
    static bool loadChangeLog(Updater &updater, bool isGame, const QByteArray &log)
    {
        QFile cache(updater.gameFile(isGame ? GameLayout::kGameChangeLog : GameLayout::kLauncherChangeLog));
        if (!cache.open(QIODevice::WriteOnly) || cache.write(log) != log.size())
            return false;
        cache.close();
        if (isGame)
            updater.getLocalGameCLPathNum();
        else
            updater.getLocalLauncherCLPathNum();
        return true;
    }
    static void renderChangeLog(Updater &updater, bool isGame)
    {
        if (isGame)
            updater.refreshCLFix();
        else
            updater.refreshCLLauncher();
    }

    // The text a log shows after a sequence of report lines, each a paragraph of its own.
    static QString paragraphs(const QStringList &lines)
    {
        ReportDocument document;
        for (const QString &line : lines)
            document.append({line});
        return document.linesFrom(0).join(QLatin1Char('\n'));
    }

    static Version version(int major, int minor, int path, int fix, const QString &date = QString())
    {
        Version result;
        result.major = major;
        result.minor = minor;
        result.path = path;
        result.fix = fix;
        result.date = date;
        return result;
    }
    // The keys of a selection, in its order.
    static QStringList keysOf(const FixSelection &selection)
    {
        QStringList keys;
        for (const auto &patch : selection)
            keys << patch.first;
        return keys;
    }

    // The selection step of a game update.
    static bool selectFixPatches(Updater &updater, const QString &fromKey, FixSelection &selection)
    {
        return updater.selectFixPatches(fromKey, selection);
    }

    static int &currentRequest(Updater &updater) { return updater.currentRequest; }
    static const QList<QUrl> &requestLog(const Updater &updater) { return updater.requestLog; }
    static bool &cancelled(Updater &updater) { return updater.cancelled; }
    static bool &replyArrived(Updater &updater) { return updater.replyArrived; }
    static bool &deferApply(Updater &updater) { return updater.deferApply; }
    static bool &gameUpdateAvailable(Updater &updater) { return updater.gameUpdateAvailable; }
    static bool &launcherUpdateAvailable(Updater &updater) { return updater.launcherUpdateAvailable; }
    static bool &gameNumberFetched(Updater &updater) { return updater.gameNumberFetched; }
    static bool &launcherNumberFetched(Updater &updater) { return updater.launcherNumberFetched; }
    static bool &gameChangeLogParsed(Updater &updater) { return updater.gameChangeLogParsed; }
    static bool &launcherChangeLogParsed(Updater &updater) { return updater.launcherChangeLogParsed; }
    static bool &fixFilesOk(Updater &updater) { return updater.fixFilesOk; }
    static bool &launcherFilesOk(Updater &updater) { return updater.launcherFilesOk; }
    static QString &gameVersionText(Updater &updater) { return updater.gameVersionText; }
    static QByteArray &gameChangeLog(Updater &updater) { return updater.gameChangeLog; }
    static QByteArray &launcherChangeLog(Updater &updater) { return updater.launcherChangeLog; }
    static Version &currentGameVersion(Updater &updater) { return updater.currentGameVersion; }
    static QString &launcherVersionText(Updater &updater) { return updater.launcherVersionText; }
    static int &localGameNumber(Updater &updater) { return updater.localGameNumber; }
    static int &localLauncherNumber(Updater &updater) { return updater.localLauncherNumber; }
    static int &remoteGameNumber(Updater &updater) { return updater.remoteGameNumber; }
    static int &remoteLauncherNumber(Updater &updater) { return updater.remoteLauncherNumber; }
    static QString &downloadedFilePath(Updater &updater) { return updater.downloadedFilePath; }
    static QMap<QByteArray, QByteArray> &downloadedFileHeaders(Updater &updater)
    {
        return updater.downloadedFileHeaders;
    }
};
