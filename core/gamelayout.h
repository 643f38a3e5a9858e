#pragma once

#include <QString>

// What the launcher reads and writes in the game folder, and the only place those names are
// spelled: the game's own files it edits, its own settings and caches, and the folders its
// updater and mod engine keep there. Every name is relative to the game root, the folder the
// launcher was started in, which main() decides once and hands to every object that touches it.
namespace GameLayout {

// The game's files the launcher reads and edits in place.
// The version defines ("#define VERSION_MAJOR 1") and the game's test mode.
inline const QString kVersionHeader = QStringLiteral("Program/_mod_on_off.h");
// The display settings, screen_x and screen_y among them.
inline const QString kEngineSettings = QStringLiteral("engine.ini");
// The interface language that the game and the launcher share (defaultLanguage).
inline const QString kLanguageFile = QStringLiteral("RESOURCE/INI/texts/language.ini");
// The game's program, started through a runner on this desktop.
inline const QString kEngine = QStringLiteral("engine.exe");

// The launcher's own settings: the runner, the server priority, the services' addresses.
inline const QString kLauncherSettings = QStringLiteral("launcher.ini");
// Its key of the update server asked first: the settings dialog writes it, the updater reads it.
inline const QString kServerPriorityKey = QStringLiteral("ServerPriority");
// The cached change logs of the game and of the launcher.
inline const QString kGameChangeLog = QStringLiteral("game_cl");
inline const QString kLauncherChangeLog = QStringLiteral("launcher_cl");

// The folder of the mod store (its layout: mods/storelayout.h). The game updater keeps its
// downloads in a folder of its own in it.
inline const QString kStorageRoot = QStringLiteral(".zel-mods");
inline const QString kUpdateDownloads = kStorageRoot + QStringLiteral("/downloads");

// The updater's temporary folders, where an archive is unpacked before it is applied; a start
// removes what a killed run left of them.
inline const QString kPatchUnpackFolder = QStringLiteral("tmp_fix");
inline const QString kLauncherUnpackFolder = QStringLiteral("tmp_launcher");

// The path of a game file: the relative name below the game root, as given.
QString path(const QString &gameRoot, const QString &relative);

// The same with each part spelled as the entry that exists there: the game's files come from
// Windows, where "Engine.ini" and "engine.ini" are one file. A part that exists as written is
// kept; otherwise the first entry (by name) that matches it ignoring case; a part with no
// match ends the walk, the rest stays as written.
QString existingPath(const QString &gameRoot, const QString &relative);

// The server priority of launcher.ini in the game folder; 0 when absent or not a number.
int serverPriority(const QString &gameRoot);

} // namespace GameLayout
