// The merge step of the layered change: the owners' versions of one layered path combined
// line by line against the base, the merged text stored as an object, and a failed merge
// recorded as a conflict for the compatibility-patch road.

#include "mods/mods.h"

#include "core/digest.h"
#include "core/fileops.h"
#include "mods/linemerge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// The first MergeLimits::readBytes bytes of a stored object: a longer file then shows as too
// long to merge without being read whole.
bool readObjectHead(const QString &path, QByteArray *bytes)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.read(MergeLimits::readBytes);
    return file.error() == QFileDevice::NoError;
}
} // namespace

bool Mods::mergeLayerVersions(const QString &layerPath, const QString &key, const QString &baseHash,
                              const QStringList &versionHashes, const QStringList &owners,
                              const QString &slug, QString *effectiveHash, QString *error)
{
    QStringList otherNames;
    for (const QString &owner : owners) {
        if (owner != slug)
            otherNames.append(displayName(owner));
    }
    const QString names = otherNames.join(QStringLiteral("», «"));
    // The compatibility-patch road looks for a patch for exactly the paths recorded here, so
    // the key goes in whether or not the caller wants the message.
    auto conflict = [&](const QString &message) {
        conflictPaths.insert(key);
        if (error)
            *error = message;
        return false;
    };

    if (baseHash.isEmpty() || !textExtensions().contains(QFileInfo(layerPath).suffix().toLower()))
        return conflict(tr("Нельзя автоматически объединить файл %1 с модами «%2»").arg(layerPath, names));

    QByteArray base;
    if (!readObjectHead(objectPath(baseHash), &base))
        return false;
    QList<QByteArray> versions;
    for (const QString &hash : versionHashes) {
        QByteArray version;
        if (!readObjectHead(objectPath(hash), &version))
            return false;
        versions.append(version);
    }

    QByteArray merged;
    QString symbol;
    if (!mergeRawText(base, versions, &merged, layerPath, &symbol)) {
        if (!symbol.isEmpty())
            return conflict(tr("Функция или константа %1 в файле %2 изменена также модами «%3». Совместная "
                               "установка невозможна без патча совместимости.")
                                .arg(symbol, layerPath, names));
        return conflict(tr("Правки файла %1 пересекаются с модами «%2». Совместная установка невозможна без "
                           "патча совместимости.")
                            .arg(layerPath, names));
    }

    const QString digest = QString::fromLatin1(Digest::hexOf(Digest::Sha256, merged));
    const QString object = objectPath(digest);
    const QString objectsFolder = QFileInfo(object).absolutePath();
    // Objects are immutable: one that exists already must hold exactly these bytes. A link in
    // the store would carry the write somewhere else, so the store refuses one here as well.
    const bool linked = QFileInfo(objectsFolder).isSymLink() || QFileInfo(object).isSymLink();
    if (!linked && QFileInfo::exists(object)) {
        if (sha256File(object) != digest.toLatin1())
            return false;
    } else if (linked || !FileOps::makePath(objectsFolder) || !FileOps::writeBytes(object, merged)) {
        if (error)
            *error = tr("Не удалось сохранить объединённый файл %1").arg(layerPath);
        return false;
    }
    if (effectiveHash)
        *effectiveHash = digest;
    return true;
}
