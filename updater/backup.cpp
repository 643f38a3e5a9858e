#include "updater/updater.h"

#include "core/archivereader.h"
#include "core/digest.h"
#include "core/fileops.h"
#include "core/gamelayout.h"
#include "updater/updatearchive.h"

#include <QCoreApplication>

bool Updater::backUpFiles(const QString &root, const QString &folder, const QList<QFileInfo> &files,
                          const QHash<QString, QByteArray> &md5ByPath, QString *failedPath)
{
    const auto fail = [failedPath](const QString &path) {
        if (failedPath)
            *failedPath = path;
        return false;
    };
    // A link in place of the folder goes alone, never what it points to; the backup is then
    // made in a folder of our own.
    const QString backup = GameLayout::path(root, folder);
    if (!FileOps::removeTree(backup) || !FileOps::makePath(backup))
        return fail(folder);
    for (const QFileInfo &file : files) {
        const QString relative = file.filePath();
        Digest digest(Digest::Md5);
        FileOps::CopyOptions options;
        options.makeFolder = true;
        options.digest = &digest;
        if (FileOps::copyInChunks(GameLayout::path(root, relative), backup + QLatin1Char('/') + relative,
                                  options)
            != FileOps::CopyFailure::None)
            return fail(relative);
        // The copy must hold what was judged changed: the only copy of a file the update is
        // about to overwrite.
        const QByteArray expected = md5ByPath.value(relative);
        if (!expected.isEmpty() && digest.hexResult() != expected)
            return fail(relative);
    }
    return true;
}

void Updater::beginBackupScan(Log log, int entries)
{
    report(log, tr("Обновление загружено успешно"));
    report(log, tr("Создание резервной копии"));
    setProgressFormat(tr("Создание резервной копии"));
    setProgress(0, entries);
}

bool Updater::changedOnDisk(const QString &existing, const QString &newCopy, QByteArray &oldMd5,
                            QByteArray &newMd5)
{
    oldMd5 = Digest::hexOfFile(Digest::Md5, existing);
    newMd5 = Digest::hexOfFile(Digest::Md5, newCopy);
    return oldMd5.isEmpty() || oldMd5 != newMd5;
}

bool Updater::scanEntries(const ArchiveReader &reader,
                          const std::function<bool(const ArchiveReader::Entry &entry, const QString &path)> &visit)
{
    const qint64 count = reader.count();
    for (qint64 index = 0; index < count; ++index) {
        // The window stays live during a long scan, and a close request can end it.
        QCoreApplication::processEvents();
        if (cancelled)
            return false;
        const ArchiveReader::Entry entry = reader.entry(index);
        QString path;
        UpdateArchive::isAcceptedEntry(entry, &path);
        if (!visit(entry, path))
            return false;
        stepProgress();
    }
    return true;
}
