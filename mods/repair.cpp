// The repair removal: every installed mod, layer and compatibility patch leaves the game
// folder in one transaction, for the game's patch reinstall. It works on game paths, not on
// mods: a path shared through a layer is restored once, from the layer's base. It does not
// ask the mods' files to be unchanged: the current content of every path is stored as an
// object first, so that the layered journal can put every path, and the three maps, back.

#include "mods/mods.h"

#include "core/errorout.h"
#include "core/fileops.h"
#include "core/pathrules.h"
#include "mods/objectstorechange.h"
#include "mods/storelayout.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

namespace {
using StoreLayout::kBackups;
} // namespace

struct Mods::RepairPlan
{
    QSet<QString> seen; // case-folded game paths; the first record of a path wins
    // By path, the order of the restore pass: the game's own version (hash empty when the game
    // had no file there) and what lies there now (empty: nothing).
    QMap<QString, PathWrite> restores;
    QJsonArray journalPaths;
    QStringList createdDirs; // every record's, in order, repeats included
    ObjectStoreChange objects; // objects this call stored

    explicit RepairPlan(const QString &objectsFolder)
        : objects(objectsFolder)
    {
    }
};

bool Mods::removeAllForRepair(QString *error)
{
    if (!storeAvailable(error))
        return false;
    if (busy || suspended || !stateValid) {
        setError(error, tr("Операции с модами недоступны"));
        return false;
    }
    if (installed.isEmpty())
        return true;

    RepairPlan plan(statePath(StoreLayout::kObjects));
    QString message;
    // Until the journal exists nothing but the object store has changed; what this call
    // stored there goes again.
    const auto refuse = [&] {
        plan.objects.discard();
        setError(error, message);
        return false;
    };

    for (auto it = installed.constBegin(); it != installed.constEnd(); ++it) {
        const QList<FileRecord> records = installedFiles(it.key());
        if (records.isEmpty()) {
            message = tr("Нет списка файлов установленного мода");
            return refuse();
        }
        for (const FileRecord &record : records) {
            plan.createdDirs += record.created_dirs;
            const QString key = record.path.toCaseFolded();
            if (plan.seen.contains(key))
                continue;
            plan.seen.insert(key);
            if (!planRepairPath(plan, it.key(), record, &message))
                return refuse();
        }
    }
    // A layer that no installed record reaches would be dropped without its game file
    // coming back.
    for (auto it = layers.constBegin(); it != layers.constEnd(); ++it) {
        if (!plan.seen.contains(it.key())) {
            message = tr("Повреждена запись файла мода: %1").arg(it.key());
            return refuse();
        }
    }

    const InstalledMods oldInstalled = installed;
    const QJsonObject oldLayers = layers;
    const QJsonObject oldPatches = patches;
    const QJsonObject journal =
        layeredJournal(oldInstalled.entries(), oldLayers, oldPatches, plan.journalPaths);
    if (!writeJournalObject(journal)) {
        message = tr("Не удалось записать журнал изменений модов");
        return refuse();
    }

    // A failed delete or a copy that does not verify is worded below, as the whole call's
    // failure.
    bool done = writePathsFromObjects(plan.restores.values(), nullptr, &message, false);
    if (done) {
        installed = QJsonObject();
        layers = QJsonObject();
        patches = QJsonObject();
        done = saveState(&message) && clearJournal(&message);
    }
    if (!done) {
        QString recovery;
        if (!restoreLayeredJournal(journal, &recovery)) {
            // The next start finishes the undo from the journal; until then the maps show what
            // it will restore.
            installed = oldInstalled;
            layers = oldLayers;
            patches = oldPatches;
            markStateInvalid(recovery);
            setError(error, recovery);
            return false;
        }
        if (message.isEmpty())
            message = tr("Не удалось удалить моды. Изменения отменены.");
        return refuse();
    }

    for (auto it = oldInstalled.constBegin(); it != oldInstalled.constEnd(); ++it)
        StoreLayout::removeManagedTree(storageRoot, kBackups, modStorageName(it.key()));
    // The folders the mods made, and those that held only a path the game never had.
    QStringList folders = plan.createdDirs;
    for (auto it = plan.restores.constBegin(); it != plan.restores.constEnd(); ++it) {
        if (!it->hash.isEmpty())
            continue;
        folders += parentFolders(it.key());
    }
    removeCreatedDirs(folders);
    pruneObjects();
    emit installedChanged();
    return true;
}

bool Mods::planRepairPath(RepairPlan &plan, const QString &slug, const FileRecord &record,
                          QString *error) const
{
    const QString key = record.path.toCaseFolded();
    const bool layered = layers.contains(key);
    const QJsonObject layer = layers.value(key).toObject();
    const QString path = layered ? layer.value(QLatin1String("path")).toString() : record.path;
    if (path.toCaseFolded() != key) {
        setError(error, tr("Повреждена запись файла мода: %1").arg(record.path));
        return false;
    }
    if (!safeGameTarget(path, error))
        return false;

    QString base;
    if (layered) {
        base = layer.value(QLatin1String("base_hash")).toString();
        const QString object = objectPath(base);
        if (!base.isEmpty() && (object.isEmpty() || sha256File(object) != base.toLatin1())) {
            setError(error, tr("Резервная копия файла %1 повреждена").arg(path));
            return false;
        }
    } else if (keepsOriginal(slug, record)) {
        // The backed-up original goes into the object store, verified on the way: the journal
        // and the restore pass read only objects.
        base = record.original_hash;
        const QString backup = backupPath(slug, record.path);
        if (base.isEmpty() || sha256File(backup) != base.toLatin1()
            || !storeChangeObject(plan.objects, backup, base, error)) {
            setErrorIfEmpty(error, tr("Резервная копия файла %1 повреждена").arg(path));
            return false;
        }
    }

    QString current;
    if (!recordPreImage(plan.objects, plan.journalPaths, path, &current, error))
        return false;
    plan.restores.insert(path, {path, base, current});
    return true;
}
