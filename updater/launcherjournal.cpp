#include "updater/launcherjournal.h"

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

bool isUpdatePath(const QString &path)
{
    return !path.isEmpty() && UpdateArchive::normalisedPath(path) == path;
}

QByteArray md5Of(const QString &path)
{
    return Digest::hexOfFile(Digest::Md5, path);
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
    return FileOps::entryExists(GameLayout::path(root, fileName()));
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
        if (!file.newMd5.isEmpty())
            record.insert(QStringLiteral("new_md5"), QString::fromLatin1(file.newMd5));
        fileArray.append(record);
    }
    const QJsonObject journal {
        {QStringLiteral("phase"), replacing ? QStringLiteral("replacing") : QStringLiteral("staging")},
        {QStringLiteral("files"), fileArray},
        {QStringLiteral("folders"), QJsonArray::fromStringList(folders)}};
    return FileOps::writeBytes(at(fileName()), QJsonDocument(journal).toJson(QJsonDocument::Indented))
        && FileOps::syncDirectory(root);
}

bool LauncherJournal::load(const QString &root, LauncherJournal &journal, QString *error)
{
    journal = LauncherJournal();
    journal.root = root;
    const QString damaged = tr("Повреждён журнал обновления лаунчера");
    QFile file(journal.at(fileName()));
    if (QFileInfo(file.fileName()).isSymLink() || !file.open(QIODevice::ReadOnly)
        || file.size() > kJournalCap)
        return setError(error, damaged);
    const QJsonObject object = QJsonDocument::fromJson(file.read(kJournalCap)).object();
    const QString phase = object.value(QLatin1String("phase")).toString();
    if (phase != QLatin1String("staging") && phase != QLatin1String("replacing"))
        return setError(error, damaged);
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
            return setError(error, damaged);
        journal.files.append(entry);
    }
    for (const QJsonValue &value : object.value(QLatin1String("folders")).toArray()) {
        if (!isUpdatePath(value.toString()))
            return setError(error, damaged);
        journal.folders.append(value.toString());
    }
    if (journal.files.isEmpty())
        return setError(error, damaged);
    return true;
}

bool LauncherJournal::undo(QString *error) const
{
    FileOps::ChangedFolders changed;
    for (auto file = files.crbegin(); file != files.crend(); ++file) {
        const QString staged = at(stagedPath(file->path));
        const QString old = at(oldPath(file->path));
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
        if (!undone)
            return setError(error, tr("Не удалось отменить обновление лаунчера: %1").arg(file->path));
    }
    for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder) {
        const QFileInfo info(at(*folder));
        if (info.isDir() && !info.isSymLink())
            FileOps::removeEmptyDir(at(*folder));
    }
    for (const File &file : files) {
        for (const QString &path : {file.path, stagedPath(file.path), oldPath(file.path)})
            FileOps::removeSaveFileLeftovers(at(path));
    }
    changed.sync();
    if (!FileOps::removeFile(at(fileName())))
        return setError(error, tr("Не удалось удалить журнал обновления лаунчера"));
    FileOps::syncDirectory(root);
    return true;
}

bool LauncherJournal::finish(QString *error) const
{
    for (const File &file : files) {
        const QString staged = at(stagedPath(file.path));
        const bool complete =
            FileOps::entryExists(staged) ? md5Of(staged) == file.newMd5 : md5Of(at(file.path)) == file.newMd5;
        if (!complete || !FileOps::linkOrFolderInTheWay(root, file.path, true).isEmpty())
            return undo(error);
    }
    FileOps::ChangedFolders changed;
    for (const File &file : files) {
        const QString staged = at(stagedPath(file.path));
        if (FileOps::entryExists(staged) && !FileOps::rename(staged, at(file.path)))
            return setError(error, tr("Не удалось завершить обновление лаунчера: %1").arg(file.path));
    }
    for (const File &file : files) {
        for (const QString &path : {file.path, stagedPath(file.path), oldPath(file.path)})
            FileOps::removeSaveFileLeftovers(at(path));
    }
    changed.sync();
    if (!FileOps::removeFile(at(fileName())))
        return setError(error, tr("Не удалось удалить журнал обновления лаунчера"));
    FileOps::syncDirectory(root);
    return true;
}

bool LauncherJournal::settle(const QString &root, QString *error)
{
    if (!exists(root))
        return true;
    LauncherJournal journal;
    if (!load(root, journal, error))
        return false;
    return journal.replacing ? journal.finish(error) : journal.undo(error);
}
