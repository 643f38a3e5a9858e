// Plain install and update: a mod's files go into the game folder where no other mod shares
// them. Every game file a mod replaces is first copied into the mod's backup folder, the
// journal is on disk before the first game file changes, and a failed step is undone from
// it; only an undo that itself fails leaves the journal for the next start.

#include "mods/mods.h"

#include "core/errorout.h"
#include "core/fileops.h"
#include "mods/storelayout.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

namespace {
using FileOps::entryExists;
using StoreLayout::kBackups;
using StoreLayout::kStaging;
using StoreLayout::kUpdateOld;

bool isLink(const QString &path)
{
    return QFileInfo(path).isSymLink();
}

QSet<QString> foldedPaths(const QList<Mods::FileRecord> &files)
{
    QSet<QString> paths;
    for (const Mods::FileRecord &file : files)
        paths.insert(file.path.toCaseFolded());
    return paths;
}
} // namespace

QStringList Mods::missingAncestorFolders(const QString &path) const
{
    QStringList missing;
    for (int slash = path.indexOf(QLatin1Char('/')); slash > 0;
         slash = path.indexOf(QLatin1Char('/'), slash + 1)) {
        const QString prefix = path.left(slash);
        if (!entryExists(gamePath(prefix)))
            missing.append(prefix);
    }
    return missing;
}

bool Mods::backUpGameFile(const QString &slug, FileRecord &record, QString *error) const
{
    const QString game = gamePath(record.path);
    record.original = QFileInfo::exists(game);
    record.original_hash.clear();
    if (!record.original)
        return true;
    const QByteArray hash = sha256File(game);
    if (hash.isEmpty())
        return false;
    record.original_hash = QString::fromLatin1(hash);
    const QString backup = backupPath(slug, record.path);
    return copyAtomically(game, backup, error) && sha256File(backup) == hash;
}

QJsonObject Mods::plainInstalledEntry(const QJsonObject &entry, const QList<FileRecord> &files,
                                      bool withLocalKeys)
{
    QJsonObject installedEntry;
    for (const char *key : {"version", "game_version"}) {
        if (entry.contains(QLatin1String(key)))
            installedEntry.insert(QLatin1String(key), entry.value(QLatin1String(key)));
    }
    installedEntry.insert(QLatin1String("requires_new_game"),
                          entry.value(QLatin1String("requires_new_game")).toBool());
    if (entry.contains(QLatin1String("hash")))
        installedEntry.insert(QLatin1String("archive_hash"), entry.value(QLatin1String("hash")));
    installedEntry.insert(QLatin1String("files"), filesToJson(files));
    for (const char *key : {"name", "name_ru", "name_en"}) {
        if (entry.contains(QLatin1String(key)))
            installedEntry.insert(QLatin1String(key), entry.value(QLatin1String(key)));
    }
    if (withLocalKeys && entry.value(QLatin1String("source")).toString() == QLatin1String("local")) {
        installedEntry.insert(QLatin1String("source"), QStringLiteral("local"));
        for (const char *key : {"author", "description"}) {
            if (entry.contains(QLatin1String(key)))
                installedEntry.insert(QLatin1String(key), entry.value(QLatin1String(key)));
        }
    }
    return installedEntry;
}

bool Mods::applyInstall(const QString &slug, const QJsonObject &entry, QList<FileRecord> files,
                        QString *error)
{
    // A path that a layer or another mod already has is shared: the layered change decides.
    for (const FileRecord &file : qAsConst(files)) {
        const QString folded = file.path.toCaseFolded();
        if (layers.contains(folded) || installed.hasFileAt(folded))
            return applyLayeredChange(slug, entry, files, ModOperation::Install, error, QJsonObject(), {});
    }

    const QString storageName = modStorageName(slug);
    if (isLink(statePath(kBackups)) || isLink(statePath(kBackups + QLatin1Char('/') + storageName))) {
        setError(error, tr("Папка резервных копий является ссылкой"));
        return false;
    }
    // A leftover of an earlier attempt must not pass for this install's backups.
    if (!StoreLayout::removeManagedTree(storageRoot, kBackups, storageName)) {
        setError(error, tr("Не удалось очистить папку резервных копий"));
        return false;
    }
    // A failed install that was fully undone leaves no backups behind either; with the
    // journal still on disk they are what the next start restores from.
    const auto fail = [&]() {
        if (!journalExists())
            StoreLayout::removeManagedTree(storageRoot, kBackups, storageName);
        return false;
    };

    // The staged files keep the manifest's spelling; the game folder may spell a folder in
    // another letter case, and the file must land in that folder, not a second one.
    QStringList stagedPaths;
    FolderListings listings;
    for (FileRecord &file : files) {
        stagedPaths.append(file.path);
        const QString resolved = gamePathWithExistingCase(file.path, error, &listings);
        if (resolved.isEmpty() || !safeGameTarget(resolved, error))
            return fail();
        file.path = resolved;
        file.created_dirs = missingAncestorFolders(file.path);
        if (!backUpGameFile(slug, file, error)) {
            setErrorIfEmpty(error, tr("Не удалось создать резервную копию %1").arg(file.path));
            return fail();
        }
    }

    if (!writeJournal(JournalKind::Install, slug, files, error))
        return fail();

    const QString stagingFolder = statePath(kStaging + QLatin1Char('/') + storageName);
    // The staged files were made for this install alone and go when it ends: each moves into
    // the game folder, unless the store lies on another file system than the game. Staging
    // verified every byte already; neither way hashes again.
    const bool movable = FileOps::sameFileSystem(stagingFolder, gameDir);
    for (int i = 0; i < files.size(); ++i) {
        const QString staged = QDir(stagingFolder).filePath(stagedPaths.at(i));
        const QString target = gamePath(files.at(i).path);
        const bool placed = movable ? moveStagedFile(staged, target, files.at(i).original, error)
                                    : copyAtomically(staged, target, error);
        if (!placed) {
            if (restoreFiles(slug, files, error))
                clearJournal(error);
            return fail();
        }
    }

    setInstalledEntry(slug, plainInstalledEntry(entry, files, true));
    if (!saveState(error)) {
        installed.remove(slug);
        if (restoreFiles(slug, files, error))
            clearJournal(error);
        return fail();
    }
    // Should the journal outlive this point, the next start undoes the install it describes.
    if (!clearJournal(error))
        return false;

    StoreLayout::removeManagedTree(storageRoot, kStaging, storageName);
    emit installedChanged();
    return true;
}

bool Mods::applyUpdate(const QString &slug, const QJsonObject &entry, QList<FileRecord> files, QString *error)
{
    QSet<QString> touched = foldedPaths(files);
    touched.unite(foldedPaths(installedFiles(slug)));
    for (const QString &folded : qAsConst(touched)) {
        if (layers.contains(folded) || installed.hasFileAt(folded, slug))
            return applyLayeredChange(slug, entry, files, ModOperation::Update, error, QJsonObject(), {});
    }

    const QJsonObject oldEntry = installed.value(slug).toObject();
    const QList<FileRecord> oldFiles = filesFromJson(oldEntry.value(QLatin1String("files")).toArray());
    if (oldFiles.isEmpty()) {
        setError(error, tr("Нет списка файлов прежней версии мода"));
        return false;
    }

    const QString storageName = modStorageName(slug);
    if (isLink(statePath(kBackups)) || isLink(statePath(kBackups + QLatin1Char('/') + storageName))
        || isLink(statePath(kUpdateOld)) || isLink(statePath(kUpdateOld + QLatin1Char('/') + storageName))
        || !StoreLayout::removeManagedTree(storageRoot, kUpdateOld, storageName)) {
        setError(error, tr("Папка резервных копий обновления недоступна"));
        return false;
    }
    // Refused before the journal: the snapshot copies made so far are of no further use.
    const auto refuse = [&]() {
        StoreLayout::removeManagedTree(storageRoot, kUpdateOld, storageName);
        return false;
    };

    // The old version must be exactly what was installed: a file the player changed would
    // otherwise be lost, or a damaged backup put back later.
    QHash<QString, FileRecord> oldByPath;
    for (const FileRecord &old : oldFiles) {
        if (!safeGameTarget(old.path, error))
            return refuse();
        if (sha256File(gamePath(old.path)) != old.hash.toLatin1()
            || (old.original && sha256File(backupPath(slug, old.path)) != old.original_hash.toLatin1())) {
            setError(error, tr("Файл прежней версии изменён или повреждён: %1").arg(old.path));
            return refuse();
        }
        oldByPath.insert(old.path.toCaseFolded(), old);
        if (!copyAtomically(gamePath(old.path), updateSnapshotPath(slug, old.path), error))
            return refuse();
    }

    QSet<QString> newPaths;
    QHash<QString, QString> stagedPathOf;
    FolderListings listings;
    for (FileRecord &file : files) {
        const QString folded = file.path.toCaseFolded();
        newPaths.insert(folded);
        stagedPathOf.insert(folded, file.path);
        const auto old = oldByPath.constFind(folded);
        if (old != oldByPath.constEnd()) {
            file.path = old->path;
            file.original = old->original;
            file.original_hash = old->original_hash;
            file.created_dirs = old->created_dirs;
            continue;
        }
        const QString resolved = gamePathWithExistingCase(file.path, error, &listings);
        if (resolved.isEmpty() || !safeGameTarget(resolved, error))
            return refuse();
        file.path = resolved;
        if (!backUpGameFile(slug, file, error)) {
            setErrorIfEmpty(error, tr("Не удалось сохранить оригинал %1").arg(file.path));
            return refuse();
        }
        // Folders the old version made and this path lives in stay the mod's to remove.
        file.created_dirs = missingAncestorFolders(file.path);
        for (const FileRecord &previous : oldFiles) {
            for (const QString &folder : previous.created_dirs) {
                if (file.path.startsWith(folder + QLatin1Char('/'), Qt::CaseInsensitive)
                    && !file.created_dirs.contains(folder))
                    file.created_dirs.append(folder);
            }
        }
    }

    QJsonObject journal;
    journal.insert(QLatin1String("operation"), journalKindText(JournalKind::Update));
    journal.insert(QLatin1String("slug"), slug);
    journal.insert(QLatin1String("old_entry"), oldEntry);
    journal.insert(QLatin1String("new_files"), filesToJson(files));
    if (!writeJournalObject(journal)) {
        setError(error, tr("Не удалось записать журнал обновления мода"));
        return refuse();
    }

    const auto rollback = [&]() {
        const QString first = error ? *error : QString();
        QString rollbackError;
        if (rollbackUpdate(slug, oldEntry, oldFiles, files, &rollbackError)) {
            setError(error, first);
        } else {
            setError(error,
                     tr("Обновление не удалось: %1. Не удалось восстановить прежний мод: %2")
                         .arg(first, rollbackError));
        }
        return false;
    };

    for (const FileRecord &old : oldFiles) {
        if (newPaths.contains(old.path.toCaseFolded()))
            continue;
        if (old.original) {
            if (!copyAtomically(backupPath(slug, old.path), gamePath(old.path), error))
                return rollback();
        } else if (!FileOps::removeFile(gamePath(old.path))) {
            setError(error, tr("Не удалось удалить прежний файл мода: %1").arg(old.path));
            return rollback();
        }
    }

    const QString stagingFolder = statePath(kStaging + QLatin1Char('/') + storageName);
    for (const FileRecord &file : qAsConst(files)) {
        const QString target = gamePath(file.path);
        const QString staged = QDir(stagingFolder).filePath(stagedPathOf.value(file.path.toCaseFolded()));
        if (!copyAtomically(staged, target, error) || sha256File(target) != file.hash.toLatin1()) {
            setErrorIfEmpty(error, tr("Ошибка проверки установленного файла %1").arg(file.path));
            return rollback();
        }
    }

    setInstalledEntry(slug, plainInstalledEntry(entry, files, false));
    if (!saveState(error) || !clearJournal(error))
        return rollback();

    QStringList oldFolders;
    for (const FileRecord &old : oldFiles)
        oldFolders.append(old.created_dirs);
    removeCreatedDirs(oldFolders);
    StoreLayout::removeManagedTree(storageRoot, kUpdateOld, storageName);
    emit installedChanged();
    return true;
}
