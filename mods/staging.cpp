// The two steps between a downloaded archive and the game folder: the mod manifest is
// checked and turned into file records, then the archive is unpacked into the mod's staging
// folder only as far as it matches those records entry for entry, byte for byte.

#include "mods/mods.h"

#include "core/errorout.h"
#include "core/archivereader.h"
#include "core/fileops.h"
#include "core/pathrules.h"
#include "mods/storelayout.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace {
using StoreLayout::kStaging;
constexpr qint64 kCatalogFileLimit = 134217728; // 128 MiB
constexpr qint64 kCatalogTotalLimit = 1048576000; // 1000 MiB
constexpr qint64 kLocalFileLimit = 536870912; // 512 MiB
constexpr qint64 kLocalTotalLimit = 2147483648; // 2 GiB

QString withoutTrailingSlash(const QString &name)
{
    return name.endsWith(QLatin1Char('/')) ? name.chopped(1) : name;
}
} // namespace

QString Mods::stagingPath(const QString &slug, const QString &path) const
{
    const QString folder = statePath(kStaging + QLatin1Char('/') + modStorageName(slug));
    return path.isEmpty() ? folder : QDir(folder).filePath(path);
}

bool Mods::validateManifest(const QString &slug, const QJsonObject &manifest, QList<FileRecord> *files,
                            QString *error, bool local) const
{
    const QJsonValue entries = manifest.value(QLatin1String("files"));
    if (manifest.value(QLatin1String("mod_slug")).toString() != slug || !entries.isArray()) {
        setError(error, tr("Манифест не соответствует выбранному моду"));
        return false;
    }
    if (entries.toArray().isEmpty()) {
        setError(error, tr("Архив мода пуст"));
        return false;
    }

    QList<FileRecord> scratch;
    QList<FileRecord> &records = files ? *files : scratch;
    const int firstRecord = records.size();
    const qint64 fileLimit = local ? kLocalFileLimit : kCatalogFileLimit;
    const qint64 totalLimit = local ? kLocalTotalLimit : kCatalogTotalLimit;
    static const QRegularExpression hashPattern(QStringLiteral("^[0-9a-f]{64}$"));
    QSet<QString> manifestPaths;
    qint64 total = 0;

    const QJsonArray array = entries.toArray();
    for (const QJsonValue &value : array) {
        const QJsonObject entry = value.toObject();
        const QString path = entry.value(QLatin1String("path")).toString();
        const QString hash = entry.value(QLatin1String("hash")).toString().toLower();
        const QJsonValue sizeValue = entry.value(QLatin1String("size"));
        // The size stays a double until it is known to lie within the limits: 1e300 or -1e300
        // have no 64-bit integer form.
        const double size = sizeValue.isDouble() ? std::trunc(sizeValue.toDouble()) : -1.0;

        if (!safeRelativePath(path) || containsControlCharacter(path)) {
            setError(error, tr("Недопустимый файл в манифесте: %1").arg(path));
            return false;
        }
        if (!safeGameTarget(path, error))
            return false;
        if (!hashPattern.match(hash).hasMatch() || !(size >= 0) || size > double(fileLimit)
            || total + qint64(size) > totalLimit) {
            setError(error, tr("Недопустимый файл в манифесте: %1").arg(path));
            return false;
        }
        const QString folded = path.toCaseFolded();
        if (manifestPaths.contains(folded)) {
            setError(error, tr("Повтор файла в манифесте: %1").arg(path));
            return false;
        }
        manifestPaths.insert(folded);
        FileRecord record;
        record.path = path;
        record.hash = hash;
        record.size = qint64(size);
        records.append(record);
        total += record.size;
    }

    // A path that is a file of the manifest must not be a folder of it as well.
    QSet<QString> manifestFolders;
    for (int i = firstRecord; i < records.size(); ++i) {
        const QStringList parents = parentFolders(records.at(i).path.toCaseFolded());
        for (const QString &parent : parents) {
            if (manifestPaths.contains(parent)) {
                setError(error, tr("Файл и папка пересекаются: %1").arg(records.at(i).path));
                return false;
            }
            manifestFolders.insert(parent);
        }
    }

    // Another mod's file may be shared (the layered change merges it) but never be a folder
    // of this mod, nor lie below one of this mod's files. The index answers whether one does;
    // only then are the other mods' records read, to name the first such file.
    bool clash = false;
    for (auto folder = manifestFolders.cbegin(); !clash && folder != manifestFolders.cend(); ++folder)
        clash = installed.hasFileAt(*folder, slug);
    for (auto path = manifestPaths.cbegin(); !clash && path != manifestPaths.cend(); ++path)
        clash = installed.hasFileBelow(*path, slug);
    if (!clash)
        return true;
    const QStringList others = installed.keys();
    for (const QString &other : others) {
        if (other == slug)
            continue;
        const QList<FileRecord> otherFiles = installedFiles(other);
        for (const FileRecord &otherFile : otherFiles) {
            const QString folded = otherFile.path.toCaseFolded();
            bool overlaps = manifestFolders.contains(folded);
            const QStringList parents = parentFolders(folded);
            for (int i = 0; !overlaps && i < parents.size(); ++i)
                overlaps = manifestPaths.contains(parents.at(i));
            if (overlaps) {
                const QString message = language == QLatin1String("en")
                    ? QStringLiteral("File %1 is already used by mod %2")
                    : QStringLiteral("Файл %1 уже занят модом %2");
                setError(error, message.arg(otherFile.path, displayName(other)));
                return false;
            }
        }
    }
    return true;
}

bool Mods::stageArchive(const QString &zipPath, const QString &slug, const QList<FileRecord> &files,
                        QString *error) const
{
    QHash<QString, int> recordIndex;
    for (int i = 0; i < files.size(); ++i)
        recordIndex.insert(files.at(i).path.toCaseFolded(), i);

    const QString storageName = modStorageName(slug);
    const QString folder = stagingPath(slug);
    if (QFileInfo(statePath(kStaging)).isSymLink() || QFileInfo(folder).isSymLink()) {
        setError(error, tr("Временная папка мода является ссылкой"));
        return false;
    }
    if (!StoreLayout::removeManagedTree(storageRoot, kStaging, storageName)) {
        setError(error, tr("Не удалось очистить временную папку мода"));
        return false;
    }
    if (!FileOps::makePath(folder)) {
        setError(error, tr("Не удалось создать временную папку мода"));
        return false;
    }
    ArchiveReader reader;
    if (!reader.open(zipPath)) {
        setError(error, tr("Повреждён ZIP-архив мода"));
        return false;
    }

    // Every folder that some entry lies in: a file entry of that name would turn a folder
    // into a file (or, on a case-insensitive disk, into two spellings of one entry).
    const qint64 count = reader.count();
    QSet<QString> archiveFolders;
    for (qint64 i = 0; i < count; ++i) {
        const QStringList parents = parentFolders(withoutTrailingSlash(reader.entry(i).name).toCaseFolded());
        for (const QString &parent : parents) {
            if (archiveFolders.contains(parent))
                break; // its ancestors are in already
            archiveFolders.insert(parent);
        }
    }

    QSet<QString> staged;
    for (qint64 i = 0; i < count; ++i) {
        const ArchiveReader::Entry entry = reader.entry(i);
        const QString name = withoutTrailingSlash(entry.name);
        if (!safeRelativePath(name) || entry.kind == ArchiveReader::Kind::SymbolicLink
            || entry.kind == ArchiveReader::Kind::Other) {
            setError(error, tr("Недопустимая запись в архиве: %1").arg(entry.name));
            return false;
        }
        const QString folded = name.toCaseFolded();
        const auto record = recordIndex.constFind(folded);
        const bool inManifest = record != recordIndex.cend();
        const bool isFolder = entry.kind == ArchiveReader::Kind::Folder
            || entry.name.endsWith(QLatin1Char('/')) || (entry.size == 0 && !inManifest);
        if (isFolder) {
            if (inManifest) {
                setError(error, tr("Файл и папка пересекаются: %1").arg(name));
                return false;
            }
            continue; // folders come into being as parents of the files
        }
        if (archiveFolders.contains(folded)) {
            setError(error, tr("Файл и папка пересекаются: %1").arg(name));
            return false;
        }
        // The declared size is compared before a byte is inflated.
        if (!inManifest || staged.contains(folded) || name != files.at(*record).path
            || entry.size != files.at(*record).size) {
            setError(error, tr("Архив не совпадает с манифестом: %1").arg(name));
            return false;
        }
        if (!unpackable(entry.method, entry.encrypted, name, error))
            return false;
        // A record without a proper digest verifies nothing: it fails like a wrong one.
        const QByteArray expected = files.at(*record).hash.toLatin1();
        const QString target = QDir(folder).filePath(name);
        if (expected.size() != 64 || !FileOps::makePath(QFileInfo(target).absolutePath())
            || !reader.extract(i, target, nullptr, expected)) {
            setError(error, tr("Ошибка проверки файла архива: %1").arg(name));
            return false;
        }
        staged.insert(folded);
    }

    if (staged.size() != files.size()) {
        setError(error, tr("Архив содержит не все файлы мода"));
        return false;
    }
    return true;
}
