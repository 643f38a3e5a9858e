/*
 * Checks line-based diffing and merging of raw bytes, and the finding of named C definitions that
 * makes merging stricter for code files. Small builders turn short word lists into texts of
 * LF-ended lines, and the describe functions flatten results into one string that a table row can
 * hold. Each table-driven test reads its rows from the matching _data slot, and a further test
 * compares random diffs with an independent dynamic-programming distance. Inputs are built around
 * the limits on bytes, lines and diff effort, so that both the last accepted and the first refused
 * size are covered for several of them.
 */
#include "mods/linemerge.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <vector>

namespace {
// "a b c" -> "a\nb\nc\n": one line per word, each ended by an LF.
QByteArray text(const char *words)
{
    // Empty words are skipped, so an empty string gives an empty text rather than a single blank
    // line, and doubled spaces add nothing.
    QByteArray result;
    for (const QByteArray &word : QByteArray(words).split(' ')) {
        if (!word.isEmpty())
            result += word + '\n';
    }
    return result;
}

// count lines "p0\n".."p<count-1>\n", unique within one text.
QByteArray numbered(int count, const char *prefix = "line")
{
    QByteArray result;
    // Twelve bytes per line cover the prefix, digits and LF of the texts built here: "line99999"
    // and its LF take ten.
    result.reserve(count * 12);
    for (int i = 0; i < count; ++i)
        result += prefix + QByteArray::number(i) + '\n';
    return result;
}

QByteArray replacedLine(QByteArray bytes, const QByteArray &line, const QByteArray &with)
{
    // Only the first occurrence is replaced, and it must exist, because the position is used
    // without a check. Passing the LF as part of the line keeps "line10" from matching the start
    // of "line100".
    const int at = bytes.indexOf(line);
    return bytes.replace(at, line.size(), with);
}

// Edits as "first-end:line,line" joined by ";", line ends shown as written.
// Alternating lines "a", "b" with about one line in `spacing` replaced by a line found
// nowhere else: every second diagonal of the diff runs along long matching stretches.
QByteArray periodicWithMutations(const QByteArray &first, int count, int spacing, QRandomGenerator *random,
                                 int *unique)
{
    // The result has count + 1 lines. The differing first line keeps two such texts from sharing a
    // common start.
    QByteArray result = first + '\n';
    for (int i = 0; i < count; ++i) {
        // A replaced line takes the place of its "a" or "b", so the alternation after it stays in
        // step with i. The counter lives with the caller, so two texts built with the same counter
        // have no "u" line in common.
        if (random->bounded(spacing) == 0)
            result += 'u' + QByteArray::number((*unique)++) + '\n';
        else
            result += i % 2 ? "b\n" : "a\n";
    }
    return result;
}

QString describe(const QVector<LineEdit> &edits)
{
    QStringList parts;
    for (const LineEdit &edit : edits) {
        QStringList lines;
        // Replacing works in place, so it runs on a copy of the const line. Spelling out CR and LF
        // lets a row tell "b" from "b\n" and from "b\r\n".
        for (const QByteArray &line : edit.lines)
            lines.append(QString::fromLatin1(QByteArray(line).replace('\n', "\\n").replace('\r', "\\r")));
        parts.append(
            QStringLiteral("%1-%2:%3").arg(edit.first).arg(edit.end).arg(lines.join(QLatin1Char(','))));
    }
    return parts.join(QLatin1Char(';'));
}

// Symbols as sorted "key => value" lines, each NUL shown as "|".
QString describe(const QHash<QString, QByteArray> &symbols)
{
    QStringList lines;
    for (auto it = symbols.cbegin(); it != symbols.cend(); ++it)
        lines.append(it.key() + QStringLiteral(" => ")
                     + QString::fromLatin1(QByteArray(it.value()).replace('\0', '|')));
    // A QHash has no fixed iteration order, so the entries are sorted to make the text comparable.
    // Sorting comes before joining, which keeps a definition of several lines together as one
    // entry.
    lines.sort();
    return lines.join(QLatin1Char('\n'));
}

// Shortest edit distance (insertions plus deletions) by dynamic programming.
int editDistance(const QVector<QByteArray> &a, const QVector<QByteArray> &b)
{
    // lcs[i][j] is the length of the longest common subsequence of a from i on and b from j on.
    // The extra row and column stay zero and stand for an exhausted side.
    std::vector<std::vector<int>> lcs(size_t(a.size()) + 1, std::vector<int>(size_t(b.size()) + 1, 0));
    // Both loops run backwards because each cell needs the cells below it and to its right.
    for (int i = a.size() - 1; i >= 0; --i) {
        for (int j = b.size() - 1; j >= 0; --j)
            lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    }
    // Lines outside the common subsequence are deleted from a or inserted from b. For "a b c" and
    // "a X c" the common length is 2, giving 3 + 3 - 4 = 2 changes.
    return a.size() + b.size() - 2 * lcs[0][0];
}
} // namespace

// QtTest finds the tests through the private slots and runs a slot with the _data suffix first to
// fill the table for its namesake. Renaming one of a pair therefore means renaming both.
class TestLineMerge : public QObject
{
    Q_OBJECT

private slots:
    void splitRawLines_data();
    void splitRawLines();
    void diff_data();
    void diff();
    void diffIsShortestAndExact();
    void merge_data();
    void merge();
    void codeSymbols_data();
    void codeSymbols();
    void codeSymbolsIgnoreLineEnds();
    void textExtensions();
};

void TestLineMerge::splitRawLines_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArrayList>("lines");

    QTest::newRow("empty") << QByteArray() << QByteArrayList();
    QTest::newRow("one line without LF") << QByteArray("a") << QByteArrayList {"a"};
    QTest::newRow("ends in LF: no empty last line") << QByteArray("a\nb\n") << QByteArrayList {"a\n", "b\n"};
    QTest::newRow("last line without LF") << QByteArray("a\nb") << QByteArrayList {"a\n", "b"};
    QTest::newRow("empty lines") << QByteArray("\n\n") << QByteArrayList {"\n", "\n"};
    // Only LF ends a line: the lone CR in "b\rc\n" stays inside its line, and the CR after the
    // last LF forms a line of its own.
    QTest::newRow("CR is an ordinary byte")
        << QByteArray("a\r\nb\rc\n\r") << QByteArrayList {"a\r\n", "b\rc\n", "\r"};
}

void TestLineMerge::splitRawLines()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArrayList, lines);
    // The leading :: is needed because the slot of the same name hides the free function inside
    // the class.
    const QVector<QByteArray> split = ::splitRawLines(input);
    QCOMPARE(QByteArrayList(split.toList()), lines);
    // Joining the lines must give back the input byte for byte, so splitting may neither drop nor
    // add line ends.
    QCOMPARE(lines.join(), input);
}

void TestLineMerge::diff_data()
{
    QTest::addColumn<QByteArray>("base");
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("edits");

    QTest::newRow("identical") << text("a b c") << text("a b c") << true << "";
    QTest::newRow("both empty") << QByteArray() << QByteArray() << true << "";
    QTest::newRow("from nothing") << QByteArray() << text("a b") << true << "0-0:a\\n,b\\n";
    QTest::newRow("to nothing") << text("a b") << QByteArray() << true << "0-2:";
    QTest::newRow("one replaced line") << text("a b c") << text("a X c") << true << "1-2:X\\n";
    QTest::newRow("append") << text("a b") << text("a b c") << true << "2-2:c\\n";
    // Line a is replaced (0-1), d is deleted without new lines (3-4), and Y goes in after the last
    // of the five base lines (5-5).
    QTest::newRow("two hunks") << text("a b c d e") << text("X b c e Y") << true << "0-1:X\\n;3-4:;5-5:Y\\n";
    QTest::newRow("CR LF equals LF") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n") << true << "";
    // Ignoring CR does not extend to a missing LF: "b" and "b\n" count as different lines, so the
    // last one is replaced.
    QTest::newRow("LF-less last line differs")
        << QByteArray("a\nb") << QByteArray("a\nb\n") << true << "1-2:b\\n";
    // Lines a and c match despite their CR and stay out of the edits, while the changed line
    // carries the version's bytes, CR included.
    QTest::newRow("replacement keeps version line ends")
        << QByteArray("a\nb\nc\n") << QByteArray("a\r\nB\r\nc\r\n") << true << "1-2:B\\r\\n";
    // A deletion or insertion inside a stretch of equal lines goes to its lowest place.
    QTest::newRow("deletion slides down") << text("i f c h h") << text("i e c h") << true << "1-2:e\\n;4-5:";
    // The added h could go in at 3-3 or 4-4 with the same resulting text. The row fixes 4-4, the
    // place after the existing h.
    QTest::newRow("insertion slides down")
        << text("i f c h") << text("i e c h h") << true << "1-2:e\\n;4-4:h\\n";
    // No line is shared, so the shortest script needs 1100 deletions and 1100 insertions, 2200 in
    // all.
    QTest::newRow("gives up beyond 2048 insertions and deletions")
        << numbered(1100, "b") << numbered(1100, "v") << false << "";
    // About 1,800 insertions and deletions, but far more than 16,000,000 steps to find them.
    QRandomGenerator random(7);
    // Both texts draw from this one counter, so a line made unique in the base cannot turn up in
    // the version.
    int unique = 0;
    // Building the base in its own statement fixes the order in which the two texts draw from the
    // shared generator and counter.
    const QByteArray periodicBase = periodicWithMutations("x", 40000, 80, &random, &unique);
    QTest::newRow("gives up beyond 16,000,000 steps")
        << periodicBase << periodicWithMutations("y", 40000, 80, &random, &unique) << false << "";
    // 1000 deletions and 1047 insertions make 2047, just inside the limit. The null edits text
    // tells the test to check only the number of edits, as spelling them out would take over a
    // thousand lines.
    QTest::newRow("2047 differing lines are always diffed")
        << numbered(1000, "b") << numbered(1047, "v") << true << QString();
}

void TestLineMerge::diff()
{
    QFETCH(QByteArray, base);
    QFETCH(QByteArray, version);
    QFETCH(bool, ok);
    QFETCH(QString, edits);

    QVector<LineEdit> result;
    QCOMPARE(diffRawLines(::splitRawLines(base), ::splitRawLines(version), &result), ok);
    // An empty but non-null text is a real expectation of no edits, whereas a null one skips the
    // exact comparison and asks for a single edit covering everything. Rows that expect failure
    // leave the edits unchecked.
    if (ok && !edits.isNull())
        QCOMPARE(describe(result), edits);
    if (ok && edits.isNull())
        QCOMPARE(result.size(), 1);
}

// On random texts over small alphabets (many equal lines, many equally short scripts) the
// edits must rebuild the version exactly and be as short as any edit script can be.
void TestLineMerge::diffIsShortestAndExact()
{
    // The fixed seed repeats the same 400 rounds on each run, so a failure can be reproduced.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 400; ++round) {
        // Two to five different letters spread over at most 24 lines force many repeats, which
        // gives the diff many equally short answers to choose from.
        const int alphabet = 2 + int(random.bounded(4));
        auto randomLines = [&](int count) {
            QVector<QByteArray> lines;
            for (int i = 0; i < count; ++i)
                lines.append(QByteArray(1, char('a' + random.bounded(alphabet))) + '\n');
            return lines;
        };
        const QVector<QByteArray> base = randomLines(int(random.bounded(25)));
        const QVector<QByteArray> version = randomLines(int(random.bounded(25)));

        QVector<LineEdit> edits;
        // Two texts of at most 24 lines need at most 48 changes, far below the give-up limit, so
        // the diff has to succeed.
        QVERIFY(diffRawLines(base, version, &edits));
        QVector<QByteArray> rebuilt;
        // The cursor is the first base line not yet copied or dropped. Everything between it and
        // the next edit is unchanged and comes from the base.
        int cursor = 0;
        int changes = 0;
        for (int i = 0; i < edits.size(); ++i) {
            const LineEdit &edit = edits.at(i);
            // In order, each one a change, with an unchanged line between two of them.
            QVERIFY(i == 0 ? edit.first >= 0 : edit.first > cursor);
            QVERIFY(edit.first < edit.end || !edit.lines.isEmpty());
            rebuilt += base.mid(cursor, edit.first - cursor);
            rebuilt += edit.lines;
            // A replacement counts on both sides: range 1-2 with one new line is one deletion plus
            // one insertion, so 2.
            changes += edit.end - edit.first + edit.lines.size();
            cursor = edit.end;
        }
        // The rest after the last edit is copied too; with no edits this is the whole base.
        rebuilt += base.mid(cursor);
        QCOMPARE(rebuilt, version);
        QCOMPARE(changes, editDistance(base, version));
    }
}

void TestLineMerge::merge_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("base");
    QTest::addColumn<QByteArrayList>("versions");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("merged");
    QTest::addColumn<QString>("symbol");

    // The two paths differ only in suffix. With .c the named definitions are compared as well as
    // the lines, with .txt the lines alone decide.
    const QString txt = QStringLiteral("Program/a.txt");
    const QString c = QStringLiteral("Program/a.c");

    // The edits 3-4 and 4-5 touch without sharing a base line, so both apply.
    QTest::newRow("neighbouring lines changed")
        << txt << text("a b c d e f") << QByteArrayList {text("a b c X e f"), text("a b c d Y f")} << true
        << text("a b c X Y f") << QString();
    // Both versions insert at 2-2 but with different lines, and nothing says which should come
    // first, so the merge is refused.
    QTest::newRow("different appends conflict")
        << txt << text("a b") << QByteArrayList {text("a b x"), text("a b y")} << false << QByteArray()
        << QString();
    QTest::newRow("same append counts once")
        << txt << text("a b") << QByteArrayList {text("a b x y"), text("A b x y")} << true << text("A b x y")
        << QString();
    // The first version inserts n at 5-5 and the second replaces 3-5. An insertion touching the
    // end of a replaced range is a conflict, unlike two replacements that merely touch.
    QTest::newRow("insertion at end of replaced range")
        << txt << text("l0 l1 l2 l3 l4 l5 l6")
        << QByteArrayList {text("l0 l1 l2 l3 l4 n l5 l6"), text("l0 l1 l2 r l5 l6")} << false << QByteArray()
        << QString();
    // Moving n down by one line puts it at 6-6. The unchanged l5 now separates it from range 3-5,
    // so the merge succeeds.
    QTest::newRow("insertion one line after replaced range")
        << txt << text("l0 l1 l2 l3 l4 l5 l6")
        << QByteArrayList {text("l0 l1 l2 l3 l4 l5 n l6"), text("l0 l1 l2 r l5 l6")} << true
        << text("l0 l1 l2 r l5 n l6") << QString();
    QTest::newRow("insertion at start of replaced range")
        << txt << text("l0 l1 l2 l3 l4 l5")
        << QByteArrayList {text("l0 l1 l2 n l3 l4 l5"), text("l0 l1 l2 r l5")} << false << QByteArray()
        << QString();
    QTest::newRow("overlapping replacements")
        << txt << text("a b c d") << QByteArrayList {text("a X Y d"), text("a b Z d")} << false
        << QByteArray() << QString();
    QTest::newRow("overlapping deletions")
        << txt << text("a b c d") << QByteArrayList {text("a d"), text("a b d")} << false << QByteArray()
        << QString();
    QTest::newRow("same replacement counts once")
        << txt << text("a b c d e") << QByteArrayList {text("a X c d e"), text("a X c d E")} << true
        << text("a X c d E") << QString();
    QTest::newRow("three versions, later ones added in order")
        << txt << text("a b c d e")
        << QByteArrayList {text("A b c d e"), text("a b C d e"), text("a b c d e F")} << true
        << text("A b C d e F") << QString();
    QTest::newRow("version equal to the base")
        << txt << text("a b c") << QByteArrayList {text("a b c"), text("a B c")} << true << text("a B c")
        << QString();
    // Line ends are not a change to merge: the CR LF version yields no edits, and the result keeps
    // the base's LF.
    QTest::newRow("CR LF version gives no edits")
        << txt << QByteArray("a\nb\nc\n")
        << QByteArrayList {QByteArray("a\r\nb\r\nc\r\n"), QByteArray("a\nb\nC\n")} << true
        << QByteArray("a\nb\nC\n") << QString();
    // Adding the final LF is an edit of line b, so it combines with the other version's change to
    // line a.
    QTest::newRow("last line gets its LF")
        << txt << QByteArray("a\nb") << QByteArrayList {QByteArray("a\nb\n"), QByteArray("A\nb")} << true
        << QByteArray("A\nb\n") << QString();
    QTest::newRow("empty base") << txt << QByteArray() << QByteArrayList {text("a"), text("b")} << false
                                << QByteArray() << QString();

    // Same change inside a run of equal lines: without moving deletions and insertions to
    // one canonical place, the first loses a line and the second repeats one.
    QTest::newRow("equal-line run: shared deletion")
        << txt << text("i f c h h") << QByteArrayList {text("i e c h"), text("i f c h")} << true
        << text("i e c h") << QString();
    // Both versions insert the same h at 4-4, so it is applied once. Had one of them placed it at
    // 3-3, the result would hold three h lines instead of two.
    QTest::newRow("equal-line run: shared insertion")
        << txt << text("i f c h") << QByteArrayList {text("i e c h h"), text("i f c h h")} << true
        << text("i e c h h") << QString();

    const int limit = MergeLimits::textBytes;
    // The filler is limit - 4 bytes with its LF. Adding "a\n" and "z\n" reaches the limit exactly,
    // and "zz\n" in place of "z\n" goes one byte over it.
    const QByteArray filler = QByteArray(limit - 5, 'x') + '\n';
    QTest::newRow("exactly 2 MiB merges")
        << txt << "a\n" + filler + "z\n"
        << QByteArrayList {"A\n" + filler + "z\n", "a\n" + filler + "Z\n"} << true << "A\n" + filler + "Z\n"
        << QString();
    QTest::newRow("base over 2 MiB") << txt << "a\n" + filler + "zz\n"
                                     << QByteArrayList {text("a"), text("b")} << false << QByteArray()
                                     << QString();
    QTest::newRow("version over 2 MiB")
        << txt << text("a") << QByteArrayList {text("b"), "a\n" + filler + "zz\n"} << false << QByteArray()
        << QString();
    // The length is passed explicitly because a QByteArray built from a plain C string would stop
    // at the NUL.
    QTest::newRow("NUL in base") << txt << QByteArray("a\n\0\n", 4) << QByteArrayList {text("a"), text("b")}
                                 << false << QByteArray() << QString();
    QTest::newRow("NUL in version") << txt << text("a b")
                                    << QByteArrayList {text("a c"), QByteArray("a\n\0\n", 4)} << false
                                    << QByteArray() << QString();

    const QByteArray lines75000 = numbered(75000);
    // The limit counts the base together with one version, 75,000 + 75,000 here. All three texts
    // together hold 225,000 lines and still merge.
    QTest::newRow("150,000 lines merge")
        << txt << lines75000
        << QByteArrayList {replacedLine(lines75000, "line10\n", "ten\n"),
                           replacedLine(lines75000, "line70000\n", "x\n")}
        << true << replacedLine(replacedLine(lines75000, "line10\n", "ten\n"), "line70000\n", "x\n")
        << QString();
    // The version is a single inserted line away from the base, so the total of 75,001 + 75,000
    // lines is what refuses it, not the effort of the diff.
    QTest::newRow("150,001 lines refused")
        << txt << lines75000 << QByteArrayList {lines75000 + "more\n"} << false << QByteArray() << QString();
    QTest::newRow("100,000 and 50,001 lines refused")
        << txt << numbered(100000) << QByteArrayList {numbered(50001)} << false << QByteArray() << QString();
    // One version that cannot be diffed fails the whole merge, even though the other only drops
    // the last line.
    QTest::newRow("diff gives up") << txt << numbered(3000)
                                   << QByteArrayList {numbered(3000, "v"), numbered(2999)} << false
                                   << QByteArray() << QString();

    const QByteArray source = "int limit = 3;\n"
                              "\n"
                              "void f()\n"
                              "{\n"
                              "    one();\n"
                              "    two();\n"
                              "    three();\n"
                              "}\n"
                              "\n"
                              "void g()\n"
                              "{\n"
                              "}\n";
    const QByteArray fOne = replacedLine(source, "one();", "ONE();");
    const QByteArray fThree = replacedLine(source, "three();", "THREE();");
    QTest::newRow("c: one function changed twice")
        << c << source << QByteArrayList {fOne, fThree} << false << QByteArray() << "f";
    QTest::newRow("txt: same two versions merge") << txt << source << QByteArrayList {fOne, fThree} << true
                                                  << replacedLine(fOne, "three();", "THREE();") << QString();
    QTest::newRow("C suffix in capitals") << QStringLiteral("Program/A.CPP") << source
                                          << QByteArrayList {fOne, fThree} << false << QByteArray() << "f";
    // The new functions have different names and go in at opposite ends of the text, so neither
    // the lines nor the definitions collide.
    QTest::newRow("c: new functions far apart")
        << c << source << QByteArrayList {"void a()\n{\n}\n\n" + source, source + "\nvoid z()\n{\n}\n"}
        << true << "void a()\n{\n}\n\n" + source + "\nvoid z()\n{\n}\n"
        << QString();
    const QByteArray fSameLimitA = replacedLine(fOne, "limit = 3", "limit = 4");
    // Both versions change f in the same way, yet they differ elsewhere, and that is enough for a
    // conflict on f. The next row shows the same texts merging as .txt.
    QTest::newRow("c: same change to a function, other differences")
        << c << source << QByteArrayList {fOne, replacedLine(fOne, "void g()", "void gg()")} << false
        << QByteArray() << "f";
    QTest::newRow("txt: same change applied once")
        << txt << source << QByteArrayList {fOne, replacedLine(fOne, "void g()", "void gg()")} << true
        << replacedLine(fOne, "void g()", "void gg()") << QString();
    // Two versions with identical bytes are no conflict with each other, even though both change
    // f. The third adds its change to another definition.
    QTest::newRow("c: identical versions merge with a third")
        << c << source << QByteArrayList {fOne, fOne, replacedLine(source, "limit = 3", "limit = 4")} << true
        << fSameLimitA << QString();
    QTest::newRow("c: constant changed twice")
        << c << source
        << QByteArrayList {replacedLine(source, "limit = 3", "limit = 4"),
                           replacedLine(source, "limit = 3", "limit = 3 /* kept */")}
        << false << QByteArray() << "limit";
    // The conflict is reported by the block's header without the "block:" prefix that codeSymbols
    // puts in its keys.
    QTest::newRow("c: block named by its header")
        << c << QByteArray("struct Ship\n{\n    a;\n    b;\n    c;\n};\n")
        << QByteArrayList {"struct Ship\n{\n    A;\n    b;\n    c;\n};\n",
                           "struct Ship\n{\n    a;\n    b;\n    C;\n};\n"}
        << false << QByteArray() << "struct Ship";
    // The lines alone would merge, with y before the base and x after it. The comment left open
    // makes the definitions unreadable, so the merge is refused without naming a symbol.
    QTest::newRow("c: unreadable base")
        << c << QByteArray("/* open\nint a;\n")
        << QByteArrayList {QByteArray("/* open\nint a;\nx\n"), QByteArray("y\n/* open\nint a;\n")} << false
        << QByteArray() << QString();
    QTest::newRow("c: unreadable version")
        << c << source << QByteArrayList {fOne, source + "}\n"} << false << QByteArray() << QString();
}

void TestLineMerge::merge()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, base);
    QFETCH(QByteArrayList, versions);
    QFETCH(bool, ok);
    QFETCH(QByteArray, merged);
    QFETCH(QString, symbol);

    // The preset value shows whether a refused merge wrote to the output: on failure the caller's
    // bytes must stay as they were.
    QByteArray result = "untouched";
    QString conflictSymbol;
    QCOMPARE(mergeRawText(base, versions, &result, path, &conflictSymbol), ok);
    if (ok) {
        // Some texts reach 2 MiB, so long ones are compared as a plain yes or no, and a failure
        // prints a short message instead of their bytes.
        if (result.size() > 200 || merged.size() > 200)
            QVERIFY2(result == merged, "merged text differs");
        else
            QCOMPARE(result, merged);
    } else {
        QCOMPARE(result, QByteArray("untouched"));
    }
    // Checked after success and failure alike. Merges that succeed, and conflicts without a
    // definition to name, must leave the symbol empty.
    QCOMPARE(conflictSymbol, symbol);
}

void TestLineMerge::codeSymbols_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("symbols");

    QTest::newRow("empty") << QByteArray() << true << "";
    // Each definition is stored with a NUL after it, shown as "|". The comment behind the
    // semicolon is not part of the text.
    QTest::newRow("declaration with comment after")
        << QByteArray("int a = 5; // five\n") << true << "constant:a => int a = 5;|";
    // The stored text starts at const, leaving out extern, but keeps the spacing inside the
    // declaration as written.
    QTest::newRow("declaration after other words")
        << QByteArray("extern const float *  speed = 1.0;\n") << true
        << "constant:speed => const float *  speed = 1.0;|";
    QTest::newRow("define with comment")
        << QByteArray("#define MAX 10 // limit\n") << true << "constant:MAX => #define MAX 10 // limit|";
    // A backslash at the line end carries the define on, so all three lines belong to TWICE. The
    // indentation before # is dropped, that of the later lines is kept.
    QTest::newRow("define over three lines")
        << QByteArray("  # define TWICE(x) \\\n  (x) + \\\n  (x)\nint b;\n") << true
        << "constant:TWICE => # define TWICE(x) \\\n  (x) + \\\n  (x)|\n"
           "constant:b => int b;|";
    QTest::newRow("function with comment before")
        << QByteArray("// does f\nvoid f(int a, string b)\n{\n    return;\n}\n") << true
        << "function:f => void f(int a, string b)\n{\n    return;\n}|";
    // With a brace initialiser the text ends at the closing brace, so the semicolon after it is
    // missing from the expected value.
    QTest::newRow("array with initialiser")
        << QByteArray("int arr[2] = {1, 2};\n") << true << "constant:arr => int arr[2] = {1, 2}|";
    // Definitions sharing a key are joined in source order, each with its own NUL, so a change to
    // either one changes the value.
    QTest::newRow("same name twice") << QByteArray("void f() { a(); }\nvoid f() { b(); }\n") << true
                                     << "function:f => void f() { a(); }|void f() { b(); }|";
    // Defines come first in a shared value even when they stand later in the source.
    QTest::newRow("define before declaration of the same name")
        << QByteArray("int N = 1;\n#define N 2\n") << true << "constant:N => #define N 2|int N = 1;|";
    // Runs of white space shrink to one blank in the key only, so "struct   Ship" is found as
    // "struct Ship" while the stored text stays as written.
    QTest::newRow("other block") << QByteArray("struct   Ship\n  {\n  int guns;\n};\n") << true
                                 << "block:struct Ship => struct   Ship\n  {\n  int guns;\n}|";
    QTest::newRow("literals and comments hide code") << QByteArray(
        "string s = \"a { ; // \\\" }\";\n/* don't { */ char q = '}';\nvoid g() { x = \"}\"; }\n")
                                                     << true
                                                     << "constant:q => char q = '}';|\n"
                                                        "constant:s => string s = \"a { ; // \\\" }\";|\n"
                                                        "function:g => void g() { x = \"}\"; }|";
    // The source holds two backslashes before the quote. The first escapes the second, so the
    // quote closes the literal and z is a separate declaration.
    QTest::newRow("escaped backslash ends literal")
        << QByteArray("string p = \"dir\\\\\"; int z;\n") << true
        << "constant:p => string p = \"dir\\\\\";|\nconstant:z => int z;|";
    QTest::newRow("comment inside function is part of it")
        << QByteArray("void f()\n{\n    // note\n}\n") << true
        << "function:f => void f()\n{\n    // note\n}|";
    QTest::newRow("statements without type words") << QByteArray("a = 5;\ncall(1);\n") << true << "";
    // The braces on the #if and #endif lines must not change the nesting depth, or v would not be
    // seen at the top level.
    QTest::newRow("directives do not count")
        << QByteArray("#include \"a.h\"\n#if X {\nint v;\n#endif }\n") << true << "constant:v => int v;|";
    // The define gets an entry of its own and also stays in the text of f, so changing it changes
    // both.
    QTest::newRow("define inside a function")
        << QByteArray("void f()\n{\n#define IN 1\n}\n") << true
        << "constant:IN => #define IN 1|\nfunction:f => void f()\n{\n#define IN 1\n}|";
    QTest::newRow("text after the last statement is ignored")
        << QByteArray("int a;\nint b") << true << "constant:a => int a;|";
    // An unterminated comment or literal leaves no symbols at all, not even the define before it.
    QTest::newRow("unterminated block comment") << QByteArray("#define A 1\n/* open") << false << "";
    QTest::newRow("unterminated literal") << QByteArray("#define A 1\nstring s = \"open;\n") << false << "";
    QTest::newRow("open line comment is fine")
        << QByteArray("int a; // end") << true << "constant:a => int a;|";
    // Unlike an unterminated comment, a brace error keeps what was found up to that point: A and a
    // are there, b after the stray brace is not.
    QTest::newRow("stray closing brace") << QByteArray("#define A 1\nint a;\n}\nint b;\n") << false
                                         << "constant:A => #define A 1|\nconstant:a => int a;|";
    QTest::newRow("brace left open") << QByteArray("int a;\nvoid f() {\n") << false
                                     << "constant:a => int a;|";
}

void TestLineMerge::codeSymbols()
{
    QFETCH(QByteArray, source);
    QFETCH(bool, ok);
    QFETCH(QString, symbols);

    QHash<QString, QByteArray> map;
    QCOMPARE(::codeSymbols(source, &map), ok);
    // The map is compared after a failure too, because the rows also fix what a failed scan leaves
    // in it.
    QCOMPARE(describe(map), symbols);
}

void TestLineMerge::codeSymbolsIgnoreLineEnds()
{
    // The sample has a continued define and a body of several lines, so line ends fall inside the
    // stored texts and not just between them.
    const QByteArray lf = "#define A 1 \\\n  2\nint x = 1;\nvoid f()\n{\n    // c\n    a();\n}\n";
    QHash<QString, QByteArray> fromLf;
    QHash<QString, QByteArray> fromCrLf;
    QVERIFY(::codeSymbols(lf, &fromLf));
    QVERIFY(::codeSymbols(QByteArray(lf).replace("\n", "\r\n"), &fromCrLf));
    // Expecting A, x and f first rules out a match between two empty results in the comparison
    // below.
    QCOMPARE(fromLf.size(), 3);
    QCOMPARE(describe(fromCrLf), describe(fromLf));
}

void TestLineMerge::textExtensions()
{
    // The suffixes are lower case and have no dot. Comparing whole sets makes an added suffix fail
    // the test just as a lost one does.
    const QSet<QString> expected {"txt", "ini", "cfg", "c", "h", "cpp", "json", "xml", "lua", "py", "csv"};
    QCOMPARE(::textExtensions(), expected);
}

// This main runs the tests without creating an application object. The moc output is included
// below because the Q_OBJECT class is defined in a .cpp file, and it must follow the class
// definition.
QTEST_APPLESS_MAIN(TestLineMerge)
#include "tst_linemerge.moc"
