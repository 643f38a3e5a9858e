/*
 * Tests the step that joins several mods' versions of one game file into a single stored object.
 * Each test builds a Fixture, puts the base and the versions into its object store under their
 * SHA-256 names, and passes those hashes to mergeLayerVersions through ModsTestPeer. The result is
 * judged by the return value, the hash handed back, the error text, the recorded conflict paths
 * and the bytes on disk. Two kinds of failure are kept apart: versions that cannot be combined
 * must record a conflict, while objects that cannot be read or saved must not.
 */
#include "core/digest.h"
#include "core/fileops.h"
#include "mods/mods.h"
#include "tests/support/gamefolder.h"
#include "tests/support/modstestpeer.h"

#include <QtTest>

namespace {
const QUrl kCatalog(QStringLiteral("http://127.0.0.1:9/mods/api/catalog"));
// Mixed case on purpose: conflicts are expected under the case-folded form, program/notes.txt,
// while messages show the path as written here.
const QString kNotes = QStringLiteral("Program/Notes.txt");

QString sha(const QByteArray &bytes)
{
    return QString::fromLatin1(Digest::hexOf(Digest::Sha256, bytes));
}

// Path relative to the game folder. The name depends only on the content, so equal bytes share one
// object and a test can tell beforehand where a merged text will land.
QString objectFile(const QByteArray &bytes)
{
    return QStringLiteral(".zel-mods/objects/") + sha(bytes);
}

// "a b c" -> "a\nb\nc\n".
QByteArray text(const char *words)
{
    // One word per line makes each letter a separately editable line. Two neighbouring spaces
    // would give an empty line.
    QByteArray result;
    for (const QByteArray &word : QByteArray(words).split(' '))
        result += word + '\n';
    return result;
}

// A game folder with an engine whose catalog names the mods a, b and c.
struct Fixture
{
    // Must stay declared before mods, which takes its path on construction; members are also
    // destroyed in reverse, so the folder outlives the engine.
    TestGameFolder game;
    Mods mods {kCatalog, game.path()};

    Fixture()
    {
        // Error messages are expected to show these names, not the slugs, so slug "a" appears as
        // "Alpha".
        QJsonObject catalog;
        catalog.insert(QStringLiteral("a"), QJsonObject {{QStringLiteral("name"), QStringLiteral("Alpha")}});
        catalog.insert(QStringLiteral("b"), QJsonObject {{QStringLiteral("name"), QStringLiteral("Beta")}});
        catalog.insert(QStringLiteral("c"), QJsonObject {{QStringLiteral("name"), QStringLiteral("Gamma")}});
        ModsTestPeer::setCatalog(mods, catalog);
    }

    QString store(const QByteArray &bytes) const
    {
        game.writeFile(objectFile(bytes), bytes);
        return sha(bytes);
    }

    // Keeps the order of the input, so that hash number i belongs to owner number i in the lists
    // given to the merge.
    QStringList storeAll(const QByteArrayList &versions) const
    {
        QStringList hashes;
        for (const QByteArray &version : versions)
            hashes.append(store(version));
        return hashes;
    }
};

// The quotes around %2 belong to the template, so several names are passed already joined:
// "Alpha», «Gamma" comes out as «Alpha», «Gamma».
const QString kOverlap = QStringLiteral("Правки файла %1 пересекаются с модами «%2». Совместная установка "
                                        "невозможна без патча совместимости.");
const QString kCannotMerge = QStringLiteral("Нельзя автоматически объединить файл %1 с модами «%2»");
} // namespace

class TestMergeStep : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void outcome_data();
    void outcome();
    void unreadableObject();
    void conflictWithoutErrorPointer();
    void storingMergedText_data();
    void storingMergedText();
};

void TestMergeStep::cleanup()
{
    // Runs after every test and data row, even one that ended early on a failed check, so a hook
    // that refuses writes cannot leak into the next one.
    FileOps::setFaultHook({});
}

void TestMergeStep::outcome_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("base"); // "-" for a layer without a base
    QTest::addColumn<QByteArrayList>("versions");
    QTest::addColumn<QStringList>("owners");
    QTest::addColumn<QString>("slug");
    QTest::addColumn<QByteArray>("merged");
    // An empty message marks a row that must succeed; in the other rows merged is left empty and
    // is not looked at.
    QTest::addColumn<QString>("message");

    const QByteArray base = text("a b c d e");
    const QByteArrayList disjoint {text("A b c d e"), text("a b c d E")};
    const QStringList ab {"a", "b"};
    QTest::newRow("merged") << kNotes << base << disjoint << ab << "b" << text("A b c d E") << QString();
    QTest::newRow("suffix in capitals")
        << "Program/Readme.TXT" << base << disjoint << ab << "b" << text("A b c d E") << QString();
    QTest::newRow("suffix not a text")
        << "RESOURCE/Textures/sea.dds" << base << disjoint << ab << "b" << QByteArray()
        << kCannotMerge.arg("RESOURCE/Textures/sea.dds", "Alpha");
    QTest::newRow("no suffix") << "Program/Makefile" << base << disjoint << ab << "a" << QByteArray()
                               << kCannotMerge.arg("Program/Makefile", "Beta");
    QTest::newRow("no base") << kNotes << QByteArray("-") << disjoint << ab << "b" << QByteArray()
                             << kCannotMerge.arg(kNotes, "Alpha");
    QTest::newRow("clash names the other owners")
        << kNotes << base << QByteArrayList {text("a X c d e"), text("a Y c d e"), text("a b c d E")}
        << QStringList {"a", "b", "c"} << "b" << QByteArray() << kOverlap.arg(kNotes, "Alpha», «Gamma");
    // The edits are on different lines, a() and c(), but inside the same function f. For a .c path
    // that counts as a conflict, and the message names the definition.
    QTest::newRow("definition changed twice")
        << "Program/quest.c" << QByteArray("void f()\n{\n    a();\n    b();\n    c();\n}\n")
        << QByteArrayList {"void f()\n{\n    A();\n    b();\n    c();\n}\n",
                           "void f()\n{\n    a();\n    b();\n    C();\n}\n"}
        << ab << "a" << QByteArray()
        << QStringLiteral(
               "Функция или константа f в файле Program/quest.c изменена также модами «Beta». Совместная "
               "установка невозможна без патча совместимости.");
    // Only the first 2 MiB + 1 bytes are read: enough to see the file is too long.
    QTest::newRow("base too long") << kNotes << QByteArray(3 * 1024 * 1024, 'x') << disjoint << ab << "b"
                                   << QByteArray() << kOverlap.arg(kNotes, "Alpha");
}

void TestMergeStep::outcome()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, base);
    QFETCH(QByteArrayList, versions);
    QFETCH(QStringList, owners);
    QFETCH(QString, slug);
    QFETCH(QByteArray, merged);
    QFETCH(QString, message);

    Fixture fixture;
    // The "-" marker becomes a null hash, which stands for a layer without a base; nothing is
    // stored for it.
    const QString baseHash = base == "-" ? QString() : fixture.store(base);
    QString effective;
    QString error;
    const bool ok =
        ModsTestPeer::mergeLayerVersions(fixture.mods, path, path.toCaseFolded(), baseHash,
                                         fixture.storeAll(versions), owners, slug, &effective, &error);
    // Compared before the return value, so a failing row shows the unexpected text rather than
    // just true against false.
    QCOMPARE(error, message);
    QCOMPARE(ok, message.isEmpty());
    if (ok) {
        QCOMPARE(effective, sha(merged));
        // The returned hash is not enough: the merged bytes must also be in the store under that
        // name.
        QCOMPARE(fixture.game.readFile(objectFile(merged)), merged);
        QVERIFY(ModsTestPeer::conflictPaths(fixture.mods).isEmpty());
    } else {
        QCOMPARE(ModsTestPeer::conflictPaths(fixture.mods), QSet<QString> {path.toCaseFolded()});
    }
}

// A stored version that cannot be read stops the change without a message of its own and
// without a conflict: no compatibility patch would help.
void TestMergeStep::unreadableObject()
{
    Fixture fixture;
    const QString baseHash = fixture.store(text("a b"));
    // The second hash is computed but its bytes are never stored, so that version has no object to
    // read.
    const QStringList versions {fixture.store(text("a B")), sha(text("A b"))};
    QString effective;
    // Filled in beforehand to show that the merge leaves the caller's text alone, which an empty
    // string could not tell from a cleared one.
    QString error = QStringLiteral("kept");
    // Taken after the fixture's own writes, so any difference later comes from the merge.
    const auto before = fixture.game.snapshotOf(QStringLiteral(".zel-mods"));
    QVERIFY(!ModsTestPeer::mergeLayerVersions(fixture.mods, kNotes, kNotes.toCaseFolded(), baseHash, versions,
                                              {"a", "b"}, "b", &effective, &error));
    QCOMPARE(error, QStringLiteral("kept"));
    QVERIFY(effective.isEmpty());
    QVERIFY(ModsTestPeer::conflictPaths(fixture.mods).isEmpty());
    QCOMPARE(fixture.game.snapshotOf(QStringLiteral(".zel-mods")), before);
}

void TestMergeStep::conflictWithoutErrorPointer()
{
    Fixture fixture;
    const QString baseHash = fixture.store(text("a b"));
    const QStringList versions = fixture.storeAll({text("a x"), text("a y")});
    QString effective;
    QVERIFY(!ModsTestPeer::mergeLayerVersions(fixture.mods, kNotes, kNotes.toCaseFolded(), baseHash, versions,
                                              {"a", "b"}, "b", &effective, nullptr));
    QCOMPARE(ModsTestPeer::conflictPaths(fixture.mods), QSet<QString> {QStringLiteral("program/notes.txt")});
}

void TestMergeStep::storingMergedText_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");

    const QString saveFailed = QStringLiteral("Не удалось сохранить объединённый файл ") + kNotes;
    QTest::newRow("object already stored") << "same" << true << QString();
    // A damaged object fails with an empty message, unlike the two rows below, where saving itself
    // is reported.
    QTest::newRow("stored object damaged") << "damaged" << false << QString();
    QTest::newRow("write refused") << "refuse" << false << saveFailed;
    QTest::newRow("object name taken by a link") << "link" << false << saveFailed;
}

void TestMergeStep::storingMergedText()
{
    QFETCH(QString, setup);
    QFETCH(bool, ok);
    QFETCH(QString, message);

    Fixture fixture;
    // The result expected from "A b c" and "a b C" over "a b c". Knowing it in advance lets each
    // setup prepare the exact object path the merge will want to use.
    const QByteArray merged = text("A b C");
    const QString object = objectFile(merged);
    const QString baseHash = fixture.store(text("a b c"));
    const QStringList versions = fixture.storeAll({text("A b c"), text("a b C")});
    if (setup == QLatin1String("same"))
        QVERIFY(fixture.game.writeFile(object, merged));
    if (setup == QLatin1String("damaged"))
        QVERIFY(fixture.game.writeFile(object, "other bytes"));
    // Set only after the base and versions are stored, so the refusal is aimed at saving the
    // merged text. Returning false refuses the operation; other kinds still pass.
    if (setup == QLatin1String("refuse"))
        FileOps::setFaultHook([](FileOps::Op op, const QString &) { return op != FileOps::Op::Write; });
    // The link occupies the object's name and points to outside.txt, which the test never creates.
    // If the merge wrote through the link, that file would appear, which the last check rules out.
    if (setup == QLatin1String("link"))
        QVERIFY(fixture.game.makeSymlink(fixture.game.filePath(QStringLiteral("outside.txt")), object));
    const QByteArray objectBefore = fixture.game.readFile(object);

    QString effective;
    QString error;
    QCOMPARE(ModsTestPeer::mergeLayerVersions(fixture.mods, kNotes, kNotes.toCaseFolded(), baseHash, versions,
                                              {"a", "b"}, "b", &effective, &error),
             ok);
    QCOMPARE(error, message);
    // On failure the output hash must stay empty, so a caller cannot pick up the name of an object
    // that was not stored properly.
    QCOMPARE(effective, ok ? sha(merged) : QString());
    // Not a conflict: no compatibility patch is needed for a store that fails.
    QVERIFY(ModsTestPeer::conflictPaths(fixture.mods).isEmpty());
    // Holds for every row: a matching object keeps its bytes, and a damaged one still reads "other
    // bytes" instead of being overwritten.
    QCOMPARE(fixture.game.readFile(object), objectBefore);
    QVERIFY(!fixture.game.exists(QStringLiteral("outside.txt")));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMergeStep)
#include "tst_mergestep.moc"
