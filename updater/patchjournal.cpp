/*
 * Stores a patch's file list, digests and new folders as JSON in the game folder, and uses that
 * record to bring the folder back to one consistent state. After an interruption, settle loads the
 * record and judges by the last file's digest whether to just close the journal or to run undo.
 * undo checks each file before it changes one, restores from the backup folder and ends in close,
 * so the journal outlives every step it may be needed for.
 */
#include "updater/patchjournal.h"

#include "core/fileops.h"
#include "core/gamelayout.h"
#include "updater/updatejournal.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

using UpdateJournal::fail;
using UpdateJournal::isDigest;
using UpdateJournal::isUpdatePath;
using UpdateJournal::md5Of;

namespace {
// The backup mirrors the game folder's layout: data/a.bin is kept as backup_prev_path/data/a.bin.
// The result is still relative and needs at() before file access.
QString backupOf(const QString &path)
{
    return PatchJournal::backupFolder() + QLatin1Char('/') + path;
}

QStringList pathsOf(const QList<PatchJournal::File> &files)
{
    QStringList paths;
    for (const PatchJournal::File &file : files)
        paths.append(file.path);
    return paths;
}
} // namespace

QString PatchJournal::fileName()
{
    return QStringLiteral("patch_journal.json");
}

QString PatchJournal::backupFolder()
{
    return QStringLiteral("backup_prev_path");
}

bool PatchJournal::exists(const QString &root)
{
    return UpdateJournal::exists(root, fileName());
}

QString PatchJournal::at(const QString &path) const
{
    return GameLayout::path(root, path);
}

bool PatchJournal::save() const
{
    QJsonArray fileArray;
    for (const File &file : files) {
        QJsonObject record {{QStringLiteral("path"), file.path}, {QStringLiteral("existed"), file.existed}};
        // load demands a valid digest for a file that existed, so this field follows the same
        // condition.
        if (file.existed)
            record.insert(QStringLiteral("old_md5"), QString::fromLatin1(file.oldMd5));
        if (!file.newMd5.isEmpty())
            record.insert(QStringLiteral("new_md5"), QString::fromLatin1(file.newMd5));
        fileArray.append(record);
    }
    const QJsonObject journal {{QStringLiteral("files"), fileArray},
                               {QStringLiteral("folders"), QJsonArray::fromStringList(folders)}};
    return UpdateJournal::write(root, fileName(), journal);
}

bool PatchJournal::load(const QString &root, PatchJournal &journal, QString *error)
{
    journal = PatchJournal();
    journal.root = root;
    const QString damaged = tr("Повреждён журнал обновления игры");
    QJsonObject object;
    if (!UpdateJournal::read(root, fileName(), &object))
        return fail(error, damaged);
    // A missing key or a value of another type reads as an empty array, so it fails only if both
    // lists end up empty.
    for (const QJsonValue &value : object.value(QLatin1String("files")).toArray()) {
        const QJsonObject record = value.toObject();
        File entry;
        entry.path = record.value(QLatin1String("path")).toString();
        entry.existed = record.value(QLatin1String("existed")).toBool();
        entry.oldMd5 = record.value(QLatin1String("old_md5")).toString().toLatin1();
        entry.newMd5 = record.value(QLatin1String("new_md5")).toString().toLatin1();
        // undo later overwrites or removes these paths, so one bad entry rejects the whole
        // journal. Entries read before it stay in journal, which must not be used after false.
        if (!isUpdatePath(entry.path) || (entry.existed && !isDigest(entry.oldMd5))
            || (!entry.newMd5.isEmpty() && !isDigest(entry.newMd5)))
            return fail(error, damaged);
        journal.files.append(entry);
    }
    for (const QJsonValue &value : object.value(QLatin1String("folders")).toArray()) {
        const QString folder = value.toString();
        if (!isUpdatePath(folder))
            return fail(error, damaged);
        journal.folders.append(folder);
    }
    if (journal.files.isEmpty() && journal.folders.isEmpty())
        return fail(error, damaged);
    return true;
}

bool PatchJournal::undo(QString *error) const
{
    // Nothing changes before every step is known to be possible: no write through a link,
    // and no file put back from a copy that is not the file it stands for.
    if (QFileInfo(at(backupFolder())).isSymLink())
        return fail(error, tr("Путь занят ссылкой или папкой: %1").arg(backupFolder()));
    QList<bool> restore;
    for (const File &file : files) {
        const QString taken = FileOps::linkOrFolderInTheWay(root, file.path, true);
        if (!taken.isEmpty())
            return fail(error, tr("Путь занят ссылкой или папкой: %1").arg(taken));
        // Only a file that lost its old content needs its backup. If a patch of three existing
        // files stopped after the first, that one copy is verified and put back, and the other two
        // are left alone.
        const bool differs = file.existed && md5Of(at(file.path)) != file.oldMd5;
        if (differs && md5Of(at(backupOf(file.path))) != file.oldMd5)
            return fail(error, tr("Резервная копия файла повреждена: %1").arg(file.path));
        restore.append(differs);
    }

    FileOps::ChangedFolders changed;
    // Backwards: the last file the patch wrote goes back first, so that a kill in the middle
    // of this leaves a last file that is not new, and the next start undoes the rest.
    for (int index = files.size() - 1; index >= 0; --index) {
        const File &file = files.at(index);
        bool restored = true;
        if (!file.existed)
            restored = FileOps::removeFile(at(file.path));
        else if (restore.at(index))
            restored =
                FileOps::copyInChunks(at(backupOf(file.path)), at(file.path)) == FileOps::CopyFailure::None;
        // The journal is still there at this point, so undo can be run again; files already put
        // back then match their old digest and are not copied twice.
        if (!restored)
            return fail(error, tr("Не удалось вернуть файл игры: %1").arg(file.path));
    }
    // Comes after the loop because files the patch added may lie inside these folders.
    UpdateJournal::removeMadeFolders(root, folders);
    return close(&changed, error);
}

bool PatchJournal::close(FileOps::ChangedFolders *changed, QString *error) const
{
    return UpdateJournal::close(root, fileName(), pathsOf(files), changed)
        || fail(error, tr("Не удалось удалить журнал обновления игры"));
}

bool PatchJournal::settle(const QString &root, QString *error)
{
    if (!exists(root))
        return true;
    PatchJournal journal;
    if (!load(root, journal, error))
        return false;
    const File *last = journal.files.isEmpty() ? nullptr : &journal.files.constLast();
    // Files go in by list order, so the last one decides: with A, B and C, a C matching its new
    // digest means A and B are in too, while any other C leads to undo. Without a recorded new
    // digest, or with no files listed, nothing proves completion and undo runs as well.
    if (last && !last->newMd5.isEmpty() && md5Of(journal.at(last->path)) == last->newMd5
        && FileOps::linkOrFolderInTheWay(root, last->path, true).isEmpty()) {
        // Every file is in: only the journal's removal was cut short.
        return journal.close(nullptr, error);
    }
    return journal.undo(error);
}
