#pragma once

#include "core/fileops.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// What the launcher's and the game's update journals do alike: each is one JSON file in the
// folder it changes, read within a cap, written whole and durable, and removed last, once
// everything it speaks of is settled. Every path is relative to the folder, the root.
namespace UpdateJournal {

// Sets the message, where one is wanted, and returns false.
bool fail(QString *error, const QString &text);

// A lowercase hex MD5, as the journals record every digest.
bool isDigest(const QByteArray &value);
// A path an update could have written: what the update rules accept, as they accept it.
bool isUpdatePath(const QString &path);
QByteArray md5Of(const QString &path);

bool exists(const QString &root, const QString &name);
// The journal's object; false when the file is a link, cannot be read, is larger than a
// journal of ours can be, or holds no JSON object.
bool read(const QString &root, const QString &name, QJsonObject *object);
// Written whole, then its folder synced so that the entry survives a power cut.
bool write(const QString &root, const QString &name, const QJsonObject &journal);

// The folders an update made, latest first, each removed while it is empty. A folder the
// player filled meanwhile stays, with what is in it.
void removeMadeFolders(const QString &root, const QStringList &folders);
// The end of a settled update: the leftovers of save files cut short beside the paths
// removed, the folders `changed` noted synced (when there is one), then the journal removed
// and its removal made durable. False when the journal cannot be removed.
bool close(const QString &root, const QString &name, const QStringList &paths,
           FileOps::ChangedFolders *changed);

} // namespace UpdateJournal
