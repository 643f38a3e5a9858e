#include "updater/updater.h"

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
    const QJsonObject version = entry.value(QLatin1String("version")).toObject();
    s_game_version result;
    result.major = version.value(QLatin1String("major")).toInt();
    result.minor = version.value(QLatin1String("minor")).toInt();
    result.path = version.value(QLatin1String("path")).toInt();
    result.fix = version.value(QLatin1String("fix")).toInt();
    result.date = entry.value(QLatin1String("date")).toString();
    return result;
}
