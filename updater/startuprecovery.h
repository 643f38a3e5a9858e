#pragma once

#include <QString>
#include <QStringList>

// What a start does first in the launcher's folder, the game folder,
// before the mod engine or any update reads it: a launcher update cut short is settled, a game
// patch cut short taken back from its backup (or kept, where its last file was in), and then
// what killed runs of the updater and the settings left behind is removed. Only names this
// program makes are ever removed.
namespace StartupRecovery {

// The problems that remain, one message each for the player; empty when the folder is in
// order. The running launcher's executable names its ".old" copy.
QStringList run(const QString &gameRoot, const QString &launcherExecutable);

// The leftovers alone, the last step of run(): the updater's downloads and temporary folders,
// the copies a save file leaves beside a file when killed before its rename, and the old
// copies of the launcher's executable, which go only once no launcher update can need them.
void removeLeftovers(const QString &gameRoot, const QString &launcherExecutable);

} // namespace StartupRecovery
