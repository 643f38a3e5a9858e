#pragma once

// Reading the lists of the engines' JSON replies, where a member of the wrong type reads as
// nothing rather than as an error.

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace ReplyJson {

// The strings of an array, in order; other elements are skipped.
inline QStringList stringsOf(const QJsonArray &array)
{
    QStringList strings;
    for (const QJsonValue &value : array) {
        if (value.isString())
            strings.append(value.toString());
    }
    return strings;
}

// The string member key of every element of an array, in order, empty for an element that
// has none.
inline QStringList membersOf(const QJsonArray &array, const QString &key)
{
    QStringList strings;
    for (const QJsonValue &value : array)
        strings.append(value.toObject().value(key).toString());
    return strings;
}

} // namespace ReplyJson
