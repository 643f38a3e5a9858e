#pragma once

#include "mods/filerecord.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

// The installed mods as state.json lists them ("mods": slug -> installed entry), with an index
// kept beside them as they change: each mod's file records, read once from its entry, which
// mods have a file at each case-folded game path and below each case-folded folder, and the
// serialised text of each entry for the state writer. An operation asks the index instead of
// reading every mod's records again, so its cost follows its own mod, not the number of mods
// installed. Every change of the entries goes through insert, remove or assignment, which keep
// the index whole.
class InstalledMods
{
public:
    InstalledMods() = default;
    InstalledMods(const InstalledMods &) = default;
    InstalledMods &operator=(const InstalledMods &) = default;
    InstalledMods &operator=(const QJsonObject &entries);

    void insert(const QString &slug, const QJsonObject &entry);
    void remove(const QString &slug);

    const QJsonObject &entries() const { return m_entries; }
    bool contains(const QString &slug) const { return m_entries.contains(slug); }
    QJsonValue value(const QString &slug) const { return m_entries.value(slug); }
    QStringList keys() const { return m_entries.keys(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    int size() const { return m_entries.size(); }
    QJsonObject::const_iterator constBegin() const { return m_entries.constBegin(); }
    QJsonObject::const_iterator constEnd() const { return m_entries.constEnd(); }

    // The records of the slug's "files", empty for a mod that is not installed.
    const QList<ModFileRecord> &files(const QString &slug) const;
    // Whether a mod other than `except` has a file at the case-folded game path.
    bool hasFileAt(const QString &key, const QString &except = QString()) const;
    // Whether a mod other than `except` has a file inside the case-folded folder.
    bool hasFileBelow(const QString &folder, const QString &except = QString()) const;

    // The slug's member of "mods" as it stands in state.json, two levels deep: the key line's
    // indentation, the key and Qt's indented form of the entry with every line after the first
    // moved right by eight spaces.
    QByteArray memberText(const QString &slug) const;
    // Qt's indented form of a JSON value that stands `depth` levels deep in a document, without
    // a last line break.
    static QByteArray nestedJson(const QJsonValue &value, int depth);

    // Equal entries with an equal index: a maintained index against one rebuilt from the
    // entries alone.
    bool operator==(const InstalledMods &other) const;
    bool operator!=(const InstalledMods &other) const { return !(*this == other); }

private:
    // slug -> how many of its records are there; a damaged entry may name one path twice.
    using Holders = QMap<QString, int>;

    static QByteArray memberTextOf(const QString &slug, const QJsonValue &entry);
    void addIndex(const QString &slug);
    void dropIndex(const QString &slug);

    QJsonObject m_entries;
    QHash<QString, QList<ModFileRecord>> m_files;
    QHash<QString, Holders> m_paths; // case-folded game path -> mods with a file there
    QHash<QString, Holders> m_folders; // case-folded folder -> mods with a file inside
    mutable QHash<QString, QByteArray> m_texts; // filled as the state writer asks
};
