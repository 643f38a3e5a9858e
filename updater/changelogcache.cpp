#include "updater/updater.h"

#include "core/fileops.h"
#include "updater/changelogindex.h"

#include <QFile>

namespace {

// Written whole or not at all: an interrupted or refused write keeps the previous cache,
// which still renders, instead of a truncated one. A failure stays silent, as the log is
// fetched again at the next start.
void storeCachedLog(const QString &path, const QByteArray &data)
{
    if (data.isNull())
        return;
    FileOps::writeBytes(path, data);
}

bool canRead(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}
} // namespace

int Updater::getLocalGameCLPathNum()
{
    return loadCachedLog(gameFile(gameChangeLogFile), gameChangeLog);
}

int Updater::getLocalLauncherCLPathNum()
{
    return loadCachedLog(gameFile(launcherChangeLogFile), launcherChangeLog);
}

int Updater::loadCachedLog(const QString &path, QByteArray &document)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    document = file.readAll();
    ChangeLogIndex index(document);
    readChangeLog(index, [] { return true; });
    return index.highestKey();
}

void Updater::createGameJSONLocalFile(const QByteArray &data)
{
    storeCachedLog(gameFile(gameChangeLogFile), data);
}

void Updater::createLaucnherJSONLocalFile(const QByteArray &data)
{
    storeCachedLog(gameFile(launcherChangeLogFile), data);
}

bool Updater::checkLocalCL()
{
    return canRead(gameFile(gameChangeLogFile)) && canRead(gameFile(launcherChangeLogFile));
}
