/*
 * Feeds change-log bodies, entries and version numbers to the rules of ChangeLog and Version and
 * compares the results with tables. Qt Test runs each slot once per row of its _data partner, and
 * QFETCH picks the values up by column name, so the names and types in both must agree. The tests
 * go from the raw body, through the order of its keys and the version read from one entry, to the
 * comparison and printing of versions. They need neither network nor files, and no test leaves
 * anything for the next.
 */
#include "updater/changelog.h"

#include <QtTest>

using Version = Updater::s_game_version;

// Test columns are found by meta-type, so the struct has to be declared here before
// addColumn<Version>() and QFETCH can carry it.
Q_DECLARE_METATYPE(Version)

namespace {
Version version(int major, int minor, int path, int fix, const QString &date = QString())
{
    Version result;
    result.major = major;
    result.minor = minor;
    result.path = path;
    result.fix = fix;
    result.date = date;
    return result;
}
} // namespace

class TestChangeLogRules : public QObject
{
    Q_OBJECT

private slots:
    void isDocument_data();
    void isDocument();
    void keysNewestFirst_data();
    void keysNewestFirst();
    void entryVersion_data();
    void entryVersion();
    void newer_data();
    void newer();
    void versionText_data();
    void versionText();
};

void TestChangeLogRules::isDocument_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("document");

    QTest::newRow("object") << QByteArray(R"({"1": {"text": "a"}})") << true;
    QTest::newRow("empty object") << QByteArray("{}") << true;
    QTest::newRow("object in white space") << QByteArray(" \n{}\n ") << true;
    // Valid JSON, but the root has to be an object.
    QTest::newRow("array") << QByteArray(R"([{"1": {}}])") << false;
    QTest::newRow("number") << QByteArray("12") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("portal page") << QByteArray("<html><body>Sign in to the network</body></html>") << false;
    QTest::newRow("cut short") << QByteArray(R"({"1": {"text": "a")") << false;
    // A complete object at the start is not enough: bytes after it other than white space spoil
    // the whole body.
    QTest::newRow("garbage after the object") << QByteArray("{} trailing") << false;
}

void TestChangeLogRules::isDocument()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, document);
    QCOMPARE(ChangeLog::isDocument(body), document);
}

void TestChangeLogRules::keysNewestFirst_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("highest");

    // Sorted as text in descending order, these would come out as 9, 2, 100, 10.
    QTest::newRow("numeric, not text order") << QByteArray(R"({"9": {}, "10": {}, "2": {}, "100": {}})")
                                             << QStringList {"100", "10", "9", "2"} << 100;
    // "abc" counts as 0 and therefore lands between 3 and -1; it is kept in the list, not dropped.
    QTest::newRow("a key that is not a number reads as 0")
        << QByteArray(R"({"abc": {}, "3": {}, "-1": {}})") << QStringList {"3", "abc", "-1"} << 3;
    // 99999999999 is above 2147483647, so it counts as 0 and sorts behind 5 instead of becoming
    // the highest key.
    QTest::newRow("beyond the int range reads as 0")
        << QByteArray(R"({"99999999999": {}, "5": {}})") << QStringList {"5", "99999999999"} << 5;
    QTest::newRow("no entries") << QByteArray("{}") << QStringList() << 0;
    QTest::newRow("not an object") << QByteArray("[1, 2]") << QStringList() << 0;
    QTest::newRow("not JSON") << QByteArray("404") << QStringList() << 0;
    // The highest key here is -2, so 0 is the answer for a document without entries and not a
    // lower bound.
    QTest::newRow("only negative keys")
        << QByteArray(R"({"-4": {}, "-2": {}})") << QStringList {"-2", "-4"} << -2;
}

void TestChangeLogRules::keysNewestFirst()
{
    QFETCH(QByteArray, document);
    QFETCH(QStringList, keys);
    QFETCH(int, highest);
    const QJsonObject entries = ChangeLog::entries(document);
    QCOMPARE(ChangeLog::keysNewestFirst(entries), keys);
    QCOMPARE(ChangeLog::highestKey(entries), highest);
}

void TestChangeLogRules::entryVersion_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<Version>("expected");

    QTest::newRow("full") << QByteArray(
        R"({"version": {"major": 1, "minor": 2, "path": 3, "fix": 4, "version_str": "x"}, "date": "01.02.2026"})")
                          << version(1, 2, 3, 4, "01.02.2026");
    QTest::newRow("absent members") << QByteArray(R"({"version": {"major": 2}})") << version(2, 0, 0, 0);
    // Only a whole JSON number counts: the string "1", true and 1.5 each give 0, with no
    // conversion or rounding, while the 7 beside them is still read. A date that is a number gives
    // an empty date.
    QTest::newRow("wrong types") << QByteArray(
        R"({"version": {"major": "1", "minor": true, "path": 1.5, "fix": 7}, "date": 5})")
                                 << version(0, 0, 0, 7);
    // The date is read apart from the version, so it survives a version of the wrong type.
    QTest::newRow("version not an object")
        << QByteArray(R"({"version": [1, 2], "date": "d"})") << version(0, 0, 0, 0, "d");
    QTest::newRow("empty") << QByteArray("{}") << version(0, 0, 0, 0);
}

void TestChangeLogRules::entryVersion()
{
    QFETCH(QByteArray, entry);
    QFETCH(Version, expected);
    const Version read = ChangeLog::entryVersion(QJsonDocument::fromJson(entry).object());
    // hasSameNumbers() leaves the date out, hence the separate comparison after it.
    QVERIFY(read.hasSameNumbers(expected));
    QCOMPARE(read.date, expected.date);
}

void TestChangeLogRules::newer_data()
{
    QTest::addColumn<Version>("a");
    QTest::addColumn<Version>("b");
    QTest::addColumn<bool>("aNewer");
    QTest::addColumn<bool>("same");

    QTest::newRow("equal, dates differ")
        << version(1, 0, 0, 5, "x") << version(1, 0, 0, 5, "y") << false << true;
    QTest::newRow("fix") << version(1, 0, 0, 6) << version(1, 0, 0, 5) << true << false;
    QTest::newRow("path beats fix") << version(1, 0, 1, 0) << version(1, 0, 0, 9) << true << false;
    QTest::newRow("minor beats path") << version(1, 1, 0, 0) << version(1, 0, 9, 9) << true << false;
    QTest::newRow("major beats the rest") << version(2, 0, 0, 0) << version(1, 9, 9, 9) << true << false;
    QTest::newRow("older") << version(1, 5, 5, 0) << version(1, 5, 5, 1) << false << false;
}

void TestChangeLogRules::newer()
{
    QFETCH(Version, a);
    QFETCH(Version, b);
    QFETCH(bool, aNewer);
    QFETCH(bool, same);
    QCOMPARE(a.isNewerThan(b), aNewer);
    QCOMPARE(b.isNewerThan(a), !aNewer && !same);
    QCOMPARE(a.hasSameNumbers(b), same);
}

void TestChangeLogRules::versionText_data()
{
    QTest::addColumn<Version>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("launcher") << version(1, 5, 5, 1, "11.10.2026") << "v1.5.5.1 (11.10.2026)\n";
    // An empty date keeps its brackets, and the line break belongs to the text.
    QTest::newRow("zeros") << version(0, 0, 0, 0) << "v0.0.0.0 ()\n";
    QTest::newRow("many digits") << version(10, 20, 300, 4000, "d") << "v10.20.300.4000 (d)\n";
}

void TestChangeLogRules::versionText()
{
    QFETCH(Version, value);
    QFETCH(QString, text);
    QCOMPARE(value.text(), text);
}

QTEST_GUILESS_MAIN(TestChangeLogRules)
#include "tst_changelogrules.moc"
