/*
 * Checks the disk side of the mods engine: where its paths point, which game paths it accepts, how
 * it matches letter case, and what remains on disk after a refused or failed removal, write, copy
 * or store. Each test slot builds its own TestGameFolder, calls the engine through ModsTestPeer or
 * calls FileOps and StoreLayout directly, and then compares both the result and the files. Columns
 * such as how and setup pick an arrangement by its text, so rows and the branches that read them
 * must change together. The FileOps fault hook outlives a slot, so it is cleared before the checks
 * that could return early.
 */
#include "core/digest.h"
#include "core/fileops.h"
#include "mods/mods.h"
#include "mods/storelayout.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/gamefolder.h"
#include "tests/support/modstestpeer.h"

#include <QtTest>

namespace {
// An engine cannot be built without a catalog URL. No slot here asks for a download, so no server
// is started for it.
const QUrl kCatalog(QStringLiteral("http://127.0.0.1:9/mods/api/catalog"));

// Gives lower-case hex, the one form the engine takes for object and mod folder names; the rows
// that pass toUpper() are refused.
QByteArray sha(const QByteArray &bytes)
{
    return Digest::hexOf(Digest::Sha256, bytes);
}
} // namespace

// Qt Test pairs a slot with the one of the same name plus _data and calls it once per row, so
// every row starts with a new game folder. QVERIFY and QCOMPARE return from the slot when they
// fail.
class TestStorage : public QObject
{
    Q_OBJECT

private slots:
    void layoutPaths();
    void safeGameTarget_data();
    void safeGameTarget();
    void existingCase_data();
    void existingCase();
    void managedTree_data();
    void managedTree();
    void writerKeepsOldFileOnFailure_data();
    void writerKeepsOldFileOnFailure();
    void copy_data();
    void copy();
    void copyFailureKeepsTarget_data();
    void copyFailureKeepsTarget();
    void storeObject_data();
    void storeObject();
};

void TestStorage::layoutPaths()
{
    TestGameFolder game;
    // The detour through Program/.. has to vanish: the expected paths below are built from the
    // plain game.path().
    Mods mods(kCatalog, game.path() + QStringLiteral("/Program/.."));
    const QString root = game.path() + QStringLiteral("/.zel-mods");
    // Nothing in this slot asks for the storage folder, so it must exist once the engine is
    // constructed.
    QVERIFY(QFileInfo(root).isDir());

    // Hashing the slug turns it into one path part of 64 hex characters, whatever the slug
    // contains.
    const QString name = ModsTestPeer::modStorageName(mods, QStringLiteral("my-mod"));
    QCOMPARE(name, QString::fromLatin1(sha("my-mod")));
    QCOMPARE(ModsTestPeer::statePath(mods, QStringLiteral("state.json")),
             root + QStringLiteral("/state.json"));
    QCOMPARE(ModsTestPeer::gamePath(mods, QStringLiteral("Program/a.txt")),
             game.path() + QStringLiteral("/Program/a.txt"));
    // The game path is kept below the mod's own folder, so two mods that replace the same file do
    // not share a backup.
    QCOMPARE(ModsTestPeer::backupPath(mods, QStringLiteral("my-mod"), QStringLiteral("Program/a.txt")),
             root + QStringLiteral("/backups/") + name + QStringLiteral("/Program/a.txt"));
    QCOMPARE(ModsTestPeer::updateSnapshotPath(mods, QStringLiteral("my-mod"), QStringLiteral("a")),
             root + QStringLiteral("/update-old/") + name + QStringLiteral("/a"));
    const QString digest(64, QLatin1Char('a'));
    QCOMPARE(ModsTestPeer::objectPath(mods, digest), root + QStringLiteral("/objects/") + digest);
    // A refused digest gives an empty string, not an error. Upper case is refused although it
    // stands for the same hash.
    QCOMPARE(ModsTestPeer::objectPath(mods, digest.toUpper()), QString());
    QCOMPARE(ModsTestPeer::objectPath(mods, digest.left(63)), QString());
    // Three characters of ../ and 61 of the digest make 64, so a check of the length alone would
    // let this climb out of the objects folder.
    QCOMPARE(ModsTestPeer::objectPath(mods, QStringLiteral("../") + digest.left(61)), QString());
}

// The paths refer to the tree that safeGameTarget() builds. In the messages %1 stands for the path
// as it was asked for; accepted rows carry no message.
void TestStorage::safeGameTarget_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message");

    const QString invalid = QStringLiteral("Недопустимый путь в моде: %1");
    const QString occupied = QStringLiteral("Путь мода занят ссылкой или папкой: %1");
    // Parts that do not exist yet are no obstacle, as they can be created later.
    QTest::newRow("nothing exists") << "new/deeper/file.txt" << true << "";
    QTest::newRow("existing file") << "Program/file.txt" << true << "";
    QTest::newRow("missing part then existing") << "Program/missing/x.txt" << true << "";
    QTest::newRow("unsafe path") << "../x" << false << invalid;
    QTest::newRow("file as folder") << "Program/file.txt/b" << false << occupied;
    QTest::newRow("target is folder") << "Program/folder" << false << occupied;
    // The link leads to Program, inside the game folder, and is still refused: what counts is that
    // a part is a link, not where it goes.
    QTest::newRow("link as folder") << "linkdir/x.txt" << false << occupied;
    QTest::newRow("link as target") << "Program/link.txt" << false << occupied;
    // QFileInfo::exists() follows links and says false here, so a check by existence alone would
    // take this path for a free one.
    QTest::newRow("dangling link") << "Program/dangling" << false << occupied;
}

void TestStorage::safeGameTarget()
{
    QFETCH(QString, path);
    QFETCH(bool, accepted);
    QFETCH(QString, message);

    TestGameFolder game;
    QVERIFY(game.writeFile(QStringLiteral("Program/file.txt"), "x"));
    QVERIFY(game.makeDir(QStringLiteral("Program/folder")));
    QVERIFY(game.makeSymlink(game.filePath(QStringLiteral("Program")), QStringLiteral("linkdir")));
    QVERIFY(game.makeSymlink(game.filePath(QStringLiteral("Program/file.txt")),
                             QStringLiteral("Program/link.txt")));
    QVERIFY(game.makeSymlink(QStringLiteral("/nonexistent/target"), QStringLiteral("Program/dangling")));
    Mods mods(kCatalog, game.path());

    // The text put in beforehand shows that an accepted path leaves the caller's error as it was,
    // rather than clearing it.
    QString error = QStringLiteral("untouched");
    QCOMPARE(ModsTestPeer::safeGameTarget(mods, path, &error), accepted);
    QCOMPARE(error, accepted ? QStringLiteral("untouched") : message.arg(path));
    // The error pointer may be left out, and the answer must not depend on it.
    QCOMPARE(ModsTestPeer::safeGameTarget(mods, path), accepted);
}

// The test body also writes Program/readme.txt for each row, so Program exists even where the
// folder list is empty.
void TestStorage::existingCase_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("message");

    // Parts found on disk take the spelling they have there, and the rest keep the one asked for:
    // program becomes Program, while x.txt has no counterpart and stays.
    QTest::newRow("one match") << QStringList {"Program"} << "program/x.txt"
                               << "Program/x.txt"
                               << "";
    QTest::newRow("deep match") << QStringList {"Program/Scripts/AI"} << "PROGRAM/scripts/ai/X.c"
                                << "Program/Scripts/AI/X.c"
                                << "";
    // The last part is matched like a folder: README.TXT finds the readme.txt written by the test
    // body.
    QTest::newRow("file name matched") << QStringList {"Program"} << "Program/README.TXT"
                                       << "Program/readme.txt"
                                       << "";
    QTest::newRow("no match") << QStringList {} << "newdir/x.txt"
                              << "newdir/x.txt"
                              << "";
    // Matching goes part by part inside the folder reached so far. Once missing is not found, the
    // Program at the top must not lend its spelling to the program below it.
    QTest::newRow("match below missing") << QStringList {"Program"} << "missing/program"
                                         << "missing/program"
                                         << "";
    // QDir leaves dot names out of a listing unless QDir::Hidden is given, so a plain listing
    // would return .hidden unchanged.
    QTest::newRow("hidden entry") << QStringList {".Hidden"} << ".hidden/x"
                                  << ".Hidden/x"
                                  << "";
    // Needs a file system that tells case apart, since both folders have to exist side by side.
    QTest::newRow("ambiguous") << QStringList {"Program", "PROGRAM"} << "program/x.txt"
                               << ""
                               << "Неоднозначный регистр пути мода: program/x.txt";
    // Program/a exists exactly as asked, yet the path is refused: an exact match does not settle
    // the choice while Program/A is there too.
    QTest::newRow("ambiguous deeper") << QStringList {"Program/a", "Program/A"} << "Program/a/x"
                                      << ""
                                      << "Неоднозначный регистр пути мода: Program/a/x";
    QTest::newRow("unsafe") << QStringList {} << "Program/../x"
                            << ""
                            << "Недопустимый путь в моде: Program/../x";
}

void TestStorage::existingCase()
{
    QFETCH(QStringList, folders);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QFETCH(QString, message);

    TestGameFolder game;
    for (const QString &folder : folders)
        QVERIFY(game.makeDir(folder));
    QVERIFY(game.writeFile(QStringLiteral("Program/readme.txt"), "r"));
    Mods mods(kCatalog, game.path());

    // Success leaves this empty. A refusal returns an empty path and a message that names the path
    // as asked for.
    QString error;
    QCOMPARE(ModsTestPeer::gamePathWithExistingCase(mods, path, &error), expected);
    QCOMPARE(error, message);

    // Listings read once for an operation give the same answers, also on second use.
    ModsTestPeer::FolderListings listings;
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass gets the listings the first one left behind. Clearing the error keeps a
        // message from one pass from standing in for that of the next.
        error.clear();
        QCOMPARE(ModsTestPeer::gamePathWithExistingCase(mods, path, &error, &listings), expected);
        QCOMPARE(error, message);
    }
}

// The result column is the return value. targetGone asks for a further check that nothing is left
// at the target, which makes sense for the accepted rows alone.
void TestStorage::managedTree_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("targetGone");

    const QString name = QString::fromLatin1(sha("mod"));
    QTest::newRow("backups") << "backups" << name << "" << true << true;
    QTest::newRow("staging") << "staging" << name << "" << true << true;
    QTest::newRow("update-old") << "update-old" << name << "" << true << true;
    // Removing what is not there counts as success, so a cleanup can be repeated.
    QTest::newRow("absent target") << "staging" << QString::fromLatin1(sha("other")) << "" << true << true;
    QTest::newRow("kind in other case") << "Backups" << name << "" << false << false;
    // The name is well formed here, so the refusal comes from the kind: stored objects cannot be
    // removed by this call.
    QTest::newRow("unknown kind") << "objects" << name << "" << false << false;
    QTest::newRow("upper-case name") << "backups" << name.toUpper() << "" << false << false;
    QTest::newRow("short name") << "backups" << name.left(63) << "" << false << false;
    // Cut to 61 so that the name keeps its 64 characters and has to be refused for its content.
    QTest::newRow("traversal name") << "backups" << QStringLiteral("../") + name.left(61) << "" << false
                                    << false;
    // In both link rows the kind and name are valid as text, so the refusal must come from looking
    // at the disk.
    QTest::newRow("target is link") << "backups" << name << "target-link" << false << false;
    QTest::newRow("kind is link") << "backups" << name << "kind-link" << false << false;
}

void TestStorage::managedTree()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, setup);
    QFETCH(bool, result);
    QFETCH(bool, targetGone);

    TestGameFolder game;
    Mods mods(kCatalog, game.path());
    const QString root = game.filePath(QStringLiteral(".zel-mods"));
    const QString realName = QString::fromLatin1(sha("mod"));
    // Something outside the root that a link could lead the delete to.
    QVERIFY(game.writeFile(QStringLiteral("outside/") + realName + QStringLiteral("/keep.txt"), "keep"));
    // All three kinds are filled in each row, so a removal that reaches too far has something to
    // destroy.
    for (const QString &k :
         {QStringLiteral("backups"), QStringLiteral("staging"), QStringLiteral("update-old")})
        QVERIFY(game.writeFile(QStringLiteral(".zel-mods/") + k + QLatin1Char('/') + realName
                                   + QStringLiteral("/a/b.txt"),
                               "b"));
    if (setup == QLatin1String("target-link")) {
        // The real folder goes first, because QFile::link does not replace an existing entry.
        QVERIFY(QDir(root + QStringLiteral("/backups/") + realName).removeRecursively());
        QVERIFY(QFile::link(game.filePath(QStringLiteral("outside/")) + realName,
                            root + QStringLiteral("/backups/") + realName));
    } else if (setup == QLatin1String("kind-link")) {
        // Here the link sits one level higher. root/backups/name then resolves to a real folder in
        // outside, so testing just the last part for a link would find nothing.
        QVERIFY(QDir(root + QStringLiteral("/backups")).removeRecursively());
        QVERIFY(QFile::link(game.filePath(QStringLiteral("outside")), root + QStringLiteral("/backups")));
    }

    QCOMPARE(StoreLayout::removeManagedTree(root, kind, name), result);
    const QString target = root + QLatin1Char('/') + kind + QLatin1Char('/') + name;
    // exists() is false for a dangling link, so isSymLink() is asked as well to prove that no
    // entry remains.
    if (targetGone)
        QVERIFY(!QFileInfo(target).exists() && !QFileInfo(target).isSymLink());
    // Whatever happened, nothing outside the root and no other managed folder was touched.
    QCOMPARE(game.readFile(QStringLiteral("outside/") + realName + QStringLiteral("/keep.txt")),
             QByteArray("keep"));
    // An accepted row may have staging as its target, so this tree is checked for the refused rows
    // only.
    if (!result)
        QVERIFY(
            QFileInfo::exists(root + QStringLiteral("/staging/") + realName + QStringLiteral("/a/b.txt")));
}

// The limit rows allow 1024 bytes and write 8 KiB or 256 KiB, so the system itself stops the
// write. The seam row stays within 1024 bytes and fails through the hook instead.
void TestStorage::writerKeepsOldFileOnFailure_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("size");
    // Below the toolkit's write buffer the bytes only reach the disk at commit time.
    QTest::newRow("file-size limit, small") << "limit" << 8 * 1024;
    // Too large to wait in a buffer until commit, so the failure can already strike while the
    // bytes are being written.
    QTest::newRow("file-size limit, large") << "limit" << 256 * 1024;
    QTest::newRow("failure seam") << "seam" << 1024;
}

void TestStorage::writerKeepsOldFileOnFailure()
{
    QFETCH(QString, how);
    QFETCH(int, size);
    TestGameFolder game;
    const QString path = game.filePath(QStringLiteral("state.json"));
    QVERIFY(FileOps::writeBytes(path, "old contents"));
    QCOMPARE(game.readFile(QStringLiteral("state.json")), QByteArray("old contents"));

    const QByteArray big(size, 'n');
    // Starts as true, so the check below passes only if a write really reported failure.
    bool written = true;
    if (how == QLatin1String("limit")) {
        // The limit ends with this block. The second write of the same bytes further down depends
        // on that.
        FileSizeLimit limit(1024);
        written = FileOps::writeBytes(path, big);
    } else {
        // The hook answers whether an operation may go on: false for Write makes it fail, other
        // operations pass.
        FileOps::setFaultHook([](FileOps::Op op, const QString &) { return op != FileOps::Op::Write; });
        written = FileOps::writeBytes(path, big);
        FileOps::setFaultHook(nullptr);
    }
    QVERIFY(!written);
    QCOMPARE(game.readFile(QStringLiteral("state.json")), QByteArray("old contents"));
    // No temporary file is left next to it.
    QCOMPARE(QDir(game.path()).entryList({QStringLiteral("state.json*")}, QDir::Files | QDir::Hidden),
             QStringList {QStringLiteral("state.json")});

    // The same write succeeds once the cause is gone, so the failed attempt left nothing behind
    // that blocks a later one.
    QVERIFY(FileOps::writeBytes(path, big));
    QCOMPARE(game.readFile(QStringLiteral("state.json")), big);
}

// Sizes lie around the edges of a 1 MiB chunk, where a copy loop could drop a short last piece or
// stumble over an empty read. The last row is three full chunks and 17 bytes.
void TestStorage::copy_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("one byte") << 1;
    QTest::newRow("one chunk less one") << 1024 * 1024 - 1;
    QTest::newRow("exactly one chunk") << 1024 * 1024;
    QTest::newRow("one chunk and one") << 1024 * 1024 + 1;
    QTest::newRow("three chunks") << 3 * 1024 * 1024 + 17;
}

void TestStorage::copy()
{
    QFETCH(int, size);
    TestGameFolder game;
    QByteArray bytes(size, Qt::Uninitialized);
    // i * 131 alone repeats every 256 bytes; mixing in i >> 9 changes the pattern every 512, so
    // byte 0 is 0 and byte 512 is 1. Shifted or lost data then shows. For the largest size the
    // product stays near 412 million, within an int.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131) ^ (i >> 9));
    QVERIFY(game.writeFile(QStringLiteral("src.bin"), bytes));
    // The target already holds other bytes, so the copy must replace them and not append or
    // refuse.
    QVERIFY(game.writeFile(QStringLiteral("deep/target.bin"), "previous"));
    Mods mods(kCatalog, game.path());

    QString error;
    QVERIFY(ModsTestPeer::copyAtomically(mods, game.filePath(QStringLiteral("src.bin")),
                                         game.filePath(QStringLiteral("deep/target.bin")), &error));
    QVERIFY(error.isEmpty());
    QCOMPARE(game.readFile(QStringLiteral("deep/target.bin")), bytes);
    // Missing parent folders are made.
    QVERIFY(ModsTestPeer::copyAtomically(mods, game.filePath(QStringLiteral("src.bin")),
                                         game.filePath(QStringLiteral("new/a/b/target.bin")), &error));
    QCOMPARE(game.readFile(QStringLiteral("new/a/b/target.bin")), bytes);
    // The file's hash must agree with the one taken in memory, for the empty row too.
    QCOMPARE(ModsTestPeer::sha256File(game.filePath(QStringLiteral("new/a/b/target.bin"))), sha(bytes));
}

void TestStorage::copyFailureKeepsTarget_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing source") << "missing-source"
                                    << "Не удалось открыть %1";
    QTest::newRow("parent is a file") << "parent-file"
                                      << "Не удалось создать папку для %1";
    QTest::newRow("target is a folder") << "target-folder"
                                        << "Не удалось записать %1";
    QTest::newRow("file-size limit") << "limit"
                                     << "Ошибка копирования %1";
    QTest::newRow("failure seam") << "seam"
                                  << "Ошибка копирования %1";
}

void TestStorage::copyFailureKeepsTarget()
{
    QFETCH(QString, how);
    QFETCH(QString, message);
    TestGameFolder game;
    // Small enough to sit in a write buffer until commit time.
    const QByteArray bytes(8 * 1024, 's');
    QVERIFY(game.writeFile(QStringLiteral("src.bin"), bytes));
    QVERIFY(game.writeFile(QStringLiteral("target.bin"), "previous"));
    QVERIFY(game.writeFile(QStringLiteral("plainfile"), "f"));
    QVERIFY(game.makeDir(QStringLiteral("folder")));

    QString source = game.filePath(QStringLiteral("src.bin"));
    QString target = game.filePath(QStringLiteral("target.bin"));
    // Three rows bend the source or the target. The limit and seam rows leave both usable, so
    // there the failure has to come from the copying itself.
    if (how == QLatin1String("missing-source"))
        source = game.filePath(QStringLiteral("missing.bin"));
    if (how == QLatin1String("parent-file"))
        target = game.filePath(QStringLiteral("plainfile/target.bin"));
    if (how == QLatin1String("target-folder"))
        target = game.filePath(QStringLiteral("folder"));

    Mods mods(kCatalog, game.path());
    // Taken after the engine is built, because the storage folder it makes would otherwise count
    // as a difference.
    const auto before = game.snapshot(TestGameFolder::Everything);
    QString error;
    bool copied = true;
    if (how == QLatin1String("limit")) {
        FileSizeLimit limit(1024);
        copied = ModsTestPeer::copyAtomically(mods, source, target, &error);
    } else if (how == QLatin1String("seam")) {
        FileOps::setFaultHook([](FileOps::Op op, const QString &) { return op != FileOps::Op::Copy; });
        copied = ModsTestPeer::copyAtomically(mods, source, target, &error);
        FileOps::setFaultHook(nullptr);
    } else {
        copied = ModsTestPeer::copyAtomically(mods, source, target, &error);
    }
    QVERIFY(!copied);
    // Named as the player finds the file, from the game folder.
    const QString named = how == QLatin1String("missing-source") ? source : target;
    // For the parent-file row %1 becomes plainfile/target.bin, not the absolute path.
    QCOMPARE(error, message.arg(QDir(game.path()).relativeFilePath(named)));
    const auto after = game.snapshot(TestGameFolder::Everything);
    // Comparing the whole folder covers the old target, stray temporary files and folders made on
    // the way.
    QVERIFY2(before == after, qPrintable(describeSnapshotDifference(before, after)));
}

// %digest and %source are replaced in the test body, since both are known only after the row's
// setup has run.
void TestStorage::storeObject_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("message");

    QTest::newRow("new object") << "" << true << "";
    QTest::newRow("existing good object") << "existing" << true << "";
    // A damaged object is reported, not replaced, even though the source at hand has the right
    // bytes.
    QTest::newRow("existing damaged object")
        << "damaged" << false << "Повреждено хранилище файлов модов: %digest";
    QTest::newRow("wrong digest") << "wrong-digest" << false
                                  << "Повреждён файл мода или резервная копия: %source";
    QTest::newRow("upper-case digest")
        << "upper" << false << "Повреждён файл мода или резервная копия: %source";
    QTest::newRow("objects is a link")
        << "objects-link" << false << "Повреждён файл мода или резервная копия: %source";
    // The link leads to the source itself, so its bytes match the digest. It is refused for being
    // a link.
    QTest::newRow("object is a link")
        << "object-link" << false << "Повреждён файл мода или резервная копия: %source";
    QTest::newRow("missing source") << "missing" << false
                                    << "Повреждён файл мода или резервная копия: %source";
}

void TestStorage::storeObject()
{
    QFETCH(QString, setup);
    QFETCH(bool, stored);
    QFETCH(QString, message);

    TestGameFolder game;
    Mods mods(kCatalog, game.path());
    const QByteArray bytes("object bytes\n");
    QString digest = QString::fromLatin1(sha(bytes));
    QVERIFY(game.writeFile(QStringLiteral("Program/a.txt"), bytes));
    QString source = game.filePath(QStringLiteral("Program/a.txt"));
    // Worked out before the branches below change the digest, so it names the place of the true
    // one.
    const QString object = ModsTestPeer::objectPath(mods, digest);

    if (setup == QLatin1String("existing"))
        QVERIFY(game.writeFile(QStringLiteral(".zel-mods/objects/") + digest, bytes));
    if (setup == QLatin1String("damaged"))
        QVERIFY(game.writeFile(QStringLiteral(".zel-mods/objects/") + digest, "altered"));
    if (setup == QLatin1String("wrong-digest"))
        digest = QString::fromLatin1(sha("something else"));
    if (setup == QLatin1String("upper"))
        digest = digest.toUpper();
    if (setup == QLatin1String("objects-link")) {
        QVERIFY(game.makeDir(QStringLiteral("elsewhere")));
        QVERIFY(game.makeSymlink(game.filePath(QStringLiteral("elsewhere")),
                                 QStringLiteral(".zel-mods/objects")));
    }
    if (setup == QLatin1String("object-link"))
        QVERIFY(game.makeSymlink(game.filePath(QStringLiteral("Program/a.txt")),
                                 QStringLiteral(".zel-mods/objects/") + digest));
    if (setup == QLatin1String("missing"))
        source = game.filePath(QStringLiteral("Program/missing.txt"));

    // For the existing row this is compared after the call: a good object must be kept, not
    // written again with the same bytes.
    const QDateTime objectTime = QFileInfo(object).lastModified();
    QString error;
    QCOMPARE(ModsTestPeer::storeObject(mods, source, digest, &error), stored);
    // The source is named from the game folder.
    QCOMPARE(error,
             QString(message)
                 .replace(QStringLiteral("%digest"), digest)
                 .replace(QStringLiteral("%source"), QDir(game.path()).relativeFilePath(source)));
    if (stored) {
        QCOMPARE(game.readFile(QStringLiteral(".zel-mods/objects/") + digest), bytes);
        if (setup == QLatin1String("existing"))
            QCOMPARE(QFileInfo(object).lastModified(), objectTime);
    }
    if (setup == QLatin1String("damaged"))
        QCOMPARE(game.readFile(QStringLiteral(".zel-mods/objects/") + digest), QByteArray("altered"));
    // The folder behind the link stays empty, so nothing was written through it before the
    // refusal.
    if (setup == QLatin1String("objects-link"))
        QVERIFY(QDir(game.filePath(QStringLiteral("elsewhere"))).isEmpty());
}

QTEST_GUILESS_MAIN(TestStorage)
#include "tst_storage.moc"
