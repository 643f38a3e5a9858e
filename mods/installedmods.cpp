/*
 * Keeps the entries and the lookup tables derived from them in step. A change takes a mod's old
 * records out of the path and folder counts, stores the entry, then counts the new records;
 * assignment clears the tables and counts everything again. Lookups by path or folder read only
 * those counts. Serialised texts are made on first request and dropped whenever their entry
 * changes.
 */
#include "mods/installedmods.h"

#include "core/pathrules.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
void addHolder(QHash<QString, QMap<QString, int>> &index, const QString &key, const QString &slug)
{
    ++index[key][slug];
}

void dropHolder(QHash<QString, QMap<QString, int>> &index, const QString &key, const QString &slug)
{
    const auto holders = index.find(key);
    if (holders == index.end())
        return;
    const auto count = holders->find(slug);
    // Counts make removal exact: a path listed twice in one entry stands at 2 and disappears on
    // the second drop. A slug at zero is erased, and then an empty key, because heldByOther takes
    // any key it finds as having a holder.
    if (count != holders->end() && --*count == 0)
        holders->erase(count);
    if (holders->isEmpty())
        index.erase(holders);
}

bool heldByOther(const QHash<QString, QMap<QString, int>> &index, const QString &key, const QString &except)
{
    const auto holders = index.constFind(key);
    if (holders == index.cend())
        return false;
    // With two or more holders, at least one is not the excepted slug; with one, its name decides.
    // For except "a", {a: 2} gives false and {a: 1, b: 1} gives true.
    return holders->size() > 1 || holders->firstKey() != except;
}

} // namespace

InstalledMods &InstalledMods::operator=(const QJsonObject &entries)
{
    m_entries = entries;
    m_files.clear();
    m_paths.clear();
    m_folders.clear();
    m_texts.clear();
    for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it)
        addIndex(it.key());
    return *this;
}

void InstalledMods::insert(const QString &slug, const QJsonObject &entry)
{
    // Adding only increments, so without this step the old entry's paths would stay counted for
    // the slug after a replacement.
    if (m_entries.contains(slug))
        dropIndex(slug);
    m_entries.insert(slug, entry);
    addIndex(slug);
}

void InstalledMods::remove(const QString &slug)
{
    if (!m_entries.contains(slug))
        return;
    dropIndex(slug);
    m_entries.remove(slug);
}

void InstalledMods::addIndex(const QString &slug)
{
    // The entry is read back from m_entries, so it must be stored there before this call.
    const QList<ModFileRecord> files =
        fileRecordsFromJson(m_entries.value(slug).toObject().value(QLatin1String("files")).toArray());
    for (const ModFileRecord &file : files) {
        const QString key = file.path.toCaseFolded();
        addHolder(m_paths, key, slug);
        forEachFolderAbove(key, [&](const QString &folder) {
            addHolder(m_folders, folder, slug);
            return true;
        });
    }
    m_files.insert(slug, files);
    m_texts.remove(slug);
}

void InstalledMods::dropIndex(const QString &slug)
{
    // Walks the records kept in m_files, not the entry, so exactly what addIndex counted is taken
    // back. They must therefore stay in place until the loop ends.
    for (const ModFileRecord &file : m_files.value(slug)) {
        const QString key = file.path.toCaseFolded();
        dropHolder(m_paths, key, slug);
        forEachFolderAbove(key, [&](const QString &folder) {
            dropHolder(m_folders, folder, slug);
            return true;
        });
    }
    m_files.remove(slug);
    m_texts.remove(slug);
}

const QList<ModFileRecord> &InstalledMods::files(const QString &slug) const
{
    // A static empty list gives the returned reference something lasting to point at when the slug
    // is unknown.
    static const QList<ModFileRecord> none;
    const auto files = m_files.constFind(slug);
    return files == m_files.cend() ? none : *files;
}

bool InstalledMods::hasFileAt(const QString &key, const QString &except) const
{
    return heldByOther(m_paths, key, except);
}

bool InstalledMods::hasFileBelow(const QString &folder, const QString &except) const
{
    return heldByOther(m_folders, folder, except);
}

QByteArray InstalledMods::nestedJson(const QJsonValue &value, int depth)
{
    // A document holds an object or an array; a single value is written as in a one-element
    // array, where it looks as it would anywhere else.
    if (!value.isObject() && !value.isArray())
        return QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    QByteArray text = value.isObject() ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented)
                                       : QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented);
    // Qt ends the indented form with a line break, which would otherwise gain trailing spaces
    // below.
    text.chop(1);
    // Strings keep their line breaks escaped, so every raw one starts a line of the layout.
    return text.replace('\n', QByteArray("\n") + QByteArray(4 * depth, ' '));
}

QByteArray InstalledMods::memberText(const QString &slug) const
{
    // The cache is mutable, so this const call may add to it; later calls return the stored text
    // until the entry changes.
    auto text = m_texts.find(slug);
    if (text == m_texts.end())
        text = m_texts.insert(slug, memberTextOf(slug, m_entries.value(slug)));
    return *text;
}

QByteArray InstalledMods::memberTextOf(const QString &slug, const QJsonValue &entry)
{
    // The slug goes through nestedJson too, which quotes and escapes it as a JSON string.
    return "        " + nestedJson(slug, 0) + ": " + nestedJson(entry, 2);
}

bool InstalledMods::operator==(const InstalledMods &other) const
{
    if (m_entries != other.m_entries || m_paths != other.m_paths || m_folders != other.m_folders
        || m_files != other.m_files)
        return false;
    // The two caches may hold different slugs, depending on which texts were requested, so they
    // are not compared with each other. Each cached text is checked against a fresh one from its
    // own entry, which exposes a stale one.
    for (const InstalledMods *side : {this, &other}) {
        for (auto it = side->m_texts.constBegin(); it != side->m_texts.constEnd(); ++it) {
            if (*it != memberTextOf(it.key(), side->m_entries.value(it.key())))
                return false;
        }
    }
    return true;
}
