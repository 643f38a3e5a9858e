/*
 * Exercises the mapping of a relative path onto the spellings found on disk, one path component
 * after another. Each test builds its own game folder, asks for a path, and checks both the
 * returned spelling and the ambiguity flag. A FolderListings object may be passed in to carry what
 * was read, or recorded, from one call to the next; the later tests show how that changes the
 * answers.
 */
#include "core/existingcase.h"

#include "tests/support/gamefolder.h"

#include <QtTest>

// Paths mapped to the letter case a folder already uses.
class TestExistingCase : public QObject
{
    Q_OBJECT

private slots:
    void lookup_data();
    void lookup();
    void recordedSpellings();
    void listingsReadOnce();
};

void TestExistingCase::lookup_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected"); // empty: ambiguous

    QTest::newRow("as spelled") << "Program/readme.txt"
                                << "Program/readme.txt";
    QTest::newRow("other case") << "PROGRAM/README.TXT"
                                << "Program/readme.txt";
    QTest::newRow("missing file") << "program/new.txt"
                                  << "Program/new.txt";
    // Once a component is missing, the rest of the path stays as the caller wrote it, while the
    // part before it is still corrected.
    QTest::newRow("missing folder") << "program/New/x.txt"
                                    << "Program/New/x.txt";
    // Case has to be folded for letters outside ASCII too, in folder and file names alike.
    QTest::newRow("Cyrillic") << "ТЕКСТЫ/Файл.txt"
                              << "Тексты/файл.txt";
    QTest::newRow("two spellings") << "resource/a.ini"
                                   << "";
    QTest::newRow("two spellings deeper") << "RESOURCE/INI/a.ini"
                                          << "";
    // An exact match does not settle it: with both Resource and resource present, the path is
    // refused although one of them is spelled just so.
    QTest::newRow("a spelling that exists") << "Resource/a.ini"
                                            << "";
    QTest::newRow("hidden entry") << ".CONFIG/x.ini"
                                  << ".Config/x.ini";
    // The link's target does not exist, so a lookup that followed the link would find nothing and
    // leave GONE.TXT as it was.
    QTest::newRow("dangling link, other case") << "GONE.TXT"
                                               << "Gone.txt";
}

void TestExistingCase::lookup()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);

    TestGameFolder game;
    QVERIFY(game.writeFile("Program/readme.txt", "r"));
    QVERIFY(game.writeFile("Тексты/файл.txt", "t"));
    QVERIFY(game.makeDir("Resource"));
    QVERIFY(game.makeDir("resource"));
    QVERIFY(game.makeDir(".Config"));
    QVERIFY(game.makeSymlink(game.filePath("nowhere"), "Gone.txt"));

    bool ambiguous = false;
    QCOMPARE(pathWithExistingCase(game.path(), path, &ambiguous), expected);
    QCOMPARE(ambiguous, expected.isEmpty());
    FolderListings listings;
    // The first pass fills the listings and the second is answered from them; both have to agree
    // with the call made without any.
    for (int pass = 0; pass < 2; ++pass) {
        QCOMPARE(pathWithExistingCase(game.path(), path, &ambiguous, &listings), expected);
        QCOMPARE(ambiguous, expected.isEmpty());
    }
}

// Names about to be made are recorded, so that the later paths of one operation meet them.
void TestExistingCase::recordedSpellings()
{
    TestGameFolder game;
    FolderListings listings;
    // Starts out true so that the check below proves the call clears the flag rather than leaving
    // it alone.
    bool ambiguous = true;
    QCOMPARE(pathWithExistingCase(game.path(), "Program/NewDir/a.txt", &ambiguous, &listings, true),
             QStringLiteral("Program/NewDir/a.txt"));
    QVERIFY(!ambiguous);
    QCOMPARE(pathWithExistingCase(game.path(), "program/newdir/b.txt", &ambiguous, &listings, true),
             QStringLiteral("Program/NewDir/b.txt"));
    // Without recording, each path keeps its own spelling of what does not exist yet.
    FolderListings plain;
    QCOMPARE(pathWithExistingCase(game.path(), "Program/NewDir/a.txt", &ambiguous, &plain),
             QStringLiteral("Program/NewDir/a.txt"));
    // Program comes from the disk, but newdir stays in lower case because the NewDir of the call
    // before was not recorded.
    QCOMPARE(pathWithExistingCase(game.path(), "program/newdir/b.txt", &ambiguous, &plain),
             QStringLiteral("Program/newdir/b.txt"));
}

// A listing is read once: a folder made afterwards by someone else is not seen through it.
void TestExistingCase::listingsReadOnce()
{
    TestGameFolder game;
    FolderListings listings;
    bool ambiguous = false;
    QCOMPARE(pathWithExistingCase(game.path(), "data/x", &ambiguous, &listings), QStringLiteral("data/x"));
    QVERIFY(game.makeDir("DATA"));
    QCOMPARE(pathWithExistingCase(game.path(), "data/x", &ambiguous, &listings), QStringLiteral("data/x"));
    // Without shared listings the disk is read afresh, so the new DATA folder now decides the
    // spelling.
    QCOMPARE(pathWithExistingCase(game.path(), "data/x", &ambiguous), QStringLiteral("DATA/x"));
}

QTEST_GUILESS_MAIN(TestExistingCase)
#include "tst_existingcase.moc"
