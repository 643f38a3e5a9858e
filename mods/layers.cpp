// The layered change: a game file that several installed mods supply keeps a layer (the base
// version, the owners in order, each owner's version in the object store, and the effective
// version that lies in the game folder). Installing, updating or removing one of the owners
// recomputes the layers of every path the mod has before and after the change, stores every
// version it needs, and then writes the game files under a journal that can put each of them
// back.

#include "mods/mods.h"

#include "core/errorout.h"
#include "core/fileops.h"
#include "core/pathrules.h"
#include "mods/objectstorechange.h"
#include "mods/storelayout.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>

namespace {
using StoreLayout::kBackups;

QStringList textsOf(const QJsonArray &array)
{
    QStringList texts;
    texts.reserve(array.size());
    for (const QJsonValue &value : array)
        texts.append(value.toString());
    return texts;
}

// The first resolve entry of a patch for the case-folded path; empty when there is none.
QJsonObject firstResolve(const QJsonObject &patch, const QString &key)
{
    const QJsonArray resolves = patch.value(QLatin1String("resolves")).toArray();
    for (const QJsonValue &value : resolves) {
        const QJsonObject resolve = value.toObject();
        if (resolve.value(QLatin1String("path")).toString().toCaseFolded() == key)
            return resolve;
    }
    return QJsonObject();
}

// A resolve entry fits a path when it was made for exactly this base and exactly these
// owners with exactly these versions; a patch made for other versions must never be used.
bool resolveFits(const QJsonObject &resolve, const QString &base, const QStringList &owners,
                 const QStringList &versions)
{
    if (resolve.isEmpty() || owners.size() < 2
        || resolve.value(QLatin1String("base_sha256")).toString() != base)
        return false;
    const QJsonArray inputs = resolve.value(QLatin1String("inputs")).toArray();
    if (inputs.size() != owners.size())
        return false;
    QHash<QString, QString> stated;
    for (const QJsonValue &value : inputs) {
        const QJsonObject input = value.toObject();
        stated.insert(input.value(QLatin1String("slug")).toString(),
                      input.value(QLatin1String("sha256")).toString());
    }
    if (stated.size() != owners.size())
        return false;
    for (int i = 0; i < owners.size(); ++i) {
        const auto input = stated.constFind(owners.at(i));
        if (input == stated.constEnd() || *input != versions.at(i))
            return false;
    }
    return true;
}

// The installed entry of a mod that went through the layered change.
QJsonObject layeredInstalledEntry(const QJsonObject &entry, const QJsonArray &files)
{
    QJsonObject result;
    for (const char *key :
         {"version", "game_version", "name", "name_ru", "name_en", "author", "description"}) {
        const QString name = QLatin1String(key);
        if (entry.contains(name))
            result.insert(name, entry.value(name));
    }
    result.insert(QLatin1String("requires_new_game"),
                  entry.value(QLatin1String("requires_new_game")).toBool());
    if (entry.contains(QLatin1String("hash")))
        result.insert(QLatin1String("archive_hash"), entry.value(QLatin1String("hash")));
    // Only a local mod is marked: a catalog entry's own "source" must not make a catalog mod
    // look local (its name and removal would then follow the local rules).
    if (entry.value(QLatin1String("source")).toString() == QLatin1String("local"))
        result.insert(QLatin1String("source"), QStringLiteral("local"));
    result.insert(QLatin1String("files"), files);
    return result;
}
} // namespace

struct Mods::LayeredChange
{
    QString slug;
    QList<FileRecord> files; // the new records; each takes its layer's spelling
    QHash<QString, int> newRecords; // case-folded path -> index into files

    QJsonObject patch;
    QString patchSlug;
    QHash<QString, FileRecord> patchRecords; // case-folded path -> staged patch file
    QSet<QString> patchedKeys; // paths that the new patch resolved

    // Every installed mod's first record of each case-folded path, by path and then by slug
    // in installed order: one pass over all records instead of one per touched path.
    QHash<QString, QMap<QString, FileRecord>> holders;

    QJsonObject newLayers;
    QJsonArray journalPaths;
    // Each touched path with its effective version and what it held when the walk reached it.
    QList<PathWrite> writes;
    QStringList createdFolders; // made by the write phase, shallowest first per path

    QSet<QString> verified; // objects hashed and found whole in this change
    FolderListings listings; // game folders read once by the walk, before any write
    ObjectStoreChange objects; // objects this change stored or merged

    explicit LayeredChange(const QString &objectsFolder)
        : objects(objectsFolder)
    {
    }
};

bool Mods::applyLayeredChange(const QString &slug, const QJsonObject &entry, QList<FileRecord> files,
                              ModOperation operation, QString *error, const QJsonObject &patch,
                              const QList<FileRecord> &patchFiles)
{
    conflictPaths.clear();
    const InstalledMods oldInstalled = installed;
    const QJsonObject oldLayers = layers;
    const QJsonObject oldPatches = patches;
    const auto restoreMemory = [&] {
        installed = oldInstalled;
        layers = oldLayers;
        patches = oldPatches;
    };

    LayeredChange change(statePath(StoreLayout::kObjects));
    change.slug = slug;
    change.files = std::move(files);
    change.patch = patch;

    QString message;
    // Until the journal exists, a failure leaves the game folder and state.json untouched; the
    // objects stored on the way are taken out again so the store is as before, too.
    const auto refuse = [&] {
        change.objects.discard();
        setError(error, message);
        return false;
    };

    change.patchSlug = patch.value(QLatin1String("slug")).toString();
    for (const FileRecord &record : patchFiles) {
        const QString key = record.path.toCaseFolded();
        if (!change.patchRecords.contains(key))
            change.patchRecords.insert(key, record);
    }
    if (!patch.isEmpty()) {
        const QJsonValue resolves = patch.value(QLatin1String("resolves"));
        if (change.patchSlug.isEmpty()
            || patch.value(QLatin1String("category")).toString() != QLatin1String("compatibility_patch")
            || !resolves.isArray() || resolves.toArray().size() != change.patchRecords.size()) {
            message = tr("Повреждены данные патча совместимости");
            return refuse();
        }
    }

    // The installed spelling of a path wins over the new one: it is what the game folder has.
    QMap<QString, QString> touched;
    for (const FileRecord &record : installedFiles(slug)) {
        const QString key = record.path.toCaseFolded();
        if (!touched.contains(key))
            touched.insert(key, record.path);
    }
    for (int i = 0; i < change.files.size(); ++i) {
        const QString key = change.files.at(i).path.toCaseFolded();
        if (!touched.contains(key))
            touched.insert(key, change.files.at(i).path);
        if (!change.newRecords.contains(key))
            change.newRecords.insert(key, i);
    }
    if (touched.isEmpty()) {
        message = tr("Нет файлов для изменения");
        return refuse();
    }

    for (auto it = installed.constBegin(); it != installed.constEnd(); ++it) {
        for (const FileRecord &record : installedFiles(it.key())) {
            QMap<QString, FileRecord> &holders = change.holders[record.path.toCaseFolded()];
            if (!holders.contains(it.key()))
                holders.insert(it.key(), record);
        }
    }
    change.newLayers = layers;
    // Ascending key order; the first path that fails ends the change, so the conflict set
    // never names more than one path.
    for (auto it = touched.constBegin(); it != touched.constEnd(); ++it) {
        if (!layerTouchedPath(change, it.key(), it.value(), &message))
            return refuse();
    }
    if (!patch.isEmpty() && change.patchedKeys.size() != change.patchRecords.size()) {
        message = tr("Патч совместимости содержит лишние или отсутствующие файлы");
        return refuse();
    }

    if (operation == ModOperation::Remove)
        installed.remove(slug);
    else
        setInstalledEntry(slug, layeredInstalledEntry(entry, filesToJson(change.files)));
    layers = change.newLayers;
    if (!patch.isEmpty())
        patches.insert(change.patchSlug, patch);
    dropStalePatches();

    // The journal promises that every recorded pre-image is what the game folder holds; a
    // file another program changed since the walk would be lost by an undo.
    for (const QJsonValue &value : qAsConst(change.journalPaths)) {
        const QJsonObject element = value.toObject();
        const QString path = element.value(QLatin1String("path")).toString();
        if (presentDigest(gamePath(path)) != element.value(QLatin1String("hash")).toString()) {
            restoreMemory();
            message = tr("Файл %1 изменён во время подготовки установки").arg(path);
            return refuse();
        }
    }

    const QJsonObject journal =
        layeredJournal(oldInstalled.entries(), oldLayers, oldPatches, change.journalPaths);
    if (!writeJournalObject(journal)) {
        restoreMemory();
        message = tr("Не удалось записать журнал изменений модов");
        return refuse();
    }

    if (!writePathsFromObjects(change.writes, &change.createdFolders, &message) || !saveState(&message)
        || !clearJournal(&message)) {
        const QString kept = message;
        QString recovery;
        if (!restoreLayeredJournal(journal, &recovery)) {
            // The next start finishes the undo from the journal; until then the maps show
            // what it will restore.
            restoreMemory();
            markStateInvalid(recovery);
            setError(error,
                     tr("Не удалось завершить изменение мода: %1. Восстановление: %2").arg(kept, recovery));
            return false;
        }
        removeCreatedDirs(change.createdFolders);
        message = kept;
        return refuse();
    }

    // A path whose last owner left has no file any more: the folders that held only it go.
    QStringList emptied;
    for (const PathWrite &write : qAsConst(change.writes)) {
        if (!write.hash.isEmpty())
            continue;
        emptied += parentFolders(write.path);
    }
    removeCreatedDirs(emptied);
    // Every path the mod still has lies in a layer whose base is in the object store: the
    // mod's own backups are no longer needed.
    if (operation != ModOperation::Install)
        StoreLayout::removeManagedTree(storageRoot, kBackups, modStorageName(slug));
    pruneObjects();
    emit installedChanged();
    return true;
}

bool Mods::layerTouchedPath(LayeredChange &change, const QString &key, const QString &touchedPath,
                            QString *error)
{
    const QJsonObject layer = layers.value(key).toObject();
    QString layerPath;
    if (!layer.isEmpty()) {
        layerPath = layer.value(QLatin1String("path")).toString();
        if (layerPath.toCaseFolded() != key) {
            setError(error, tr("Повреждена запись файла мода: %1").arg(touchedPath));
            return false;
        }
    } else {
        layerPath = gamePathWithExistingCase(touchedPath, error, &change.listings);
        if (layerPath.isEmpty())
            return false;
    }
    if (!safeGameTarget(layerPath, error))
        return false;

    QString current;
    if (!recordPreImage(change.objects, change.journalPaths, layerPath, &current, error))
        return false;
    if (!current.isEmpty())
        change.verified.insert(current);

    QString base;
    QStringList owners;
    if (!layer.isEmpty()) {
        base = layer.value(QLatin1String("base_hash")).toString();
        owners = textsOf(layer.value(QLatin1String("slugs")).toArray());
        if (current != layer.value(QLatin1String("effective_hash")).toString()
            || (!base.isEmpty() && !layeredObjectHolds(change, base))) {
            setError(error, tr("Файл %1 или его исходная копия изменены").arg(layerPath));
            return false;
        }
    } else {
        const QMap<QString, FileRecord> holders = change.holders.value(key);
        if (holders.size() > 1) {
            setError(error, tr("Повреждён список владельцев файла %1").arg(layerPath));
            return false;
        }
        if (holders.isEmpty()) {
            base = current;
        } else {
            const QString owner = holders.firstKey();
            const FileRecord &record = holders.first();
            if (record.hash != current) {
                setError(error, tr("Файл %1 изменён после установки").arg(layerPath));
                return false;
            }
            owners.append(owner);
            // The game's own file went to the owner's backups when it was installed plainly.
            if (keepsOriginal(owner, record)) {
                base = record.original_hash;
                if (!storeLayeredObject(change, backupPath(owner, record.path), base, error))
                    return false;
            }
        }
    }

    // The mod being changed supplies the path last, or no longer at all.
    owners.removeAll(change.slug);
    const auto newRecord = change.newRecords.constFind(key);
    if (newRecord != change.newRecords.constEnd()) {
        FileRecord &record = change.files[*newRecord];
        if (!storeLayeredObject(change, stagingPath(change.slug, record.path), record.hash, error))
            return false;
        record.path = layerPath;
        owners.append(change.slug);
    }

    // Without a layer, an owner whose version lies in the game folder now was stored with the
    // pre-image above.
    QStringList versions;
    for (const QString &owner : qAsConst(owners)) {
        const QString version = owner == change.slug ? change.files.at(*newRecord).hash
                                                     : change.holders.value(key).value(owner).hash;
        if (version.isEmpty() || !layeredObjectHolds(change, version)) {
            setError(
                error,
                tr("Отсутствует сохранённая версия файла %1 мода %2").arg(layerPath, displayName(owner)));
            return false;
        }
        versions.append(version);
    }

    QJsonObject resolve;
    QString resolveSlug;
    bool fromNewPatch = false;
    if (!change.patch.isEmpty()) {
        resolve = firstResolve(change.patch, key);
        fromNewPatch = !resolve.isEmpty();
        resolveSlug = change.patchSlug;
    }
    if (!fromNewPatch) {
        resolveSlug = layer.value(QLatin1String("patch_slug")).toString();
        resolve =
            resolveSlug.isEmpty() ? QJsonObject() : firstResolve(patches.value(resolveSlug).toObject(), key);
    }
    bool fits = resolveFits(resolve, base, owners, versions);
    if (fromNewPatch && !fits) {
        setError(error, tr("Патч совместимости не подходит к файлу %1").arg(layerPath));
        return false;
    }
    for (auto it = patches.constBegin(); !fits && it != patches.constEnd(); ++it) {
        const QJsonArray resolves = it.value().toObject().value(QLatin1String("resolves")).toArray();
        for (const QJsonValue &value : resolves) {
            resolve = value.toObject();
            if (resolve.value(QLatin1String("path")).toString().toCaseFolded() == key
                && resolveFits(resolve, base, owners, versions)) {
                resolveSlug = it.key();
                fits = true;
                break;
            }
        }
    }

    QString effective;
    QString resolution;
    if (fits) {
        if (!resolveWithPatch(change, key, layerPath, resolve, fromNewPatch, &effective, error))
            return false;
        resolution = QStringLiteral("patch");
    } else if (owners.isEmpty()) {
        effective = base;
        resolution = QStringLiteral("single");
    } else if (owners.size() == 1) {
        effective = versions.constFirst();
        resolution = QStringLiteral("single");
    } else if (versions.count(versions.constFirst()) == versions.size()) {
        effective = versions.constFirst();
        resolution = QStringLiteral("identical");
    } else {
        if (!mergeLayerVersions(layerPath, key, base, versions, owners, change.slug, &effective, error))
            return false;
        change.objects.noteStored(effective);
        resolution = QStringLiteral("merged");
    }

    change.writes.append({layerPath, effective, current});
    if (owners.isEmpty()) {
        change.newLayers.remove(key);
    } else {
        change.newLayers.insert(key,
                                QJsonObject {{QStringLiteral("path"), layerPath},
                                             {QStringLiteral("base_hash"), base},
                                             {QStringLiteral("effective_hash"), effective},
                                             {QStringLiteral("slugs"), QJsonArray::fromStringList(owners)},
                                             {QStringLiteral("resolution"), resolution},
                                             {QStringLiteral("patch_slug"), fits ? resolveSlug : QString()}});
    }
    return true;
}

bool Mods::resolveWithPatch(LayeredChange &change, const QString &key, const QString &layerPath,
                            const QJsonObject &resolve, bool fromNewPatch, QString *effectiveHash,
                            QString *error)
{
    const QString output = resolve.value(QLatin1String("output_sha256")).toString();
    bool whole = !objectPath(output).isEmpty();
    if (whole && fromNewPatch) {
        const auto record = change.patchRecords.constFind(key);
        whole = record != change.patchRecords.constEnd() && record->hash == output;
        if (whole && !storeLayeredObject(change, stagingPath(change.patchSlug, record->path), output, error))
            return false;
        if (whole)
            change.patchedKeys.insert(key);
    }
    if (!whole || !layeredObjectHolds(change, output)) {
        setError(error, tr("Повреждён файл патча совместимости %1").arg(layerPath));
        return false;
    }
    *effectiveHash = output;
    return true;
}

bool Mods::layeredObjectHolds(LayeredChange &change, const QString &digest) const
{
    if (change.verified.contains(digest))
        return true;
    const QString object = objectPath(digest);
    if (object.isEmpty() || sha256File(object) != digest.toLatin1())
        return false;
    change.verified.insert(digest);
    return true;
}

bool Mods::storeLayeredObject(LayeredChange &change, const QString &source, const QString &digest,
                              QString *error) const
{
    if (!storeChangeObject(change.objects, source, digest, error))
        return false;
    change.verified.insert(digest);
    return true;
}

void Mods::dropStalePatches()
{
    for (auto it = patches.begin(); it != patches.end();) {
        bool stale = false;
        const QJsonArray requirements = it.value().toObject().value(QLatin1String("requires")).toArray();
        for (const QJsonValue &value : requirements) {
            const QJsonObject required = value.toObject();
            const QString requiredSlug = required.value(QLatin1String("slug")).toString();
            // archive_hash is kept in lower case; the service may spell the digest either way.
            if (!installed.contains(requiredSlug)
                || installed.value(requiredSlug)
                        .toObject()
                        .value(QLatin1String("archive_hash"))
                        .toString()
                        .compare(required.value(QLatin1String("archive_sha256")).toString(),
                                 Qt::CaseInsensitive)
                    != 0) {
                stale = true;
                break;
            }
        }
        it = stale ? patches.erase(it) : it + 1;
    }
}
