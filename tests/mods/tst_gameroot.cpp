/*
 * Checks how the game root is picked out of a list of entry names, and how one folder name maps to
 * its flag. Each row of findsRoot_data() passes through pathsOf(), which builds the folded paths
 * that findGameRoot() takes, and the verdict, root and flags are then compared with the row. The
 * folderNames() rows skip that step and hand the raw name straight to GameRoot::folderOf().
 */
#include "mods/gameroot.h"

#include <QtTest>

Q_DECLARE_METATYPE(GameRootSearch)

// The rule that picks the game root of a local archive from its entry names alone.
class TestGameRoot : public QObject
{
    Q_OBJECT

private slots:
    void findsRoot_data();
    void findsRoot();
    void folderNames_data();
    void folderNames();
};

namespace {
// Entry names as the archive lists them; a trailing "/" marks a folder entry.
QList<ArchivePath> pathsOf(const QStringList &names)
{
    QList<ArchivePath> paths;
    for (QString name : names) {
        ArchivePath path;
        path.folder = name.endsWith(QLatin1Char('/'));
        // The slash goes before the folding, so "Mod/Program/" becomes the folder "mod/program",
        // while "Program" without a slash stays a file entry.
        if (path.folder)
            name.chop(1);
        path.folded = name.toCaseFolded();
        paths.append(path);
    }
    return paths;
}
} // namespace

void TestGameRoot::findsRoot_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<GameRootSearch>("result");
    QTest::addColumn<QString>("root"); // case-folded, "/"-separated
    QTest::addColumn<int>("folders");

    // The flags are joined by OR, so one int column can say which of the two folders a root holds.
    const int program = GameRoot::Program, resource = GameRoot::Resource, both = program | resource;
    const GameRootSearch found = GameRootSearch::Found;
    QTest::newRow("Program at the top") << QStringList {"Program/a.c"} << found << "" << program;
    QTest::newRow("RESOURCE at the top") << QStringList {"RESOURCE/INI/a.ini"} << found << "" << resource;
    QTest::newRow("both at the top") << QStringList {"Program/a.c", "RESOURCE/b.ini"} << found << "" << both;
    QTest::newRow("letter case of the folders")
        << QStringList {"pRoGrAm/a.c", "resource/b.ini"} << found << "" << both;
    QTest::newRow("both one folder down")
        << QStringList {"Ship Pack/Program/a.c", "Ship Pack/RESOURCE/b.ini"} << found << "ship pack" << both;
    QTest::newRow("three folders down")
        << QStringList {"a/B/c/RESOURCE/x.ini"} << found << "a/b/c" << resource;
    QTest::newRow("an empty folder entry counts")
        << QStringList {"Mod/Program/"} << found << "mod" << program;
    // Depth is decided first: the top holds Program alone and still beats Extras, which has both
    // folders one level down, and Extras adds nothing to the flags.
    QTest::newRow("a deeper copy is ignored")
        << QStringList {"Program/a.c", "Extras/Program/a.c", "Extras/RESOURCE/b.ini"} << found << ""
        << program;
    // A and B lie at the same depth, but A holds both folders, so the half root B does not make
    // the result ambiguous.
    QTest::newRow("the complete root wins at its depth")
        << QStringList {"A/Program/a.c", "A/RESOURCE/b.ini", "B/Program/c.c"} << found << "a" << both;
    QTest::newRow("a root inside a root's own tree is deeper")
        << QStringList {"Program/Program/a.c"} << found << "" << program;

    QTest::newRow("no such folder") << QStringList {"readme.txt", "data/x.bin"} << GameRootSearch::NotFound
                                    << "" << 0;
    QTest::newRow("a file named Program is no folder")
        << QStringList {"Program", "mod/resource"} << GameRootSearch::NotFound << "" << 0;
    QTest::newRow("no entries") << QStringList {} << GameRootSearch::NotFound << "" << 0;
    // Halves under different parents are never joined: A has only Program and B only RESOURCE, so
    // neither is complete and neither wins.
    QTest::newRow("two halves at one depth")
        << QStringList {"A/Program/a.c", "B/RESOURCE/b.ini"} << GameRootSearch::Ambiguous << "" << 0;
    QTest::newRow("two complete roots at one depth")
        << QStringList {"A/Program/a.c", "A/RESOURCE/b.ini", "B/Program/a.c", "B/RESOURCE/b.ini"}
        << GameRootSearch::Ambiguous << "" << 0;
}

void TestGameRoot::findsRoot()
{
    QFETCH(QStringList, entries);
    QFETCH(GameRootSearch, result);
    QFETCH(QString, root);
    QFETCH(int, folders);

    GameRoot found;
    QCOMPARE(findGameRoot(pathsOf(entries), &found), result);
    // The other verdicts carry "" and 0 as fillers in the table, so root and flags are compared
    // only when a root was found.
    if (result == GameRootSearch::Found) {
        QCOMPARE(found.parts.join(QLatin1Char('/')), root);
        QCOMPARE(found.folders, folders);
    }
}

void TestGameRoot::folderNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("folder");
    QTest::newRow("Program") << "Program" << int(GameRoot::Program);
    QTest::newRow("PROGRAM") << "PROGRAM" << int(GameRoot::Program);
    QTest::newRow("RESOURCE") << "RESOURCE" << int(GameRoot::Resource);
    QTest::newRow("Resource") << "Resource" << int(GameRoot::Resource);
    QTest::newRow("Resources") << "Resources" << 0;
    // The whole name has to match apart from letter case: a trailing blank is not trimmed, just as
    // "Resources" does not pass for its beginning.
    QTest::newRow("Program with a blank") << "Program " << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestGameRoot::folderNames()
{
    QFETCH(QString, name);
    QFETCH(int, folder);
    QCOMPARE(GameRoot::folderOf(name), folder);
}

QTEST_GUILESS_MAIN(TestGameRoot)
#include "tst_gameroot.moc"
