/*
 * Runs the file operations against real temporary folders and checks what is left on disk, not
 * just the returned value. Each test builds a fresh game folder, performs an operation, and then
 * compares contents, modes, names or a whole snapshot. Failures are provoked in two ways: a
 * file-size limit that makes real writes fail, and a fault hook that refuses chosen operations.
 * The hook is set through FileOps itself and outlives a single call, so a test that sets it has to
 * clear it again before other tests run.
 */
#include "core/fileops.h"

#include "core/digest.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/gamefolder.h"

#include <QtTest>

#include <sys/stat.h>

// Lets the enum travel in a QVariant, which is how QTest stores the column of expected failures.
Q_DECLARE_METATYPE(FileOps::CopyFailure)

namespace {
// Gives the permission bits alone: the mask drops the file type, so a regular file's 0100640
// becomes 0640. A path that cannot be examined gives 0, which differs from each mode expected
// here. Links are followed.
mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}
} // namespace

// The recursive delete, which the updater calls on folders it did not make: whatever it is
// given, it must never reach through a link into what the link points to. The chunked copy
// that the engine and the updater write every game file with.
class TestFileOps : public QObject
{
    Q_OBJECT

private slots:
    void removeTree_data();
    void removeTree();
    void copyInChunks_data();
    void copyInChunks();
    void copyFailureKeepsTarget_data();
    void copyFailureKeepsTarget();
    void copyModes();
    void writePieces_data();
    void writePieces();
    void writePiecesFailureKeepsFile_data();
    void writePiecesFailureKeepsFile();
    void changedFolders_data();
    void changedFolders();
    void link();
    void linkOrFolderInTheWay_data();
    void linkOrFolderInTheWay();
    void saveFileLeftovers();
};

void TestFileOps::removeTree_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("gone");

    QTest::newRow("folder with files and subfolders") << "folder" << true << true;
    QTest::newRow("link to a folder outside") << "link" << true << true;
    QTest::newRow("dangling link") << "dangling" << true << true;
    QTest::newRow("folder holding a link to a folder outside") << "holds-link" << true << true;
    // Absence counts as success, since the wanted state is already reached.
    QTest::newRow("nothing there") << "absent" << true << true;
    // A plain file is refused and has to survive; the test reads it back at the end.
    QTest::newRow("a file, not a folder") << "file" << false << false;
}

void TestFileOps::removeTree()
{
    QFETCH(QString, setup);
    QFETCH(bool, result);
    QFETCH(bool, gone);

    TestGameFolder game;
    // These files stand for data beyond the tree. They are read back in every row, so a delete
    // that follows a link shows up as a lost file even when it reports success.
    QVERIFY(game.writeFile(QStringLiteral("outside/keep.txt"), "keep"));
    QVERIFY(game.writeFile(QStringLiteral("outside/deep/keep.txt"), "deep"));
    const QString target = QStringLiteral("tree");
    if (setup == QLatin1String("folder")) {
        QVERIFY(game.writeFile(QStringLiteral("tree/a.txt"), "a"));
        QVERIFY(game.writeFile(QStringLiteral("tree/sub/b.txt"), "b"));
    } else if (setup == QLatin1String("link")) {
        QVERIFY(game.makeSymlink(game.filePath(QStringLiteral("outside")), target));
    } else if (setup == QLatin1String("dangling")) {
        QVERIFY(game.makeSymlink(game.filePath(QStringLiteral("nowhere")), target));
    } else if (setup == QLatin1String("holds-link")) {
        QVERIFY(game.writeFile(QStringLiteral("tree/a.txt"), "a"));
        // Here the link is met during the descent rather than at the top: the link has to go with
        // the tree and its target has to stay.
        QVERIFY(game.makeSymlink(game.filePath(QStringLiteral("outside")), QStringLiteral("tree/out")));
    } else if (setup == QLatin1String("file")) {
        QVERIFY(game.writeFile(target, "file"));
    }

    QCOMPARE(FileOps::removeTree(game.filePath(target)), result);
    QCOMPARE(!FileOps::entryExists(game.filePath(target)), gone);
    QCOMPARE(game.readFile(QStringLiteral("outside/keep.txt")), QByteArray("keep"));
    QCOMPARE(game.readFile(QStringLiteral("outside/deep/keep.txt")), QByteArray("deep"));
    if (setup == QLatin1String("file"))
        QCOMPARE(game.readFile(target), QByteArray("file"));
}

void TestFileOps::copyInChunks_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("batched"); // committed unsynced, left to a SyncBatch
    // The sizes sit on both sides of the chunk boundary, where a loop would most easily drop the
    // last bytes or write an empty extra chunk. Each runs with and without a batch because the two
    // differ in how the copy is committed.
    for (const bool batched : {false, true}) {
        const char *mode = batched ? ", batched" : "";
        QTest::addRow("empty%s", mode) << 0 << batched;
        QTest::addRow("one byte%s", mode) << 1 << batched;
        QTest::addRow("one chunk less one%s", mode) << int(FileOps::kCopyChunk) - 1 << batched;
        QTest::addRow("exactly one chunk%s", mode) << int(FileOps::kCopyChunk) << batched;
        QTest::addRow("one chunk and one%s", mode) << int(FileOps::kCopyChunk) + 1 << batched;
        QTest::addRow("three chunks and some%s", mode) << 3 * int(FileOps::kCopyChunk) + 17 << batched;
    }
}

// Every byte arrives, the digest sees each of them once, the replaced file's mode bits stay,
// and nothing is left beside the target.
void TestFileOps::copyInChunks()
{
    QFETCH(int, size);
    QFETCH(bool, batched);
    TestGameFolder game;
    QByteArray bytes(size, Qt::Uninitialized);
    // Mixing in the shifted index makes blocks of 512 bytes differ: byte 0 is 0, while byte 512 is
    // 67072 ^ 1, which is 1 in its low eight bits. Repeated or swapped neighbouring blocks would
    // be noticed.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131) ^ (i >> 9));
    QVERIFY(game.writeFile(QStringLiteral("src.bin"), bytes));
    QVERIFY(game.writeFile(QStringLiteral("target.bin"), "previous"));
    const QString target = game.filePath(QStringLiteral("target.bin"));
    const QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    // The mode is set on the old target, so finding it again after the copy shows that it was
    // carried over to the new contents.
    QVERIFY(QFile::setPermissions(target, mode));
    // Taken once source and target both exist; the same list afterwards means no scratch file
    // remained, hidden ones included.
    const QStringList names = QDir(game.path()).entryList(QDir::Files | QDir::Hidden);

    Digest digest(Digest::Md5);
    FileOps::SyncBatch batch;
    FileOps::CopyOptions options;
    // The options hold pointers, so the digest and the batch have to live at least as long as the
    // copy that uses them.
    options.digest = &digest;
    if (batched)
        options.batch = &batch;
    QCOMPARE(FileOps::copyInChunks(game.filePath(QStringLiteral("src.bin")), target, options),
             FileOps::CopyFailure::None);
    QCOMPARE(game.readFile(QStringLiteral("target.bin")), bytes);
    QCOMPARE(digest.hexResult(), Digest::hexOf(Digest::Md5, bytes));
    // Owner, group and others; Qt adds the current user's bits beside the owner's.
    QCOMPARE(QFile::permissions(target) & QFileDevice::Permissions(0x7077), mode);
    QCOMPARE(QDir(game.path()).entryList(QDir::Files | QDir::Hidden), names);
    // Only a batched copy waits in the batch.
    QCOMPARE(batch.isEmpty(), !batched);
    // Syncing has to succeed for an empty batch too, which is what the unbatched rows have here,
    // and it leaves the batch empty either way.
    QVERIFY(batch.sync());
    QVERIFY(batch.isEmpty());
}

void TestFileOps::copyFailureKeepsTarget_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<FileOps::CopyFailure>("failure");
    QTest::addColumn<bool>("batched");

    for (const bool batched : {false, true}) {
        const char *mode = batched ? ", batched" : "";
        QTest::addRow("missing source%s", mode) << "missing source" << FileOps::CopyFailure::SourceUnreadable
                                                << batched;
        // Without makeFolder a missing parent counts as an unwritable target. The next row asks
        // for the folder to be made, and there the failure is NoFolder.
        QTest::addRow("folder missing%s", mode) << "folder missing" << FileOps::CopyFailure::TargetUnwritable
                                                << batched;
        QTest::addRow("folder cannot be made%s", mode) << "parent a file" << FileOps::CopyFailure::NoFolder
                                                       << batched;
        // Contents cannot replace a folder, and the folder has to be left in place.
        QTest::addRow("target a folder%s", mode) << "target a folder" << FileOps::CopyFailure::TargetUnwritable
                                                 << batched;
        QTest::addRow("file-size limit%s", mode) << "limit" << FileOps::CopyFailure::WriteFailed << batched;
        QTest::addRow("refused by the seam%s", mode) << "seam" << FileOps::CopyFailure::WriteFailed << batched;
    }
}

// A failed copy leaves the folder exactly as it was, and nothing in the batch.
void TestFileOps::copyFailureKeepsTarget()
{
    QFETCH(QString, how);
    QFETCH(FileOps::CopyFailure, failure);
    QFETCH(bool, batched);
    TestGameFolder game;
    // Small enough to sit in a write buffer until the end.
    QVERIFY(game.writeFile(QStringLiteral("src.bin"), QByteArray(8 * 1024, 's')));
    QVERIFY(game.writeFile(QStringLiteral("target.bin"), "previous"));
    QVERIFY(game.writeFile(QStringLiteral("plainfile"), "f"));
    QVERIFY(game.makeDir(QStringLiteral("folder")));

    QString source = game.filePath(QStringLiteral("src.bin"));
    QString target = game.filePath(QStringLiteral("target.bin"));
    FileOps::SyncBatch batch;
    FileOps::CopyOptions options;
    if (batched)
        options.batch = &batch;
    if (how == QLatin1String("missing source"))
        source = game.filePath(QStringLiteral("missing.bin"));
    if (how == QLatin1String("folder missing"))
        target = game.filePath(QStringLiteral("new/target.bin"));
    if (how == QLatin1String("parent a file")) {
        // A path component that is a regular file cannot become a folder, so makeFolder has to
        // fail here.
        target = game.filePath(QStringLiteral("plainfile/target.bin"));
        options.makeFolder = true;
    }
    if (how == QLatin1String("target a folder"))
        target = game.filePath(QStringLiteral("folder"));

    // Taken after all the setup, so that any difference found later was made by the copy.
    const auto before = game.snapshot(TestGameFolder::Everything);
    FileOps::CopyFailure result = FileOps::CopyFailure::None;
    if (how == QLatin1String("limit")) {
        // The source has 8192 bytes and the limit is 1024, so the write cannot complete. With
        // buffering the error may appear only when the data is flushed, and it still has to be
        // reported. The limit object's scope ends with this branch, before the second snapshot.
        FileSizeLimit limit(1024);
        result = FileOps::copyInChunks(source, target, options);
    } else if (how == QLatin1String("seam")) {
        // The hook returns false to refuse an operation; here only Copy is refused. It is cleared
        // right after the call and before any check, because a failing QCOMPARE or QVERIFY returns
        // from the function at once and would leave the hook set for the tests that follow.
        FileOps::setFaultHook([](FileOps::Op op, const QString &) { return op != FileOps::Op::Copy; });
        result = FileOps::copyInChunks(source, target, options);
        FileOps::setFaultHook(nullptr);
    } else {
        result = FileOps::copyInChunks(source, target, options);
    }
    QCOMPARE(result, failure);
    const auto after = game.snapshot(TestGameFolder::Everything);
    QVERIFY2(before == after, qPrintable(describeSnapshotDifference(before, after)));
    // An entry left behind would make a later sync deal with a file that never took its place.
    QVERIFY(batch.isEmpty());
}

// A file written from pieces holds their concatenation, however many pieces there are and
// wherever a system call happens to stop inside one.
void TestFileOps::writePieces_data()
{
    QTest::addColumn<QByteArrayList>("pieces");

    QByteArrayList many;
    // More pieces than the kernel takes in one gathered write, of changing lengths.
    for (int i = 0; i < 2500; ++i)
        many.append(QByteArray(i % 7, char('a' + i % 26)));
    // Having no pieces is valid and has to leave an empty file, not the previous one.
    QTest::newRow("no pieces") << QByteArrayList();
    QTest::newRow("one piece") << QByteArrayList {"whole"};
    // Empty pieces at the start, in the middle and at the end add no bytes, and must not be taken
    // for the end of the list or for a write that made no progress.
    QTest::newRow("empty pieces among others") << QByteArrayList {"", "a", "", "", "bc", ""};
    QTest::newRow("more pieces than one call takes") << many;
    // About 5 MiB in all, 5242889 bytes, with a one-byte piece between two large ones. If a write
    // stops short, the next has to resume at the right offset within the right piece.
    QTest::newRow("large pieces") << QByteArrayList {QByteArray(3 * 1024 * 1024 + 5, 'x'), ",",
                                                     QByteArray(2 * 1024 * 1024 + 3, 'y')};
}

void TestFileOps::writePieces()
{
    QFETCH(QByteArrayList, pieces);
    TestGameFolder game;
    // The old text has 34 bytes, more than several of the rows write. Overwriting in place without
    // truncating would leave its tail after "whole", for example.
    QVERIFY(game.writeFile(QStringLiteral("state.json"), "previous content, longer than some"));
    QVERIFY(FileOps::writePieces(game.filePath(QStringLiteral("state.json")), pieces));
    QCOMPARE(game.readFile(QStringLiteral("state.json")), pieces.join());
    // No scratch file of the write is left beside it.
    QCOMPARE(QDir(game.path()).entryList({QStringLiteral("state.json*")}, QDir::AllEntries | QDir::Hidden),
             QStringList {QStringLiteral("state.json")});
}

// A write that stops part-way (the disk fills up inside a piece) or that the seam refuses
// leaves the previous file as it was and nothing beside it.
void TestFileOps::writePiecesFailureKeepsFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("disk full inside a piece") << "limit";
    QTest::newRow("seam refuses") << "seam";
}

void TestFileOps::writePiecesFailureKeepsFile()
{
    QFETCH(QString, how);
    TestGameFolder game;
    QVERIFY(game.writeFile(QStringLiteral("state.json"), "previous"));
    // Three pieces make 9000 bytes. Under the limit of 4096 the first fits whole and the second is
    // cut after 1096 bytes, so the failure falls inside a piece and not between two.
    const QByteArrayList pieces {QByteArray(3000, 'a'), QByteArray(3000, 'b'), QByteArray(3000, 'c')};
    const auto before = game.snapshot(TestGameFolder::Everything);
    bool written = true;
    if (how == QLatin1String("limit")) {
        FileSizeLimit limit(4096);
        written = FileOps::writePieces(game.filePath(QStringLiteral("state.json")), pieces);
    } else {
        // Only Write is refused. As in the copy test, the hook is cleared before the result is
        // checked, so a failing check cannot leave it set.
        FileOps::setFaultHook([](FileOps::Op op, const QString &) { return op != FileOps::Op::Write; });
        written = FileOps::writePieces(game.filePath(QStringLiteral("state.json")), pieces);
        FileOps::setFaultHook(nullptr);
    }
    QVERIFY(!written);
    const auto after = game.snapshot(TestGameFolder::Everything);
    QVERIFY2(before == after, qPrintable(describeSnapshotDifference(before, after)));
}

// A replaced file keeps its mode unless the copy is given one; folders are made on request.
void TestFileOps::copyModes()
{
    TestGameFolder game;
    QVERIFY(game.writeFile(QStringLiteral("src.bin"), "new"));
    QVERIFY(game.writeFile(QStringLiteral("run.sh"), "old"));
    // Set explicitly, because the mode a new file gets depends on the umask. The execute bits make
    // it easy to tell a kept mode from a default one.
    QVERIFY(::chmod(QFile::encodeName(game.filePath(QStringLiteral("run.sh"))).constData(), 0750) == 0);
    const QString source = game.filePath(QStringLiteral("src.bin"));

    // No options are given, so the replaced file's 0750 has to survive the new contents.
    QCOMPARE(FileOps::copyInChunks(source, game.filePath(QStringLiteral("run.sh"))),
             FileOps::CopyFailure::None);
    QCOMPARE(modeOf(game.filePath(QStringLiteral("run.sh"))), mode_t(0750));

    FileOps::CopyOptions options;
    // Neither deep nor deep/er exists, so the copy has to make two levels before it can write.
    options.makeFolder = true;
    options.setPermissions = true;
    options.permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QCOMPARE(FileOps::copyInChunks(source, game.filePath(QStringLiteral("deep/er/new.bin")), options),
             FileOps::CopyFailure::None);
    QCOMPARE(game.readFile(QStringLiteral("deep/er/new.bin")), QByteArray("new"));
    QCOMPARE(modeOf(game.filePath(QStringLiteral("deep/er/new.bin"))), mode_t(0640));
    // The same options on an existing file: the requested 0640 wins over the 0750 that the first
    // copy kept.
    QCOMPARE(FileOps::copyInChunks(source, game.filePath(QStringLiteral("run.sh")), options),
             FileOps::CopyFailure::None);
    QCOMPARE(modeOf(game.filePath(QStringLiteral("run.sh"))), mode_t(0640));
}

void TestFileOps::changedFolders_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("folders"); // relative; "." is the test folder itself

    QTest::newRow("write a new file") << "write" << QStringList {"a/b"};
    QTest::newRow("copy over a file") << "copy" << QStringList {"a/b"};
    // Each level gains one entry: the root gets x, x gets y, and x/y gets the file.
    QTest::newRow("copy into new folders") << "copy-new" << QStringList {".", "x", "x/y"};
    QTest::newRow("remove a file") << "remove" << QStringList {"a/b"};
    // A rename takes an entry out of one folder and puts one into another, so both are noted.
    QTest::newRow("rename across folders") << "rename" << QStringList {"a", "a/b"};
    // The call makes c and d. The folder a/b gains c and a/b/c gains d, while d itself has no
    // entries yet and is not noted.
    QTest::newRow("make folders") << "mkpath" << QStringList {"a/b", "a/b/c"};
    QTest::newRow("remove an empty folder") << "rmdir" << QStringList {"a/b"};
    // Only the parent of the deleted tree counts; the folders inside it no longer exist and could
    // not be synced.
    QTest::newRow("remove a tree") << "rmtree" << QStringList {"."};
    // A NewFile used directly is not noted, even when it is committed.
    QTest::newRow("a scratch file") << "newfile" << QStringList {};
    QTest::newRow("a refused write") << "refused" << QStringList {};
}

// Every folder in which an entry was made, replaced or deleted is noted, and only those: they
// are what an operation syncs before its journal goes.
void TestFileOps::changedFolders()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, folders);

    TestGameFolder game;
    QVERIFY(game.writeFile("a/b/file.txt", "old"));
    QVERIFY(game.writeFile("a/b/empty/.keep", ""));
    // Making and then deleting a file leaves its folder behind, empty, for the rmdir row.
    QVERIFY(QFile::remove(game.filePath("a/b/empty/.keep")));
    QVERIFY(game.writeFile("source.txt", "new"));

    // The operations are not handed this object; it collects changes by being alive while they
    // run. It therefore has to be declared before the operation and stay in scope until its
    // folders are read.
    FileOps::ChangedFolders changed;
    if (operation == "write") {
        QVERIFY(FileOps::writeBytes(game.filePath("a/b/other.txt"), "x"));
    } else if (operation == "copy") {
        QCOMPARE(FileOps::copyInChunks(game.filePath("source.txt"), game.filePath("a/b/file.txt")),
                 FileOps::CopyFailure::None);
    } else if (operation == "copy-new") {
        FileOps::CopyOptions options;
        options.makeFolder = true;
        QCOMPARE(FileOps::copyInChunks(game.filePath("source.txt"), game.filePath("x/y/file.txt"), options),
                 FileOps::CopyFailure::None);
    } else if (operation == "remove") {
        QVERIFY(FileOps::removeFile(game.filePath("a/b/file.txt")));
    } else if (operation == "rename") {
        QVERIFY(FileOps::rename(game.filePath("a/b/file.txt"), game.filePath("a/moved.txt")));
    } else if (operation == "mkpath") {
        QVERIFY(FileOps::makePath(game.filePath("a/b/c/d")));
    } else if (operation == "rmdir") {
        QVERIFY(FileOps::removeEmptyDir(game.filePath("a/b/empty")));
    } else if (operation == "rmtree") {
        QVERIFY(FileOps::removeTree(game.filePath("a")));
    } else if (operation == "newfile") {
        FileOps::NewFile file(game.filePath("a/scratch.bin"));
        QVERIFY(file.open() && file.write("x", 1) && file.commit());
    } else if (operation == "refused") {
        // Refuses every kind of operation, so nothing on disk changes and no folder may be noted.
        FileOps::setFaultHook([](FileOps::Op, const QString &) { return false; });
        QVERIFY(!FileOps::removeFile(game.filePath("a/b/file.txt")));
        FileOps::setFaultHook({});
    }

    QSet<QString> expected;
    for (const QString &folder : folders)
        expected.insert(QDir(game.path()).absoluteFilePath(folder == "." ? QString() : folder));
    // QDir gives the folder itself for an empty relative path, with no trailing separator.
    QSet<QString> noted;
    // Both sides go through cleanPath so that a trailing separator makes no difference: "x/y/" and
    // "x/y" become the same set entry.
    for (const QString &folder : changed.folders())
        noted.insert(QDir::cleanPath(folder));
    QSet<QString> cleanExpected;
    for (const QString &folder : qAsConst(expected))
        cleanExpected.insert(QDir::cleanPath(folder));
    QCOMPARE(noted, cleanExpected);
    // A successful sync empties the list, so the same folders are not synced a second time.
    QVERIFY(changed.sync());
    QVERIFY(changed.folders().isEmpty());
}

// A second name for a file: both names show the same bytes, and an existing name is refused.
void TestFileOps::link()
{
    TestGameFolder game;
    QVERIFY(game.writeFile(QStringLiteral("zel-launcher"), "L0"));
    QVERIFY(game.writeFile(QStringLiteral("taken"), "T0"));

    QVERIFY(
        FileOps::link(game.filePath(QStringLiteral("zel-launcher")), game.filePath(QStringLiteral("old"))));
    QCOMPARE(game.readFile(QStringLiteral("old")), QByteArray("L0"));
    QCOMPARE(game.readFile(QStringLiteral("zel-launcher")), QByteArray("L0"));
    // Refusing is not enough: the file that already has the name must keep its contents, as the
    // next check shows.
    QVERIFY(!FileOps::link(game.filePath(QStringLiteral("zel-launcher")),
                           game.filePath(QStringLiteral("taken"))));
    QCOMPARE(game.readFile(QStringLiteral("taken")), QByteArray("T0"));
    // A missing source has to fail without leaving an entry under the new name.
    QVERIFY(!FileOps::link(game.filePath(QStringLiteral("missing")), game.filePath(QStringLiteral("other"))));
    QVERIFY(!game.exists(QStringLiteral("other")));
}

void TestFileOps::linkOrFolderInTheWay_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("fileExpected");
    // The part of the path that is in the way, relative to the root; an empty string means that
    // nothing is.
    QTest::addColumn<QString>("inTheWay");

    QTest::newRow("a file") << "Program/a.txt" << true << QString();
    QTest::newRow("a file not there yet") << "Program/new/n.txt" << true << QString();
    QTest::newRow("a folder where a folder goes") << "Program" << false << QString();
    // Same path as the row before. Only fileExpected differs, and it alone turns the folder into
    // an obstacle.
    QTest::newRow("a folder where a file goes") << "Program" << true << "Program";
    QTest::newRow("a linked file") << "Program/linked.txt" << true << "Program/linked.txt";
    QTest::newRow("a dangling link") << "Program/dangling.txt" << true << "Program/dangling.txt";
    // The answer names the component that is a link, not the whole path asked about.
    QTest::newRow("a file in a linked folder") << "RESOURCE/linked/x.ini" << true << "RESOURCE/linked";
    QTest::newRow("a linked folder itself") << "RESOURCE/linked" << false << "RESOURCE/linked";
    // A regular file in the middle of the path is neither a link nor a folder, so it is not
    // reported here.
    QTest::newRow("a file below a file") << "Program/a.txt/b" << true << QString();
}

// Where a write would leave the root or hit something that is no file.
void TestFileOps::linkOrFolderInTheWay()
{
    QFETCH(QString, path);
    QFETCH(bool, fileExpected);
    QFETCH(QString, inTheWay);

    TestGameFolder game;
    OutsideFolder outside;
    QVERIFY(outside.isValid());
    QVERIFY(game.writeFile(QStringLiteral("Program/a.txt"), "A0"));
    // This link stays inside the root and leads to a regular file, yet it is still reported: being
    // a link is enough, wherever it points.
    QVERIFY(game.makeSymlink(game.filePath(QStringLiteral("Program/a.txt")),
                             QStringLiteral("Program/linked.txt")));
    QVERIFY(
        game.makeSymlink(game.filePath(QStringLiteral("nowhere")), QStringLiteral("Program/dangling.txt")));
    QVERIFY(game.makeDir(QStringLiteral("RESOURCE")));
    QVERIFY(game.makeSymlink(outside.path(), QStringLiteral("RESOURCE/linked")));

    QCOMPARE(FileOps::linkOrFolderInTheWay(game.path(), path, fileExpected), inTheWay);
}

// Only "<name>." and six letters beside the named file go, and only regular files.
void TestFileOps::saveFileLeftovers()
{
    TestGameFolder game;
    OutsideFolder outside;
    QVERIFY(outside.isValid());
    // Qt's temporary files end in a dot and six random letters, in either case; both names have
    // that form.
    const QStringList leftovers {QStringLiteral("RESOURCE/INI/ships.ini.NwBQgC"),
                                 QStringLiteral("RESOURCE/INI/ships.ini.abcdef")};
    // Each name misses the pattern in one way: three letters only, digits, seven letters, a dot
    // among the six characters, another letter case in the name, a longer name, and a different
    // file. The first is the named file itself.
    const QStringList kept {
        QStringLiteral("RESOURCE/INI/ships.ini"),         QStringLiteral("RESOURCE/INI/ships.ini.bak"),
        QStringLiteral("RESOURCE/INI/ships.ini.abc123"),  QStringLiteral("RESOURCE/INI/ships.ini.abcdefg"),
        QStringLiteral("RESOURCE/INI/ships.ini.ab.cde"),  QStringLiteral("RESOURCE/INI/Ships.ini.abcdef"),
        QStringLiteral("RESOURCE/INI/xships.ini.abcdef"), QStringLiteral("RESOURCE/INI/other.ini.abcdef")};
    for (const QString &path : leftovers + kept)
        QVERIFY(game.writeFile(path, "x"));
    // Folder and Linked are six letters each, so these two names fit the pattern. Only the check
    // for a regular file keeps them.
    QVERIFY(game.makeDir(QStringLiteral("RESOURCE/INI/ships.ini.Folder")));
    QVERIFY(game.makeSymlink(outside.path() + QStringLiteral("/keep.txt"),
                             QStringLiteral("RESOURCE/INI/ships.ini.Linked")));
    // Brackets are special in wildcard patterns. Taken as a pattern, [a].ini would match
    // a.ini.QWERTY and miss [a].ini.QWERTY; the checks below expect the opposite, so the name has
    // to be matched literally.
    QVERIFY(game.writeFile(QStringLiteral("[a].ini"), "x"));
    QVERIFY(game.writeFile(QStringLiteral("[a].ini.QWERTY"), "x"));
    QVERIFY(game.writeFile(QStringLiteral("a.ini.QWERTY"), "x"));

    QVERIFY(FileOps::removeSaveFileLeftovers(game.filePath(QStringLiteral("RESOURCE/INI/ships.ini"))));
    QVERIFY(FileOps::removeSaveFileLeftovers(game.filePath(QStringLiteral("[a].ini"))));

    for (const QString &path : leftovers)
        QVERIFY2(!game.exists(path), qPrintable(path));
    for (const QString &path : kept)
        QVERIFY2(game.exists(path), qPrintable(path));
    QVERIFY(QFileInfo(game.filePath(QStringLiteral("RESOURCE/INI/ships.ini.Folder"))).isDir());
    QVERIFY(QFileInfo(game.filePath(QStringLiteral("RESOURCE/INI/ships.ini.Linked"))).isSymLink());
    // Removing through the link would have reached the file outside, so that folder is checked as
    // well as the link.
    QVERIFY(outside.untouched());
    QVERIFY(!game.exists(QStringLiteral("[a].ini.QWERTY")));
    QVERIFY(game.exists(QStringLiteral("a.ini.QWERTY")));
    // A file with nothing beside it, or in a folder that is not there.
    QVERIFY(FileOps::removeSaveFileLeftovers(game.filePath(QStringLiteral("engine.ini"))));
    QVERIFY(FileOps::removeSaveFileLeftovers(game.filePath(QStringLiteral("missing/x.ini"))));
}

// Supplies a main with a QCoreApplication, so no display is needed. The moc include has to follow
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestFileOps)
#include "tst_fileops.moc"
