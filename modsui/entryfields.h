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

} // namespace EntryFields
