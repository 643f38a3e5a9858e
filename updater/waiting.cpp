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

bool Updater::awaitRequest(int id, const QUrl &url, const QString &targetFile,
                           const std::function<bool()> &stopWhen)
{
    currentRequest = id;
    downloader->setDownloadUrl(url);
    if (id == UpdateService::FixArchive || id == UpdateService::LauncherArchive)
        downloader->downloadToFile(targetFile);
    else
        downloader->downloadUrl();
    if (cancelled)
        return false;
    return waitWhile([this, id, &stopWhen] { return currentRequest == id && !(stopWhen && stopWhen()); });
}
