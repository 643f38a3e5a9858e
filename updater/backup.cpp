#include "updater/updater.h"

#include "core/digest.h"
#include "core/fileops.h"

bool Updater::backUpFiles(const QString &folder, const QList<QFileInfo> &files,
                          const QHash<QString, QByteArray> &md5ByPath, QString *failedPath)
{
    const auto fail = [failedPath](const QString &path) {
        if (failedPath)
            *failedPath = path;
        return false;
    };
    // A link in place of the folder goes alone, never what it points to; the backup is then
    // made in a folder of our own.
    if (!FileOps::removeTree(folder) || !FileOps::makePath(folder))
        return fail(folder);
    for (const QFileInfo &file : files) {
        const QString relative = file.filePath();
        Digest digest(Digest::Md5);
        FileOps::CopyOptions options;
        options.makeFolder = true;
        options.digest = &digest;
        if (FileOps::copyInChunks(file.absoluteFilePath(), folder + QLatin1Char('/') + relative, options)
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
