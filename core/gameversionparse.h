#pragma once

#include <QString>
#include <QVector>

// The four numbers major, minor, path, fix of a game version text: two to four numbers
// separated by dots, blanks allowed around each dot, an optional leading "v" in either
// case; missing numbers are 0. Empty when the text is anything else or a number does not
// fit a 32-bit int.
QVector<int> versionParts(const QString &text);

// The game-version status of a mod made for modVersion on the game gameVersion:
// "current", "outdated" (made for an older game), "future" (for a newer one), or "unknown"
// when either version cannot be read.
QString gameVersionStatus(const QString &modVersion, const QString &gameVersion);
