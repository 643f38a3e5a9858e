#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// The sample game folder of the demo: what the launcher expects to find where it runs (a
// stand-in engine.exe, the game's settings and version files, a few script and resource
// files), small enough to make in a moment. The demo run, its test and the screenshot tool
// all start from this one folder, and the demo mods and patches are made against its files.
namespace SampleGame {

// The game version that Program/_mod_on_off.h declares, and its date.
inline const QString kVersion = QStringLiteral("1.0.0.5");
inline const QString kVersionDate = QStringLiteral("01.09.2026");

// The text file that two demo mods change on different lines, so the engine merges them.
inline const QString kSharedTextFile = QStringLiteral("RESOURCE/INI/ships.ini");
// The script that one demo mod and the newer game patch both change.
inline const QString kPatchedScript = QStringLiteral("Program/scripts/weather.c");
// What the stand-in engine.exe leaves in the game folder when it is started.
inline const QString kEngineMarker = QStringLiteral("engine-started.txt");

// Every file of the sample game by its "/"-separated path, as create() writes it.
QMap<QString, QByteArray> files();
QByteArray file(const QString &path);
// Program/_mod_on_off.h of a game at version ("1.0.0.5") of date: what the sample game
// holds, and what each game patch brings.
QByteArray versionHeader(const QString &version, const QString &date);
// A small uncompressed TGA picture, for the binary files of the sample game and its mods.
QByteArray texture(int seed);

// Makes the sample game in folder, which must be missing or empty: a folder that holds
// anything is refused, so a real game folder is never written over. engine.exe gets its
// execute bits. False, with a reason, when anything cannot be written.
bool create(const QString &folder, QString *error = nullptr);

} // namespace SampleGame
