/*
 * Checks the sliced reading of a change log against a reference reading of the whole document. The
 * table feeds well-formed, odd and broken documents to ChangeLogIndex::whole() and lets
 * ChangeLogReference describe the first thing to know, whether the two differ. The other tests
 * drive readMore() by hand: it returns false while members remain and true once the end is
 * reached, and only then are the entries examined.
 */
#include "updater/changelogindex.h"

#include "tests/support/changelogreference.h"

#include <QtTest>

namespace {
// nested(3) gives "[[[]]]". The object around the value is one more level, so the rows with 1023
// and 1024 reach depths of 1024 and 1025, on either side of the limit.
QByteArray nested(int depth, const QByteArray &inner = QByteArray())
{
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}
} // namespace

// A change log read a slice at a time reads as QJsonDocument reads it whole: the same entries
// in the same order, whatever the document holds, and none for a document it refuses.
class TestChangeLogIndex : public QObject
{
    Q_OBJECT

private slots:
    void sameAsWholeDocument_data();
    void sameAsWholeDocument();
    void slicesOfOneMember();
    void longLogInShortSteps();
};

void TestChangeLogIndex::sameAsWholeDocument_data()
{
    QTest::addColumn<QByteArray>("document");
    // Stated by hand for each row, so that a row cannot pass merely because both readings wrongly
    // find nothing.
    QTest::addColumn<int>("entries"); // how many version entries the whole reading finds

    const QByteArray entry =
        R"({"version":{"major":1,"minor":2,"path":3,"fix":4},"break_down":true,"date":"d"})";
    QTest::newRow("nothing") << QByteArray() << 0;
    QTest::newRow("blanks") << QByteArray(" \r\n\t") << 0;
    QTest::newRow("empty object") << QByteArray("{}") << 0;
    QTest::newRow("empty object, blanks inside and around") << QByteArray(" \n{ \t}\r\n") << 0;
    QTest::newRow("one entry") << "{\"5\":" + entry + "}" << 1;
    QTest::newRow("byte order mark") << "\xEF\xBB\xBF{\"5\":" + entry + "}" << 1;
    QTest::newRow("byte order mark alone before {}") << QByteArray("\xEF\xBB\xBF{}") << 0;
    QTest::newRow("blanks before a byte order mark") << QByteArray(" \xEF\xBB\xBF{\"5\":{}}") << 0;
    QTest::newRow("an array") << QByteArray("[{\"5\":{}}]") << 0;
    QTest::newRow("a number") << QByteArray("5") << 0;
    QTest::newRow("a string") << QByteArray("\"{}\"") << 0;
    QTest::newRow("garbage after") << QByteArray("{\"5\":{}} x") << 0;
    // The text has eight characters and the ninth is the NUL. The length has to be given, as a
    // plain C string would end before it.
    QTest::newRow("NUL after") << QByteArray("{\"5\":{}}\0", 9) << 0;
    QTest::newRow("second object after") << QByteArray("{\"5\":{}}{}") << 0;
    QTest::newRow("not closed") << QByteArray("{\"5\":{}") << 0;
    QTest::newRow("trailing comma") << QByteArray("{\"5\":{},}") << 0;
    QTest::newRow("empty member") << QByteArray("{\"5\":{},,\"6\":{}}") << 0;
    QTest::newRow("leading comma") << QByteArray("{,\"5\":{}}") << 0;
    QTest::newRow("missing comma") << QByteArray("{\"5\":{} \"6\":{}}") << 0;
    QTest::newRow("missing value") << QByteArray("{\"5\":}") << 0;
    QTest::newRow("key without quotes") << QByteArray("{5:{}}") << 0;
    QTest::newRow("closing bracket at the top") << QByteArray("{\"5\":{}]") << 0;
    QTest::newRow("brackets crossed in a value") << QByteArray("{\"5\":[}]}") << 0;
    // The first two entries are well formed, yet none may remain: entries already read have to be
    // dropped when a later part is refused.
    QTest::newRow("a bad entry far down") << QByteArray("{\"1\":{},\"2\":{},\"3\":{\"a\":tru}}") << 0;
    QTest::newRow("brackets and commas inside strings")
        << QByteArray(R"({"5":{"text":"}],{[\"\\"},"6":{"text":","}})") << 2;
    QTest::newRow("brackets and commas inside keys") << QByteArray(R"({"a,}":1,"7":{}})") << 1;
    QTest::newRow("a key given twice keeps the last")
        << QByteArray(R"({"5":{"date":"first"},"6":{},"5":{"date":"last"}})") << 2;
    // All three keys have the value 7 but differ as text, so they stay separate entries, unlike
    // the repeated "5" above, where the last one wins.
    QTest::newRow("keys of equal value")
        << QByteArray(R"({"7":{"date":"a"},"007":{"date":"b"},"07":{"date":"c"}})") << 3;
    QTest::newRow("escaped key") << QByteArray(R"({"\u0031\u0032":{"date":"x"},"13":{}})") << 2;
    // Only "9" counts: a sign, a trailing blank, an empty key and ten digits each rule a key out.
    QTest::newRow("keys that are no versions")
        << QByteArray(R"({"a":{},"-1":{},"1234567890":{},"":{},"12 ":{},"9":{}})") << 1;
    QTest::newRow("values that are no objects")
        << QByteArray(R"({"1":5,"2":"x","3":null,"4":[1,2],"5":true})") << 5;
    QTest::newRow("numbers in many forms")
        << QByteArray(R"({"1":{"version":{"major":1e1,"minor":-0,"path":2.5,"fix":"4"}}})") << 1;
    // A hexadecimal escape in C++ takes every hexadecimal digit that follows, so the z is what
    // ends it; a letter such as b would become part of the character.
    QTest::newRow("control character in a string") << QByteArray("{\"1\":{\"text\":\"a\x01z\"}}") << 1;
    QTest::newRow("bad UTF-8 in a string") << QByteArray("{\"1\":{\"text\":\"a\xFF\xFEz\"}}") << 0;
    QTest::newRow("unknown escape in a string") << QByteArray(R"({"1":{"text":"\q"}})") << 1;
    QTest::newRow("escape at the very end") << QByteArray("{\"1\":{\"text\":\"\\") << 0;
    QTest::newRow("nested as deep as allowed") << "{\"1\":" + nested(1023) + "}" << 1;
    QTest::newRow("nested deeper than allowed") << "{\"1\":" + nested(1024) + "}" << 0;
    // "10", "9", "010" and "2" make four: the second "10" replaces the first, and "x" is no
    // version key.
    QTest::newRow("many entries, some equal")
        << QByteArray(R"({"10":{},"9":{"break_down":true},"010":{},"2":{},"10":{"date":"again"},"x":{}})")
        << 4;
}

void TestChangeLogIndex::sameAsWholeDocument()
{
    QFETCH(QByteArray, document);
    QFETCH(int, entries);
    QCOMPARE(ChangeLogReference::entries(document).size(), entries);
    const ChangeLogIndex index = ChangeLogIndex::whole(document);
    const QString difference = ChangeLogReference::difference(index, document);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// Read one member at a time, a log reads as it does in one go.
void TestChangeLogIndex::slicesOfOneMember()
{
    const QByteArray document =
        R"({"3":{"date":"c"}, "1":{"version":{"fix":1}} ,"x":[],"2":{"break_down":true}})";
    ChangeLogIndex index(document);
    // Starts at 1 because the call that returns true ends the loop without being counted. Four
    // members give three calls returning false and a fourth returning true, so "x" uses up a step
    // although it yields no entry, and the closing brace needs no step of its own.
    int steps = 1;
    while (!index.readMore(1))
        ++steps;
    QCOMPARE(steps, 4);
    // Another call after the end has to stay harmless: it returns true again and leaves the
    // entries as they are.
    QVERIFY(index.readMore(1));
    const QString difference = ChangeLogReference::difference(index, document);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // The member read last is "2", so the answer has to be the largest key and not the latest one.
    QCOMPARE(index.highestKey(), 3);
}

// A million short entries, as many as the cap allows: read 256 members a step, it takes a step
// for every 256 of them, however long the whole is; how long the window waits for a step is
// the main window's test of a long log.
void TestChangeLogIndex::longLogInShortSteps()
{
    QByteArray document = "{";
    // The comma goes in front of every entry but the first, since a trailing one would make the
    // whole document refused.
    for (int key = 1; key <= 1000000; ++key)
        document += (key > 1 ? ",\"" : "\"") + QByteArray::number(key) + "\":{}";
    document += '}';
    ChangeLogIndex index(document);
    int steps = 1;
    while (!index.readMore(256))
        ++steps;
    // Division rounded up: 3906 full steps cover 999936 members, and the remaining 64 take one
    // more, 3907 in all.
    QCOMPARE(steps, (1000000 + 255) / 256);
    QCOMPARE(index.newestFirst().size(), 1000000);
    QCOMPARE(index.highestKey(), 1000000);
    // The document lists its keys upwards, so finding key 1 at the end shows that the order was
    // reversed.
    QCOMPARE(index.newestFirst().last().keyValue, 1);
}

QTEST_MAIN(TestChangeLogIndex)
#include "tst_changelogindex.moc"
