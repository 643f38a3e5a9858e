#include "updater/updater.h"

#include "updater/changelogindex.h"
#include "updater/filedownloader.h"
#include "updater/updateservice.h"

using namespace UpdateService;

void Updater::endOfDownload()
{
    if (cancelled)
        return;
    replyArrived = true;
    const int id = currentRequest;
    if (id < GameNumber || id > LauncherChangeLog)
        return; // the archives always go into a file and end elsewhere

    // A change log replaces the cached one: only a JSON object may, never a portal page or
    // other garbage served with status 200.
    const QByteArray body = downloader->downloadedData();
    if (isRejectedBody(body)) {
        rejectAnswer(id, tr("Отсутствует соединение с сервером обновлений"));
        return;
    }
    if (id == GameChangeLog || id == LauncherChangeLog) {
        // Read in pieces, as a rendering reads it: a long log would hold the window for as
        // long as it takes to parse.
        ChangeLogIndex document(body);
        readChangeLog(document, [] { return true; });
        if (cancelled)
            return;
        if (!document.isObject()) {
            // The server was reached and answered: what it sent is no change log.
            rejectAnswer(id, tr("Сервер обновлений прислал нечитаемый список изменений"));
            return;
        }
    }
    runHandler(*requestRecord(id));
    switch (id) {
    case GameNumber:
        gameNumberFetched = true;
        break;
    case LauncherNumber:
        launcherNumberFetched = true;
        break;
    case GameChangeLog:
        gameChangeLogParsed = true;
        break;
    case LauncherChangeLog:
        launcherChangeLogParsed = true;
        break;
    }
    currentRequest = 0;
}

void Updater::rejectAnswer(int id, const QString &reason)
{
    switch (id) {
    case GameNumber:
    case LauncherNumber:
        report(Log::Game, reason);
        break;
    case GameChangeLog:
        report(Log::Game, tr("Текущая версия: %1").arg(gameVersionText));
        gameUpdateAvailable = false;
        report(Log::Game, reason);
        break;
    case LauncherChangeLog:
        report(Log::Launcher, tr("Текущая версия: %1").arg(launcherVersionText));
        launcherUpdateAvailable = false;
        report(Log::Launcher, reason);
        break;
    }
    showConnectionError(true);
    currentRequest = 7;
}

void Updater::downloadError(const QString &error)
{
    // The reason stays with the downloader: the views only say that the server was not reached.
    Q_UNUSED(error)
    if (cancelled)
        return;
    if (++err_cnt > 2)
        replyArrived = false;
    const int id = currentRequest;
    if (id < kFirstRequest || id > kLastRequest)
        return;

    switch (id) {
    case GameNumber:
    case GameChangeLog:
        report(Log::Game, tr("Текущая версия: %1").arg(gameVersionText));
        gameUpdateAvailable = false;
        break;
    case FixArchive:
        gameUpdateAvailable = false;
        break;
    case LauncherNumber:
    case LauncherChangeLog:
    case LauncherArchive:
        report(Log::Launcher, tr("Текущая версия: %1").arg(launcherVersionText));
        launcherUpdateAvailable = false;
        break;
    }
    showConnectionError(id >= GameChangeLog);
    currentRequest = 7;
}

void Updater::showConnectionError(bool withText)
{
    if (!showsProgress())
        return;
    if (withText)
        setProgressFormat(tr("Ошибка подключения"));
    setProgress(1, 1);
}

void Updater::fileDownloadedWithHeaders(const QString &filePath, const QMap<QByteArray, QByteArray> &headers)
{
    if (cancelled)
        return;
    downloadedFilePath = filePath;
    downloadedFileHeaders = headers;
    switch (currentRequest) {
    case FixArchive:
        currentRequest = 0;
        if (deferApply) {
            fixFilesOk = true;
        } else {
            fixFilesOk = runHandler(*requestRecord(FixArchive));
            if (!fixFilesOk)
                report(Log::Game, tr("❌ Ошибка применения патча. Процесс остановлен."));
        }
        break;
    case LauncherArchive:
        currentRequest = 0;
        launcherFilesOk = runHandler(*requestRecord(LauncherArchive));
        break;
    }
}
