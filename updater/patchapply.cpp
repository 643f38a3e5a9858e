#include "updater/updater.h"

#include "core/archivereader.h"
#include "core/digest.h"
#include "core/existingcase.h"
#include "core/fileops.h"
#include "core/gamelayout.h"
#include "ui/marineui.h"
#include "updater/patchjournal.h"
#include "updater/updatearchive.h"
#include "updater/updateservice.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProgressBar>

#include <algorithm>

namespace {
const QString &kTempFolder = GameLayout::kPatchUnpackFolder;
// The game reads its version from here, and so does the launcher at its next start. Written
// last, a patch cut short still reads as the old version until the next start has taken it
// back whole, and is offered again.
const QString &kVersionHeader = GameLayout::kVersionHeader;

constexpr QFileDevice::Permissions kNewFileMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// One file of the patch, from the backup scan to its copy.
struct PatchFile
{
    QString entryPath; // as the archive names it, below the temporary folder
    QString gamePath; // the same file in the game folder, spelled as the game folder spells it
    bool existed = false;
    // Taken once by the scan, when the game has the file; the copy phase decides by them.
    QByteArray newMd5;
    QByteArray oldMd5;

    bool changed() const { return !existed || newMd5 != oldMd5; }
};

bool isVersionHeader(const PatchFile &file)
{
    return file.entryPath.compare(kVersionHeader, Qt::CaseInsensitive) == 0;
}

bool allExtracted(const QString &temporaryFolder, const QStringList &files)
{
    return std::all_of(files.cbegin(), files.cend(), [&temporaryFolder](const QString &path) {
        const QFileInfo extracted(temporaryFolder + QLatin1Char('/') + path);
        return extracted.isFile() && !extracted.isSymLink();
    });
}

// Every folder below the source, by its path relative to the source, parents before their
// children; links are not followed.
QStringList foldersBelow(const QString &source)
{
    const QString from = QDir::cleanPath(source);
    QStringList folders;
    QDirIterator found(from, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (found.hasNext()) {
        const QString path = found.next();
        // Only the leading source folder goes: an inner folder may have the same name.
        if (!found.fileInfo().isSymLink())
            folders.append(path.mid(from.size() + 1));
    }
    folders.sort();
    return folders;
}

// The folders copyFolders is about to make below the game folder, as it will spell them,
// parents first: for the journal, before the first of them exists.
QStringList missingFolders(const QString &gameRoot, const QString &source, FolderListings listings)
{
    QStringList missing;
    for (const QString &relative : foldersBelow(source)) {
        bool ambiguous = false;
        const QString spelled = pathWithExistingCase(gameRoot, relative, &ambiguous, &listings, true);
        if (!ambiguous && !FileOps::entryExists(GameLayout::path(gameRoot, spelled)))
            missing.append(spelled);
    }
    return missing;
}

// The journal's record of the files a patch writes, in the order it writes them. The last
// one's new digest is what tells a later start that the patch got through.
PatchJournal journalOf(const QString &gameRoot, const QString &temporaryFolder, const QList<PatchFile> &patch,
                       const QStringList &folders)
{
    PatchJournal journal;
    journal.root = gameRoot;
    journal.folders = folders;
    for (const PatchFile &file : patch) {
        if (file.changed())
            journal.files.append({file.gamePath, file.existed, file.oldMd5, file.newMd5});
    }
    if (!journal.files.isEmpty() && journal.files.constLast().newMd5.isEmpty()) {
        const auto last = std::find_if(patch.crbegin(), patch.crend(),
                                       [](const PatchFile &file) { return file.changed(); });
        journal.files.last().newMd5 =
            Digest::hexOfFile(Digest::Md5, temporaryFolder + QLatin1Char('/') + last->entryPath);
    }
    return journal;
}
} // namespace

bool Updater::parseFixFiles()
{
    if (cancelled || !gameTextWidget || !gameProgressWidget || downloadedFilePath.isEmpty())
        return false;
    // The archive lies where the driver downloaded it, under a name of the driver's; no
    // header names a local file. Every exit from here on takes it away.
    const QString archivePath = downloadedFilePath;
    const auto refuseWithBox = [&archivePath](const QString &text) {
        FileOps::removeFile(archivePath);
        MarineUi::plainMessage(nullptr, QMessageBox::Critical, tr("Ошибка обновления"), text);
        return false;
    };
    // A patch cut short is taken back from its backup before anything can renew that backup.
    QString unsettled;
    if (!PatchJournal::settle(gameRoot, &unsettled)) {
        appendTo(gameTextWidget, unsettled);
        FileOps::removeFile(archivePath);
        return false;
    }
    if (QFileInfo(archivePath).size() <= 0)
        return refuseWithBox(tr("Скачанный файл пуст"));
    if (!UpdateService::archiveChecksumMatches(downloadedFileHeaders, archivePath))
        return refuseWithBox(tr("Ошибка целостности скачанного файла. Перезапустите программу"));
    QFile archive(archivePath);
    if (!archive.open(QIODevice::ReadOnly))
        return refuseWithBox(tr("Невозможно скачать файл обновлений в эту папку"));

    ArchiveReader reader;
    QStringList files;
    QString message;
    if (!listFixArchive(reader, archivePath, files, &message)) {
        appendTo(gameTextWidget, message);
        FileOps::removeFile(archivePath);
        return false;
    }

    // Never followed: a link here would carry the extraction, and its later removal, into
    // whatever it points to.
    const QString temporaryFolder = gameFile(kTempFolder);
    const QFileInfo temporary(temporaryFolder);
    if (temporary.isSymLink() || (temporary.exists() && !temporary.isDir())
        || !FileOps::removeTree(temporaryFolder)) {
        appendTo(gameTextWidget, tr("Не удалось очистить временную папку обновления"));
        FileOps::removeFile(archivePath);
        return false;
    }
    const auto discard = [&] {
        reader.close();
        archive.close();
        FileOps::removeTree(temporaryFolder);
        FileOps::removeFile(archivePath);
    };
    if (!FileOps::makePath(temporaryFolder) || !UpdateArchive::extractAll(reader, temporaryFolder)
        || !allExtracted(temporaryFolder, files)) {
        appendTo(gameTextWidget, tr("Не удалось распаковать файлы обновления"));
        discard();
        return false;
    }
    if (cancelled) {
        discard();
        return false;
    }

    const int entryCount = int(reader.count());
    beginBackupScan(gameTextWidget, entryCount);

    // Every path is mapped to the letter case the game folder already uses before anything
    // changes; a path two existing entries could stand for stops the patch right here.
    FolderListings listings;
    QList<PatchFile> patch;
    QList<QFileInfo> backupList;
    QHash<QString, QByteArray> backupMd5;
    const bool scanned = scanEntries(reader, [&](const QString &path, bool folder) {
        bool ambiguous = false;
        const QString gamePath = pathWithExistingCase(gameRoot, path, &ambiguous, &listings, true);
        if (ambiguous) {
            appendTo(gameTextWidget, tr("Неоднозначный регистр пути: %1").arg(path));
            return false;
        }
        // A link would carry the backup's reading and the patch's writing out of the game
        // folder; a folder where a file goes would stop the patch half-way.
        const QString taken = FileOps::linkOrFolderInTheWay(gameRoot, gamePath, !folder);
        if (!taken.isEmpty()) {
            appendTo(gameTextWidget, tr("Путь занят ссылкой или папкой: %1").arg(taken));
            return false;
        }
        if (!folder) {
            PatchFile file;
            file.entryPath = path;
            file.gamePath = gamePath;
            file.existed = FileOps::entryExists(gameFile(gamePath));
            if (file.existed
                && changedOnDisk(gameFile(gamePath), temporaryFolder + QLatin1Char('/') + path, file.oldMd5,
                                 file.newMd5)) {
                backupList.append(QFileInfo(gamePath));
                backupMd5.insert(gamePath, file.oldMd5);
                appendTo(gameTextWidget, gamePath);
            }
            patch.append(file);
        }
        return true;
    });
    if (!scanned) {
        discard();
        return false;
    }

    QString failedBackup;
    if (!doBackUp(&backupList, backupMd5, &failedBackup)) {
        appendTo(gameTextWidget, tr("Ошибка создания резервной копии: %1").arg(failedBackup));
        discard();
        return false;
    }
    std::stable_partition(patch.begin(), patch.end(),
                          [](const PatchFile &file) { return !isVersionHeader(file); });
    const PatchJournal journal =
        journalOf(gameRoot, temporaryFolder, patch, missingFolders(gameRoot, temporaryFolder, listings));
    const bool journaled = !journal.files.isEmpty() || !journal.folders.isEmpty();
    if (journaled && !journal.save()) {
        appendTo(gameTextWidget, tr("Не удалось записать журнал обновления игры"));
        discard();
        return false;
    }
    FileOps::ChangedFolders changed;
    copyFolders(temporaryFolder + QLatin1Char('/'), gameRoot, &listings);

    appendTo(gameTextWidget, tr("Обновление..."));
    gameProgressWidget->setValue(0);
    gameProgressWidget->setMaximum(entryCount);
    int count = 0;
    bool copied = true;
    for (const PatchFile &file : qAsConst(patch)) {
        const QString source = temporaryFolder + QLatin1Char('/') + file.entryPath;
        // Looked at again right before the write: a save file writes through a link.
        const bool clear =
            !file.changed() || FileOps::linkOrFolderInTheWay(gameRoot, file.gamePath, true).isEmpty();
        bool ok = true;
        if (!file.existed) {
            ++count;
            appendTo(gameTextWidget, tr("Новый: %1").arg(file.gamePath));
            FileOps::CopyOptions options;
            options.setPermissions = true;
            options.permissions = kNewFileMode;
            ok = clear
                && FileOps::copyInChunks(source, gameFile(file.gamePath), options)
                    == FileOps::CopyFailure::None;
        } else if (file.changed()) {
            // The replaced file keeps its mode: the save file takes the target's.
            ok =
                clear && FileOps::copyInChunks(source, gameFile(file.gamePath)) == FileOps::CopyFailure::None;
            if (ok) {
                appendTo(gameTextWidget, tr("Перезаписан: %1").arg(file.gamePath));
                ++count;
            }
        } else {
            appendTo(gameTextWidget, tr("Не изменился: %1").arg(file.gamePath));
        }
        if (!ok) {
            appendTo(gameTextWidget, tr("Ошибка копирования файла: %1").arg(file.gamePath));
            copied = false;
            break;
        }
        gameProgressWidget->setValue(gameProgressWidget->value() + 1);
    }
    // The journal's removal makes the patch final: every file and folder entry must be on the
    // disk before it. A patch that cannot be made final is taken back like a failed one.
    if (copied && journaled
        && (!changed.sync() || !FileOps::removeFile(gameFile(PatchJournal::fileName())))) {
        appendTo(gameTextWidget, tr("Не удалось удалить журнал обновления игры"));
        copied = false;
    }
    QString undone;
    if (!copied && journaled && !journal.undo(&undone))
        appendTo(gameTextWidget, undone);

    discard();
    if (!copied)
        return false;
    gameProgressWidget->setFormat(tr("Обновление завершено"));
    appendTo(gameTextWidget, tr("Обновлено %1 файлов").arg(count));
    // The file lines of this patch give way to the change log.
    refreshCLFix();
    currentRequest = 0;
    return true;
}

bool Updater::doBackUp(QList<QFileInfo> *files, const QHash<QString, QByteArray> &md5ByPath,
                       QString *failedPath)
{
    return backUpFiles(gameRoot, PatchJournal::backupFolder(), files ? *files : QList<QFileInfo>(), md5ByPath,
                       failedPath);
}

void Updater::copyFolders(const QString &source, const QString &target, FolderListings *listings)
{
    const QString root = QDir::cleanPath(target);
    FolderListings ownListings;
    if (!listings)
        listings = &ownListings;
    for (const QString &relative : foldersBelow(source)) {
        bool ambiguous = false;
        const QString spelled = pathWithExistingCase(root, relative, &ambiguous, listings, true);
        const QString path = root + QLatin1Char('/') + spelled;
        if (!ambiguous && QFileInfo(path).isDir())
            continue;
        if (ambiguous || !FileOps::makePath(path))
            appendTo(gameTextWidget, tr("Ошибка создания папки: %1").arg(relative));
    }
}
