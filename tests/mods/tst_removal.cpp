/*
 * Exercises the removal of installed mods from a game folder: the bytes that come back, the
 * refusals, the signals and the recovery after a failed file operation. The Game fixture owns a
 * temporary folder with an engine on it, and scenario builders such as plainMod() and
 * layeredPair() fill it through the engine's own install and update. The data functions hand those
 * builders, or small damage functions, to the tests as table columns. A test then takes a snapshot
 * of the folder, runs a removal and compares the folder, state.json and the count of
 * installedChanged with what it expects. Spies and fault injectors are created after the
 * preparation, so they see the removal alone.
 */
#include "core/fileops.h"
#include "mods/mods.h"
#include "tests/mods/journalfixture.h"
#include "tests/support/faultinjector.h"
#include "tests/support/gamefolder.h"
#include "tests/support/modstestpeer.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

using namespace JournalFixture;

namespace {

// "a b c" -> "a\nb\nc\n".
QByteArray text(const char *words)
{
    QByteArray result;
    for (const QByteArray &word : QByteArray(words).split(' '))
        result += word + '\n';
    return result;
}

// The layers object in state.json is keyed by the lower-case path, while messages and the file on
// disk keep the spelling of the game. The two constants must name the same file, or layer() would
// look up a key that is not there.
const QString kShared = QStringLiteral("Program/shared.txt");
const QString kSharedKey = QStringLiteral("program/shared.txt");
const QByteArray kBase = text("a b c d e");
const QByteArray kGameA = "game a\n";
const QByteArray kGameExtra = "game extra\n";

// Expected messages spell this name out, as in "мода Mod beta", so a change here has to be made in
// those strings as well.
QString nameOf(const QString &slug)
{
    return QStringLiteral("Mod ") + slug;
}

// The hash is derived from slug and version together, so "alpha" at version 1 and at version 2 get
// different digests, as do two mods at the same version.
QJsonObject catalogEntry(const QString &slug, const QString &version)
{
    return {{"version", version},
            {"game_version", "1.5.0.0"},
            {"hash", hex((slug + version).toUtf8())},
            {"name", nameOf(slug)}};
}

// A game folder with an engine on it; mods arrive through the real install and update, from
// files staged as the archive staging leaves them.
struct Game
{
    // Members are destroyed in reverse order of declaration, so the engine goes before the folder
    // it works in. Keep the folder first.
    TestGameFolder folder;
    std::unique_ptr<Mods> engine;

    // The game files are written before restart() creates the engine, so they are in place when it
    // starts. Program/a.txt and Program/extra.txt are there to be replaced by mods. keep.ini makes
    // RESOURCE/INI a folder of the game, which must outlive a mod that puts a file into it.
    Game()
    {
        folder.writeFile(kShared, kBase);
        folder.writeFile(QStringLiteral("Program/a.txt"), kGameA);
        folder.writeFile(QStringLiteral("Program/extra.txt"), kGameExtra);
        folder.writeFile(QStringLiteral("RESOURCE/INI/keep.ini"), "game keep\n");
        restart();
    }
    // The old engine is destroyed before the new one is built; a plain assignment would build the
    // second while the first was still alive on the same folder. Signal spies and connections made
    // on the old engine do not carry over, so tests set them up after the last restart they need
    // to observe.
    void restart()
    {
        engine.reset();
        engine = std::make_unique<Mods>(catalogUrl(), folder.path());
    }
    // Writes the bytes to the staging place of the mod and returns the matching records. Both are
    // needed by the engine calls: the records say what to install, the staged files supply it.
    QList<Mods::FileRecord> stage(const QString &slug, const QList<ModFile> &files) const
    {
        for (const ModFile &file : files)
            folder.writeFile(stagedOf(slug, file.record.path), file.bytes);
        return recordsOf(files);
    }
    bool install(const QString &slug, const QList<ModFile> &files) { return apply(slug, files, false); }
    bool update(const QString &slug, const QList<ModFile> &files) { return apply(slug, files, true); }
    // An install is version 1 and an update version 2, which also gives them different hashes.
    // stage() runs as an argument, so the files are on disk before the engine is entered. The
    // engine's error is printed here because callers get just a bool, and a failed QVERIFY would
    // not say why.
    bool apply(const QString &slug, const QList<ModFile> &files, bool update)
    {
        QString error;
        const QJsonObject entry = catalogEntry(slug, update ? "2" : "1");
        if (update ? ModsTestPeer::applyUpdate(*engine, slug, entry, stage(slug, files), &error)
                   : ModsTestPeer::applyInstall(*engine, slug, entry, stage(slug, files), &error))
            return true;
        qWarning() << (update ? "update" : "install") << slug << error;
        return false;
    }
    // Reads the file on disk and not the engine's memory, so the checks built on it prove what was
    // really saved.
    QJsonObject state() const { return readJson(folder, kState); }
    // A key that is missing gives an empty object, so a test on a lost layer fails in its
    // comparison of the values.
    QJsonObject layer(const QString &key) const
    {
        return state().value("layers").toObject().value(key).toObject();
    }
    // Works on a parsed copy, writes it back and restarts, so that the engine under test has
    // started from the edited file. The engine object is a new one afterwards: pointers to the
    // former one are invalid.
    void editState(const std::function<void(QJsonObject &)> &edit)
    {
        QJsonObject state = this->state();
        edit(state);
        writeJson(folder, kState, state);
        restart();
    }
};

using Setup = std::function<bool(Game &)>;
using Damage = std::function<void(Game &)>;

ModFile file(const QString &path, const QByteArray &bytes)
{
    return modFile(path, bytes);
}

// A mod that replaces a game file, adds one in folders it creates and one in a folder the game
// has; its update replaces another game file, drops two files and adds one deeper down.
bool plainMod(Game &game)
{
    // The update lists the complete new set of files. After it the mod owns Program/a.txt,
    // Program/extra.txt and New/Dir/Sub/d.txt, while b.txt and c.ini are gone. A removal therefore
    // has to restore two game files, one of them replaced first by the update, and clear folders
    // made by two different versions.
    return game.install("m",
                        {file("Program/a.txt", "m a 1\n"), file("New/Dir/b.txt", "m b 1\n"),
                         file("RESOURCE/INI/c.ini", "m c 1\n")})
        && game.update("m",
                       {file("Program/a.txt", "m a 2\n"), file("Program/extra.txt", "m extra 2\n"),
                        file("New/Dir/Sub/d.txt", "m d 2\n")});
}

// Alpha installed plainly, then beta sharing Program/shared.txt (merged), then alpha updated
// inside the layer: alpha has layered and formerly plain files, beta only layered ones.
bool layeredPair(Game &game)
{
    // The shared file goes from "A b c d e" to the merged "A b C d e", and after alpha's update to
    // "A2 b C d e". Beta spells the path program/SHARED.txt on purpose: both spellings have to
    // land in the one layer of program/shared.txt. The && chain stops at the first step that
    // fails.
    return game.install("alpha",
                        {file(kShared, text("A b c d e")), file("Program/a.txt", "alpha a\n"),
                         file("AlphaDir/x.txt", "alpha x\n")})
        && game.install("beta",
                        {file("program/SHARED.txt", text("a b C d e")),
                         file("BetaDir/Deep/y.txt", "beta y\n"), file("Program/extra.txt", "beta extra\n")})
        && game.update("alpha",
                       {file(kShared, text("A2 b c d e")), file("Program/a.txt", "alpha a 2\n"),
                        file("AlphaDir/x2.txt", "alpha x 2\n")});
}

// Operations are logged with full paths, which differ for each temporary folder. Relative ones can
// be compared with fixed lists and used in row names; the order of the operations is kept.
QStringList relativePaths(const TestGameFolder &folder, const QList<FaultInjector::Operation> &operations)
{
    QStringList paths;
    for (const FaultInjector::Operation &operation : operations)
        paths << QDir(folder.path()).relativeFilePath(operation.path);
    return paths;
}

// Files only: a failed folder removal is not reported and leaves an empty folder behind.
QMap<QString, QByteArray> filesOf(QMap<QString, QByteArray> snapshot)
{
    // A snapshot marks a folder with the value "<dir>". erase() returns the entry after the erased
    // one, so the loop advances in both branches and has no step of its own. The map is taken by
    // value, so the caller's snapshot keeps its folders.
    for (auto it = snapshot.begin(); it != snapshot.end();)
        it = it.value() == "<dir>" ? snapshot.erase(it) : it + 1;
    return snapshot;
}

// What a removal changes: the game folder, the installed mods and the layers.
struct Picture
{
    // Holds just the two members of state.json that a removal is judged by, so other content of
    // that file cannot make two pictures differ.
    QMap<QString, QByteArray> game;
    QJsonObject mods;
    QJsonObject layers;
};

// The state comes from disk, so the picture can be taken from an engine that has just failed as
// well as from a restarted one.
Picture pictureOf(const Game &game)
{
    const QJsonObject state = game.state();
    return {game.folder.snapshot(), state.value("mods").toObject(), state.value("layers").toObject()};
}

// The removal scenarios of the failure matrix, each with the mod to remove.
QString prepareRemoval(Game &game, const QString &scenario)
{
    // An empty string reports that the preparation failed; callers compare or check the slug
    // before going on. Any name other than "plain" gives the layered scenario.
    if (scenario == QLatin1String("plain")) {
        return game.install("alpha",
                            {file("Program/a.txt", "alpha a\n"), file("New/Dir/b.txt", "alpha b\n"),
                             file("RESOURCE/c.ini", "alpha c\n")})
            ? QStringLiteral("alpha")
            : QString();
    }
    // Beta goes and alpha stays, so the removal must both rewrite Program/shared.txt from the
    // merged "A b C d e" to alpha's "A b c d e" and undo beta's plain files: y.txt is deleted with
    // its folder, extra.txt gets the game's bytes back.
    return game.install("alpha", {file(kShared, text("A b c d e")), file("Program/a.txt", "alpha a\n")})
            && game.install("beta",
                            {file(kShared, text("a b C d e")), file("BetaDir/y.txt", "beta y\n"),
                             file("Program/extra.txt", "beta extra\n")})
        ? QStringLiteral("beta")
        : QString();
}

} // namespace

// Table columns travel through QVariant, which needs these types registered. The macro has to
// stand at global scope, which is why it comes after the unnamed namespace has been closed.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Damage)
Q_DECLARE_METATYPE(FileOps::Op)

class TestRemoval : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests. A slot with the suffix _data is no test itself: it
    // runs before the slot of the same name and fills its table, so the two names must stay in
    // step.
    void roundTrip_data();
    void roundTrip();
    void layeredPathFollowsRemainingOwners_data();
    void layeredPathFollowsRemainingOwners();
    void refused_data();
    void refused();
    void foldersGoDeepestFirstWhileEmpty();
    void backupWinsOverTheFlag_data();
    void backupWinsOverTheFlag();
    void removeAllOnDamagedState();
    void removeSelected_data();
    void removeSelected();
    void layeredNeighbourCheckedAgain();
    void conflictingOwnersStopTheList();
    void failureMidRemoval_data();
    void failureMidRemoval();
    void modsOverlappingFiles_data();
    void modsOverlappingFiles();
};

void TestRemoval::roundTrip_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("removals"); // one remove() each; empty: removeAll()
    QTest::addColumn<QByteArray>("sharedBetween"); // Program/shared.txt after the first removal
    QTest::addColumn<int>("removed");

    // sharedBetween is read just when there are two removals or more, so this row and the
    // removeAll() row leave it empty.
    QTest::newRow("plain mod") << Setup(plainMod) << QStringList {"m"} << QByteArray() << 1;
    // With one owner left, the file is that owner's own version and not the merge with one edit
    // taken out. Alpha stands at its update, hence "A2 b c d e"; in the next row beta is left with
    // "a b C d e".
    QTest::newRow("layered pair, later owner first")
        << Setup(layeredPair) << QStringList {"beta", "alpha"} << text("A2 b c d e") << 2;
    QTest::newRow("layered pair, first owner first")
        << Setup(layeredPair) << QStringList {"alpha", "beta"} << text("a b C d e") << 2;
    QTest::newRow("layered pair, all at once") << Setup(layeredPair) << QStringList() << QByteArray() << 2;
}

// Install, update, removal: the game folder returns to its original bytes, folders included,
// and the store keeps nothing of the mods.
void TestRemoval::roundTrip()
{
    QFETCH(Setup, setup);
    QFETCH(QStringList, removals);
    QFETCH(QByteArray, sharedBetween);
    QFETCH(int, removed);

    Game game;
    // Taken before the setup, so it holds the untouched game. The inequality checked after the
    // setup guards against a setup that changed nothing, for which the final comparison would pass
    // without proving anything.
    const auto original = game.folder.snapshot();
    QVERIFY(setup(game));
    QVERIFY(game.folder.snapshot() != original);
    QSignalSpy changed(game.engine.get(), &Mods::installedChanged);

    QString error;
    if (removals.isEmpty()) {
        QVERIFY2(game.engine->removeAll(&error), qPrintable(error));
    } else {
        for (int i = 0; i < removals.size(); ++i) {
            QVERIFY2(game.engine->remove(removals.at(i), &error), qPrintable(error));
            QVERIFY(!game.engine->isInstalled(removals.at(i)));
            QVERIFY(!game.folder.exists(kJournal));
            // Between two removals the layer must already be consistent by itself: one owner, the
            // resolution "single" and a digest of the bytes that now lie in the game folder. The
            // last removal is left out, since no layer remains after it.
            if (i == 0 && removals.size() > 1) {
                // The layer passes to the one owner left.
                QCOMPARE(game.folder.readFile(kShared), sharedBetween);
                const QJsonObject layer = game.layer(kSharedKey);
                QCOMPARE(layer.value("slugs").toArray(), QJsonArray {removals.at(1)});
                QCOMPARE(layer.value("resolution").toString(), QStringLiteral("single"));
                QCOMPARE(layer.value("effective_hash").toString(), hex(sharedBetween));
            }
        }
    }
    // There is one signal per removed mod, also when removeAll() takes both in one call: the last
    // row expects 2.
    QCOMPARE(changed.count(), removed);

    const auto now = game.folder.snapshot();
    QVERIFY2(now == original, qPrintable(describeSnapshotDifference(original, now)));
    const QJsonObject state = game.state();
    QCOMPARE(state.value("mods").toObject(), QJsonObject());
    QCOMPARE(state.value("layers").toObject(), QJsonObject());
    // The store is checked apart from the game files. Backups and stored versions must be gone
    // with the last mod that needed them, and the state must still be valid and merely empty.
    QVERIFY(game.folder.snapshotOf(".zel-mods/backups").isEmpty());
    QVERIFY(game.folder.snapshotOf(".zel-mods/objects").isEmpty());
    QVERIFY(game.engine->isStateValid());
}

void TestRemoval::layeredPathFollowsRemainingOwners_data()
{
    // Program/shared.txt of the owners m0, m1, ... in install order.
    QTest::addColumn<QByteArrayList>("versions");
    QTest::addColumn<int>("leaving");
    // Expected bytes of the shared file after the removal; the test derives the expected
    // effective_hash from them too.
    QTest::addColumn<QByteArray>("effective");
    QTest::addColumn<QString>("resolution");

    // Each edits one line of the base.
    const QByteArray first = text("A b c d e");
    const QByteArray third = text("a b C d e");
    const QByteArray fifth = text("a b c d E");
    // Installed together, the two give "A b C d e". When m1 leaves, m0's version returns
    // unchanged, so a single owner needs no merge.
    QTest::newRow("two differing, the later leaves")
        << QByteArrayList {first, third} << 1 << first << "single";
    QTest::newRow("two differing, the earlier leaves")
        << QByteArrayList {first, third} << 0 << third << "single";
    QTest::newRow("three differing, the middle leaves")
        << QByteArrayList {first, third, fifth} << 1 << text("A b c d E") << "merged";
    // Equal versions are a case of their own: m1 and m2 still share the path, but the file is
    // simply their common version, so the resolution is "identical" and not "merged".
    QTest::newRow("two equal remain") << QByteArrayList {first, third, third} << 0 << third << "identical";
    // The file does not change here, yet the record must: one of two equal owners goes and the
    // resolution becomes "single".
    QTest::newRow("two equal, one leaves") << QByteArrayList {first, first} << 0 << first << "single";
}

void TestRemoval::layeredPathFollowsRemainingOwners()
{
    QFETCH(QByteArrayList, versions);
    QFETCH(int, leaving);
    QFETCH(QByteArray, effective);
    QFETCH(QString, resolution);

    Game game;
    QStringList owners;
    for (int i = 0; i < versions.size(); ++i) {
        owners << QStringLiteral("m%1").arg(i);
        QVERIFY(game.install(owners.last(), {file(kShared, versions.at(i))}));
    }
    QSignalSpy changed(game.engine.get(), &Mods::installedChanged);

    QString error;
    // takeAt() hands the leaving mod to remove() and drops it from the list in one go, so from
    // here on owners holds exactly the mods expected to remain, in install order.
    QVERIFY2(game.engine->remove(owners.takeAt(leaving), &error), qPrintable(error));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(game.folder.readFile(kShared), effective);
    const QJsonObject layer = game.layer(kSharedKey);
    QCOMPARE(layer.value("slugs").toArray(), QJsonArray::fromStringList(owners));
    QCOMPARE(layer.value("resolution").toString(), resolution);
    QCOMPARE(layer.value("effective_hash").toString(), hex(effective));
    // The base is the game's own version and must stay the same whoever owns the path; the last
    // removal needs it to restore the game file.
    QCOMPARE(layer.value("base_hash").toString(), hex(kBase));
    QCOMPARE(game.engine->installedSlugs(), owners);
}

void TestRemoval::refused_data()
{
    QTest::addColumn<bool>("layered"); // plain: alpha alone; layered: beta, merged with alpha
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QString>("message");

    const QString unavailable = QStringLiteral("Мод не установлен или операции с модами недоступны");
    const QString changed = QStringLiteral("Файл %1 изменён после установки. Восстановление остановлено");
    // These helpers do not damage anything yet. They build functions that refused() runs later,
    // when this data function has returned, so the arguments are captured by value; references to
    // them would dangle.
    const auto write = [](const QString &path, const QByteArray &bytes) {
        return Damage([=](Game &game) { game.folder.writeFile(path, bytes); });
    };
    const auto erase = [](const QString &path) {
        return Damage([=](Game &game) { removeFile(game.folder, path); });
    };
    // Qt's JSON classes return copies, so the edited layer has to be inserted into the layers and
    // those into the state, or the edit would be lost. The same holds for the file records in the
    // next helper.
    const auto editLayer = [](const std::function<void(QJsonObject &)> &edit) {
        return Damage([=](Game &game) {
            game.editState([&](QJsonObject &state) {
                QJsonObject layers = state.value("layers").toObject();
                QJsonObject layer = layers.value(kSharedKey).toObject();
                edit(layer);
                layers.insert(kSharedKey, layer);
                state.insert("layers", layers);
            });
        });
    };
    // The edits address records by index, following the order of alpha's files in refused(): 0 is
    // Program/shared.txt, 1 is New/b.txt and 2 is Program/a.txt. Reordering that list would damage
    // the wrong record.
    const auto editAlphaFiles = [](const std::function<void(QJsonArray &)> &edit) {
        return Damage([=](Game &game) {
            game.editState([&](QJsonObject &state) {
                QJsonObject mods = state.value("mods").toObject();
                QJsonObject alpha = mods.value("alpha").toObject();
                QJsonArray files = alpha.value("files").toArray();
                edit(files);
                alpha.insert("files", files);
                mods.insert("alpha", alpha);
                state.insert("mods", mods);
            });
        });
    };

    QTest::newRow("busy") << false << Damage([](Game &game) { ModsTestPeer::setBusy(*game.engine, true); })
                          << unavailable;
    QTest::newRow("suspended") << false
                               << Damage([](Game &game) { game.engine->setOperationsSuspended(true); })
                               << unavailable;
    QTest::newRow("state invalid") << false << Damage([](Game &game) {
        ModsTestPeer::markStateInvalid(*game.engine, QStringLiteral("invalid for the test"));
    }) << unavailable;
    // The state stays readable and just lists no mods, unlike the row before it, yet the user gets
    // the same message.
    QTest::newRow("not installed") << false << Damage([](Game &game) {
        game.editState([](QJsonObject &state) { state.insert("mods", QJsonObject()); });
    }) << unavailable;
    QTest::newRow("no file list") << false << editAlphaFiles([](QJsonArray &files) { files = QJsonArray(); })
                                  << QStringLiteral("Нет списка файлов установленного мода");
    // Points the record of New/b.txt outside the game folder. The removal has to stop at the path
    // itself, before it touches a file there.
    QTest::newRow("path leaving the game folder") << false << editAlphaFiles([](QJsonArray &files) {
        QJsonObject record = files.at(1).toObject();
        record.insert("path", "../outside.txt");
        files[1] = record;
    }) << QStringLiteral("Недопустимый путь в моде: ../outside.txt");
    QTest::newRow("file edited") << false << write("New/b.txt", "edited\n") << changed.arg("New/b.txt");
    QTest::newRow("file deleted") << false << erase("New/b.txt") << changed.arg("New/b.txt");
    QTest::newRow("replaced file edited")
        << false << write("Program/a.txt", "edited\n") << changed.arg("Program/a.txt");
    QTest::newRow("backup damaged") << false << write(backupOf("alpha", "Program/a.txt"), "damaged\n")
                                    << QStringLiteral("Резервная копия файла Program/a.txt повреждена");
    QTest::newRow("backup missing") << false << erase(backupOf("alpha", "Program/a.txt"))
                                    << QStringLiteral("Резервная копия файла Program/a.txt повреждена");
    // The record still says that the game had this file, but holds no digest to check a backup
    // against. A missing backup must be refused even so, since there is nothing to restore the
    // file from.
    QTest::newRow("backup missing, no digest recorded") << false << Damage([=](Game &game) {
        erase(backupOf("alpha", "Program/a.txt"))(game);
        editAlphaFiles([](QJsonArray &files) {
            QJsonObject record = files.at(2).toObject();
            record.insert("original_hash", "");
            files[2] = record;
        })(game);
    }) << QStringLiteral("Резервная копия файла Program/a.txt повреждена");

    // A second record of a path would undo what the first restored: the game file would go.
    const auto recordTwice = [=](const QString &spelling) {
        // The extra record is a copy of the one for Program/a.txt, turned into that of a file the
        // mod brought itself: no original and no digest. Taken alone it would mean that the file
        // is to be deleted.
        return editAlphaFiles([=](QJsonArray &files) {
            QJsonObject record = files.at(2).toObject();
            record.insert("path", spelling);
            record.insert("original", false);
            record.insert("original_hash", "");
            files.append(record);
        });
    };
    QTest::newRow("one path recorded twice") << false << recordTwice("Program/a.txt")
                                             << QStringLiteral("Повреждена запись файла мода: Program/a.txt");
    // PROGRAM/A.TXT and Program/a.txt are one file for the engine, so the repeat must be found
    // regardless of letter case. The message quotes the spelling of the second record.
    QTest::newRow("one path recorded twice, in another letter case")
        << false << recordTwice("PROGRAM/A.TXT")
        << QStringLiteral("Повреждена запись файла мода: PROGRAM/A.TXT");
    // With the flag cleared the record asks for a deletion, but a backup of the path exists, so
    // the game had a file there. As that backup is damaged, the removal has to stop and not delete
    // the file.
    QTest::newRow("backup kept, flag cleared, backup damaged") << false << Damage([=](Game &game) {
        write(backupOf("alpha", "Program/a.txt"), "damaged\n")(game);
        editAlphaFiles([](QJsonArray &files) {
            QJsonObject record = files.at(2).toObject();
            record.insert("original", false);
            files[2] = record;
        })(game);
    }) << QStringLiteral("Резервная копия файла Program/a.txt повреждена");

    QTest::newRow("layered file edited") << true << write(kShared, "edited\n") << changed.arg(kShared);
    // The layer stays under the key program/shared.txt while its path names another file. Key and
    // path must agree, or the removal would write to a file that the mod does not own.
    QTest::newRow("layer of another path")
        << true << editLayer([](QJsonObject &layer) { layer.insert("path", "Other/shared.txt"); })
        << QStringLiteral("Повреждена запись файла мода: Program/shared.txt");
    // Beta's record has the shared file but the layer lists alpha alone, so the two disagree on
    // who owns it. The next row empties the list altogether.
    QTest::newRow("owners without the mod")
        << true << editLayer([](QJsonObject &layer) { layer.insert("slugs", QJsonArray {"alpha"}); })
        << QStringLiteral("Повреждён список владельцев файла Program/shared.txt");
    QTest::newRow("no owners") << true
                               << editLayer([](QJsonObject &layer) { layer.insert("slugs", QJsonArray()); })
                               << QStringLiteral("Повреждён список владельцев файла Program/shared.txt");
    QTest::newRow("merged version damaged")
        << true << write(objectOf(text("A b C d e")), "damaged\n")
        << QStringLiteral("Повреждена сохранённая итоговая версия файла Program/shared.txt");
    QTest::newRow("base damaged") << true << write(objectOf(kBase), "damaged\n")
                                  << QStringLiteral("Резервная копия файла Program/shared.txt повреждена");
    // Alpha's version is what the file becomes once beta is gone, so it has to be intact before
    // anything is changed.
    QTest::newRow("other owner's version damaged")
        << true << write(objectOf(text("A b c d e")), "damaged\n")
        << QStringLiteral("Повреждена сохранённая версия файла Program/shared.txt мода Mod alpha");
    // Beta's version would not be needed for the result, but its loss still refuses the removal:
    // the stored versions of the leaving mod are checked as well.
    QTest::newRow("own version missing")
        << true << erase(objectOf(text("a b C d e")))
        << QStringLiteral("Повреждена сохранённая версия файла Program/shared.txt мода Mod beta");
    // Gamma is listed as an owner but has no mod record, so no name can be looked up and the
    // message falls back to the bare slug, where the rows above show "Mod alpha" and "Mod beta".
    QTest::newRow("owner without a record") << true << editLayer([](QJsonObject &layer) {
        layer.insert("slugs", QJsonArray {"alpha", "beta", "gamma"});
    }) << QStringLiteral("Повреждена сохранённая версия файла Program/shared.txt мода gamma");
}

// A removal that cannot restore exactly what it should is refused before anything changes:
// game folder and store as they were, no journal, no signal, the mod still installed.
void TestRemoval::refused()
{
    QFETCH(bool, layered);
    QFETCH(Damage, damage);
    QFETCH(QString, message);

    Game game;
    // The order of these files is what the index-based edits in refused_data() rely on.
    QVERIFY(game.install("alpha",
                         {file(kShared, text("A b c d e")), file("New/b.txt", "alpha b\n"),
                          file("Program/a.txt", "alpha a\n")}));
    if (layered)
        QVERIFY(game.install("beta", {file(kShared, text("a b C d e")), file("BetaDir/y.txt", "beta y\n")}));
    const QString slug = layered ? QStringLiteral("beta") : QStringLiteral("alpha");
    // Damage that edits the state restarts the engine, so the spy and the values to compare with
    // are taken after it. Earlier ones would belong to an engine that no longer exists.
    damage(game);
    const bool validBefore = game.engine->isStateValid();
    const QStringList installedBefore = game.engine->installedSlugs();
    // Everything takes in the store as well, so a leftover journal or a rewritten state.json would
    // show up in the comparison.
    const auto before = game.folder.snapshot(TestGameFolder::Everything);
    QSignalSpy changed(game.engine.get(), &Mods::installedChanged);

    QString error;
    QVERIFY(!ModsTestPeer::validateRemoval(*game.engine, slug, &error));
    QCOMPARE(error, message);
    // Cleared so that the second comparison sees what remove() reports and not the text left by
    // validateRemoval(). Both must give the same message.
    error.clear();
    QVERIFY(!game.engine->remove(slug, &error));
    QCOMPARE(error, message);
    const auto after = game.folder.snapshot(TestGameFolder::Everything);
    QVERIFY2(after == before, qPrintable(describeSnapshotDifference(before, after)));
    QCOMPARE(changed.count(), 0);
    // Compared with the value from before and not with true, because one row starts from a state
    // already marked invalid. A refusal must not change it either way.
    QCOMPARE(game.engine->isStateValid(), validBefore);
    QCOMPARE(game.engine->installedSlugs(), installedBefore);
}

void TestRemoval::backupWinsOverTheFlag_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QJsonValue>("flag");
    // Three operations with three forms of the flag give nine rows, since removal of one mod, of
    // all mods and for repair must each honour the backup.
    for (const char *operation : {"remove", "removeAll", "repair"}) {
        // The text "true" is a JSON string and not a boolean. In the last form of the flag,
        // Undefined stands for a member that is absent.
        QTest::addRow("%s, \"true\" as text", operation) << QString(operation) << QJsonValue("true");
        QTest::addRow("%s, false", operation) << QString(operation) << QJsonValue(false);
        QTest::addRow("%s, missing", operation) << QString(operation) << QJsonValue(QJsonValue::Undefined);
    }
}

// A hand-edited record that no longer says the game had a file at a path: the mod's backup of
// that path still says so, and the game file comes back from it instead of being deleted.
void TestRemoval::backupWinsOverTheFlag()
{
    QFETCH(QString, operation);
    QFETCH(QJsonValue, flag);
    Game game;
    const auto pristine = game.folder.snapshot();
    QVERIFY(game.install("alpha", {file("Program/a.txt", "alpha a\n"), file("New/b.txt", "alpha b\n")}));
    game.editState([&](QJsonObject &state) {
        QJsonObject mods = state.value("mods").toObject();
        QJsonObject alpha = mods.value("alpha").toObject();
        QJsonArray files = alpha.value("files").toArray();
        QJsonObject record = files.at(0).toObject();
        // Makes sure that the first record is the replaced game file. Editing the record of
        // New/b.txt would prove nothing, as that file has no backup.
        QCOMPARE(record.value("path").toString(), QStringLiteral("Program/a.txt"));
        if (flag.isUndefined())
            record.remove("original");
        else
            record.insert("original", flag);
        files[0] = record;
        alpha.insert("files", files);
        mods.insert("alpha", alpha);
        state.insert("mods", mods);
    });

    QString error;
    const bool removed = operation == QLatin1String("remove") ? game.engine->remove("alpha", &error)
        : operation == QLatin1String("removeAll")             ? game.engine->removeAll(&error)
                                                              : game.engine->removeAllForRepair(&error);
    QVERIFY2(removed, qPrintable(error));
    QCOMPARE(game.folder.readFile("Program/a.txt"), kGameA);
    // Covers the other half of the removal: New/b.txt, which has no backup, must be deleted
    // together with the folder New.
    const auto after = game.folder.snapshot();
    QVERIFY2(after == pristine, qPrintable(describeSnapshotDifference(pristine, after)));
    QVERIFY(game.engine->installedSlugs().isEmpty());
}

// A state that could not be read lists no mod; removing "all of them" must not pass for done.
void TestRemoval::removeAllOnDamagedState()
{
    Game game;
    QVERIFY(game.install("alpha", {file("Program/a.txt", "alpha a\n")}));
    // This parses as JSON, but it is an array where the state has to be an object. The restart
    // that follows makes the engine read it.
    QVERIFY(game.folder.writeFile(kState, "[]"));
    game.restart();
    QVERIFY(!game.engine->isStateValid());
    const auto before = game.folder.snapshot(TestGameFolder::Everything);
    QSignalSpy changed(game.engine.get(), &Mods::installedChanged);
    QString error;
    QVERIFY(!game.engine->removeAll(&error));
    QCOMPARE(error, QStringLiteral("Повреждён файл состояния модов"));
    QCOMPARE(changed.count(), 0);
    const auto after = game.folder.snapshot(TestGameFolder::Everything);
    QVERIFY2(after == before, qPrintable(describeSnapshotDifference(before, after)));
}

// a/b/c.txt made the folders a and a/b; the player has put a file into a since.
void TestRemoval::foldersGoDeepestFirstWhileEmpty()
{
    Game game;
    QVERIFY(game.install("m", {file("a/b/c.txt", "c\n")}));
    // The folders are recorded from the outside in, so the removal has to walk the list backwards:
    // a cannot be empty as long as a/b exists.
    QCOMPARE(ModsTestPeer::installedFiles(*game.engine, "m").constFirst().created_dirs,
             (QStringList {"a", "a/b"}));
    QVERIFY(game.folder.writeFile("a/player.txt", "mine\n"));

    FaultInjector faults;
    // No failure is set up here; the injector serves to record the folder removals and their
    // order.
    faults.setFilter([](FileOps::Op op, const QString &) { return op == FileOps::Op::RemoveDir; });
    QString error;
    QVERIFY2(game.engine->remove("m", &error), qPrintable(error));
    // Removal of a is tried as well, although the player's file is in it. The attempt fails
    // because the folder is not empty, and that does not make remove() fail.
    QCOMPARE(relativePaths(game.folder, faults.log()), (QStringList {"a/b", "a"}));
    QVERIFY(!game.folder.exists("a/b"));
    QCOMPARE(game.folder.readFile("a/player.txt"), QByteArray("mine\n"));
}

void TestRemoval::removeSelected_data()
{
    QTest::addColumn<QStringList>("slugs");
    QTest::addColumn<QString>("edited"); // a mod whose file the player changed; empty: none
    QTest::addColumn<bool>("suspended");
    QTest::addColumn<QString>("message"); // empty: success
    QTest::addColumn<QList<QStringList>>("emissions"); // the installed mods at each installedChanged

    const QString unavailable = QStringLiteral("Мод не установлен или операции с модами недоступны");
    // Beta goes first and its repeat is ignored, so there are two signals: alpha and gamma are
    // left after the first, gamma after the second.
    QTest::newRow("repeats dropped, order kept")
        << QStringList {"beta", "alpha", "beta"} << QString() << false << QString()
        << QList<QStringList> {{"alpha", "gamma"}, {"gamma"}};
    // Alpha comes first and could be removed, but beta's edited file is found while the list is
    // checked, before the first removal. So no signal is expected.
    QTest::newRow("a later refusal keeps the whole list")
        << QStringList {"alpha", "beta"} << "beta" << false
        << QStringLiteral("Файл Program/beta.txt изменён после установки. Восстановление остановлено")
        << QList<QStringList>();
    QTest::newRow("a mod not installed")
        << QStringList {"alpha", "zeta"} << QString() << false << unavailable << QList<QStringList>();
    // Slugs are compared exactly, unlike paths. "Alpha" is no repeat of "alpha" but an unknown
    // mod, and it refuses the whole list.
    QTest::newRow("repeats differ in case")
        << QStringList {"alpha", "Alpha"} << QString() << false << unavailable << QList<QStringList>();
    QTest::newRow("suspended") << QStringList {"alpha"} << QString() << true << unavailable
                               << QList<QStringList>();
    // Nothing to remove counts as success, without a signal or a change on disk.
    QTest::newRow("empty list") << QStringList() << QString() << false << QString() << QList<QStringList>();
}

void TestRemoval::removeSelected()
{
    QFETCH(QStringList, slugs);
    QFETCH(QString, edited);
    QFETCH(bool, suspended);
    QFETCH(QString, message);
    QFETCH(QList<QStringList>, emissions);

    Game game;
    for (const QString &slug : QStringList {"alpha", "beta", "gamma"})
        QVERIFY(game.install(slug, {file(QStringLiteral("Program/%1.txt").arg(slug), slug.toUtf8())}));
    if (!edited.isEmpty())
        QVERIFY(game.folder.writeFile(QStringLiteral("Program/%1.txt").arg(edited), "edited"));
    // Set after the installs and the edit, so that it affects nothing but the removal.
    game.engine->setOperationsSuspended(suspended);
    const auto before = game.folder.snapshot(TestGameFolder::Everything);
    QList<QStringList> seen;
    // The list is read inside the handler, which proves that the engine has already dropped the
    // mod when it sends the signal. A count alone would not show that.
    connect(game.engine.get(), &Mods::installedChanged, this, [&] { seen << game.engine->installedSlugs(); });

    QString error;
    QCOMPARE(game.engine->removeSelected(slugs, &error), message.isEmpty());
    QCOMPARE(error, message);
    QCOMPARE(seen, emissions);
    if (emissions.isEmpty()) {
        const auto after = game.folder.snapshot(TestGameFolder::Everything);
        QVERIFY2(after == before, qPrintable(describeSnapshotDifference(before, after)));
    }
    // A mod and its file go together: the file is there exactly when the mod is still installed,
    // for finished and refused lists alike.
    for (const QString &slug : QStringList {"alpha", "beta", "gamma"}) {
        const bool kept = game.engine->isInstalled(slug);
        QCOMPARE(game.folder.exists(QStringLiteral("Program/%1.txt").arg(slug)), kept);
    }
}

// Every listed mod is checked before the first one goes; a later mod that shares a path with
// one removed before it is checked again, since that removal gave it the path. Here the player's
// edit lands on the shared file after alpha left and before beta goes: beta stays, the edit too.
void TestRemoval::layeredNeighbourCheckedAgain()
{
    Game game;
    QCOMPARE(prepareRemoval(game, "layered"), QStringLiteral("beta"));
    // Gamma shares no path with the others. Placed between alpha and beta in the list, it shows
    // that beta's new check is still due after an unrelated removal.
    QVERIFY(game.install("gamma", {file("Program/gamma.txt", "gamma\n")}));
    FaultInjector faults;
    // With this filter the injector counts just the writes of state.json, one per mod removed. The
    // first one is alpha's, at which point the shared file has already passed to beta, so the edit
    // lands on beta's version.
    faults.setFilter([&](FileOps::Op op, const QString &path) {
        return op == FileOps::Op::Write && path.endsWith(QLatin1String("/state.json"));
    });
    faults.callAt(1, [&] { QVERIFY(game.folder.writeFile(kShared, "edited\n")); });

    QString error;
    QVERIFY(!game.engine->removeSelected({"alpha", "gamma", "beta"}, &error));
    QCOMPARE(error,
             QStringLiteral("Файл %1 изменён после установки. Восстановление остановлено").arg(kShared));
    // Alpha and gamma each saved the state once. A third write would mean that beta's removal had
    // got as far as changing it.
    QCOMPARE(faults.count(), 2);
    QCOMPARE(game.engine->installedSlugs(), QStringList {"beta"});
    QVERIFY(!game.folder.exists("Program/gamma.txt"));
    QVERIFY(game.folder.exists("BetaDir/y.txt"));
    QCOMPARE(game.folder.readFile(kShared), QByteArray("edited\n"));
    QVERIFY(!game.folder.exists(kJournal));
    QVERIFY(game.engine->isStateValid());
}

// Three owners of one path that only a compatibility patch for all three brought together:
// without alpha, beta's and gamma's versions clash and no patch fits them. Removing delta and
// then alpha stops at alpha; delta, removed before, stays removed.
void TestRemoval::conflictingOwnersStopTheList()
{
    Game game;
    const QByteArray alpha = text("a X c d e"), beta = text("a Y c d e"), gamma = text("a Z c d e");
    const auto patch = [&](const QString &slug, const QStringList &owners, const QByteArrayList &inputs,
                           const QByteArray &output) {
        // Each input ties an owner to the digest of its version, so a patch fits one exact set of
        // owners and versions. That is why fix-abc is no help once alpha is gone.
        QJsonArray inputList;
        for (int i = 0; i < owners.size(); ++i)
            inputList.append(QJsonObject {{"slug", owners.at(i)}, {"sha256", hex(inputs.at(i))}});
        const QJsonObject resolve {{"path", kShared},
                                   {"base_sha256", hex(kBase)},
                                   {"inputs", inputList},
                                   {"output_sha256", hex(output)}};
        return QJsonObject {{"slug", slug},
                            {"category", "compatibility_patch"},
                            {"name", slug},
                            {"requires", QJsonArray()},
                            {"resolves", QJsonArray {resolve}}};
    };
    const auto installPatched = [&](const QString &slug, const QByteArray &version, const QJsonObject &fix,
                                    const QByteArray &output) {
        // The mod and its patch are staged separately, each under its own slug. The patch brings
        // the finished shared file, whose digest must be the output_sha256 it declares.
        const QList<ModFile> fixFiles {file(kShared, output)};
        QString error;
        const bool ok = ModsTestPeer::applyLayeredChange(
            *game.engine, slug, catalogEntry(slug, "1"), game.stage(slug, {file(kShared, version)}),
            ModOperation::Install, &error, fix, game.stage(fix.value("slug").toString(), fixFiles));
        if (!ok)
            qWarning() << error;
        return ok;
    };
    QVERIFY(game.install("alpha", {file(kShared, alpha)}));
    QVERIFY(installPatched("beta", beta,
                           patch("fix-ab", {"alpha", "beta"}, {alpha, beta}, text("a XY c d e")),
                           text("a XY c d e")));
    const QByteArray all = text("a XYZ c d e");
    // The third owner makes fix-ab unfit, so gamma comes with a patch for all three, and the
    // shared file becomes "a XYZ c d e".
    QVERIFY(installPatched("gamma", gamma,
                           patch("fix-abc", {"alpha", "beta", "gamma"}, {alpha, beta, gamma}, all), all));
    QVERIFY(game.install("delta", {file("Program/delta.txt", "delta\n")}));
    QCOMPARE(game.folder.readFile(kShared), all);
    const QJsonObject layersBefore = game.state().value("layers").toObject();
    QSignalSpy changed(game.engine.get(), &Mods::installedChanged);

    QString error;
    QVERIFY(!game.engine->removeSelected({"delta", "alpha"}, &error));
    QCOMPARE(error,
             QStringLiteral("Правки файла Program/shared.txt пересекаются с модами «Mod beta», «Mod gamma». "
                            "Совместная установка невозможна без патча совместимости."));
    // The refusal also leaves the path on record as conflicting, under its lower-case key.
    QCOMPARE(ModsTestPeer::conflictPaths(*game.engine), QSet<QString> {kSharedKey});
    // The single signal is delta's. Alpha's removal was refused before it changed the shared file
    // or the layers, as the checks below show.
    QCOMPARE(changed.count(), 1);
    QVERIFY(!game.engine->isInstalled("delta"));
    QVERIFY(!game.folder.exists("Program/delta.txt"));
    // The patches are not listed among the installed mods, although the shared file still holds
    // the result of fix-abc.
    QCOMPARE(game.engine->installedSlugs(), (QStringList {"alpha", "beta", "gamma"}));
    QCOMPARE(game.folder.readFile(kShared), all);
    QCOMPARE(game.state().value("layers").toObject(), layersBefore);
    QVERIFY(!game.folder.exists(kJournal));
    QVERIFY(game.engine->isStateValid());
}

void TestRemoval::failureMidRemoval_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("failing");
    QTest::addColumn<FileOps::Op>("op");

    // A trial removal of each scenario logs its file operations, and each of them becomes a row.
    // The table thus follows the engine when its steps change, as long as a removal takes the same
    // steps in the same order on every run.
    for (const QString &scenario : QStringList {"plain", "layered"}) {
        Game game;
        const QString slug = prepareRemoval(game, scenario);
        QVERIFY(!slug.isEmpty());
        // Created after the preparation, so the installs are not counted and operation 1 is the
        // first one of the removal.
        FaultInjector faults;
        QString error;
        QVERIFY2(game.engine->remove(slug, &error), qPrintable(error));
        const QStringList paths = relativePaths(game.folder, faults.log());
        // Operations are numbered from 1, as failAt() expects them, while the log is indexed from
        // 0.
        for (int n = 1; n <= faults.count(); ++n) {
            const FileOps::Op op = faults.log().at(n - 1).op;
            QTest::addRow("%s %d: %s %s", qPrintable(scenario), n, FileOps::opName(op),
                          qPrintable(paths.at(n - 1)))
                << scenario << n << op;
        }
    }
}

// Each file operation of a removal fails in turn. A failure before the journal changes
// nothing; the layered removal undoes itself; a plain removal that fails after its journal
// leaves the state invalid with its message, and the next start finishes it. After a restart
// the game folder and state.json hold either the mod or nothing of it.
void TestRemoval::failureMidRemoval()
{
    QFETCH(QString, scenario);
    QFETCH(int, failing);
    QFETCH(FileOps::Op, op);

    // Shows how the folder and the state look after a removal without failures; the interrupted
    // one must end there or at its starting point.
    Game reference;
    const QString slug = prepareRemoval(reference, scenario);
    QVERIFY(reference.engine->remove(slug));
    const Picture removed = pictureOf(reference);

    Game game;
    QCOMPARE(prepareRemoval(game, scenario), slug);
    const Picture before = pictureOf(game);
    QString error;
    bool ok = false;
    {
        // The block ends the injector before the restart below, so the recovery runs without
        // injected faults. One recorded failure proves that the removal really reached the
        // operation this row is about.
        FaultInjector faults;
        faults.failAt(failing);
        ok = game.engine->remove(slug, &error);
        QCOMPARE(faults.failures(), 1);
    }
    const bool journalLeft = game.folder.exists(kJournal);
    // Success is possible in spite of the failed operation: a folder that cannot be removed, for
    // example, is not reported. In that case no journal may be left.
    if (ok) {
        QVERIFY(!journalLeft);
    } else {
        QVERIFY(!error.isEmpty());
        // A failed removal has two valid ends: without a journal everything was undone or not yet
        // begun and the state stays valid, with a journal the state is invalid until the next
        // start.
        QCOMPARE(game.engine->isStateValid(), !journalLeft);
        if (journalLeft)
            QCOMPARE(game.engine->stateError(), error);
    }

    game.restart();
    QVERIFY2(game.engine->isStateValid(), qPrintable(game.engine->stateError()));
    QVERIFY(!game.folder.exists(kJournal));
    // A journal left behind means that the restart completes the removal. So a failure before the
    // journal expects the picture from before, and one after it expects the same picture as a
    // success.
    const bool gone = ok || journalLeft;
    QCOMPARE(game.engine->isInstalled(slug), !gone);
    const Picture expected = gone ? removed : before;
    const Picture now = pictureOf(game);
    // When the failed operation was a folder removal, an empty folder may remain, so folders are
    // taken out of both sides. For the other operations they must match too.
    const auto compared = op == FileOps::Op::RemoveDir ? filesOf(now.game) : now.game;
    const auto wanted = op == FileOps::Op::RemoveDir ? filesOf(expected.game) : expected.game;
    QVERIFY2(compared == wanted, qPrintable(describeSnapshotDifference(wanted, compared)));
    QCOMPARE(now.mods, expected.mods);
    QCOMPARE(now.layers, expected.layers);
    // The mod's backups must be gone after a completed removal, except where the failed operation
    // was itself the removal of a folder tree and may have left them behind.
    if (gone && op != FileOps::Op::RemoveTree)
        QVERIFY(!game.folder.exists(managedFolder("backups", slug)));
}

void TestRemoval::modsOverlappingFiles_data()
{
    // The rows refer to four mods installed by the test: alpha has Program/Textures/sea.dds and
    // Program/x.txt, gamma has a file in Program/Textures/Ships, delta one in Program/TexturesOld
    // and beta one in RESOURCE/INI.
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("equal path") << QStringList {"Program/x.txt"} << QStringList {"alpha"};
    QTest::newRow("equal path in other letter case")
        << QStringList {"program/X.TXT"} << QStringList {"alpha"};
    // Letter case is ignored beyond ASCII as well: КАРТА.INI has to find Карта.ini.
    QTest::newRow("Cyrillic letter case") << QStringList {"resource/ini/КАРТА.INI"} << QStringList {"beta"};
    QTest::newRow("backslashes") << QStringList {"RESOURCE\\INI\\Карта.ini"} << QStringList {"beta"};
    // A folder stands for whatever lies below it, at any depth. Delta is not expected, because
    // TexturesOld merely begins with the same letters.
    QTest::newRow("folder holding files")
        << QStringList {"PROGRAM\\Textures"} << QStringList {"alpha", "gamma"};
    QTest::newRow("folder at the top") << QStringList {"program"} << QStringList {"alpha", "delta", "gamma"};
    // The overlap works in both directions: a path below x.txt would need a folder where alpha has
    // a file.
    QTest::newRow("path inside a mod's file") << QStringList {"Program/x.txt/y"} << QStringList {"alpha"};
    // Names are compared as whole path parts, so a shorter or longer name beside a mod's file is
    // no overlap.
    QTest::newRow("name prefixes are no folders")
        << QStringList {"Program/Tex", "Program/x.tx", "Program/x.txt.bak"} << QStringList();
    // The separator at the end is not trimmed, so this does not find the folder that
    // "Program/Textures" would.
    QTest::newRow("trailing separator as written") << QStringList {"Program/Textures/"} << QStringList();
    // The result is sorted by slug and follows neither the order of the paths nor that of the
    // installs. Alpha is found through two spellings of one path and still appears once.
    QTest::newRow("key order, each mod once")
        << QStringList {"Program/Textures/Ships/hull.dds", "RESOURCE/INI/Карта.ini",
                        "Program/Textures/sea.dds", "program/textures/SEA.dds"}
        << QStringList {"alpha", "beta", "gamma"};
    QTest::newRow("nothing of a mod") << QStringList {"Program/other.txt", "engine.ini"} << QStringList();
    // An empty path is no name for the whole game folder and matches no mod.
    QTest::newRow("empty path") << QStringList {""} << QStringList();
    QTest::newRow("no paths") << QStringList() << QStringList();
}

void TestRemoval::modsOverlappingFiles()
{
    QFETCH(QStringList, paths);
    QFETCH(QStringList, expected);

    Game game;
    // Gamma is installed first and beta last, so a result in install order would fail the rows
    // that expect more than one mod.
    QVERIFY(game.install("gamma", {file("Program/Textures/Ships/hull.dds", "hull\n")}));
    QVERIFY(game.install("alpha", {file("Program/Textures/sea.dds", "sea\n"), file("Program/x.txt", "x\n")}));
    QVERIFY(game.install("delta", {file("Program/TexturesOld/a.dds", "old\n")}));
    QVERIFY(game.install("beta", {file("RESOURCE/INI/Карта.ini", "map\n")}));
    // The question comes while operations are suspended for the game update.
    game.engine->setOperationsSuspended(true);
    QCOMPARE(game.engine->modsOverlappingFiles(paths), expected);
}

// Runs the tests with a QCoreApplication, without a GUI. The moc file has to be included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRemoval)
#include "tst_removal.moc"
