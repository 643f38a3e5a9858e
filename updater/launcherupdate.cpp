#include "updater/updater.h"

#include "core/archivereader.h"
#include "core/fileops.h"
#include "ui/marineui.h"
#include "updater/updatearchive.h"
#include "updater/updateservice.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTextEdit>

namespace {
const QString kTempFolder = QStringLiteral("tmp_launcher");
const QString kBackupFolder = QStringLiteral("backup_prev_launcher");
const QString kOldSuffix = QStringLiteral(".old");

constexpr QFileDevice::Permissions kOwnerGroupOther = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
    | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
constexpr QFileDevice::Permissions kWritableByOthers = QFileDevice::WriteGroup | QFileDevice::WriteOther;
constexpr QFileDevice::Permissions kPlainMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr QFileDevice::Permissions kExecutableMode =
    kPlainMode | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
constexpr quint32 kOwnerExecuteBit = 0100;

// A launcher file this update has taken the place of, and whether an older file went to its
// ".old" name for it.
struct Replaced
{
    QString path;
    bool hadOld = false;
};

// The mode of the new copy: that of the file it replaces, so the launcher stays executable
// whatever system made the archive; for a new file executable only when its entry says so.
// Nothing is left writable for others.
QFileDevice::Permissions modeFor(const QString &path, bool replacing, const ArchiveReader::Entry &entry)
{
    if (replacing)
        return QFile::permissions(path) & kOwnerGroupOther & ~kWritableByOthers;
    return (entry.permissions & kOwnerExecuteBit) ? kExecutableMode : kPlainMode;
}

// Makes the folder with its missing parents one by one, so that each folder this update made
// is known and can go again.
bool makeFolders(const QString &folder, QStringList &created)
{
    if (folder.isEmpty() || QFileInfo(folder).isDir())
        return true;
    const int slash = folder.lastIndexOf(QLatin1Char('/'));
    if (slash > 0 && !makeFolders(folder.left(slash), created))
        return false;
    if (!FileOps::makePath(folder))
        return false;
    created.append(folder);
    return true;
}

// Puts every file of a failed update back: the new copy goes, the ".old" copy returns to its
// name; then the folders made for it go while they are empty, deepest first.
void rollBack(const QList<Replaced> &replaced, const QStringList &createdFolders)
{
    for (auto file = replaced.crbegin(); file != replaced.crend(); ++file) {
        FileOps::removeFile(file->path);
        if (file->hadOld)
            FileOps::rename(file->path + kOldSuffix, file->path);
    }
    for (auto folder = createdFolders.crbegin(); folder != createdFolders.crend(); ++folder)
        FileOps::removeEmptyDir(*folder);
}
} // namespace

bool Updater::startUpdateLaunchProcess()
{
    if (cancelled)
        return false;
    if (launcherChangeLog.isEmpty()) {
        appendTo(launchTextWidget,
                 tr("⚠️ Нет данных об обновлениях лаунчера"));
        return false;
    }
    const QJsonObject log = changeLogObject(launcherChangeLog);
    if (log.isEmpty()) {
        appendTo(launchTextWidget,
                 tr("⚠️Текущая версия лаунчера: ") + launcherVersionText);
        return false;
    }
    FixSelection selection;
    for (const QString &key : changeLogKeysAscending(log)) {
        const QJsonObject entry = log.value(key).toObject();
        const s_game_version version = entryVersion(entry);
        if (!entry.value(QLatin1String("break_down")).toBool() && isNewer(version, currentLauncherVersion))
            selection.append({key, version});
    }
    if (selection.isEmpty()) {
        appendTo(launchTextWidget,
                 tr("✅ Обновлений лаунчера не найдено. Текущая версия: ") + launcherVersionText);
        return false;
    }
    const int count = selection.size();
    appendTo(launchTextWidget, tr("Найдено обновлений лаунчера: ") + QString::number(count));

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
        appendTo(
            launchTextWidget,
            downloadLine(tr("Загрузка обновления лаунчера %1/%2: v%3.%4.%5.%6"), position, count, version));
        bool applied = false;
        for (const s_updater *record : qAsConst(launcherRequests)) {
            for (int server = 0; server < record->urls.size() && !applied; ++server) {
                const QString target =
                    QStringLiteral("launcher_update_%1_%2.zip")
                        .arg(key, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")));
                switch (downloadArchive(*record, server, key, target, position, count)) {
                case ArchiveAttempt::Cancelled:
                    FileOps::removeFile(target);
                    return false;
                case ArchiveAttempt::Delivered:
                    applied = true;
                    break;
                case ArchiveAttempt::Failed:
                    appendTo(launchTextWidget, failedLine.arg(key).arg(server));
                    FileOps::removeFile(target);
                    break;
                }
            }
        }
        if (!applied) {
            appendTo(launchTextWidget, skippedLine.arg(key));
            everyUpdateApplied = false;
        }
    }
    // The version the running launcher was started with: the new one runs after the restart.
    appendTo(launchTextWidget, tr("✅ Процесс обновления лаунчера завершен. Версия: ") + launcherVersionText);
    return everyUpdateApplied;
}

bool Updater::parseLauncherFiles()
{
    if (cancelled || !launchTextWidget || !gameProgressWidget || downloadedFilePath.isEmpty())
        return false;
    showLauncherView();

    // The archive keeps its download name: no header names a local file, which could be any
    // file of the game.
    const QString archivePath = downloadedFilePath;
    const auto refuseWithBox = [&archivePath](const QString &text) {
        FileOps::removeFile(archivePath);
        MarineUi::plainMessage(nullptr, QMessageBox::Critical, tr("Ошибка обновления"), text);
        return false;
    };
    if (QFileInfo(archivePath).size() <= 0)
        return refuseWithBox(tr("Скачанный файл пуст"));
    if (!UpdateService::archiveChecksumMatches(downloadedFileHeaders, archivePath))
        return refuseWithBox(tr("Ошибка целостности скачанного файла. Перезапустите программу"));

    // A leftover folder may hold anything, a planted link among it: the extraction starts from
    // an empty folder of our own, and a link in its place goes alone.
    if (!FileOps::removeTree(kTempFolder) || !FileOps::makePath(kTempFolder)) {
        appendTo(launchTextWidget, tr("Ошибка создания папки: ") + kTempFolder + QLatin1Char('/'));
        FileOps::removeFile(archivePath);
        return false;
    }
    ArchiveReader reader;
    const auto discard = [&] {
        reader.close();
        const bool folderRemoved = FileOps::removeTree(kTempFolder);
        return FileOps::removeFile(archivePath) && folderRemoved;
    };
    // The rules of a game patch: every name as stored, no link, no file twice in any letter
    // case, each entry inflated to exactly its size with a matching CRC.
    if (!reader.open(archivePath) || UpdateArchive::listFiles(reader).problem != UpdateArchive::Listing::None
        || !UpdateArchive::extractAll(reader, kTempFolder)) {
        discard();
        return refuseWithBox(
            tr("Невозможно распаковать архив лаунчера. Возможно, повреждён или несовместимый "
               "формат сжатия."));
    }

    const int entryCount = int(reader.count());
    beginBackupScan(launchTextWidget, entryCount);

    QList<QFileInfo> backupList;
    QHash<QString, QByteArray> backupMd5;
    const bool scanned = scanEntries(reader, [&](const QString &path, bool folder) {
        QByteArray oldMd5;
        QByteArray newMd5;
        if (!folder && FileOps::entryExists(path)
            && changedOnDisk(path, kTempFolder + QLatin1Char('/') + path, oldMd5, newMd5)) {
            backupList.append(QFileInfo(path));
            backupMd5.insert(path, oldMd5);
            appendTo(launchTextWidget, path);
        }
        return true;
    });
    if (!scanned) {
        discard();
        return false;
    }
    QString failedBackup;
    if (!doBackUplauncher(&backupList, backupMd5, &failedBackup)) {
        appendTo(launchTextWidget, tr("Ошибка создания резервной копии: ") + failedBackup);
        discard();
        return false;
    }

    appendTo(launchTextWidget, tr("Обновление лаунчера..."));
    gameProgressWidget->setValue(0);
    gameProgressWidget->setMaximum(entryCount);
    // All or nothing: the launcher must start after the restart, so the first file that cannot
    // take its place puts back every one before it.
    QList<Replaced> replaced;
    QStringList createdFolders;
    bool complete = true;
    for (qint64 index = 0; index < entryCount && complete; ++index) {
        const ArchiveReader::Entry entry = reader.entry(index);
        QString path;
        UpdateArchive::isAcceptedEntry(entry, &path);
        // An archive need not list its folders. One that cannot be made shows at the first
        // file that goes into it.
        if (entry.kind == ArchiveReader::Kind::Folder) {
            makeFolders(path, createdFolders);
            continue;
        }
        makeFolders(QFileInfo(path).path(), createdFolders);
        const bool hadOld = FileOps::entryExists(path);
        FileOps::CopyOptions options;
        options.setPermissions = true;
        options.permissions = modeFor(path, hadOld, entry);
        if (hadOld) {
            FileOps::removeFile(path + kOldSuffix);
            if (!FileOps::rename(path, path + kOldSuffix)) {
                appendTo(launchTextWidget,
                         tr("⚠️ Не удалось переименовать старый файл: ")
                             + path);
                complete = false;
                break;
            }
        }
        replaced.append({path, hadOld});
        if (FileOps::copyInChunks(kTempFolder + QLatin1Char('/') + path, path, options)
            != FileOps::CopyFailure::None) {
            appendTo(launchTextWidget, tr("❌ Ошибка копирования файла: ") + path);
            complete = false;
            break;
        }
        appendTo(launchTextWidget, tr("✅ Обновлен: ") + path);
        gameProgressWidget->setValue(gameProgressWidget->value() + 1);
    }
    if (!complete)
        rollBack(replaced, createdFolders);

    if (!discard()) {
        MarineUi::plainMessage(
            nullptr, QMessageBox::Information, tr("Системная ошибка"),
            tr("Ошибка удаления временных файлов. Удалите вручную папку \"tmp_launcher\" и архив ")
                + QFileInfo(archivePath).fileName());
    }
    if (!complete)
        return false;
    appendTo(launchTextWidget, tr("✅ Лаунчер успешно обновлён"));
    return true;
}

bool Updater::doBackUplauncher(QList<QFileInfo> *files, const QHash<QString, QByteArray> &md5ByPath,
                               QString *failedPath)
{
    return backUpFiles(kBackupFolder, files ? *files : QList<QFileInfo>(), md5ByPath, failedPath);
}

void Updater::showLauncherView()
{
    // A page of a stack is shown by the stack; hiding one page and showing another would
    // bypass it.
    if (auto *stack = qobject_cast<QStackedWidget *>(launchTextWidget->parentWidget())) {
        stack->setCurrentWidget(launchTextWidget);
        return;
    }
    if (gameTextWidget)
        gameTextWidget->hide();
    launchTextWidget->show();
}
