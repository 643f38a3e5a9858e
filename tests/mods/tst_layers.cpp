/*
 * Runs single layered changes of the mod engine through ModsTestPeer::applyLayeredChange, on a
 * game folder whose state.json, objects, backups and staging are prepared by hand. A World is
 * filled first and then started, because the state has to be on disk before the engine is
 * constructed. Afterwards the disk is compared either with a Picture taken before the change, for
 * refusals and undone changes, or with contents worked out in the test. The fault tests share one
 * update, built by prepareUpdate and carried out by runUpdate: a fault-free run numbers its file
 * operations, and later runs fail them by number, so the update must do the same operations in the
 * same order each time.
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

const QString kNotes = QStringLiteral("Program/Notes.txt");
// Layers in state.json and the conflict set are keyed by the case-folded path, while the entry
// itself keeps the spelling of the game folder.
const QString kNotesKey = QStringLiteral("program/notes.txt");
// Digests of short labels, not of real archives: the tests only need them to be equal or
// different.
const QString kAlphaArchive = hex("alpha archive");
const QString kBetaArchive = hex("beta archive");

// "a b c" -> "a\nb\nc\n".
QByteArray text(const char *words)
{
    // One word per line, so that changing one word changes one line. Two spaces in a row would
    // give an empty line, and an empty string gives a single line break rather than nothing.
    QByteArray result;
    for (const QByteArray &word : QByteArray(words).split(' '))
        result += word + '\n';
    return result;
}

// Builds a mod's entry as state.json holds it. The version is always 1, so the version 2 of
// catalogEntry counts as something newer, and the digest stands under "archive_hash", where a
// catalog entry has "hash".
QJsonObject installedEntry(const QString &name, const QString &archive, const QList<ModFile> &files)
{
    return {{"version", "1"},
            {"game_version", "1.5.0.0"},
            {"requires_new_game", false},
            {"archive_hash", archive},
            {"name", name},
            {"files", ModsTestPeer::filesToJson(recordsOf(files))}};
}

// The catalog entry of a version about to be installed.
QJsonObject catalogEntry(const QString &name, const QString &archive)
{
    // The engine has to translate this shape into the one of installedEntry; the installedEntry
    // test checks that translation key by key.
    return {{"version", "2"}, {"game_version", "1.5.0.0"}, {"hash", archive}, {"name", name}};
}

// A patch made for alpha's and beta's versions of Program/Notes.txt over base; beta's
// archive digest in capitals, as the service may send it.
QJsonObject notesPatch(const QByteArray &base, const QByteArray &alpha, const QByteArray &beta,
                       const QByteArray &output)
{
    // The requirements tie the patch to archive versions, the inputs below to the bytes of each
    // owner's file. The two can part: in stalePatches an update with the same file from another
    // archive keeps the patched text but loses the stored patch.
    const QJsonArray requirements {
        QJsonObject {{"slug", "alpha"}, {"archive_sha256", kAlphaArchive}},
        QJsonObject {{"slug", "beta"}, {"archive_sha256", kBetaArchive.toUpper()}}};
    const QJsonArray inputs {QJsonObject {{"slug", "alpha"}, {"sha256", hex(alpha)}},
                             QJsonObject {{"slug", "beta"}, {"sha256", hex(beta)}}};
    // The path is in yet another letter case, so the resolve is only found when paths are compared
    // without regard to case. A null base becomes an empty digest, the same convention that
    // addLayer uses for a file the game did not have.
    const QJsonObject resolve {{"path", "Program/NOTES.txt"},
                               {"base_sha256", base.isNull() ? QString() : hex(base)},
                               {"inputs", inputs},
                               {"output_sha256", hex(output)}};
    return {{"slug", "fix"},
            {"category", "compatibility_patch"},
            {"name", "Fix"},
            {"requires", requirements},
            {"resolves", QJsonArray {resolve}},
            {"recommended", true}};
}

// A game folder with hand-written state.json, objects, backups and staging folders.
struct World
{
    TestGameFolder game;
    // These three objects are only the input of start(), which writes them to state.json. The
    // engine's later changes do not come back into them; state() reads those from disk.
    QJsonObject mods;
    QJsonObject layers;
    QJsonObject patches;
    // Null until start(). Declared last, so it is destroyed first, while the game folder it works
    // on still exists.
    std::unique_ptr<Mods> engine;

    // An object is named after the digest of its bytes, so putting the same bytes twice leaves one
    // file.
    void putObject(const QByteArray &bytes) const { game.writeFile(objectOf(bytes), bytes); }
    // As a plain install leaves it: each file replaced what the game had, which went to the
    // mod's backups.
    void installPlainly(const QString &slug, const QString &name, const QString &archive,
                        const QList<ModFile> &files)
    {
        // The backup has to be taken before the write, which replaces what the game folder held.
        // With two mods on one path the second backup therefore holds the first mod's file, as the
        // row "two plain owners" uses it. A record with an original needs its game file in place
        // before the call.
        for (const ModFile &file : files) {
            if (file.record.original)
                copyFile(game, file.record.path, backupOf(slug, file.record.path));
            game.writeFile(file.record.path, file.bytes);
        }
        mods.insert(slug, installedEntry(name, archive, files));
    }
    // A mod whose paths are all layered: the layers say what the game folder holds.
    void installLayered(const QString &slug, const QString &name, const QString &archive,
                        const QList<ModFile> &files)
    {
        // Stores the versions and the entry but writes no game file. Each path also needs
        // addLayer, which puts the effective text into the game folder.
        for (const ModFile &file : files)
            putObject(file.bytes);
        mods.insert(slug, installedEntry(name, archive, files));
    }
    // base: null when the game had no file there.
    void addLayer(const QString &path, const QByteArray &base, const QByteArray &effective,
                  const QStringList &owners, const QString &resolution, const QString &patchSlug = QString())
    {
        // Null and empty differ here: a null base means that the game had no file, gets no object
        // and leaves the digest empty, while an empty file would have a digest like any other.
        if (!base.isNull())
            putObject(base);
        // A merged or patched text is no owner's version, so it needs an object of its own. With a
        // single owner this writes that owner's object again.
        putObject(effective);
        game.writeFile(path, effective);
        // The key is case-folded, the path inside the entry is not. Inserting under the same key
        // replaces the layer, which the row "layer of another path" relies on to swap in a
        // mismatched one.
        layers.insert(path.toCaseFolded(),
                      layerJson(path, base.isNull() ? QString() : hex(base), hex(effective), owners,
                                resolution, patchSlug));
    }
    void stage(const QString &slug, const QList<ModFile> &files) const
    {
        // Works on either side of start(): files staged before it are carried over the engine's
        // start, and threeOwners stages alpha's new version while the engine is already running.
        for (const ModFile &file : files)
            game.writeFile(stagedOf(slug, file.record.path), file.bytes);
    }
    bool start()
    {
        writeState(game, mods, layers, patches);
        // A starting engine deletes what a stopped run left in staging; the rows stage their
        // files ahead, so they are put back as the install road would stage them now.
        const QString staging = QStringLiteral(".zel-mods/staging");
        // Taken before the engine is constructed, since the construction empties the staging
        // folder.
        const QMap<QString, QByteArray> staged = game.snapshotOf(staging);
        engine.reset(new Mods(catalogUrl(), game.path()));
        for (auto it = staged.cbegin(); it != staged.cend(); ++it) {
            // A snapshot gives folders the value "<dir>"; only files are written back, so no
            // staged file may have exactly that text.
            if (it.value() != "<dir>" && !game.writeFile(staging + QLatin1Char('/') + it.key(), it.value()))
                return false;
        }
        // False also when the engine does not accept the prepared state, so a test that checks the
        // result stops before it tries any change.
        return engine->isStateValid();
    }
    // Read from disk and not asked of the engine, so the tests see what was really saved.
    QJsonObject state() const { return readJson(game, kState); }
    QSet<QString> objectNames() const
    {
        // The names in the objects folder are the digests themselves, which makes them directly
        // comparable with digestsOf. No objects at all gives an empty set.
        const QStringList names = game.snapshotOf(QStringLiteral(".zel-mods/objects")).keys();
        return QSet<QString>(names.cbegin(), names.cend());
    }
};

QSet<QString> digestsOf(const QByteArrayList &contents)
{
    // A set, because equal contents share one object. In the row "identical" of resolutions seven
    // contents are listed, but alpha's, beta's and the effective text are the same, which leaves
    // five digests.
    QSet<QString> digests;
    for (const QByteArray &bytes : contents)
        digests.insert(hex(bytes));
    return digests;
}

// What a refused or rolled-back change must leave exactly as it was.
struct Picture
{
    QMap<QString, QByteArray> game;
    // Raw bytes rather than parsed JSON: even a rewrite with the same values and another layout
    // counts as a change.
    QByteArray state;
    QMap<QString, QByteArray> objects;
};

Picture pictureOf(const World &world)
{
    // Take it after World::start(), which itself writes state.json and puts the staged files back;
    // an earlier picture would show those steps as differences.
    return {world.game.snapshot(), world.game.readFile(kState),
            world.game.snapshotOf(QStringLiteral(".zel-mods/objects"))};
}

QString differences(const Picture &before, const Picture &after)
{
    // The result is empty exactly when the two pictures are equal, so tests check isEmpty() and
    // use the text itself as the failure message.
    QStringList lines;
    if (before.game != after.game)
        lines << QStringLiteral("game folder:\n") + describeSnapshotDifference(before.game, after.game);
    if (before.state != after.state)
        lines << QStringLiteral("state.json changed");
    if (before.objects != after.objects)
        lines << QStringLiteral("objects:\n") + describeSnapshotDifference(before.objects, after.objects);
    return lines.join(QLatin1Char('\n'));
}

QStringList pathsOf(const QJsonObject &entry)
{
    // Keeps the order of the records, and resolutions compares the result as a list, so the order
    // in which the engine stores files is part of what is tested.
    QStringList paths;
    for (const Mods::FileRecord &record : ModsTestPeer::filesFromJson(entry.value("files").toArray()))
        paths << record.path;
    return paths;
}

// None gives the engine no patch. Stored puts the patch into state.json and its output among the
// objects before the start. New passes the patch along with the change and leaves its output in
// staging.
enum class PatchMode { None, Stored, New };

// A row's own world, prepared up to the call; the mod being changed and its records.
struct Request
{
    // The files are the records given to the engine, whether or not they were staged: a row may
    // leave out the staging on purpose to provoke a refusal.
    QString slug;
    ModOperation operation;
    QList<ModFile> files;
};
using Setup = std::function<Request(World &)>;
using PatchChange = std::function<void(World &, QJsonObject &, QList<ModFile> &)>;

Request installing(World &world, const QString &slug, const QList<ModFile> &files)
{
    // For the usual case where the staged files match the records. Rows that need a staged file to
    // be missing build their Request directly.
    world.stage(slug, files);
    return {slug, ModOperation::Install, files};
}

// The first place takes the file, the second the display names of the other mods. Tests compare
// the whole sentence, so a change of the engine's wording has to be made here too.
const QString kOverlap = QStringLiteral("Правки файла %1 пересекаются с модами «%2». Совместная установка "
                                        "невозможна без патча совместимости.");

// Beta's update inside layers it shares with alpha: Notes is merged again with alpha's
// version, only.txt leaves the game (its layer had no base), fresh.txt arrives in a folder of
// its own. Every kind of write the change makes appears once.
const QByteArray kBase = text("a b c d e");
// Each version changes a different line of kBase: alpha the first, beta's version 1 the third, its
// version 2 the fourth. Alpha merges with the old beta to "A b C d e" and with the new one to "A b
// c D e", where the third line has gone back to the game's text.
const QByteArray kAlphaNotes = text("A b c d e");
const QByteArray kBetaNotes = text("a b C d e");
const QByteArray kBeta2Notes = text("a b c D e");
const QByteArray kOnly = "beta only\n";
const QByteArray kFresh = "beta fresh\n";
const QString kOnlyPath = QStringLiteral("Mods/Beta/only.txt");
// The folder Mods/New does not exist before the update, so the change has to make it. One row of
// writeFaultMessages and linkPutOnTheWay step in at exactly that folder.
const QString kFreshPath = QStringLiteral("Mods/New/fresh.txt");

QList<ModFile> betaVersion2()
{
    // Leaving only.txt out of this list is what makes the update take it out of the game.
    return {modFile(kNotes, kBeta2Notes), modFile(kFreshPath, kFresh)};
}

bool prepareUpdate(World &world)
{
    // Alpha and beta start from a finished merge, so the update has to work out the shared file
    // anew from base, alpha's stored version and beta's new one, not from the text now in the game
    // folder.
    world.installLayered("alpha", "Alpha", kAlphaArchive, {modFile(kNotes, kAlphaNotes)});
    world.installLayered("beta", "Beta", kBetaArchive,
                         {modFile(kNotes, kBetaNotes), modFile(kOnlyPath, kOnly)});
    world.addLayer(kNotes, kBase, text("A b C d e"), {"alpha", "beta"}, "merged");
    world.addLayer(kOnlyPath, QByteArray(), kOnly, {"beta"}, "single");
    // Belongs to no mod and sits beside the folders that the update removes and makes. If clearing
    // emptied folders or undoing the change went too far, the snapshots would show it here.
    world.game.writeFile(QStringLiteral("Mods/keep.txt"), "not a mod's\n");
    // Left from beta's plain days; a layered update no longer needs it.
    world.game.writeFile(backupOf("beta", "Program/old.txt"), "old\n");
    world.stage("beta", betaVersion2());
    return world.start();
}

bool runUpdate(World &world, QString *error)
{
    // Needs a World that prepareUpdate has started. The error may be null, as logUpdate passes it;
    // the archive digest differs from kBetaArchive, as it would for a new version.
    return ModsTestPeer::applyLayeredChange(*world.engine, "beta", catalogEntry("Beta", hex("beta 2")),
                                            recordsOf(betaVersion2()), ModOperation::Update, error);
}

// The file operations of the update in order.
OperationLog logUpdate()
{
    World world;
    // A failure here or in the update gives an empty log, from which no sensible fault rows can be
    // made.
    if (!prepareUpdate(world))
        return {};
    // Created only after the preparation, so that operation 1 is the first one of the update
    // itself. The tests that fail operations by number create their injector at the same point, or
    // the numbers would not match.
    FaultInjector faults;
    if (!runUpdate(world, nullptr))
        return {};
    return operationLog(faults, world.game);
}

} // namespace

// Lets the test tables hold these types as columns. The macro has to stand outside any namespace,
// so it cannot move up next to the types.
Q_DECLARE_METATYPE(PatchMode)
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(PatchChange)

class TestLayers : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs a slot with the one of the same name plus _data, which it calls first to fill
    // the rows; renaming one of them alone separates the test from its table. Every test builds
    // its own World, so no row depends on another.
    void resolutions_data();
    void resolutions();
    void patchRefused_data();
    void patchRefused();
    void threeOwners();
    void lastOwnerLeaves();
    void refused_data();
    void refused();
    void changedWhilePreparing();
    void installedEntry_data();
    void installedEntry();
    void stalePatches_data();
    void stalePatches();
    void writeFaults_data();
    void writeFaults();
    void writeFaultMessages_data();
    void writeFaultMessages();
    void linkPutOnTheWay();
    void interruptedChangeRecovered_data();
    void interruptedChangeRecovered();
};

void TestLayers::resolutions_data()
{
    QTest::addColumn<QByteArray>("base"); // null: the game had no file at the shared path
    QTest::addColumn<QByteArray>("alpha");
    QTest::addColumn<QByteArray>("beta");
    QTest::addColumn<PatchMode>("patch");
    QTest::addColumn<QString>("resolution"); // empty: refused
    QTest::addColumn<QByteArray>("effective");
    QTest::addColumn<QString>("message");

    const QByteArray clashA = text("a X c d e");
    const QByteArray clashB = text("a Y c d e");
    const QByteArray patched = text("a XY c d e");
    // Both mods bring the same bytes, so nothing has to be merged although both differ from the
    // game's file.
    QTest::newRow("identical") << kBase << QByteArray("same\n") << QByteArray("same\n") << PatchMode::None
                               << "identical" << QByteArray("same\n") << QString();
    // Alpha changes the first line and beta the last, so both edits fit into one text: "A b c d
    // E".
    QTest::newRow("merged") << kBase << kAlphaNotes << text("a b c d E") << PatchMode::None << "merged"
                            << text("A b c d E") << QString();
    // Both mods change the second line, X against Y, which no automatic merge can settle. The
    // patch supplies "XY" for it; the conflict row below has the same three texts and no patch.
    QTest::newRow("stored patch") << kBase << clashA << clashB << PatchMode::Stored << "patch" << patched
                                  << QString();
    QTest::newRow("new patch") << kBase << clashA << clashB << PatchMode::New << "patch" << patched
                               << QString();
    QTest::newRow("conflict") << kBase << clashA << clashB << PatchMode::None << QString() << QByteArray()
                              << kOverlap.arg(kNotes, "Alpha");
    // Over kBase these two would merge to "a X c d E". Without a game file nothing tells which
    // side changed which line, so the engine refuses instead of guessing.
    QTest::newRow("no game file to merge against")
        << QByteArray() << clashA << text("a b c d E") << PatchMode::None << QString() << QByteArray()
        << QStringLiteral("Нельзя автоматически объединить файл Program/Notes.txt с модами «Alpha»");
}

// Beta arrives while the plainly installed alpha has Program/Notes.txt; beta's manifest spells
// it in lower case. Beta also brings a file of its own in a new folder and replaces a game
// file that no mod has.
void TestLayers::resolutions()
{
    QFETCH(QByteArray, base);
    QFETCH(QByteArray, alpha);
    QFETCH(QByteArray, beta);
    QFETCH(PatchMode, patch);
    QFETCH(QString, resolution);
    QFETCH(QByteArray, effective);
    QFETCH(QString, message);

    World world;
    const QByteArray gameSkin = "game skin\n";
    const QByteArray betaSkin = "beta skin\n";
    const QByteArray own = "beta own\n";
    const QByteArray patched = text("a XY c d e");
    // Written before installPlainly, which copies it to alpha's backups. With a null base there is
    // no game file, and alpha's record gets no original either.
    if (!base.isNull())
        QVERIFY(world.game.writeFile(kNotes, base));
    QVERIFY(world.game.writeFile("RESOURCE/skin.ini", gameSkin));
    world.installPlainly("alpha", "Alpha", kAlphaArchive, {modFile(kNotes, alpha, base)});
    const QList<ModFile> betaFiles {modFile("program/notes.txt", beta), modFile("Program/Beta/own.txt", own),
                                    modFile("RESOURCE/skin.ini", betaSkin)};
    world.stage("beta", betaFiles);
    // Built for every row, but given to the engine only in the two patch modes; later it also
    // serves as the expected entry in state.json.
    const QJsonObject fix = notesPatch(base, alpha, beta, patched);
    QJsonObject newPatch;
    QList<ModFile> patchFiles;
    // A stored patch has no staged file any more, so its output must already be among the objects.
    if (patch == PatchMode::Stored) {
        world.patches.insert("fix", fix);
        world.putObject(patched);
    } else if (patch == PatchMode::New) {
        // The output is staged under the patch's own slug and spelt differently from both the
        // resolve and the game file, so all three have to be matched by their case-folded paths.
        newPatch = fix;
        patchFiles = {modFile("Program/notes.TXT", patched)};
        world.stage("fix", patchFiles);
    }
    QVERIFY(world.start());
    // Taken after the start and before the change; the refused rows must come back to exactly
    // this.
    const Picture before = pictureOf(world);
    QSignalSpy changed(world.engine.get(), &Mods::installedChanged);

    QString error;
    // An empty patch object, as in the rows without a new patch, stands for no patch at all.
    const bool ok = ModsTestPeer::applyLayeredChange(
        *world.engine, "beta", catalogEntry("Beta", kBetaArchive), recordsOf(betaFiles),
        ModOperation::Install, &error, newPatch, recordsOf(patchFiles));
    QCOMPARE(error, message);
    QCOMPARE(ok, !resolution.isEmpty());
    QVERIFY(!world.game.exists(kJournal));
    QVERIFY(world.engine->isStateValid());
    // Both refused rows, the overlap and the missing base, leave the shared path in the conflict
    // set, in its case-folded form. Nothing else may change, and no signal may be sent.
    if (!ok) {
        const QString difference = differences(before, pictureOf(world));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QCOMPARE(ModsTestPeer::conflictPaths(*world.engine), QSet<QString> {kNotesKey});
        QCOMPARE(changed.count(), 0);
        return;
    }

    // One signal for the whole change, not one for each of beta's three files.
    QCOMPARE(changed.count(), 1);
    QVERIFY(ModsTestPeer::conflictPaths(*world.engine).isEmpty());
    QCOMPARE(world.game.readFile(kNotes), effective);
    QCOMPARE(world.game.readFile("Program/Beta/own.txt"), own);
    QCOMPARE(world.game.readFile("RESOURCE/skin.ini"), betaSkin);

    const QJsonObject state = world.state();
    // Files that only beta has become layers too, with the resolution "single". The own file has
    // an empty base digest because the game had none, while the skin keeps the game's version as
    // its base. Alpha was installed plainly, and its path turns into a layer in the same change.
    const QJsonObject expectedLayers {
        {kNotesKey,
         layerJson(kNotes, base.isNull() ? QString() : hex(base), hex(effective), {"alpha", "beta"},
                   resolution, resolution == "patch" ? "fix" : "")},
        {"program/beta/own.txt", layerJson("Program/Beta/own.txt", "", hex(own), {"beta"}, "single")},
        {"resource/skin.ini",
         layerJson("RESOURCE/skin.ini", hex(gameSkin), hex(betaSkin), {"beta"}, "single")}};
    QCOMPARE(state.value("layers").toObject(), expectedLayers);
    // Every record takes the spelling the game folder has.
    QCOMPARE(pathsOf(state.value("mods").toObject().value("beta").toObject()),
             (QStringList {kNotes, "Program/Beta/own.txt", "RESOURCE/skin.ini"}));
    // The stored patch is the entry exactly as the service sent it; the capital letters of
    // its archive digest do not make it look stale.
    QCOMPARE(state.value("patches").toObject(),
             (patch == PatchMode::None ? QJsonObject() : QJsonObject {{"fix", fix}}));
    // Shows the patch's name, "Fix", and not its slug, as long as the patch is stored in
    // state.json.
    QCOMPARE(world.engine->activeCompatibilityPatches("beta"),
             patch == PatchMode::None ? QStringList() : QStringList {"Fix"});
    // Only an automatic merge is warned about: identical files and patched ones are expected to
    // work.
    QCOMPARE(world.engine->automaticMergeWarning("beta").contains("«Alpha»"), resolution == "merged");

    // Pruning kept exactly the versions the layers need: base, every owner's, effective.
    QByteArrayList kept {alpha, beta, effective, own, gameSkin, betaSkin};
    if (!base.isNull())
        kept << base;
    // Compared as whole sets, so a missing object fails as well as a left-over one. The list holds
    // what undoing each layer needs: the game's own versions next to the mods' versions and the
    // effective text.
    QCOMPARE(world.objectNames(), digestsOf(kept));
}

void TestLayers::patchRefused_data()
{
    // Each change takes a patch that would fit and spoils one thing in it, so the message can be
    // traced to that one check.
    QTest::addColumn<PatchChange>("change");
    QTest::addColumn<QString>("message"); // paths named from the game folder

    const QString damaged = QStringLiteral("Повреждены данные патча совместимости");
    // QJson values are copied out of their containers, so an edit has to be stored back at both
    // levels: the resolve into the array, then the array into the patch.
    const auto firstResolve = [](QJsonObject &patch, const std::function<void(QJsonObject &)> &edit) {
        QJsonArray resolves = patch.value("resolves").toArray();
        QJsonObject resolve = resolves.at(0).toObject();
        edit(resolve);
        resolves[0] = resolve;
        patch.insert("resolves", resolves);
    };

    QTest::newRow("without a slug") << PatchChange([](World &, QJsonObject &patch, QList<ModFile> &) {
        patch.remove("slug");
    }) << damaged;
    QTest::newRow("not a compatibility patch")
        << PatchChange([](World &, QJsonObject &patch, QList<ModFile> &) { patch.insert("category", "mod"); })
        << damaged;
    QTest::newRow("more files than resolves")
        << PatchChange([](World &, QJsonObject &, QList<ModFile> &files) {
               // Two files for one resolve: the plain mismatch in number already counts as damaged
               // data.
               files << modFile("Program/extra.txt", "extra\n");
           })
        << damaged;
    QTest::newRow("resolve for a path with one owner") << PatchChange(
        [=](World &, QJsonObject &patch, QList<ModFile> &files) {
            // The resolve and the file move together and still agree with each other. The refusal
            // comes from the path, which only beta owns, so there is nothing to settle.
            firstResolve(patch, [](QJsonObject &resolve) { resolve.insert("path", "Program/Beta/own.txt"); });
            files.first().record.path = "Program/Beta/own.txt";
        }) << QStringLiteral("Патч совместимости не подходит к файлу Program/Beta/own.txt");
    QTest::newRow("made for another version")
        << PatchChange([=](World &, QJsonObject &patch, QList<ModFile> &) {
               // The requirements still name the right archives; only the digests of the owners'
               // files no longer match.
               firstResolve(patch, [](QJsonObject &resolve) {
                   resolve.insert("inputs",
                                  QJsonArray {QJsonObject {{"slug", "alpha"}, {"sha256", hex("other")}},
                                              QJsonObject {{"slug", "beta"}, {"sha256", hex("other")}}});
               });
           })
        << QStringLiteral("Патч совместимости не подходит к файлу Program/Notes.txt");
    QTest::newRow("a file that resolves no changed path")
        << PatchChange([](World &, QJsonObject &patch, QList<ModFile> &files) {
               // Adds a resolve and a file together, so their numbers still agree, two and two.
               // The patch is refused because no changed path uses the second resolve.
               QJsonArray resolves = patch.value("resolves").toArray();
               QJsonObject extra = resolves.at(0).toObject();
               extra.insert("path", "Program/unrelated.txt");
               resolves.append(extra);
               patch.insert("resolves", resolves);
               files << modFile("Program/unrelated.txt", "unrelated\n");
           })
        << QStringLiteral("Патч совместимости содержит лишние или отсутствующие файлы");
    QTest::newRow("output is not the staged file")
        << PatchChange([](World &, QJsonObject &, QList<ModFile> &files) {
               // The staged bytes stay as they were; only the record disagrees with the digest
               // that the resolve promises.
               files.first().record.hash = hex("other");
           })
        << QStringLiteral("Повреждён файл патча совместимости Program/Notes.txt");
    QTest::newRow("output not an object name")
        << PatchChange([=](World &, QJsonObject &patch, QList<ModFile> &) {
               // The same digest in capitals. It would also name the object, whose file name is in
               // small letters, so here case matters, unlike in an archive digest.
               firstResolve(patch, [](QJsonObject &resolve) {
                   resolve.insert("output_sha256", resolve.value("output_sha256").toString().toUpper());
               });
           })
        << QStringLiteral("Повреждён файл патча совместимости Program/Notes.txt");
    QTest::newRow("staged file damaged") << PatchChange([](World &world, QJsonObject &, QList<ModFile> &) {
        // The record and the resolve still agree, so only reading the staged file itself can
        // reveal the damage. The message names the file in staging, in the spelling of its own
        // record.
        world.game.writeFile(stagedOf("fix", "Program/notes.TXT"), "damaged\n");
    })
                                         << QStringLiteral("Повреждён файл мода или резервная копия: ")
            + stagedOf("fix", "Program/notes.TXT");
}

// A compatibility patch that does not fit is refused before anything changes.
void TestLayers::patchRefused()
{
    QFETCH(PatchChange, change);
    QFETCH(QString, message);

    World world;
    // Alpha and beta clash on the second line, so the change cannot go through without the patch,
    // and a spoiled patch cannot be passed over unnoticed.
    const QByteArray alpha = text("a X c d e");
    const QByteArray beta = text("a Y c d e");
    QVERIFY(world.game.writeFile(kNotes, kBase));
    world.installPlainly("alpha", "Alpha", kAlphaArchive, {modFile(kNotes, alpha, kBase)});
    const QList<ModFile> betaFiles {modFile(kNotes, beta), modFile("Program/Beta/own.txt", "beta own\n")};
    world.stage("beta", betaFiles);
    QJsonObject patch = notesPatch(kBase, alpha, beta, text("a XY c d e"));
    QList<ModFile> patchFiles {modFile("Program/notes.TXT", text("a XY c d e"))};
    world.stage("fix", patchFiles);
    // Has to come before the start: start() puts the staged files back as it found them, the
    // damaged one included.
    change(world, patch, patchFiles);
    QVERIFY(world.start());
    const Picture before = pictureOf(world);
    QSignalSpy changed(world.engine.get(), &Mods::installedChanged);

    QString error;
    QVERIFY(!ModsTestPeer::applyLayeredChange(*world.engine, "beta", catalogEntry("Beta", kBetaArchive),
                                              recordsOf(betaFiles), ModOperation::Install, &error, patch,
                                              recordsOf(patchFiles)));
    QCOMPARE(error, message);
    const QString difference = differences(before, pictureOf(world));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // Unlike an overlap between mods, a patch that does not fit is not recorded as a conflict of
    // the path.
    QVERIFY(ModsTestPeer::conflictPaths(*world.engine).isEmpty());
    QVERIFY(!world.game.exists(kJournal));
    QCOMPARE(changed.count(), 0);
}

// One path, three owners coming and going: the effective version follows the owners, the
// owner order follows the latest change, and pruning drops the versions nobody needs.
void TestLayers::threeOwners()
{
    World world;
    // The three versions change the first, third and fifth line, so any combination of them
    // merges, and the effective text shows which owners are in it.
    const QByteArray alpha = text("A b c d e");
    const QByteArray beta = text("a b C d e");
    const QByteArray gamma = text("a b c d E");
    world.installLayered("alpha", "Alpha", kAlphaArchive, {modFile(kNotes, alpha)});
    world.installLayered("beta", "Beta", kBetaArchive, {modFile(kNotes, beta)});
    world.addLayer(kNotes, kBase, text("A b C d e"), {"alpha", "beta"}, "merged");
    world.stage("gamma", {modFile(kNotes, gamma)});
    QVERIFY(world.start());
    Mods &mods = *world.engine;

    // Checks the game file, the only layer and the exact set of objects after each step. QCOMPARE
    // returns from the lambda when it fails, so the test is marked as failed while the steps after
    // it still run.
    const auto expectLayer = [&](const QByteArray &effective, const QStringList &owners,
                                 const QString &resolution, const QByteArrayList &objects) {
        QCOMPARE(world.game.readFile(kNotes), effective);
        QCOMPARE(
            world.state().value("layers").toObject(),
            (QJsonObject {{kNotesKey, layerJson(kNotes, hex(kBase), hex(effective), owners, resolution)}}));
        QCOMPARE(world.objectNames(), digestsOf(objects));
    };

    QString error;
    QVERIFY2(ModsTestPeer::applyLayeredChange(mods, "gamma", catalogEntry("Gamma", hex("gamma")),
                                              recordsOf({modFile(kNotes, gamma)}), ModOperation::Install,
                                              &error),
             qPrintable(error));
    // The newcomer goes last in the owner list. The former merge "A b C d e" is no longer anyone's
    // version and has been pruned.
    expectLayer(text("A b C d E"), {"alpha", "beta", "gamma"}, "merged",
                {kBase, alpha, beta, gamma, text("A b C d E")});
    // The warning names the other owners in the order of the layer, without the mod that was asked
    // about.
    QCOMPARE(mods.automaticMergeWarning("gamma"),
             QStringLiteral("Файлы автоматически объединены с модами «Alpha», «Beta». Совместимость не "
                            "гарантируется: моды могут работать неправильно."));

    // A removal takes neither an entry nor records; what has to go follows from beta's installed
    // files.
    QVERIFY2(ModsTestPeer::applyLayeredChange(mods, "beta", {}, {}, ModOperation::Remove, &error),
             qPrintable(error));
    // The third line is back to the game's "c" because the merge is made anew without beta. Beta's
    // version and the former merge leave the objects.
    expectLayer(text("A b c d E"), {"alpha", "gamma"}, "merged", {kBase, alpha, gamma, text("A b c d E")});
    QVERIFY(!mods.isInstalled("beta"));

    // Alpha's new version equals gamma's: no merge is needed any more, and alpha goes last.
    world.stage("alpha", {modFile(kNotes, gamma)});
    // The engine keeps running from the step before, so this update builds on the layer it has
    // just saved itself.
    QVERIFY2(ModsTestPeer::applyLayeredChange(mods, "alpha", catalogEntry("Alpha", hex("alpha 2")),
                                              recordsOf({modFile(kNotes, gamma)}), ModOperation::Update,
                                              &error),
             qPrintable(error));
    // Alpha's old version and the merged text are both gone: only the game's file and the one
    // shared version are left as objects.
    expectLayer(gamma, {"gamma", "alpha"}, "identical", {kBase, gamma});
    QVERIFY(mods.automaticMergeWarning("alpha").isEmpty());

    QVERIFY2(ModsTestPeer::applyLayeredChange(mods, "gamma", {}, {}, ModOperation::Remove, &error),
             qPrintable(error));
    // The text in the game does not change, but the resolution does. Gamma's bytes must outlive
    // gamma, because alpha's version is the same object.
    expectLayer(gamma, {"alpha"}, "single", {kBase, gamma});

    QVERIFY2(ModsTestPeer::applyLayeredChange(mods, "alpha", {}, {}, ModOperation::Remove, &error),
             qPrintable(error));
    // With no owner left the base returns to the game folder, and the layer goes together with the
    // last objects, the base copy included.
    QCOMPARE(world.game.readFile(kNotes), kBase);
    const QJsonObject state = world.state();
    QCOMPARE(state.value("layers").toObject(), QJsonObject());
    QCOMPARE(state.value("mods").toObject(), QJsonObject());
    QCOMPARE(world.objectNames(), QSet<QString>());
}

// The last owner of a path the game did not have takes the file with it, and the folders
// that held only that file; the game's own file comes back where there was one.
void TestLayers::lastOwnerLeaves()
{
    World world;
    const QByteArray deep = "beta deep\n";
    world.installLayered("beta", "Beta", kBetaArchive,
                         {modFile(kNotes, kBetaNotes), modFile("Mods/Deep/er/x.txt", deep)});
    world.addLayer(kNotes, kBase, kBetaNotes, {"beta"}, "single");
    // The null base marks a file the game never had, so the removal has to delete it rather than
    // put something back.
    world.addLayer("Mods/Deep/er/x.txt", QByteArray(), deep, {"beta"}, "single");
    // Keeps the folder Mods from becoming empty: the clearing must stop there, after Mods/Deep and
    // the folder inside it.
    QVERIFY(world.game.writeFile("Mods/keep.txt", "not a mod's\n"));
    // A left-over backup that no record refers to; the removal is expected to clear beta's whole
    // backup folder.
    QVERIFY(world.game.writeFile(backupOf("beta", "Program/old.txt"), "old\n"));
    QVERIFY(world.start());

    QString error;
    QVERIFY2(ModsTestPeer::applyLayeredChange(*world.engine, "beta", {}, {}, ModOperation::Remove, &error),
             qPrintable(error));
    QCOMPARE(world.game.readFile(kNotes), kBase);
    QVERIFY(!world.game.exists("Mods/Deep"));
    QCOMPARE(world.game.readFile("Mods/keep.txt"), QByteArray("not a mod's\n"));
    QVERIFY(!world.game.exists(managedFolder("backups", "beta")));
    QCOMPARE(world.state().value("layers").toObject(), QJsonObject());
    QCOMPARE(world.state().value("mods").toObject(), QJsonObject());
}

void TestLayers::refused_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("message"); // paths named from the game folder
    QTest::addColumn<QString>("conflict");

    const QList<ModFile> betaNotes {modFile(kNotes, kBetaNotes)};
    // The game file has to exist first, because installPlainly copies it to alpha's backups before
    // it writes alpha's version.
    const auto alphaPlain = [](World &world) {
        world.game.writeFile(kNotes, kBase);
        world.installPlainly("alpha", "Alpha", kAlphaArchive, {modFile(kNotes, kAlphaNotes, kBase)});
    };
    // The same mod on the same path as in alphaPlain, but already held by a layer, which takes the
    // engine through other checks: compare the messages for an edited file in the two cases.
    const auto alphaLayered = [](World &world) {
        world.installLayered("alpha", "Alpha", kAlphaArchive, {modFile(kNotes, kAlphaNotes)});
        world.addLayer(kNotes, kBase, kAlphaNotes, {"alpha"}, "single");
    };

    QTest::newRow("game file edited since the last change") << Setup([=](World &world) {
        alphaLayered(world);
        // The layer says that the game folder holds kAlphaNotes. Going on would overwrite an edit
        // that nobody has a copy of.
        world.game.writeFile(kNotes, "edited\n");
        return installing(world, "beta", betaNotes);
    }) << QStringLiteral("Файл Program/Notes.txt или его исходная копия изменены")
                                                            << QString();
    QTest::newRow("base copy damaged") << Setup([=](World &world) {
        alphaLayered(world);
        // The bytes no longer fit the object's name. A merge against them would be wrong, and a
        // later removal would put them into the game.
        world.game.writeFile(objectOf(kBase), "damaged\n");
        return installing(world, "beta", betaNotes);
    }) << QStringLiteral("Файл Program/Notes.txt или его исходная копия изменены")
                                       << QString();
    QTest::newRow("two plain owners") << Setup([=](World &world) {
        alphaPlain(world);
        // Beta's record takes alpha's file for its original, so two mods own the path and no layer
        // gives their order.
        world.installPlainly("beta", "Beta", kBetaArchive, {modFile(kNotes, kBetaNotes, kAlphaNotes)});
        return installing(world, "gamma", {modFile(kNotes, "gamma\n")});
    }) << QStringLiteral("Повреждён список владельцев файла Program/Notes.txt")
                                      << QString();
    QTest::newRow("plain owner's file edited") << Setup([=](World &world) {
        alphaPlain(world);
        // With a plain owner the game file is compared with alpha's record, hence another message
        // than for a layer.
        world.game.writeFile(kNotes, "edited\n");
        return installing(world, "beta", betaNotes);
    }) << QStringLiteral("Файл Program/Notes.txt изменён после установки")
                                               << QString();
    QTest::newRow("layer of another path") << Setup([=](World &world) {
        alphaLayered(world);
        // Replaces the layer made by alphaLayered: the key still fits Notes.txt, but the path
        // inside names another file.
        world.layers.insert(
            kNotesKey, layerJson("Program/Other.txt", hex(kBase), hex(kAlphaNotes), {"alpha"}, "single"));
        return installing(world, "beta", betaNotes);
    }) << QStringLiteral("Повреждена запись файла мода: Program/Notes.txt")
                                           << QString();
    QTest::newRow("owner's saved version missing") << Setup([=](World &world) {
        world.installLayered("alpha", "Alpha", kAlphaArchive, {modFile(kNotes, kAlphaNotes)});
        world.installLayered("gamma", "Gamma", hex("gamma"), {modFile(kNotes, text("a b c d E"))});
        // The effective text is a merge, so alpha's own version exists only as an object. Once
        // that is deleted, a new merge with beta has no text for alpha.
        world.addLayer(kNotes, kBase, text("A b c d E"), {"alpha", "gamma"}, "merged");
        QFile::remove(world.game.filePath(objectOf(kAlphaNotes)));
        return installing(world, "beta", betaNotes);
    }) << QStringLiteral("Отсутствует сохранённая версия файла Program/Notes.txt мода Alpha")
                                                   << QString();
    QTest::newRow("staged file missing") << Setup([=](World &world) {
        alphaPlain(world);
        // Not made with installing(), which would have staged the file. The two texts themselves
        // would merge.
        return Request {"beta", ModOperation::Install, betaNotes};
    }) << QStringLiteral("Повреждён файл мода или резервная копия: ") + stagedOf("beta", kNotes)
                                         << QString();
    QTest::newRow("nothing to change") << Setup([=](World &world) {
        alphaLayered(world);
        // Beta is not installed and brings no files, so there is no path to work on.
        return Request {"beta", ModOperation::Remove, {}};
    }) << QStringLiteral("Нет файлов для изменения")
                                       << QString();
    QTest::newRow("path leaving the game folder") << Setup([=](World &world) {
        alphaPlain(world);
        // The path would come out as escape.txt directly in the game folder, yet it is refused for
        // its ".." alone, without working out where it leads.
        return installing(world, "beta",
                          {modFile(kNotes, kBetaNotes), modFile("Program/../escape.txt", "x\n")});
    }) << QStringLiteral("Недопустимый путь в моде: Program/../escape.txt")
                                                  << QString();
    QTest::newRow("path through a link") << Setup([=](World &world) {
        alphaPlain(world);
        // The link leads to another folder inside the game, and even that is refused: a link on
        // the way is enough, wherever it points.
        world.game.makeSymlink(world.game.filePath("RESOURCE"), "Program/Linked");
        return installing(world, "beta",
                          {modFile(kNotes, kBetaNotes), modFile("Program/Linked/x.txt", "x\n")});
    }) << QStringLiteral("Путь мода занят ссылкой или папкой: Program/Linked/x.txt")
                                         << QString();
    QTest::newRow("ambiguous letter case") << Setup([=](World &world) {
        // Two files that differ only in letter case, while the mod asks for a third spelling, so
        // none can be preferred. The row needs a file system that tells letter case apart.
        world.game.writeFile("Program/notes.txt", "one\n");
        world.game.writeFile("Program/NOTES.txt", "two\n");
        return installing(world, "beta", {modFile("Program/Notes.txt", kBetaNotes)});
    }) << QStringLiteral("Неоднозначный регистр пути мода: Program/Notes.txt")
                                           << QString();
    // a.txt merges, Notes.txt clashes, z.txt (whose staged file is missing) is never reached.
    QTest::newRow("conflict on the second of three paths") << Setup([=](World &world) {
        world.game.writeFile(kNotes, kBase);
        world.game.writeFile("Program/a.txt", "same\n");
        world.installPlainly(
            "alpha", "Alpha", kAlphaArchive,
            {modFile("Program/a.txt", "alpha a\n"), modFile(kNotes, text("a X c d e"), kBase)});
        world.stage("beta", {modFile("Program/a.txt", "alpha a\n"), modFile(kNotes, text("a Y c d e"))});
        // Reaching z.txt would give the message for a missing staged file, so the overlap text
        // shows that the walk stops at Notes.txt. The conflict set holds that path alone and not
        // a.txt, which both mods bring with the same bytes.
        return Request {"beta",
                        ModOperation::Install,
                        {modFile("Program/a.txt", "alpha a\n"), modFile(kNotes, text("a Y c d e")),
                         modFile("Program/z.txt", "z\n")}};
    }) << kOverlap.arg(kNotes, "Alpha") << kNotesKey;
}

// Each refusal names its cause and changes nothing: game folder, state.json, objects.
void TestLayers::refused()
{
    QFETCH(Setup, setup);
    QFETCH(QString, message);
    QFETCH(QString, conflict);

    World world;
    // Runs before the start, because it fills the state that start() writes and the staging that
    // start() carries over.
    const Request request = setup(world);
    QVERIFY(world.start());
    const Picture before = pictureOf(world);
    const QJsonObject installed = world.engine->installedInfo("alpha");
    QSignalSpy changed(world.engine.get(), &Mods::installedChanged);

    QString error;
    // The entry is the same for every row, also for gamma and for the removal, as the expected
    // messages do not depend on it.
    QVERIFY(!ModsTestPeer::applyLayeredChange(*world.engine, request.slug, catalogEntry("Beta", kBetaArchive),
                                              recordsOf(request.files), request.operation, &error));
    QCOMPARE(error, message);
    const QString difference = differences(before, pictureOf(world));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(ModsTestPeer::conflictPaths(*world.engine),
             conflict.isEmpty() ? QSet<QString>() : QSet<QString> {conflict});
    // Compares what the engine holds in memory; the picture above covers only the disk.
    QCOMPARE(world.engine->installedInfo("alpha"), installed);
    QVERIFY(!world.engine->isInstalled(request.slug) || request.operation == ModOperation::Remove);
    QVERIFY(!world.game.exists(kJournal));
    QVERIFY(world.engine->isStateValid());
    QCOMPARE(changed.count(), 0);
}

// A game file that another program changes after the walk has recorded it: no journal may
// promise a pre-image the folder no longer holds.
void TestLayers::changedWhilePreparing()
{
    World world;
    QVERIFY(world.game.writeFile(kNotes, kBase));
    world.installPlainly("alpha", "Alpha", kAlphaArchive, {modFile(kNotes, kAlphaNotes, kBase)});
    // Beta's Notes.txt equals alpha's, so the path settles without a conflict and nothing but the
    // foreign edit can stop the change.
    const QList<ModFile> betaFiles {modFile(kNotes, kAlphaNotes), modFile("Program/z.txt", "beta z\n")};
    world.stage("beta", betaFiles);
    QVERIFY(world.start());
    Picture before = pictureOf(world);

    FaultInjector faults;
    // z.txt is visited after Notes.txt; its object is stored while Notes.txt is already recorded.
    faults.setFilter([](FileOps::Op op, const QString &path) {
        // An object's file name is the digest of its bytes, so this picks out the one copy that
        // stores z.txt, without knowing its number among all operations.
        return op == FileOps::Op::Copy && path.endsWith(hex("beta z\n"));
    });
    faults.callAt(1, [&] { world.game.writeFile(kNotes, "meddled\n"); });
    QString error;
    QVERIFY(!ModsTestPeer::applyLayeredChange(*world.engine, "beta", catalogEntry("Beta", kBetaArchive),
                                              recordsOf(betaFiles), ModOperation::Install, &error));
    // Proves that the edit really took place during the preparation; with no matching copy the
    // test would show nothing.
    QCOMPARE(faults.count(), 1);
    QCOMPARE(error, QStringLiteral("Файл Program/Notes.txt изменён во время подготовки установки"));
    // The foreign edit is expected to stay: the engine refuses the change and does not put its own
    // idea of the file back over it. The objects stored so far have to be gone again.
    before.game.insert(kNotes, "meddled\n");
    const QString difference = differences(before, pictureOf(world));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY(!world.engine->isInstalled("beta"));
    QVERIFY(!world.game.exists(kJournal));
}

void TestLayers::installedEntry_data()
{
    QTest::addColumn<QJsonObject>("entry");
    QTest::addColumn<QJsonObject>("expected"); // without its files

    const QString digest = hex("beta archive");
    // Covers the translation of a catalog entry: "hash" becomes "archive_hash" in small letters,
    // the texts are kept, and the source "catalog" and the screenshots are left out.
    QTest::newRow("catalog mod") << QJsonObject {{"version", "3"},
                                                 {"game_version", "1.6.0.0"},
                                                 {"requires_new_game", true},
                                                 {"hash", digest.toUpper()},
                                                 {"name", "Beta"},
                                                 {"name_ru", "Бета"},
                                                 {"name_en", "Beta EN"},
                                                 {"author", "Someone"},
                                                 {"description", "About"},
                                                 {"source", "catalog"},
                                                 {"screenshots", QJsonArray {"a.png"}}}
                                 << QJsonObject {{"version", "3"},
                                                 {"game_version", "1.6.0.0"},
                                                 {"requires_new_game", true},
                                                 {"archive_hash", digest},
                                                 {"name", "Beta"},
                                                 {"name_ru", "Бета"},
                                                 {"name_en", "Beta EN"},
                                                 {"author", "Someone"},
                                                 {"description", "About"}};
    // Without a digest no "archive_hash" is written at all, a missing "requires_new_game" becomes
    // false, and the source "local" is kept, unlike "catalog".
    QTest::newRow("local mod") << QJsonObject {{"version", "unknown"},  {"game_version", "unknown"},
                                               {"name", "My beta"},     {"author", "Me"},
                                               {"description", "Mine"}, {"source", "local"}}
                               << QJsonObject {{"version", "unknown"},
                                               {"game_version", "unknown"},
                                               {"requires_new_game", false},
                                               {"name", "My beta"},
                                               {"author", "Me"},
                                               {"description", "Mine"},
                                               {"source", "local"}};
}

void TestLayers::installedEntry()
{
    QFETCH(QJsonObject, entry);
    QFETCH(QJsonObject, expected);

    World world;
    QVERIFY(world.game.writeFile(kNotes, kBase));
    world.installPlainly("alpha", "Alpha", kAlphaArchive, {modFile(kNotes, kAlphaNotes, kBase)});
    // The same bytes as alpha's, so no merge gets in the way of the entry, and in another
    // spelling, which the stored record must not keep.
    const QList<ModFile> betaFiles {modFile("PROGRAM/notes.txt", kAlphaNotes)};
    world.stage("beta", betaFiles);
    QVERIFY(world.start());

    QString error;
    QVERIFY2(ModsTestPeer::applyLayeredChange(*world.engine, "beta", entry, recordsOf(betaFiles),
                                              ModOperation::Install, &error),
             qPrintable(error));
    QList<ModFile> stored = betaFiles;
    stored.first().record.path = kNotes;
    // The expected files take the game folder's spelling but beta's own digest and data, so only
    // the path differs from what was passed in.
    expected.insert("files", ModsTestPeer::filesToJson(recordsOf(stored)));
    QCOMPARE(world.state().value("mods").toObject().value("beta").toObject(), expected);
    // The engine's answer and the saved file must agree, or a restart would show another mod than
    // before.
    QCOMPARE(world.engine->installedInfo("beta"), expected);
}

void TestLayers::stalePatches_data()
{
    QTest::addColumn<QString>("slug");
    QTest::addColumn<QByteArray>("notes"); // the new version's Notes.txt; null for a removal
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<QByteArray>("effective");
    QTest::addColumn<QString>("patchSlug");
    QTest::addColumn<bool>("patchKept");
    // The partner is asked because the slug itself may have just been removed.
    QTest::addColumn<QStringList>("shown"); // activeCompatibilityPatches of the slug's partner

    const QByteArray alpha = text("X b c d e");
    const QByteArray patched = text("XY b c d e");
    // With beta gone alpha is the only owner, so its own text replaces the patched one and the
    // patch has nothing left to settle.
    QTest::newRow("a required mod removed")
        << "beta" << QByteArray() << QString() << "single" << alpha << QString() << false << QStringList();
    // Alpha's file is unchanged, so the patched text still fits and the layer keeps its patch
    // slug. The archive is another, so the stored entry goes, and with it the name: the slug is
    // shown instead.
    QTest::newRow("same file, another archive")
        << "alpha" << alpha << hex("alpha 2") << "patch" << patched << "fix" << false << QStringList {"fix"};
    // Differs from the required digest only in letter case, so the patch must stay, name and all.
    QTest::newRow("same archive in capitals") << "alpha" << alpha << kAlphaArchive.toUpper() << "patch"
                                              << patched << "fix" << true << QStringList {"Fix"};
    // Beta no longer changes the first line but the last, so X and E merge by themselves and the
    // patch is dropped.
    QTest::newRow("a version the patch was not made for")
        << "beta" << text("a b c d E") << hex("beta 2") << "merged" << text("X b c d E") << QString() << false
        << QStringList();
}

// A stored patch stays only while every mod it was made for is installed in the archive
// version it names; the layer it resolved is recomputed on the way.
void TestLayers::stalePatches()
{
    QFETCH(QString, slug);
    QFETCH(QByteArray, notes);
    QFETCH(QString, archive);
    QFETCH(QString, resolution);
    QFETCH(QByteArray, effective);
    QFETCH(QString, patchSlug);
    QFETCH(bool, patchKept);
    QFETCH(QStringList, shown);

    World world;
    const QByteArray alpha = text("X b c d e");
    const QByteArray beta = text("Y b c d e");
    const QByteArray patched = text("XY b c d e");
    world.installLayered("alpha", "Alpha", kAlphaArchive, {modFile(kNotes, alpha)});
    world.installLayered("beta", "Beta", kBetaArchive, {modFile(kNotes, beta)});
    // Begins with the patch already applied: addLayer writes the patched text both to the objects
    // and to the game folder.
    world.addLayer(kNotes, kBase, patched, {"alpha", "beta"}, "patch", "fix");
    const QJsonObject fix = notesPatch(kBase, alpha, beta, patched);
    world.patches.insert("fix", fix);
    QList<ModFile> files;
    // For a removal neither records nor staged files are passed, and the null notes also choose
    // the operation below.
    if (!notes.isNull())
        files << modFile(kNotes, notes);
    world.stage(slug, files);
    QVERIFY(world.start());

    QString error;
    QVERIFY2(ModsTestPeer::applyLayeredChange(
                 *world.engine, slug, catalogEntry("New", archive), recordsOf(files),
                 notes.isNull() ? ModOperation::Remove : ModOperation::Update, &error),
             qPrintable(error));
    const QJsonObject layer = world.state().value("layers").toObject().value(kNotesKey).toObject();
    QCOMPARE(layer.value("resolution").toString(), resolution);
    QCOMPARE(layer.value("effective_hash").toString(), hex(effective));
    QCOMPARE(layer.value("patch_slug").toString(), patchSlug);
    QCOMPARE(world.game.readFile(kNotes), effective);
    QCOMPARE(world.state().value("patches").toObject(),
             (patchKept ? QJsonObject {{"fix", fix}} : QJsonObject()));
    QCOMPARE(world.engine->activeCompatibilityPatches(slug == "alpha" ? "beta" : "alpha"), shown);
}

void TestLayers::writeFaults_data()
{
    // Runs the whole update once without faults. From its log addFaultRows makes the rows with the
    // number of the failing operation and whether the change counts as done by then.
    addFaultRows(logUpdate());
}

// Every file operation of a layered update fails in turn. Until the journal is gone the
// change is undone completely: game folder, state.json and objects as before, the state still
// valid. A failure after that only leaves some clean-up undone.
void TestLayers::writeFaults()
{
    QFETCH(int, failing);
    QFETCH(bool, committed);

    // A second world goes through the same update without faults and supplies the state that a
    // committed change has to end with.
    World clean;
    QVERIFY(prepareUpdate(clean));
    QString cleanError;
    QVERIFY2(runUpdate(clean, &cleanError), qPrintable(cleanError));

    World world;
    QVERIFY(prepareUpdate(world));
    const Picture before = pictureOf(world);
    QSignalSpy changed(world.engine.get(), &Mods::installedChanged);
    QString error;
    bool ok = false;
    {
        // The injector lives only for the update, so the checks that follow run without it.
        FaultInjector faults;
        // Only this one operation fails. The undo's own operations go through, which is what makes
        // a complete rollback possible here, unlike in interruptedChangeRecovered.
        faults.failAt(failing);
        ok = runUpdate(world, &error);
        // Shows that the numbered operation was reached; otherwise the row would pass without
        // having tested any fault.
        QCOMPARE(faults.failures(), 1);
    }
    // A fault after the journal is gone does not turn the result into a failure: the change is
    // done, and only clearing up is left.
    QCOMPARE(ok, committed);
    QVERIFY(world.engine->isStateValid());
    QVERIFY(!world.game.exists(kJournal));
    if (!committed) {
        QVERIFY(!error.isEmpty());
        const QString difference = differences(before, pictureOf(world));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QCOMPARE(changed.count(), 0);
        return;
    }
    QCOMPARE(changed.count(), 1);
    // Only the state and the three game files are compared, not the objects or backups, because
    // the failed operation may have left some of those behind.
    QCOMPARE(world.state(), clean.state());
    QCOMPARE(world.game.readFile(kNotes), text("A b c D e"));
    QCOMPARE(world.game.readFile(kFreshPath), kFresh);
    QVERIFY(!world.game.exists(kOnlyPath));
}

void TestLayers::writeFaultMessages_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("path"); // relative to the game folder
    // Tells apart two kinds of trouble: an operation that reports its failure, and one that
    // succeeds but delivers the wrong bytes.
    QTest::addColumn<bool>("corrupt"); // instead of failing, alter the copy's source just before it
    QTest::addColumn<QString>("message");

    // The operations are held as int, so the table needs no further metatype declaration.
    const int write = int(FileOps::Op::Write), copy = int(FileOps::Op::Copy),
              remove = int(FileOps::Op::Remove), makePath = int(FileOps::Op::MakePath);
    const QString merged = objectOf(text("A b c D e"));
    // For a copy the path is the destination: an object name here means storing a staged file,
    // while kNotes below means bringing a stored version into the game.
    QTest::newRow("storing a new version")
        << copy << objectOf(kBeta2Notes) << false << "Ошибка копирования " + objectOf(kBeta2Notes);
    // The merged text comes from no staged file, so it is written rather than copied, and a
    // failure names the game file it was meant for.
    QTest::newRow("storing the merged text")
        << write << merged << false << "Не удалось сохранить объединённый файл Program/Notes.txt";
    QTest::newRow("journal") << write << kJournal << false << "Не удалось записать журнал изменений модов";
    QTest::newRow("game file copy") << copy << kNotes << false
                                    << "Ошибка копирования Program/Notes.txt";
    // Making the folder Mods/New comes before the copy of fresh.txt into it. Altering the stored
    // object at that moment lets the copy itself succeed, so only the check of the copied file can
    // notice.
    QTest::newRow("game file that does not verify")
        << makePath << "Mods/New" << true << "Ошибка проверки файла Mods/New/fresh.txt";
    QTest::newRow("game file delete")
        << remove << kOnlyPath << false << "Не удалось удалить файл Mods/Beta/only.txt";
    QTest::newRow("state") << write << kState << false << "Не удалось сохранить состояние модов";
    // The change counts as done only when the journal is gone, so a journal that cannot be deleted
    // undoes everything, although the new state has already been saved.
    QTest::newRow("journal delete") << remove << kJournal << false << "Не удалось удалить журнал модов";
}

void TestLayers::writeFaultMessages()
{
    QFETCH(int, op);
    QFETCH(QString, path);
    QFETCH(bool, corrupt);
    QFETCH(QString, message);

    World world;
    QVERIFY(prepareUpdate(world));
    const Picture before = pictureOf(world);
    const QString target = world.game.filePath(path);
    FaultInjector faults;
    // The injector counts only matching operations, so number 1 is the first of this kind on this
    // path, whatever else the update does before it.
    faults.setFilter([&](FileOps::Op candidate, const QString &candidatePath) {
        return int(candidate) == op && candidatePath == target;
    });
    if (corrupt)
        faults.callAt(1, [&] { world.game.writeFile(objectOf(kFresh), "altered\n"); });
    else
        faults.failAt(1);

    QString error;
    QVERIFY(!runUpdate(world, &error));
    // The undo repeats some of these operations (the state, the journal); they go through.
    QVERIFY(faults.count() >= 1);
    QCOMPARE(faults.failures(), corrupt ? 0 : 1);
    // The bare message, without the frame that linkPutOnTheWay expects: the undo worked, so only
    // the first cause is reported.
    QCOMPARE(error, message);
    const QString difference = differences(before, pictureOf(world));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY(world.engine->isStateValid());
}

// The walk found no link on the way to fresh.txt; one put there before the write phase must
// not carry the write out of the game folder. The undo refuses that path as well, so the
// journal stays until the link is gone.
void TestLayers::linkPutOnTheWay()
{
    World world;
    QVERIFY(prepareUpdate(world));
    const Picture before = pictureOf(world);
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    {
        FaultInjector faults;
        // Writing the journal is the last step before the game files are touched, and the paths
        // have been checked by then. A link put there now can only be found by a second check
        // right at the write.
        faults.setFilter([&](FileOps::Op op, const QString &path) {
            return op == FileOps::Op::Write && path == world.game.filePath(kJournal);
        });
        faults.callAt(1, [&] { world.game.makeSymlink(outside.path(), "Mods/New"); });
        QString error;
        QVERIFY(!runUpdate(world, &error));
        const QString refused = QStringLiteral("Путь мода занят ссылкой или папкой: Mods/New/fresh.txt");
        // Both places take the same text: the first is the reason why the change failed, the
        // second why the undo failed on the very same path.
        QCOMPARE(error,
                 QStringLiteral("Не удалось завершить изменение мода: %1. Восстановление: %1").arg(refused));
    }
    QVERIFY(QDir(outside.path()).isEmpty());
    // A failed undo leaves the folder between two states, so the engine must report its state as
    // not valid and keep the journal, the only record of how to get back.
    QVERIFY(!world.engine->isStateValid());
    QVERIFY(world.game.exists(kJournal));

    // The old engine has to be gone before another one opens the same folder.
    world.engine.reset();
    // Removes the link itself and not the folder it points to, which clears the way for the
    // recovery at the next start.
    QVERIFY(QFile::remove(world.game.filePath("Mods/New")));
    Mods restarted(catalogUrl(), world.game.path());
    QVERIFY2(restarted.isStateValid(), qPrintable(restarted.stateError()));
    QCOMPARE(world.game.snapshot(), before.game);
    QCOMPARE(world.game.readFile(kState), before.state);
}

void TestLayers::interruptedChangeRecovered_data()
{
    QTest::addColumn<int>("stopAt");

    const OperationLog log = logUpdate();
    QVERIFY(log.journalWritten > 0);
    // The rows run from the first operation after the journal was written up to and including its
    // deletion, since a failed deletion leaves the journal in place. If it were written as
    // operation 5 and deleted as 12, the rows would be 6 to 12. The numbers start at 1 but the
    // list at 0, hence n - 1.
    for (int n = log.journalWritten + 1; n <= log.journalCleared; ++n)
        QTest::addRow("%d: %s", n, qPrintable(log.operations.at(n - 1))) << n;
}

// From one file operation on, every operation fails, the undo's included: the disk is then as
// a process that died there leaves it. The change reports both failures and leaves its journal;
// the next start puts the game files and state.json back as they were before the change.
void TestLayers::interruptedChangeRecovered()
{
    QFETCH(int, stopAt);

    World world;
    QVERIFY(prepareUpdate(world));
    const Picture before = pictureOf(world);
    {
        FaultInjector faults;
        // Unlike failAt, this lets nothing through from that number on, so the undo cannot repair
        // anything either.
        faults.failFrom(stopAt);
        QString error;
        QVERIFY(!runUpdate(world, &error));
        QVERIFY2(error.startsWith("Не удалось завершить изменение мода: "), qPrintable(error));
        QVERIFY(!world.engine->isStateValid());
        QVERIFY(!world.engine->stateError().isEmpty());
        QVERIFY(world.game.exists(kJournal));
        // Destroyed while the injector is still failing everything, so that even a file operation
        // on the way out could not tidy up, just as a killed process could not.
        world.engine.reset();
    }

    Mods restarted(catalogUrl(), world.game.path());
    QVERIFY2(restarted.isStateValid(), qPrintable(restarted.stateError()));
    QVERIFY(!world.game.exists(kJournal));
    // Only files are compared: folders made before the stop may remain, and the recovery is not
    // held to them.
    const QMap<QString, QByteArray> expected = filesOnly(before.game);
    const QMap<QString, QByteArray> now = filesOnly(world.game.snapshot());
    QVERIFY2(now == expected, qPrintable(describeSnapshotDifference(expected, now)));
    // Compared as parsed JSON, so the recovery may write the file in another layout as long as the
    // values are the same.
    QCOMPARE(readJson(world.game, kState), QJsonDocument::fromJson(before.state).object());
}

// A QCoreApplication is enough, as nothing here needs a window. The include after it is required
// because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
