#include "updater/startuprecovery.h"

#include "core/existingcase.h"
#include "core/fileops.h"
#include "updater/launcherjournal.h"
#include "updater/patchjournal.h"
#include "updater/updateservice.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
// The files the launcher rewrites in place without a journal (the game's settings, its version
// header, the language, its own settings and change-log caches), relative to the game folder.
const char *const kFilesWrittenInPlace[] = {
    "Program/_mod_on_off.h", "engine.ini", "RESOURCE/INI/texts/language.ini",
    "launcher.ini",          "game_cl",    "launcher_cl",
};

// The names the updater gives its downloads and trial extractions ("yyyyMMdd_hhmmss" after the
// key or place; six letters after "inspect-"), and its temporary folders.
const QRegularExpression kPatchDownload(QStringLiteral("\\Afix_update_[0-9]+_[0-9]{8}_[0-9]{6}\\.zip\\z"));
const QRegularExpression kInspection(QStringLiteral("\\Ainspect-[A-Za-z]{6}\\z"));
const QRegularExpression
    kLauncherDownload(QStringLiteral("\\Alauncher_update_[0-9]{1,9}_[0-9]{8}_[0-9]{6}\\.zip\\z"));
const char *const kTemporaryFolders[] = {"tmp_fix", "tmp_launcher"};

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

QStringList run(const QString &launcherExecutable)
{
    QStringList problems;
    QString problem;
    if (!LauncherJournal::settle(&problem))
        problems << problem;
    if (!PatchJournal::settle(&problem))
        problems << problem;
    removeLeftovers(launcherExecutable);
    return problems;
}

void removeLeftovers(const QString &launcherExecutable)
{
    const QString store = UpdateService::modStoreFolder();
    const QString downloads = UpdateService::downloadsFolder();
    // The updater's own folder, never reached through a link.
    if (!QFileInfo(store).isSymLink() && !QFileInfo(downloads).isSymLink() && QFileInfo(downloads).isDir()) {
        removeMatching(downloads, kPatchDownload);
        removeMatching(downloads, kInspection);
    }
    removeMatching(QStringLiteral("."), kLauncherDownload);
    for (const char *folder : kTemporaryFolders)
        FileOps::removeTree(QLatin1String(folder));

    for (const char *file : kFilesWrittenInPlace) {
        bool ambiguous = false;
        const QString path = pathWithExistingCase(QStringLiteral("."), QLatin1String(file), &ambiguous);
        if (!ambiguous
            && FileOps::linkOrFolderInTheWay(QStringLiteral("."), QFileInfo(path).path(), false).isEmpty())
            FileOps::removeSaveFileLeftovers(path);
    }

    // The old copies stay as long as a launcher update that could still need them is unsettled.
    if (LauncherJournal::exists())
        return;
    for (const char *name : kOldWindowsLaunchers)
        FileOps::removeFile(QLatin1String(name));
    if (!launcherExecutable.isEmpty())
        FileOps::removeFile(LauncherJournal::oldPath(launcherExecutable));
}

} // namespace StartupRecovery
