/*
 * Checks how game version texts are read, ordered, written back and judged against a mod's
 * version. Qt Test runs a test slot once for each row its _data slot adds, so the cases live in
 * the tables and the slots stay short. Reading is pinned first as plain lists of numbers, then
 * through GameVersion::parse, whose results feed the comparisons and the round trip through
 * toString. The status rows go from two raw texts to a status and on to its text, and a separate
 * table fixes those texts one by one.
 */
#include "core/gameversion.h"

#include <QtTest>

class TestGameVersion : public QObject
{
    Q_OBJECT

private slots:
    void versionParts_data();
    void versionParts();
    void order_data();
    void order();
    void text_data();
    void text();
    void status_data();
    void status();
    void statusText_data();
    void statusText();
};

using Parts = QVector<int>;
// Lets GameStatus travel through a test table: addColumn and QFETCH store values in Qt's meta-type
// system, which doesn't know a custom enum until it is declared. The declaration has to come
// before the first use as a column type.
Q_DECLARE_METATYPE(GameStatus)

void TestGameVersion::versionParts_data()
{
    // The column names and types must match the QFETCH lines in versionParts(); a mismatch shows
    // up only when the test runs, not when it is built.
    QTest::addColumn<QString>("text");
    QTest::addColumn<Parts>("expected");

    // An accepted text gives exactly four numbers, with the missing ones filled with 0, so "1.5"
    // becomes 1, 5, 0, 0.
    QTest::newRow("two numbers") << "1.5" << Parts {1, 5, 0, 0};
    QTest::newRow("three numbers") << "1.2.3" << Parts {1, 2, 3, 0};
    QTest::newRow("four numbers") << "1.2.3.4" << Parts {1, 2, 3, 4};
    QTest::newRow("blanks outside") << "  1.2.3.4 \t" << Parts {1, 2, 3, 4};
    QTest::newRow("capital V and blanks at dots") << "V1 . 2 . 3" << Parts {1, 2, 3, 0};
    QTest::newRow("v then blank") << "v 1.2.3" << Parts {1, 2, 3, 0};
    QTest::newRow("leading zeros") << "01.05" << Parts {1, 5, 0, 0};
    QTest::newRow("largest int") << "2147483647.0" << Parts {2147483647, 0, 0, 0};

    // From here on an empty list stands for a refused text. It can't be confused with a version,
    // since even "1.5" gives four numbers.
    QTest::newRow("single number") << "1" << Parts();
    QTest::newRow("five numbers") << "1.2.3.4.5" << Parts();
    QTest::newRow("two dots in a row") << "1..2" << Parts();
    QTest::newRow("letter after number") << "1.2a" << Parts();
    QTest::newRow("empty") << "" << Parts();
    QTest::newRow("blank only") << "   " << Parts();
    // 2147483648 is one more than a 32-bit int holds; the text must be refused as a whole, not
    // wrapped or cut to the largest int.
    QTest::newRow("part over int") << "1.2147483648" << Parts();
    QTest::newRow("negative") << "-1.2" << Parts();
    QTest::newRow("trailing dot") << "1.2." << Parts();
    QTest::newRow("two v") << "vv1.2" << Parts();
    QTest::newRow("word") << "latest" << Parts();
    // Unicode counts these as digits too, so a reader built on QChar::isDigit alone would let them
    // through. Only 0 to 9 may count.
    QTest::newRow("non-ASCII digits") << QStringLiteral("١.٢") << Parts();
    // A line break next to a dot counts as a blank, just like the spaces in "V1 . 2 . 3", so the
    // text is still read as three numbers.
    QTest::newRow("line break inside") << "1.2\n.3" << Parts {1, 2, 3, 0};
    QTest::newRow("comma") << "1,2" << Parts();
}

void TestGameVersion::versionParts()
{
    QFETCH(QString, text);
    QFETCH(Parts, expected);
    // The leading :: picks the free function under test; without it the name would find this slot,
    // which takes no arguments.
    QCOMPARE(::versionParts(text), expected);
}

void TestGameVersion::order_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("expected"); // -1 older, 0 the same version, 1 newer

    QTest::newRow("same numbers") << "1.0.0.5" << "1.0.0.5" << 0;
    QTest::newRow("missing numbers are 0") << "1.0" << "v 1.0.0.0" << 0;
    QTest::newRow("leading zeros") << "01.05" << "1.5" << 0;
    QTest::newRow("fix") << "1.0.0.6" << "1.0.0.5" << 1;
    QTest::newRow("path before fix") << "1.0.1.0" << "1.0.0.9" << 1;
    QTest::newRow("minor before path") << "1.1.0.0" << "1.0.9.9" << 1;
    QTest::newRow("major first") << "0.9.9.9" << "1.0.0.0" << -1;
    // Compared as text, "1.10" would come first because '1' sorts before '9'. As numbers 9 is less
    // than 10, so the first version is the older one.
    QTest::newRow("numbers, not text") << "1.9" << "1.10" << -1;
    // Only the last number differs, and by 1. Four numbers this large don't fit together in one
    // 64-bit integer, so an order built by packing them would fail here.
    QTest::newRow("largest numbers") << "2147483647.2147483647.2147483647.2147483647"
                                     << "2147483647.2147483647.2147483647.2147483646" << 1;
}

// Every comparison agrees with the one order: the first number that differs decides.
void TestGameVersion::order()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, expected);

    const std::optional<GameVersion> a = GameVersion::parse(first);
    const std::optional<GameVersion> b = GameVersion::parse(second);
    // QVERIFY leaves the slot on failure, so the dereferences below are reached only when both
    // texts were read.
    QVERIFY(a && b);
    QCOMPARE(*a == *b, expected == 0);
    QCOMPARE(*a != *b, expected != 0);
    QCOMPARE(*a < *b, expected < 0);
    QCOMPARE(*a > *b, expected > 0);
    QCOMPARE(*a <= *b, expected <= 0);
    QCOMPARE(*a >= *b, expected >= 0);
    // Swapping the operands must mirror the answer: with "1.9" and "1.10" expected is -1, so b < a
    // has to be false.
    QCOMPARE(*b < *a, expected > 0);
}

void TestGameVersion::text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");

    QTest::newRow("two numbers") << "1.5" << "1.5.0.0";
    QTest::newRow("leading zeros and v") << "V 01 . 05 . 00" << "1.5.0.0";
    QTest::newRow("four numbers") << "1.0.0.5" << "1.0.0.5";
    QTest::newRow("largest int") << "2147483647.0.0.2147483647" << "2147483647.0.0.2147483647";
}

// A version is written as four plain numbers, which read back as the same version.
void TestGameVersion::text()
{
    QFETCH(QString, text);
    QFETCH(QString, written);

    const std::optional<GameVersion> version = GameVersion::parse(text);
    QVERIFY(version);
    QCOMPARE(version->toString(), written);
    // Reads the expected text, which the line above has just shown to be equal to what toString()
    // wrote, so this closes the round trip.
    const std::optional<GameVersion> again = GameVersion::parse(written);
    QVERIFY(again);
    QVERIFY(*again == *version);
    // Doesn't depend on the row: a default-built version has to be all zeros.
    QCOMPARE(GameVersion().toString(), QStringLiteral("0.0.0.0"));
}

void TestGameVersion::status_data()
{
    QTest::addColumn<QString>("mod");
    QTest::addColumn<QString>("game");
    QTest::addColumn<QString>("expected");

    QTest::newRow("same, written shorter") << "1.5"
                                           << "1.5.0.0"
                                           << "current";
    QTest::newRow("same with v") << "v1.5.0"
                                 << "1.5.0.0"
                                 << "current";
    QTest::newRow("older fix") << "1.4.9"
                               << "1.5.0.0"
                               << "outdated";
    QTest::newRow("older major wins over newer minor") << "0.9.9.9"
                                                       << "1.0.0.0"
                                                       << "outdated";
    QTest::newRow("newer fix") << "1.5.0.1"
                               << "1.5.0.0"
                               << "future";
    QTest::newRow("newer major") << "2.0"
                                 << "1.5.0.0"
                                 << "future";
    QTest::newRow("numbers, not text, compared") << "1.10"
                                                 << "1.9"
                                                 << "future";
    QTest::newRow("empty mod version") << ""
                                       << "1.5.0.0"
                                       << "unknown";
    QTest::newRow("unreadable mod version") << "beta"
                                            << "1.5.0.0"
                                            << "unknown";
    QTest::newRow("no game version") << "1.5"
                                     << ""
                                     << "unknown";
    QTest::newRow("unreadable game version") << "1.5"
                                             << "dev"
                                             << "unknown";
}

void TestGameVersion::status()
{
    QFETCH(QString, mod);
    QFETCH(QString, game);
    QFETCH(QString, expected);
    // The mod version goes first and the game version second; swapped, "outdated" and "future"
    // would trade places. Comparing texts also makes a failed row readable in the test log.
    QCOMPARE(gameStatusText(gameVersionStatus(mod, game)), expected);
}

// The texts the windows, the automatic updates and the fuzz target compare with: one per
// status, each spelled once.
void TestGameVersion::statusText_data()
{
    QTest::addColumn<GameStatus>("status");
    QTest::addColumn<QString>("text");

    QTest::newRow("current") << GameStatus::Current << "current";
    QTest::newRow("outdated") << GameStatus::Outdated << "outdated";
    QTest::newRow("future") << GameStatus::Future << "future";
    QTest::newRow("unknown") << GameStatus::Unknown << "unknown";
}

void TestGameVersion::statusText()
{
    QFETCH(GameStatus, status);
    QFETCH(QString, text);
    QCOMPARE(gameStatusText(status), text);
}

// Builds a main() with a QCoreApplication, so the test needs no display. The .moc include after it
// is needed because a Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestGameVersion)
#include "tst_gameversion.moc"
