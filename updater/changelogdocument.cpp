/*
 * Gives Updater its reading of a change log: the keys that pass isVersionKey, in rising order, and
 * an entry's version with its date. The version numbers come from ChangeLogIndex, so both read
 * them alike.
 */
#include "updater/updater.h"

#include "updater/changelogindex.h"
#include "updater/updateservice.h"

#include <QJsonDocument>

#include <algorithm>

QJsonObject Updater::changeLogObject(const QByteArray &document)
{
    return QJsonDocument::fromJson(document).object();
}

int Updater::changeLogKeyValue(const QString &key)
{
    return key.toInt(nullptr, 10);
}

QStringList Updater::changeLogKeysAscending(const QJsonObject &log)
{
    QStringList keys;
    for (auto entry = log.constBegin(); entry != log.constEnd(); ++entry) {
        if (UpdateService::isVersionKey(entry.key()))
            keys.append(entry.key());
    }
    // Keys of equal value keep the object's own (text) order, so every walk is the same.
    std::stable_sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        return changeLogKeyValue(a) < changeLogKeyValue(b);
    });
    return keys;
}

Updater::s_game_version Updater::entryVersion(const QJsonObject &entry)
{
    s_game_version result;
    // The cast to a reference fills the base part of result in place; a cast by value would fill a
    // temporary copy.
    static_cast<GameVersion &>(result) = ChangeLogIndex::versionOf(entry);
    result.date = entry.value(QLatin1String("date")).toString();
    return result;
}
