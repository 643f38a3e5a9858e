#include "core/fileops.h"
#include "tests/support/gamefolder.h"

#include <QtTest>

// The recursive delete, which the updater calls on folders it did not make: whatever it is
// given, it must never reach through a link into what the link points to.
class TestFileOps : public QObject
{
    Q_OBJECT

private slots:
    void removeTree_data();
    void removeTree();
};

void TestFileOps::removeTree_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("gone");

    QTest::newRow("folder with files and subfolders") << "folder" << true << true;
    QTest::newRow("link to a folder outside") << "link" << true << true;
    QTest::newRow("dangling link") << "dangling" << true << true;
    QTest::newRow("folder holding a link to a folder outside") << "holds-link" << true << true;
    QTest::newRow("nothing there") << "absent" << true << true;
    QTest::newRow("a file, not a folder") << "file" << false << false;
}

void TestFileOps::removeTree()
{
    QFETCH(QString, setup);
    QFETCH(bool, result);
    QFETCH(bool, gone);

    TestGameFolder game;
    QVERIFY(game.writeFile(QStringLiteral("outside/keep.txt"), "keep"));
    QVERIFY(game.writeFile(QStringLiteral("outside/deep/keep.txt"), "deep"));
    const QString target = QStringLiteral("tree");
    if (setup == QLatin1String("folder")) {
        QVERIFY(game.writeFile(QStringLiteral("tree/a.txt"), "a"));
        QVERIFY(game.writeFile(QStringLiteral("tree/sub/b.txt"), "b"));
    } else if (setup == QLatin1String("link")) {
        QVERIFY(game.makeSymlink(game.filePath(QStringLiteral("outside")), target));
    } else if (setup == QLatin1String("dangling")) {
        QVERIFY(game.makeSymlink(game.filePath(QStringLiteral("nowhere")), target));
    } else if (setup == QLatin1String("holds-link")) {
        QVERIFY(game.writeFile(QStringLiteral("tree/a.txt"), "a"));
        QVERIFY(game.makeSymlink(game.filePath(QStringLiteral("outside")), QStringLiteral("tree/out")));
    } else if (setup == QLatin1String("file")) {
        QVERIFY(game.writeFile(target, "file"));
    }

    QCOMPARE(FileOps::removeTree(game.filePath(target)), result);
    QCOMPARE(!FileOps::entryExists(game.filePath(target)), gone);
    QCOMPARE(game.readFile(QStringLiteral("outside/keep.txt")), QByteArray("keep"));
    QCOMPARE(game.readFile(QStringLiteral("outside/deep/keep.txt")), QByteArray("deep"));
    if (setup == QLatin1String("file"))
        QCOMPARE(game.readFile(target), QByteArray("file"));
}

QTEST_GUILESS_MAIN(TestFileOps)
#include "tst_fileops.moc"
