#pragma once

// A change log as QJsonDocument reads it whole, for the tests and the fuzz target that hold
// ChangeLogIndex, which reads it a slice at a time, against it.

#include "updater/changelogindex.h"
#include "updater/updateservice.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace ChangeLogReference {

// The entries under version keys, newest first: keys by value, those of equal value by their
// text, the last first.
inline QList<QPair<QString, QJsonObject>> entries(const QByteArray &document)
{
    const QJsonObject log = QJsonDocument::fromJson(document).object();
    QStringList keys;
    for (const QString &key : log.keys()) {
        if (UpdateService::isVersionKey(key))
            keys << key;
    }
    std::stable_sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        return a.toInt(nullptr, 10) < b.toInt(nullptr, 10);
    });
    std::reverse(keys.begin(), keys.end());
    QList<QPair<QString, QJsonObject>> result;
    for (const QString &key : qAsConst(keys))
        result.append({key, log.value(key).toObject()});
    return result;
}

// Where the index differs from the whole document's reading; empty when it does not.
inline QString difference(const ChangeLogIndex &index, const QByteArray &document)
{
    const QList<QPair<QString, QJsonObject>> expected = entries(document);
    const QVector<ChangeLogIndex::Entry> &found = index.newestFirst();
    if (!index.isFinished())
        return QStringLiteral("not finished");
    if (found.size() != expected.size())
        return QStringLiteral("%1 entries, expected %2").arg(found.size()).arg(expected.size());
    for (int i = 0; i < found.size(); ++i) {
        const ChangeLogIndex::Entry &entry = found.at(i);
        const QString key = QStringLiteral("%1").arg(entry.keyValue, entry.keyLength, 10, QLatin1Char('0'));
        const QJsonObject object = expected.at(i).second;
        if (key != expected.at(i).first)
            return QStringLiteral("entry %1 has the key %2, expected %3")
                .arg(i)
                .arg(key, expected.at(i).first);
        if (index.entryObject(entry) != object)
            return QStringLiteral("entry %1 (key %2) reads otherwise").arg(i).arg(key);
        if (entry.version != ChangeLogIndex::versionOf(object)
            || entry.breakDown != object.value(QLatin1String("break_down")).toBool())
            return QStringLiteral("entry %1 (key %2) has another version or break_down").arg(i).arg(key);
    }
    const int highest = expected.isEmpty() ? 0 : expected.first().first.toInt(nullptr, 10);
    if (index.highestKey() != highest)
        return QStringLiteral("highest key %1, expected %2").arg(index.highestKey()).arg(highest);
    return QString();
}

} // namespace ChangeLogReference
