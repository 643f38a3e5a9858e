/*
 * Checks how a Mods engine reads, judges and rewrites the state.json in a game folder's .zel-mods
 * directory, and how an index of installed paths keeps up with changes to the mods it covers.
 * Tests that start from existing state write the file first, then construct Mods and ask at once
 * whether the state is valid. Saves and direct changes to the maps go through ModsTestPeer, and
 * the result is read back from the folder as raw bytes or parsed JSON. The last test needs no
 * folder and drives an InstalledMods object alone.
 */
#include "core/fileops.h"
#include "mods/mods.h"
#include "tests/support/gamefolder.h"
#include "tests/support/modstestpeer.h"

#include <QtTest>

namespace {
// No test here asks for catalog content; the URL only fills the constructor argument.
const QUrl kCatalog(QStringLiteral("http://127.0.0.1:9/mods/api/catalog"));

// Invalid text, or text whose top level is not an object, gives an empty object and no error. A
// broken saved file therefore shows up as missing keys in the checks that follow.
QJsonObject parse(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}
} // namespace

// Qt Test runs the private slots in order of declaration; a slot ending in _data is not a test but
// fills the table for the test of the same name. There are no data members, so tests share nothing
// through this object.
class TestState : public QObject
{
    Q_OBJECT

private slots:
    void noStateFile();
    void roundTrip();
    void formatFromContent_data();
    void formatFromContent();
    void damagedFile_data();
    void damagedFile();
    void unreadableFile();
    void recordsFromJson_data();
    void recordsFromJson();
    void failedSaveKeepsFile();
    void archiveHashLowerCase();
    void savedTextIsTheDocumentsLayout_data();
    void savedTextIsTheDocumentsLayout();
    void indexFollowsChanges();
};

// A missing file counts as a valid, empty state, unlike an empty file, which damagedFile expects
// to be rejected.
void TestState::noStateFile()
{
    TestGameFolder game;
    Mods mods(kCatalog, game.path());
    QVERIFY(mods.isStateValid());
    QVERIFY(mods.installedSlugs().isEmpty());
    QVERIFY(ModsTestPeer::installedFiles(mods, QStringLiteral("nothing")).isEmpty());
    // Constructing the engine and querying it must not create the file.
    QVERIFY(!game.exists(QStringLiteral(".zel-mods/state.json")));
}

void TestState::roundTrip()
{
    TestGameFolder game;
    // Every record field, keys the engine does not know, layers and patches.
    const QByteArray written = R"({
        "format": 3,
        "mods": {
            "alpha": {"version": "1.2", "game_version": "1.5.0.0", "requires_new_game": false,
                      "archive_hash": "ab", "name": "Alpha", "name_ru": "Альфа", "future_key": [1, 2],
                      "files": [{"path": "Program/a.txt", "hash": "11", "size": 12,
                                 "original": true, "original_hash": "22", "created_dirs": []},
                                {"path": "New/Dir/b.txt", "hash": "33", "size": 9007199254740992,
                                 "original": false, "original_hash": "", "created_dirs": ["New", "New/Dir"]}]},
            "local_1": {"version": "unknown", "source": "local", "author": "me", "files": []}
        },
        "layers": {"program/a.txt": {"path": "Program/a.txt", "slugs": ["alpha"], "resolution": "single"}},
        "patches": {"p1": {"slug": "p1", "extra": true}}
    })";
    // The file has to be in place before Mods is constructed, because the checks below follow
    // construction with no separate load call.
    QVERIFY(game.writeFile(QStringLiteral(".zel-mods/state.json"), written));
    QJsonObject beforeSave;
    {
        // The scope destroys the engine before the file is read, so the comparison sees what is
        // left on disk once it is gone.
        Mods mods(kCatalog, game.path());
        QVERIFY2(mods.isStateValid(), qPrintable(mods.stateError()));
        QCOMPARE(mods.installedSlugs(), (QStringList {"alpha", "local_1"}));
        // An unknown key has to stay in the entry, or saving would drop data the engine does not
        // understand.
        QCOMPARE(
            mods.installedInfo(QStringLiteral("alpha")).value(QLatin1String("future_key")).toArray().size(),
            2);
        const QList<Mods::FileRecord> files = ModsTestPeer::installedFiles(mods, QStringLiteral("alpha"));
        QCOMPARE(files.size(), 2);
        QCOMPARE(files[0].path, QStringLiteral("Program/a.txt"));
        QCOMPARE(files[0].hash, QStringLiteral("11"));
        QCOMPARE(files[0].size, qint64(12));
        QVERIFY(files[0].original);
        QCOMPARE(files[0].original_hash, QStringLiteral("22"));
        // This is 2^53, the end of the range in which a JSON double holds each whole number
        // exactly. Passing the size through a 32-bit integer would lose it.
        QCOMPARE(files[1].size, qint64(9007199254740992));
        QCOMPARE(files[1].created_dirs, (QStringList {"New", "New/Dir"}));
        QVERIFY(mods.isLocalInstalled(QStringLiteral("local_1")));
        QVERIFY(ModsTestPeer::saveState(mods));
        beforeSave = parse(written);
    }
    const QByteArray saved = game.readFile(QStringLiteral(".zel-mods/state.json"));
    QVERIFY(saved.contains("\n    ")); // indented
    // Comparing parsed objects ignores key order and spacing. The number 3 survives because
    // patches is not empty; with empty patches the save would pick a lower format.
    QCOMPARE(parse(saved), beforeSave);
    // Records survive the trip through their JSON form unchanged.
    const QJsonArray files =
        beforeSave.value("mods").toObject().value("alpha").toObject().value("files").toArray();
    QCOMPARE(ModsTestPeer::filesToJson(ModsTestPeer::filesFromJson(files)), files);
}

// The saved format depends on content, not on the number that was loaded: a non-empty patches map
// gives 3, otherwise a non-empty layers map gives 2, otherwise 1.
void TestState::formatFromContent_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("format");
    QTest::newRow("nothing") << QByteArray(R"({"format": 1, "mods": {}})") << 1;
    QTest::newRow("mods only") << QByteArray(R"({"format": 1, "mods": {"m": {"files": []}}})") << 1;
    QTest::newRow("layers") << QByteArray(R"({"format": 2, "mods": {}, "layers": {"a": {}}})") << 2;
    // Patches alone are enough for 3, even though layers is empty.
    QTest::newRow("patches without layers")
        << QByteArray(R"({"format": 3, "mods": {}, "layers": {}, "patches": {"p": {}}})") << 3;
    // A layers map is accepted in a format 1 file and raises the number to 2 on save.
    QTest::newRow("layers in a format 1 file")
        << QByteArray(R"({"format": 1, "mods": {}, "layers": {"a": {}}})") << 2;
    // The number can also go down: empty layers bring a format 2 file back to 1.
    QTest::newRow("format 2 without patches")
        << QByteArray(R"({"format": 2, "mods": {}, "layers": {}})") << 1;
}

void TestState::formatFromContent()
{
    QFETCH(QByteArray, content);
    QFETCH(int, format);
    TestGameFolder game;
    QVERIFY(game.writeFile(QStringLiteral(".zel-mods/state.json"), content));
    Mods mods(kCatalog, game.path());
    QVERIFY2(mods.isStateValid(), qPrintable(mods.stateError()));
    QVERIFY(ModsTestPeer::saveState(mods));
    const QJsonObject saved = parse(game.readFile(QStringLiteral(".zel-mods/state.json")));
    QCOMPARE(saved.value("format").toInt(), format);
    // The three maps are written even when empty; the first row loads a file with neither layers
    // nor patches and still expects both here.
    QVERIFY(saved.value("layers").isObject());
    QVERIFY(saved.value("patches").isObject());
    QVERIFY(saved.value("mods").isObject());
}

// Rows break one rule each: the top level is an object, format is a whole number from 1 to 3, mods
// is an object, layers is required from format 2, and patches must be an object in format 3. So
// {"format": 2, "mods": {}} fails, while the same text with format 1 loads.
void TestState::damagedFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("array") << QByteArray("[]");
    QTest::newRow("invalid json") << QByteArray("{\"format\": 1, ");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("format 0") << QByteArray(R"({"format": 0, "mods": {}})");
    QTest::newRow("format 4") << QByteArray(R"({"format": 4, "mods": {}, "layers": {}, "patches": {}})");
    // Truncating before the check would turn this into a valid 1.
    QTest::newRow("format 1.5") << QByteArray(R"({"format": 1.5, "mods": {}})");
    QTest::newRow("format as text") << QByteArray(R"({"format": "1", "mods": {}})");
    QTest::newRow("format missing") << QByteArray(R"({"mods": {}})");
    QTest::newRow("mods missing") << QByteArray(R"({"format": 1})");
    QTest::newRow("mods an array") << QByteArray(R"({"format": 1, "mods": []})");
    QTest::newRow("format 2 without layers") << QByteArray(R"({"format": 2, "mods": {}})");
    QTest::newRow("format 3 patches array")
        << QByteArray(R"({"format": 3, "mods": {}, "layers": {}, "patches": []})");
    // 1e300 fits no integer type, and converting such a double is undefined in C++, so the range
    // has to be checked before the conversion.
    QTest::newRow("huge format") << QByteArray(R"({"format": 1e300, "mods": {}})");
}

void TestState::damagedFile()
{
    QFETCH(QByteArray, content);
    TestGameFolder game;
    QVERIFY(game.writeFile(QStringLiteral(".zel-mods/state.json"), content));
    Mods mods(kCatalog, game.path());
    QVERIFY(!mods.isStateValid());
    // One message covers the whole table, whichever rule was broken.
    QCOMPARE(mods.stateError(), QStringLiteral("Повреждён файл состояния модов"));
    QVERIFY(mods.installedSlugs().isEmpty());
    // The damaged file is never replaced.
    QCOMPARE(game.readFile(QStringLiteral(".zel-mods/state.json")), content);
}

// A directory at the file's path makes reading fail without relying on permissions. The engine
// must report this neither as a missing file, which is valid, nor as damage, which has its own
// message.
void TestState::unreadableFile()
{
    TestGameFolder game;
    QVERIFY(game.makeDir(QStringLiteral(".zel-mods/state.json")));
    Mods mods(kCatalog, game.path());
    QVERIFY(!mods.isStateValid());
    QCOMPARE(mods.stateError(), QStringLiteral("Не удалось прочитать состояние модов"));
}

// A field that is missing or of the wrong type falls back to its default (empty text, 0, false,
// empty list) and does not reject the record. A string literal streamed into a row is stored as
// QString, as the path column needs.
void TestState::recordsFromJson_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("original");
    QTest::addColumn<QStringList>("folders");

    QTest::newRow("fractional size") << QByteArray(R"({"path": "a", "size": 12.9})") << "a" << qint64(12)
                                     << false << QStringList();
    // Sizes are cut toward zero: -3.7 becomes -3, where rounding down would give -4.
    QTest::newRow("negative fraction")
        << QByteArray(R"({"path": "a", "size": -3.7})") << "a" << qint64(-3) << false << QStringList();
    QTest::newRow("size as text") << QByteArray(R"({"path": "a", "size": "12"})") << "a" << qint64(0) << false
                                  << QStringList();
    // A size beyond qint64 becomes 0 and is not clamped to the largest value.
    QTest::newRow("size out of range")
        << QByteArray(R"({"path": "a", "size": 1e300})") << "a" << qint64(0) << false << QStringList();
    QTest::newRow("original as text")
        << QByteArray(R"({"original": "true"})") << "" << qint64(0) << false << QStringList();
    QTest::newRow("original true") << QByteArray(R"({"original": true})") << "" << qint64(0) << true
                                   << QStringList();
    QTest::newRow("path not text") << QByteArray(R"({"path": 5})") << "" << qint64(0) << false
                                   << QStringList();
    // An entry that is no object still yields a record with default fields, so the list keeps its
    // length.
    QTest::newRow("not an object") << QByteArray("7") << "" << qint64(0) << false << QStringList();
    // The number 3 turns into an empty string in place, so the later folders keep their positions.
    QTest::newRow("folders") << QByteArray(R"({"created_dirs": ["a", 3, "a/b"]})") << "" << qint64(0) << false
                             << QStringList {"a", "", "a/b"};
}

void TestState::recordsFromJson()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, path);
    QFETCH(qint64, size);
    QFETCH(bool, original);
    QFETCH(QStringList, folders);
    // The brackets supply the array that filesFromJson takes, and let a bare value such as 7 be
    // parsed as an element.
    const QJsonArray array = QJsonDocument::fromJson("[" + record + "]").array();
    // Text that does not parse would give an empty array; stopping here separates a bad row from a
    // wrong conversion.
    QCOMPARE(array.size(), 1);
    const QList<Mods::FileRecord> files = ModsTestPeer::filesFromJson(array);
    QCOMPARE(files.size(), 1);
    QCOMPARE(files[0].path, path);
    QCOMPARE(files[0].size, size);
    QCOMPARE(files[0].original, original);
    QCOMPARE(files[0].created_dirs, folders);
}

void TestState::failedSaveKeepsFile()
{
    TestGameFolder game;
    const QByteArray content = R"({"format": 1, "mods": {"m": {"files": []}}})";
    QVERIFY(game.writeFile(QStringLiteral(".zel-mods/state.json"), content));
    Mods mods(kCatalog, game.path());
    QVERIFY(mods.isStateValid());
    // The hook answers false for Write and true for other operations, which makes the save below
    // fail.
    FileOps::setFaultHook([](FileOps::Op op, const QString &) { return op != FileOps::Op::Write; });
    QString error;
    // The result is stored, not checked here: a failing QVERIFY returns from the function at once
    // and would leave the hook set for the tests that run later.
    const bool saved = ModsTestPeer::saveState(mods, &error);
    FileOps::setFaultHook(nullptr);
    QVERIFY(!saved);
    QCOMPARE(error, QStringLiteral("Не удалось сохранить состояние модов"));
    QCOMPARE(game.readFile(QStringLiteral(".zel-mods/state.json")), content);
    // The in-memory maps keep what they had; the caller decides.
    QVERIFY(mods.isInstalled(QStringLiteral("m")));
}

// Compatibility patches compare archive_hash exactly, so it is kept in lower case whatever
// case the catalog sent; entries without one (local mods) stay without.
void TestState::archiveHashLowerCase()
{
    TestGameFolder game;
    Mods mods(kCatalog, game.path());
    const QString upper = QStringLiteral("ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789");
    ModsTestPeer::setInstalledEntry(mods, QStringLiteral("catalog_mod"),
                                    {{"version", "2"}, {"archive_hash", upper}, {"files", QJsonArray()}});
    ModsTestPeer::setInstalledEntry(mods, QStringLiteral("local_mod"),
                                    {{"version", "unknown"}, {"source", "local"}, {"files", QJsonArray()}});
    // The hash is already in lower case in memory, before any save.
    QCOMPARE(mods.installedInfo(QStringLiteral("catalog_mod")).value("archive_hash").toString(),
             upper.toLower());
    // The key has to stay absent; an empty string would not be the same.
    QVERIFY(!mods.installedInfo(QStringLiteral("local_mod")).contains("archive_hash"));
    QCOMPARE(mods.installedVersion(QStringLiteral("catalog_mod")), QStringLiteral("2"));

    QVERIFY(ModsTestPeer::saveState(mods));
    const QJsonObject saved =
        parse(game.readFile(QStringLiteral(".zel-mods/state.json"))).value("mods").toObject();
    QCOMPARE(saved.value("catalog_mod").toObject().value("archive_hash").toString(), upper.toLower());
    QVERIFY(!saved.value("local_mod").toObject().contains("archive_hash"));
}

void TestState::savedTextIsTheDocumentsLayout_data()
{
    QTest::addColumn<QByteArray>("mods");
    QTest::addColumn<QByteArray>("layers");
    QTest::addColumn<QByteArray>("patches");
    // Spliced into several rows below, so file records are covered inside nested lists as well.
    const QByteArray record = R"({"path": "Program/a.c", "hash": "ab", "size": 3, "original": false,
                                  "original_hash": "", "created_dirs": ["Program"]})";
    QTest::newRow("nothing installed") << QByteArray("{}") << QByteArray("{}") << QByteArray("{}");
    QTest::newRow("one mod") << "{\"alpha\": {\"version\": \"1.0\", \"files\": [" + record + "]}}"
                             << QByteArray("{}") << QByteArray("{}");
    // The slugs are given as b, a, c, but QJsonObject sorts its keys, so the file must list a, b,
    // c. The row also covers an empty list, a repeated record and an entry without files.
    QTest::newRow("several mods, empty lists") << "{\"b\": {\"files\": []}, \"a\": {\"files\": [" + record
            + "," + record + "], \"requires_new_game\": true}, \"c\": {}}"
                                               << QByteArray("{}") << QByteArray("{}");
    // In the raw string the backslashes reach the JSON parser, so the first slug really contains a
    // quote and a backslash. Slugs need escaping just as values do.
    QTest::newRow("text that needs escapes")
        << QByteArray(R"({"q\"uo\\te": {"name": "line\nbreak \u00e9 \u0001 \"x\"", "version": "2"},
                          "\u044f": {"name": "\u041c\u043e\u0434"}})")
        << QByteArray("{}") << QByteArray("{}");
    // Entries of other types must be written out as they are, with nested lists indented to the
    // right depth.
    QTest::newRow("an entry that is no object")
        << QByteArray(R"({"a": 5, "b": "text", "c": [1, [2, {}]], "d": null, "e": 1.5})") << QByteArray("{}")
        << QByteArray("{}");
    QTest::newRow("layers and patches")
        << "{\"alpha\": {\"files\": [" + record + "]}}"
        << QByteArray(
               R"({"program/a.c": {"path": "Program/a.c", "slugs": ["alpha", "beta"], "base_hash": ""}})")
        << QByteArray(R"({"fix": {"requires": {"alpha": "1"}, "files": []}})");
}

// The state writer puts the file together from each mod's kept text; the bytes are those of
// the whole document written at once, so readers of either kind read the same file.
void TestState::savedTextIsTheDocumentsLayout()
{
    QFETCH(QByteArray, mods);
    QFETCH(QByteArray, layers);
    QFETCH(QByteArray, patches);
    TestGameFolder game;
    Mods engine(kCatalog, game.path());
    // The maps are set directly, so the saved text comes from them and not from a loaded file.
    ModsTestPeer::setInstalled(engine, parse(mods));
    ModsTestPeer::setLayers(engine, parse(layers));
    ModsTestPeer::setPatches(engine, parse(patches));
    QVERIFY(ModsTestPeer::saveState(engine));

    // The expected format repeats the rule of formatFromContent_data; the last row has patches and
    // gets 3, the others have neither map filled and get 1.
    const QJsonObject root {{"format",
                             !parse(patches).isEmpty()      ? 3
                                 : !parse(layers).isEmpty() ? 2
                                                            : 1},
                            {"mods", parse(mods)},
                            {"layers", parse(layers)},
                            {"patches", parse(patches)}};
    // Comparing bytes also fixes indentation, escapes and key order. The sorted keys give format,
    // layers, mods, patches, whatever order the list above uses.
    QCOMPARE(game.readFile(".zel-mods/state.json"), QJsonDocument(root).toJson(QJsonDocument::Indented));
    // A second save reuses the kept texts and still writes the same bytes.
    QVERIFY(ModsTestPeer::saveState(engine));
    QCOMPARE(game.readFile(".zel-mods/state.json"), QJsonDocument(root).toJson(QJsonDocument::Indented));
}

// The index of installed paths follows every kind of change of the installed mods.
void TestState::indexFollowsChanges()
{
    // Builds a mod entry whose records have only a path set, in the JSON form the index is fed
    // with.
    const auto entry = [](const QStringList &paths) {
        QList<Mods::FileRecord> records;
        for (const QString &path : paths) {
            Mods::FileRecord record;
            record.path = path;
            records.append(record);
        }
        return QJsonObject {{"files", ModsTestPeer::filesToJson(records)}};
    };
    InstalledMods index;
    index =
        QJsonObject {{"alpha", entry({"Program/A.c", "RESOURCE/x/y.bin"})}, {"beta", entry({"program/a.c"})}};
    // The stored paths are in mixed case and the queries in lower case, so a match must not depend
    // on how a mod spelled its path.
    QVERIFY(index.hasFileAt("program/a.c"));
    // The second argument names a mod to leave out; beta still has the file, so the answer stays
    // true.
    QVERIFY(index.hasFileAt("program/a.c", "alpha"));
    QVERIFY(index.hasFileBelow("resource/x"));
    QVERIFY(index.hasFileBelow("resource"));
    // Only alpha has a file below this folder, so leaving it out finds nothing.
    QVERIFY(!index.hasFileBelow("resource/x", "alpha"));
    // Below means strictly inside: the path of a file is not a folder that contains it.
    QVERIFY(!index.hasFileBelow("resource/x/y.bin"));
    QCOMPARE(index.files("alpha").size(), 2);
    // Comparing with an index built afresh from the same entries catches leftovers of step-by-step
    // updates that the single queries might miss.
    QVERIFY(index == ModsTestPeer::rebuilt(index.entries()));

    index.remove("beta");
    // With beta gone, alpha is the sole owner: leaving it out finds nothing, while the plain query
    // below still succeeds.
    QVERIFY(!index.hasFileAt("program/a.c", "alpha"));
    QVERIFY(index.hasFileAt("program/a.c"));
    QVERIFY(index == ModsTestPeer::rebuilt(index.entries()));

    // A new version of alpha leaves its old paths behind.
    index.insert("alpha", entry({"Program/b.c", "Program/b.c"}));
    QVERIFY(!index.hasFileAt("program/a.c"));
    QVERIFY(!index.hasFileBelow("resource"));
    QVERIFY(index.hasFileAt("program/b.c"));
    QVERIFY(index == ModsTestPeer::rebuilt(index.entries()));
    index.remove("alpha");
    // The path was listed twice in one mod, and removing that mod must clear both mentions.
    QVERIFY(!index.hasFileAt("program/b.c"));
    // A folder disappears from the index with the last file below it.
    QVERIFY(!index.hasFileBelow("program"));
    QVERIFY(index == ModsTestPeer::rebuilt(QJsonObject()));
    QVERIFY(index.files("alpha").isEmpty());
}

// Runs on QCoreApplication, so no display is needed. The moc include after it is required because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestState)
#include "tst_state.moc"
