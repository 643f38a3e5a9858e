#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Reads single values from, and rewrites single lines of, the game's plain-text configuration
// files while every other byte of them stays as it was. Two line shapes are known:
//   key/value lines   "display = 1"                      (engine.ini, texts/language.ini)
//   define lines      "#define VERSION_MAJOR 16 // note" (Program/_mod_on_off.h)
// A line belongs to a key only when the key opens it (after blanks), followed by a blank, a
// tab or "=" for key/value lines, or when it is "#define" and the key; lines starting with ";"
// never belong to a key.
//
// Paths are used as given; a game file's path comes from GameLayout::existingPath, which
// spells it in the letter case of the game folder, so "engine.ini" opens "Engine.INI" when
// that is the file that exists.
//
// No state: every member is static, and an object made with the empty constructor works too.
class CustomSettings
{
public:
    // How a define-style value is cleaned; key/value values are never cleaned.
    enum ParamsType {
        CompactValue = 0, // spaces removed unless the value is quoted
        VerbatimValue = 1, // kept as written
        CompactBareValue = 2, // as CompactValue, then every "=" and ";" removed
        CompactBareValueAlt = 3 // same as CompactBareValue
    };

    // Results of updateParam.
    enum UpdateResult { Written = 0, NoFile = 1, NothingMatched = 2 };

    CustomSettings() = default;

    // Whether the file opens for reading and writing. A missing file in an existing folder
    // is created empty by the check.
    static bool isAvailable(const QString &path);
    // The same check for a file that must already exist: a missing file stays missing and
    // the answer is false. For the game's own files, whose absence the player is told about.
    static bool isExistingAvailable(const QString &path);
    // Whether a file that must already exist opens for reading: for a file that is only read,
    // which a read-only game folder still serves.
    static bool isExistingReadable(const QString &path);

    // The value of the first line of the key, without its line end; empty when the path or
    // key is empty, the file cannot be read or no line belongs to the key.
    static QString getParamsValue(const QString &path, const QString &key, bool defineStyle, ParamsType type);

    // The first line of the key exactly as read, line end included (the key must be
    // followed by a blank or a tab; "=" does not count here).
    static QString getParamRawLine(const QString &path, const QString &key);

    // Replaces every line of the key with "key = value\r\n", or in raw mode with rawLine as
    // given (the caller supplies its line end). Keys are never appended. Returns Written,
    // NoFile (no path, the file cannot be opened or the new content cannot be saved; the
    // old file then stays intact) or NothingMatched (empty key or value, or no line of the
    // key; the file stays untouched).
    static int updateParam(const QString &path, const QString &key, const QString &value, bool raw = false,
                           const QString &rawLine = QString());
    // The same for several keys at once: a line is rewritten for the first key of the list
    // that it belongs to, with the value at the same position. Empty or unequal lists give
    // NothingMatched.
    static int updateParam(const QString &path, const QStringList *keys, const QStringList *values,
                           bool raw = false, const QString &rawLine = QString());

    // The first live "#define key" line as bytes, line end included; empty when there is
    // none. Unlike getParamRawLine, bytes that are not UTF-8 (a comment in a single-byte
    // code page) come back as they are, so a line rebuilt from them keeps them.
    static QByteArray getDefineLine(const QString &path, const QString &key);
    // Replaces every live "#define key" line with `line` exactly as given (the caller supplies
    // its line end); every other line, a define commented out with "//" among them, stays
    // byte for byte. Written, NoFile or NothingMatched as for updateParam.
    static int updateDefineLine(const QString &path, const QString &key, const QByteArray &line);
};
