#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// What the journals of both updates share: how a journal file is written, read and closed,
// and what a path or a digest in one must look like. Every path is relative to the working
// folder, which is both the game's and the launcher's.
namespace JournalFile {

// Stores `text` in `error` when there is one; false, for a refusal's return.
bool setError(QString *error, const QString &text);
// A lowercase hexadecimal MD5, as the journals record it.
bool isDigest(const QByteArray &value);
// A path an update could have written: what the update rules accept, as they accept it.
bool isUpdatePath(const QString &path);
QByteArray md5Of(const QString &path);

// Written whole, and its entry durable before the first file of the update changes, or a
// power cut could leave changed files and nothing that says how to take them back.
bool write(const QString &fileName, const QJsonObject &journal);
// The journal's object; false when it is a link, cannot be read, is larger than any journal
// of ours, or is no JSON object.
bool read(const QString &fileName, QJsonObject &journal);
// The folders an update made, the deepest first, each gone while empty: a folder the player
// filled meanwhile stays, with what is in it.
void removeEmptyFolders(const QStringList &folders);
// The journal's removal, made durable; false with `failure` when it stays.
bool remove(const QString &fileName, QString *error, const QString &failure);

} // namespace JournalFile
