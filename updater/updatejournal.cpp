#include "updater/updatejournal.h"

#include "core/digest.h"
#include "core/gamelayout.h"
#include "updater/updatearchive.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {
// The most a journal of ours can need: one record per file of an update archive.
constexpr qint64 kJournalCap = 64 * 1024 * 1024;
} // namespace

namespace UpdateJournal {

bool fail(QString *error, const QString &text)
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

bool exists(const QString &root, const QString &name)
{
    return FileOps::entryExists(GameLayout::path(root, name));
}

bool read(const QString &root, const QString &name, QJsonObject *object)
{
    QFile file(GameLayout::path(root, name));
    if (QFileInfo(file.fileName()).isSymLink() || !file.open(QIODevice::ReadOnly)
        || file.size() > kJournalCap)
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kJournalCap));
    *object = document.object();
    return document.isObject();
}

bool write(const QString &root, const QString &name, const QJsonObject &journal)
{
    // The journal's entry must be durable before the first file it speaks of changes, or a
    // power cut could leave changed files and nothing that says how to take them back.
    return FileOps::writeBytes(GameLayout::path(root, name), QJsonDocument(journal).toJson(QJsonDocument::Indented))
        && FileOps::syncDirectory(root);
}

void removeMadeFolders(const QString &root, const QStringList &folders)
{
    for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder) {
        const QString path = GameLayout::path(root, *folder);
        const QFileInfo info(path);
        if (info.isDir() && !info.isSymLink())
            FileOps::removeEmptyDir(path);
    }
}

bool close(const QString &root, const QString &name, const QStringList &paths,
           FileOps::ChangedFolders *changed)
{
    for (const QString &path : paths)
        FileOps::removeSaveFileLeftovers(GameLayout::path(root, path));
    if (changed)
        changed->sync();
    if (!FileOps::removeFile(GameLayout::path(root, name)))
        return false;
    FileOps::syncDirectory(root);
    return true;
}

} // namespace UpdateJournal
