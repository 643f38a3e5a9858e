#include "updater/startuprecovery.h"

#include "core/existingcase.h"
#include "core/fileops.h"
#include "core/gamelayout.h"
#include "updater/launcherjournal.h"
#include "updater/patchjournal.h"
#include "updater/updateservice.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
// The files the launcher rewrites in place without a journal (the game's settings, its version
// header, the language, its own settings and change-log caches), relative to the game folder.
const QString *const kFilesWrittenInPlace[] = {
    &GameLayout::kVersionHeader,    &GameLayout::kEngineSettings, &GameLayout::kLanguageFile,
    &GameLayout::kLauncherSettings, &GameLayout::kGameChangeLog,  &GameLayout::kLauncherChangeLog,
};

// The names the updater gives its downloads and trial extractions ("yyyyMMdd_hhmmss" after the
// key or place; six letters after "inspect-"), and its temporary folders.
const QRegularExpression kPatchDownload(QStringLiteral("\\Afix_update_[0-9]+_[0-9]{8}_[0-9]{6}\\.zip\\z"));
const QRegularExpression kInspection(QStringLiteral("\\Ainspect-[A-Za-z]{6}\\z"));
const QRegularExpression
    kLauncherDownload(QStringLiteral("\\Alauncher_update_[0-9]{1,9}_[0-9]{8}_[0-9]{6}\\.zip\\z"));
const QString *const kTemporaryFolders[] = {&GameLayout::kPatchUnpackFolder,
                                            &GameLayout::kLauncherUnpackFolder};

// What an earlier self-update of the Windows launcher left beside it.
const char *const kOldWindowsLaunchers[] = {"old_launcher.exe", "launcher_old.exe", "launcher.exe.old"};

// Removes the entries of the folder whose names match; a link goes as an entry, never what it
// points to.
void removeMatching(const QString &folder, const QRegularExpression &pattern)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!pattern.match(entry.fileName()).hasMatch())
            continue;
        if (entry.isDir() && !entry.isSymLink())
            FileOps::removeTree(entry.filePath());
        else
            FileOps::removeFile(entry.filePath());
    }
}
} // namespace

namespace StartupRecovery {

QStringList run(const QString &gameRoot, const QString &launcherExecutable)
{
    QStringList problems;
    QString problem;
    if (!LauncherJournal::settle(gameRoot, &problem))
        problems << problem;
    if (!PatchJournal::settle(gameRoot, &problem))
        problems << problem;
    removeLeftovers(gameRoot, launcherExecutable);
    return problems;
}

void removeLeftovers(const QString &gameRoot, const QString &launcherExecutable)
{
    const QString store = GameLayout::path(gameRoot, UpdateService::modStoreFolder());
    const QString downloads = GameLayout::path(gameRoot, UpdateService::downloadsFolder());
    // The updater's own folder, never reached through a link.
    if (!QFileInfo(store).isSymLink() && !QFileInfo(downloads).isSymLink() && QFileInfo(downloads).isDir()) {
        removeMatching(downloads, kPatchDownload);
        removeMatching(downloads, kInspection);
    }
    removeMatching(gameRoot, kLauncherDownload);
    for (const QString *folder : kTemporaryFolders)
        FileOps::removeTree(GameLayout::path(gameRoot, *folder));

    for (const QString *file : kFilesWrittenInPlace) {
        bool ambiguous = false;
        const QString path = pathWithExistingCase(gameRoot, *file, &ambiguous);
        if (!ambiguous && FileOps::linkOrFolderInTheWay(gameRoot, QFileInfo(path).path(), false).isEmpty())
            FileOps::removeSaveFileLeftovers(GameLayout::path(gameRoot, path));
    }

    // The old copies stay as long as a launcher update that could still need them is unsettled.
    if (LauncherJournal::exists(gameRoot))
        return;
    for (const char *name : kOldWindowsLaunchers)
        FileOps::removeFile(GameLayout::path(gameRoot, QLatin1String(name)));
    if (!launcherExecutable.isEmpty())
        FileOps::removeFile(LauncherJournal::oldPath(launcherExecutable));
}

} // namespace StartupRecovery
