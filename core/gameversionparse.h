#pragma once

#include <QString>
#include <QVector>

// The four numbers major, minor, path, fix of a game version text: two to four numbers
// separated by dots, blanks allowed around each dot, an optional leading "v" in either
// case; missing numbers are 0. Empty when the text is anything else or a number does not
// fit a 32-bit int.
QVector<int> versionParts(const QString &text);

// Whether a mod fits the installed game: made for exactly its version, for an older or a newer
// one, or unknown when either version cannot be read.
enum class GameStatus { Current, Outdated, Future, Unknown };

// The game-version status of a mod made for modVersion on the game gameVersion.
GameStatus gameVersionStatus(const QString &modVersion, const QString &gameVersion);

// The only place the statuses are spelled, as the windows read them: "current", "outdated",
// "future", "unknown".
QString gameStatusText(GameStatus status);
