// journal.json and the recovery: the one change of game files in progress, how a start that
// finds it undoes an interrupted install, update or layered change and finishes an
// interrupted removal, and the undo routines that the operations also use when one of their
// own steps fails.

#include "mods/mods.h"

#include "core/errorout.h"
#include "core/fileops.h"
#include "core/pathrules.h"
#include "mods/storelayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {
using StoreLayout::kBackups;
using StoreLayout::kJournalFile;
using StoreLayout::kStaging;
using StoreLayout::kUpdateOld;

// Every game path a journal names, whatever its operation.
QStringList journalGamePaths(const QJsonObject &journal)
{
    QStringList paths;
    const auto collect = [&paths](const QJsonArray &records) {
        for (const QJsonValue &record : records) {
            const QString path = record.toObject().value(QLatin1String("path")).toString();
            if (!path.isEmpty())
                paths.append(path);
        }
    };
    collect(journal.value(QLatin1String("files")).toArray());
    collect(journal.value(QLatin1String("new_files")).toArray());
    collect(journal.value(QLatin1String("paths")).toArray());
    collect(journal.value(QLatin1String("old_entry")).toObject().value(QLatin1String("files")).toArray());
    return paths;
}
} // namespace

bool Mods::journalExists() const
{
    return FileOps::entryExists(statePath(kJournalFile));
}

bool Mods::writeJournalObject(const QJsonObject &journal)
{
    // What the journal's undo restores from (backups, snapshots of an update) is on the disk
    // before the journal that names it; a sync that fails is no worse than QSaveFile's, whose
    // errors go unreported too.
    syncBatch->sync();
    if (!FileOps::writeBytes(statePath(kJournalFile), QJsonDocument(journal).toJson(QJsonDocument::Indented)))
        return false;
    // The journal's directory entry must be durable before the first game file changes, or
    // a power cut could leave changed files and nothing that says how to undo them.
    FileOps::syncDirectory(storageRoot);
    return true;
}

QJsonObject Mods::layeredJournal(const QJsonObject &oldMods, const QJsonObject &oldLayers,
                                 const QJsonObject &oldPatches, const QJsonArray &paths)
{
    return QJsonObject {{QStringLiteral("operation"), journalKindText(JournalKind::Layered)},
                        {QStringLiteral("old_mods"), oldMods},
                        {QStringLiteral("old_layers"), oldLayers},
                        {QStringLiteral("old_patches"), oldPatches},
                        {QStringLiteral("paths"), paths}};
}

bool Mods::writeJournal(JournalKind kind, const QString &slug, const QList<FileRecord> &files, QString *error)
{
    QJsonObject journal;
    journal.insert(QLatin1String("operation"), journalKindText(kind));
    journal.insert(QLatin1String("slug"), slug);
    journal.insert(QLatin1String("files"), filesToJson(files));
    if (!writeJournalObject(journal)) {
        setError(error, tr("Не удалось записать журнал изменений модов"));
        return false;
    }
    return true;
}

bool Mods::clearJournal(QString *error)
{
    if (!journalExists())
        return true;
    // Every game file and the state that the operation wrote must reach the disk before the
    // journal that could still undo them disappears: the copies of the batch together, then the
    // entries of the folders the operation changed (deletions, objects synced one by one).
    syncBatch->sync();
    changedFolders->sync();
    if (!FileOps::removeFile(statePath(kJournalFile))) {
        setError(error, tr("Не удалось удалить журнал модов"));
        return false;
    }
    // A journal that came back after a power cut would undo an operation that later ones
    // (the game updater among them) have built on.
    FileOps::syncDirectory(storageRoot);
    return true;
}

bool Mods::recoverTransaction(QString *error)
{
    if (!journalExists())
        return true;
    QFile file(statePath(kJournalFile));
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, tr("Не удалось прочитать журнал модов"));
        return false;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    file.close();
    if (!document.isObject()) {
        setError(error, tr("Повреждён журнал модов"));
        return false;
    }
    const QJsonObject journal = document.object();
    const auto settle = [&]() -> bool {
        // An operation of no known kind is refused below with the other invalid plain journals.
        const std::optional<JournalKind> kind =
            journalKindFromText(journal.value(QLatin1String("operation")).toString());
        if (kind == JournalKind::Layered)
            return restoreLayeredJournal(journal, error);

        const QString slug = journal.value(QLatin1String("slug")).toString();
        if (kind == JournalKind::Update) {
            const QJsonObject oldEntry = journal.value(QLatin1String("old_entry")).toObject();
            const QList<FileRecord> oldFiles =
                filesFromJson(oldEntry.value(QLatin1String("files")).toArray());
            const QList<FileRecord> newFiles =
                filesFromJson(journal.value(QLatin1String("new_files")).toArray());
            // \z, not $: a slug must not end in a line break either.
            static const QRegularExpression slugPattern(QStringLiteral("\\A[A-Za-z0-9_-]+\\z"));
            if (oldFiles.isEmpty() || newFiles.isEmpty() || !slugPattern.match(slug).hasMatch()) {
                setError(error, tr("Недопустимый журнал обновления мода"));
                return false;
            }
            if (!rollbackUpdate(slug, oldEntry, oldFiles, newFiles, error))
                return false;
            StoreLayout::removeManagedTree(storageRoot, kStaging, modStorageName(slug));
            return true;
        }

        const QList<FileRecord> files = filesFromJson(journal.value(QLatin1String("files")).toArray());
        if (slug.isEmpty() || files.isEmpty()
            || (kind != JournalKind::Install && kind != JournalKind::Remove)) {
            setError(error, tr("Недопустимый журнал модов"));
            return false;
        }
        // An interrupted install is undone and an interrupted removal finished by the same
        // steps: the mod's files leave, the files they replaced come back, the mod is gone.
        if (!restoreFiles(slug, files, error))
            return false;
        installed.remove(slug);
        if (!saveState(error) || !clearJournal(error))
            return false;
        // The copies restored from go only once no journal can need them again.
        StoreLayout::removeManagedTree(storageRoot, kBackups, modStorageName(slug));
        StoreLayout::removeManagedTree(storageRoot, kStaging, modStorageName(slug));
        return true;
    };
    if (!settle())
        return false;
    // A kill between a save file's linking of its finished copy under a temporary name and the
    // rename over the game file leaves that copy beside it; the settled files need none.
    for (const QString &path : journalGamePaths(journal)) {
        if (isSafeRelativePath(path))
            FileOps::removeSaveFileLeftovers(gamePath(path));
    }
    return true;
}

bool Mods::restoreFiles(const QString &slug, const QList<FileRecord> &files, QString *error) const
{
    const QString backups = statePath(kBackups);
    if (QFileInfo(backups).isSymLink()
        || QFileInfo(QDir(backups).filePath(modStorageName(slug))).isSymLink()) {
        setError(error, tr("Папка резервных копий является ссылкой"));
        return false;
    }
    QStringList createdDirs;
    for (const FileRecord &file : files) {
        if (!safeGameTarget(file.path, error))
            return false;
        const QString target = gamePath(file.path);
        if (!keepsOriginal(slug, file)) {
            if (!FileOps::removeFile(target)) {
                setError(error, tr("Не удалось удалить файл мода: %1").arg(file.path));
                return false;
            }
        } else {
            const QString backup = backupPath(slug, file.path);
            if (!fileHasDigest(backup, file.original_hash)) {
                setErrorIfEmpty(error, tr("Резервная копия повреждена: %1").arg(file.path));
                return false;
            }
            // A file the operation never got to write is left alone: rewriting it could only
            // fail (a read-only folder) and keep the journal for every start to come.
            if (!fileHasDigest(target, file.original_hash) && !copyAtomically(backup, target, error))
                return false;
        }
        createdDirs += file.created_dirs;
    }
    removeCreatedDirs(createdDirs);
    return true;
}

bool Mods::rollbackUpdate(const QString &slug, const QJsonObject &oldEntry, const QList<FileRecord> &oldFiles,
                          const QList<FileRecord> &newFiles, QString *error)
{
    // Every copy the rollback restores from is verified before the first game file changes.
    QSet<QString> oldPaths;
    for (const FileRecord &file : oldFiles) {
        if (!safeGameTarget(file.path, error))
            return false;
        if (!fileHasDigest(updateSnapshotPath(slug, file.path), file.hash)) {
            setErrorIfEmpty(error, tr("Повреждена копия прежней версии мода: %1").arg(file.path));
            return false;
        }
        oldPaths.insert(file.path.toCaseFolded());
    }
    QList<FileRecord> newOnly;
    for (const FileRecord &file : newFiles) {
        if (!safeGameTarget(file.path, error))
            return false;
        if (oldPaths.contains(file.path.toCaseFolded()))
            continue;
        if (file.original && !fileHasDigest(backupPath(slug, file.path), file.original_hash)) {
            setError(error, tr("Повреждена резервная копия файла %1").arg(file.path));
            return false;
        }
        newOnly.append(file);
    }

    for (const FileRecord &file : qAsConst(newOnly)) {
        const QString target = gamePath(file.path);
        if (!file.original) {
            if (!FileOps::removeFile(target)) {
                setError(error, tr("Не удалось удалить файл обновления %1").arg(file.path));
                return false;
            }
        } else if (!fileHasDigest(target, file.original_hash)
                   && (!copyAtomically(backupPath(slug, file.path), target, error)
                       || !fileHasDigest(target, file.original_hash))) {
            setErrorIfEmpty(error, tr("Не удалось восстановить оригинал %1").arg(file.path));
            return false;
        }
    }
    // Only what the update changed is written back; an untouched file already holds its bytes.
    for (const FileRecord &file : oldFiles) {
        const QString target = gamePath(file.path);
        if (!fileHasDigest(target, file.hash)
            && (!copyAtomically(updateSnapshotPath(slug, file.path), target, error)
                || !fileHasDigest(target, file.hash))) {
            setErrorIfEmpty(error, tr("Не удалось восстановить прежний файл %1").arg(file.path));
            return false;
        }
    }
    // Folders of paths that both versions have still hold the restored old files and stay.
    QStringList createdDirs;
    for (const FileRecord &file : newFiles)
        createdDirs += file.created_dirs;
    removeCreatedDirs(createdDirs);

    installed.insert(slug, oldEntry);
    if (!saveState(error) || !clearJournal(error))
        return false;
    // The backup folder stays: the old version's records still refer to it.
    StoreLayout::removeManagedTree(storageRoot, kUpdateOld, modStorageName(slug));
    return true;
}

bool Mods::restoreLayeredJournal(const QJsonObject &journal, QString *error)
{
    const QJsonValue oldMods = journal.value(QLatin1String("old_mods"));
    const QJsonValue oldLayers = journal.value(QLatin1String("old_layers"));
    const QJsonArray paths = journal.value(QLatin1String("paths")).toArray();
    if (paths.isEmpty() || !oldMods.isObject() || !oldLayers.isObject()) {
        setError(error, tr("Повреждён журнал изменения модов"));
        return false;
    }

    // Each recorded pre-image (hash empty: no file was there before the change), with what lies
    // at the path now, so that a path the change never reached is not written again.
    QList<PathWrite> targets;
    targets.reserve(paths.size());
    // Every pre-image is checked before the first write, so a damaged store leaves the game
    // folder exactly as the interrupted run left it.
    for (const QJsonValue &value : paths) {
        const QJsonObject element = value.toObject();
        PathWrite target {element.value(QLatin1String("path")).toString(),
                          element.value(QLatin1String("hash")).toString(), QString()};
        if (!safeGameTarget(target.path, error)
            || (!target.hash.isEmpty()
                && (objectPath(target.hash).isEmpty()
                    || !fileHasDigest(objectPath(target.hash), target.hash)))) {
            setErrorIfEmpty(error, tr("Повреждена копия файла %1").arg(target.path));
            return false;
        }
        target.current = presentDigest(gamePath(target.path));
        targets.append(target);
    }

    if (!writePathsFromObjects(targets, nullptr, error))
        return false;

    installed = oldMods.toObject();
    layers = oldLayers.toObject();
    patches = journal.value(QLatin1String("old_patches")).toObject();
    // Until the state is saved, state.json still describes the change just undone: the
    // journal has to stay for the next start.
    if (!saveState(error))
        return false;
    return clearJournal(error);
}

bool Mods::writePathsFromObjects(const QList<PathWrite> &writes, QStringList *createdFolders, QString *error,
                                 bool wordEveryFailure)
{
    for (const PathWrite &write : writes) {
        // A link or folder put on the way since the paths were checked must not carry the
        // write elsewhere.
        if (!safeGameTarget(write.path, error))
            return false;
        const QString target = gamePath(write.path);
        if (write.hash.isEmpty()) {
            if (!FileOps::removeFile(target)) {
                if (wordEveryFailure)
                    setError(error, tr("Не удалось удалить файл %1").arg(write.path));
                return false;
            }
            continue;
        }
        // The file was found holding this very content just now: it is not rewritten.
        if (write.hash == write.current)
            continue;
        if (createdFolders) {
            for (int cut = write.path.indexOf(QLatin1Char('/')); cut > 0;
                 cut = write.path.indexOf(QLatin1Char('/'), cut + 1)) {
                const QString folder = write.path.left(cut);
                if (!QFileInfo::exists(gamePath(folder)))
                    createdFolders->append(folder);
            }
        }
        if (!copyAtomically(objectPath(write.hash), target, error))
            return false;
        if (!fileHasDigest(target, write.hash)) {
            if (wordEveryFailure)
                setError(error, tr("Ошибка проверки файла %1").arg(write.path));
            return false;
        }
    }
    return true;
}

void Mods::removeCreatedDirs(const QStringList &folders) const
{
    QStringList ordered = folders;
    ordered.removeDuplicates();
    // A folder's path is longer than its parent's, so children always go first; folders of
    // equal length cannot contain one another.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &folder : qAsConst(ordered)) {
        // The placeholder makes the walk treat the folder itself as a folder on the way: a
        // link or a file there, or a link above it, stops the removal.
        if (!safeRelativePath(folder) || !safeGameTarget(folder + QStringLiteral("/placeholder")))
            continue;
        const QString absolute = gamePath(folder);
        if (QFileInfo(absolute).isDir())
            FileOps::removeEmptyDir(absolute);
    }
}

void Mods::removeOperationLeftovers() const
{
    // No operation outlives the run that started it, and the recovery has finished whatever
    // a journal described: what the storage root still holds of an operation now belongs to a
    // run that stopped before its journal existed or after it was gone, and nothing will read
    // it again. A staged local mod can be as large as the game itself.
    for (const QString &kind : {kStaging, kUpdateOld}) {
        const QStringList names =
            QDir(statePath(kind))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDir::Unsorted);
        for (const QString &name : names) {
            if (StoreLayout::isStorageName(name))
                StoreLayout::removeManagedTree(storageRoot, kind, name);
        }
    }
    const QStringList names =
        QDir(storageRoot).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &name : names) {
        if (StoreLayout::isDownloadName(name))
            FileOps::removeFile(statePath(name));
    }
}
