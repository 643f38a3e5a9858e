#include "updater/updater.h"

#include "core/archivereader.h"
#include "core/digest.h"
#include "core/existingcase.h"
#include "core/fileops.h"
#include "core/gamelayout.h"
#include "updater/archiverun.h"
#include "updater/patchjournal.h"
#include "updater/updatearchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <iterator>

namespace {
const QString &kTempFolder = GameLayout::kPatchUnpackFolder;
// The game reads its version from here, and so does the launcher at its next start. Written
// last, a patch cut short still reads as the old version until the next start has taken it
// back whole, and is offered again.
const QString &kVersionHeader = GameLayout::kVersionHeader;

constexpr QFileDevice::Permissions kNewFileMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

bool isVersionHeader(const ArchiveEntry &file)
{
    return file.path.compare(kVersionHeader, Qt::CaseInsensitive) == 0;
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
PatchJournal journalOf(const QString &gameRoot, const QString &temporaryFolder, const QList<ArchiveEntry> &patch,
                       const QStringList &folders)
{
    PatchJournal journal;
    journal.root = gameRoot;
    journal.folders = folders;
    for (const ArchiveEntry &file : patch) {
        if (file.changed())
            journal.files.append({file.targetPath, file.existed, file.oldMd5, file.newMd5});
    }
    if (!journal.files.isEmpty() && journal.files.constLast().newMd5.isEmpty()) {
        const auto last = std::find_if(patch.crbegin(), patch.crend(),
                                       [](const ArchiveEntry &file) { return file.changed(); });
        journal.files.last().newMd5 =
            Digest::hexOfFile(Digest::Md5, temporaryFolder + QLatin1Char('/') + last->path);
    }
    return journal;
}
} // namespace

bool Updater::parseFixFiles()
{
    if (cancelled || !showsLog(Log::Game) || !showsProgress() || downloadedFilePath.isEmpty())
        return false;
    // Every path is mapped to the letter case the game folder already uses before anything
    // changes, the lookups shared by the scan and the folders the patch makes.
    FolderListings listings;
    int count = 0;
    const QString temporaryFolder = gameFile(kTempFolder);

    // A patch cut short is taken back from its backup before anything can renew that backup.
    ArchiveRun run(Log::Game, gameRoot, temporaryFolder, &Updater::doBackUp, &PatchJournal::settle);
    run.unpack = [&temporaryFolder](ArchiveReader &reader, const QString &archivePath, bool &temporaryMade,
                                    ArchiveRefusal &refusal) {
        if (!QFile(archivePath).open(QIODevice::ReadOnly)) {
            refusal = {tr("Невозможно скачать файл обновлений в эту папку"), true};
            return false;
        }
        QStringList files;
        if (!listFixArchive(reader, archivePath, files, &refusal.text))
            return false;
        // Never followed: a link here would carry the extraction, and its later removal,
        // into whatever it points to.
        const QFileInfo temporary(temporaryFolder);
        if (temporary.isSymLink() || (temporary.exists() && !temporary.isDir())
            || !FileOps::removeTree(temporaryFolder)) {
            refusal.text = tr("Не удалось очистить временную папку обновления");
            return false;
        }
        temporaryMade = true;
        if (!FileOps::makePath(temporaryFolder) || !UpdateArchive::extractAll(reader, temporaryFolder)
            || !allExtracted(temporaryFolder, files)) {
            refusal.text = tr("Не удалось распаковать файлы обновления");
            return false;
        }
        return true;
    };
    // A path two existing entries could stand for stops the patch right here.
    run.spell = [this, &listings](const QString &path, QString &gamePath) {
        bool ambiguous = false;
        gamePath = pathWithExistingCase(gameRoot, path, &ambiguous, &listings, true);
        if (ambiguous)
            report(Log::Game, tr("Неоднозначный регистр пути: %1").arg(path));
        return !ambiguous;
    };
    run.replace = [&](const QList<ArchiveEntry> &entries) {
        QList<ArchiveEntry> patch;
        std::copy_if(entries.cbegin(), entries.cend(), std::back_inserter(patch),
                     [](const ArchiveEntry &entry) { return !entry.folder; });
        std::stable_partition(patch.begin(), patch.end(),
                              [](const ArchiveEntry &file) { return !isVersionHeader(file); });
        const PatchJournal journal =
            journalOf(gameRoot, temporaryFolder, patch, missingFolders(gameRoot, temporaryFolder, listings));
        const bool journaled = !journal.files.isEmpty() || !journal.folders.isEmpty();
        if (journaled && !journal.save()) {
            report(Log::Game, tr("Не удалось записать журнал обновления игры"));
            return false;
        }
        FileOps::ChangedFolders changed;
        copyFolders(temporaryFolder + QLatin1Char('/'), gameRoot, &listings);

        report(Log::Game, tr("Обновление..."));
        setProgress(0, entries.size());
        bool copied = true;
        for (const ArchiveEntry &file : qAsConst(patch)) {
            const QString source = temporaryFolder + QLatin1Char('/') + file.path;
            // Looked at again right before the write: a save file writes through a link.
            const bool clear =
                !file.changed() || FileOps::linkOrFolderInTheWay(gameRoot, file.targetPath, true).isEmpty();
            bool ok = true;
            if (!file.existed) {
                ++count;
                report(Log::Game, tr("Новый: %1").arg(file.targetPath));
                FileOps::CopyOptions options;
                options.setPermissions = true;
                options.permissions = kNewFileMode;
                ok = clear
                    && FileOps::copyInChunks(source, gameFile(file.targetPath), options)
                        == FileOps::CopyFailure::None;
            } else if (file.changed()) {
                // The replaced file keeps its mode: the save file takes the target's.
                ok = clear
                    && FileOps::copyInChunks(source, gameFile(file.targetPath)) == FileOps::CopyFailure::None;
                if (ok) {
                    report(Log::Game, tr("Перезаписан: %1").arg(file.targetPath));
                    ++count;
                }
            } else {
                report(Log::Game, tr("Не изменился: %1").arg(file.targetPath));
            }
            if (!ok) {
                report(Log::Game, tr("Ошибка копирования файла: %1").arg(file.targetPath));
                copied = false;
                break;
            }
            stepProgress();
        }
        // The journal's removal makes the patch final: every file and folder entry must be
        // on the disk before it. A patch that cannot be made final is taken back like a
        // failed one.
        if (copied && journaled
            && (!changed.sync() || !FileOps::removeFile(gameFile(PatchJournal::fileName())))) {
            report(Log::Game, tr("Не удалось удалить журнал обновления игры"));
            copied = false;
        }
        QString undone;
        if (!copied && journaled) {
            if (!journal.undo(&undone))
                report(Log::Game, undone);
            else if (count > 0)
                // The lines above named files that are back as they were.
                report(Log::Game, tr("⚠️ Патч отменён: прежние файлы игры восстановлены"));
        }
        return copied;
    };
    run.finish = [&](bool copied, bool) {
        if (!copied)
            return false;
        setProgressFormat(tr("Обновление завершено"));
        report(Log::Game, tr("Обновлено %1 файлов").arg(count));
        // The file lines of this patch give way to the change log.
        refreshCLFix();
        currentRequest = 0;
        return true;
    };
    return applyArchive(run);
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
            report(Log::Game, tr("Ошибка создания папки: %1").arg(relative));
    }
}
