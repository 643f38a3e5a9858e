/*
 * Builds ZIP archives in a throwaway game folder, hands them to Updater::inspectFixArchive and
 * compares the verdict, the message and the list of files with what each row expects. The _data
 * functions fill the tables; a test writes its archive, usually through writeArchive, and passes
 * path and headers to inspect, which returns an Outcome. Most tests do this both without and with
 * verify mode, since names and checksum count in both while declared sizes and the trial
 * extraction count in verify mode alone. The game folder is the shared state, and init makes it
 * anew for each row.
 */
#include "updater/updater.h"

#include "tests/support/fakeupdateservice.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/gamefolder.h"
#include "tests/support/zipfixture.h"

#include <QDir>
#include <QtTest>

#include <memory>

// Lets fixtures travel through the QVariant cells of a test table. The macro has to stand at
// global scope, ahead of the addColumn and QFETCH calls that use the types.
Q_DECLARE_METATYPE(ZipFixture::Entry)
Q_DECLARE_METATYPE(ZipFixture)

namespace {
using Headers = QMap<QByteArray, QByteArray>;

// The messages are compared letter by letter. kBadPath and kRepeated end in a colon and a space
// because the offending entry name follows, spelled as the archive has it.
const QString kNotThere = QStringLiteral("Скачанный архив обновления пуст или недоступен");
const QString kIntegrity = QStringLiteral("Ошибка целостности скачанного обновления");
const QString kBadPath = QStringLiteral("Недопустимый путь в архиве обновления: ");
const QString kRepeated = QStringLiteral("Повтор файла в архиве обновления: ");
const QString kNoFiles = QStringLiteral("Архив обновления не содержит файлов");
const QString kCannotUnpack = QStringLiteral("Не удалось распаковать архив обновления");
const QString kInconsistent = QStringLiteral("Архив обновления повреждён или сжат неизвестным методом");

// Relative to the game folder. Its first part, .zel-mods, is the store that no archive entry may
// write into.
const QString kDownloads = QStringLiteral(".zel-mods/downloads");

// The checksum covers the given bytes, so a damaged archive passed through here still clears the
// checksum and has to be refused for another reason. The file name need not match the name on
// disk.
Headers headersFor(const QByteArray &archive)
{
    return {{"X-File-Checksum", FakeUpdateService::md5Hex(archive)}, {"X-File-Name", "fix_1.zip"}};
}

// What one inspection gave. After an accepted run inspect leaves message empty, so any text in it
// means a refusal or a broken side condition.
struct Outcome
{
    bool accepted = false;
    QString message;
    QStringList files;
};
} // namespace

// Whether a downloaded patch archive may be applied, and which game files it would write.
class TestPatchInspection : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void names_data();
    void names();
    void checksum_data();
    void checksum();
    void missingOrEmpty_data();
    void missingOrEmpty();
    void notAnArchive();
    void inconsistentDirectory_data();
    void inconsistentDirectory();
    void verifyMode_data();
    void verifyMode();
    void verifyNeedsDownloadsFolder_data();
    void verifyNeedsDownloadsFolder();
    void unpackedSize_data();
    void unpackedSize();

private:
    // Inspects the file at the relative path, with and without a message pointer, and
    // checks that both calls agree and that the game folder is left as it was.
    Outcome inspect(const QString &path, const Headers &headers, bool verify);
    // Returns the path relative to the game folder, or an empty string if the write failed;
    // headers may be null when the test builds its own.
    QString writeArchive(const ZipFixture &zip, Headers *headers = nullptr);

    std::unique_ptr<TestGameFolder> game;
};

// Qt Test calls this before each data row, so a row never sees files of the one before it. The
// downloads folder is made here because verify mode refuses to run without it.
void TestPatchInspection::init()
{
    game = std::make_unique<TestGameFolder>();
    QVERIFY(game->isValid());
    QVERIFY(game->makeDir(kDownloads));
}

void TestPatchInspection::cleanup()
{
    game.reset();
}

// The path is the same for each call, so a test that needs two archives side by side writes them
// itself, as notAnArchive does.
QString TestPatchInspection::writeArchive(const ZipFixture &zip, Headers *headers)
{
    // Serialised once, so that the checksum in the headers belongs to exactly the bytes that were
    // written.
    const QByteArray bytes = zip.toBytes();
    const QString path = kDownloads + QStringLiteral("/fix_update_0_20260101_120000.zip");
    if (!game->writeFile(path, bytes))
        return QString();
    if (headers)
        *headers = headersFor(bytes);
    return path;
}

// Problems found here go into the message instead of failing at once, because the QVERIFY macros
// return without a value and this function has one to return. A caller therefore has to compare
// the message, not just accepted, to notice them.
Outcome TestPatchInspection::inspect(const QString &path, const Headers &headers, bool verify)
{
    // Taken before the first call and compared after the second, so a leftover of either call
    // shows.
    const auto before = game->snapshot(TestGameFolder::Everything);
    Outcome outcome;
    // Both outputs start with marker text. If a refusal leaves the list or the message alone,
    // "stale" or "untouched" turns up in the caller's comparison.
    outcome.files = QStringList {QStringLiteral("stale")};
    outcome.message = QStringLiteral("untouched");
    outcome.accepted = Updater::inspectFixArchive(game->path(), game->filePath(path), headers, outcome.files,
                                                  &outcome.message, verify);
    // The message is not part of the contract on success. Clearing it lets a test compare with an
    // empty string.
    if (outcome.accepted)
        outcome.message.clear();

    // The second run gets its own marked list, so it must fill or clear it by itself and cannot
    // pass on the result of the first.
    QStringList files {QStringLiteral("stale")};
    const bool again =
        Updater::inspectFixArchive(game->path(), game->filePath(path), headers, files, nullptr, verify);
    const auto after = game->snapshot(TestGameFolder::Everything);
    if (again != outcome.accepted || files != outcome.files)
        outcome.message = QStringLiteral("a null message pointer changed the outcome");
    // Checked last, so a changed folder replaces the note about the null pointer if both went
    // wrong.
    if (after != before)
        outcome.message = QStringLiteral("the folder changed:\n") + describeSnapshotDifference(before, after);
    return outcome;
}

void TestPatchInspection::names_data()
{
    QTest::addColumn<ZipFixture::Entry>("entry");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::addColumn<QStringList>("files");

    // The list expected after a refused name: what was gathered before the bad entry stays in it.
    // For "a/../b" the files are just Program/x.txt, the valid entry that names() puts first.
    const QStringList first {QStringLiteral("Program/x.txt")};
    // One string serves as row name, entry name and tail of the message, which shows that the name
    // is reported unchanged, backslashes included.
    const auto refused = [&](const char *name) {
        QTest::newRow(name) << ZipFixture::file(name, "data") << kBadPath + QString::fromUtf8(name) << first;
    };
    refused("a/../b");
    refused("./a");
    refused("a//b");
    refused("/a");
    refused("C:/a");
    refused("..");
    refused("../a");
    refused("a/./b");
    refused("a/.");
    // The store is recognised whatever the letter case, since on a file system that ignores case
    // this spelling would reach the same folder.
    refused(".ZEL-MODS/state.json");
    refused(".zel-mods");
    refused(".zel-mods/downloads/x.zip");
    refused("..\\..\\evil.txt");
    QTest::newRow("a folder into the store")
        << ZipFixture::folder(".Zel-Mods/") << kBadPath + ".Zel-Mods/" << first;
    // Here the name is harmless and the entry type decides. A link could send later entries
    // outside the game folder.
    QTest::newRow("symbolic link") << ZipFixture::symlink("Program/lnk", "../../outside")
                                   << kBadPath + "Program/lnk" << first;
    // The mode's type bits, 0060000, mean a block device and 0644 are its permissions, so this is
    // neither a regular file nor a folder.
    QTest::newRow("device") << ZipFixture::file("Program/dev", "").withMode(0060644)
                            << kBadPath + "Program/dev" << first;

    // The listed name is given separately because it can differ from the stored one: backslashes
    // come out as forward slashes.
    const auto accepted = [&](const char *name, const QString &listed) {
        QTest::newRow(name) << ZipFixture::file(name, "data") << QString() << first + QStringList {listed};
    };
    // Dots are refused as a whole path component only. "..a" and "..b" are ordinary names, and
    // .zel-modsX is not the store though it begins like it.
    accepted("..a/b", "..a/b");
    accepted("a/..b", "a/..b");
    accepted(".zel-modsX/file", ".zel-modsX/file");
    accepted("Program\\scripts\\a.c", "Program/scripts/a.c");
    // libzip reports an embedded NUL byte as a space; the name is judged as reported.
    QTest::newRow("NUL in the name") << ZipFixture::file(QByteArray("Program/a\0b.txt", 15), "data")
                                     << QString() << first + QStringList {"Program/a b.txt"};
    // A folder entry is allowed but adds nothing to the list, which holds files alone.
    QTest::newRow("folder entry") << ZipFixture::folder("RESOURCE/") << QString() << first;

    // Compared without regard to case, program/X.TXT and Program/x.txt are one file. The message
    // names the second spelling while the list keeps the first.
    QTest::newRow("repeat in another case")
        << ZipFixture::file("program/X.TXT", "other") << kRepeated + "program/X.TXT" << first;
}

// Each name as stored, after a valid "Program/x.txt".
void TestPatchInspection::names()
{
    QFETCH(ZipFixture::Entry, entry);
    QFETCH(QString, message);
    QFETCH(QStringList, files);

    ZipFixture zip;
    zip.addFile("Program/x.txt", "x").add(entry);
    Headers headers;
    const QString path = writeArchive(zip, &headers);
    QVERIFY(!path.isEmpty());

    for (const bool verify : {false, true}) {
        const Outcome outcome = inspect(path, headers, verify);
        QCOMPARE(outcome.message, message);
        // The table has no column for the verdict: an empty expected message stands for
        // acceptance.
        QCOMPARE(outcome.accepted, message.isEmpty());
        QCOMPARE(outcome.files, files);
    }
}

// The archive's MD5 is not known while the table is built, so the rows hold placeholders that
// checksum() fills in.
void TestPatchInspection::checksum_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value"); // "<md5>" stands for the archive's own
    QTest::addColumn<bool>("accepted");

    QTest::newRow("exact") << QByteArray("X-File-Checksum") << QByteArray("<md5>") << true;
    QTest::newRow("upper case") << QByteArray("X-File-Checksum") << QByteArray("<MD5>") << true;
    QTest::newRow("space-padded") << QByteArray("X-File-Checksum") << QByteArray(" \t<md5>  ") << true;
    QTest::newRow("header name in lower case")
        << QByteArray("x-file-checksum") << QByteArray("<md5>") << true;
    QTest::newRow("header name in upper case")
        << QByteArray("X-FILE-CHECKSUM") << QByteArray("<md5>") << true;
    QTest::newRow("absent") << QByteArray("X-File-Name") << QByteArray("fix.zip") << false;
    QTest::newRow("empty") << QByteArray("X-File-Checksum") << QByteArray() << false;
    QTest::newRow("only spaces") << QByteArray("X-File-Checksum") << QByteArray("   ") << false;
    // Well formed, with 32 hexadecimal digits, so it fails by its value and not by its shape.
    QTest::newRow("wrong") << QByteArray("X-File-Checksum") << QByteArray("0123456789abcdef0123456789abcdef")
                           << false;
    QTest::newRow("truncated") << QByteArray("X-File-Checksum") << QByteArray("<md5-1>") << false;
    QTest::newRow("the raw digest") << QByteArray("X-File-Checksum") << QByteArray("<raw>") << false;
}

void TestPatchInspection::checksum()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    QFETCH(bool, accepted);

    ZipFixture zip;
    zip.addFile("Program/x.txt", "x");
    // writeArchive serialises the fixture again, so this checksum is right only as long as toBytes
    // gives the same bytes each time.
    const QByteArray bytes = zip.toBytes();
    const QString path = writeArchive(zip);
    const QByteArray md5 = FakeUpdateService::md5Hex(bytes);
    // The replacements do not disturb each other: matching is case-sensitive, "<md5>" is no part
    // of "<md5-1>", and hexadecimal digits contain no angle brackets. The shortened value keeps 31
    // of 32 digits.
    value.replace("<md5>", md5).replace("<MD5>", md5.toUpper()).replace("<md5-1>", md5.left(31));
    // Sixteen raw bytes in place of their 32-digit text. They go in last, so no later replacement
    // can touch them.
    value.replace("<raw>", QByteArray::fromHex(md5));

    const Outcome outcome = inspect(path, {{name, value}}, false);
    QCOMPARE(outcome.accepted, accepted);
    QCOMPARE(outcome.message, accepted ? QString() : kIntegrity);
    // A failed checksum leaves the list empty, unlike a bad name, because it is judged before
    // entries are listed.
    QCOMPARE(outcome.files, accepted ? QStringList {"Program/x.txt"} : QStringList());
}

void TestPatchInspection::missingOrEmpty_data()
{
    QTest::addColumn<QString>("what");

    QTest::newRow("zero bytes") << "empty";
    QTest::newRow("missing") << "missing";
    QTest::newRow("a folder") << "folder";
}

// Looked at before the checksum: a zero-byte file with no checksum at all is reported as empty.
void TestPatchInspection::missingOrEmpty()
{
    // The "missing" row matches neither branch below, so nothing is created at the path.
    QFETCH(QString, what);
    const QString path = kDownloads + QStringLiteral("/fix.zip");
    if (what == QLatin1String("empty"))
        QVERIFY(game->writeFile(path, QByteArray()));
    else if (what == QLatin1String("folder"))
        QVERIFY(game->makeDir(path));

    for (const bool verify : {false, true}) {
        // No headers are passed. Were the checksum judged first, the message would be kIntegrity
        // instead.
        const Outcome outcome = inspect(path, {}, verify);
        QVERIFY(!outcome.accepted);
        QCOMPARE(outcome.message, kNotThere);
        QCOMPARE(outcome.files, QStringList());
    }
}

// A file that is no ZIP archive lists no entries, so it holds no files.
void TestPatchInspection::notAnArchive()
{
    const QByteArray bytes = "<html><body>503 Service Unavailable</body></html>";
    const QString path = kDownloads + QStringLiteral("/fix.zip");
    QVERIFY(game->writeFile(path, bytes));

    ZipFixture truncated;
    truncated.addFile("Program/x.txt", QByteArray(5000, 'x'));
    const QByteArray whole = truncated.toBytes();
    // The closing record of a ZIP takes at least 22 bytes, so without the last 10 it is
    // incomplete, although the entry's data before it is untouched.
    const QByteArray cut = whole.left(whole.size() - 10); // the end of the central directory
    const QString cutPath = kDownloads + QStringLiteral("/cut.zip");
    QVERIFY(game->writeFile(cutPath, cut));

    for (const bool verify : {false, true}) {
        // The headers carry the checksum of these very bytes, here and for the cut archive, so the
        // refusal comes from the content.
        Outcome outcome = inspect(path, headersFor(bytes), verify);
        QVERIFY(!outcome.accepted);
        QCOMPARE(outcome.message, kNoFiles);
        outcome = inspect(cutPath, headersFor(cut), verify);
        QVERIFY(!outcome.accepted);
        QCOMPARE(outcome.message, kNoFiles);
    }
}

// A ZIP directory the reader refuses as inconsistent is named for what it is, in both modes,
// never as an archive without files.
void TestPatchInspection::inconsistentDirectory_data()
{
    QTest::addColumn<ZipFixture::Entry>("entry");

    // Method 99 marks an encrypted entry whose real method stands in data this one lacks.
    QTest::newRow("an unknown method") << ZipFixture::file("Program/b.txt", "data").withRawMethod(99);
    // The byte 0xFF occurs in no valid UTF-8 text, so the flag contradicts the name.
    QTest::newRow("a name falsely flagged as UTF-8")
        << ZipFixture::file("Program/\xff.txt", "data").withUtf8Flag();
}

void TestPatchInspection::inconsistentDirectory()
{
    QFETCH(ZipFixture::Entry, entry);

    ZipFixture zip;
    zip.addFile("Program/x.txt", "x").add(entry);
    Headers headers;
    const QString path = writeArchive(zip, &headers);

    for (const bool verify : {false, true}) {
        const Outcome outcome = inspect(path, headers, verify);
        QVERIFY(!outcome.accepted);
        QCOMPARE(outcome.message, kInconsistent);
        // Even the valid first entry is missing: the directory is refused as a whole, before any
        // name is listed.
        QCOMPARE(outcome.files, QStringList());
    }
}

// Each entry here passes on name and checksum, so a refusal can come only from unpacking it.
void TestPatchInspection::verifyMode_data()
{
    QTest::addColumn<ZipFixture::Entry>("entry");
    QTest::addColumn<QString>("message"); // empty: accepted

    QTest::newRow("CRC error") << ZipFixture::file("Program/b.txt", "data").withBadCrc() << kCannotUnpack;
    // Method 6, "imploded", which no reader of today supports.
    QTest::newRow("unsupported method")
        << ZipFixture::file("Program/b.txt", "data").withMethod(ZipFixture::Stored).withRawMethod(6)
        << kCannotUnpack;
    // The stream yields 65536 bytes where 10 are declared.
    QTest::newRow("inflates past its declared size")
        << ZipFixture::file("Program/b.txt", QByteArray(64 * 1024, 'z')).withDeclaredSize(10)
        << kCannotUnpack;
    QTest::newRow("broken stream") << ZipFixture::file("Program/b.txt", "data").withBrokenStream()
                                   << kCannotUnpack;
    // The first entry already made Program/x.txt a file, so no folder of that name can be created
    // for b.
    QTest::newRow("a file where a folder goes")
        << ZipFixture::file("Program/x.txt/b", "data") << kCannotUnpack;
    // The folders RESOURCE, INI and deep have no entries of their own, so the extraction has to
    // create them.
    QTest::newRow("no folder entries") << ZipFixture::file("RESOURCE/INI/deep/b.ini", "data") << QString();
    QTest::newRow("an empty file") << ZipFixture::file("Program/b.txt", "") << QString();
}

// The trial extraction: an entry that does not inflate cleanly to exactly its size fails it,
// and nothing is left of it whatever the outcome.
void TestPatchInspection::verifyMode()
{
    QFETCH(ZipFixture::Entry, entry);
    QFETCH(QString, message);

    ZipFixture zip;
    zip.addFile("Program/x.txt", "x").add(entry);
    Headers headers;
    const QString path = writeArchive(zip, &headers);

    // Without verify mode only names and the checksum count.
    const Outcome listed = inspect(path, headers, false);
    QVERIFY2(listed.accepted, qPrintable(listed.message));
    const Outcome outcome = inspect(path, headers, true);
    QCOMPARE(outcome.message, message);
    QCOMPARE(outcome.accepted, message.isEmpty());
    // A failed extraction does not empty the list: both names were gathered before it began.
    QCOMPARE(outcome.files, QStringList({"Program/x.txt", QString::fromUtf8(entry.name)}));
}

void TestPatchInspection::verifyNeedsDownloadsFolder_data()
{
    QTest::addColumn<QString>("setup");

    QTest::newRow("downloads missing") << "missing";
    QTest::newRow("downloads a file") << "file";
    QTest::newRow("downloads a link") << "downloads link";
    QTest::newRow("store a link") << "store link";
}

// The trial extraction happens only in the updater's own folder, never through a link.
void TestPatchInspection::verifyNeedsDownloadsFolder()
{
    QFETCH(QString, setup);
    ZipFixture zip;
    zip.addFile("Program/x.txt", "x");
    const QByteArray bytes = zip.toBytes();
    // Kept in the game folder itself, because the downloads folder is removed below.
    QVERIFY(game->writeFile("patch.zip", bytes));
    QTemporaryDir outside;
    // For the "missing" row this is the whole setup; the others put something in its place.
    QVERIFY(QDir(game->filePath(kDownloads)).removeRecursively());
    if (setup == QLatin1String("file")) {
        QVERIFY(game->writeFile(kDownloads, "not a folder"));
    } else if (setup == QLatin1String("downloads link")) {
        QVERIFY(game->makeSymlink(outside.path(), kDownloads));
    } else if (setup == QLatin1String("store link")) {
        // The store folder is still there after its downloads folder went, and has to go before a
        // link can take its name.
        QVERIFY(QDir(game->filePath(".zel-mods")).removeRecursively());
        // With this folder behind the link, .zel-mods/downloads resolves to a real folder, so the
        // refusal is due to the link alone.
        QVERIFY(QDir().mkpath(outside.filePath("downloads")));
        QVERIFY(game->makeSymlink(outside.path(), ".zel-mods"));
    }

    QVERIFY(inspect("patch.zip", headersFor(bytes), false).accepted);
    const Outcome outcome = inspect("patch.zip", headersFor(bytes), true);
    QVERIFY(!outcome.accepted);
    QCOMPARE(outcome.message, kCannotUnpack);
    // The snapshots in inspect watch the game folder; this watches the link's target, hidden names
    // included. In the store row the one folder found is the one made above.
    QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             setup == QLatin1String("store link") ? QStringList {"downloads"} : QStringList());
    QCOMPARE(QDir(outside.filePath("downloads")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

void TestPatchInspection::unpackedSize_data()
{
    QTest::addColumn<ZipFixture>("zip");
    QTest::addColumn<QString>("message"); // empty: accepted

    const QByteArray zeros(1024 * 1024, '\0');
    // Builds the expected refusal, with the total unpacked size in whole MiB.
    const auto ratio = [](int mib) {
        return QStringLiteral("Архив обновления распаковывается в %1 МиБ, более чем в 100 раз больше своего размера")
            .arg(mib);
    };
    ZipFixture bomb;
    bomb.add(ZipFixture::file("RESOURCE/sea.dds", zeros).repeated(256));
    QTest::newRow("a bomb of 256 MiB in a few hundred KiB") << bomb << ratio(256);
    ZipFixture lying;
    // Five bytes of data declare 2^31 bytes, which is 2048 MiB. The shift is done in qint64
    // because 2^31 does not fit an int.
    lying.add(ZipFixture::file("RESOURCE/sea.dds", "small").withDeclaredSize(qint64(1) << 31));
    QTest::newRow("a declared size far past its data") << lying << ratio(2048);
    // Three files of 30 MiB each make 90 MiB. None would pass the floor alone, so the sizes must
    // be summed.
    ZipFixture several;
    for (const char *name : {"RESOURCE/a.dds", "RESOURCE/b.dds", "RESOURCE/c.dds"})
        several.add(ZipFixture::file(name, zeros).repeated(30));
    QTest::newRow("files that add up past the floor") << several << ratio(90);
    // 60 MiB is accepted and 90 MiB above is not, which brackets the floor: moving it outside that
    // range breaks one of the two rows.
    ZipFixture belowFloor;
    belowFloor.add(ZipFixture::file("RESOURCE/sea.dds", zeros).repeated(60));
    QTest::newRow("a high ratio below the floor") << belowFloor << QString();
}

// A small archive that inflates to a great deal is refused in verify mode by the sizes it
// declares, before the trial extraction writes a byte of it: with the file-size limit far
// below what it would write, the refusal still names its size, not a failed extraction.
void TestPatchInspection::unpackedSize()
{
    QFETCH(ZipFixture, zip);
    QFETCH(QString, message);

    Headers headers;
    const QString path = writeArchive(zip, &headers);
    QVERIFY(!path.isEmpty());
    QVERIFY(QFileInfo(game->filePath(path)).size() < 4 * 1024 * 1024);
    Outcome outcome;
    {
        // Set up only for rows that expect a refusal, since the accepted one really writes 60 MiB.
        // The block ends the limit before the checks and the second inspection run.
        std::unique_ptr<FileSizeLimit> limit;
        if (!message.isEmpty())
            limit = std::make_unique<FileSizeLimit>(8 * 1024 * 1024);
        outcome = inspect(path, headers, true);
    }
    QCOMPARE(outcome.message, message);
    QCOMPARE(outcome.accepted, message.isEmpty());
    // Names and the checksum alone still pass.
    QVERIFY(inspect(path, headers, false).accepted);
    // The archive is the only thing left in the folder, so the trial extraction of the accepted
    // row was cleared away too.
    QCOMPARE(QDir(game->filePath(kDownloads)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList {QFileInfo(path).fileName()});
}

// The .moc file is included last because the class is declared in this source file and has to be
// known by then.
QTEST_MAIN(TestPatchInspection)
#include "tst_patchinspection.moc"
