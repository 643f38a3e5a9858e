#include "updater/updater.h"

#include "updater/filedownloader.h"
#include "updater/updateservice.h"

void Updater::startUpdateCLProcess()
{
    if (cancelled)
        return;
    localGameNumber = getLocalGameCLPathNum();
    localLauncherNumber = getLocalLauncherCLPathNum();

    // Every server is asked for both numbers, whatever the others answered: a server that
    // lags behind must not hide a newer log on the next one.
    bool allUnchanged = true;
    for (s_updater *record : qAsConst(numberRequests)) {
        for (const QUrl &url : qAsConst(record->urls)) {
            if (!awaitRequest(record->id, url))
                return;
            if (currentRequest == 0) {
                record->result = runHandler(*record);
                allUnchanged = allUnchanged && record->result;
            }
        }
    }

    // A number no server told leaves nothing to compare with: the cached logs stand.
    if (allUnchanged || !gameNumberFetched || !launcherNumberFetched) {
        refreshCLFix();
        if (cancelled)
            return;
        refreshCLLauncher();
        if (!replyArrived) {
            gameUpdateAvailable = false;
            launcherUpdateAvailable = false;
        }
        return;
    }

    // An accepted document was rendered and cached by its handler inside the wait. A document
    // no server delivered keeps its failure lines, and its flag stays false.
    for (s_updater *record : qAsConst(changeLogRequests)) {
        const bool &parsed =
            record->id == UpdateService::GameChangeLog ? gameChangeLogParsed : launcherChangeLogParsed;
        for (const QUrl &url : qAsConst(record->urls)) {
            if (!awaitRequest(record->id, url))
                return;
            if (gameChangeLogParsed && launcherChangeLogParsed)
                return;
            if (parsed)
                break;
        }
    }
}

// A number of 0 (also what an unreadable answer reads as) tells nothing, so it counts as
// unchanged, like the number of the cached log.
bool Updater::parseFixCLNum()
{
    remoteGameNumber = UpdateService::changeLogNumber(downloader->downloadedData());
    return remoteGameNumber == localGameNumber || remoteGameNumber == 0;
}

bool Updater::parseLauncherCLNum()
{
    remoteLauncherNumber = UpdateService::changeLogNumber(downloader->downloadedData());
    return remoteLauncherNumber == localLauncherNumber || remoteLauncherNumber == 0;
}

bool Updater::parseFixCL()
{
    gameChangeLog = downloader->downloadedData();
    refreshCLFix();
    createGameJSONLocalFile(gameChangeLog);
    currentRequest = 0;
    return true;
}

bool Updater::parseLauncherCL()
{
    launcherChangeLog = downloader->downloadedData();
    refreshCLLauncher();
    createLaucnherJSONLocalFile(launcherChangeLog);
    currentRequest = 0;
    return true;
}
