#include "mods/storelayout.h"

#include "core/digest.h"
#include "core/fileops.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace StoreLayout {

namespace {
// The path with every link resolved, also when its last parts do not exist yet: the nearest
// existing ancestor in its canonical form, the rest as written. Comparing the canonical root
// with the plain form of a folder still to be made would fail wherever the game folder, or a
// folder above it, is reached through a link. Empty when not even "/" resolves.
QString resolvedPath(const QString &path)
{
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    while (!QFileInfo::exists(existing)) {
        const int cut = existing.lastIndexOf(QLatin1Char('/'));
        if (cut < 0)
            return QString();
        missing.prepend(existing.mid(cut + 1));
        existing = cut == 0 ? QStringLiteral("/") : existing.left(cut);
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty())
        return QString();
    missing.prepend(canonical);
    return QDir::cleanPath(missing.join(QLatin1Char('/')));
}
} // namespace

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

    // A root that does not exist resolves to nothing: there is no managed tree to delete.
    const QString rootPath = QDir::cleanPath(QFileInfo(storageRoot).canonicalFilePath());
    if (rootPath.isEmpty())
        return false;
    const QString kindPath = resolvedPath(kindFolder);
    const QString targetPath = resolvedPath(target);
    if (!kindPath.startsWith(rootPath + QLatin1Char('/'), Qt::CaseInsensitive)
        || !targetPath.startsWith(kindPath + QLatin1Char('/'), Qt::CaseInsensitive))
        return false;

    if (!QFileInfo::exists(target))
        return true;
    return FileOps::removeTree(target);
}

} // namespace StoreLayout
