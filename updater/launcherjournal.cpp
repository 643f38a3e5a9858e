/*
 * Carries a launcher update over an interruption by recording its files, the folders it made and
 * its phase. New copies wait beside their targets under a suffix; while the phase is "staging" the
 * update can only be undone, and once it is "replacing" settle() tries to finish it. finish()
 * falls back to undo() when a copy fails its check. Either way the journal is closed last, so a
 * step that fails earlier leaves it on disk for another settle().
 */
#include "updater/launcherjournal.h"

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
// What an update that is settled leaves for the journal's close to clean: the leftovers of
// save files beside each file, its new copy and its ".old" copy.
QStringList leftoverPlaces(const QList<LauncherJournal::File> &files)
{
    // Three places for each file: "a.dll" gives "a.dll", "a.dll.zel-new" and "a.dll.old".
    QStringList places;
    for (const LauncherJournal::File &file : files)
        places << file.path << LauncherJournal::stagedPath(file.path) << LauncherJournal::oldPath(file.path);
    return places;
}
} // namespace

QString LauncherJournal::fileName()
{
    return QStringLiteral("launcher_journal.json");
}

QString LauncherJournal::stagedPath(const QString &path)
{
    return path + QStringLiteral(".zel-new");
}

QString LauncherJournal::oldPath(const QString &path)
{
    return path + QStringLiteral(".old");
}

bool LauncherJournal::exists(const QString &root)
{
    return UpdateJournal::exists(root, fileName());
}

QString LauncherJournal::at(const QString &path) const
{
    return GameLayout::path(root, path);
}

bool LauncherJournal::save() const
{
    QJsonArray fileArray;
    for (const File &file : files) {
        QJsonObject record {{QStringLiteral("path"), file.path}, {QStringLiteral("existed"), file.existed}};
        // Left out while unknown. load() relies on this: a staging record must have no digest, a
        // replacing one must have a valid one.
        if (!file.newMd5.isEmpty())
            record.insert(QStringLiteral("new_md5"), QString::fromLatin1(file.newMd5));
        fileArray.append(record);
    }
    const QJsonObject journal {
        {QStringLiteral("phase"), replacing ? QStringLiteral("replacing") : QStringLiteral("staging")},
        {QStringLiteral("files"), fileArray},
        {QStringLiteral("folders"), QJsonArray::fromStringList(folders)}};
    return UpdateJournal::write(root, fileName(), journal);
}

bool LauncherJournal::load(const QString &root, LauncherJournal &journal, QString *error)
{
    // Nothing of an earlier load survives. After a refusal the journal may hold the records read
    // so far, so it is usable only when this returns true.
    journal = LauncherJournal();
    journal.root = root;
    const QString damaged = tr("Повреждён журнал обновления лаунчера");
    QJsonObject object;
    if (!UpdateJournal::read(root, fileName(), &object))
        return fail(error, damaged);
    const QString phase = object.value(QLatin1String("phase")).toString();
    if (phase != QLatin1String("staging") && phase != QLatin1String("replacing"))
        return fail(error, damaged);
    journal.replacing = phase == QLatin1String("replacing");
    for (const QJsonValue &value : object.value(QLatin1String("files")).toArray()) {
        const QJsonObject record = value.toObject();
        File entry;
        entry.path = record.value(QLatin1String("path")).toString();
        entry.existed = record.value(QLatin1String("existed")).toBool();
        entry.newMd5 = record.value(QLatin1String("new_md5")).toString().toLatin1();
        // A finish needs every new copy's digest, to know the copy it renames is complete.
        if (!isUpdatePath(entry.path)
            || (journal.replacing ? !isDigest(entry.newMd5) : !entry.newMd5.isEmpty()))
            return fail(error, damaged);
        journal.files.append(entry);
    }
    for (const QJsonValue &value : object.value(QLatin1String("folders")).toArray()) {
        if (!isUpdatePath(value.toString()))
            return fail(error, damaged);
        journal.folders.append(value.toString());
    }
    // A missing or mistyped "files" member reads as an empty array and so is refused here too.
    if (journal.files.isEmpty())
        return fail(error, damaged);
    return true;
}

bool LauncherJournal::undo(QString *error) const
{
    FileOps::ChangedFolders changed;
    // Files are taken back in the reverse of their recorded order.
    for (auto file = files.crbegin(); file != files.crend(); ++file) {
        const QString staged = at(stagedPath(file->path));
        const QString old = at(oldPath(file->path));
        // Stays true when neither branch applies: in the staging phase a file without a staged
        // copy needs no step.
        bool undone = true;
        if (FileOps::entryExists(staged)) {
            // Not in place yet: the file is still the old one. Its ".old" copy goes when it is
            // only the second name this update gave it; an older update's copy stays.
            undone = FileOps::removeFile(staged)
                && (!file->existed || !QFileInfo(old).isFile() || md5Of(old) != md5Of(at(file->path))
                    || FileOps::removeFile(old));
        } else if (replacing) {
            // In place: the old file comes back under its name by a rename, which never leaves
            // the name empty.
            undone =
                file->existed ? FileOps::rename(old, at(file->path)) : FileOps::removeFile(at(file->path));
        }
        // Stops before close(), so the journal still describes what is left to undo.
        if (!undone)
            return fail(error, tr("Не удалось отменить обновление лаунчера: %1").arg(file->path));
    }
    // Only after the files are gone can the folders made for them be empty.
    UpdateJournal::removeMadeFolders(root, folders);
    return close(&changed, error);
}

bool LauncherJournal::finish(QString *error) const
{
    // Every file is checked before the first rename, so a bad copy sends the whole update back
    // instead of leaving old and new files mixed.
    for (const File &file : files) {
        const QString staged = at(stagedPath(file.path));
        // A missing staged copy may mean that an interrupted finish already renamed it. With two
        // files and the first one renamed, the first is checked under its final name and the
        // second under its ".zel-new" name.
        const bool complete =
            FileOps::entryExists(staged) ? md5Of(staged) == file.newMd5 : md5Of(at(file.path)) == file.newMd5;
        if (!complete || !FileOps::linkOrFolderInTheWay(root, file.path, true).isEmpty())
            return undo(error);
    }
    FileOps::ChangedFolders changed;
    for (const File &file : files) {
        const QString staged = at(stagedPath(file.path));
        // Files already in place are skipped, which lets a finish be repeated after a failed
        // rename.
        if (FileOps::entryExists(staged) && !FileOps::rename(staged, at(file.path)))
            return fail(error, tr("Не удалось завершить обновление лаунчера: %1").arg(file.path));
    }
    return close(&changed, error);
}

bool LauncherJournal::close(FileOps::ChangedFolders *changed, QString *error) const
{
    return UpdateJournal::close(root, fileName(), leftoverPlaces(files), changed)
        || fail(error, tr("Не удалось удалить журнал обновления лаунчера"));
}

bool LauncherJournal::settle(const QString &root, QString *error)
{
    // Without a journal there is nothing to settle, which counts as success.
    if (!exists(root))
        return true;
    LauncherJournal journal;
    if (!load(root, journal, error))
        return false;
    // In the replacing phase true means settled, not updated: finish() also returns true when it
    // had to undo and that succeeded.
    return journal.replacing ? journal.finish(error) : journal.undo(error);
}
