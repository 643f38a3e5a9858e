#include "updater/updater.h"

#include "updater/filedownloader.h"
#include "updater/updateservice.h"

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
