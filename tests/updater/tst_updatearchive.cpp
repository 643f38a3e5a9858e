/*
 * Builds small zip archives entry by entry and checks how UpdateArchive names, lists, measures and
 * extracts them. Path rules and case folding are tested on bare strings first; the listing tests
 * then combine both, since a repeat is found among normalised names whatever their case. Sizes
 * take two steps: spaceNeed() reads an archive and a game folder, and unpackingCheck() judges such
 * a need against the archive's size and the free bytes. The extraction tests compare what is on
 * the disk afterwards, after failures too. The class has no data members, so tests that need a
 * folder, an archive and a reader make their own.
 */
#include "updater/updatearchive.h"

#include "core/archivereader.h"
#include "core/fileops.h"
#include "tests/support/faultinjector.h"
#include "tests/support/zipfixture.h"
#include "updater/casefolding.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// Lets an entry travel through the test tables: addColumn() and QFETCH need a known metatype. With
// the element declared, Qt handles QList<ZipFixture::Entry> by itself. The macro has to stand at
// global scope, ahead of the first table that uses the type.
Q_DECLARE_METATYPE(ZipFixture::Entry)

namespace {
// 0644 in Unix terms, 0x6044 as Qt flags.
constexpr QFile::Permissions kFileMode =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
// 0755 in Unix terms, 0x7055 as Qt flags: the file mode plus the right to enter the folder.
constexpr QFile::Permissions kFolderMode = kFileMode | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

// Every entry below the folder: files with their bytes, folders as "<dir>".
QMap<QString, QByteArray> contentsOf(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    // Hidden and System bring in dot files, dangling links and special files, so a stray one shows
    // up in a comparison. Links are not followed, which keeps the walk inside the folder.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        // Asked before isDir(), which follows a link and would report a link to a folder as a
        // folder.
        if (it.fileInfo().isSymLink()) {
            entries.insert(relative, "<link>");
        } else if (it.fileInfo().isDir()) {
            entries.insert(relative, "<dir>");
        } else {
            QFile file(path);
            // A file that cannot be opened gets a marker, so it is not mistaken for an empty one
            // such as top.txt in extraction().
            entries.insert(relative, file.open(QIODevice::ReadOnly) ? file.readAll() : "<unreadable>");
        }
    }
    return entries;
}
} // namespace

// The rules an update archive meets before it reaches the disk, and its one extraction.
class TestUpdateArchive : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: x_data() fills the table, then x() runs once for each of
    // its rows. Renaming one without the other breaks the pair.
    void normalisedPath_data();
    void normalisedPath();
    void caseFolding_data();
    void caseFolding();
    void listing_data();
    void listing();
    void extraction();
    void extractionFails_data();
    void extractionFails();
    void extractionWritesNothingOverExisting();
    void unpackingCheck_data();
    void unpackingCheck();
    void spaceNeed_data();
    void spaceNeed();
    void extractionStopsOnRefusedWrite();
};

void TestUpdateArchive::normalisedPath_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("normalised"); // empty: refused

    QTest::newRow("plain") << "Program/x.txt"
                           << "Program/x.txt";
    // One final slash marks a folder and is dropped; "a//" further down has two and is refused.
    QTest::newRow("folder with slash") << "RESOURCE/"
                                       << "RESOURCE";
    QTest::newRow("backslashes") << "Program\\scripts\\a.c"
                                 << "Program/scripts/a.c";
    QTest::newRow("mixed separators") << "Program\\scripts/a.c"
                                      << "Program/scripts/a.c";
    // Dots are refused as a whole path component, "." or "..", and not as part of a longer name.
    QTest::newRow("dots inside names") << "..a/b"
                                       << "..a/b";
    QTest::newRow("dots after a slash") << "a/..b"
                                        << "a/..b";
    // The store's name counts as a whole first component: a longer name passes here, and the same
    // name deeper in the path passes in the next row.
    QTest::newRow("store-like name") << ".zel-modsX/file"
                                     << ".zel-modsX/file";
    QTest::newRow("store name deeper") << "a/.zel-mods/b"
                                       << "a/.zel-mods/b";
    // The counterpart of the NUL row below: the same three characters with a space in the middle
    // are an ordinary name.
    QTest::newRow("space for NUL") << "a b"
                                   << "a b";
    QTest::newRow("parent inside") << "a/../b"
                                   << "";
    QTest::newRow("dot first") << "./a"
                               << "";
    QTest::newRow("double slash") << "a//b"
                                  << "";
    QTest::newRow("absolute") << "/a"
                              << "";
    // Backslashes count as separators before the checks, so this is as absolute as "/a".
    QTest::newRow("absolute by backslash") << "\\a"
                                           << "";
    QTest::newRow("drive") << "C:/a"
                           << "";
    // A colon is refused anywhere in the name, not just after a drive letter.
    QTest::newRow("stream") << "a.txt:hidden"
                            << "";
    QTest::newRow("dot dot") << ".."
                             << "";
    QTest::newRow("dot dot slash") << "../"
                                   << "";
    QTest::newRow("dot") << "."
                         << "";
    QTest::newRow("parent first") << "../a"
                                  << "";
    QTest::newRow("parent by backslash") << "..\\a"
                                         << "";
    QTest::newRow("dot inside") << "a/./b"
                                << "";
    QTest::newRow("dot last") << "a/."
                              << "";
    QTest::newRow("two final slashes") << "a//"
                                       << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("only a slash") << "/"
                                  << "";
    // The length 3 is needed: without it fromUtf8() would stop at the NUL and the row would test
    // the plain name "a".
    QTest::newRow("NUL") << QString::fromUtf8("a\0b", 3) << "";
    QTest::newRow("store") << ".zel-mods"
                           << "";
    QTest::newRow("store folder") << ".zel-mods/"
                                  << "";
    // The store is recognised in any case, and with it what lies below it.
    QTest::newRow("in the store, upper case") << ".ZEL-MODS/state.json"
                                              << "";
    QTest::newRow("in the store, backslash") << ".Zel-Mods\\downloads\\x.zip"
                                             << "";
}

void TestUpdateArchive::normalisedPath()
{
    QFETCH(QString, stored);
    QFETCH(QString, normalised);
    // QString's comparison takes null and empty as equal, so a refusal may return either.
    QCOMPARE(UpdateArchive::normalisedPath(stored), normalised);
}

void TestUpdateArchive::caseFolding_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");

    QTest::newRow("ASCII") << "Program/A.txt"
                           << "program/a.TXT" << true;
    QTest::newRow("Cyrillic") << "Ёлка/Файл"
                              << "ёЛКА/фАЙЛ" << true;
    // Folding can change the length: ß becomes "ss", so six letters match seven. Lower-casing
    // alone would keep the two apart.
    QTest::newRow("sharp s") << "Straße"
                             << "STRASSE" << true;
    QTest::newRow("capital sharp s") << "STRAẞE"
                                     << "strasse" << true;
    QTest::newRow("ligature") << "ﬁle"
                              << "FILE" << true;
    // Capital sigma, σ and the final ς all fold to σ.
    QTest::newRow("Greek final sigma") << "ΣΑΣ"
                                       << "σας" << true;
    // One character against two: ᾈ folds to ἀ followed by ι.
    QTest::newRow("Greek with iota") << "ᾈ"
                                     << "ἀι" << true;
    QTest::newRow("different letters") << "a.txt"
                                       << "b.txt" << false;
    // ß folds to "ss", which must not match a single "s".
    QTest::newRow("s and sharp s") << "s"
                                   << "ß" << false;
}

void TestUpdateArchive::caseFolding()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(fullCaseFolded(a) == fullCaseFolded(b), same);
}

void TestUpdateArchive::listing_data()
{
    QTest::addColumn<QList<ZipFixture::Entry>>("entries");
    QTest::addColumn<int>("problem");
    QTest::addColumn<QString>("offending");
    QTest::addColumn<QStringList>("files");

    // One byte of content will do, since the rows differ in names and kinds of entry.
    const auto file = [](const QByteArray &name) { return ZipFixture::file(name, "x"); };
    // Folders are checked but not listed, and the files come out under their normalised names, in
    // the archive's order.
    QTest::newRow("files and folders")
        << QList<ZipFixture::Entry> {ZipFixture::folder("Program/"), file("Program/a.txt"),
                                     ZipFixture::folder("RESOURCE/"), file("RESOURCE\\b.txt")}
        << int(UpdateArchive::Listing::None) << QString() << QStringList {"Program/a.txt", "RESOURCE/b.txt"};
    // The listing ends at the first problem: "a" is kept, and "b" after the link is not reached.
    QTest::newRow("a link stops the listing")
        << QList<ZipFixture::Entry> {file("a"), ZipFixture::symlink("lnk", "/etc"), file("b")}
        << int(UpdateArchive::Listing::BadPath) << "lnk" << QStringList {"a"};
    // The octal mode 0020644 is a character device with the permissions 0644.
    QTest::newRow("a device") << QList<ZipFixture::Entry> {file("a"), file("dev").withMode(0020644)}
                              << int(UpdateArchive::Listing::BadPath) << "dev" << QStringList {"a"};
    // The offending name is given as stored, with its final slash, so it can be found in the
    // archive.
    QTest::newRow("a folder with a bad name")
        << QList<ZipFixture::Entry> {file("a"), ZipFixture::folder("../up/")}
        << int(UpdateArchive::Listing::BadPath) << "../up/" << QStringList {"a"};
    // Of two entries that clash, the later one is the offender and the earlier one stays listed.
    // On a disk that tells case apart they would be two files.
    QTest::newRow("a repeat in another case")
        << QList<ZipFixture::Entry> {file("Program/A.txt"), file("program/a.TXT")}
        << int(UpdateArchive::Listing::RepeatedFile) << "program/a.TXT" << QStringList {"Program/A.txt"};
    QTest::newRow("a repeat by full case folding")
        << QList<ZipFixture::Entry> {file("Straße.txt"), file("STRASSE.TXT")}
        << int(UpdateArchive::Listing::RepeatedFile) << "STRASSE.TXT" << QStringList {"Straße.txt"};
    QTest::newRow("a repeat by separators")
        << QList<ZipFixture::Entry> {file("Program/a.txt"), file("Program\\a.txt")}
        << int(UpdateArchive::Listing::RepeatedFile) << "Program\\a.txt" << QStringList {"Program/a.txt"};
    // Several entries may name one folder, in other letters too, because making it again loses
    // nothing.
    QTest::newRow("a repeated folder is no repeat")
        << QList<ZipFixture::Entry> {ZipFixture::folder("a/"), ZipFixture::folder("A/"), file("a/x")}
        << int(UpdateArchive::Listing::None) << QString() << QStringList {"a/x"};
    QTest::newRow("no entries") << QList<ZipFixture::Entry>() << int(UpdateArchive::Listing::None)
                                << QString() << QStringList();
}

void TestUpdateArchive::listing()
{
    QFETCH(QList<ZipFixture::Entry>, entries);
    QFETCH(int, problem);
    QFETCH(QString, offending);
    QFETCH(QStringList, files);

    QTemporaryDir dir;
    ZipFixture zip;
    for (const ZipFixture::Entry &entry : entries)
        zip.add(entry);
    QVERIFY(zip.write(dir.filePath("a.zip")));
    ArchiveReader reader;
    QVERIFY(reader.open(dir.filePath("a.zip")));
    const UpdateArchive::Listing listing = UpdateArchive::listFiles(reader);
    // The enum goes through the table as an int, which spares it a metatype of its own.
    QCOMPARE(int(listing.problem), problem);
    QCOMPARE(listing.offendingName, offending);
    QCOMPARE(listing.files, files);
}

// Every entry at its normalised path, folders made where no entry names them, modes fixed.
void TestUpdateArchive::extraction()
{
    QTemporaryDir dir;
    ZipFixture zip;
    // Each entry tries a different rule: a backslash name with mode 0777 that must come out as
    // 0644, a file in folders no entry names, an empty folder of mode 0700 that must become 0755,
    // and an empty file made on DOS. The odd size of b.bin, 3 MiB and 5 bytes, leaves a partial
    // last block for any buffer of an even size.
    zip.add(ZipFixture::file("Program\\scripts\\a.c", "int a;").withMode(0100777))
        .add(ZipFixture::file("RESOURCE/deep/er/b.bin", QByteArray(3 * 1024 * 1024 + 5, 'b')))
        .add(ZipFixture::folder("Empty/").withMode(040700))
        .add(ZipFixture::file("top.txt", "").withMethod(ZipFixture::Stored).madeOnDos());
    QVERIFY(zip.write(dir.filePath("a.zip")));
    const QString target = dir.filePath("out");
    QVERIFY(QDir().mkpath(target));

    // With no umask a file or folder would be made writable by everyone, unless its mode is
    // set.
    const mode_t umaskBefore = ::umask(0);
    ArchiveReader reader;
    QVERIFY(reader.open(dir.filePath("a.zip")));
    const bool extracted = UpdateArchive::extractAll(reader, target);
    ::umask(umaskBefore);
    // Checked after the umask is back, since a failing QVERIFY leaves the function at once.
    QVERIFY(extracted);

    // The whole tree is compared, so a missing folder and an unexpected extra file both fail the
    // test.
    QMap<QString, QByteArray> expected {
        {"Program", "<dir>"},
        {"Program/scripts", "<dir>"},
        {"Program/scripts/a.c", "int a;"},
        {"RESOURCE", "<dir>"},
        {"RESOURCE/deep", "<dir>"},
        {"RESOURCE/deep/er", "<dir>"},
        {"RESOURCE/deep/er/b.bin", QByteArray(3 * 1024 * 1024 + 5, 'b')},
        {"Empty", "<dir>"},
        {"top.txt", ""},
    };
    QCOMPARE(contentsOf(target), expected);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // The "user" bits only repeat the owner's for the owner running the test.
        const QFile::Permissions mode =
            QFile::permissions(target + '/' + it.key()) & ~QFile::Permissions(0x0f00);
        // A file of mode 0644 owned by the test's user reads as 0x6644; without the "user" bits it
        // is 0x6044, which equals kFileMode.
        const QFile::Permissions wanted = it.value() == "<dir>" ? kFolderMode : kFileMode;
        // The message shows Qt's flags in hexadecimal, so 0644 appears as 6044.
        QVERIFY2(mode == wanted, qPrintable(it.key() + QStringLiteral(": %1").arg(int(mode), 0, 16)));
    }
}

void TestUpdateArchive::extractionFails_data()
{
    QTest::addColumn<ZipFixture::Entry>("entry");

    QTest::newRow("CRC error") << ZipFixture::file("Program/b.txt", "data").withBadCrc();
    QTest::newRow("broken stream") << ZipFixture::file("Program/b.txt", "data").withBrokenStream();
    // Method 6, "imploded", which no reader of today supports.
    QTest::newRow("unsupported method")
        << ZipFixture::file("Program/b.txt", "data").withMethod(ZipFixture::Stored).withRawMethod(6);
    QTest::newRow("longer than declared")
        << ZipFixture::file("Program/b.txt", QByteArray(4096, 'x')).withDeclaredSize(100);
    QTest::newRow("shorter than declared")
        << ZipFixture::file("Program/b.txt", QByteArray(100, 'x')).withDeclaredSize(4096);
    // QFileInfo::exists() follows links, and /etc/passwd is there on a usual Linux system, so a
    // link that was made would be noticed.
    QTest::newRow("a link") << ZipFixture::symlink("Program/b.txt", "/etc/passwd");
    // From "out" this name leads to b.txt beside it, the second place the test looks.
    QTest::newRow("a bad name") << ZipFixture::file("../b.txt", "data");
    // Program/a.txt is already a file by then, as the test puts it first in the archive.
    QTest::newRow("a file where a folder goes") << ZipFixture::file("Program/a.txt/c", "data");
}

// A file that cannot be extracted exactly as declared ends the extraction.
void TestUpdateArchive::extractionFails()
{
    QFETCH(ZipFixture::Entry, entry);
    QTemporaryDir dir;
    ZipFixture zip;
    // The sound file comes first, so the extraction is under way when it meets the bad entry.
    // Whether a.txt stays is not tested here.
    zip.addFile("Program/a.txt", "a").add(entry);
    QVERIFY(zip.write(dir.filePath("a.zip")));
    const QString target = dir.filePath("out");
    QVERIFY(QDir().mkpath(target));

    ArchiveReader reader;
    QVERIFY(reader.open(dir.filePath("a.zip")));
    QVERIFY(!UpdateArchive::extractAll(reader, target));
    // A wrong checksum or length shows only once the data has been read, so this also rules out a
    // partly written file left behind.
    QVERIFY(!QFileInfo::exists(target + "/Program/b.txt"));
    QVERIFY(!QFileInfo::exists(dir.filePath("b.txt")));
}

// The extraction goes into a fresh folder; whatever is there already is never replaced or
// written through.
void TestUpdateArchive::extractionWritesNothingOverExisting()
{
    QTemporaryDir dir;
    ZipFixture zip;
    zip.addFile("Program/a.txt", "new");
    QVERIFY(zip.write(dir.filePath("a.zip")));
    const QString target = dir.filePath("out");
    QVERIFY(QDir().mkpath(target + "/Program"));
    // The link's folder exists but its target does not: opening the link for writing would succeed
    // and create victim.txt. Without this folder such a write would fail by itself and the test
    // would prove nothing.
    QVERIFY(QDir().mkpath(dir.filePath("outside")));
    QVERIFY(QFile::link(dir.filePath("outside/victim.txt"), target + "/Program/a.txt"));

    ArchiveReader reader;
    QVERIFY(reader.open(dir.filePath("a.zip")));
    QVERIFY(!UpdateArchive::extractAll(reader, target));
    QVERIFY(!QFileInfo::exists(dir.filePath("outside/victim.txt")));
}

// Each file and folder goes through the file operations, so a test can fail any of them.
void TestUpdateArchive::extractionStopsOnRefusedWrite()
{
    QTemporaryDir dir;
    ZipFixture zip;
    zip.addFile("Program/a.txt", "a").addFile("Program/b.txt", "b");
    QVERIFY(zip.write(dir.filePath("a.zip")));
    const QString target = dir.filePath("out");
    QVERIFY(QDir().mkpath(target));

    FaultInjector faults;
    // Limits the fault to writes of b.txt, so a.txt goes through untouched.
    faults.setFilter([](FileOps::Op op, const QString &path) {
        return op == FileOps::Op::Write && path.endsWith(QLatin1String("b.txt"));
    });
    faults.failAt(1);
    ArchiveReader reader;
    QVERIFY(reader.open(dir.filePath("a.zip")));
    QVERIFY(!UpdateArchive::extractAll(reader, target));
    // Shows that the extraction failed because of the injected fault and not for another reason.
    QCOMPARE(faults.failures(), 1);
    // What was extracted before the failure stays, so after a false result the caller still has a
    // partly filled folder to deal with.
    QVERIFY(QFileInfo::exists(target + "/Program/a.txt"));
    QVERIFY(!QFileInfo::exists(target + "/Program/b.txt"));
}

void TestUpdateArchive::unpackingCheck_data()
{
    using U = UpdateArchive::Unpacking;
    // A value's type must match its column's exactly, hence 0ll and qint64(...) in the rows below.
    QTest::addColumn<qint64>("unpacked");
    QTest::addColumn<qint64>("backedUp");
    QTest::addColumn<qint64>("added");
    QTest::addColumn<qint64>("archiveSize");
    QTest::addColumn<qint64>("freeBytes"); // -1: not known
    QTest::addColumn<int>("expected");

    const qint64 mib = 1024 * 1024;
    const qint64 margin = 32 * mib;
    // 2^50 bytes, so much that the free space decides nothing in rows meant for the ratio.
    const qint64 plenty = qint64(1) << 50;
    const qint64 top = std::numeric_limits<qint64>::max();
    QTest::newRow("a patch of its kind") << 40 * mib << 0ll << 0ll << 10 * mib << plenty << int(U::Fits);
    // 65536 times the archive's size, yet allowed: the ratio matters only above 64 MiB.
    QTest::newRow("the floor, whatever the ratio") << 64 * mib << 0ll << 0ll << qint64(1024) << plenty << int(U::Fits);
    QTest::newRow("one byte past the floor")
        << 64 * mib + 1 << 0ll << 0ll << qint64(1024) << plenty << int(U::PastRatio);
    // The archive has 10 MiB, so the limit is 1000 MiB, and the limit itself still fits.
    QTest::newRow("exactly 100 times") << 1000 * mib << 0ll << 0ll << 10 * mib << plenty << int(U::Fits);
    QTest::newRow("one byte past 100 times") << 1000 * mib + 1 << 0ll << 0ll << 10 * mib << plenty << int(U::PastRatio);
    QTest::newRow("a 1 MiB archive of 1 GiB") << 1024 * mib << 0ll << 0ll << mib << plenty << int(U::PastRatio);
    // 100 + 50 + 60 MiB and the margin of 32 make 242 MiB, exactly what is free.
    QTest::newRow("the need and the margin, exactly")
        << 100 * mib << 50 * mib << 60 * mib << 100 * mib << 210 * mib + margin << int(U::Fits);
    QTest::newRow("one byte past the need and the margin")
        << 100 * mib << 50 * mib << 60 * mib << 100 * mib << 210 * mib + margin - 1 << int(U::PastFreeSpace);
    // 100 + 50 + 32 = 182 MiB against 150 free; without the backup 132 would fit. The next row
    // does the same for the new copies: 232 against 200.
    QTest::newRow("the backup counts") << 100 * mib << 50 * mib << 0ll << 100 * mib << 150 * mib << int(U::PastFreeSpace);
    QTest::newRow("the new copies count") << 100 * mib << 0ll << 100 * mib << 100 * mib << 200 * mib
                                          << int(U::PastFreeSpace);
    // 1 + 1 + 32 = 34 MiB, well within 64.
    QTest::newRow("a 1 MiB patch on a disk with 64 MiB free")
        << mib << mib << 0ll << mib << 64 * mib << int(U::Fits);
    // 124 + 124 + 32 = 280 MiB, so 20 MiB remain.
    QTest::newRow("a 124 MiB patch of new files with 300 MiB free")
        << 124 * mib << 0ll << 124 * mib << 120 * mib << 300 * mib << int(U::Fits);
    QTest::newRow("a disk fuller than the margin") << qint64(1) << 0ll << 0ll << qint64(100) << margin
                                                   << int(U::PastFreeSpace);
    // With -1 the space check is left out and the ratio alone decides. Taken as a number, -1 would
    // refuse any archive.
    QTest::newRow("free space not known") << 1024 * mib << mib << mib << 100 * mib << qint64(-1) << int(U::Fits);
    // A hundred times top / 50 is about twice what qint64 holds, and top plus the margin is past
    // it too. A wrapped product would refuse an archive that is well within its ratio.
    QTest::newRow("sizes at the top do not wrap around")
        << top << 0ll << 0ll << top / 50 << qint64(-1) << int(U::Fits);
    // The ratio is just 25, but the three parts add up to one and a half times the top. Wrapped
    // around, the sum would be negative and seem to fit.
    QTest::newRow("a need at the top against the free space")
        << top / 2 << top / 2 << top / 2 << top / 50 << plenty << int(U::PastFreeSpace);
    QTest::newRow("a sum at the top from a small archive") << top << 0ll << 0ll << mib << qint64(-1) << int(U::PastRatio);
}

// What an archive may unpack to: what its application needs from the disk, with a small
// margin, within the free space, and beyond 64 MiB no more than a hundred times its own size.
void TestUpdateArchive::unpackingCheck()
{
    QFETCH(qint64, unpacked);
    QFETCH(qint64, backedUp);
    QFETCH(qint64, added);
    QFETCH(qint64, archiveSize);
    QFETCH(qint64, freeBytes);
    QFETCH(int, expected);
    UpdateArchive::SpaceNeed need;
    need.unpacked = unpacked;
    need.backedUp = backedUp;
    need.added = added;
    QCOMPARE(int(UpdateArchive::unpackingCheck(need, archiveSize, freeBytes)), expected);
}

void TestUpdateArchive::spaceNeed_data()
{
    QTest::addColumn<int>("replaced");
    // With Freed a file adds its growth alone: 3000 for the new one and 5000 - 2000 = 3000 for
    // big.c. small.txt shrinks by 600, which is not taken off, or the sum would be 5400.
    QTest::addColumn<qint64>("added");
    // A new file of 3000 bytes; one of 5000 over 2000 on disk, named in other letters; one of
    // 100 over 700; a folder and an unchanged name of a folder on disk add nothing.
    QTest::newRow("saved over the old file") << int(UpdateArchive::ReplacedFiles::Freed) << qint64(3000 + 3000);
    // The old files stay until later, so the new ones count in full: 8100 bytes.
    QTest::newRow("kept beside the new one") << int(UpdateArchive::ReplacedFiles::Kept)
                                             << qint64(3000 + 5000 + 100);
}

// What applying an archive takes from the disk, read from its entries and the folder.
void TestUpdateArchive::spaceNeed()
{
    QFETCH(int, replaced);
    QFETCH(qint64, added);
    QTemporaryDir dir;
    const QString game = dir.filePath("game");
    // The archive spells this path program/scripts/BIG.c. If case were not ignored, big.c would
    // pass for a new file and the backup would come to 700 bytes instead of 2700.
    QVERIFY(QDir().mkpath(game + "/Program/Scripts"));
    const auto write = [&game](const QString &path, qint64 size) {
        QFile file(game + "/" + path);
        return file.open(QIODevice::WriteOnly) && file.write(QByteArray(int(size), 'o')) == size;
    };
    QVERIFY(write("Program/Scripts/big.c", 2000));
    QVERIFY(write("small.txt", 700));
    // No entry names this file, so its 9000 bytes must not turn up in any sum.
    QVERIFY(write("elsewhere.bin", 9000));

    ZipFixture zip;
    zip.add(ZipFixture::folder("Program/"))
        .add(ZipFixture::file("Program/new.c", QByteArray(3000, 'n')))
        .add(ZipFixture::file("program/scripts/BIG.c", QByteArray(5000, 'b')))
        .add(ZipFixture::file("small.txt", QByteArray(100, 's')).withMethod(ZipFixture::Stored));
    QVERIFY(zip.write(dir.filePath("p.zip")));
    ArchiveReader reader;
    QVERIFY(reader.open(dir.filePath("p.zip")));

    const UpdateArchive::SpaceNeed need =
        UpdateArchive::spaceNeed(reader, game, UpdateArchive::ReplacedFiles(replaced));
    // Runs of one letter compress to far less than this, so the sum must come from the unpacked
    // sizes.
    QCOMPARE(need.unpacked, qint64(3000 + 5000 + 100));
    QCOMPARE(need.backedUp, qint64(2000 + 700));
    QCOMPARE(need.added, added);
    // The total already holds the 32 MiB margin. In the Freed row it is 8100 + 2700 + 6000 +
    // 33554432 = 33571232 bytes.
    QCOMPARE(need.total(), need.unpacked + need.backedUp + need.added + 32 * 1024 * 1024);
}

// The class has Q_OBJECT in a .cpp file, so moc's code for it is included below, where the class
// is already defined.
QTEST_MAIN(TestUpdateArchive)
#include "tst_updatearchive.moc"
