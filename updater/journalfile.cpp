/*
 * Keeps the JSON record of an update in progress, and checks the paths and digests such a record
 * holds. Both writing and removing the record are followed by a sync of the working folder,
 * because the file's entry there changes too.
 */
#include "updater/journalfile.h"

#include "core/digest.h"
#include "core/fileops.h"
#include "updater/updatearchive.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {
const QString kWorkingFolder = QStringLiteral(".");
// The most a journal of ours can need: one record per file of an update archive.
constexpr qint64 kJournalCap = 64 * 1024 * 1024;
} // namespace

namespace JournalFile {

bool setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

bool isDigest(const QByteArray &value)
{
    // \A and \z instead of ^ and $: a $ would also accept a newline after the 32nd digit.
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

bool write(const QString &fileName, const QJsonObject &journal)
{
    return FileOps::writeBytes(fileName, QJsonDocument(journal).toJson(QJsonDocument::Indented))
        && FileOps::syncDirectory(kWorkingFolder);
}

bool read(const QString &fileName, QJsonObject &journal)
{
    QFile file(fileName);
    if (QFileInfo(fileName).isSymLink() || !file.open(QIODevice::ReadOnly) || file.size() > kJournalCap)
        return false;
    // The read is bounded as well, should the file grow after the size check. Content that is no
    // object leaves `journal` empty, while the refusals above leave it untouched.
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kJournalCap));
    journal = document.object();
    return document.isObject();
}

void removeEmptyFolders(const QStringList &folders)
{
    // Walked backwards: from "a", "a/b" the inner folder goes first, so that "a" can be empty in
    // its turn.
    for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder) {
        const QFileInfo info(*folder);
        if (info.isDir() && !info.isSymLink())
            FileOps::removeEmptyDir(*folder);
    }
}

bool remove(const QString &fileName, QString *error, const QString &failure)
{
    if (!FileOps::removeFile(fileName))
        return setError(error, failure);
    FileOps::syncDirectory(kWorkingFolder);
    return true;
}

} // namespace JournalFile
