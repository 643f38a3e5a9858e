/*
 * Reads a change log from its JSON bytes, orders its keys by number and takes the version out of
 * one entry. The functions keep nothing between calls, so each call of entries parses the document
 * again.
 */
#include "updater/changelog.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

namespace ChangeLog {

bool isDocument(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // An array parses without error too, hence the second test.
    return error.error == QJsonParseError::NoError && document.isObject();
}

QJsonObject entries(const QByteArray &document)
{
    return QJsonDocument::fromJson(document).object();
}

int keyNumber(const QString &key)
{
    // A number too large for int also reads as 0.
    return key.toInt(nullptr, 10);
}

QStringList keysNewestFirst(const QJsonObject &entries)
{
    QStringList keys = entries.keys();
    // Compared as numbers, "10" comes before "9"; "07" and "7" are equal and keep the object's
    // order.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const QString &a, const QString &b) { return keyNumber(a) > keyNumber(b); });
    return keys;
}

int highestKey(const QJsonObject &entries)
{
    const QStringList keys = keysNewestFirst(entries);
    return keys.isEmpty() ? 0 : keyNumber(keys.first());
}

Updater::s_game_version entryVersion(const QJsonObject &entry)
{
    const QJsonObject version = entry.value(QStringLiteral("version")).toObject();
    Updater::s_game_version result;
    result.major = version.value(QStringLiteral("major")).toInt();
    result.minor = version.value(QStringLiteral("minor")).toInt();
    result.path = version.value(QStringLiteral("path")).toInt();
    result.fix = version.value(QStringLiteral("fix")).toInt();
    result.date = entry.value(QStringLiteral("date")).toString();
    return result;
}

} // namespace ChangeLog
