#include "updater/updater.h"

#include "core/archivereader.h"
#include "core/digest.h"
#include "core/fileops.h"
#include "core/gamelayout.h"
#include "core/pathrules.h"
#include "updater/archiverun.h"
#include "updater/launcherjournal.h"
#include "updater/updatearchive.h"
#include "updater/updateservice.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>

namespace {
const QString &kTempFolder = GameLayout::kLauncherUnpackFolder;
const QString kBackupFolder = QStringLiteral("backup_prev_launcher");

constexpr QFileDevice::Permissions kOwnerGroupOther = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
    | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
constexpr QFileDevice::Permissions kWritableByOthers = QFileDevice::WriteGroup | QFileDevice::WriteOther;
constexpr QFileDevice::Permissions kPlainMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr QFileDevice::Permissions kExecutableMode =
    kPlainMode | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
constexpr quint32 kOwnerExecuteBit = 0100;

// The mode of the new copy: that of the file it replaces, so the launcher stays executable
// whatever system made the archive; for a new file executable only when its entry says so.
// Nothing is left writable for others.
QFileDevice::Permissions modeFor(const QString &path, bool replacing, const ArchiveReader::Entry &entry)
{
    if (replacing)
        return QFile::permissions(path) & kOwnerGroupOther & ~kWritableByOthers;
    return (entry.permissions & kOwnerExecuteBit) ? kExecutableMode : kPlainMode;
}

// The folders the update needs that are not there yet, parents first: every folder entry and
// every folder above a file.
QStringList missingFolders(const QString &root, const QList<QPair<QString, bool>> &entries)
{
    QStringList missing;
    QSet<QString> seen;
    const auto add = [&](const QString &folder) {
        if (!seen.contains(folder) && !FileOps::entryExists(GameLayout::path(root, folder)))
            missing.append(folder);
        seen.insert(folder);
    };
    for (const auto &entry : entries) {
        QStringList above = parentFolders(entry.first);
        std::reverse(above.begin(), above.end());
        for (const QString &folder : qAsConst(above))
            add(folder);
        if (entry.second)
            add(entry.first);
    }
    return missing;
}

// Keeps the file under its ".old" name as well, without a moment in which the file's own name
// is empty: a second name for it, or a copy where the file system has no such names.
bool keepOldCopy(const QString &path)
{
    const QString old = LauncherJournal::oldPath(path);
    if (!FileOps::removeFile(old))
        return false;
    if (FileOps::link(path, old))
        return true;
    FileOps::CopyOptions options;
    options.setPermissions = true;
    options.permissions = QFile::permissions(path) & kOwnerGroupOther;
    return FileOps::copyInChunks(path, old, options) == FileOps::CopyFailure::None;
}
} // namespace

bool Updater::startUpdateLaunchProcess()
{
    if (cancelled)
        return false;
    if (launcherChangeLog.isEmpty()) {
        report(Log::Launcher, tr("⚠️ Нет данных об обновлениях лаунчера"));
        return false;
    }
    const QJsonObject log = changeLogObject(launcherChangeLog);
    if (log.isEmpty()) {
        report(Log::Launcher,
               tr("⚠️Текущая версия лаунчера: %1").arg(launcherVersionText));
        return false;
    }
    FixSelection selection;
    for (const QString &key : changeLogKeysAscending(log)) {
        const QJsonObject entry = log.value(key).toObject();
        const s_game_version version = entryVersion(entry);
        if (!entry.value(QLatin1String("break_down")).toBool() && version > currentLauncherVersion)
            selection.append({key, version});
    }
    if (selection.isEmpty()) {
        report(Log::Launcher,
               tr("✅ Обновлений лаунчера не найдено. Текущая версия: %1").arg(launcherVersionText));
        return false;
    }
    const int count = selection.size();
    report(Log::Launcher, tr("Найдено обновлений лаунчера: %1").arg(count));

    const QString failedLine = tr(
        "⚠️ Патч %1 не загружен с сервера %2, пробуем следующий");
    const QString skippedLine =
        tr("⚠️ Патч %1 пропущен (не удалось загрузить ни с одного "
           "сервера)");
    bool everyUpdateApplied = true;
    for (int position = 0; position < count; ++position) {
        if (cancelled)
            return false;
        const QString &key = selection.at(position).first;
        const s_game_version &version = selection.at(position).second;
        report(
            Log::Launcher,
            downloadLine(tr("Загрузка обновления лаунчера %1/%2: v%3.%4.%5.%6"), position, count, version));
        bool applied = false;
        for (const s_updater *record : qAsConst(launcherRequests)) {
            for (int server = 0; server < record->urls.size() && !applied; ++server) {
                const QString target = gameFile(
                    QStringLiteral("launcher_update_%1_%2.zip")
                        .arg(key, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"))));
                switch (downloadArchive(*record, server, key, target, position, count)) {
                case ArchiveAttempt::Cancelled:
                    FileOps::removeFile(target);
                    return false;
                case ArchiveAttempt::Delivered:
                    applied = true;
                    break;
                case ArchiveAttempt::Failed:
                    report(Log::Launcher, failedLine.arg(key).arg(server));
                    FileOps::removeFile(target);
                    break;
                }
            }
        }
        if (!applied) {
            report(Log::Launcher, skippedLine.arg(key));
            everyUpdateApplied = false;
        }
    }
    // The version the running launcher was started with: the new one runs after the restart.
    report(Log::Launcher, tr("✅ Процесс обновления лаунчера завершен. Версия: %1").arg(launcherVersionText));
    // The bar says how the road ended, not which phase it was in.
    setProgressFormat(everyUpdateApplied ? tr("Обновление завершено") : tr("Обновление не завершено"));
    return everyUpdateApplied;
}

bool Updater::parseLauncherFiles()
{
    if (cancelled || !showsLog(Log::Launcher) || !showsProgress() || downloadedFilePath.isEmpty())
        return false;
    emit launcherLogWanted();

    const QString archivePath = downloadedFilePath;
    const QString temporaryFolder = gameFile(kTempFolder);
    // An update cut short is settled before another one touches the same files.
    ArchiveRun run(Log::Launcher, gameRoot, temporaryFolder, &Updater::doBackUplauncher,
                   &LauncherJournal::settle);
    run.unpack = [this, &temporaryFolder](ArchiveReader &reader, const QString &archivePath, bool &temporaryMade,
                                          ArchiveRefusal &refusal) {
        // A leftover folder may hold anything, a planted link among it: the extraction starts
        // from an empty folder of our own, and a link in its place goes alone.
        if (!FileOps::removeTree(temporaryFolder) || !FileOps::makePath(temporaryFolder)) {
            refusal.text = tr("Ошибка создания папки: %1").arg(kTempFolder + QLatin1Char('/'));
            return false;
        }
        temporaryMade = true;
        // The rules of a game patch: every name as stored, no link, no file twice in any
        // letter case, no more unpacked than the disk and the archive's size allow, each entry
        // inflated to exactly its size with a matching CRC.
        if (!reader.open(archivePath)
            || UpdateArchive::listFiles(reader).problem != UpdateArchive::Listing::None
            || UpdateArchive::unpackingCheck(
                   UpdateArchive::spaceNeed(reader, gameRoot, UpdateArchive::ReplacedFiles::Kept),
                   QFileInfo(archivePath).size(), QStorageInfo(gameRoot).bytesAvailable())
                != UpdateArchive::Unpacking::Fits
            || !UpdateArchive::extractAll(reader, temporaryFolder)) {
            refusal = {tr("Невозможно распаковать архив лаунчера. Возможно, повреждён или несовместимый "
                          "формат сжатия."),
                       true};
            return false;
        }
        return true;
    };
    run.spell = [](const QString &path, QString &targetPath) {
        targetPath = path;
        return true;
    };
    run.replace = [&](const QList<ArchiveEntry> &entries) {
        report(Log::Launcher, tr("Обновление лаунчера..."));
        setProgress(0, entries.size());
        // All or nothing, and the launcher there at every moment: the journal names every
        // file before the first new copy is written beside it; once every copy is complete
        // and recorded, each takes its file's place by a rename.
        LauncherJournal journal;
        journal.root = gameRoot;
        QList<ArchiveReader::Entry> fileEntries;
        QList<QPair<QString, bool>> paths;
        for (const ArchiveEntry &entry : entries) {
            paths.append({entry.path, entry.folder});
            if (!entry.folder) {
                journal.files.append({entry.path, FileOps::entryExists(gameFile(entry.path)), QByteArray()});
                fileEntries.append(entry.entry);
            }
        }
        journal.folders = missingFolders(gameRoot, paths);
        if (!journal.save()) {
            report(Log::Launcher, tr("Не удалось записать журнал обновления лаунчера"));
            return false;
        }
        FileOps::ChangedFolders changed;
        // A folder that cannot be made shows at the first file that goes into it.
        for (const QString &folder : qAsConst(journal.folders))
            FileOps::makePath(gameFile(folder));
        bool complete = true;
        for (int index = 0; index < journal.files.size() && complete; ++index) {
            LauncherJournal::File &file = journal.files[index];
            const QString staged = gameFile(LauncherJournal::stagedPath(file.path));
            Digest digest(Digest::Md5);
            FileOps::CopyOptions options;
            options.setPermissions = true;
            options.permissions = modeFor(gameFile(file.path), file.existed, fileEntries.at(index));
            options.digest = &digest;
            // A leftover or a link at the copy's name goes as an entry first: a save file
            // writes through a link.
            if (!FileOps::linkOrFolderInTheWay(gameRoot, file.path, true).isEmpty()
                || !FileOps::removeFile(staged)
                || FileOps::copyInChunks(temporaryFolder + QLatin1Char('/') + file.path, staged, options)
                    != FileOps::CopyFailure::None) {
                report(Log::Launcher, tr("❌ Ошибка копирования файла: %1").arg(file.path));
                complete = false;
                break;
            }
            file.newMd5 = digest.hexResult();
            if (file.existed && !keepOldCopy(gameFile(file.path))) {
                report(Log::Launcher,
                       tr("⚠️ Не удалось переименовать старый файл: %1")
                           .arg(file.path));
                complete = false;
                break;
            }
            report(Log::Launcher, tr("✅ Обновлен: %1").arg(file.path));
            stepProgress();
        }
        if (complete) {
            journal.replacing = true;
            if (!changed.sync() || !journal.save()) {
                journal.replacing = false;
                report(Log::Launcher, tr("Не удалось записать журнал обновления лаунчера"));
                complete = false;
            }
        }
        for (int index = 0; complete && index < journal.files.size(); ++index) {
            const QString &path = journal.files.at(index).path;
            if (!FileOps::rename(gameFile(LauncherJournal::stagedPath(path)), gameFile(path))) {
                report(Log::Launcher, tr("❌ Ошибка копирования файла: %1").arg(path));
                complete = false;
            }
        }
        if (complete && (!changed.sync() || !FileOps::removeFile(gameFile(LauncherJournal::fileName())))) {
            report(Log::Launcher, tr("Не удалось удалить журнал обновления лаунчера"));
            complete = false;
        }
        QString undone;
        if (!complete) {
            if (!journal.undo(&undone))
                report(Log::Launcher, undone);
            else if (progressValue > 0)
                // The lines above named files that are not in place after all.
                report(Log::Launcher, tr("⚠️ Обновление лаунчера отменено: прежние файлы восстановлены"));
        }
        return complete;
    };
    run.finish = [this, &archivePath](bool complete, bool leftoversRemoved) {
        if (!leftoversRemoved) {
            alert(UpdaterOutput::Alert::Information, tr("Системная ошибка"),
                  tr("Ошибка удаления временных файлов. Удалите вручную папку \"tmp_launcher\" и архив %1")
                      .arg(QFileInfo(archivePath).fileName()));
        }
        if (!complete)
            return false;
        report(Log::Launcher, tr("✅ Лаунчер успешно обновлён"));
        return true;
    };
    return applyArchive(run);
}

bool Updater::doBackUplauncher(QList<QFileInfo> *files, const QHash<QString, QByteArray> &md5ByPath,
                               QString *failedPath)
{
    return backUpFiles(gameRoot, kBackupFolder, files ? *files : QList<QFileInfo>(), md5ByPath, failedPath);
}
