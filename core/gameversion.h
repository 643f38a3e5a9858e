#pragma once

#include <QString>
#include <QVector>

#include <optional>
#include <tuple>

// A version of the game (and of the launcher): the four numbers major, minor, path, fix. One
// version is newer than another when it is greater in the first number that differs; nothing
// else, neither a date nor the way a text spells the numbers, takes part. The one value the
// engine, the updater and the main window read, compare and write versions with.
struct GameVersion
{
    int major = 0;
    int minor = 0;
    int path = 0;
    int fix = 0;

    // The version a text names: two to four numbers separated by dots, blanks allowed around
    // each dot, an optional leading "v" in either case; missing numbers are 0. Nothing when the
    // text is anything else or a number does not fit a 32-bit int.
    static std::optional<GameVersion> parse(const QString &text);
    // The four numbers in decimal joined by dots, as the engine stores a version: "1.5.0.0".
    QString toString() const;

    friend bool operator==(const GameVersion &a, const GameVersion &b) { return a.numbers() == b.numbers(); }
    friend bool operator!=(const GameVersion &a, const GameVersion &b) { return a.numbers() != b.numbers(); }
    friend bool operator<(const GameVersion &a, const GameVersion &b) { return a.numbers() < b.numbers(); }
    friend bool operator>(const GameVersion &a, const GameVersion &b) { return a.numbers() > b.numbers(); }
    friend bool operator<=(const GameVersion &a, const GameVersion &b) { return a.numbers() <= b.numbers(); }
    friend bool operator>=(const GameVersion &a, const GameVersion &b) { return a.numbers() >= b.numbers(); }

private:
    std::tuple<int, int, int, int> numbers() const { return std::make_tuple(major, minor, path, fix); }
};

// The four numbers of a version text as GameVersion::parse reads them, or empty when it reads
// none.
QVector<int> versionParts(const QString &text);

// Whether a mod fits the installed game: made for exactly its version, for an older or a newer
// one, or unknown when either version cannot be read.
enum class GameStatus { Current, Outdated, Future, Unknown };

// The game-version status of a mod made for modVersion on the game gameVersion.
GameStatus gameVersionStatus(const QString &modVersion, const QString &gameVersion);

// The only place the statuses are spelled, as the windows read them: "current", "outdated",
// "future", "unknown".
QString gameStatusText(GameStatus status);
