#pragma once

#include <QJsonValue>
#include <QString>

// How the mod windows read the numbers and dates of the mod service's JSON.
namespace ServiceJson {

// A whole number as the service sends counters; anything else (a fraction, a text, a number
// past what a 64-bit integer holds) counts as none.
qint64 wholeNumber(const QJsonValue &value);
// A counter the windows keep as an int; a whole number past an int's range counts as none,
// too.
int wholeCount(const QJsonValue &value);

} // namespace ServiceJson
