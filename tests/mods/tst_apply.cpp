/*
 * Checks what an install or an update of a mod does to a game folder and to the engine's store. A
 * test fills a fresh TestGameFolder, builds a Mods engine on it, puts the mod's files into staging
 * with stage(), and hands the returned records with a catalog or local entry to
 * ModsTestPeer::applyInstall or applyUpdate. It then compares the game's files, state.json, the
 * backups and the stored records with what it expects. State is shared only through the folder on
 * disk, and an engine must be destroyed before another opens the same folder. The last test
 * repeats a whole operation with a failure at each file operation in turn.
 */
#include "core/digest.h"
#include "core/fileops.h"
#include "mods/mods.h"
#include "tests/support/faultinjector.h"
#include "tests/support/gamefolder.h"
#include "tests/support/modstestpeer.h"

#include <QtTest>

namespace {
// Only handed to the constructor: the tests here supply entries and staged files themselves and
// never ask for a catalog refresh.
const QUrl kCatalog(QStringLiteral("http://127.0.0.1:9/mods/api/catalog"));

QString sha(const QByteArray &bytes)
{
    return QString::fromLatin1(Digest::hexOf(Digest::Sha256, bytes));
}

// A mod's folders under staging, backups and update-old are named by the SHA-256 of its slug's
// UTF-8 bytes, not by the slug, so each store path checked below goes through here.
QString storageName(const QString &slug)
{
    return sha(slug.toUtf8());
}

using Files = QList<QPair<QString, QByteArray>>;

// Puts a mod's files into its staging folder, as staging leaves them, and returns the
// records the manifest check hands on.
QList<Mods::FileRecord> stage(const TestGameFolder &game, const QString &slug, const Files &files)
{
    // Only path, hash and size are set. Whether a game file was replaced, its hash and the created
    // folders are left at their defaults, and the tests read them back from the installed records
    // after the apply. The records keep the order of the given files, which the tests rely on when
    // they index the result.
    QList<Mods::FileRecord> records;
    for (const auto &file : files) {
        game.writeFile(QStringLiteral(".zel-mods/staging/") + storageName(slug) + QLatin1Char('/')
                           + file.first,
                       file.second);
        Mods::FileRecord record;
        record.path = file.first;
        record.hash = sha(file.second);
        record.size = file.second.size();
        records.append(record);
    }
    return records;
}

// The keys are the catalog's, not those of state.json: "hash" is stored as "archive_hash", and the
// upper-case default comes back in lower case. The author is there to show that it is dropped for
// a mod without a "source".
QJsonObject entry(const QString &version, const QString &archiveHash = QStringLiteral("ABCDEF"))
{
    return QJsonObject {{"version", version},        {"game_version", "1.5.0.0"},
                        {"hash", archiveHash},       {"name", "Test mod"},
                        {"requires_new_game", true}, {"author", "not for catalog mods"}};
}

// Reads the file anew on each call, so it shows what was written to disk and not what the engine
// holds in memory. Text that does not parse gives an empty object, and the lookups on it then
// yield default values that fail the comparisons.
QJsonObject storedState(const TestGameFolder &game)
{
    return QJsonDocument::fromJson(game.readFile(QStringLiteral(".zel-mods/state.json"))).object();
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. No test depends on another, since each makes its own game folder.
class TestApply : public QObject
{
    Q_OBJECT

private slots:
    void installThenUpdate();
    void updateRetiresFilesAndFolders();
    void createdFoldersInOrder();
    void existingLetterCaseIsKept();
    void letterCaseWithinOneMod();
    void undoLeavesUnwritableFolderAlone_data();
    void undoLeavesUnwritableFolderAlone();
    void updateRefusesChangedFile();
    void installKeepsModeOfReplacedFile();
    void sharedPathTakesLayeredRoad();
    void localEntry();
    void failureAtEveryStep_data();
    void failureAtEveryStep();
};

// Follows one mod through version 1 and version 2 with the same two paths: Program/a.txt replaces
// a game file, while New/Dir/b.txt is new and needs two folders. Between them they cover both
// kinds of record, with and without an original.
void TestApply::installThenUpdate()
{
    TestGameFolder game;
    QVERIFY(game.writeFile(QStringLiteral("Program/a.txt"), "game a"));
    const auto original = game.snapshot();
    QJsonObject held;
    {
        Mods mods(kCatalog, game.path());
        QSignalSpy changed(&mods, &Mods::installedChanged);

        QString error;
        QVERIFY2(ModsTestPeer::applyInstall(
                     mods, QStringLiteral("m"), entry("1"),
                     stage(game, "m", {{"Program/a.txt", "mod a v1"}, {"New/Dir/b.txt", "mod b v1"}}),
                     &error),
                 qPrintable(error));
        // One apply announces itself once, however many files it writes. The spy is not cleared,
        // so the count after the update below is 2.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(game.readFile(QStringLiteral("Program/a.txt")), QByteArray("mod a v1"));
        QCOMPARE(game.readFile(QStringLiteral("New/Dir/b.txt")), QByteArray("mod b v1"));
        // The backup keeps the game's own bytes under the same relative path inside the mod's
        // backup folder; removing the mod later depends on it.
        QCOMPARE(game.readFile(QStringLiteral(".zel-mods/backups/") + storageName("m")
                               + QStringLiteral("/Program/a.txt")),
                 QByteArray("game a"));
        // The journal and the staging folder exist only while an operation runs. A journal still
        // there would make the next engine start treat the operation as unfinished.
        QVERIFY(!game.exists(QStringLiteral(".zel-mods/journal.json")));
        QVERIFY(!game.exists(QStringLiteral(".zel-mods/staging/") + storageName("m")));

        const QJsonObject installed = storedState(game).value("mods").toObject().value("m").toObject();
        QCOMPARE(installed.value("version").toString(), QStringLiteral("1"));
        QCOMPARE(installed.value("archive_hash").toString(), QStringLiteral("abcdef"));
        QCOMPARE(installed.value("requires_new_game").toBool(), true);
        QCOMPARE(installed.value("name").toString(), QStringLiteral("Test mod"));
        QVERIFY(!installed.contains("author")); // only a local mod keeps its author
        QVERIFY(!installed.contains("source"));
        const QList<Mods::FileRecord> files = ModsTestPeer::filesFromJson(installed.value("files").toArray());
        QCOMPARE(files.size(), 2);
        QVERIFY(files[0].original);
        QCOMPARE(files[0].original_hash, sha("game a"));
        QVERIFY(files[0].created_dirs.isEmpty());
        QVERIFY(!files[1].original);
        // Parents come before their children, and only folders that were missing are listed.
        // Program is absent from the first record because the game already had it.
        QCOMPARE(files[1].created_dirs, (QStringList {"New", "New/Dir"}));

        QVERIFY2(ModsTestPeer::applyUpdate(
                     mods, QStringLiteral("m"), entry("2"),
                     stage(game, "m", {{"Program/a.txt", "mod a v2"}, {"New/Dir/b.txt", "mod b v2"}}),
                     &error),
                 qPrintable(error));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(game.readFile(QStringLiteral("Program/a.txt")), QByteArray("mod a v2"));
        QCOMPARE(game.readFile(QStringLiteral("New/Dir/b.txt")), QByteArray("mod b v2"));
        QCOMPARE(mods.installedVersion(QStringLiteral("m")), QStringLiteral("2"));
        // The original survives the update: it is still the one the mod replaced.
        const QList<Mods::FileRecord> updated = ModsTestPeer::installedFiles(mods, QStringLiteral("m"));
        // When version 2 is applied, the file on disk is version 1's "mod a v1". Recording that as
        // the original would make a later removal bring back mod content, so the hash must still
        // be that of "game a".
        QVERIFY(updated[0].original);
        QCOMPARE(updated[0].original_hash, sha("game a"));
        QCOMPARE(updated[1].created_dirs, (QStringList {"New", "New/Dir"}));
        QVERIFY(!game.exists(QStringLiteral(".zel-mods/update-old/") + storageName("m")));
        QVERIFY(!game.exists(QStringLiteral(".zel-mods/journal.json")));
        // Copied out before the engine goes, to be compared as a whole object with what the next
        // engine reads from state.json.
        held = mods.installedInfo(QStringLiteral("m"));
    }
    // What a new engine reads is what the old one held (one engine at a time may hold the folder).
    Mods reread(kCatalog, game.path());
    QCOMPARE(reread.installedInfo(QStringLiteral("m")), held);
    Q_UNUSED(original);
}

// Covers the files an update no longer contains: a replaced game file is restored, an added one is
// deleted, and folders go only when nothing of the mod needs them any more.
void TestApply::updateRetiresFilesAndFolders()
{
    TestGameFolder game;
    QVERIFY(game.writeFile(QStringLiteral("Program/a.txt"), "game a"));
    Mods mods(kCatalog, game.path());
    QString error;
    QVERIFY2(ModsTestPeer::applyInstall(
                 mods, QStringLiteral("m"), entry("1"),
                 stage(game, "m", {{"Program/a.txt", "mod a"}, {"x/y/made.txt", "made"}}), &error),
             qPrintable(error));
    // The new version drops both files and adds one inside the folder the old one made.
    QVERIFY2(ModsTestPeer::applyUpdate(mods, QStringLiteral("m"), entry("2"),
                                       stage(game, "m", {{"x/y/z/new.txt", "new"}}), &error),
             qPrintable(error));
    // Program/a.txt went from "game a" to "mod a" with version 1. Version 2 does not have it, so
    // its backup is put back.
    QCOMPARE(game.readFile(QStringLiteral("Program/a.txt")), QByteArray("game a"));
    QVERIFY(!game.exists(QStringLiteral("x/y/made.txt")));
    QCOMPARE(game.readFile(QStringLiteral("x/y/z/new.txt")), QByteArray("new"));
    const QList<Mods::FileRecord> files = ModsTestPeer::installedFiles(mods, QStringLiteral("m"));
    QCOMPARE(files.size(), 1);
    // The file that made x and x/y is gone, but the folders are still in use by x/y/z/new.txt.
    // Their ownership passes to the new record, after the folder this file made itself. Were it
    // lost, no record would name x and x/y, and nothing would remove them later. The list is
    // therefore not always parents first.
    QCOMPARE(files[0].created_dirs, (QStringList {"x/y/z", "x", "x/y"}));

    // A last version elsewhere: every folder the mod made goes, deepest first.
    QVERIFY2(ModsTestPeer::applyUpdate(mods, QStringLiteral("m"), entry("3"),
                                       stage(game, "m", {{"Program/b.txt", "b"}}), &error),
             qPrintable(error));
    // Version 3 has nothing below x, so new.txt is deleted and then x/y/z, x/y and x in turn. The
    // reverse order would fail, as a folder that still has entries cannot be removed.
    QVERIFY(!game.exists(QStringLiteral("x")));
    QCOMPARE(game.readFile(QStringLiteral("Program/b.txt")), QByteArray("b"));
}

void TestApply::createdFoldersInOrder()
{
    TestGameFolder game;
    // With "a" already there, the first file makes only a/b and a/b/c. The second file's folder is
    // wholly new, so "e" is recorded with that file and not with the first.
    QVERIFY(game.makeDir(QStringLiteral("a")));
    Mods mods(kCatalog, game.path());
    QString error;
    QVERIFY2(ModsTestPeer::applyInstall(mods, QStringLiteral("m"), entry("1"),
                                        stage(game, "m", {{"a/b/c/d.txt", "d"}, {"e/f.txt", "f"}}), &error),
             qPrintable(error));
    const QList<Mods::FileRecord> files = ModsTestPeer::installedFiles(mods, QStringLiteral("m"));
    QCOMPARE(files[0].created_dirs, (QStringList {"a/b", "a/b/c"}));
    QCOMPARE(files[1].created_dirs, (QStringList {"e"}));
}

// Two spellings of one new folder in one archive: the game's own file system ignores case, so
// they are one folder, spelled as the first file has it.
void TestApply::letterCaseWithinOneMod()
{
    TestGameFolder game;
    QVERIFY(game.makeDir(QStringLiteral("Program")));
    Mods mods(kCatalog, game.path());
    QString error;
    QVERIFY2(ModsTestPeer::applyInstall(
                 mods, QStringLiteral("m"), entry("1"),
                 stage(game, "m",
                       {{"Program/Dir/x.c", "x"}, {"Program/dir/y.c", "y"}, {"PROGRAM/DIR/Sub/z.c", "z"}}),
                 &error),
             qPrintable(error));
    // On a file system that tells letter case apart, Dir, dir and DIR could become three folders
    // side by side. Exactly one entry shows that the later spellings were mapped to the first.
    QCOMPARE(
        QDir(game.filePath(QStringLiteral("Program"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList {"Dir"});
    QCOMPARE(game.readFile(QStringLiteral("Program/Dir/y.c")), QByteArray("y"));
    QCOMPARE(game.readFile(QStringLiteral("Program/Dir/Sub/z.c")), QByteArray("z"));
    const QList<Mods::FileRecord> files = ModsTestPeer::installedFiles(mods, QStringLiteral("m"));
    // The stored path is the spelling on disk, not the one in the archive. Later lookups by this
    // path would miss the file on a case-sensitive file system if the archive's spelling were
    // kept.
    QCOMPARE(files[1].path, QStringLiteral("Program/Dir/y.c"));
    QCOMPARE(files[2].path, QStringLiteral("Program/Dir/Sub/z.c"));

    // A later mod that touches the folder is not refused as ambiguous.
    QVERIFY2(ModsTestPeer::applyInstall(mods, QStringLiteral("n"), entry("1"),
                                        stage(game, "n", {{"program/dir/w.c", "w"}}), &error),
             qPrintable(error));
    QCOMPARE(game.readFile(QStringLiteral("Program/Dir/w.c")), QByteArray("w"));

    // And the first one leaves again with every folder it made.
    QVERIFY2(mods.remove(QStringLiteral("n"), &error), qPrintable(error));
    // Mod n goes first, because its w.c lies in the folder that m made. Once w.c is gone, removing
    // m leaves Dir and Sub empty and they can go too, while Program stays, as it was there before
    // either mod.
    QVERIFY2(mods.remove(QStringLiteral("m"), &error), qPrintable(error));
    QVERIFY(QDir(game.filePath(QStringLiteral("Program"))).isEmpty());
}

void TestApply::undoLeavesUnwritableFolderAlone_data()
{
    QTest::addColumn<bool>("update");
    QTest::newRow("install") << false;
    QTest::newRow("update") << true;
}

// Part of the game cannot be written (a read-only folder, here the failure seam refusing every
// change below it): the operation fails there, and its undo rewrites only what it changed, so
// the state stays valid, no journal is left, and the next operation elsewhere works.
void TestApply::undoLeavesUnwritableFolderAlone()
{
    QFETCH(bool, update);
    TestGameFolder game;
    QVERIFY(game.writeFile(QStringLiteral("Program/a.txt"), "game a"));
    QVERIFY(game.writeFile(QStringLiteral("Locked/b.txt"), "game b"));
    QVERIFY(game.writeFile(QStringLiteral("Locked/c.txt"), "game c"));
    Mods mods(kCatalog, game.path());
    QString error;
    // The update row first installs version 1 without Locked/b.txt. The update then meets both
    // cases in the locked folder: b.txt, a game file replaced for the first time, and c.txt, which
    // the mod already owns.
    if (update) {
        QVERIFY2(ModsTestPeer::applyInstall(
                     mods, QStringLiteral("m"), entry("1"),
                     stage(game, "m", {{"Program/a.txt", "a1"}, {"Locked/c.txt", "c1"}}), &error),
                 qPrintable(error));
    }
    const auto before = game.snapshot();
    // Kept as raw bytes and compared as such at the end, so an undo that leaves an equal state
    // written differently would not pass.
    const QByteArray stateBefore = game.readFile(QStringLiteral(".zel-mods/state.json"));
    const QList<Mods::FileRecord> files =
        stage(game, "m", {{"Program/a.txt", "a2"}, {"Locked/b.txt", "b2"}, {"Locked/c.txt", "c2"}});

    // The trailing slash limits the filter to paths inside the folder; a sibling whose name merely
    // begins with "Locked" would not match.
    const QString locked = game.filePath(QStringLiteral("Locked")) + QLatin1Char('/');
    FaultInjector faults;
    faults.setFilter([&](FileOps::Op, const QString &path) { return path.startsWith(locked); });
    // Failing from the first matching operation on, and not just once, keeps the folder locked
    // during the undo as well. An undo that tried to rewrite the untouched files in Locked would
    // fail there too, and the checks below would show it.
    faults.failFrom(1);
    const bool done = update
        ? ModsTestPeer::applyUpdate(mods, QStringLiteral("m"), entry("2"), files, &error)
        : ModsTestPeer::applyInstall(mods, QStringLiteral("m"), entry("2"), files, &error);
    QVERIFY(!done);
    // An install moves its staged file into place, an update copies it.
    QCOMPARE(error, update ? QStringLiteral("Ошибка копирования Locked/b.txt")
                           : QStringLiteral("Не удалось записать Locked/b.txt"));
    // The error names Locked/b.txt, the second file, so Program/a.txt is the one the undo has to
    // put back. It must do so within the failed call, with no journal left for a later start to
    // finish.
    QVERIFY2(mods.isStateValid(), qPrintable(mods.stateError()));
    QVERIFY(!game.exists(QStringLiteral(".zel-mods/journal.json")));
    const auto after = game.snapshot();
    QVERIFY2(after == before, qPrintable(describeSnapshotDifference(before, after)));
    QCOMPARE(game.readFile(QStringLiteral(".zel-mods/state.json")), stateBefore);

    // The injector is still in force here. The install succeeds because its paths lie outside
    // Locked and the filter lets them through, which shows that the earlier failure does not block
    // the engine.
    QVERIFY2(ModsTestPeer::applyInstall(mods, QStringLiteral("other"), entry("1"),
                                        stage(game, "other", {{"Program/other.txt", "other"}}), &error),
             qPrintable(error));
    QCOMPARE(game.readFile(QStringLiteral("Program/other.txt")), QByteArray("other"));
}

// The mod's spellings differ from the game's in folder and file names. The apply must find
// program/scripts/OLD.c as the existing Program/Scripts/old.c, replace that file and record the
// game's spelling.
void TestApply::existingLetterCaseIsKept()
{
    TestGameFolder game;
    QVERIFY(game.writeFile(QStringLiteral("Program/Scripts/old.c"), "old"));
    Mods mods(kCatalog, game.path());
    QString error;
    QVERIFY2(ModsTestPeer::applyInstall(
                 mods, QStringLiteral("m"), entry("1"),
                 stage(game, "m", {{"program/scripts/OLD.c", "new"}, {"PROGRAM/extra.txt", "x"}}), &error),
             qPrintable(error));
    QCOMPARE(game.readFile(QStringLiteral("Program/Scripts/old.c")), QByteArray("new"));
    QCOMPARE(game.readFile(QStringLiteral("Program/extra.txt")), QByteArray("x"));
    // Where the file system tells letter case apart, either folder would mean that the mod's
    // spelling was created beside the game's.
    QVERIFY(!game.exists(QStringLiteral("program")));
    QVERIFY(!game.exists(QStringLiteral("PROGRAM")));
    const QList<Mods::FileRecord> files = ModsTestPeer::installedFiles(mods, QStringLiteral("m"));
    QCOMPARE(files[0].path, QStringLiteral("Program/Scripts/old.c"));
    // The match in spite of letter case must also count as a replacement. Otherwise there would be
    // no original to restore when the mod is removed.
    QVERIFY(files[0].original);
    QCOMPARE(files[1].path, QStringLiteral("Program/extra.txt"));
}

// A file that no longer matches the hash in its record belongs to neither the game nor the mod.
// The update must stop before it changes anything, since going on would overwrite the player's
// edit.
void TestApply::updateRefusesChangedFile()
{
    TestGameFolder game;
    Mods mods(kCatalog, game.path());
    QString error;
    QVERIFY(ModsTestPeer::applyInstall(mods, QStringLiteral("m"), entry("1"),
                                       stage(game, "m", {{"Program/a.txt", "mod a"}}), &error));
    QVERIFY(game.writeFile(QStringLiteral("Program/a.txt"), "edited by the player"));
    const auto before = game.snapshot(TestGameFolder::Everything);
    const QList<Mods::FileRecord> next = stage(game, "m", {{"Program/a.txt", "mod a v2"}});
    // Taken after stage(), because staging the next version is itself a change to the folder.
    // Comparing with this one shows that the refusal itself altered nothing.
    const auto staged = game.snapshot(TestGameFolder::Everything);
    QVERIFY(!ModsTestPeer::applyUpdate(mods, QStringLiteral("m"), entry("2"), next, &error));
    QCOMPARE(error, QStringLiteral("Файл прежней версии изменён или повреждён: Program/a.txt"));
    const auto after = game.snapshot(TestGameFolder::Everything);
    QVERIFY2(staged == after, qPrintable(describeSnapshotDifference(staged, after)));
    QCOMPARE(mods.installedVersion(QStringLiteral("m")), QStringLiteral("1"));
    Q_UNUSED(before);
}

// The install moves its staged files into place; a game file it replaces keeps its mode bits,
// as under a copy, and gets them back with its content when the mod goes.
void TestApply::installKeepsModeOfReplacedFile()
{
    TestGameFolder game;
    QVERIFY(game.writeFile(QStringLiteral("Program/a.txt"), "game a"));
    const QString replaced = game.filePath(QStringLiteral("Program/a.txt"));
    const QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // A file moved into place brings its own permissions along. The replaced file's bits therefore
    // have to be carried over to it, or a.txt would end up with those of the staged file.
    QVERIFY(QFile::setPermissions(replaced, mode));
    // For a file the current user owns with read and write, Qt reports 0x6600: 0x6000 for the
    // owner and 0x0600 for the user. The mask 0x7077 leaves 0x6000, which equals the mode set
    // above; without it the comparison would fail.
    const auto modeOf = [](const QString &path) {
        // Owner, group and others; Qt adds the current user's bits beside the owner's.
        return QFile::permissions(path) & QFileDevice::Permissions(0x7077);
    };
    Mods mods(kCatalog, game.path());
    QString error;
    QVERIFY2(ModsTestPeer::applyInstall(mods, QStringLiteral("m"), entry("1"),
                                        stage(game, "m", {{"Program/a.txt", "mod a"}, {"Program/b.txt", "mod b"}}),
                                        &error),
             qPrintable(error));
    QCOMPARE(game.readFile(QStringLiteral("Program/a.txt")), QByteArray("mod a"));
    QCOMPARE(modeOf(replaced), mode);
    // Either outcome is accepted: the staging root is gone, or it is still there with nothing in
    // it.
    QVERIFY(!game.exists(QStringLiteral(".zel-mods/staging")) || game.snapshotOf(".zel-mods/staging").isEmpty());
    QVERIFY2(mods.remove(QStringLiteral("m"), &error), qPrintable(error));
    QCOMPARE(game.readFile(QStringLiteral("Program/a.txt")), QByteArray("game a"));
    QCOMPARE(modeOf(replaced), mode);
}

// Two mods that bring the same path cannot both keep a plain backup of it, as the second would
// back up the first one's file. Such a path becomes a layer in state.json with the game's base
// content, the owners in order and the way they were resolved.
void TestApply::sharedPathTakesLayeredRoad()
{
    TestGameFolder game;
    QVERIFY(game.writeFile(QStringLiteral("Program/x.txt"), "game x"));
    Mods mods(kCatalog, game.path());
    QString error;
    QVERIFY2(ModsTestPeer::applyInstall(mods, QStringLiteral("a"), entry("1"),
                                        stage(game, "a", {{"program/x.txt", "same"}}), &error),
             qPrintable(error));
    // Alone on its path, the first mod is installed plainly, with its file records in its own
    // entry.
    QVERIFY(mods.installedInfo(QStringLiteral("a")).contains("files"));
    // A leftover in B's backup folder shows whether the plain road touched it.
    const QString leftover =
        QStringLiteral(".zel-mods/backups/") + storageName("b") + QStringLiteral("/left.txt");
    QVERIFY(game.writeFile(leftover, "leftover"));

    QVERIFY2(ModsTestPeer::applyInstall(mods, QStringLiteral("b"), entry("1"),
                                        stage(game, "b", {{"Program/X.TXT", "same"}}), &error),
             qPrintable(error));
    QCOMPARE(game.readFile(leftover), QByteArray("leftover"));
    QCOMPARE(game.readFile(QStringLiteral("Program/x.txt")), QByteArray("same"));
    const QJsonObject layers = storedState(game).value("layers").toObject();
    // Layers are keyed by the lower-case path, so program/x.txt and Program/X.TXT meet in one
    // layer. Both mods bring the bytes "same", hence "identical".
    const QJsonObject layer = layers.value(QStringLiteral("program/x.txt")).toObject();
    QCOMPARE(layer.value("resolution").toString(), QStringLiteral("identical"));
    QCOMPARE(layer.value("slugs").toArray(), (QJsonArray {"a", "b"}));
    // When b was installed, the file on disk already held a's bytes. The base must still be the
    // game's "game x", or removing both mods would not bring the game's file back.
    QCOMPARE(layer.value("base_hash").toString(), sha("game x"));

    // An update of either owner goes the same way: the layer now decides what lies there.
    QVERIFY2(ModsTestPeer::applyUpdate(
                 mods, QStringLiteral("a"), entry("2"),
                 stage(game, "a", {{"program/x.txt", "same"}, {"Program/only-a.txt", "a2"}}), &error),
             qPrintable(error));
    const QJsonObject updatedLayers = storedState(game).value("layers").toObject();
    // The updated mod moves to the end of the owners: a, b becomes b, a, as if a had just been
    // installed.
    QCOMPARE(updatedLayers.value(QStringLiteral("program/x.txt")).toObject().value("slugs").toArray(),
             (QJsonArray {"b", "a"}));
    // Once layered, even a file no other mod has gets a layer of its own.
    QCOMPARE(
        updatedLayers.value(QStringLiteral("program/only-a.txt")).toObject().value("resolution").toString(),
        QStringLiteral("single"));
    QCOMPARE(game.readFile(QStringLiteral("Program/only-a.txt")), QByteArray("a2"));
    QVERIFY(!game.exists(QStringLiteral(".zel-mods/update-old/") + storageName("a")));
}

// A local mod differs from a catalog one by "source": its author and description are kept, and as
// its entry has no archive hash, none is stored, not even an empty one.
void TestApply::localEntry()
{
    TestGameFolder game;
    Mods mods(kCatalog, game.path());
    const QJsonObject local {{"version", "unknown"}, {"game_version", "unknown"},
                             {"source", "local"},    {"name", "Mine"},
                             {"author", "Me"},       {"description", "Some text"}};
    QString error;
    QVERIFY(ModsTestPeer::applyInstall(mods, QStringLiteral("local_0123"), local,
                                       stage(game, "local_0123", {{"Program/l.txt", "l"}}), &error));
    const QJsonObject installed = mods.installedInfo(QStringLiteral("local_0123"));
    QCOMPARE(installed.value("source").toString(), QStringLiteral("local"));
    QCOMPARE(installed.value("author").toString(), QStringLiteral("Me"));
    QCOMPARE(installed.value("description").toString(), QStringLiteral("Some text"));
    QCOMPARE(installed.value("requires_new_game").toBool(), false);
    QVERIFY(!installed.contains("archive_hash"));
    QVERIFY(mods.isLocalInstalled(QStringLiteral("local_0123")));
}

void TestApply::failureAtEveryStep_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("install") << "install";
    QTest::newRow("update") << "update";
}

// A run with no failure counts the file operations, say N. Steps 1 to N then each repeat the whole
// scenario on a new folder with that one operation failing. After each, the folder must be back as
// it was before the operation, whether the call undid its work or the next start did.
void TestApply::failureAtEveryStep()
{
    QFETCH(QString, operation);
    const bool update = operation == QLatin1String("update");
    // Runs the operation on a fresh folder, failing the n-th file operation (0: none);
    // returns how many file operations it made.
    const auto run = [&](int failAt, bool *checked) -> int {
        *checked = false;
        TestGameFolder game;
        game.writeFile(QStringLiteral("Program/a.txt"), "game a");
        game.writeFile(QStringLiteral("Program/gone.txt"), "game gone");
        {
            Mods mods(kCatalog, game.path());
            // Version 1 is chosen against the version 2 below, so that one update has to replace
            // a.txt, restore gone.txt, delete old.txt with its folder d1, and add new.txt in two
            // new folders.
            if (update
                && !ModsTestPeer::applyInstall(
                    mods, QStringLiteral("m"), entry("1"),
                    stage(game, "m",
                          {{"Program/a.txt", "a1"}, {"Program/gone.txt", "gone1"}, {"d1/old.txt", "old"}}))) {
                // A result of -1 means a broken run. QVERIFY cannot be used in here, because it
                // leaves the function with a plain return and this lambda returns an int; problems
                // are logged and the caller does the verifying.
                return -1;
            }
        }
        const auto gameBefore = game.snapshot();
        const QByteArray stateBefore = game.readFile(QStringLiteral(".zel-mods/state.json"));

        int operations = 0;
        bool succeeded = false;
        QString error;
        {
            Mods mods(kCatalog, game.path());
            const QList<Mods::FileRecord> next =
                stage(game, "m", {{"Program/a.txt", "a2"}, {"d2/e/new.txt", "new"}});
            // Created after the engine has started and the files are staged, so only the
            // operations of the apply itself are counted and failed. Its count has to be read
            // before this scope ends.
            FaultInjector faults;
            faults.failAt(failAt);
            succeeded = update
                ? ModsTestPeer::applyUpdate(mods, QStringLiteral("m"), entry("2"), next, &error)
                : ModsTestPeer::applyInstall(mods, QStringLiteral("m"), entry("2"), next, &error);
            operations = faults.count();
        }
        // With 0, or a number beyond the last operation, nothing was made to fail, so the
        // operation has to succeed.
        if (failAt == 0 || failAt > operations) {
            if (!succeeded)
                qWarning() << "unexpected failure" << error;
            return succeeded ? operations : -1;
        }
        // A journal left behind is finished by the next start; either way the folder must be
        // back where it was.
        const bool journalLeft = game.exists(QStringLiteral(".zel-mods/journal.json"));
        Mods restarted(kCatalog, game.path());
        if (!restarted.isStateValid()) {
            qWarning() << "step" << failAt << "invalid state" << restarted.stateError();
            return -1;
        }
        const auto gameAfter = game.snapshot();
        if (succeeded) {
            // Only a failure after the journal was cleared can still report success.
            return operations;
        }
        if (gameAfter != gameBefore) {
            qWarning() << "step" << failAt << (journalLeft ? "(recovered)" : "") << error << "\n"
                       << qPrintable(describeSnapshotDifference(gameBefore, gameAfter));
            return -1;
        }
        // The bytes are compared only when the failed call cleaned up by itself. After a recovery
        // at start, the valid state and the game files checked above are what counts.
        if (!journalLeft && game.readFile(QStringLiteral(".zel-mods/state.json")) != stateBefore) {
            qWarning() << "step" << failAt << "state.json changed";
            return -1;
        }
        // Backups are checked for the install only. After a failed update version 1 is still
        // installed, and its backups of a.txt and gone.txt must stay, or it could not be removed
        // properly.
        if (game.exists(QStringLiteral(".zel-mods/journal.json"))
            || game.exists(QStringLiteral(".zel-mods/update-old/") + storageName("m"))
            || (!update && game.exists(QStringLiteral(".zel-mods/backups/") + storageName("m")))) {
            qWarning() << "step" << failAt << "left journal, snapshot or backups behind";
            return -1;
        }
        *checked = true;
        return operations;
    };

    bool checked = false;
    const int total = run(0, &checked);
    // Catches both a failed clean run, which gives -1, and a run in which no operation was
    // counted, which would leave the loop below with nothing to test.
    QVERIFY(total > 0);
    for (int step = 1; step <= total; ++step) {
        const int result = run(step, &checked);
        QVERIFY2(result >= 0,
                 qPrintable(QStringLiteral("failure at operation %1 of %2").arg(step).arg(total)));
    }
}

QTEST_GUILESS_MAIN(TestApply)
#include "tst_apply.moc"
