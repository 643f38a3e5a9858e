#pragma once

#include "updater/updater.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// How every reader takes a change-log document apart: one JSON object whose members are the
// entries, keyed by decimal numbers, a larger key a newer entry. A member that is absent or of
// another type reads as 0, an empty text or false.
namespace ChangeLog {

// True only for a document that parses as a JSON object: what the service may replace a
// cached log with.
bool isDocument(const QByteArray &body);

// The entries; a document that is not a JSON object has none.
QJsonObject entries(const QByteArray &document);

// A key as every reader converts it: base 10, text that is not a number reads as 0.
int keyNumber(const QString &key);

// The keys, largest number first; keys that read as the same number keep their text order.
QStringList keysNewestFirst(const QJsonObject &entries);

// The largest key number; 0 when there is no entry.
int highestKey(const QJsonObject &entries);

// The entry's four version numbers with its "date".
Updater::s_game_version entryVersion(const QJsonObject &entry);

} // namespace ChangeLog
