#include "mods/storelayout.h"

#include "core/digest.h"
#include "core/fileops.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace StoreLayout {

QString storageName(const QString &slug)
{
    return QString::fromLatin1(Digest::hexOf(Digest::Sha256, slug.toUtf8()));
}

bool isStorageName(const QString &name)
{
    // \z, not $: a name must not end in a line break either.
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9a-f]{64}\\z"));
    return pattern.match(name).hasMatch();
}

QString archiveDownloadName(const QString &slug)
{
    return QStringLiteral("download-%1.zip").arg(storageName(slug));
}

QString patchDownloadName(const QString &slug)
{
    return QStringLiteral("download-patch-%1.zip").arg(storageName(slug));
}

bool isDownloadName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("\\Adownload-(?:patch-)?[0-9a-f]{64}\\.zip\\z"));
    return pattern.match(name).hasMatch();
}

bool removeManagedTree(const QString &storageRoot, const QString &kind, const QString &storageName)
{
    if ((kind != kBackups && kind != kStaging && kind != kUpdateOld) || !isStorageName(storageName))
        return false;

    const QString kindFolder = QDir(storageRoot).filePath(kind);
    const QString target = QDir(kindFolder).filePath(storageName);
    if (QFileInfo(kindFolder).isSymLink() || QFileInfo(target).isSymLink())
        return false;

    const auto resolved = [](const QString &path) {
        const QFileInfo info(path);
        return QDir::cleanPath(info.exists() ? info.canonicalFilePath() : info.absoluteFilePath());
    };
    const QString rootPath = QDir::cleanPath(QFileInfo(storageRoot).canonicalFilePath());
    if (rootPath.isEmpty())
        return false;
    const QString kindPath = resolved(kindFolder);
    const QString targetPath = resolved(target);
    if (!kindPath.startsWith(rootPath + QLatin1Char('/'), Qt::CaseInsensitive)
        || !targetPath.startsWith(kindPath + QLatin1Char('/'), Qt::CaseInsensitive))
        return false;

    if (!QFileInfo::exists(target))
        return true;
    return FileOps::removeTree(target);
}

} // namespace StoreLayout
