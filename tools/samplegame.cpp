/*
 * Makes a small game folder whose content is fixed in the code. files() is the one source: it maps
 * each relative path to its bytes, create() writes that map to disk and file() looks up a single
 * entry. The helpers above build the bytes, and versionHeader() and texture() take arguments, so
 * callers can also make variants in the same form. Nothing depends on the time or the machine, so
 * the bytes are the same on each call.
 */
#include "tools/samplegame.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace {

const QString kEngine = QStringLiteral("engine.exe");

// The game is a Windows game: its text files end their lines with CR LF, and the settings
// readers rely on that.
QByteArray windowsLines(const QStringList &lines)
{
    // The last line gets its ending too, so "a" and "b" become "a\r\nb\r\n", and an empty string
    // becomes a blank line. Letters outside ASCII are stored as UTF-8.
    QByteArray text;
    for (const QString &line : lines)
        text += line.toUtf8() + "\r\n";
    return text;
}

// A stand-in for the game: on Linux the launcher starts it like the real engine.exe, and the
// marker file shows a person or a test that the start happened.
QByteArray engineScript()
{
    // This text must not go through windowsLines(): a carriage return after /bin/sh would become
    // part of the interpreter's name and the script would not start. The script changes to its own
    // folder first, so the marker lands beside it whatever the working directory was. The marker
    // holds the time and then one argument per line, and each start overwrites it. Its name is
    // appended without quotes, so it has to stay a single shell word.
    return QByteArrayLiteral(
               "#!/bin/sh\n"
               "# Stands in for the game in the demo: says that it was started and leaves a marker.\n"
               "cd \"$(dirname \"$0\")\" || exit 1\n"
               "echo \"engine.exe started in $(pwd)\"\n"
               "{ date '+%Y-%m-%dT%H:%M:%S'; printf '%s\\n' \"$@\"; } > ")
        + SampleGame::kEngineMarker.toUtf8() + "\n";
}

QByteArray shipTable()
{
    return windowsLines({
        QStringLiteral("; Ship classes of the Archipelago"),
        QStringLiteral("[Tartane]"),
        QStringLiteral("speed = 9.5"),
        QStringLiteral("hull = 200"),
        QStringLiteral("cannons = 2"),
        QStringLiteral(""),
        QStringLiteral("[Sloop]"),
        QStringLiteral("speed = 13.0"),
        QStringLiteral("hull = 600"),
        QStringLiteral("cannons = 12"),
        QStringLiteral(""),
        QStringLiteral("[Brig]"),
        QStringLiteral("speed = 12.0"),
        QStringLiteral("hull = 1500"),
        QStringLiteral("cannons = 16"),
        QStringLiteral(""),
        QStringLiteral("[Frigate]"),
        QStringLiteral("speed = 11.5"),
        QStringLiteral("hull = 3200"),
        QStringLiteral("cannons = 32"),
    });
}

QByteArray weatherScript()
{
    return windowsLines({
        QStringLiteral("// Weather of the open sea"),
        QStringLiteral("#define WIND_MIN 2.0"),
        QStringLiteral("#define WIND_MAX 18.0"),
        QStringLiteral(""),
        QStringLiteral("void Weather_Init()"),
        QStringLiteral("{"),
        QStringLiteral("    Weather.Wind.Speed = WIND_MIN;"),
        QStringLiteral("    Weather.Fog.Density = 0.2;"),
        QStringLiteral("}"),
        QStringLiteral(""),
        QStringLiteral("void Weather_Update(float hours)"),
        QStringLiteral("{"),
        QStringLiteral(
            "    Weather.Wind.Speed = Clamp(Weather.Wind.Speed + Rand(2.0) - 1.0, WIND_MIN, WIND_MAX);"),
        QStringLiteral("}"),
    });
}

// Returns false in every case, so a caller can report and leave in one statement. The error
// pointer may be null.
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

bool writeWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    // Creates the parent folders as well, so the files can be written in any order. An existing
    // folder is no error.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail(error, QStringLiteral("Cannot create the folder of %1").arg(path));
    QSaveFile file(path);
    // The size is compared because a full disk can end a write early. Without a buffer, such a
    // failure shows here and not later.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return fail(error, QStringLiteral("Cannot write %1").arg(path));
    }
    if (!file.commit())
        return fail(error, QStringLiteral("Cannot write %1").arg(path));
    return true;
}

} // namespace

namespace SampleGame {

// The keys are relative to the game folder and use forward slashes on every platform. QMap sorts
// them, so a loop over the result goes by path and not in the order written here. The map is built
// anew on each call, so a caller can change its copy freely.
QMap<QString, QByteArray> files()
{
    return {
        {kEngine, engineScript()},
        {QStringLiteral("engine.ini"),
         windowsLines({QStringLiteral("; Zelmora engine settings"), QStringLiteral("display = 0"),
                       QStringLiteral("screen_x = 1280"), QStringLiteral("screen_y = 720"),
                       QStringLiteral("msaa = 4"), QStringLiteral("max_fps = 60"),
                       QStringLiteral("vsync = 1"), QStringLiteral("show_fps = 0"),
                       QStringLiteral("full_screen = 0"), QStringLiteral("sound_volume = 80")})},
        // The demo points the launcher at its services through the environment only, so the
        // launcher's own file keeps just the sample's keys.
        {QStringLiteral("launcher.ini"),
         windowsLines({QStringLiteral("[General]"), QStringLiteral("ServerPriority=0"),
                       QStringLiteral("GameRunner=")})},
        {QStringLiteral("Program/_mod_on_off.h"), versionHeader(kVersion, kVersionDate)},
        {QStringLiteral("Program/seadogs.c"),
         windowsLines({QStringLiteral("// Zelmora: the game's entry script"), QStringLiteral("void Main()"),
                       QStringLiteral("{"), QStringLiteral("    Weather_Init();"),
                       QStringLiteral("    Sea_Start();"), QStringLiteral("}")})},
        {kPatchedScript, weatherScript()},
        {QStringLiteral("Program/battle/cannons.c"),
         windowsLines({QStringLiteral("// Cannon reload and range"),
                       QStringLiteral("#define CANNON_RELOAD 24.0"),
                       QStringLiteral("#define CANNON_RANGE 650.0")})},
        {kSharedTextFile, shipTable()},
        {QStringLiteral("RESOURCE/INI/texts/language.ini"),
         windowsLines({QStringLiteral("defaultLanguage = russian")})},
        {QStringLiteral("RESOURCE/INI/texts/russian/common.txt"),
         windowsLines({QStringLiteral("NewGame {Новая игра}"), QStringLiteral("LoadGame {Загрузить игру}")})},
        {QStringLiteral("RESOURCE/INI/texts/english/common.txt"),
         windowsLines({QStringLiteral("NewGame {New game}"), QStringLiteral("LoadGame {Load game}")})},
        {QStringLiteral("RESOURCE/Textures/sea/water.tga"), texture(0)},
    };
}

QByteArray versionHeader(const QString &version, const QString &date)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    return windowsLines({
        QStringLiteral("// Zelmora: game version and switches read by the launcher"),
        QStringLiteral("#define VERSION_MAJOR %1").arg(parts.value(0)),
        QStringLiteral("#define VERSION_MINOR %1").arg(parts.value(1)),
        QStringLiteral("#define VERSION_PATH %1").arg(parts.value(2)),
        QStringLiteral("#define VERSION_FIX %1").arg(parts.value(3)),
        QStringLiteral("#define VERSION_DATE \"%1\"").arg(date),
        QStringLiteral("#define MOD_BETTATESTMODE\t\"Off\" // \"Off\", \"On\" or \"Test\""),
    });
}

QByteArray texture(int seed)
{
    // The TGA header is 18 bytes long. Width and height are two-byte fields with the low byte
    // first, so setting bytes 12 and 14 is enough for sizes below 256.
    QByteArray tga(18, '\0');
    tga[2] = 2; // uncompressed true colour
    tga[12] = 16; // 16 x 16 pixels
    tga[14] = 16;
    // Bits per pixel: 24 means the three bytes that each turn of the loop adds, which makes 18 +
    // 256 * 3 = 786 bytes in all.
    tga[16] = 24;
    for (int i = 0; i < 16 * 16; ++i) {
        // The cast keeps only the low byte, so values wrap: with seed 0, pixel 100 gets 100, 200
        // and 300 - 256 = 44. As 31 is odd, seeds from 0 to 255 each give a different first byte
        // and so a different picture.
        tga.append(char(seed * 31 + i));
        tga.append(char(seed * 17 + 2 * i));
        tga.append(char(seed * 7 + 3 * i));
    }
    return tga;
}

QByteArray file(const QString &path)
{
    // An unknown path gives an empty array, not an error, and the match is case-sensitive. Each
    // call builds the whole map for one entry.
    return files().value(path);
}

bool create(const QString &folder, QString *error)
{
    const QDir dir(folder);
    // Hidden and system entries count as content, so a folder with only a dot file is refused as
    // well. The entries "." and ".." must be left out, or no folder would ever be empty.
    if (dir.exists() && !dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        return fail(error,
                    QStringLiteral("%1 is not empty: the sample game is made only in a new or empty folder")
                        .arg(QDir::toNativeSeparators(folder)));
    if (!QDir().mkpath(folder))
        return fail(error, QStringLiteral("Cannot create %1").arg(QDir::toNativeSeparators(folder)));

    const QMap<QString, QByteArray> all = files();
    // Stops at the first failure and leaves the files already written. A second try in the same
    // folder is then refused until it is emptied.
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (!writeWhole(dir.filePath(it.key()), it.value(), error))
            return false;
    }
    // setPermissions() replaces the whole set and does not add to it, so the read and write rights
    // are listed too. Together they are 0755 on Unix.
    const QFileDevice::Permissions executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
        | QFileDevice::ExeOther;
    // Has to come after the writing, since the file must exist and is saved without execute
    // rights. Without them Linux would refuse to start the script.
    if (!QFile::setPermissions(dir.filePath(kEngine), executable))
        return fail(error, QStringLiteral("Cannot make %1 executable").arg(kEngine));
    return true;
}

} // namespace SampleGame
