#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QtGlobal>

#include <cmath>

// Reading the fields of the service's mod entries as the mod windows show them: a missing or
// mistyped field reads as empty or as none, never as an error.
namespace EntryFields {

inline QString text(const QJsonObject &entry, const char *key)
{
    return entry.value(QLatin1String(key)).toString();
}

// A count the service sent as a whole number; anything else counts as none.
inline qint64 wholeCount(const QJsonValue &value)
{
    const double number = value.toDouble();
    if (!value.isDouble() || number != std::floor(number))
        return 0;
    return qint64(qBound(-1e15, number, 1e15));
}

// The text of `key` in the language of `code` ("en" English, any other Russian), trimmed:
// for "description" the entry's own "descriptions" member of that language first, then the
// key with "_en" or "_ru", then the plain key; empty when none holds more than blanks. The
// other language's text is never taken.
inline QString localized(const QJsonObject &entry, const QString &key, const QString &code)
{
    const QString language = code == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("ru");
    if (key == QLatin1String("description")) {
        const QString own =
            entry.value(QLatin1String("descriptions")).toObject().value(language).toString().trimmed();
        if (!own.isEmpty())
            return own;
    }
    for (const QString &name : {key + QLatin1Char('_') + language, key}) {
        const QString value = entry.value(name).toString().trimmed();
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

} // namespace EntryFields
