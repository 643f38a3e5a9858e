// Mod removal: an installed mod leaves the game folder again. A plain mod's own files are
// deleted, the game files it replaced come back from its backups and the folders it created
// go; a mod with a layered file leaves through the layered change, which gives each of its
// paths to the remaining owners or back to the base. Everything a removal restores from is
// verified before its journal is written, so a refused removal changes nothing.

#include "mods/mods.h"

#include "core/errorout.h"
#include "core/fileops.h"
#include "mods/storelayout.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {
using StoreLayout::kBackups;
} // namespace

// What the checks of one mod's layered files read more than once: the objects already found
// whole (owners share versions and layers share bases), and each owner's versions.
class Mods::LayerCheck
{
public:
    explicit LayerCheck(const Mods &mods)
        : m_mods(mods)
    {
    }

    bool objectHolds(const QString &digest)
    {
        if (m_whole.contains(digest))
            return true;
        const QString object = m_mods.objectPath(digest);
        if (object.isEmpty() || !fileHasDigest(object, digest))
            return false;
        m_whole.insert(digest);
        return true;
    }

    // The hash of the owner's first record at the case-folded path; empty without one.
    QString ownerVersion(const QString &owner, const QString &key)
    {
        auto versions = m_versions.find(owner);
        if (versions == m_versions.end()) {
            versions = m_versions.insert(owner, {});
            for (const Mods::FileRecord &record : m_mods.installedFiles(owner)) {
                const QString recordKey = record.path.toCaseFolded();
                if (!versions->contains(recordKey))
                    versions->insert(recordKey, record.hash);
            }
        }
        return versions->value(key);
    }

private:
    const Mods &m_mods;
    QSet<QString> m_whole;
    QHash<QString, QHash<QString, QString>> m_versions; // owner -> case-folded path -> hash
};

namespace {
// Whether the case-folded record path is one of the given paths, lies inside one of them, or
// is a folder above one. above holds every part of a given path in front of one of its '/'.
bool overlaps(const QString &record, const QSet<QString> &given, const QSet<QString> &above)
{
    if (given.contains(record) || above.contains(record))
        return true;
    for (int slash = record.indexOf(QLatin1Char('/')); slash >= 0;
         slash = record.indexOf(QLatin1Char('/'), slash + 1)) {
        if (given.contains(record.left(slash)))
            return true;
    }
    return false;
}
} // namespace

bool Mods::removalAllowed(const QString &slug, QString *error) const
{
    if (!stateValid || busy || suspended || !installed.contains(slug)) {
        setError(error, tr("Мод не установлен или операции с модами недоступны"));
        return false;
    }
    return true;
}

bool Mods::validateRemoval(const QString &slug, QString *error) const
{
    if (!removalAllowed(slug, error))
        return false;
    const QList<FileRecord> files = installedFiles(slug);
    if (files.isEmpty()) {
        setError(error, tr("Нет списка файлов установленного мода"));
        return false;
    }

    LayerCheck check(*this);
    QSet<QString> seen;
    for (const FileRecord &file : files) {
        if (!safeGameTarget(file.path, error))
            return false;
        const QString key = file.path.toCaseFolded();
        // No install records a path twice; with two records the second would undo what the
        // first restored.
        if (seen.contains(key)) {
            setError(error, tr("Повреждена запись файла мода: %1").arg(file.path));
            return false;
        }
        seen.insert(key);
        const QJsonObject layer = layers.value(key).toObject();
        if (layer.isEmpty()) {
            // A file the player changed would be lost by the removal; a damaged backup would
            // put something other than the game's file back.
            if (sha256File(gamePath(file.path)) != file.hash.toLatin1()) {
                setError(error,
                         tr("Файл %1 изменён после установки. Восстановление остановлено").arg(file.path));
                return false;
            }
            if (keepsOriginal(slug, file)
                && !fileHasDigest(backupPath(slug, file.path), file.original_hash)) {
                setError(error, tr("Резервная копия файла %1 повреждена").arg(file.path));
                return false;
            }
            continue;
        }

        // The layered change recomputes the path from the base and every owner's version;
        // each of them, and the file that lies in the game now, must be what the layer says.
        const QString layerPath = layer.value(QLatin1String("path")).toString();
        if (layerPath.toCaseFolded() != key) {
            setError(error, tr("Повреждена запись файла мода: %1").arg(file.path));
            return false;
        }
        const QJsonArray owners = layer.value(QLatin1String("slugs")).toArray();
        if (owners.isEmpty() || !owners.contains(QJsonValue(slug))) {
            setError(error, tr("Повреждён список владельцев файла %1").arg(file.path));
            return false;
        }
        const QString effective = layer.value(QLatin1String("effective_hash")).toString();
        if (sha256File(gamePath(layerPath)) != effective.toLatin1()) {
            setError(error, tr("Файл %1 изменён после установки. Восстановление остановлено").arg(file.path));
            return false;
        }
        if (!check.objectHolds(effective)) {
            setError(error, tr("Повреждена сохранённая итоговая версия файла %1").arg(file.path));
            return false;
        }
        const QString base = layer.value(QLatin1String("base_hash")).toString();
        if (!base.isEmpty() && !check.objectHolds(base)) {
            setError(error, tr("Резервная копия файла %1 повреждена").arg(file.path));
            return false;
        }
        for (const QJsonValue &ownerValue : owners) {
            const QString owner = ownerValue.toString();
            const QString version = check.ownerVersion(owner, key);
            if (version.isEmpty() || !check.objectHolds(version)) {
                setError(
                    error,
                    tr("Повреждена сохранённая версия файла %1 мода %2").arg(file.path, displayName(owner)));
                return false;
            }
        }
    }
    return true;
}

bool Mods::remove(const QString &slug, QString *error)
{
    if (!storeAvailable(error))
        return false;
    return validateRemoval(slug, error) && removeValidated(slug, error);
}

bool Mods::removeValidated(const QString &slug, QString *error)
{
    if (!removalAllowed(slug, error))
        return false;
    const QList<FileRecord> files = installedFiles(slug);
    // A mod with any layered file leaves every one of its paths through the layered change,
    // which also takes care of its plain files and of its backup folder.
    for (const FileRecord &file : files) {
        if (layers.contains(file.path.toCaseFolded()))
            return applyLayeredChange(slug, QJsonObject(), {}, ModOperation::Remove, error);
    }

    if (!writeJournal(JournalKind::Remove, slug, files, error))
        return false;
    // From here on the journal describes a removal that the next start completes, whatever
    // this run still manages to do: a failure leaves the state invalid until then.
    QString message;
    bool done = restoreFiles(slug, files, &message);
    if (done) {
        installed.remove(slug);
        done = saveState(&message) && clearJournal(&message);
    }
    if (!done) {
        markStateInvalid(message);
        setError(error, message);
        return false;
    }
    // The backups go only once no journal can need them again.
    StoreLayout::removeManagedTree(storageRoot, kBackups, modStorageName(slug));
    emit installedChanged();
    return true;
}

bool Mods::removeSelected(const QStringList &slugs, QString *error)
{
    if (!storeAvailable(error))
        return false;
    QStringList unique = slugs;
    unique.removeDuplicates();
    // Every mod is checked before the first one goes, so a refusal leaves the whole list in place.
    for (const QString &slug : qAsConst(unique)) {
        if (!validateRemoval(slug, error))
            return false;
    }
    // A removal changes the paths of the mod it removes and nothing else: a plain mod's paths
    // are its own, and a layered path passes to its other owners. So a later mod that shares
    // no path with the mods removed before it is still as the first check found it, and only
    // one that shares a path is checked again: its layers may have changed.
    QSet<QString> changed; // case-folded paths of the mods removed so far
    for (const QString &slug : qAsConst(unique)) {
        const QList<FileRecord> &files = installed.files(slug);
        const bool shares = std::any_of(files.cbegin(), files.cend(), [&](const FileRecord &file) {
            return changed.contains(file.path.toCaseFolded());
        });
        for (const FileRecord &file : files)
            changed.insert(file.path.toCaseFolded());
        if (!(shares ? remove(slug, error) : removeValidated(slug, error)))
            return false;
    }
    return true;
}

bool Mods::removeAll(QString *error)
{
    if (!storeAvailable(error))
        return false;
    // On a damaged state no mod is listed, and "all of none removed" would pass for success.
    if (!stateValid) {
        setError(error, m_stateError);
        return false;
    }
    return removeSelected(installedSlugs(), error);
}

QStringList Mods::modsOverlappingFiles(const QStringList &paths) const
{
    // One pass over every record: each given path and each folder above it goes into a set, so
    // a record needs a look-up for itself and one per folder above it, not a scan of the list.
    QSet<QString> given;
    QSet<QString> above;
    for (const QString &path : paths) {
        const QString folded = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).toCaseFolded();
        given.insert(folded);
        for (int slash = folded.indexOf(QLatin1Char('/')); slash >= 0;
             slash = folded.indexOf(QLatin1Char('/'), slash + 1))
            above.insert(folded.left(slash));
    }

    QStringList result;
    if (given.isEmpty())
        return result;
    for (const QString &slug : installedSlugs()) {
        const QList<FileRecord> files = installedFiles(slug);
        for (const FileRecord &file : files) {
            if (overlaps(file.path.toCaseFolded(), given, above)) {
                result.append(slug);
                break;
            }
        }
    }
    return result;
}
