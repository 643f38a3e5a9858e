// Local ZIP mods: an archive from the player's disk with no manifest and no catalog entry. The
// game root is found inside it, what lies below its Program and RESOURCE folders is unpacked
// into the staging folder and checked as a manifest with the local limits, and the staged
// files then go through the same plain or layered install as a catalog mod's.

#include "mods/mods.h"

#include "core/errorout.h"
#include "core/archivereader.h"
#include "core/fileops.h"
#include "core/pathrules.h"
#include "mods/gameroot.h"
#include "mods/storelayout.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QUuid>

namespace {
using FileOps::entryExists;
using StoreLayout::kBackups;
using StoreLayout::kStaging;
constexpr qint64 kArchiveLimit = 2147483648; // 2 GiB, the archive file itself
constexpr int kNameLimit = 120;
constexpr int kAuthorLimit = 120;
constexpr int kDescriptionLimit = 1000;

// One archive entry as the root search sees it.
struct LocalEntry
{
    qint64 index = 0;
    ArchiveReader::Entry entry;
    // The stored name with '\' read as '/', without leading "./" and one trailing '/'.
    QString name;
    QString folded;
    bool folder = false;
};
} // namespace

QString Mods::drawLocalSlug() const
{
    QString slug;
    do {
        slug = QStringLiteral("local_") + QUuid::createUuid().toString(QUuid::Id128);
    } while (installed.contains(slug) || m_catalog.contains(slug));
    return slug;
}

bool Mods::installLocalArchive(const QString &zipPath, const QString &name, const QString &author,
                               const QString &description, QString *slug, QString *error)
{
    if (slug)
        slug->clear();
    if (error)
        error->clear();
    if (!storeAvailable(error))
        return false;
    if (busy || suspended || !stateValid) {
        setError(error, tr("Операции с модами сейчас недоступны"));
        return false;
    }
    const QString trimmedName = name.trimmed();
    const QString trimmedAuthor = author.trimmed();
    const QString trimmedDescription = description.trimmed();
    if (trimmedName.isEmpty() || trimmedName.size() > kNameLimit || trimmedAuthor.isEmpty()
        || trimmedAuthor.size() > kAuthorLimit || trimmedDescription.isEmpty()
        || trimmedDescription.size() > kDescriptionLimit) {
        setError(error, tr("Укажите название, автора и описание (не более 1000 символов)"));
        return false;
    }
    // isFile() is false for a folder and for a pipe or device, whose reading could block.
    const QFileInfo archive(zipPath);
    if (!archive.isFile() || !archive.isReadable() || archive.size() < 1 || archive.size() > kArchiveLimit) {
        setError(error, tr("Локальный ZIP-архив недоступен или превышает 2 ГБ"));
        return false;
    }

    const QString newSlug = drawLocalSlug();
    const QString storageName = modStorageName(newSlug);
    // Folders of the store that this call creates go again when it fails, so that a refused
    // archive leaves the store exactly as it found it.
    const bool stagingExisted = entryExists(statePath(kStaging));
    const bool backupsExisted = entryExists(statePath(kBackups));
    busy = true;
    emit operationStatus(tr("Проверка локального архива…"));

    QList<FileRecord> records;
    QString message;
    qint64 needed = 0;
    // A write that failed for want of room fails the install with a message that says so,
    // whichever step it hit.
    FileOps::NoSpaceWatch space;
    const FolderChecks folderChecks(*this);
    bool installedNow = stageLocalArchive(zipPath, newSlug, &records, &message, &needed);
    if (installedNow) {
        const QJsonObject entry {{QStringLiteral("source"), QStringLiteral("local")},
                                 {QStringLiteral("name"), trimmedName},
                                 {QStringLiteral("author"), trimmedAuthor},
                                 {QStringLiteral("description"), trimmedDescription},
                                 {QStringLiteral("version"), QStringLiteral("unknown")},
                                 {QStringLiteral("game_version"), QStringLiteral("unknown")}};
        installedNow = applyInstall(newSlug, entry, records, &message);
    }

    StoreLayout::removeManagedTree(storageRoot, kStaging, storageName);
    if (!stagingExisted && QFileInfo(statePath(kStaging)).isDir())
        FileOps::removeEmptyDir(statePath(kStaging));
    if (!installedNow) {
        if (space.ranOut())
            message = noSpaceMessage(needed);
        if (message.isEmpty())
            message = tr("Не удалось установить локальный мод");
        if (journalExists()) {
            // The backups are what the next start restores the replaced game files from.
            markStateInvalid(message);
        } else {
            StoreLayout::removeManagedTree(storageRoot, kBackups, storageName);
            if (!backupsExisted && QFileInfo(statePath(kBackups)).isDir())
                FileOps::removeEmptyDir(statePath(kBackups));
        }
        busy = false;
        setError(error, message);
        return false;
    }

    busy = false;
    if (slug)
        *slug = newSlug;
    emit installedChanged();
    emit operationStatus(tr("Локальный мод установлен"));
    return true;
}

bool Mods::stageLocalArchive(const QString &zipPath, const QString &slug, QList<FileRecord> *files,
                             QString *error, qint64 *needed) const
{
    ArchiveReader reader;
    if (!reader.open(zipPath)) {
        // A file that opens but holds no ZIP directory is a damaged archive, not a missing one.
        setError(error,
                 reader.failure() == ArchiveReader::Failure::NotAnArchive
                         || reader.failure() == ArchiveReader::Failure::Inconsistent
                     ? tr("Архив повреждён или в выбранной папке Program/RESOURCE нет файлов")
                     : tr("Не удалось открыть локальный ZIP-архив"));
        return false;
    }

    const qint64 count = reader.count();
    QList<LocalEntry> entries;
    entries.reserve(int(qMin<qint64>(count, 1 << 20)));
    QSet<QString> archiveFolders;
    for (qint64 i = 0; i < count; ++i) {
        LocalEntry local;
        local.index = i;
        local.entry = reader.entry(i);
        local.name = local.entry.name;
        local.name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        while (local.name.startsWith(QLatin1String("./")))
            local.name.remove(0, 2);
        if (local.name.endsWith(QLatin1Char('/')))
            local.name.chop(1);
        local.folded = local.name.toCaseFolded();
        forEachFolderAbove(local.folded, [&](const QString &folder) {
            if (archiveFolders.contains(folder))
                return false; // its ancestors are in already
            archiveFolders.insert(folder);
            return true;
        });
        entries.append(local);
    }

    QList<ArchivePath> paths;
    paths.reserve(entries.size());
    for (LocalEntry &local : entries) {
        const QString &stored = local.entry.name;
        local.folder = local.entry.kind == ArchiveReader::Kind::Folder || stored.endsWith(QLatin1Char('/'))
            || stored.endsWith(QLatin1Char('\\'))
            || (local.entry.size == 0 && archiveFolders.contains(local.folded));
        if (local.folder && (local.name.isEmpty() || local.name == QLatin1String(".")))
            continue;
        if (!safeRelativePath(local.name) || containsControlCharacter(local.name)
            || local.entry.kind == ArchiveReader::Kind::SymbolicLink
            || local.entry.kind == ArchiveReader::Kind::Other) {
            setError(error, tr("Недопустимая запись в архиве: %1").arg(stored));
            return false;
        }
        if (!local.folder && archiveFolders.contains(local.folded)) {
            setError(error, tr("Файл и папка пересекаются: %1").arg(local.name));
            return false;
        }
        paths.append({local.folded, local.folder});
    }

    GameRoot root;
    const GameRootSearch search = findGameRoot(paths, &root);
    if (search == GameRootSearch::NotFound) {
        setError(error, tr("В архиве не найдена папка Program или RESOURCE"));
        return false;
    }
    if (search == GameRootSearch::Ambiguous) {
        setError(error,
                 tr("В архиве несколько подходящих папок Program/RESOURCE; выберите однозначный архив"));
        return false;
    }

    // The game's own spelling of its two folders; a second spelling or a link would leave it
    // open where the files really land.
    QHash<int, QString> gameFolders;
    const QFileInfoList gameEntries =
        QDir(gameDir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &info : gameEntries) {
        const int folder = GameRoot::folderOf(info.fileName());
        if (folder == 0)
            continue;
        if (info.isSymLink() || gameFolders.contains(folder)) {
            setError(error, tr("Папка игры Program/RESOURCE неоднозначна или является ссылкой"));
            return false;
        }
        gameFolders.insert(folder, info.fileName());
    }
    for (const int folder : {GameRoot::Program, GameRoot::Resource}) {
        if ((root.folders & folder) && !gameFolders.contains(folder)) {
            setError(error,
                     tr("В папке игры отсутствует папка %1")
                         .arg(folder == GameRoot::Program ? QStringLiteral("program")
                                                          : QStringLiteral("resource")));
            return false;
        }
    }

    // Every entry to unpack is checked, its name, size and target, before a byte is unpacked:
    // a refusal then costs nothing, and the room the files need is known.
    struct Unpack
    {
        const LocalEntry *local;
        QString target;
    };
    const int rootDepth = root.parts.size();
    QList<Unpack> unpacks;
    QList<qint64> sizes;
    QSet<QString> produced;
    FolderListings listings;
    qint64 total = 0;
    for (const LocalEntry &local : qAsConst(entries)) {
        if (local.name.isEmpty() || local.name == QLatin1String("."))
            continue;
        const QStringList parts = local.name.split(QLatin1Char('/'));
        if (parts.size() <= rootDepth || local.folded.split(QLatin1Char('/')).mid(0, rootDepth) != root.parts)
            continue;
        const int folder = GameRoot::folderOf(parts.at(rootDepth));
        if (!(root.folders & folder))
            continue;
        if (parts.size() == rootDepth + 1) {
            if (!local.folder) {
                setError(error, tr("Ожидалась папка, но найден файл: %1").arg(local.name));
                return false;
            }
            continue;
        }
        if (local.folder)
            continue; // folders come into being as parents of the files

        // The reader never hands on more than the declared size, so checking it before
        // inflating also bounds what is really unpacked.
        const qint64 size = local.entry.size;
        if (size > localLimits.file || total + size > localLimits.total) {
            setError(error, tr("Локальный мод превышает допустимый размер: %1").arg(local.name));
            return false;
        }
        const QString target = gamePathWithExistingCase(gameFolders.value(folder) + QLatin1Char('/')
                                                            + parts.mid(rootDepth + 1).join(QLatin1Char('/')),
                                                        error, &listings);
        if (target.isEmpty())
            return false;
        const QString foldedTarget = target.toCaseFolded();
        if (produced.contains(foldedTarget)) {
            setError(error, tr("Повтор файла в локальном моде: %1").arg(target));
            return false;
        }
        if (!safeGameTarget(target, error) || !unpackable(local.entry.method, local.entry.encrypted, local.name, error))
            return false;
        unpacks.append({&local, target});
        sizes.append(size);
        produced.insert(foldedTarget);
        total += size;
    }
    const qint64 room = spaceNeeded(sizes);
    if (needed)
        *needed = room;
    if (!unpacks.isEmpty() && !roomFor(room, error))
        return false;

    const QString stagingFolder = stagingPath(slug);
    if (QFileInfo(statePath(kStaging)).isSymLink() || QFileInfo(stagingFolder).isSymLink()
        || !StoreLayout::removeManagedTree(storageRoot, kStaging, modStorageName(slug))
        || !FileOps::makePath(stagingFolder)) {
        setError(error, tr("Не удалось подготовить временную папку локального мода"));
        return false;
    }
    QList<FileRecord> records;
    for (const Unpack &unpack : qAsConst(unpacks)) {
        const QString staged = QDir(stagingFolder).filePath(unpack.target);
        QByteArray digest;
        if (!FileOps::makePath(QFileInfo(staged).absolutePath())
            || !reader.extract(unpack.local->index, staged, &digest)) {
            setError(error, tr("Не удалось распаковать файл: %1").arg(unpack.local->name));
            return false;
        }
        FileRecord record;
        record.path = unpack.target;
        record.hash = QString::fromLatin1(digest);
        record.size = unpack.local->entry.size;
        records.append(record);
    }
    if (records.isEmpty()) {
        setError(error, tr("Архив повреждён или в выбранной папке Program/RESOURCE нет файлов"));
        return false;
    }

    // The same rules as a catalog mod's manifest: paths, local limits, and no file of this
    // mod inside another mod's file or the reverse.
    const QJsonObject manifest {{QStringLiteral("mod_slug"), slug},
                                {QStringLiteral("files"), filesToJson(records)}};
    QList<FileRecord> scratch;
    if (!validateManifest(slug, manifest, &scratch, error, true))
        return false;
    if (files)
        files->append(records);
    return true;
}
