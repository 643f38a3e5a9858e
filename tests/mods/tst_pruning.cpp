/*
 * Writes a mod store by hand, loads it into Mods and checks three things that depend on its layer
 * records: which stored objects pruning deletes, which mods the merge warning names and which
 * compatibility patches are listed. Each test puts the state on disk before it constructs Mods,
 * then checks that the state was accepted, so a faulty fixture fails there and not as a wrong
 * answer. Pruning is judged by comparing the whole objects folder before and after.
 */
#include "mods/mods.h"
#include "tests/mods/journalfixture.h"
#include "tests/support/gamefolder.h"
#include "tests/support/modstestpeer.h"

#include <QtTest>

#include <functional>

using namespace JournalFixture;

namespace {

// Both paths are relative to the game folder. The layer for kNotes is stored under the lower-case
// key "program/notes.txt".
const QString kObjects = QStringLiteral(".zel-mods/objects");
const QString kNotes = QStringLiteral("Program/Notes.txt");

// Without files the record has an empty list, which is enough for the tests that only need names.
QJsonObject named(const QString &name, const QList<ModFile> &files = {})
{
    return {{"name", name}, {"files", ModsTestPeer::filesToJson(recordsOf(files))}};
}

// The store as a layered change leaves it: one layer that alpha and beta share, a stored
// patch, and beside the objects they name, things that only look like objects or are none.
struct Store
{
    // beta records the same file in other letter case. Owner records must be matched ignoring
    // case: otherwise beta would seem to have no record for the layer, and pruning would delete
    // nothing even in the plain first row.
    QJsonObject mods {{"alpha", named("Alpha", {modFile(kNotes, "alpha\n")})},
                      {"beta", named("Beta", {modFile("program/NOTES.txt", "beta\n")})}};
    // The layer itself names the base and merged objects; the objects with the owners' versions
    // are found through the file records of alpha and beta.
    QJsonObject layers {{"program/notes.txt",
                         layerJson(kNotes, hex("base\n"), hex("merged\n"), {"alpha", "beta"}, "merged")}};
    // The second resolution has no output hash. It refers to no object, and it must not make the
    // references count as broken, or the first row would delete nothing.
    QJsonObject patches {{"fix",
                          QJsonObject {{"resolves",
                                        QJsonArray {QJsonObject {{"output_sha256", hex("patched\n")}},
                                                    QJsonObject {{"output_sha256", ""}}}}}}};
};

using Edit = std::function<void(Store &, TestGameFolder &)>;

} // namespace

// Lets a test column hold an Edit. The macro specializes a Qt template and so has to stand outside
// the unnamed namespace.
Q_DECLARE_METATYPE(Edit)

class TestPruning : public QObject
{
    Q_OBJECT

private slots:
    void prune_data();
    void prune();
    void mergeWarning_data();
    void mergeWarning();
    void compatibilityPatches_data();
    void compatibilityPatches();
};

// Each edit changes the default store or the folder before Mods loads it. An empty "deleted" list
// means that pruning must leave the folder as it is, stale objects included.
void TestPruning::prune_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QStringList>("deleted");

    const QStringList unreferenced {hex("stale\n"), hex("old merged\n")};
    QTest::newRow("unreferenced objects go") << Edit([](Store &, TestGameFolder &) {}) << unreferenced;
    // alpha and beta stay installed here, yet their objects go too: a mod's file record keeps an
    // object only through a layer that the mod owns.
    QTest::newRow("without layers and patches, every object goes")
        << Edit([](Store &store, TestGameFolder &) {
               store.layers = {};
               store.patches = {};
           })
        << unreferenced
            + QStringList {hex("base\n"), hex("merged\n"), hex("alpha\n"), hex("beta\n"), hex("patched\n")};
    // The sound layer for Program/Notes.txt is still there. One layer whose path does not match
    // its key is enough to stop all deletion.
    QTest::newRow("layer path that is not its key") << Edit([](Store &store, TestGameFolder &) {
        store.layers.insert("program/other.txt", layerJson("Program/Notes.txt", "", "", {"alpha"}, "single"));
    }) << QStringList();
    // beta still owns the layer, but its only file is now another one, so the hash of its version
    // of the notes cannot be found.
    QTest::newRow("owner without a record for the path") << Edit([](Store &store, TestGameFolder &) {
        store.mods.insert("beta", named("Beta", {modFile("Program/else.txt", "beta\n")}));
    }) << QStringList();
    QTest::newRow("owner no longer installed")
        << Edit([](Store &store, TestGameFolder &) { store.mods.remove("beta"); }) << QStringList();
    QTest::newRow("objects folder is a link") << Edit([](Store &, TestGameFolder &game) {
        // The new name is relative to .zel-mods, so the filled folder ends up as "elsewhere"
        // directly in the game folder, where the link then points.
        QDir(game.filePath(".zel-mods")).rename("objects", "../elsewhere");
        game.makeSymlink(game.filePath("elsewhere"), kObjects);
    }) << QStringList();
}

// Only files named by 64 lowercase hex digits that no layer and no stored patch refers to
// are deleted; when the references cannot be trusted, nothing is.
void TestPruning::prune()
{
    QFETCH(Edit, edit);
    QFETCH(QStringList, deleted);

    TestGameFolder game;
    for (const char *bytes :
         {"base\n", "merged\n", "alpha\n", "beta\n", "patched\n", "stale\n", "old merged\n"})
        QVERIFY(game.writeFile(objectOf(bytes), bytes));
    // The link has a valid object name that nothing refers to, so only its being a link can save
    // it from deletion.
    const QString outsider = hex("outside\n");
    QVERIFY(game.writeFile("outside.txt", "outside\n"));
    QVERIFY(game.makeSymlink(game.filePath("outside.txt"), kObjects + "/" + outsider));
    // The next four entries each miss one condition: lower-case digits, no suffix, no trailing
    // newline, a file and not a folder.
    QVERIFY(game.writeFile(kObjects + "/" + hex("upper\n").toUpper(), "upper\n"));
    QVERIFY(game.writeFile(kObjects + "/" + hex("suffix\n") + ".tmp", "suffix\n"));
    // In a regular expression "$" also matches before a final newline, so a pattern that ends in
    // it would take this name for 64 plain digits.
    QVERIFY(game.writeFile(kObjects + "/" + hex("line\n") + "\n", "line\n"));
    QVERIFY(game.makeDir(kObjects + "/" + hex("folder\n")));
    Store store;
    // The edit has to run after the objects are written, since one row moves their folder, and
    // before the state is saved, since others change the store.
    edit(store, game);
    QVERIFY(writeState(game, store.mods, store.layers, store.patches));
    Mods mods(catalogUrl(), game.path());
    QVERIFY2(mods.isStateValid(), qPrintable(mods.stateError()));
    // Taken after construction, so that only the effect of pruning is compared.
    QMap<QString, QByteArray> expected = game.snapshotOf(kObjects);
    // Requiring that the name was there makes a row with a wrong hash fail instead of passing
    // unnoticed.
    for (const QString &name : deleted)
        QVERIFY(expected.remove(name) == 1);

    ModsTestPeer::pruneObjects(mods);
    const QMap<QString, QByteArray> now = game.snapshotOf(kObjects);
    // Comparing whole snapshots catches objects left behind, objects deleted by mistake and
    // changed contents alike.
    QVERIFY2(now == expected, qPrintable(describeSnapshotDifference(expected, now)));
    QCOMPARE(game.readFile("outside.txt"), QByteArray("outside\n"));
}

void TestPruning::mergeWarning_data()
{
    QTest::addColumn<QJsonObject>("layers");
    QTest::addColumn<QString>("slug");
    QTest::addColumn<QString>("names"); // empty: no warning

    // The rows expect display names: alpha is called "Bravo" in mergeWarning(), so asking for beta
    // gives "Bravo".
    const QJsonObject pair {{"a.txt", layerJson("a.txt", "", "", {"alpha", "beta"}, "merged")}};
    QTest::newRow("one side") << pair << "alpha"
                              << "beta";
    QTest::newRow("other side") << pair << "beta"
                                << "Bravo";
    QTest::newRow("mod outside the layer") << pair << "gamma" << QString();
    // Only the exact resolution "merged" causes a warning; "Merged" with a capital does not count.
    QTest::newRow("identical and single layers")
        << QJsonObject {{"a.txt", layerJson("a.txt", "", "", {"alpha", "gamma"}, "identical")},
                        {"b.txt", layerJson("b.txt", "", "", {"gamma"}, "single")},
                        {"c.txt", layerJson("c.txt", "", "", {"alpha", "gamma"}, "Merged")}}
        << "gamma" << QString();
    // gamma shares files with alpha, beta, twin1 and twin2. Both twins are called "Twin" and
    // appear once, so duplicates are dropped by name and not by slug. The quotes inside the
    // expected text join the names, as the sentence in mergeWarning() adds only the outer pair.
    QTest::newRow("names once, ordered ignoring case")
        << QJsonObject {{"a.txt", layerJson("a.txt", "", "", {"gamma", "alpha", "beta"}, "merged")},
                        {"b.txt", layerJson("b.txt", "", "", {"twin1", "gamma"}, "merged")},
                        {"c.txt", layerJson("c.txt", "", "", {"gamma", "twin2", "alpha"}, "merged")}}
        << "gamma"
        << "beta», «Bravo», «Twin";
    QTest::newRow("slug compared exactly") << pair << "Alpha" << QString();
}

void TestPruning::mergeWarning()
{
    QFETCH(QJsonObject, layers);
    QFETCH(QString, slug);
    QFETCH(QString, names);

    TestGameFolder game;
    // The names make the sorting visible: by slug, or with capitals first, "Bravo" would come
    // before "beta".
    const QJsonObject mods {{"alpha", named("Bravo")},
                            {"beta", named("beta")},
                            {"gamma", named("Gamma")},
                            {"twin1", named("Twin")},
                            {"twin2", named("Twin")}};
    QVERIFY(writeState(game, mods, layers));
    Mods engine(catalogUrl(), game.path());
    QVERIFY2(engine.isStateValid(), qPrintable(engine.stateError()));
    QCOMPARE(engine.automaticMergeWarning(slug),
             names.isEmpty()
                 ? QString()
                 : QStringLiteral("Файлы автоматически объединены с модами «%1». Совместимость не "
                                  "гарантируется: моды могут работать неправильно.")
                       .arg(names));
}

void TestPruning::compatibilityPatches_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QJsonObject>("layers");
    QTest::addColumn<QJsonObject>("patches");
    QTest::addColumn<QStringList>("names");

    // There is no name_en, so English has to fall back to "name".
    const QJsonObject fix {{"name", "Fix"}, {"name_ru", "Исправление"}};
    const QJsonObject one {{"a.txt", layerJson("a.txt", "", "", {"alpha", "beta"}, "patch", "fix")}};
    QTest::newRow("name in Russian") << "ru" << one << QJsonObject {{"fix", fix}}
                                     << QStringList {"Исправление"};
    QTest::newRow("no English name") << "en" << one << QJsonObject {{"fix", fix}} << QStringList {"Fix"};
    QTest::newRow("name that is not a text")
        << "ru" << one << QJsonObject {{"fix", QJsonObject {{"name", "Fix"}, {"name_ru", 5}}}}
        << QStringList {"Fix"};
    // The layer still holds the patch id while its entry is gone, so the id itself is shown.
    QTest::newRow("patch dropped since") << "ru" << one << QJsonObject() << QStringList {"fix"};
    // b.txt carries the id "fix" too, but under the resolution "merged"; the name must still
    // appear just once.
    QTest::newRow("two layers, one patch, other resolutions too")
        << "ru"
        << QJsonObject {{"a.txt", layerJson("a.txt", "", "", {"alpha", "beta"}, "patch", "fix")},
                        {"b.txt", layerJson("b.txt", "", "", {"alpha", "gamma"}, "merged", "fix")}}
        << QJsonObject {{"fix", fix}} << QStringList {"Исправление"};
    // p3 is left out because alpha does not own c.txt. In the order of ids "Beta fix" would come
    // first; sorted by name ignoring case, "alpha fix" does.
    QTest::newRow("ordered ignoring case")
        << "en"
        << QJsonObject {{"a.txt", layerJson("a.txt", "", "", {"alpha", "beta"}, "patch", "p1")},
                        {"b.txt", layerJson("b.txt", "", "", {"alpha", "gamma"}, "patch", "p2")},
                        {"c.txt", layerJson("c.txt", "", "", {"beta", "gamma"}, "patch", "p3")}}
        << QJsonObject {{"p1", QJsonObject {{"name_en", "Beta fix"}}},
                        {"p2", QJsonObject {{"name_en", "alpha fix"}}},
                        {"p3", QJsonObject {{"name_en", "Other fix"}}}}
        << QStringList {"alpha fix", "Beta fix"};
}

// The patches that resolve alpha's shared files, by their names in the interface language.
void TestPruning::compatibilityPatches()
{
    QFETCH(QString, language);
    QFETCH(QJsonObject, layers);
    QFETCH(QJsonObject, patches);
    QFETCH(QStringList, names);

    TestGameFolder game;
    // gamma owns layers in some rows but is not installed here. The state still loads as valid,
    // whereas pruning takes a missing owner as a reason to delete nothing.
    QVERIFY(writeState(game, {{"alpha", named("Alpha")}, {"beta", named("Beta")}}, layers, patches));
    Mods engine(catalogUrl(), game.path());
    QVERIFY2(engine.isStateValid(), qPrintable(engine.stateError()));
    engine.setLanguage(language);
    QCOMPARE(engine.activeCompatibilityPatches("alpha"), names);
}

QTEST_GUILESS_MAIN(TestPruning)
#include "tst_pruning.moc"
