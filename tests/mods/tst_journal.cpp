/*
 * Tests that starting a Mods engine on a game folder with an unfinished operation's journal brings
 * the game files, the state and the mod store to one known result, whatever point the operation
 * had reached. buildScenario prepares a folder up to the written journal and returns the changes
 * still to come as callable steps, along with the expected result. A test runs some of those
 * steps, may damage the folder or inject file faults, then constructs Mods, which runs the
 * recovery, and compares through checkOutcome. Fault injectors and first engines live in inner
 * blocks, so that they are gone before the next start. Other tests cover journal writing and
 * deletion, malformed journals, created folders and leftover files.
 */
#include "core/fileops.h"
#include "mods/mods.h"
#include "tests/mods/journalfixture.h"
#include "tests/support/faultinjector.h"
#include "tests/support/gamefolder.h"
#include "tests/support/modstestpeer.h"

#include <QtTest>

#include <functional>

using namespace JournalFixture;

namespace {

// The first three kinds and Layered have journals with different fields, so each needs its own
// branch in buildScenario. The data functions list the kinds by hand: a new one must be added
// there as well as to the switches.
enum class Kind { Install, Remove, Update, Layered };

// The names match the "operation" values that buildScenario writes into the journals, and they
// open the row names in test output.
const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::Install:
        return "install";
    case Kind::Remove:
        return "remove";
    case Kind::Update:
        return "update";
    case Kind::Layered:
        return "layered";
    }
    // Reached only by a value outside the enum. The switch has no default, which lets a compiler
    // warn when a new kind is not handled.
    return "?";
}

// What a start must leave behind after recovering an interrupted operation.
struct Outcome
{
    QMap<QString, QByteArray> game; // the game folder, files and folders, the store left out
    QJsonObject mods;
    QJsonObject layers;
    QJsonObject patches;
    QStringList gone; // store entries the recovery deletes
    QStringList kept; // store entries it must leave
};

// One operation of a journal kind, prepared up to its journal: the game-file changes it
// makes afterwards, in its own order with the state save last, and what recovery gives.
struct Scenario
{
    // Each step returns false when its change failed. Deleting the journal is no step, so even
    // after the last one the journal is still there and the next start has a recovery to run.
    QList<std::function<bool()>> steps;
    Outcome expected;
};

// Layers and a patch for the layered change: alpha shares Program/Shared.txt with beta.
const QByteArray kShared = "alpha shared\n";
// Differs from kShared, so a Program/Shared.txt that was not put back shows up in the snapshot
// comparison.
const QByteArray kMerged = "alpha and beta merged\n";

// Builds one entry of the state's "layers" map. The hash is computed from the bytes, so it agrees
// with the contents the caller puts in the game. Callers key the map by the lower-case path, while
// "path" keeps the spelling on disk: "program/shared.txt" against "Program/Shared.txt".
QJsonObject layer(const QString &path, const QString &base, const QByteArray &effective,
                  const QStringList &slugs, const QString &resolution)
{
    return {{"path", path},
            {"base_hash", base},
            {"effective_hash", hex(effective)},
            {"slugs", QJsonArray::fromStringList(slugs)},
            {"resolution", resolution},
            {"patch_slug", ""}};
}

// Writes the folder as it stands just after the journal was saved and describes the rest of the
// operation. Where the expected game is snapshotted decides its meaning: before alpha is installed
// for Install and Remove, after it for Update and Layered. If the base game cannot be made, the
// steps stay empty, which callers can test for.
Scenario buildScenario(Kind kind, const TestGameFolder &game)
{
    Scenario scenario;
    Outcome &expected = scenario.expected;
    if (!makePristine(game))
        return scenario;
    // The steps keep this pointer, so the folder must outlive the scenario. Tests declare the
    // folder first for that reason.
    const TestGameFolder *g = &game;

    switch (kind) {
    case Kind::Install: {
        // Undone: the game and the state as before the install.
        expected.game = game.snapshot();
        // The state is saved only by the last step, and the undo must give this result even when
        // that step has run and alpha is already listed.
        expected.mods = otherOnly();
        expected.gone = QStringList {managedFolder("backups", "alpha"), managedFolder("staging", "alpha")};
        const QList<ModFile> files = alphaV1();
        for (const ModFile &file : files) {
            // Only files that replace one of the game's own have a backup. For the others the undo
            // is a deletion, so the journal's records must tell the two apart.
            if (file.record.original)
                copyFile(game, file.record.path, backupOf("alpha", file.record.path));
            game.writeFile(stagedOf("alpha", file.record.path), file.bytes);
        }
        writeJson(game, kJournal,
                  {{"operation", "install"},
                   {"slug", "alpha"},
                   {"files", ModsTestPeer::filesToJson(recordsOf(files))}});
        for (const ModFile &file : files) {
            const QString path = file.record.path;
            // The path is copied into the closure, because the loop's file reference is gone by
            // the time the step runs.
            scenario.steps << [g, path] { return copyFile(*g, stagedOf("alpha", path), path); };
        }
        scenario.steps << [g] { return writeState(*g, withAlpha(entryOf("1", alphaV1()))); };
        break;
    }
    case Kind::Remove: {
        // Finished: the game as before alpha's install, alpha gone from the state.
        expected.game = game.snapshot();
        // Unlike the other kinds, a removal is carried forward, not undone. The snapshot above is
        // therefore taken before installAlphaV1 puts the mod in, and the backups folder ends up
        // deleted because nothing needs it after that.
        expected.mods = otherOnly();
        expected.gone = QStringList {managedFolder("backups", "alpha")};
        installAlphaV1(game);
        writeJson(game, kJournal,
                  {{"operation", "remove"},
                   {"slug", "alpha"},
                   {"files", ModsTestPeer::filesToJson(recordsOf(alphaV1()))}});
        for (const ModFile &file : alphaV1()) {
            const QString path = file.record.path;
            if (file.record.original)
                scenario.steps << [g, path] { return copyFile(*g, backupOf("alpha", path), path); };
            else
                scenario.steps << [g, path] { return removeFile(*g, path); };
        }
        // rmdir takes only empty folders, so Deep/A goes before Deep, and both come after the
        // steps that removed the mod's files. The state is saved last: until then it still lists
        // alpha.
        scenario.steps << [g] { return QDir().rmdir(g->filePath("Deep/A")); } <<
            [g] { return QDir().rmdir(g->filePath("Deep")); } << [g] { return writeState(*g, otherOnly()); };
        break;
    }
    case Kind::Update: {
        // Rolled back: alpha 1 in the game and the state; its backups stay for its removal.
        installAlphaV1(game);
        // Taken after alpha 1 is installed, since that version is what a rolled back update must
        // restore.
        expected.game = game.snapshot();
        expected.mods = withAlpha(entryOf("1", alphaV1()));
        expected.gone = QStringList {managedFolder("update-old", "alpha"), managedFolder("staging", "alpha")};
        expected.kept =
            QStringList {backupOf("alpha", "Program/orig.txt"), backupOf("alpha", "RESOURCE/tex.dds")};
        // Copies of the installed version go to the store before the journal is written. They are
        // what the recovery uses to bring back files that the update has overwritten or deleted.
        for (const ModFile &file : alphaV1())
            copyFile(game, file.record.path, snapshotOf("alpha", file.record.path));
        // Program/extra.txt is a game file that version 2 replaces and version 1 did not touch, so
        // it needs a backup of its own before the update starts. It is in neither expected.gone
        // nor expected.kept, so checkOutcome says nothing about this backup afterwards.
        copyFile(game, "Program/extra.txt", backupOf("alpha", "Program/extra.txt"));
        for (const ModFile &file : alphaV2())
            game.writeFile(stagedOf("alpha", file.record.path), file.bytes);
        // A rollback needs both lists: the old entry tells what to put back, and the new files
        // tell what the update may have added, such as Fresh/x.txt, which has to be deleted.
        writeJson(game, kJournal,
                  {{"operation", "update"},
                   {"slug", "alpha"},
                   {"old_entry", entryOf("1", alphaV1())},
                   {"new_files", ModsTestPeer::filesToJson(recordsOf(alphaV2()))}});
        // Old files the new version drops, then the new version, then the state.
        scenario.steps << [g] { return removeFile(*g, "Program/new.txt"); } << [g] {
            return removeFile(*g, "Deep/A/b.txt");
        } << [g] { return copyFile(*g, backupOf("alpha", "RESOURCE/tex.dds"), "RESOURCE/tex.dds"); };
        // By now the dropped files are dealt with: two were deleted, while RESOURCE/tex.dds had
        // replaced a game file and so got its original back from the backup.
        for (const ModFile &file : alphaV2()) {
            const QString path = file.record.path;
            scenario.steps << [g, path] { return copyFile(*g, stagedOf("alpha", path), path); };
        }
        scenario.steps << [g] { return writeState(*g, withAlpha(entryOf("2", alphaV2()))); };
        break;
    }
    case Kind::Layered: {
        // Undone: every touched path back to its pre-image, the three maps as before.
        installAlphaV1(game);
        game.writeFile("Program/Shared.txt", kShared);
        QJsonObject mods = withAlpha(entryOf("1", alphaV1()));
        const QJsonObject layers {
            {"program/shared.txt", layer("Program/Shared.txt", "", kShared, {"alpha"}, "single")}};
        // Saves the state again with the layers added, so that the state on disk, the expected
        // maps and the old maps in the journal all agree before the change begins.
        writeState(game, mods, layers);
        expected.game = game.snapshot();
        expected.mods = mods;
        expected.layers = layers;
        // Pre-images are stored as objects found by their contents. Here the one for
        // Program/orig.txt is alpha's installed text, not the game's original, because the change
        // starts from a game that already has alpha.
        expected.kept = QStringList {objectOf(kShared), objectOf("alpha orig\n")};
        game.writeFile(objectOf(kShared), kShared);
        game.writeFile(objectOf("alpha orig\n"), "alpha orig\n");
        // Each path comes with the hash of its contents before the change. Program/beta.txt did
        // not exist, so it has no hash and the undo deletes it. The other two are restored from
        // the objects written above.
        const QJsonArray paths {QJsonObject {{"path", "Program/beta.txt"}, {"hash", ""}},
                                QJsonObject {{"path", "Program/orig.txt"}, {"hash", hex("alpha orig\n")}},
                                QJsonObject {{"path", "Program/Shared.txt"}, {"hash", hex(kShared)}}};
        writeJson(game, kJournal,
                  {{"operation", "layered"},
                   {"old_mods", mods},
                   {"old_layers", layers},
                   {"old_patches", QJsonObject()},
                   {"paths", paths}});
        // QJsonObject has value semantics, so this insert leaves expected.mods and the journal's
        // old_mods as they were. Moving it above those uses would make the new state the expected
        // one.
        mods.insert("beta", entryOf("b1", {modFile("Program/Shared.txt", "beta shared\n")}));
        const QJsonObject newLayers {
            {"program/shared.txt", layer("Program/Shared.txt", "", kMerged, {"alpha", "beta"}, "merged")},
            {"program/beta.txt", layer("Program/beta.txt", "", "beta\n", {"beta"}, "single")}};
        const QJsonObject newPatches {
            {"p1", QJsonObject {{"slug", "p1"}, {"category", "compatibility_patch"}}}};
        // The three changes cover the three ways a path can need undoing: a file created, a file
        // deleted and a file overwritten. With the state save there are four steps.
        scenario.steps << [g] { return g->writeFile("Program/beta.txt", "beta\n"); }
                       << [g] { return removeFile(*g, "Program/orig.txt"); }
                       << [g] { return g->writeFile("Program/Shared.txt", kMerged); } <<
            [g, mods, newLayers, newPatches] { return writeState(*g, mods, newLayers, newPatches); };
        break;
    }
    }
    return scenario;
}

// Builds a whole scenario in a throwaway folder just to count its steps, because the data
// functions need the number before the test has a folder. Only the count may leave this function,
// as the steps point at the local folder. A failed preparation gives 0, which still yields one row
// in interrupted_data, and the test then fails on its empty steps.
int stepCount(Kind kind)
{
    TestGameFolder game;
    return buildScenario(kind, game).steps.size();
}

// The game folder and state.json agree with the outcome and no journal is left. Store
// folders are checked only where the recovery ran to its end.
void checkOutcome(const TestGameFolder &game, const Outcome &expected, bool storeFolders)
{
    // The snapshots are compared whole, so an extra file fails as surely as a missing or altered
    // one. A failed QVERIFY returns only from this helper and not from the test that called it. A
    // caller that goes on afterwards must ask QTest::currentTestFailed().
    const QMap<QString, QByteArray> now = game.snapshot();
    QVERIFY2(now == expected.game, qPrintable(describeSnapshotDifference(expected.game, now)));
    const QJsonObject state = readJson(game, kState);
    QCOMPARE(state.value("mods").toObject(), expected.mods);
    QCOMPARE(state.value("layers").toObject(), expected.layers);
    QCOMPARE(state.value("patches").toObject(), expected.patches);
    // A start that reports a valid state must have deleted its journal, or the following start
    // would run the same recovery again over newer changes.
    QVERIFY(!game.exists(kJournal));
    if (!storeFolders)
        return;
    for (const QString &entry : expected.gone)
        QVERIFY2(!game.exists(entry), qPrintable(entry));
    for (const QString &entry : expected.kept)
        QVERIFY2(game.exists(entry), qPrintable(entry));
}

// Changes a prepared folder; false when it could not.
using Damage = std::function<bool(const TestGameFolder &)>;

} // namespace

// Qt Test stores row values as QVariant, so both types have to be registered before addColumn and
// QFETCH can use them. The macro must stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Damage)

class TestJournal : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test and first calls the slot with the same name plus
    // "_data", if there is one, to fill its rows. Renaming one of a pair without the other leaves
    // the test without its data.
    void writeAndClear();
    void writeAndClearFailures();
    void interrupted_data();
    void interrupted();
    void recoveryInterrupted_data();
    void recoveryInterrupted();
    void recoveryFaults_data();
    void recoveryFaults();
    void recoveryOfUntouchedGame_data();
    void recoveryOfUntouchedGame();
    void recoveryRefused_data();
    void recoveryRefused();
    void invalidJournal_data();
    void invalidJournal();
    void createdDirs();
    void leftoversAtStart_data();
    void leftoversAtStart();
    void saveFileLeftovers_data();
    void saveFileLeftovers();
};

void TestJournal::writeAndClear()
{
    TestGameFolder game;
    Mods mods(catalogUrl(), game.path());
    // Clearing is a success when there is no journal, so it can be called without checking for one
    // first.
    QVERIFY(ModsTestPeer::clearJournal(mods)); // nothing to delete

    const QList<Mods::FileRecord> first = recordsOf(alphaV1());
    QVERIFY(ModsTestPeer::writeJournal(mods, JournalKind::Install, "alpha", first));
    QVERIFY(ModsTestPeer::writeJournal(mods, JournalKind::Remove, "alpha",
                                       recordsOf(alphaV2()))); // replaces the first
    const QByteArray written = game.readFile(kJournal);
    QVERIFY(written.contains("\n    ")); // indented
    const QJsonObject journal = QJsonDocument::fromJson(written).object();
    // QJsonObject returns its keys sorted, hence the alphabetical list. Comparing the full list
    // also proves that the second write left nothing over from the first.
    QCOMPARE(journal.keys(), (QStringList {"files", "operation", "slug"}));
    QCOMPARE(journal.value("operation").toString(), QStringLiteral("remove"));
    QCOMPARE(journal.value("slug").toString(), QStringLiteral("alpha"));
    QCOMPARE(journal.value("files").toArray(), ModsTestPeer::filesToJson(recordsOf(alphaV2())));

    QVERIFY(ModsTestPeer::clearJournal(mods));
    QVERIFY(!game.exists(kJournal));
}

void TestJournal::writeAndClearFailures()
{
    TestGameFolder game;
    Mods mods(catalogUrl(), game.path());
    QVERIFY(ModsTestPeer::writeJournal(mods, JournalKind::Install, "alpha", recordsOf(alphaV1())));
    const QByteArray before = game.readFile(kJournal);

    FaultInjector faults;
    // From here every file operation fails. The injector is created after the first journal was
    // written, so that write is neither refused nor counted.
    faults.failFrom(1);
    QString error;
    QVERIFY(!ModsTestPeer::writeJournal(mods, JournalKind::Remove, "alpha", recordsOf(alphaV1()), &error));
    QCOMPARE(error, QStringLiteral("Не удалось записать журнал изменений модов"));
    // A failed replacement must leave the old journal byte for byte: a truncated one could no
    // longer be recovered from.
    QCOMPARE(game.readFile(kJournal), before);

    error.clear();
    QVERIFY(!ModsTestPeer::clearJournal(mods, &error));
    QCOMPARE(error, QStringLiteral("Не удалось удалить журнал модов"));
    QCOMPARE(game.readFile(kJournal), before);
    // Two failures for two calls: one refused write and one refused deletion, with no further
    // attempts after either.
    QCOMPARE(faults.failures(), 2);
}

void TestJournal::interrupted_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("stepsDone");
    for (Kind kind : {Kind::Install, Kind::Remove, Kind::Update, Kind::Layered}) {
        const int steps = stepCount(kind);
        // Both ends are included: 0 is a stop right after the journal, and steps is a stop after
        // the state save but before the journal was deleted.
        for (int done = 0; done <= steps; ++done) {
            // The last step is the state save, so the number of game changes is steps - 1. The
            // layered kind has 4 steps and gives five rows: "journal written", "1 of 3 changes",
            // "2 of 3 changes", "3 of 3 changes" and "state saved".
            const QString when = done == 0 ? QStringLiteral("journal written")
                : done == steps            ? QStringLiteral("state saved")
                                           : QStringLiteral("%1 of %2 changes").arg(done).arg(steps - 1);
            QTest::addRow("%s, %s", kindName(kind), qPrintable(when)) << kind << done;
        }
    }
}

void TestJournal::interrupted()
{
    QFETCH(Kind, kind);
    QFETCH(int, stepsDone);
    TestGameFolder game;
    const Scenario scenario = buildScenario(kind, game);
    QVERIFY(!scenario.steps.isEmpty());
    for (int i = 0; i < stepsDone; ++i)
        QVERIFY2(scenario.steps.at(i)(), qPrintable(QStringLiteral("step %1").arg(i + 1)));

    // The constructor runs the recovery. There is no separate call for it, and a recovery that
    // failed shows only as an invalid state with its message in stateError().
    Mods mods(catalogUrl(), game.path());
    QVERIFY2(mods.isStateValid(), qPrintable(mods.stateError()));
    checkOutcome(game, scenario.expected, true);
    // Memory agrees with the file the recovery wrote.
    QCOMPARE(ModsTestPeer::installed(mods), scenario.expected.mods);
}

void TestJournal::recoveryInterrupted_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("stepsDone");
    for (Kind kind : {Kind::Install, Kind::Remove, Kind::Update, Kind::Layered}) {
        const int steps = stepCount(kind);
        // Integer division is enough here, as any point in the middle will do. For the layered
        // kind 4 / 2 = 2: beta.txt is written and orig.txt deleted, while Shared.txt is still
        // unchanged.
        QTest::addRow("%s, halfway", kindName(kind)) << kind << steps / 2;
        QTest::addRow("%s, state saved", kindName(kind)) << kind << steps;
    }
}

// The recovery itself stops before each of its file operations in turn, as if the process
// died there (every operation from then on fails); the next start must still reach the
// same outcome, and a start that could not finish must keep its journal.
void TestJournal::recoveryInterrupted()
{
    QFETCH(Kind, kind);
    QFETCH(int, stepsDone);
    // The loop has no fixed end, because the number of file operations in a recovery is not known
    // here. If a start makes 5 operations, turns 1 to 5 are cut short, and turn 6 meets no fault
    // and ends the loop. Each turn builds a new folder, so no turn depends on what an earlier one
    // left.
    for (int stopAt = 1;; ++stopAt) {
        TestGameFolder game;
        const Scenario scenario = buildScenario(kind, game);
        for (int i = 0; i < stepsDone; ++i)
            QVERIFY(scenario.steps.at(i)());

        bool stopped = false;
        {
            // The block ends the first engine and then the injector before the second start, which
            // has to run without faults on the same folder.
            FaultInjector faults;
            faults.failFrom(stopAt);
            Mods first(catalogUrl(), game.path());
            stopped = faults.failures() > 0;
            // An invalid state is accepted only if an operation was really refused and the journal
            // is still there for the next start.
            if (!first.isStateValid()) {
                QVERIFY2(game.exists(kJournal), qPrintable(first.stateError()));
                QVERIFY(stopped);
            } else {
                // Only the clean-up after the journal's deletion was cut short.
                checkOutcome(game, scenario.expected, false);
            }
        }
        Mods second(catalogUrl(), game.path());
        QVERIFY2(second.isStateValid(),
                 qPrintable(QStringLiteral("stopped at %1: %2").arg(stopAt).arg(second.stateError())));
        // Store folders are not checked. If the first start was cut short after deleting its
        // journal, nothing tells the second one which backups belonged to the operation, so they
        // may remain.
        checkOutcome(game, scenario.expected, false);
        if (QTest::currentTestFailed())
            qWarning("stopped before file operation %d", stopAt);
        // The failure test is needed because a failed check inside checkOutcome does not leave
        // this function. Without it the loop would go on repeating the failure with later stops.
        if (!stopped || QTest::currentTestFailed())
            break;
    }
}

void TestJournal::recoveryFaults_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("pathEnd");
    QTest::addColumn<QString>("message");
    // The operations are held as int because this test registers no metatype for FileOps::Op. The
    // filter in recoveryFaults converts its candidate the same way before comparing.
    const int write = int(FileOps::Op::Write), remove = int(FileOps::Op::Remove),
              copy = int(FileOps::Op::Copy);
    const QString saveFailed = QStringLiteral("Не удалось сохранить состояние модов");
    const QString clearFailed = QStringLiteral("Не удалось удалить журнал модов");
    // The path endings begin with a slash so that they match a whole file name, or a whole path
    // below the game folder, and not just the tail of a longer name.
    QTest::newRow("install, state not saved") << Kind::Install << write << "/state.json" << saveFailed;
    QTest::newRow("install, journal not deleted")
        << Kind::Install << remove << "/journal.json" << clearFailed;
    QTest::newRow("install, original not restored") << Kind::Install << copy << "/Program/orig.txt"
                                                    << "Ошибка копирования Program/orig.txt";
    QTest::newRow("install, mod file not deleted") << Kind::Install << remove << "/Program/new.txt"
                                                   << "Не удалось удалить файл мода: Program/new.txt";
    // All steps have run by then, so the state on disk already lacks alpha. The row still expects
    // a refused write, which shows that the recovery saves the state without relying on what it
    // finds there.
    QTest::newRow("remove, state not saved") << Kind::Remove << write << "/state.json" << saveFailed;
    QTest::newRow("update, state not saved") << Kind::Update << write << "/state.json" << saveFailed;
    QTest::newRow("update, journal not deleted") << Kind::Update << remove << "/journal.json" << clearFailed;
    // The update rows reach three different sources of repair: Fresh/x.txt came with version 2 and
    // is deleted, Program/extra.txt returns from its backup, and Deep/A/b.txt, which version 2
    // dropped, returns from the copy of version 1.
    QTest::newRow("update, new file not deleted") << Kind::Update << remove << "/Fresh/x.txt"
                                                  << "Не удалось удалить файл обновления Fresh/x.txt";
    QTest::newRow("update, original not restored") << Kind::Update << copy << "/Program/extra.txt"
                                                   << "Ошибка копирования Program/extra.txt";
    QTest::newRow("update, old file not restored") << Kind::Update << copy << "/Deep/A/b.txt"
                                                   << "Ошибка копирования Deep/A/b.txt";
    QTest::newRow("layered, state not saved") << Kind::Layered << write << "/state.json" << saveFailed;
    QTest::newRow("layered, journal not deleted")
        << Kind::Layered << remove << "/journal.json" << clearFailed;
    QTest::newRow("layered, file not deleted") << Kind::Layered << remove << "/Program/beta.txt"
                                               << "Не удалось удалить файл Program/beta.txt";
}

// One failing file operation during the recovery: the start reports it, keeps the journal,
// and the next start finishes.
void TestJournal::recoveryFaults()
{
    QFETCH(Kind, kind);
    QFETCH(int, op);
    QFETCH(QString, pathEnd);
    QFETCH(QString, message);
    TestGameFolder game;
    const Scenario scenario = buildScenario(kind, game);
    // All steps are run so that the recovery really has to touch the path the row names. After a
    // partial run the chosen operation might never come up.
    for (const auto &step : scenario.steps)
        QVERIFY(step());
    {
        FaultInjector faults;
        // Only operations that pass the filter are counted, so failAt(1) refuses the first match
        // and lets the rest of the recovery through.
        faults.setFilter([&](FileOps::Op candidate, const QString &path) {
            return int(candidate) == op && path.endsWith(pathEnd);
        });
        faults.failAt(1);
        Mods mods(catalogUrl(), game.path());
        // Proves that the fault was met. Without this check, a row whose path no longer matches
        // anything would only show up as a puzzling valid state.
        QCOMPARE(faults.failures(), 1);
        QVERIFY(!mods.isStateValid());
        QCOMPARE(mods.stateError(), message);
        QVERIFY(game.exists(kJournal));
    }
    Mods next(catalogUrl(), game.path());
    QVERIFY2(next.isStateValid(), qPrintable(next.stateError()));
    checkOutcome(game, scenario.expected, true);
}

void TestJournal::recoveryOfUntouchedGame_data()
{
    QTest::addColumn<Kind>("kind");
    // Remove is left out because its recovery finishes the removal: it has to change game files
    // even if the operation had not changed one yet.
    for (Kind kind : {Kind::Install, Kind::Update, Kind::Layered})
        QTest::addRow("%s", kindName(kind)) << kind;
}

// An operation stopped right after its journal, before it changed a game file, on a game whose
// files cannot be written (every file change outside the store refused): the recovery has
// nothing to put back, tries no file change there, and the start succeeds.
void TestJournal::recoveryOfUntouchedGame()
{
    QFETCH(Kind, kind);
    TestGameFolder game;
    const Scenario scenario = buildScenario(kind, game);
    QVERIFY(!scenario.steps.isEmpty());
    // The slash at the end keeps the prefix test to the store's contents, so a neighbour whose
    // name merely starts with the same text still counts as a game file.
    const QString storage = game.filePath(QStringLiteral(".zel-mods")) + QLatin1Char('/');
    FaultInjector faults;
    // Files only: removing a folder that still holds files fails harmlessly, as it should.
    faults.setFilter([&](FileOps::Op op, const QString &path) {
        return op != FileOps::Op::RemoveDir && op != FileOps::Op::MakePath && !path.startsWith(storage);
    });
    faults.failFrom(1);
    Mods mods(catalogUrl(), game.path());
    QVERIFY2(mods.isStateValid(), qPrintable(mods.stateError()));
    // Zero failures is the real point of the test: a refused attempt that the recovery tolerated
    // would still be counted here, even though the start succeeded.
    QCOMPARE(faults.failures(), 0);
    checkOutcome(game, scenario.expected, true);
}

void TestJournal::recoveryRefused_data()
{
    // Each row damages the folder after stepsDone steps and has a repair that exactly reverses it,
    // as the same folder must recover afterwards. "untouched" says whether the refused start must
    // leave the game files as it found them. It is false where the recovery may already have put
    // some files back before it met the damage.
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("stepsDone");
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<Damage>("repair");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("untouched");

    const auto overwrite = [](const QString &path, const QByteArray &bytes) {
        return [path, bytes](const TestGameFolder &game) { return game.writeFile(path, bytes); };
    };
    // QFile::remove returns false for a file that is not there, so a row naming a wrong store path
    // fails at once and does not pass as damage.
    const auto drop = [](const QString &path) {
        return [path](const TestGameFolder &game) { return QFile::remove(game.filePath(path)); };
    };
    const QString tex = QStringLiteral("RESOURCE/tex.dds");

    QTest::newRow("install, second backup altered")
        << Kind::Install << 4 << Damage(overwrite(backupOf("alpha", tex), "changed\n"))
        << Damage(overwrite(backupOf("alpha", tex), kTexture))
        << "Резервная копия повреждена: RESOURCE/tex.dds" << false;
    QTest::newRow("remove, first backup missing")
        << Kind::Remove << 0 << Damage(drop(backupOf("alpha", "Program/orig.txt")))
        << Damage(overwrite(backupOf("alpha", "Program/orig.txt"), kOriginal))
        << "Резервная копия повреждена: Program/orig.txt" << true;
    // The real folder is moved aside and a link takes its place, so the backups can still be read
    // through it with their right contents. The refusal is therefore about the link itself. In the
    // repair, QFile::remove deletes the link and not its target, which is then moved back.
    QTest::newRow("install, backups folder is a link")
        << Kind::Install << 2 << Damage([](const TestGameFolder &game) {
               return QFile::rename(game.filePath(".zel-mods/backups"), game.filePath("moved-backups"))
                   && QFile::link(game.filePath("moved-backups"), game.filePath(".zel-mods/backups"));
           })
        << Damage([](const TestGameFolder &game) {
               return QFile::remove(game.filePath(".zel-mods/backups"))
                   && QFile::rename(game.filePath("moved-backups"), game.filePath(".zel-mods/backups"));
           })
        << "Папка резервных копий является ссылкой" << true;
    // No step has run, so Deep does not exist yet and its name is free for the link. The path
    // Deep/A/b.txt would then lead into the folder "outside". The repair removes the link before
    // the folder it points to.
    QTest::newRow("install, link on the way") << Kind::Install << 0 << Damage([](const TestGameFolder &game) {
        return game.makeDir("outside/A") && game.makeSymlink(game.filePath("outside"), "Deep");
    }) << Damage([](const TestGameFolder &game) {
        return QFile::remove(game.filePath("Deep")) && QDir(game.filePath("outside")).removeRecursively();
    }) << "Путь мода занят ссылкой или папкой: Deep/A/b.txt"
                                              << false;
    // Deep/A/b.txt was deleted by the second step, so its stored copy is needed to restore it. The
    // game must stay untouched although five steps need undoing: the copies are checked before the
    // first file is put back.
    QTest::newRow("update, snapshot altered")
        << Kind::Update << 5 << Damage(overwrite(snapshotOf("alpha", "Deep/A/b.txt"), "changed\n"))
        << Damage(overwrite(snapshotOf("alpha", "Deep/A/b.txt"), "alpha deep\n"))
        << "Повреждена копия прежней версии мода: Deep/A/b.txt" << true;
    QTest::newRow("update, backup of a new original missing")
        << Kind::Update << 8 << Damage(drop(backupOf("alpha", "Program/extra.txt")))
        << Damage(overwrite(backupOf("alpha", "Program/extra.txt"), kExtra))
        << "Повреждена резервная копия файла Program/extra.txt" << true;
    // After two steps Program/Shared.txt has not been overwritten yet and still holds its old
    // contents. The start is refused all the same, so the recovery asks for the pre-image of a
    // path in the journal even if that file needs no repair.
    QTest::newRow("layered, object missing") << Kind::Layered << 2 << Damage(drop(objectOf(kShared)))
                                             << Damage(overwrite(objectOf(kShared), kShared))
                                             << "Повреждена копия файла Program/Shared.txt" << true;
    QTest::newRow("layered, object altered")
        << Kind::Layered << 4 << Damage(overwrite(objectOf("alpha orig\n"), "changed\n"))
        << Damage(overwrite(objectOf("alpha orig\n"), "alpha orig\n"))
        << "Повреждена копия файла Program/orig.txt" << true;
}

// Recovery that cannot finish: the state is invalid with the message, the journal stays,
// and once the damage is mended the next start finishes the same recovery.
void TestJournal::recoveryRefused()
{
    QFETCH(Kind, kind);
    QFETCH(int, stepsDone);
    QFETCH(Damage, damage);
    QFETCH(Damage, repair);
    QFETCH(QString, message);
    QFETCH(bool, untouched);
    TestGameFolder game;
    const Scenario scenario = buildScenario(kind, game);
    for (int i = 0; i < stepsDone; ++i)
        QVERIFY(scenario.steps.at(i)());
    QVERIFY(damage(game));
    // Read after the damage was done, so the comparisons below show only what the refused start
    // changed.
    const QByteArray journal = game.readFile(kJournal);
    const QByteArray state = game.readFile(kState);
    const QMap<QString, QByteArray> before = game.snapshot();
    {
        Mods mods(catalogUrl(), game.path());
        QVERIFY(!mods.isStateValid());
        QCOMPARE(mods.stateError(), message);
        QCOMPARE(game.readFile(kJournal), journal);
        QCOMPARE(game.readFile(kState), state);
        if (untouched) {
            const QMap<QString, QByteArray> after = game.snapshot();
            QVERIFY2(after == before, qPrintable(describeSnapshotDifference(before, after)));
        }
    }
    // Nothing but the damage is reversed. That the next start then succeeds shows the refused one
    // left enough behind to run the same recovery.
    QVERIFY(repair(game));
    Mods next(catalogUrl(), game.path());
    QVERIFY2(next.isStateValid(), qPrintable(next.stateError()));
    checkOutcome(game, scenario.expected, true);
}

void TestJournal::invalidJournal_data()
{
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<QString>("message");
    const QString damaged = QStringLiteral("Повреждён журнал модов");
    const QString invalid = QStringLiteral("Недопустимый журнал модов");
    const QString invalidUpdate = QStringLiteral("Недопустимый журнал обновления мода");
    const QString damagedLayered = QStringLiteral("Повреждён журнал изменения модов");
    // Valid JSON pieces are spliced into the rows below, so that each of those journals has just
    // the one flaw its name tells and the message can be put down to it.
    const QByteArray files =
        QJsonDocument(ModsTestPeer::filesToJson(recordsOf(alphaV1()))).toJson(QJsonDocument::Compact);
    const QByteArray entry = QJsonDocument(entryOf("1", alphaV1())).toJson(QJsonDocument::Compact);

    QTest::newRow("array") << QByteArray("[]") << damaged;
    QTest::newRow("not JSON") << QByteArray("{\"operation\": \"install\", ") << damaged;
    QTest::newRow("empty file") << QByteArray() << damaged;
    QTest::newRow("install without files")
        << QByteArray(R"({"operation": "install", "slug": "alpha", "files": []})") << invalid;
    QTest::newRow("install without slug") << R"({"operation": "install", "files": )" + files + "}" << invalid;
    QTest::newRow("unknown operation")
        << R"({"operation": "repair", "slug": "alpha", "files": )" + files + "}" << invalid;
    QTest::newRow("operation in capitals")
        << R"({"operation": "INSTALL", "slug": "alpha", "files": )" + files + "}" << invalid;
    QTest::newRow("no operation") << R"({"slug": "alpha", "files": )" + files + "}" << invalid;
    // A kind is read exactly: a near miss is no kind at all, whatever else the journal holds.
    QTest::newRow("remove after a blank")
        << R"({"operation": " remove", "slug": "alpha", "files": )" + files + "}" << invalid;
    // The raw literal keeps the backslash sequence as text, and the JSON parser turns it into a
    // real NUL character. A comparison that stopped at the NUL would take the value for "install".
    QTest::newRow("install with a NUL")
        << R"({"operation": "install\u0000", "slug": "alpha", "files": )" + files + "}" << invalid;
    QTest::newRow("operation a number")
        << R"({"operation": 1, "slug": "alpha", "files": )" + files + "}" << invalid;
    // Carries the fields of an install as well as those of an update. If the blank were trimmed,
    // or the kind guessed from the fields, the journal would be complete and would be acted on.
    QTest::newRow("update before a blank") << R"({"operation": "update ", "slug": "alpha", "files": )" + files
            + R"(, "old_entry": )" + entry + R"(, "new_files": )" + files
            + "}" << invalid;
    QTest::newRow("layered in capitals") << QByteArray(
        R"({"operation": "Layered", "old_mods": {}, "old_layers": {}, "paths": [{"path": "a", "hash": ""}]})")
                                         << invalid;
    QTest::newRow("update, slug with a dot") << R"({"operation": "update", "slug": "al.pha", "old_entry": )"
            + entry + R"(, "new_files": )" + files
            + "}" << invalidUpdate;
    // The JSON parser turns the escape into a real line break. A regular expression closed with a
    // plain dollar sign would accept such a slug, since that also matches before a final line
    // break.
    QTest::newRow("update, slug ending in a line break")
        << R"({"operation": "update", "slug": "alpha\n", "old_entry": )" + entry + R"(, "new_files": )"
            + files + "}"
        << invalidUpdate;
    QTest::newRow("update, no new files")
        << R"({"operation": "update", "slug": "alpha", "old_entry": )" + entry + R"(, "new_files": []})"
        << invalidUpdate;
    QTest::newRow("update, old entry without files")
        << R"({"operation": "update", "slug": "alpha", "old_entry": {"version": "1"}, "new_files": )" + files
            + "}"
        << invalidUpdate;
    QTest::newRow("layered, no paths")
        << QByteArray(R"({"operation": "layered", "old_mods": {}, "old_layers": {}, "paths": []})")
        << damagedLayered;
    QTest::newRow("layered, old mods not an object") << QByteArray(
        R"({"operation": "layered", "old_mods": [], "old_layers": {}, "paths": [{"path": "a", "hash": ""}]})")
                                                     << damagedLayered;
    QTest::newRow("layered, no old layers")
        << QByteArray(R"({"operation": "layered", "old_mods": {}, "paths": [{"path": "a", "hash": ""}]})")
        << damagedLayered;
    // The test stores the object for kOriginal, so the contents exist and only the case of the
    // hash differs. Hashes are thus taken as written and not folded to lower case.
    QTest::newRow("layered, hash in capitals")
        << R"({"operation": "layered", "old_mods": {}, "old_layers": {}, "paths": [{"path": "Program/orig.txt", "hash": ")"
            + hex(kOriginal).toUpper().toLatin1() + R"("}]})"
        << QStringLiteral("Повреждена копия файла Program/orig.txt");
    // The path climbs out of the game folder. It has no pre-image, so acting on it would mean
    // deleting a file outside the game.
    QTest::newRow("layered, unsafe path") << QByteArray(
        R"({"operation": "layered", "old_mods": {}, "old_layers": {}, "paths": [{"path": "../x", "hash": ""}]})")
                                          << QStringLiteral("Недопустимый путь в моде: ../x");
}

// A journal that cannot be acted on changes nothing: not the game, not the state, not
// itself.
void TestJournal::invalidJournal()
{
    QFETCH(QByteArray, journal);
    QFETCH(QString, message);
    TestGameFolder game;
    QVERIFY(makePristine(game));
    QVERIFY(installAlphaV1(game));
    // Puts the pre-image in place for the row with a hash in capitals, so that its refusal cannot
    // come from a missing object.
    QVERIFY(game.writeFile(objectOf(kOriginal), kOriginal));
    QVERIFY(game.writeFile(kJournal, journal));
    // The lock file that every engine's start makes is there already, as after any earlier run.
    QVERIFY(game.writeFile(QStringLiteral(".zel-mods/lock"), QByteArray()));
    // Everything takes in the store too, so the journal, the state and the backups are compared
    // along with the game files.
    const QMap<QString, QByteArray> before = game.snapshot(TestGameFolder::Everything);
    Mods mods(catalogUrl(), game.path());
    QVERIFY(!mods.isStateValid());
    QCOMPARE(mods.stateError(), message);
    const QMap<QString, QByteArray> after = game.snapshot(TestGameFolder::Everything);
    QVERIFY2(after == before, qPrintable(describeSnapshotDifference(before, after)));
}

// The folders a mod created go deepest first and only while empty; nothing is removed
// through a link, outside the game folder or where the record's text is no safe path.
void TestJournal::createdDirs()
{
    TestGameFolder game;
    // Both outside/inner and Escape are empty on purpose: a removal that did reach them would
    // succeed. Only a refusal to try can leave them standing for the checks at the end.
    QVERIFY(game.makeDir("outside/inner"));
    QVERIFY(game.makeSymlink(game.filePath("outside"), "Link"));
    QVERIFY(game.makeDir("Escape"));
    QVERIFY(game.writeFile("Keep/user.txt", "the player's own\n"));
    // The last argument lists the folders the mod is recorded as having created. "a" and "a/b"
    // appear under two files, and the third record mixes a folder that is still in use with a path
    // through a link and two that contain "..".
    const QList<ModFile> files {
        modFile("a/b/c/one.txt", "1", QByteArray(), {"a", "a/b", "a/b/c"}),
        modFile("a/b/two.txt", "2", QByteArray(), {"a", "a/b"}),
        modFile("Keep/three.txt", "3", QByteArray(),
                {"Keep", "Link/inner", "Program/../Escape", "x/../../outside/inner"}),
    };
    for (const ModFile &file : files)
        QVERIFY(game.writeFile(file.record.path, file.bytes));

    Mods mods(catalogUrl(), game.path());
    FaultInjector faults;
    // No fault is set, so nothing is refused. The injector only records the folder removals, and
    // it is created after the engine's start so that the log holds those of restoreFiles alone.
    faults.setFilter([](FileOps::Op op, const QString &) { return op == FileOps::Op::RemoveDir; });
    QString error;
    QVERIFY2(ModsTestPeer::restoreFiles(mods, "alpha", recordsOf(files), &error), qPrintable(error));

    QStringList removed;
    for (const FaultInjector::Operation &operation : faults.log())
        removed << QDir(game.path()).relativeFilePath(operation.path);
    // The order goes by length of path: 5, 4, 3 and 1 characters. A folder's path is longer than
    // its parent's, so children come first. Folders named by two files are tried once. Keep is
    // tried and survives because user.txt is in it, while the three doubtful paths are not even
    // attempted.
    QCOMPARE(removed, (QStringList {"a/b/c", "Keep", "a/b", "a"}));
    QVERIFY(!game.exists("a"));
    QCOMPARE(game.readFile("Keep/user.txt"), QByteArray("the player's own\n"));
    QVERIFY(!game.exists("Keep/three.txt"));
    QVERIFY(game.exists("outside/inner"));
    QVERIFY(game.exists("Escape"));
}

void TestJournal::leftoversAtStart_data()
{
    QTest::addColumn<QByteArray>("journal"); // empty: none
    QTest::addColumn<bool>("cleaned");
    QTest::newRow("no journal") << QByteArray() << true;
    QTest::newRow("journal that cannot be recovered") << QByteArray("[]") << false;
}

// What runs that stopped outside their journal left in the store goes at the next start, once
// no journal can need it; the updater's folder, the backups, the objects and names of other
// forms stay.
void TestJournal::leftoversAtStart()
{
    QFETCH(QByteArray, journal);
    QFETCH(bool, cleaned);
    TestGameFolder game;
    QVERIFY(makePristine(game));
    QVERIFY(installAlphaV1(game));
    QVERIFY(game.writeFile(objectOf(kOriginal), kOriginal));
    QVERIFY(journal.isEmpty() || game.writeFile(kJournal, journal));
    // Download files carry the hash of a slug in their names, not the slug itself.
    const QString storage = hex("local_0123");
    const QStringList leftovers {
        stagedOf("alpha", "Program/orig.txt"), stagedOf("local_0123", "Program/new/deep.txt"),
        snapshotOf("alpha", "Program/orig.txt"), ".zel-mods/download-" + storage + ".zip",
        ".zel-mods/download-patch-" + storage + ".zip"};
    // Near misses of the names above: a plain file directly in staging, a download name without a
    // hash, and one with the hash in capitals. The clean-up has to match the exact form and must
    // not go by the prefix.
    const QStringList others {".zel-mods/downloads/inspect-a1b2c3/patch.zip", ".zel-mods/downloads/fix.zip",
                              ".zel-mods/staging/notes.txt", ".zel-mods/download-notes.zip",
                              ".zel-mods/download-" + storage.toUpper() + ".zip"};
    for (const QString &path : leftovers + others)
        QVERIFY(game.writeFile(path, "left\n"));
    // The lock file that every engine's start makes is there already, as after any earlier run.
    QVERIFY(game.writeFile(QStringLiteral(".zel-mods/lock"), QByteArray()));
    const QMap<QString, QByteArray> before = game.snapshot(TestGameFolder::Everything);
    const QMap<QString, QByteArray> gameBefore = game.snapshot();

    Mods mods(catalogUrl(), game.path());
    // The same column serves for both: the store is cleaned exactly when the start ends with a
    // valid state.
    QCOMPARE(mods.isStateValid(), cleaned);
    if (!cleaned) {
        // The recovery failed: the next start needs the store as it is.
        const QMap<QString, QByteArray> after = game.snapshot(TestGameFolder::Everything);
        QVERIFY2(after == before, qPrintable(describeSnapshotDifference(before, after)));
        return;
    }
    for (const QString &path : leftovers)
        QVERIFY2(!game.exists(path), qPrintable(path));
    // The folders themselves must go and not only the files in them, while staging has to stay for
    // notes.txt.
    for (const QString &folder : {managedFolder("staging", "alpha"), managedFolder("staging", "local_0123"),
                                  managedFolder("update-old", "alpha")})
        QVERIFY2(!game.exists(folder), qPrintable(folder));
    for (const QString &path : others)
        QCOMPARE(game.readFile(path), QByteArray("left\n"));
    // Alpha is still installed, so its backup is needed for a later removal and does not count as
    // a leftover.
    QCOMPARE(game.readFile(backupOf("alpha", "Program/orig.txt")), kOriginal);
    QCOMPARE(game.readFile(objectOf(kOriginal)), kOriginal);
    const QMap<QString, QByteArray> gameAfter = game.snapshot();
    QVERIFY2(gameAfter == gameBefore, qPrintable(describeSnapshotDifference(gameBefore, gameAfter)));
}

void TestJournal::saveFileLeftovers_data()
{
    QTest::addColumn<Kind>("kind");
    for (Kind kind : {Kind::Install, Kind::Remove, Kind::Update, Kind::Layered})
        QTest::addRow("%s", kindName(kind)) << kind;
}

// A kill between a save file's linking of its finished copy and its rename over the game file
// leaves "<file>.XXXXXX" beside it: the recovery removes those of the files its journal names,
// and no other file's.
void TestJournal::saveFileLeftovers()
{
    QFETCH(Kind, kind);
    TestGameFolder game;
    const Scenario scenario = buildScenario(kind, game);
    for (int i = 0; i < scenario.steps.size() / 2; ++i)
        QVERIFY(scenario.steps.at(i)());
    // The journals of all four kinds name Program/orig.txt, so one leftover beside it serves every
    // row. RESOURCE/keep.ini is in none of them, and the file beside it must survive although its
    // name has the same form.
    QVERIFY(game.writeFile(QStringLiteral("Program/orig.txt.QWERTY"), "half a save\n"));
    QVERIFY(game.writeFile(QStringLiteral("RESOURCE/keep.ini.QWERTY"), "not the engine's\n"));

    Mods mods(catalogUrl(), game.path());
    QVERIFY2(mods.isStateValid(), qPrintable(mods.stateError()));
    QVERIFY(!game.exists(QStringLiteral("Program/orig.txt.QWERTY")));
    QCOMPARE(game.readFile(QStringLiteral("RESOURCE/keep.ini.QWERTY")), QByteArray("not the engine's\n"));
    // The expected game was recorded before this file was added, so it has to go before
    // checkOutcome compares the whole folder.
    QVERIFY(QFile::remove(game.filePath(QStringLiteral("RESOURCE/keep.ini.QWERTY"))));
    checkOutcome(game, scenario.expected, true);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
