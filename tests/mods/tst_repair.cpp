/*
 * Builds a game folder with seven mods installed through the engine, then checks that
 * removeAllForRepair either takes all of them out or leaves everything as it was. Tests set up a
 * World, take a snapshot, run the repair and compare the folder, the saved state and the emitted
 * signals with what they expect. The fault tests first rehearse the repair on a world of their own
 * to learn its file operations in order, then repeat it on a fresh world with one operation
 * failing, or every operation from a given one on. That works only while each World produces the
 * same sequence of operations.
 */
#include "core/fileops.h"
#include "mods/mods.h"
#include "tests/mods/journalfixture.h"
#include "tests/support/faultinjector.h"
#include "tests/support/gamefolder.h"
#include "tests/support/zipfixture.h"
#include "tests/support/modstestpeer.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

using namespace JournalFixture;

namespace {
using Files = QMap<QString, QByteArray>;

// "a b c" -> "a\nb\nc\n".
QByteArray text(const char *words)
{
    // Every word gets a newline, the last one too, so each word is a whole line to a line-based
    // merge.
    QByteArray result;
    for (const QByteArray &word : QByteArray(words).split(' '))
        result += word + '\n';
    return result;
}

const QByteArray kBase = text("a b c d e");
const QByteArray kClashA = text("a X c d e");
const QByteArray kClashB = text("a Y c d e");
const QByteArray kPatched = text("a XY c d e");
// Written over a mod's file at the end of prepare. faultMessages_data also derives an object path
// from these bytes, so the file and that row must keep using the same constant.
const QByteArray kEdited = "changed by the player\n";

// The hash is taken from name and version joined: "Gamma" and "1" give hex("Gamma1"). It stands
// for the archive hash that clashPatch requires.
QJsonObject catalogEntry(const QString &name, const QString &version)
{
    return {{"name", name},
            {"version", version},
            {"game_version", "1.5.0.0"},
            {"hash", hex((name + version).toUtf8())}};
}

// Made for gamma's and delta's versions of Program/Clash.txt over the game's own.
QJsonObject clashPatch()
{
    // These must equal the hashes catalogEntry makes for the versions that prepare installs. If
    // gamma or delta is installed there with another version, change the text here as well.
    const QJsonArray requirements {QJsonObject {{"slug", "gamma"}, {"archive_sha256", hex("Gamma1")}},
                                   QJsonObject {{"slug", "delta"}, {"archive_sha256", hex("Delta1")}}};
    // The input, base and output hashes are of the very bytes that prepare writes or stages for
    // Clash.txt, so the texts cannot be changed in one place alone.
    const QJsonArray inputs {QJsonObject {{"slug", "gamma"}, {"sha256", hex(kClashA)}},
                             QJsonObject {{"slug", "delta"}, {"sha256", hex(kClashB)}}};
    const QJsonObject resolve {{"path", "Program/Clash.txt"},
                               {"base_sha256", hex(kBase)},
                               {"inputs", inputs},
                               {"output_sha256", hex(kPatched)}};
    return {{"slug", "fix"},
            {"category", "compatibility_patch"},
            {"name", "Fix"},
            {"requires", requirements},
            {"resolves", QJsonArray {resolve}}};
}

// A game with every kind of mod the engine installs, set up through its own operations:
// plain, plainly updated, layered and merged, layered through a compatibility patch, and a
// local mod that shares a file with a plain one. The player then changed a mod's file and put
// a file of his own into a folder a mod made.
struct World
{
    TestGameFolder game;
    // Archives are written here and not in the game folder, where they would turn up in the
    // snapshots.
    QTemporaryDir outside;
    // Declared after game, so it is destroyed before the folder it works in.
    std::unique_ptr<Mods> engine;
    Files original; // the game before any mod

    // Puts the bytes where the engine looks for a slug's staged files and returns only the
    // records. As it is called in the argument list of an apply call, the files are on disk before
    // that operation begins.
    QList<Mods::FileRecord> stage(const QString &slug, const QList<ModFile> &files) const
    {
        for (const ModFile &file : files)
            game.writeFile(stagedOf(slug, file.record.path), file.bytes);
        return recordsOf(files);
    }

    // Leaves a finished installation on disk but no running engine, so that a test can alter the
    // state or the store before start() reads them.
    bool prepare()
    {
        // Every file here except game.ini is later replaced by some mod, which gives the repair
        // something to restore. game.ini stays untouched and serves as the target of a link in
        // refusals_data.
        for (const auto &file :
             {qMakePair(QStringLiteral("Program/orig.txt"), QByteArray("game orig\n")),
              qMakePair(QStringLiteral("Program/Notes.txt"), kBase),
              qMakePair(QStringLiteral("Program/Clash.txt"), kBase),
              qMakePair(QStringLiteral("Program/replaced.txt"), QByteArray("game replaced\n")),
              qMakePair(QStringLiteral("RESOURCE/tex.dds"), QByteArray("game tex\n")),
              qMakePair(QStringLiteral("RESOURCE/INI/game.ini"), QByteArray("game ini\n"))}) {
            if (!game.writeFile(file.first, file.second))
                return false;
        }
        // Taken before an engine exists and before any mod is staged, so it holds nothing but the
        // game's own files and folders.
        original = game.snapshot();

        // This engine lives only until prepare returns. The tests use another one, which has to
        // load everything from disk.
        Mods mods(catalogUrl(), game.path());
        QString error;
        // The operation is evaluated as the argument, so error is already filled when the failed
        // step is logged.
        const auto check = [&](bool ok, const char *step) {
            if (!ok)
                qWarning() << step << error;
            return ok;
        };
        // orig.txt has the same bytes as the one from plain, so two mods own one file without a
        // conflict. This is the "identical" case.
        const ZipFixture localArchive = ZipFixture()
                                            .addFile("Local/Program/orig.txt", "plain orig\n")
                                            .addFile("Local/Program/local/l.txt", "local\n");
        const QString zipPath = QDir(outside.path()).filePath("local.zip");
        // The chain stops at the first failed step, and its order matters. The update needs
        // version 1 in place; it drops Gone/g.txt and replaces a game file that version 1 left
        // alone. beta must follow alpha so that "A b c d e" and "a b c d E" are layered over the
        // same base, and its lower-case path checks that both names mean one file. delta must
        // follow gamma, because its patch requires both.
        const bool built =
            check(ModsTestPeer::applyInstall(mods, "plain", catalogEntry("Plain", "1"),
                                             stage("plain",
                                                   {modFile("Program/orig.txt", "plain orig\n"),
                                                    modFile("New/Dir/p.txt", "plain new\n"),
                                                    modFile("RESOURCE/tex.dds", "plain tex\n")}),
                                             &error),
                  "plain")
            && check(ModsTestPeer::applyInstall(
                         mods, "updated", catalogEntry("Updated", "1"),
                         stage("updated",
                               {modFile("Program/upd.txt", "upd 1\n"), modFile("Gone/g.txt", "gone\n")}),
                         &error),
                     "updated 1")
            && check(ModsTestPeer::applyUpdate(
                         mods, "updated", catalogEntry("Updated", "2"),
                         stage("updated",
                               {modFile("Program/upd.txt", "upd 2\n"), modFile("Fresh/Deep/f.txt", "fresh\n"),
                                modFile("Program/replaced.txt", "upd replaced\n")}),
                         &error),
                     "updated 2")
            && check(ModsTestPeer::applyInstall(
                         mods, "alpha", catalogEntry("Alpha", "1"),
                         stage("alpha", {modFile("Program/Notes.txt", text("A b c d e"))}), &error),
                     "alpha")
            && check(ModsTestPeer::applyInstall(mods, "beta", catalogEntry("Beta", "1"),
                                                stage("beta",
                                                      {modFile("program/notes.txt", text("a b c d E")),
                                                       modFile("Mods/Beta/own.txt", "beta own\n")}),
                                                &error),
                     "beta")
            && check(ModsTestPeer::applyInstall(mods, "gamma", catalogEntry("Gamma", "1"),
                                                stage("gamma", {modFile("Program/Clash.txt", kClashA)}),
                                                &error),
                     "gamma")
            && check(ModsTestPeer::applyLayeredChange(mods, "delta", catalogEntry("Delta", "1"),
                                                      stage("delta", {modFile("Program/Clash.txt", kClashB)}),
                                                      ModOperation::Install, &error, clashPatch(),
                                                      stage("fix", {modFile("Program/Clash.txt", kPatched)})),
                     "delta")
            && check(localArchive.write(zipPath), "local archive")
            && check(mods.installLocalArchive(zipPath, "Local", "Me", "Mine", nullptr, &error), "local");
        // The player's changes come last, past the engine, so no record knows of them. The edited
        // p.txt still belongs to plain and goes with it, while player.txt belongs to no mod and
        // must survive.
        return built && game.writeFile("New/Dir/p.txt", kEdited)
            && game.writeFile("Fresh/Deep/player.txt", "mine\n");
    }

    bool start()
    {
        // The new engine is constructed before reset destroys the old one. A test that restarts
        // therefore clears the pointer first, so that two engines never work on one folder.
        engine.reset(new Mods(catalogUrl(), game.path()));
        return engine->isStateValid();
    }

    bool ready() { return prepare() && start(); }

    QJsonObject state() const { return readJson(game, kState); }
};

// The game as the repair must leave it: the game's own files, and the player's file in the
// folders it needs.
Files repaired(const World &world)
{
    // Folders appear in a snapshot as entries with the content "<dir>", so the two that hold the
    // player's file have to be listed too. New/Dir is missing on purpose: its only file was a
    // mod's, even though the player had edited it.
    Files expected = world.original;
    expected.insert("Fresh", "<dir>");
    expected.insert("Fresh/Deep", "<dir>");
    expected.insert("Fresh/Deep/player.txt", "mine\n");
    return expected;
}

// The file operations of a repair in order.
OperationLog logRepair()
{
    World world;
    // A failed setup or repair gives an empty log.
    if (!world.ready())
        return {};
    // Created only after the setup, so that the numbering starts with the repair's own first
    // operation.
    FaultInjector faults;
    if (!world.engine->removeAllForRepair())
        return {};
    return operationLog(faults, world.game);
}

using Tamper = std::function<void(World &)>;

// For use while no engine runs, between prepare and start. The callback gets copies of the two
// maps, which are put back afterwards because Qt's JSON values are not references into their
// parent. Other keys, such as patches, are written back unchanged.
void editState(World &world, const std::function<void(QJsonObject &mods, QJsonObject &layers)> &edit)
{
    QJsonObject state = world.state();
    QJsonObject mods = state.value("mods").toObject();
    QJsonObject layers = state.value("layers").toObject();
    edit(mods, layers);
    state.insert("mods", mods);
    state.insert("layers", layers);
    writeJson(world.game, kState, state);
}

// Unpacks and repacks one more level than editState. A slug that is not installed would not fail
// here but add an entry holding only a files list, so pass one that prepare installs.
void editRecords(QJsonObject &mods, const QString &slug, const std::function<void(QJsonArray &files)> &edit)
{
    QJsonObject entry = mods.value(slug).toObject();
    QJsonArray files = entry.value("files").toArray();
    edit(files);
    entry.insert("files", files);
    mods.insert(slug, entry);
}
} // namespace

// Needed to use the type as a test data column. It has to stand at global scope, hence after the
// unnamed namespace is closed.
Q_DECLARE_METATYPE(Tamper)

class TestRepair : public QObject
{
    Q_OBJECT

private slots:
    void removesEverything();
    void nothingInstalled();
    void refusedWhileBusy();
    void refusals_data();
    void refusals();
    void faultAtEveryStep_data();
    void faultAtEveryStep();
    void faultMessages_data();
    void faultMessages();
    void stoppedMidway_data();
    void stoppedMidway();
};

void TestRepair::removesEverything()
{
    World world;
    QVERIFY(world.ready());
    // Checks the setup first: if a change to prepare lost one of the four ways a layer can be
    // resolved, the repair would pass without having met it.
    QSet<QString> resolutions;
    for (const QJsonValue &layer : world.state().value("layers").toObject())
        resolutions << layer.toObject().value("resolution").toString();
    QCOMPARE(resolutions, (QSet<QString> {"single", "identical", "merged", "patch"}));
    QCOMPARE(world.state().value("patches").toObject().keys(), QStringList {"fix"});
    // plain, updated, alpha, beta, gamma, delta and the local mod. The patch "fix" is kept under
    // patches and does not count.
    QCOMPARE(world.engine->installedSlugs().size(), 7);
    QSignalSpy changed(world.engine.get(), &Mods::installedChanged);
    QSignalSpy status(world.engine.get(), &Mods::operationStatus);

    QString error;
    QVERIFY2(world.engine->removeAllForRepair(&error), qPrintable(error));
    QVERIFY(error.isEmpty());
    // One signal for the whole repair, not one for each mod.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(status.count(), 0);
    QVERIFY(world.engine->installedSlugs().isEmpty());
    QVERIFY(world.engine->isStateValid());

    // The mods' folders go where they are empty (Mods/Beta held only a layered file that the
    // game never had); the one holding the player's file stays.
    const Files expected = repaired(world);
    const Files after = world.game.snapshot();
    QVERIFY2(after == expected, qPrintable(describeSnapshotDifference(expected, after)));
    // The state file is kept and emptied rather than deleted. It does not show in the comparison
    // above, since the default snapshot leaves it out.
    const QJsonObject state = world.state();
    QCOMPARE(state.value("format").toInt(), 1);
    QCOMPARE(state.value("mods").toObject(), QJsonObject());
    QCOMPARE(state.value("layers").toObject(), QJsonObject());
    QCOMPARE(state.value("patches").toObject(), QJsonObject());
    QVERIFY(!world.game.exists(kJournal));
    QCOMPARE(world.game.snapshotOf(".zel-mods/backups"), Files());
    QCOMPARE(world.game.snapshotOf(".zel-mods/objects"), Files());

    // The next start finds nothing to recover and nothing installed.
    world.engine.reset();
    QVERIFY(world.start());
    QVERIFY(world.engine->installedSlugs().isEmpty());
}

void TestRepair::nothingInstalled()
{
    TestGameFolder game;
    QVERIFY(game.writeFile("Program/a.txt", "a"));
    Mods mods(catalogUrl(), game.path());
    // Taken after the engine is constructed, so that only the repair is measured. Everything
    // includes the store, which shows that an empty repair does not even write a state or a
    // journal.
    const Files before = game.snapshot(TestGameFolder::Everything);
    QSignalSpy changed(&mods, &Mods::installedChanged);
    QString error;
    QVERIFY(mods.removeAllForRepair(&error));
    QVERIFY(error.isEmpty());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(game.snapshot(TestGameFolder::Everything), before);
}

// An operation holds the engine while it reports its progress.
void TestRepair::refusedWhileBusy()
{
    World world;
    QVERIFY(world.ready());
    const QString zipPath = QDir(world.outside.path()).filePath("busy.zip");
    QVERIFY(ZipFixture().addFile("Program/busy.txt", "b").write(zipPath));
    QString repairError;
    // Starts as true so that the test fails if the slot never runs while the engine is busy.
    bool repaired = true;
    // The slot runs inside installLocalArchive, as signal and receiver share a thread. The repair
    // is thus called from within another operation.
    connect(world.engine.get(), &Mods::operationStatus, this, [&](const QString &) {
        if (world.engine->isBusy())
            repaired = world.engine->removeAllForRepair(&repairError);
    });
    // The refused repair must not disturb the operation it interrupted, so the install still
    // succeeds and makes eight mods out of seven.
    QVERIFY(world.engine->installLocalArchive(zipPath, "Busy", "Me", "Mine"));
    QVERIFY(!repaired);
    QCOMPARE(repairError, QStringLiteral("Операции с модами недоступны"));
    QCOMPARE(world.engine->installedSlugs().size(), 8);
}

void TestRepair::refusals_data()
{
    QTest::addColumn<Tamper>("tamper"); // on the world before the engine starts
    QTest::addColumn<bool>("suspended");
    QTest::addColumn<QString>("message");

    // For the rows that damage something on disk; these all run with operations not suspended.
    const auto row = [](const char *name, const Tamper &tamper, const QString &message) {
        QTest::newRow(name) << tamper << false << message;
    };
    const Tamper none = [](World &) {};
    const QString unavailable = QStringLiteral("Операции с модами недоступны");
    QTest::newRow("suspended") << none << true << unavailable;
    row(
        "state invalid", [](World &world) { world.game.writeFile(kJournal, "not a journal"); }, unavailable);

    row(
        "a mod without records",
        [](World &world) {
            editState(world, [](QJsonObject &mods, QJsonObject &) {
                editRecords(mods, "plain", [](QJsonArray &files) { files = {}; });
            });
        },
        QStringLiteral("Нет списка файлов установленного мода"));
    const QString damagedRecord = QStringLiteral("Повреждена запись файла мода: %1");
    // The layer's key stays and only its path changes, so the two no longer agree. The message
    // names the file of the mod's record, not the altered path.
    row(
        "a layer of another path",
        [](World &world) {
            editState(world, [](QJsonObject &, QJsonObject &layers) {
                QJsonObject layer = layers.value("program/notes.txt").toObject();
                layer.insert("path", "Program/Other.txt");
                layers.insert("program/notes.txt", layer);
            });
        },
        damagedRecord.arg("Program/Notes.txt"));
    // The layer claims plain as its mod, but none of plain's records has this path. With no record
    // to name, the message shows the lower-case key.
    row(
        "a layer no record reaches",
        [](World &world) {
            editState(world, [](QJsonObject &, QJsonObject &layers) {
                layers.insert("program/ghost.txt",
                              layerJson("Program/ghost.txt", "", hex("ghost"), {"plain"}, "single"));
            });
        },
        damagedRecord.arg("program/ghost.txt"));
    // Only the path of the record changes, so its ".." part alone must cause the refusal.
    row(
        "a record outside the rules",
        [](World &world) {
            editState(world, [](QJsonObject &mods, QJsonObject &) {
                editRecords(mods, "plain", [](QJsonArray &files) {
                    QJsonObject record = files.at(1).toObject();
                    record.insert("path", "New/../p.txt");
                    files.replace(1, record);
                });
            });
        },
        QStringLiteral("Недопустимый путь в моде: New/../p.txt"));
    const QString damagedBackup = QStringLiteral("Резервная копия файла %1 повреждена");
    row(
        "an altered backup",
        [](World &world) { world.game.writeFile(backupOf("plain", "RESOURCE/tex.dds"), "altered\n"); },
        damagedBackup.arg("RESOURCE/tex.dds"));
    row(
        "a missing backup",
        [](World &world) { removeFile(world.game, backupOf("updated", "Program/replaced.txt")); },
        damagedBackup.arg("Program/replaced.txt"));
    // The object's path depends on the bytes alone, and both Notes.txt and Clash.txt started as
    // kBase. One damaged object therefore affects two files, of which the message names Notes.txt.
    row(
        "a damaged base object", [](World &world) { world.game.writeFile(objectOf(kBase), "altered\n"); },
        damagedBackup.arg("Program/Notes.txt"));
    const QString occupied = QStringLiteral("Путь мода занят ссылкой или папкой: %1");
    // The file goes first because a folder cannot take its name while it exists.
    row(
        "a folder where a mod's file was",
        [](World &world) {
            removeFile(world.game, "New/Dir/p.txt");
            world.game.makeDir("New/Dir/p.txt");
        },
        occupied.arg("New/Dir/p.txt"));
    // The link leads to a real game file, so a check that follows links would see an ordinary file
    // here.
    row(
        "a link where a mod's file was",
        [](World &world) {
            removeFile(world.game, "Program/upd.txt");
            world.game.makeSymlink(world.game.filePath("RESOURCE/INI/game.ini"), "Program/upd.txt");
        },
        occupied.arg("Program/upd.txt"));
}

// A refusal changes nothing: not the game folder, not the store (the objects stored for the
// undo go again), not the state.
void TestRepair::refusals()
{
    QFETCH(Tamper, tamper);
    QFETCH(bool, suspended);
    QFETCH(QString, message);

    World world;
    QVERIFY(world.prepare());
    tamper(world);
    // The result is not checked, because the row with the broken journal is meant to give an
    // engine with an invalid state.
    world.start();
    world.engine->setOperationsSuspended(suspended);
    const bool valid = world.engine->isStateValid();
    // Taken once the engine has started, so that whatever the start itself does is not counted
    // against the repair.
    const Files before = world.game.snapshot(TestGameFolder::Everything);
    QSignalSpy changed(world.engine.get(), &Mods::installedChanged);

    QString error;
    QVERIFY(!world.engine->removeAllForRepair(&error));
    QCOMPARE(error, message);
    QCOMPARE(changed.count(), 0);
    // Compared with the earlier value and not with true: a refusal neither spoils a valid state
    // nor mends an invalid one.
    QCOMPARE(world.engine->isStateValid(), valid);
    const Files after = world.game.snapshot(TestGameFolder::Everything);
    QVERIFY2(after == before, qPrintable(describeSnapshotDifference(before, after)));
}

void TestRepair::faultAtEveryStep_data()
{
    // The rehearsal runs on its own world. Its operation numbers fit the world of each row because
    // both are built in the same way.
    addFaultRows(logRepair());
}

// Every file operation of the repair fails in turn. Until the journal is gone the repair is
// undone completely: game folder and store as before, the state still valid. A failure after
// that only leaves some clean-up undone.
void TestRepair::faultAtEveryStep()
{
    QFETCH(int, failing);
    QFETCH(bool, committed);

    World world;
    QVERIFY(world.ready());
    const Files before = world.game.snapshot(TestGameFolder::Everything);
    QSignalSpy changed(world.engine.get(), &Mods::installedChanged);
    QString error;
    bool ok = false;
    {
        // The block ends the fault injection before the checks below touch the disk.
        FaultInjector faults;
        faults.failAt(failing);
        ok = world.engine->removeAllForRepair(&error);
        // Shows that the repair got as far as the chosen operation, and that the undo ran without
        // a further fault.
        QCOMPARE(faults.failures(), 1);
    }
    QCOMPARE(ok, committed);
    QVERIFY(world.engine->isStateValid());
    QVERIFY(!world.game.exists(kJournal));
    if (!committed) {
        QVERIFY(!error.isEmpty());
        QCOMPARE(changed.count(), 0);
        // The list in memory must be back as well, not just the files.
        QCOMPARE(world.engine->installedSlugs().size(), 7);
        const Files after = world.game.snapshot(TestGameFolder::Everything);
        QVERIFY2(after == before, qPrintable(describeSnapshotDifference(before, after)));
        return;
    }
    QCOMPARE(changed.count(), 1);
    QVERIFY(world.engine->installedSlugs().isEmpty());
    QCOMPARE(world.state().value("mods").toObject(), QJsonObject());
    // Folders are left out, because the failed operation may have been the removal of an emptied
    // one.
    const Files expected = filesOnly(repaired(world));
    const Files after = filesOnly(world.game.snapshot());
    QVERIFY2(after == expected, qPrintable(describeSnapshotDifference(expected, after)));
}

void TestRepair::faultMessages_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("path"); // relative to the game folder
    QTest::addColumn<QString>("message"); // paths named from the game folder

    // Passed as int so that the enum needs no metatype declaration of its own.
    const int write = int(FileOps::Op::Write), copy = int(FileOps::Op::Copy),
              remove = int(FileOps::Op::Remove);
    // The player's version of p.txt is in no backup, so the repair stores it before deleting the
    // file. Otherwise an undo could not bring it back.
    QTest::newRow("storing a changed file")
        << copy << objectOf(kEdited) << "Ошибка копирования " + objectOf(kEdited);
    QTest::newRow("journal") << write << kJournal << "Не удалось записать журнал изменений модов";
    QTest::newRow("restoring a game file") << copy << "Program/orig.txt"
                                           << "Ошибка копирования Program/orig.txt";
    QTest::newRow("deleting a mod's file") << remove << "Mods/Beta/own.txt"
                                           << "Не удалось удалить моды. Изменения отменены.";
    QTest::newRow("state") << write << kState << "Не удалось сохранить состояние модов";
    // Deleting the journal is what completes the repair. If it fails, everything is undone,
    // although all the mods' files are already gone by then.
    QTest::newRow("journal delete") << remove << kJournal << "Не удалось удалить журнал модов";
}

void TestRepair::faultMessages()
{
    QFETCH(int, op);
    QFETCH(QString, path);
    QFETCH(QString, message);

    World world;
    QVERIFY(world.ready());
    const Files before = world.game.snapshot(TestGameFolder::Everything);
    const QString target = world.game.filePath(path);
    FaultInjector faults;
    // With a filter set, only matching operations are counted. Operation and path must both match,
    // as the same path can be written in one step and removed in another.
    faults.setFilter([&](FileOps::Op candidate, const QString &candidatePath) {
        return int(candidate) == op && candidatePath == target;
    });
    // Only the first match fails. In the "journal delete" row the undo can therefore remove the
    // journal at its second attempt, and the state stays valid.
    faults.failAt(1);

    QString error;
    QVERIFY(!world.engine->removeAllForRepair(&error));
    QCOMPARE(faults.failures(), 1);
    QCOMPARE(error, message);
    QVERIFY(world.engine->isStateValid());
    const Files after = world.game.snapshot(TestGameFolder::Everything);
    QVERIFY2(after == before, qPrintable(describeSnapshotDifference(before, after)));
}

void TestRepair::stoppedMidway_data()
{
    QTest::addColumn<int>("stopAt");
    QTest::addColumn<int>("journalWritten");
    QTest::addColumn<int>("journalCleared");

    const OperationLog log = logRepair();
    // Without a journal that was first written and later deleted, the three phases checked by the
    // test would not exist. This also catches the empty log of a failed rehearsal.
    QVERIFY(log.journalWritten > 0 && log.journalCleared > log.journalWritten);
    // Operations are numbered from 1, as failFrom expects, while the list starts at 0.
    for (int n = 1; n <= log.operations.size(); ++n)
        QTest::addRow("%d: %s", n, qPrintable(log.operations.at(n - 1)))
            << n << log.journalWritten << log.journalCleared;
}

// From one file operation on, every operation fails, the undo's included: the disk is then as
// a process that died there leaves it. Before the journal, nothing has changed; with the
// journal on disk, the next start undoes the repair; after it, the repair is complete.
void TestRepair::stoppedMidway()
{
    QFETCH(int, stopAt);
    QFETCH(int, journalWritten);
    QFETCH(int, journalCleared);

    World world;
    QVERIFY(world.ready());
    // The state lies outside this snapshot, so it is kept separately in the next line.
    const Files gameBefore = filesOnly(world.game.snapshot());
    const QJsonObject stateBefore = world.state();
    QString error;
    bool ok = false;
    {
        FaultInjector faults;
        faults.failFrom(stopAt);
        ok = world.engine->removeAllForRepair(&error);
    }
    // Success needs the journal's deletion to have gone through, so the first failing operation
    // must come after it.
    QCOMPARE(ok, stopAt > journalCleared);
    // If the journal is written by operation 4 and deleted by 10, stopping at 4 leaves none,
    // because the write itself fails. Stopping at 5 to 10 leaves one, 10 included, as then the
    // deletion fails. From 11 on it is gone.
    const bool journalLeft = stopAt > journalWritten && stopAt <= journalCleared;
    QCOMPARE(world.game.exists(kJournal), journalLeft);
    QCOMPARE(world.engine->isStateValid(), !journalLeft);
    if (journalLeft) {
        // The undo failed too: its message is the answer and the state error.
        QVERIFY(!error.isEmpty());
        QCOMPARE(world.engine->stateError(), error);
        // The engine must not report the mods as removed while the journal still awaits its undo.
        QCOMPARE(world.engine->installedSlugs().size(), 7);
    }

    // Stands for the end of the process; the injector is already gone, so the recovery in the next
    // start can use the disk normally.
    world.engine.reset();
    QVERIFY(world.start());
    QVERIFY(!world.game.exists(kJournal));
    // A stop before the journal was written and one undone at this start must lead to the same
    // files.
    const Files expected = ok ? filesOnly(repaired(world)) : gameBefore;
    const Files now = filesOnly(world.game.snapshot());
    QVERIFY2(now == expected, qPrintable(describeSnapshotDifference(expected, now)));
    if (ok) {
        QVERIFY(world.engine->installedSlugs().isEmpty());
    } else {
        // The whole saved state is compared, so records, layers and patches have to survive the
        // undo along with the files.
        QCOMPARE(world.state(), stateBefore);
        QCOMPARE(world.engine->installedSlugs().size(), 7);
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include that follows is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRepair)
#include "tst_repair.moc"
