#include "updater/updater.h"

#include "updater/filedownloader.h"
#include "updater/updateservice.h"

#include <QCoreApplication>

bool Updater::waitWhile(const std::function<bool()> &pending)
{
    // Sleeps in the event dispatcher until something happens, instead of polling: a reply,
    // a timer or a click wakes it, and the condition is looked at after every wake-up.
    while (!cancelled && pending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return !cancelled;
}

bool Updater::letEventsRun()
{
    QCoreApplication::processEvents();
    return !cancelled;
}

bool Updater::awaitRequest(int id, const QUrl &url, const QString &targetFile,
                           const std::function<bool()> &stopWhen)
{
    currentRequest = id;
    requestLog.append(url);
    downloader->setDownloadUrl(url);
    if (id == UpdateService::FixArchive || id == UpdateService::LauncherArchive)
        downloader->downloadToFile(targetFile);
    else
        downloader->downloadUrl();
    if (cancelled)
        return false;
    return waitWhile([this, id, &stopWhen] { return currentRequest == id && !(stopWhen && stopWhen()); });
}

Updater::ArchiveAttempt Updater::downloadArchive(const s_updater &record, int server, const QString &key,
                                                 const QString &target, int position, int count)
{
    if (showsProgress()) {
        setProgressFormat(tr("Загрузка %1/%2").arg(position + 1).arg(count));
        setProgress(0, 100);
    }
    bool &taken = record.id == UpdateService::FixArchive ? fixFilesOk : launcherFilesOk;
    taken = false;
    downloadedFilePath.clear();
    downloadedFileHeaders.clear();
    const QUrl url(record.urls.at(server).toString() + key, QUrl::TolerantMode);
    // However the list was made: an archive is code the launcher runs.
    if (!UpdateService::isArchiveSource(url))
        return ArchiveAttempt::Failed;
    if (!awaitRequest(record.id, url, target, [&taken] { return taken; }))
        return ArchiveAttempt::Cancelled;
    return taken && !downloadedFilePath.isEmpty() ? ArchiveAttempt::Delivered : ArchiveAttempt::Failed;
}
