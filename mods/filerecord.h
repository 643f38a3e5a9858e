#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

// One installed file of a mod, as state.json and the journal keep it (Mods::FileRecord). The
// fields describe the state before the mod first wrote the path: an update keeps path,
// original, original_hash and created_dirs of the old record.
struct ModFileRecord
{
    QString path; // relative game path, "/"-separated
    QString hash; // lowercase hex SHA-256 of the mod's file as written
    qint64 size = 0;
    bool original = false; // a game file was there and a copy of it is kept
    QString original_hash; // SHA-256 of that game file; empty without one
    QStringList created_dirs; // folders made for this file, shallowest first

    bool operator==(const ModFileRecord &other) const
    {
        return path == other.path && hash == other.hash && size == other.size && original == other.original
            && original_hash == other.original_hash && created_dirs == other.created_dirs;
    }
    bool operator!=(const ModFileRecord &other) const { return !(*this == other); }
};

// The "files" array of an installed entry or a journal, and back.
QJsonArray fileRecordsToJson(const QList<ModFileRecord> &files);
QList<ModFileRecord> fileRecordsFromJson(const QJsonArray &array);
