/*
 * Checks the rules that decide which relative paths and bare file names are accepted, and the walk
 * from a path up through the folders above it. The first two tests are tables of a text and a yes
 * or no, with the refused rows covering names that Windows would read differently from how they
 * are spelled. The folder tests compare the exact list and order, nearest folder first, and show
 * that a visitor can end the walk early.
 */
#include "core/pathrules.h"

#include <QtTest>

class TestPathRules : public QObject
{
    Q_OBJECT

private slots:
    void check_data();
    void check();
    void bareFileName_data();
    void bareFileName();
    void parentFolders_data();
    void parentFolders();
    void folderWalkStops();
};

void TestPathRules::check_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("plain") << "Program/a.txt" << true;
    // The store name is refused only as the first part of a path, in any letter case; deeper down
    // it is an ordinary folder name.
    QTest::newRow("store name deeper") << "RESOURCE/x/.zel-mods/y" << true;
    QTest::newRow("dotted name") << "Program/a.b" << true;
    // The next rows come close to Windows device names without being one: the reserved ports run
    // from 1 to 9, "console" only begins with "con", and CONIN lacks its "$".
    QTest::newRow("COM0") << "COM0" << true;
    QTest::newRow("LPT10") << "Program/LPT10" << true;
    QTest::newRow("console.txt") << "console.txt" << true;
    QTest::newRow("nul_1") << "Program/nul_1" << true;
    QTest::newRow("CONIN") << "a/CONIN" << true;
    QTest::newRow("cyrillic") << QString::fromUtf8("Program/мод.txt") << true;

    QTest::newRow("empty") << "" << false;
    QTest::newRow("rooted") << "/Program/a.txt" << false;
    QTest::newRow("backslash") << "Program\\a.txt" << false;
    QTest::newRow("colon") << "C:a.txt" << false;
    QTest::newRow("stream") << "Program/a.txt:stream" << false;
    // The null character is added as a QChar because a plain string literal would end at it,
    // leaving just "Program/a" to be tested.
    QTest::newRow("nul char") << QString("Program/a") + QChar(0) + "b" << false;
    QTest::newRow("double slash") << "Program//a.txt" << false;
    QTest::newRow("dot part") << "Program/./a.txt" << false;
    QTest::newRow("leading dot") << "./Program" << false;
    QTest::newRow("trailing slash") << "Program/" << false;
    QTest::newRow("parent first") << "../a" << false;
    QTest::newRow("parent last") << "Program/.." << false;
    QTest::newRow("parent inner") << "Program/../../a" << false;
    QTest::newRow("lone dot") << "." << false;
    QTest::newRow("lone dotdot") << ".." << false;
    QTest::newRow("store first") << ".zel-mods/state.json" << false;
    QTest::newRow("store any case") << ".ZEL-Mods/x" << false;
    QTest::newRow("store alone") << ".zel-mods" << false;
    // Windows drops dots and blanks at the end of a name, so "a." and "a" would reach the same
    // file. The rule holds for folders in the middle of a path as well.
    QTest::newRow("trailing dot last") << "Program/a." << false;
    QTest::newRow("trailing dot inner") << "Program./a" << false;
    QTest::newRow("trailing space last") << "Program/a " << false;
    QTest::newRow("trailing space inner") << "Program /a" << false;
    QTest::newRow("tab") << "Program/a\tb" << false;
    QTest::newRow("control") << QString("Program/a") + QChar(0x1f) << false;
    // Each character is tried in the last part and in a folder part, so a check that looks only at
    // the file name would fail.
    for (const char *c : {"<", ">", "\"", "|", "?", "*"}) {
        QTest::newRow(qPrintable(QStringLiteral("char %1 last").arg(c)))
            << QStringLiteral("Program/a%1b").arg(c) << false;
        QTest::newRow(qPrintable(QStringLiteral("char %1 inner").arg(c)))
            << QStringLiteral("Pro%1gram/a").arg(c) << false;
    }
    // A device name stays reserved in any letter case and with any extension, so "aux.tar.gz" is
    // judged by "aux". The superscript digits 1, 2 and 3 count as port numbers too.
    const char *devices[] = {"con", "Con.txt", "aux.tar.gz",  "LPT9",      "com1.ini",      "PRN",
                             "nul", "CONIN$",  "conout$.log", "COM\u00B9", "lpt\u00B2.txt", "COM\u00B3"};
    for (const char *device : devices) {
        QTest::newRow(qPrintable(QStringLiteral("device %1 last").arg(QString::fromUtf8(device))))
            << QStringLiteral("Program/") + QString::fromUtf8(device) << false;
        QTest::newRow(qPrintable(QStringLiteral("device %1 inner").arg(QString::fromUtf8(device))))
            << QString::fromUtf8(device) + QStringLiteral("/a.txt") << false;
    }
}

void TestPathRules::check()
{
    QFETCH(QString, path);
    QFETCH(bool, accepted);
    QCOMPARE(isSafeRelativePath(path), accepted);
}

void TestPathRules::bareFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("plain") << "fix.zip" << true;
    QTest::newRow("blank and percent") << "fix 100%.zip" << true;
    QTest::newRow("cyrillic") << QString::fromUtf8("патч.zip") << true;
    // Only the names "." and ".." themselves are refused; dots at the start or in a row inside a
    // longer name are fine.
    QTest::newRow("dots inside") << "..fix..zip" << true;

    QTest::newRow("empty") << "" << false;
    QTest::newRow("folder part") << "a/fix.zip" << false;
    QTest::newRow("trailing slash") << "fix/" << false;
    QTest::newRow("backslash") << "a\\fix.zip" << false;
    QTest::newRow("lone dot") << "." << false;
    QTest::newRow("lone dotdot") << ".." << false;
    QTest::newRow("line break") << "fix.zip\n" << false;
    // U+0085 is a control character outside ASCII, so a check for codes below 0x20 would miss it.
    QTest::newRow("C1 control") << QString("fix") + QChar(0x85) + ".zip" << false;
}

void TestPathRules::bareFileName()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QCOMPARE(isBareFileName(name), accepted);
}

void TestPathRules::parentFolders_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("folders");
    // The path itself isn't listed, and the walk ends at the topmost named folder without adding
    // an empty entry for the root.
    QTest::newRow("deep file") << "Program/Ini/a/b.ini"
                               << QStringList {"Program/Ini/a", "Program/Ini", "Program"};
    QTest::newRow("file at the top") << "engine.exe" << QStringList();
    // Cutting at the last slash leaves "Resource/Ini", so with a trailing slash the folder itself
    // counts as the first one above.
    QTest::newRow("folder with a trailing slash")
        << "Resource/Ini/" << QStringList {"Resource/Ini", "Resource"};
    QTest::newRow("empty") << "" << QStringList();
}

void TestPathRules::parentFolders()
{
    QFETCH(QString, path);
    QFETCH(QStringList, folders);
    QCOMPARE(::parentFolders(path), folders);
}

// The walk ends where the visitor says so, the folders above that one unvisited.
void TestPathRules::folderWalkStops()
{
    QStringList visited;
    forEachFolderAbove(QStringLiteral("a/b/c/d.txt"), [&](const QString &folder) {
        visited.append(folder);
        // True asks for the next folder up and false ends the walk: "a/b/c" goes on, "a/b" stops
        // it, and "a" is never reached.
        return folder != QLatin1String("a/b");
    });
    // The folder that stopped the walk is still in the list, as it was visited. The extra
    // parentheses keep the macro from splitting the braced list at its comma.
    QCOMPARE(visited, (QStringList {"a/b/c", "a/b"}));
}

QTEST_GUILESS_MAIN(TestPathRules)
#include "tst_pathrules.moc"
