/*
 * Drives Mods::installLocalArchive with ZIP archives and checks the returned message, the game
 * folder and state.json after it. Rows hold either the archive's bytes or an ArchiveMaker, a
 * function run inside the test, because the temporary folder that takes the archive exists only
 * there. The tests share one order: fill the game folder, write the archive outside it, construct
 * Mods, take a snapshot, install, and compare a second snapshot. Archives come from ZipFixture or
 * from real packers run as processes. The last test repeats one install with a different file
 * operation failing each time.
 */
#include "core/fileops.h"
#include "mods/mods.h"
#include "tests/mods/journalfixture.h"
#include "tests/support/faultinjector.h"
#include "tests/support/gamefolder.h"
#include "tests/support/privatemounts.h"
#include "tests/support/zipfixture.h"
#include "tests/support/modstestpeer.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTextCodec>
#include <QtTest>

#include <sys/stat.h>

#include <functional>

using namespace JournalFixture;

namespace {
using Files = QMap<QString, QByteArray>;
// Puts the file to install into the folder given and returns its path.
using ArchiveMaker = std::function<QString(const QString &folder)>;
using GameSetup = std::function<void(const TestGameFolder &)>;

// The two statuses of a successful install, in this order. installs() also uses the first as the
// moment to try a second install from inside the running one.
const QString kChecking = QStringLiteral("Проверка локального архива…");
const QString kInstalled = QStringLiteral("Локальный мод установлен");
// The game file that mods collide with: archives bring their own Program/scripts/keep.c to show
// that a file of the game is replaced, and kKeep is what must be back after a failure.
const QString kKeepPath = QStringLiteral("Program/scripts/keep.c");
const QByteArray kKeep = "game keep\n";

// Returns the entry by value, so a row can chain changes to it, as in file(name,
// data).withBadCrc().
ZipFixture::Entry file(const QByteArray &name, const QByteArray &data)
{
    return ZipFixture::file(name, data);
}

// Entries are added in list order, and some rows depend on it: for "one file twice" the expected
// message names the spelling that comes first.
QByteArray zip(const QList<ZipFixture::Entry> &entries)
{
    ZipFixture fixture;
    for (const ZipFixture::Entry &entry : entries)
        fixture.add(entry);
    return fixture.toBytes();
}

// Returns an empty path when the file cannot be opened or is written short; the tests check for
// that before installing, so a failed setup is not taken for a refusal. The file is closed on
// return, before the caller uses the path.
QString writeOutside(const QString &folder, const QString &name, const QByteArray &bytes)
{
    QFile out(QDir(folder).filePath(name));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return QString();
    return out.fileName();
}

// The bytes are captured by value because the maker outlives the _data function that built it: Qt
// Test stores it in the row and the test calls it later.
ArchiveMaker archiveOf(const QByteArray &bytes)
{
    return [bytes](const QString &folder) { return writeOutside(folder, QStringLiteral("mod.zip"), bytes); };
}

// Packs at once, while the row is being built; the maker returned only writes the finished bytes.
ArchiveMaker archiveOf(const QList<ZipFixture::Entry> &entries)
{
    return archiveOf(zip(entries));
}

// A file of that size that takes no room on disk: its bytes are all zero.
ArchiveMaker sparseFile(qint64 size)
{
    // Growing a new file with resize() writes no data. If the file system does not take such a
    // size, the path is empty and the test stops there instead of reading the failure as a refusal
    // by the launcher.
    return [size](const QString &folder) {
        QFile out(QDir(folder).filePath(QStringLiteral("huge.zip")));
        return out.open(QIODevice::WriteOnly) && out.resize(size) ? out.fileName() : QString();
    };
}

// The two Russian names of the mod the packers below pack, and their content.
const char *const kShipsName = "Program/scripts/корабли.c";
// RESOURCE/INI/texts is not part of the game that writeGame() makes, so russianNames() can also
// check that a folder brought by the mod goes away with it.
const char *const kDescriptionName = "RESOURCE/INI/texts/russian/описание.txt";
const QByteArray kShips = "ship Frigate;\n";
const QByteArray kDescription = "Описание мода\n";

// Gives the raw name bytes of an archive that does not say which code page it uses. The first
// letter of "Мой мод" is byte 0x8C in IBM866 and 0xCC in windows-1251. codecForName() returns null
// for a name Qt does not know, so pass only code pages that Qt supports.
QByteArray inCodePage(const char *codePage, const QString &text)
{
    return QTextCodec::codecForName(codePage)->fromUnicode(text);
}

// The mod's two files as a packer on the player's machine finds them: "Program" and
// "RESOURCE" in a folder of their own, the names in UTF-8 as Linux keeps them.
bool writeModFolder(const QString &folder, const QByteArray &ships = kShips)
{
    // mkpath() has to run before open(), which creates no folders; the order of the && terms sees
    // to that. It also makes the mod folder itself, which packedBy() names but never creates.
    const auto write = [&](const char *name, const QByteArray &bytes) {
        const QString path = QDir(folder).filePath(QString::fromUtf8(name));
        QFile out(path);
        return QDir().mkpath(QFileInfo(path).absolutePath()) && out.open(QIODevice::WriteOnly)
            && out.write(bytes) == bytes.size();
    };
    return write(kShipsName, ships) && write(kDescriptionName, kDescription);
}

// Runs a packer in the folder; the names it reads from the disk are UTF-8.
bool runPacker(const QString &folder, const QString &program, const QStringList &arguments)
{
    // Gets the packer to see the mod as its author would: it runs inside the mod folder and is
    // given relative names, so the archive's entries begin with Program and RESOURCE and not with
    // a temporary path.
    QProcess packer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    packer.setProcessEnvironment(environment);
    packer.setWorkingDirectory(folder);
    packer.setStandardOutputFile(QProcess::nullDevice()); // the packers' reports; errors still show
    packer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    packer.start(program, arguments);
    // waitForFinished() is false when the program did not start or ran for more than 60 seconds.
    // The exit status is asked before the exit code, since the code means nothing after a crash.
    return packer.waitForFinished(60000) && packer.exitStatus() == QProcess::NormalExit
        && packer.exitCode() == 0;
}

// An archive that a tool makes of the mod folder, the arguments given with <zip> for the
// archive; the content of the ships file as given (one that compresses, so that the tool
// does not merely store it).
ArchiveMaker packedBy(const QString &program, const QStringList &arguments, const QByteArray &ships = kShips)
{
    // The archive is written beside the source folder, not into it, because the Python script
    // packs whatever it finds below its working folder and would meet its own output. The path for
    // <zip> is filled in here, as it is unknown when the row is built.
    return [=](const QString &folder) {
        const QString source = QDir(folder).filePath(QStringLiteral("source"));
        const QString archive = QDir(folder).filePath(QStringLiteral("mod.zip"));
        QStringList filled = arguments;
        filled.replaceInStrings(QStringLiteral("<zip>"), archive);
        return writeModFolder(source, ships) && runPacker(source, program, filled) ? archive : QString();
    };
}

// Python's zipfile, as a script of a mod author packs: names flagged UTF-8, any method.
ArchiveMaker packedByPython(const QString &method, const QByteArray &ships = kShips)
{
    // os.walk('.') yields names such as ./Program/scripts/x.c; [2:] cuts the "./" so that entries
    // start at the root folder. Sorting gives the same entry order on every machine, with Program
    // before RESOURCE. With -c the archive's path is sys.argv[1]. %1 becomes the name of a zipfile
    // constant, such as ZIP_LZMA.
    const QString script = QStringLiteral(
        "import os, sys, zipfile\n"
        "paths = sorted(os.path.join(folder, name)[2:] for folder, _, names in os.walk('.') for name in names)\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.%1) as archive:\n"
        "    for path in paths:\n"
        "        archive.write(path, path)\n")
                               .arg(method);
    return packedBy(QStringLiteral("python3"), {QStringLiteral("-c"), script, QStringLiteral("<zip>")}, ships);
}

// Text that every method compresses.
QByteArray compressible()
{
    // 2000 nearly equal lines, about 85 KB in all. A packer stores data that would not shrink, and
    // then the entry would not carry the method that the row asks for.
    QByteArray text;
    for (int i = 0; i < 2000; ++i)
        text += "ship Frigate" + QByteArray::number(i) + " { sails = 3; guns = 24; }\n";
    return text;
}

// Writes zeros into the file until its disk is full: every later write there fails for want
// of room.
bool fillDisk(const QString &path)
{
    // Real zeros are written here, where sparseFile() only sets a size: a hole in a file would
    // take no room and leave the disk free.
    QFile filler(path);
    // Without buffering each write goes straight to the system, so its result shows when the disk
    // is full. A buffered write could report success for bytes that never find room, and the loops
    // would end late.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    // Large blocks fill most of the disk quickly. The first short or failed write ends that loop,
    // and what is left is too small for a whole block.
    const QByteArray zeros(64 * 1024, '\0');
    while (filler.write(zeros) == zeros.size()) {
    }
    // The last partial block takes single bytes.
    while (filler.write(zeros.constData(), 1) == 1) {
    }
    return true;
}

// The game every test starts from: a file in a folder of each root folder.
bool writeGame(const TestGameFolder &game)
{
    // Both root folders must exist in the game, since an install refuses when the one it needs is
    // missing; the "game without" rows remove them again.
    return game.writeFile(kKeepPath, kKeep)
        && game.writeFile(QStringLiteral("RESOURCE/INI/keep.ini"), "game ini\n");
}

// A row's packer, when it names one, is not installed here.
bool packerMissing(const QString &tool)
{
    // Rows built from ZipFixture leave the tool empty and are never skipped. For the others the
    // program is looked up on PATH, and the test skips the row instead of failing it.
    return !tool.isEmpty() && QStandardPaths::findExecutable(tool).isEmpty();
}

// The game every test starts from, and the archive of a row beside it.
struct PackedWorld
{
    // The archive has a temporary folder of its own, so it never shows up in a snapshot of the
    // game, and it lives as long as the game does.
    QTemporaryDir outside;
    TestGameFolder game;
    QString zipPath;

    // Both parts are made even when the archive fails; the result is false if either is missing.
    // Call it before constructing Mods and before the first snapshot, so that the game's files
    // belong to the starting state.
    bool make(const ArchiveMaker &archive)
    {
        zipPath = archive(outside.path());
        return writeGame(game) && !zipPath.isEmpty();
    }
};

// Sorted because the result is compared with QMap::keys(), which comes in key order, while the
// records may stand in state.json in another order.
QStringList recordPaths(const QList<Mods::FileRecord> &records)
{
    QStringList paths;
    for (const Mods::FileRecord &record : records)
        paths << record.path;
    paths.sort();
    return paths;
}

// A catalog mod installed through the plain install, as the install road leaves it.
bool installCatalogMod(const TestGameFolder &game, const QString &slug, const QList<ModFile> &files)
{
    // Puts the files where staging expects them and then calls the install step directly through
    // the test peer, so no catalog and no download are needed. The staged files must be there
    // first. This Mods object ends with the function; the test's own one learns of the mod from
    // the folder on disk.
    Mods mods(catalogUrl(), game.path());
    for (const ModFile &modFile : files)
        game.writeFile(stagedOf(slug, modFile.record.path), modFile.bytes);
    QString error;
    const QJsonObject entry {{"name", "Other"}, {"version", "1"}, {"hash", hex(slug.toUtf8())}};
    // A failure is printed here because the caller only sees false and would otherwise lose the
    // reason.
    if (!ModsTestPeer::applyInstall(mods, slug, entry, recordsOf(files), &error)) {
        qWarning() << error;
        return false;
    }
    return true;
}
} // namespace

// Qt Test keeps column values in QVariant-like storage, which needs these types registered at
// compile time. Files needs no line here, because Qt declares QMap of known types by itself.
Q_DECLARE_METATYPE(ArchiveMaker)
Q_DECLARE_METATYPE(GameSetup)

class TestLocalArchive : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls each _data slot first and then runs the slot of the same name once for every
    // row, so the two must agree on column names and types.
    void installs_data();
    void installs();
    void refusals_data();
    void refusals();
    void russianNames_data();
    void russianNames();
    void refusedWithTheirCause_data();
    void refusedWithTheirCause();
    void fullDisk_data();
    void fullDisk();
    void limits_data();
    void limits();
    void failureAtEveryStep_data();
    void failureAtEveryStep();
};

// Archives that must install, covering where the root folder is found, how names are read and
// which entries are left out.
void TestLocalArchive::installs_data()
{
    QTest::addColumn<QByteArray>("archive");
    // Lists only what the mod adds or replaces. installs() lays it over the snapshot taken before,
    // so an entry that has to be ignored, like Pack/readme.txt, is tested by being absent here.
    QTest::addColumn<Files>("installed"); // game path -> bytes

    QTest::newRow("root at the top") << zip({file("Program/a.txt", "a"), file("RESOURCE/INI/b.ini", "b")})
                                     << Files {{"Program/a.txt", "a"}, {"RESOURCE/INI/b.ini", "b"}};
    // Everything above the folder that holds Program and RESOURCE is cut from the paths:
    // Pack/MyMod/Program/a.txt lands as Program/a.txt. Files beside that folder are not installed.
    QTest::newRow("root at depth 2") << zip({file("Pack/MyMod/Program/a.txt", "a"),
                                             file("Pack/MyMod/RESOURCE/b.ini", "b"),
                                             file("Pack/readme.txt", "not the game's")})
                                     << Files {{"Program/a.txt", "a"}, {"RESOURCE/b.ini", "b"}};
    QTest::newRow("root at depth 5") << zip({file("a/b/c/d/e/Program/x/y.txt", "y")})
                                     << Files {{"Program/x/y.txt", "y"}};
    QTest::newRow("names starting with ./")
        << zip({ZipFixture::folder("./"), file("./Program/a.txt", "a"), file("././RESOURCE/b.ini", "b")})
        << Files {{"Program/a.txt", "a"}, {"RESOURCE/b.ini", "b"}};
    // The backslash has to count as a separator. Otherwise MyMod\Program\sub\a.txt would be one
    // long file name and no root would be found.
    QTest::newRow("backslash names") << zip({ZipFixture::folder("MyMod\\RESOURCE\\").madeOnDos(0x10),
                                             file("MyMod\\Program\\sub\\a.txt", "a").madeOnDos(),
                                             file("MyMod\\RESOURCE\\b.ini", "b").madeOnDos()})
                                     << Files {{"Program/sub/a.txt", "a"}, {"RESOURCE/b.ini", "b"}};
    QTest::newRow("Cyrillic names flagged UTF-8")
        << zip({file("Мой мод/Program/Скрипты/файл.txt", "ф").withUtf8Flag(),
                file("Мой мод/RESOURCE/Звук.ini", "з").withUtf8Flag()})
        << Files {{"Program/Скрипты/файл.txt", "ф"}, {"RESOURCE/Звук.ini", "з"}};
    // The game's own spelling wins, for the root folder and every part below it.
    QTest::newRow("letter case of the game")
        << zip({file("PROGRAM/SCRIPTS/new.c", "n"), file("program/Keep.C", "k")})
        << Files {{"Program/scripts/new.c", "n"}, {"Program/Keep.C", "k"}};
    // The only row whose file the game already has, so the only one whose record must say original
    // = true.
    QTest::newRow("replaces a game file")
        << zip({file("Mod/Program/scripts/keep.c", "mod keep")}) << Files {{kKeepPath, "mod keep"}};
    // Program at the top beats Extras/Program one level down, so this is not ambiguous and only
    // a.txt is installed.
    QTest::newRow("the shallowest root")
        << zip({file("Program/a.txt", "a"), file("Extras/Program/b.txt", "b")})
        << Files {{"Program/a.txt", "a"}};
    // A and B lie at the same depth, but A has both folders and B only one, which decides for A.
    // Two equally good candidates are refused; see "two roots" and "two complete roots" in
    // refusals_data().
    QTest::newRow("the root holding both folders")
        << zip({file("A/Program/a.txt", "a"), file("A/RESOURCE/r.txt", "r"), file("B/Program/b.txt", "b")})
        << Files {{"Program/a.txt", "a"}, {"RESOURCE/r.txt", "r"}};
    // Only a folder counts as a root folder. The file named RESOURCE neither completes the root
    // nor causes a refusal, and it is left out.
    QTest::newRow("a file named RESOURCE beside Program")
        << zip({file("Program/a.txt", "a"), file("RESOURCE", "not a folder")})
        << Files {{"Program/a.txt", "a"}};
    // A file of zero bytes still counts as a file, so this root installs, while "a root without
    // files" in refusals_data() has nothing but folder entries and is refused.
    QTest::newRow("empty files and folder entries") << zip(
        {ZipFixture::folder("Program/"), ZipFixture::folder("Program/Empty/"), file("Program/zero.txt", "")})
                                                    << Files {{"Program/zero.txt", ""}};
}

// Installs one archive and checks every trace of it: the statuses, the signals, the files, the
// entry in state.json and the absence of leftovers.
void TestLocalArchive::installs()
{
    QFETCH(QByteArray, archive);
    QFETCH(Files, installed);

    QTemporaryDir outside;
    TestGameFolder game;
    QVERIFY(writeGame(game));
    const QString zipPath = archiveOf(archive)(outside.path());
    QVERIFY(!zipPath.isEmpty());
    Mods mods(catalogUrl(), game.path());
    const Files before = filesOnly(game.snapshot());
    QSignalSpy changed(&mods, &Mods::installedChanged);
    QStringList statuses;
    // Whether Mods was busy at the moment of each status, in step with the statuses list.
    QList<bool> busyDuringStatus;
    QString nestedError;
    // Runs inside the install, as a slot of the interface could. The nested call must be turned
    // away with its own message and must leave the outer install to finish normally.
    connect(&mods, &Mods::operationStatus, this, [&](const QString &status) {
        statuses << status;
        busyDuringStatus << mods.isBusy();
        if (status == kChecking)
            mods.installLocalArchive(zipPath, "Nested", "Me", "Again", nullptr, &nestedError);
    });

    QString slug;
    // The old text shows that a successful call clears the error instead of leaving it as it was.
    QString error = "stale";
    QVERIFY2(mods.installLocalArchive(zipPath, "  My mod  ", "\tMe ", " What it does\n", &slug, &error),
             qPrintable(error));
    QVERIFY(error.isEmpty());
    // The slug is random, so only its form can be checked: "local_" and 32 lower-case hex digits,
    // with nothing before or after.
    QVERIFY2(QRegularExpression("\\Alocal_[0-9a-f]{32}\\z").match(slug).hasMatch(), qPrintable(slug));
    // The exact list also proves that the refused nested call sent no status of its own.
    QCOMPARE(statuses, (QStringList {kChecking, kInstalled}));
    // The final status comes when Mods is free again, so a listener may start the next operation
    // from it.
    QCOMPARE(busyDuringStatus, (QList<bool> {true, false}));
    QCOMPARE(nestedError, QStringLiteral("Операции с модами сейчас недоступны"));
    // Once by the install, once more by the local road.
    QCOMPARE(changed.count(), 2);
    QVERIFY(!mods.isBusy());

    // insert() replaces the value of a path that exists and adds one that does not, which is just
    // what the install must do to the folder. Comparing whole maps also catches files that should
    // not be there.
    Files expected = before;
    for (auto it = installed.cbegin(); it != installed.cend(); ++it)
        expected.insert(it.key(), it.value());
    const Files after = filesOnly(game.snapshot());
    QVERIFY2(after == expected, qPrintable(describeSnapshotDifference(expected, after)));

    // The name, author and description must be stored without the blanks given around them: "  My
    // mod  " becomes "My mod".
    const QJsonObject entry = readJson(game, kState).value("mods").toObject().value(slug).toObject();
    QCOMPARE(entry.value("source").toString(), QStringLiteral("local"));
    QCOMPARE(entry.value("name").toString(), QStringLiteral("My mod"));
    QCOMPARE(entry.value("author").toString(), QStringLiteral("Me"));
    QCOMPARE(entry.value("description").toString(), QStringLiteral("What it does"));
    // An archive from the player's disk has no catalog data, so the versions hold the word
    // "unknown" and no archive hash is written.
    QCOMPARE(entry.value("version").toString(), QStringLiteral("unknown"));
    QCOMPARE(entry.value("game_version").toString(), QStringLiteral("unknown"));
    QCOMPARE(entry.value("requires_new_game"), QJsonValue(false));
    QVERIFY(!entry.contains("archive_hash"));
    const QList<Mods::FileRecord> records = ModsTestPeer::filesFromJson(entry.value("files").toArray());
    QCOMPARE(recordPaths(records), installed.keys());
    for (const Mods::FileRecord &record : records) {
        QCOMPARE(record.hash, hex(installed.value(record.path)));
        QCOMPARE(record.size, qint64(installed.value(record.path).size()));
        // original tells whether the game had a file at this path before the mod. For
        // Program/scripts/keep.c it is true, for a new Program/a.txt false.
        QCOMPARE(record.original, before.contains(record.path));
    }
    QCOMPARE(mods.displayName(slug), QStringLiteral("My mod"));
    // After success neither the unpacked files nor the journal may remain.
    QVERIFY(!game.exists(managedFolder("staging", slug)));
    QVERIFY(!game.exists(kJournal));
}

// Every way a local install is refused, each with its exact message. Where a row is about one bad
// entry, the rest of its archive is valid, so nothing else can be the cause.
void TestLocalArchive::refusals_data()
{
    QTest::addColumn<ArchiveMaker>("archive");
    QTest::addColumn<GameSetup>("setup");
    QTest::addColumn<QStringList>("texts"); // name, author, description
    QTest::addColumn<bool>("suspended");
    QTest::addColumn<QString>("message"); // <outside>: the folder holding the archive

    const QByteArray good = zip({file("Program/a.txt", "a")});
    const QStringList texts {"Name", "Author", "Description"};
    const GameSetup none = [](const TestGameFolder &) {};
    // Fills in the usual values so that a row names only what is special about it. An empty setup
    // is replaced by one that does nothing, because refusals() calls it unchecked and calling an
    // empty std::function throws. The suspended column is fixed to false here, which is why the
    // one suspended row is written out in full.
    const auto row = [&](const char *name, const ArchiveMaker &archive, const QString &message,
                         const GameSetup &setup = {}, const QStringList &rowTexts = {}) {
        QTest::newRow(name) << archive << (setup ? setup : none) << (rowTexts.isEmpty() ? texts : rowTexts)
                            << false << message;
    };

    const QString unavailable = QStringLiteral("Операции с модами сейчас недоступны");
    QTest::newRow("suspended") << archiveOf(good) << none << texts << true << unavailable;
    // "[]" is valid JSON but an array where an object is expected. The setup runs before Mods is
    // constructed, so Mods starts with an invalid state.
    row("state invalid", archiveOf(good), unavailable,
        [](const TestGameFolder &game) { game.writeFile(kState, "[]"); });

    // The long texts are one character over: 121 for the name and the author, 1001 for the
    // description. Blanks alone count as an empty text.
    const QString badTexts = QStringLiteral("Укажите название, автора и описание (не более 1000 символов)");
    const QString n120(120, QLatin1Char('n'));
    row("name empty", archiveOf(good), badTexts, {}, {"", "A", "D"});
    row("name of blanks", archiveOf(good), badTexts, {}, {" \t\n ", "A", "D"});
    row("name of 121", archiveOf(good), badTexts, {}, {n120 + "n", "A", "D"});
    row("author empty", archiveOf(good), badTexts, {}, {"N", "  ", "D"});
    row("author of 121", archiveOf(good), badTexts, {}, {"N", n120 + "a", "D"});
    row("description empty", archiveOf(good), badTexts, {}, {"N", "A", ""});
    row("description of 1001", archiveOf(good), badTexts, {}, {"N", "A", QString(1001, 'd')});

    const QString unusable = QStringLiteral("Локальный ZIP-архив недоступен или превышает 2 ГБ");
    // One message covers a path that is missing, is not a regular file, is empty or is too large.
    row(
        "no such file", [](const QString &folder) { return QDir(folder).filePath("none.zip"); }, unusable);
    row(
        "a folder", [](const QString &folder) { return folder; }, unusable);
    row("an empty file", archiveOf(QByteArray()), unusable);
    row(
        "a named pipe",
        [](const QString &folder) {
            // A pipe exists and has a name, but opening it for reading waits until somebody
            // writes. It has to be recognised before it is opened, or the test would hang here.
            const QString path = QDir(folder).filePath("pipe.zip");
            return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
        },
        unusable);
    // 2147483649 is 2^31 + 1, one more than the limit and beyond a signed 32-bit integer, so the
    // size must be held in 64 bits throughout.
    row("2 GiB and one byte", sparseFile(2147483649), unusable);
    // Exactly 2 GiB passes the size check; zeros are no ZIP archive.
    const QString damaged =
        QStringLiteral("Архив повреждён или в выбранной папке Program/RESOURCE нет файлов");
    row("2 GiB of zeros", sparseFile(2147483648), damaged);
    // Begins with the signature of a ZIP entry, so a look at the first four bytes alone would
    // accept it.
    row("not a ZIP archive", archiveOf(QByteArray("PK\x03\x04 but nothing more")), damaged);
    row("a root without files",
        archiveOf({ZipFixture::folder("Program/"), ZipFixture::folder("Program/sub/")}), damaged);

    const QString noRoot = QStringLiteral("В архиве не найдена папка Program или RESOURCE");
    row("no root", archiveOf({file("readme.txt", "r"), file("Other/x.txt", "x")}), noRoot);
    row("Program only as a file", archiveOf({file("Program", "a file"), file("x.txt", "x")}), noRoot);
    const QString twoRoots =
        QStringLiteral("В архиве несколько подходящих папок Program/RESOURCE; выберите однозначный архив");
    // Same depth, and each folder holds just one of the two root folders, so nothing favours
    // either; the install refuses instead of guessing.
    row("two roots", archiveOf({file("A/Program/a.txt", "a"), file("B/RESOURCE/b.txt", "b")}), twoRoots);
    row("two complete roots",
        archiveOf({file("A/Program/a", "a"), file("A/RESOURCE/b", "b"), file("B/Program/c", "c"),
                   file("B/RESOURCE/d", "d")}),
        twoRoots);

    const QString badEntry = QStringLiteral("Недопустимая запись в архиве: %1");
    // Each bad name stands beside a good file, so the archive has a proper root and only the name
    // can cause the refusal. The names climb out of the folder, are absolute, hold a colon or a
    // control character, are reserved on Windows, end in a blank, have an empty part or point into
    // the launcher's own store. The message must quote the name unchanged; only the row's title
    // replaces the control character.
    for (const char *name : {"../Program/a.txt", "/Program/a.txt", "Program/../../x.txt", "Program/a:b.txt",
                             "C:\\Program\\a.txt", "Program/CON", "Program/a.txt ", "Program/a\x01.txt",
                             "Program//a.txt", ".zel-mods/Program/a.txt"})
        row(qPrintable(QStringLiteral("bad name %1").arg(QString::fromLatin1(name).replace('\x01', '?'))),
            archiveOf({file("Program/ok.txt", "ok"), file(name, "x")}),
            badEntry.arg(QString::fromLatin1(name)));
    row("symbolic link",
        archiveOf({file("Program/ok.txt", "ok"), ZipFixture::symlink("Program/link", "../../etc")}),
        badEntry.arg("Program/link"));
    // The file type bits 0020000 mark a character device, so the entry is refused although its
    // name is acceptable.
    row("device entry", archiveOf({file("Program/dev", "").withMode(0020644)}), badEntry.arg("Program/dev"));

    // x and X are one name to the game, so X/y.txt would need a folder where the file x goes. The
    // message uses the spelling that came first.
    row("file and folder of one name", archiveOf({file("Program/x", "file"), file("Program/X/y.txt", "y")}),
        QStringLiteral("Файл и папка пересекаются: Program/x"));
    row("Program as a folder and a file",
        archiveOf({ZipFixture::folder("Program/"), file("Program", "file")}),
        QStringLiteral("Ожидалась папка, но найден файл: Program"));
    // The second spelling lands where the first went, as on the game's case-blind file system.
    row("one file twice", archiveOf({file("Program/a.txt", "a"), file("Program/A.TXT", "A")}),
        QStringLiteral("Повтор файла в локальном моде: Program/a.txt"));

    const QString tooBig = QStringLiteral("Локальный мод превышает допустимый размер: %1");
    const QString unpack = QStringLiteral("Не удалось распаковать файл: %1");
    // Declared sizes are checked before a byte is inflated, so a tiny entry can claim them.
    row("one byte over the file limit", archiveOf({file("Program/big.bin", "x").withDeclaredSize(536870913)}),
        tooBig.arg("Program/big.bin"));
    // 536870912 is 512 MiB, exactly the limit, so the size check lets it through. The refusal then
    // comes from unpacking, because the entry really holds one byte: the different message shows
    // which check was reached.
    row("at the file limit", archiveOf({file("Program/big.bin", "x").withDeclaredSize(536870912)}),
        unpack.arg("Program/big.bin"));
    // Declares 100 bytes but unpacks to far more, so the declared size cannot be relied on while
    // inflating. ok.txt comes first to make sure that a file already unpacked is cleared away too.
    row("bomb",
        archiveOf({file("Program/ok.txt", "ok"),
                   file("Program/bomb.bin", QByteArray(65536, '\0')).repeated(64).withDeclaredSize(100)}),
        unpack.arg("Program/bomb.bin"));
    row("damaged stream", archiveOf({file("Program/a.txt", "aaaa").withBrokenStream()}),
        unpack.arg("Program/a.txt"));
    row("wrong CRC", archiveOf({file("Program/a.txt", "aaaa").withBadCrc()}), unpack.arg("Program/a.txt"));

    // The mod needs only RESOURCE, and just that folder is missing from the game. The message
    // gives the folder in lower case.
    row("game without RESOURCE", archiveOf({file("Mod/RESOURCE/x.ini", "x")}),
        QStringLiteral("В папке игры отсутствует папка resource"),
        [](const TestGameFolder &game) { QDir(game.filePath("RESOURCE")).removeRecursively(); });
    // With both folders gone the message names program, the first of the two.
    row("game without either folder", archiveOf({file("Program/a", "a"), file("RESOURCE/b", "b")}),
        QStringLiteral("В папке игры отсутствует папка program"), [](const TestGameFolder &game) {
            QDir(game.filePath("RESOURCE")).removeRecursively();
            QDir(game.filePath("Program")).removeRecursively();
        });
    const QString gameFolders =
        QStringLiteral("Папка игры Program/RESOURCE неоднозначна или является ссылкой");
    // The folder behind the link is complete and would work, so the refusal is for the link
    // itself.
    row("game Program is a link", archiveOf(good), gameFolders, [](const TestGameFolder &game) {
        QDir(game.path()).rename("Program", "RealProgram");
        game.makeSymlink(game.filePath("RealProgram"), "Program");
    });
    // Two folders that differ only in letter case can exist on Linux, and the game's own spelling
    // could then not be determined.
    row("game has Program and program", archiveOf(good), gameFolders,
        [](const TestGameFolder &game) { game.makeDir("program"); });
    // Unpacking through this link would put the mod's files straight into RESOURCE, so the link
    // must be noticed before anything is written.
    row("staging folder is a link", archiveOf(good),
        QStringLiteral("Не удалось подготовить временную папку локального мода"),
        [](const TestGameFolder &game) { game.makeSymlink(game.filePath("RESOURCE"), ".zel-mods/staging"); });
    const QString occupied = QStringLiteral("Путь мода занят ссылкой или папкой: %1");
    row("a game folder where the file goes", archiveOf({file("Program/scripts", "file")}),
        occupied.arg("Program/scripts"));
    // Following Program/link would write a.txt into RESOURCE, outside the path that the mod names.
    row("a link on the way in the game", archiveOf({file("Program/link/a.txt", "a")}),
        occupied.arg("Program/link/a.txt"),
        [](const TestGameFolder &game) { game.makeSymlink(game.filePath("RESOURCE"), "Program/link"); });
    // The archive says DIR, the game has Dir and dir. Neither matches exactly, so there is no
    // reason to choose one of them.
    row("two spellings in the game", archiveOf({file("Program/DIR/a.txt", "a")}),
        QStringLiteral("Неоднозначный регистр пути мода: Program/DIR/a.txt"), [](const TestGameFolder &game) {
            game.makeDir("Program/Dir");
            game.makeDir("Program/dir");
        });
    // The other mod's file is gone from the game folder, so only its record tells.
    row("a folder that is another mod's file", archiveOf({file("Program/other.txt/inner.txt", "i")}),
        QStringLiteral("Файл Program/other.txt уже занят модом Alpha"),
        [](const TestGameFolder &game) { writeState(game, otherOnly()); });
}

// Each refusal leaves the game folder and the store exactly as they were: no staging or
// backup folder, no object, no journal, the same state.json.
void TestLocalArchive::refusals()
{
    QFETCH(ArchiveMaker, archive);
    QFETCH(GameSetup, setup);
    QFETCH(QStringList, texts);
    QFETCH(bool, suspended);
    QFETCH(QString, message);

    QTemporaryDir outside;
    TestGameFolder game;
    QVERIFY(writeGame(game));
    // The setup must come before Mods is constructed, so that Mods meets the changed folder as it
    // would at a start.
    setup(game);
    const QString zipPath = archive(outside.path());
    QVERIFY(!zipPath.isEmpty());
    Mods mods(catalogUrl(), game.path());
    mods.setOperationsSuspended(suspended);
    // In the "state invalid" row this is false, and a refused install must leave it so; in the
    // other rows it must stay true.
    const bool validBefore = mods.isStateValid();
    // Taken after Mods was constructed, so the comparison shows only what the install call itself
    // changed.
    const Files before = game.snapshot(TestGameFolder::Everything);
    QSignalSpy changed(&mods, &Mods::installedChanged);

    // Both start with old values: a refusal has to clear the slug and replace the error.
    QString slug = "stale";
    QString error = "stale";
    QVERIFY(!mods.installLocalArchive(zipPath, texts.at(0), texts.at(1), texts.at(2), &slug, &error));
    QCOMPARE(error, message);
    QVERIFY(slug.isEmpty());
    QCOMPARE(changed.count(), 0);
    QVERIFY(!mods.isBusy());
    QCOMPARE(mods.isStateValid(), validBefore);
    const Files after = game.snapshot(TestGameFolder::Everything);
    QVERIFY2(after == before, qPrintable(describeSnapshotDifference(before, after)));
}

// One mod with Russian names, packed in the ways that players' archives come, each with another
// idea of how a name becomes bytes.
void TestLocalArchive::russianNames_data()
{
    QTest::addColumn<QString>("tool"); // the packer the row needs; empty: none
    QTest::addColumn<ArchiveMaker>("archive");

    const QString ships = QString::fromUtf8(kShipsName);
    const QString description = QString::fromUtf8(kDescriptionName);
    // Builds an archive without the UTF-8 flag, so the launcher has to recognise the code page
    // from the name bytes alone. The root is passed in already encoded.
    const auto fixture = [&](const char *codePage, const QByteArray &root) {
        return archiveOf({file(root + inCodePage(codePage, ships), kShips),
                          file(root + inCodePage(codePage, description), kDescription)});
    };
    // What Windows' own zip folders and most archivers write on a Russian system.
    QTest::newRow("CP866") << QString() << fixture("IBM866", inCodePage("IBM866", QStringLiteral("Мой мод/")));
    QTest::newRow("CP1251") << QString()
                            << fixture("windows-1251", inCodePage("windows-1251", QStringLiteral("Мой мод/")));
    QTest::newRow("UTF-8 with the flag")
        << QString()
        << archiveOf({file(ships.toUtf8(), kShips).withUtf8Flag(), file(description.toUtf8(), kDescription).withUtf8Flag()});
    QTest::newRow("UTF-8 without the flag")
        << QString() << archiveOf({file(ships.toUtf8(), kShips), file(description.toUtf8(), kDescription)});
    // Info-ZIP on Windows: the code page's bytes, the UTF-8 name in the Unicode path field.
    QTest::newRow("Unicode path field")
        << QString()
        << archiveOf({file("Program/scripts/ships.c", kShips).withUnicodePath(ships.toUtf8()),
                      file(inCodePage("IBM866", description), kDescription).withUnicodePath(description.toUtf8())});
    // Naming the two trees, and not ".", makes the packers write entries that start with Program
    // and RESOURCE.
    const QStringList trees {QStringLiteral("Program"), QStringLiteral("RESOURCE")};
    QTest::newRow("bsdtar, CP866")
        << "bsdtar"
        << packedBy("bsdtar", QStringList {"--format", "zip", "--options", "hdrcharset=CP866", "-cf", "<zip>"} + trees);
    QTest::newRow("bsdtar, CP1251")
        << "bsdtar"
        << packedBy("bsdtar", QStringList {"--format", "zip", "--options", "hdrcharset=CP1251", "-cf", "<zip>"} + trees);
    QTest::newRow("Info-ZIP") << "zip" << packedBy("zip", QStringList {"-q", "-r", "<zip>"} + trees);
    QTest::newRow("7-Zip") << "7z" << packedBy("7z", QStringList {"a", "-tzip", "<zip>"} + trees);
    QTest::newRow("Python") << "python3" << packedByPython(QStringLiteral("ZIP_DEFLATED"));
}

// Each archive installs its files under their Russian names, and the repair removal takes the
// game folder back to what it was.
void TestLocalArchive::russianNames()
{
    QFETCH(QString, tool);
    QFETCH(ArchiveMaker, archive);
    if (packerMissing(tool))
        QSKIP("the packer is not installed (scripts/packages.sh installs it)");
    PackedWorld world;
    QVERIFY(world.make(archive));
    const TestGameFolder &game = world.game;
    const QString &zipPath = world.zipPath;
    Mods mods(catalogUrl(), game.path());
    const Files before = filesOnly(game.snapshot());

    QString error;
    QVERIFY2(mods.installLocalArchive(zipPath, "Корабли", "Автор", "Русские имена", nullptr, &error),
             qPrintable(error));
    // Both files must appear under their correct Russian names, so a name decoded with the wrong
    // code page shows up as one missing path and one unexpected path.
    Files expected = before;
    expected.insert(QString::fromUtf8(kShipsName), kShips);
    expected.insert(QString::fromUtf8(kDescriptionName), kDescription);
    const Files installed = filesOnly(game.snapshot());
    QVERIFY2(installed == expected, qPrintable(describeSnapshotDifference(expected, installed)));

    QVERIFY2(mods.removeAllForRepair(&error), qPrintable(error));
    const Files repaired = filesOnly(game.snapshot());
    QVERIFY2(repaired == before, qPrintable(describeSnapshotDifference(before, repaired)));
    // The mod created this folder, so removing the mod has to remove the folder as well as the
    // file in it.
    QVERIFY(!game.exists(QStringLiteral("RESOURCE/INI/texts")));
}

// Archives that are valid but that the launcher cannot unpack. The player has to learn the reason,
// so each row fixes the complete message.
void TestLocalArchive::refusedWithTheirCause_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<ArchiveMaker>("archive");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("message");

    const QString ships = QString::fromUtf8(kShipsName);
    const QString method = QStringLiteral(
        "Файл %1 упакован методом %2, который лаунчер не распаковывает. Упакуйте мод заново методом "
        "Deflate, обычным для ZIP-архивов (в 7-Zip: формат архива ZIP, метод Deflate).");
    const QString password = QStringLiteral(
        "Архив защищён паролем (%1). Лаунчер не открывает защищённые архивы: упакуйте мод заново без пароля.");
    // Only the ships file gets the long text, and it is the file that the expected messages name.
    const QByteArray text = compressible();
    const QStringList trees {QStringLiteral("Program"), QStringLiteral("RESOURCE")};
    // The options go before the archive's name and the folders, where 7z reads them as switches of
    // the "a" command.
    const auto sevenZip = [&](const QStringList &options) {
        return packedBy("7z", QStringList {"a", "-tzip"} + options + QStringList {"<zip>"} + trees, text);
    };
    QTest::newRow("LZMA, Python") << "python3" << packedByPython("ZIP_LZMA", text) << "ru"
                                  << method.arg(ships, "LZMA");
    QTest::newRow("LZMA, 7-Zip") << "7z" << sevenZip({"-mm=LZMA"}) << "ru" << method.arg(ships, "LZMA");
    QTest::newRow("Deflate64, 7-Zip") << "7z" << sevenZip({"-mm=Deflate64"}) << "ru"
                                      << method.arg(ships, "Deflate64");
    QTest::newRow("PPMd, 7-Zip") << "7z" << sevenZip({"-mm=PPMd"}) << "ru" << method.arg(ships, "PPMd");
    QTest::newRow("password, Info-ZIP")
        << "zip" << packedBy("zip", QStringList {"-q", "-r", "-P", "secret", "<zip>"} + trees, text) << "ru"
        << password.arg(ships);
    QTest::newRow("password, 7-Zip AES") << "7z" << sevenZip({"-psecret", "-mem=AES256"}) << "ru"
                                         << password.arg(ships);
    // The entry only carries the flag and its data is not encrypted, so the refusal must come from
    // the flag.
    QTest::newRow("password in English")
        << "" << archiveOf({file("Program/a.txt", "a").withEncryptedFlag()}) << "en"
        << "The archive is protected by a password (Program/a.txt). The launcher cannot open protected "
           "archives: pack the mod again without a password.";
    // a.txt is readable and b.txt is not: the message has to name the entry that causes the
    // refusal, not the first one.
    QTest::newRow("method in English")
        << "" << archiveOf({file("Program/a.txt", "a"), file("Program/b.txt", "b").withRawMethod(98)}) << "en"
        << "Program/b.txt is packed with the PPMd method, which the launcher cannot unpack. Pack the mod again "
           "with Deflate, the usual method of ZIP archives (in 7-Zip: archive format ZIP, method Deflate).";
    // Only what would be installed counts: an unreadable file outside the game root is ignored.
    QTest::newRow("outside the root") << ""
                                      << archiveOf({file("Program/a.txt", "a"), file("readme.txt", "r").withRawMethod(14)})
                                      << "ru" << QString();
}

// The refusal names the method or the password, and leaves the game folder and the store as
// they were.
void TestLocalArchive::refusedWithTheirCause()
{
    QFETCH(QString, tool);
    QFETCH(ArchiveMaker, archive);
    QFETCH(QString, language);
    QFETCH(QString, message);
    if (packerMissing(tool))
        QSKIP("the packer is not installed (scripts/packages.sh installs it)");
    PackedWorld world;
    QVERIFY(world.make(archive));
    const TestGameFolder &game = world.game;
    const QString &zipPath = world.zipPath;
    Mods mods(catalogUrl(), game.path());
    // Set before the install, because the refusal is written in the language chosen at that time.
    mods.setLanguage(language);
    const Files before = game.snapshot(TestGameFolder::Everything);

    QString error;
    const bool installed = mods.installLocalArchive(zipPath, "N", "A", "D", nullptr, &error);
    QCOMPARE(error, message);
    // An empty message stands for a row that must install; there the game folder changes rightly,
    // and the comparison below is left out.
    QCOMPARE(installed, message.isEmpty());
    if (installed)
        return;
    QVERIFY(mods.isStateValid());
    const Files after = game.snapshot(TestGameFolder::Everything);
    QVERIFY2(after == before, qPrintable(describeSnapshotDifference(before, after)));
}

void TestLocalArchive::fullDisk_data()
{
    QTest::addColumn<qint64>("disk");
    QTest::addColumn<bool>("fillDuringInstall");
    // Worked out for this mod: two files of 600 KiB are 150 blocks of 4 KiB each, 1200 KiB
    // together, and 1 MiB more for the store makes 2224 KiB, or 2.17 MiB, shown as "2,2 МБ".
    QTest::addColumn<QString>("needed");

    // 1 MiB for the store's own files and each file rounded up to whole 4 KiB blocks.
    QTest::newRow("too small from the start") << qint64(1024 * 1024) << false << "2,2 МБ";
    // 4 MiB are enough when the install starts, so a check made beforehand passes and the shortage
    // appears only at a write.
    QTest::newRow("filled during the install") << qint64(4 * 1024 * 1024) << true << "2,2 МБ";
}

// A disk without room for the mod: the message says so, with the room the mod needs, and the
// game folder is as it was.
void TestLocalArchive::fullDisk()
{
    QFETCH(qint64, disk);
    QFETCH(bool, fillDuringInstall);
    QFETCH(QString, needed);

    QTemporaryDir mountPoint;
    QVERIFY(mountPoint.isValid());
    QString why;
    // Mounting depends on what the machine allows, so a refusal there skips the row and gives the
    // reason.
    if (!PrivateMounts::mountTmpfs(mountPoint.path(), disk, &why))
        QSKIP(qPrintable(why));
    // Declared after mountPoint and before game, and the order matters: locals are destroyed in
    // reverse, so the game folder is removed first, then the disk is unmounted, and only then is
    // the empty mount point deleted.
    const auto unmount = qScopeGuard([&] { PrivateMounts::unmount(mountPoint.path()); });
    // Two files of 600 KiB that do not compress.
    QByteArray noise(600 * 1024, Qt::Uninitialized);
    // A fixed start gives the same bytes in every run. The multiplication wraps at 32 bits, which
    // is defined for unsigned values, and the top byte is used because the low bits of such a
    // sequence repeat after short periods.
    quint32 value = 1;
    for (char &byte : noise) {
        value = value * 1664525u + 1013904223u;
        byte = char(value >> 24);
    }
    QTemporaryDir outside;
    // Dropping the first byte and adding one at the end keeps the length at 600 KiB but makes the
    // two files differ. The archive lies outside the small disk and takes none of its room.
    const QString zipPath =
        archiveOf({file("Program/one.bin", noise), file("RESOURCE/two.bin", noise.mid(1) + 'x')})(outside.path());
    QVERIFY(!zipPath.isEmpty());

    TestGameFolder game(mountPoint.path());
    QVERIFY(game.isValid());
    QVERIFY(writeGame(game));
    Mods mods(catalogUrl(), game.path());
    const Files before = game.snapshot(TestGameFolder::Everything);

    QString error;
    bool installed = false;
    {
        // The injector lives only for this block, so it acts on the install and not on the
        // snapshot that follows. The disk is filled at the first file operation, when the install
        // is already under way.
        FaultInjector faults;
        if (fillDuringInstall)
            faults.callAt(1, [&] { QVERIFY(fillDisk(mountPoint.filePath(QStringLiteral("filler")))); });
        installed = mods.installLocalArchive(zipPath, "N", "A", "D", nullptr, &error);
    }
    QVERIFY(!installed);
    // The room needed is fixed by the mod and must match exactly. The free room depends on the
    // disk at that moment, so any number in KB or MB will do.
    const QRegularExpression expected(
        QStringLiteral("\\AНедостаточно места на диске: моду нужно %1 на диске с игрой, а свободно [0-9,]+ "
                       "(КБ|МБ)\\. Освободите место и повторите попытку\\.\\z")
            .arg(QRegularExpression::escape(needed)));
    QVERIFY2(expected.match(error).hasMatch(), qPrintable(error));
    QVERIFY(mods.isStateValid());
    // The filler is the test's own file and goes before the comparison. In the row without one the
    // call just returns false.
    QFile::remove(mountPoint.filePath(QStringLiteral("filler")));
    const Files after = game.snapshot(TestGameFolder::Everything);
    QVERIFY2(after == before, qPrintable(describeSnapshotDifference(before, after)));
}

void TestLocalArchive::limits_data()
{
    // Both limits are inclusive: 10 + 10 + 5 = 25 passes, while 10 + 10 + 6 = 26 is refused at the
    // third file, f2.bin. In {5, 11} the total of 16 is fine, but f1.bin alone is over 10.
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<QString>("message"); // empty: installed

    // With a file limit of 10 bytes and a total of 25.
    QTest::newRow("at both limits") << QList<int> {10, 10, 5} << QString();
    QTest::newRow("over the file limit") << QList<int> {5, 11} << "Program/f1.bin";
    QTest::newRow("over the total") << QList<int> {10, 10, 6} << "Program/f2.bin";
}

void TestLocalArchive::limits()
{
    QFETCH(QList<int>, sizes);
    QFETCH(QString, message);

    QList<ZipFixture::Entry> entries;
    for (int i = 0; i < sizes.size(); ++i)
        entries << file(QStringLiteral("Program/f%1.bin").arg(i).toUtf8(), QByteArray(sizes.at(i), 'x'));
    QTemporaryDir outside;
    TestGameFolder game;
    const QString zipPath = archiveOf(entries)(outside.path());
    Mods mods(catalogUrl(), game.path());
    // Small limits set through the test peer let a few bytes reach the edges that would otherwise
    // take hundreds of megabytes.
    ModsTestPeer::setLocalLimits(mods, 10, 25);
    QString error;
    const bool ok = mods.installLocalArchive(zipPath, "N", "A", "D", nullptr, &error);
    QCOMPARE(error,
             message.isEmpty() ? message
                               : QStringLiteral("Локальный мод превышает допустимый размер: ") + message);
    QCOMPARE(ok, message.isEmpty());
    // f0.bin is within the limits in every row, so its absence after a refusal shows that no part
    // of the mod was installed.
    QCOMPARE(game.exists("Program/f0.bin"), ok);
}

void TestLocalArchive::failureAtEveryStep_data()
{
    // Whether the local mod brings a file that the catalog mod installed too, which makes the
    // change a layered one.
    QTest::addColumn<bool>("shared");
    QTest::addColumn<bool>("otherReplaces"); // the catalog mod replaced a game file: backups/ exists

    QTest::newRow("plain install") << false << true;
    QTest::newRow("plain install, first backups") << false << false;
    // The local mod brings a file that the catalog mod has: the layered change takes it.
    QTest::newRow("layered install") << true << true;
}

// Every file operation of a local install fails in turn. A failure leaves the game folder and
// the store as before, at once or, when the undo left its journal, after the next start.
void TestLocalArchive::failureAtEveryStep()
{
    QFETCH(bool, shared);
    QFETCH(bool, otherReplaces);

    const QByteArray sharedText = "shared text\n";
    // Three kinds of change in one mod: a game file is replaced, a file needs new folders, and a
    // file is added to a folder that exists. Each has its own steps to undo.
    QList<ZipFixture::Entry> entries {file("Mod/Program/scripts/keep.c", "local keep\n"),
                                      file("Mod/Program/new/dir/a.txt", "local a\n"),
                                      file("Mod/RESOURCE/INI/added.ini", "local ini\n")};
    // Written Shared.txt here and shared.txt in the catalog mod: the two must be taken for one
    // path. The bytes are equal, so the two mods do not disagree about the content.
    if (shared)
        entries << file("Mod/Program/Shared.txt", sharedText);
    const QByteArray archive = zip(entries);

    // Runs the install on a fresh world with the n-th file operation failing (0: none);
    // returns how many file operations it made, or -1 after a wrong outcome.
    const auto run = [&](int failAt) -> int {
        // Everything is built anew for each run, so a failure cannot carry over into the next
        // step's result.
        QTemporaryDir outside;
        TestGameFolder game;
        // The third argument is the content that the game had. It must equal what writeGame() puts
        // into keep.ini, since this file is recorded as a replaced one.
        const ModFile otherFile = otherReplaces
            ? modFile("RESOURCE/INI/keep.ini", "other ini\n", "game ini\n")
            : modFile("RESOURCE/INI/other.ini", "other ini\n");
        if (!writeGame(game)
            || !installCatalogMod(game, "other", {modFile("Program/shared.txt", sharedText), otherFile}))
            return -1;
        const QString zipPath = archiveOf(archive)(outside.path());
        // Includes the catalog mod, so going back means keeping that mod and its records intact.
        const Files before = game.snapshot(TestGameFolder::Everything);

        bool ok = false;
        int operations = 0;
        QString error;
        QString slug;
        {
            // The block ends the life of both objects before the restart below: the new Mods must
            // work from the disk alone, and its recovery must not meet an injected failure.
            Mods mods(catalogUrl(), game.path());
            FaultInjector faults;
            faults.failAt(failAt);
            ok = mods.installLocalArchive(zipPath, "N", "A", "D", &slug, &error);
            // Read while the injector still exists and right after the install, so that only the
            // install's operations are counted.
            operations = faults.count();
            // Only a failed undo, which leaves its journal, may leave the state invalid.
            if (!mods.isStateValid() && (ok || !game.exists(kJournal))) {
                qWarning() << "step" << failAt << "state valid" << mods.isStateValid() << "without a journal";
                return -1;
            }
        }
        // Looked up before the restart, because recovery may clear the journal and the answer is
        // needed further down.
        const bool journalLeft = game.exists(kJournal);
        // Constructing Mods is the next start of the launcher: recovery from a journal happens
        // here, and the state must be valid afterwards.
        Mods restarted(catalogUrl(), game.path());
        if (!restarted.isStateValid()) {
            qWarning() << "step" << failAt << "invalid after a restart:" << restarted.stateError();
            return -1;
        }
        if (ok) {
            // Only the clean-up after the journal was cleared may fail and still succeed.
            const QJsonObject layer =
                readJson(game, kState).value("layers").toObject().value("program/shared.txt").toObject();
            // The order of the slugs counts: the catalog mod came first and the local one lies on
            // top. Without a shared file there is no such layer, the array is empty and layered is
            // false, as shared is.
            const bool layered = layer.value("slugs").toArray() == QJsonArray {"other", slug};
            if (game.readFile(kKeepPath) != "local keep\n" || layered != shared
                || !restarted.isLocalInstalled(slug)) {
                qWarning() << "step" << failAt << "succeeded without the local mod in place";
                return -1;
            }
            return operations;
        }
        // The run without a failure has to succeed, as its count decides how many steps are tried.
        if (failAt == 0) {
            qWarning() << "failed without a fault:" << error;
            return -1;
        }
        Files after = game.snapshot(TestGameFolder::Everything);
        // The recovery at the next start leaves the store's own folders in place, empty.
        for (const QString &folder :
             {QStringLiteral(".zel-mods/backups"), QStringLiteral(".zel-mods/staging")}) {
            // A folder is forgiven only if a journal was left, it was not there before and it is
            // empty. A new folder with anything in it, or one left without a journal, still counts
            // as a difference.
            if (journalLeft && !before.contains(folder) && after.value(folder) == "<dir>"
                && game.snapshotOf(folder).isEmpty())
                after.remove(folder);
        }
        // A failure must give a reason as well as leave everything as it was; silence is a wrong
        // outcome too.
        if (error.isEmpty() || after != before) {
            qWarning() << "step" << failAt << error << "\n"
                       << qPrintable(describeSnapshotDifference(before, after));
            return -1;
        }
        return operations;
    };

    // The first run counts the file operations of an undisturbed install, and each of them then
    // fails once, from 1 up to that count. The loop stops at the first wrong outcome and names the
    // step, which can be passed to run() alone to study it.
    const int total = run(0);
    QVERIFY(total > 0);
    for (int step = 1; step <= total; ++step)
        QVERIFY2(run(step) >= 0,
                 qPrintable(QStringLiteral("failure at operation %1 of %2").arg(step).arg(total)));
}

// Runs with a QCoreApplication, so no display is needed. The moc include has to stay after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLocalArchive)
#include "tst_localarchive.moc"
