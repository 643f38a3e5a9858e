/*
 * Takes a downloaded archive through to the replaced files: settle an earlier run, check the
 * download, unpack, scan, back up, replace, finish. The scan turns the reader's entries into two
 * lists, all entries for run.replace and the changed files for run.backUp. run.replace is called
 * only once the backup has succeeded; a run that stops sooner goes through discard and returns
 * false without run.finish.
 */
#include "updater/archiverun.h"

#include "core/fileops.h"
#include "core/gamelayout.h"
#include "updater/updateservice.h"

#include <QFileInfo>

bool Updater::applyArchive(const ArchiveRun &run)
{
    // The archive keeps the name the download gave it: no header names a local file, which
    // could be any file of the game. Every exit from here on takes it away.
    const QString archivePath = downloadedFilePath;
    ArchiveReader reader;
    bool temporaryMade = false;
    const auto discard = [&] {
        // Closed before the removals, as Windows normally refuses to delete a file that is still
        // open.
        reader.close();
        // Kept in a variable so that the archive is removed below even when the folder could not
        // be. Until unpack sets temporaryMade, a folder of that name is left alone.
        const bool folderRemoved = !temporaryMade || FileOps::removeTree(run.temporaryFolder);
        return FileOps::removeFile(archivePath) && folderRemoved;
    };
    const auto refuse = [&](const ArchiveRefusal &refusal) {
        discard();
        if (refusal.inBox)
            alert(UpdaterOutput::Alert::Critical, tr("Ошибка обновления"), refusal.text);
        else
            report(run.log, refusal.text);
        return false;
    };

    ArchiveRefusal refusal;
    if (!run.settle(run.targetFolder, &refusal.text))
        return refuse(refusal);
    // Catches a missing file too, whose size QFileInfo gives as 0.
    if (QFileInfo(archivePath).size() <= 0)
        return refuse({tr("Скачанный файл пуст"), true});
    if (!UpdateService::archiveChecksumMatches(downloadedFileHeaders, archivePath))
        return refuse({tr("Ошибка целостности скачанного файла. Перезапустите программу"), true});
    if (!run.unpack(reader, archivePath, temporaryMade, refusal))
        return refuse(refusal);
    if (cancelled) {
        discard();
        return false;
    }

    beginBackupScan(run.log, int(reader.count()));
    QList<ArchiveEntry> entries;
    QList<QFileInfo> backupList;
    QHash<QString, QByteArray> backupMd5;
    // False when the visitor refuses an entry or when the user cancels.
    const bool scanned = scanEntries(reader, [&](const ArchiveReader::Entry &archived, const QString &path) {
        ArchiveEntry entry;
        entry.entry = archived;
        entry.path = path;
        entry.folder = archived.kind == ArchiveReader::Kind::Folder;
        if (!run.spell(path, entry.targetPath))
            return false;
        // A link would carry the backup's reading and the update's writing out of the target
        // folder; a folder where a file goes would stop the update half-way.
        const QString taken = FileOps::linkOrFolderInTheWay(run.targetFolder, entry.targetPath, !entry.folder);
        if (!taken.isEmpty()) {
            report(run.log, tr("Путь занят ссылкой или папкой: %1").arg(taken));
            return false;
        }
        if (!entry.folder) {
            const QString existing = GameLayout::path(run.targetFolder, entry.targetPath);
            entry.existed = FileOps::entryExists(existing);
            if (entry.existed
                && changedOnDisk(existing, run.temporaryFolder + QLatin1Char('/') + path, entry.oldMd5,
                                 entry.newMd5)) {
                // The relative path, also the key of backupMd5; filePath() gives it back as it was
                // passed in.
                backupList.append(QFileInfo(entry.targetPath));
                backupMd5.insert(entry.targetPath, entry.oldMd5);
                report(run.log, entry.targetPath);
            }
        }
        // Folders and unchanged files are listed too; changed() tells them apart later.
        entries.append(entry);
        return true;
    });
    if (!scanned) {
        discard();
        return false;
    }
    QString failedBackup;
    if (!(this->*run.backUp)(&backupList, backupMd5, &failedBackup)) {
        report(run.log, tr("Ошибка создания резервной копии: %1").arg(failedBackup));
        discard();
        return false;
    }

    // Comes before discard, which deletes the unpacked copies. discard then runs whatever the
    // result, and finish learns both outcomes.
    const bool replaced = run.replace(entries);
    const bool leftoversRemoved = discard();
    return run.finish(replaced, leftoversRemoved);
}
