#include "updater/patchjournal.h"

#include "core/digest.h"
#include "core/fileops.h"
#include "core/gamelayout.h"
#include "updater/updatearchive.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {
// The most a journal of ours can need: one record per file of a patch archive.
constexpr qint64 kJournalCap = 64 * 1024 * 1024;

bool setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

bool isDigest(const QByteArray &value)
{
    static const QRegularExpression hex(QStringLiteral("\\A[0-9a-f]{32}\\z"));
    return hex.match(QString::fromLatin1(value)).hasMatch();
}

// A path the patch could have written: what the update rules accept, as they accept it.
bool isPatchPath(const QString &path)
{
    return !path.isEmpty() && UpdateArchive::normalisedPath(path) == path;
}

QByteArray md5Of(const QString &path)
{
    return Digest::hexOfFile(Digest::Md5, path);
}

QString backupOf(const QString &path)
{
    return PatchJournal::backupFolder() + QLatin1Char('/') + path;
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
    return FileOps::entryExists(GameLayout::path(root, fileName()));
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
        if (file.existed)
            record.insert(QStringLiteral("old_md5"), QString::fromLatin1(file.oldMd5));
        if (!file.newMd5.isEmpty())
            record.insert(QStringLiteral("new_md5"), QString::fromLatin1(file.newMd5));
        fileArray.append(record);
    }
    const QJsonObject journal {{QStringLiteral("files"), fileArray},
                               {QStringLiteral("folders"), QJsonArray::fromStringList(folders)}};
    if (!FileOps::writeBytes(at(fileName()), QJsonDocument(journal).toJson(QJsonDocument::Indented)))
        return false;
    // The journal's entry must be durable before the first game file changes, or a power cut
    // could leave changed files and nothing that says how to take them back.
    return FileOps::syncDirectory(root);
}

bool PatchJournal::load(const QString &root, PatchJournal &journal, QString *error)
{
    journal = PatchJournal();
    journal.root = root;
    QFile file(journal.at(fileName()));
    if (QFileInfo(file.fileName()).isSymLink() || !file.open(QIODevice::ReadOnly)
        || file.size() > kJournalCap)
        return setError(error, tr("Повреждён журнал обновления игры"));
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kJournalCap));
    const QJsonObject object = document.object();
    for (const QJsonValue &value : object.value(QLatin1String("files")).toArray()) {
        const QJsonObject record = value.toObject();
        File entry;
        entry.path = record.value(QLatin1String("path")).toString();
        entry.existed = record.value(QLatin1String("existed")).toBool();
        entry.oldMd5 = record.value(QLatin1String("old_md5")).toString().toLatin1();
        entry.newMd5 = record.value(QLatin1String("new_md5")).toString().toLatin1();
        if (!isPatchPath(entry.path) || (entry.existed && !isDigest(entry.oldMd5))
            || (!entry.newMd5.isEmpty() && !isDigest(entry.newMd5)))
            return setError(error, tr("Повреждён журнал обновления игры"));
        journal.files.append(entry);
    }
    for (const QJsonValue &value : object.value(QLatin1String("folders")).toArray()) {
        const QString folder = value.toString();
        if (!isPatchPath(folder))
            return setError(error, tr("Повреждён журнал обновления игры"));
        journal.folders.append(folder);
    }
    if (!document.isObject() || (journal.files.isEmpty() && journal.folders.isEmpty()))
        return setError(error, tr("Повреждён журнал обновления игры"));
    return true;
}

bool PatchJournal::undo(QString *error) const
{
    // Nothing changes before every step is known to be possible: no write through a link,
    // and no file put back from a copy that is not the file it stands for.
    if (QFileInfo(at(backupFolder())).isSymLink())
        return setError(error, tr("Путь занят ссылкой или папкой: %1").arg(backupFolder()));
    QList<bool> restore;
    for (const File &file : files) {
        const QString taken = FileOps::linkOrFolderInTheWay(root, file.path, true);
        if (!taken.isEmpty())
            return setError(error, tr("Путь занят ссылкой или папкой: %1").arg(taken));
        const bool differs = file.existed && md5Of(at(file.path)) != file.oldMd5;
        if (differs && md5Of(at(backupOf(file.path))) != file.oldMd5)
            return setError(error, tr("Резервная копия файла повреждена: %1").arg(file.path));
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
        if (!restored)
            return setError(error, tr("Не удалось вернуть файл игры: %1").arg(file.path));
    }
    // A folder the player filled meanwhile stays, with what is in it.
    for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder) {
        const QFileInfo info(at(*folder));
        if (info.isDir() && !info.isSymLink())
            FileOps::removeEmptyDir(at(*folder));
    }
    for (const File &file : files)
        FileOps::removeSaveFileLeftovers(at(file.path));
    changed.sync();
    if (!FileOps::removeFile(at(fileName())))
        return setError(error, tr("Не удалось удалить журнал обновления игры"));
    FileOps::syncDirectory(root);
    return true;
}

bool PatchJournal::settle(const QString &root, QString *error)
{
    if (!exists(root))
        return true;
    PatchJournal journal;
    if (!load(root, journal, error))
        return false;
    const File *last = journal.files.isEmpty() ? nullptr : &journal.files.constLast();
    if (last && !last->newMd5.isEmpty() && md5Of(journal.at(last->path)) == last->newMd5
        && FileOps::linkOrFolderInTheWay(root, last->path, true).isEmpty()) {
        // Every file is in: only the journal's removal was cut short.
        for (const File &file : qAsConst(journal.files))
            FileOps::removeSaveFileLeftovers(journal.at(file.path));
        if (!FileOps::removeFile(journal.at(fileName())))
            return setError(error, tr("Не удалось удалить журнал обновления игры"));
        FileOps::syncDirectory(root);
        return true;
    }
    return journal.undo(error);
}
