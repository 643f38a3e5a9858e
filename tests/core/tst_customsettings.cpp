/*
 * Checks how CustomSettings reads and rewrites single lines of the game's settings files, in "key
 * = value" and in #define form. Each test writes raw bytes into a TestGameFolder, calls the static
 * functions on the path and compares the result and the bytes afterwards. The rows fix two things:
 * which line counts as holding a key, and that all other bytes of the file stay as they were.
 * Snapshots of the whole folder also show whether a call made, changed or removed a file it had no
 * business with.
 */
#include "core/customsettings.h"
#include "core/gamelayout.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/gamefolder.h"

#include <QtTest>

namespace {
// A file whose lines carry every byte the rewrite must keep: a comment in a single-byte
// code page, "\r\n" and "\n" ends, a NUL, and a last line without any line end.
const QByteArray kMixedHead = QByteArrayLiteral("; \xcf\xf0\xe8\xec\xe5\xf0 cp1251\r\n"
                                                "msaa = 2\n"
                                                "x\0y = 1\r\n");
// FF FE is not valid UTF-8, so decoding the file and encoding it again would change these bytes.
// QByteArrayLiteral takes its length from the array, which also keeps the part of kMixedHead after
// its NUL.
const QByteArray kMixedTail = QByteArrayLiteral("\xff\xfe tail without end");
} // namespace

// Each slot with a _data partner runs once per row and gets a fresh TestGameFolder, so no row
// depends on the files of another.
class TestCustomSettings : public QObject
{
    Q_OBJECT

private slots:
    void readValue_data();
    void readValue();
    void readRawLine_data();
    void readRawLine();
    void updateOne_data();
    void updateOne();
    void updateList_data();
    void updateList();
    void missingFiles();
    void failedWriteKeepsFile();
    void existingLetterCase_data();
    void existingLetterCase();
    void existingOnlyCheck_data();
    void existingOnlyCheck();
    void defineLine_data();
    void defineLine();
};

// Rows give the file, the key, the line style and the value type. An absent key and an empty value
// both come back as an empty string, so a caller cannot tell them apart.
void TestCustomSettings::readValue_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("defineStyle");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");

    // The value types travel as int because the enum has no metatype declaration here; readValue()
    // casts them back.
    const int compact = CustomSettings::CompactValue;
    const int verbatim = CustomSettings::VerbatimValue;
    const QString display = QStringLiteral("display");

    QTest::newRow("kv no blanks") << QByteArray("display=1\r\n") << display << false << compact << "1";
    QTest::newRow("kv blanks") << QByteArray("display = 1\r\n") << display << false << compact << "1";
    // Just one blank after the equals sign belongs to the syntax. Of the two here the second is
    // part of the value, so " 1" is expected.
    QTest::newRow("kv two blanks keep one")
        << QByteArray("display =  1\r\n") << display << false << compact << " 1";
    QTest::newRow("kv tab after key") << QByteArray("display\t= 4\r\n") << display << false << compact << "4";
    QTest::newRow("kv indented") << QByteArray(" \tdisplay = 5\r\n") << display << false << compact << "5";
    QTest::newRow("kv LF end") << QByteArray("defaultLanguage = english\n") << "defaultLanguage" << false
                               << compact << "english";
    // A lone CR ends a line as well, and it must not stick to the value.
    QTest::newRow("kv CR end") << QByteArray("defaultLanguage = english\r") << "defaultLanguage" << false
                               << compact << "english";
    QTest::newRow("kv last line without end")
        << QByteArray("a = 1\r\ndisplay = 7") << display << false << compact << "7";
    // Reading takes the first line of a key, while updateParam() rewrites all of them, so after an
    // update the lines agree.
    QTest::newRow("kv first line decides")
        << QByteArray("display = 1\r\ndisplay = 2\r\n") << display << false << compact << "1";
    // The key has to match as a whole: text in front of it, as in "old_display", or behind it, as
    // in "display_mode", makes it another key.
    QTest::newRow("kv longer keys skipped")
        << QByteArray("display_mode = 2\r\nold_display = 1\r\nfullscreen_display = 3\r\ndisplay = 9\r\n")
        << display << false << compact << "9";
    QTest::newRow("kv commented skipped") << QByteArray(";display = 0\r\n  ;display = 8\r\ndisplay = 1\r\n")
                                          << display << false << compact << "1";
    // Keys are compared with letter case, so "Display" does not answer for "display".
    QTest::newRow("kv other case") << QByteArray("Display = 1\r\n") << display << false << compact << "";
    QTest::newRow("kv absent") << QByteArray("msaa = 2\r\n") << display << false << compact << "";
    QTest::newRow("kv without equals") << QByteArray("display 1\r\n") << display << false << compact << "";
    // The value ends at the NUL even though the line goes on. QByteArrayLiteral is needed to get
    // the bytes behind the NUL into the file at all.
    QTest::newRow("kv cut at NUL") << QByteArrayLiteral("display = 1\0junk\r\n") << display << false
                                   << compact << "1";
    // The lines in front hold bytes that are not UTF-8, mixed line ends and a NUL, and none of
    // this may hide the key after them.
    QTest::newRow("kv after cp1251 line") << kMixedHead + "display = 3\r\n"
                                          << display << false << compact << "3";
    // The mark is skipped, or the first key of the file would never match. The literal is split
    // because the d of "display" is a hex digit and would join the escape before it.
    QTest::newRow("kv byte-order mark") << QByteArray("\xEF\xBB\xBF"
                                                      "display = 6\r\n")
                                        << display << false << compact << "6";
    QTest::newRow("kv UTF-8 value") << QByteArray("name = \xd0\x9c\xd0\xbe\xd1\x80\xd0\xb5 x\r\n") << "name"
                                    << false << compact << QString::fromUtf8("Море x");
    // The style asked for decides which lines count. A define is invisible to a key/value read,
    // and the last row shows the same the other way round.
    QTest::newRow("kv ignores define lines")
        << QByteArray("#define display 1\r\n") << display << false << compact << "";

    const QString major = QStringLiteral("VERSION_MAJOR");
    // A verbatim value starts right after the key and keeps the blank, giving " 16"; the compact
    // form in the next row drops it.
    QTest::newRow("define verbatim") << QByteArray("#define VERSION_MAJOR 16\r\n") << major << true
                                     << verbatim << " 16";
    QTest::newRow("define compact") << QByteArray("#define VERSION_MAJOR 16\r\n") << major << true << compact
                                    << "16";
    QTest::newRow("define LF end") << QByteArray("#define VERSION_MAJOR 16\n") << major << true << verbatim
                                   << " 16";
    // Tabs go even from a verbatim value, so only blanks survive around it.
    QTest::newRow("define tabs removed")
        << QByteArray("#define\tVERSION_MAJOR\t16\r\n") << major << true << verbatim << "16";
    // The value stops at the comment sign, and the blank in front of it stays: " 16 " with one on
    // each side.
    QTest::newRow("define up to comment")
        << QByteArray("#define VERSION_MAJOR 16 // build\r\n") << major << true << verbatim << " 16 ";
    // The quotes belong to the value. Those in the comment must not count, or the value would
    // reach as far as "Test".
    QTest::newRow("define quoted compact")
        << QByteArray("#define MOD_BETTATESTMODE\t\"Off\" // \"On\" or \"Test\"\r\n") << "MOD_BETTATESTMODE"
        << true << compact << "\"Off\"";
    QTest::newRow("define quoted verbatim")
        << QByteArray("#define MOD_BETTATESTMODE\t\"Off\" // \"On\" or \"Test\"\r\n") << "MOD_BETTATESTMODE"
        << true << verbatim << "\"Off\"";
    // Compact normally drops blanks, but between quotes they are kept. What follows the closing
    // quote is left out, so the x is gone.
    QTest::newRow("define quoted keeps inner blanks")
        << QByteArray("#define NAME \"Sea of a b\" x\r\n") << "NAME" << true << compact << "\"Sea of a b\"";
    // A quote that is never closed gives no value, instead of the rest of the line.
    QTest::newRow("define unpaired quote")
        << QByteArray("#define NAME \"abc\r\n") << "NAME" << true << compact << "";
    // The bare types also drop the equals sign and the semicolon: from "a = b; c" only "abc" is
    // left. The second bare type gives the same for this line.
    QTest::newRow("define bare") << QByteArray("#define X a = b; c\r\n") << "X" << true
                                 << int(CustomSettings::CompactBareValue) << "abc";
    QTest::newRow("define bare alt") << QByteArray("#define X a = b; c\r\n") << "X" << true
                                     << int(CustomSettings::CompactBareValueAlt) << "abc";
    QTest::newRow("define longer key skipped")
        << QByteArray("#define VERSION_MAJOR_OLD 1\r\n#define VERSION_MAJOR 2\r\n") << major << true
        << compact << "2";
    // A define behind a comment sign is not live, so the search goes on to the next line instead
    // of returning 1.
    QTest::newRow("define commented out skipped")
        << QByteArray("// #define VERSION_MAJOR 1\r\n#define VERSION_MAJOR 2\r\n") << major << true << compact
        << "2";
    QTest::newRow("define without value")
        << QByteArray("#define FLAG\r\n") << "FLAG" << true << verbatim << "";
    QTest::newRow("define ignores kv lines")
        << QByteArray("VERSION_MAJOR = 3\r\n") << major << true << compact << "";
}

// Both styles are read from the same file name, so the style follows from the argument and not
// from the extension.
void TestCustomSettings::readValue()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(bool, defineStyle);
    QFETCH(int, type);
    QFETCH(QString, expected);

    TestGameFolder game;
    QVERIFY(game.writeFile(QStringLiteral("Program/_mod_on_off.h"), content));
    const QString path = game.filePath(QStringLiteral("Program/_mod_on_off.h"));
    QCOMPARE(CustomSettings::getParamsValue(path, key, defineStyle, CustomSettings::ParamsType(type)),
             expected);
    // Reading must not write, not even to tidy up line ends.
    QCOMPARE(game.readFile(QStringLiteral("Program/_mod_on_off.h")), content);
}

// The raw line is returned as it stands, line end included, so it can be edited and handed back to
// updateParam() as rawLine.
void TestCustomSettings::readRawLine_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QString mode = QStringLiteral("MOD_BETTATESTMODE");
    QTest::newRow("define CRLF") << QByteArray("#define X 1\r\n#define MOD_BETTATESTMODE \"Off\" // c\r\n")
                                 << mode << "#define MOD_BETTATESTMODE \"Off\" // c\r\n";
    QTest::newRow("define LF") << QByteArray("#define MOD_BETTATESTMODE\t\"On\"\n") << mode
                               << "#define MOD_BETTATESTMODE\t\"On\"\n";
    // The last line has no end, and none is added, so the caller has to expect a raw line without
    // one.
    QTest::newRow("last line without end") << QByteArray("a\r\n#define MOD_BETTATESTMODE \"Test\"") << mode
                                           << "#define MOD_BETTATESTMODE \"Test\"";
    QTest::newRow("longer key skipped")
        << QByteArray("#define MOD_BETTATESTMODE_2 \"On\"\r\n#define MOD_BETTATESTMODE \"Off\"\r\n") << mode
        << "#define MOD_BETTATESTMODE \"Off\"\r\n";
    QTest::newRow("kv with blank") << QByteArray("display = 1\r\n") << "display"
                                   << "display = 1\r\n";
    // Here the key needs a blank or tab behind it, so "display=1" is not found, although
    // getParamsValue() reads the same line. The two functions do not accept quite the same lines.
    QTest::newRow("kv equals does not count") << QByteArray("display=1\r\n") << "display"
                                              << "";
    QTest::newRow("commented skipped") << QByteArray(";display = 1\r\n") << "display"
                                       << "";
    QTest::newRow("absent") << QByteArray("#define OTHER 1\r\n") << mode << "";
    // The mark belongs to the file and not to its first line. If it came back with the line,
    // writing that line again would double it.
    QTest::newRow("byte-order mark not part of the line") << QByteArray("\xEF\xBB\xBF"
                                                                        "display = 1\r\n")
                                                          << "display"
                                                          << "display = 1\r\n";
}

void TestCustomSettings::readRawLine()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    TestGameFolder game;
    QVERIFY(game.writeFile(QStringLiteral("Program/_mod_on_off.h"), content));
    QCOMPARE(CustomSettings::getParamRawLine(game.filePath(QStringLiteral("Program/_mod_on_off.h")), key),
             expected);
}

// Without raw, a matching line is replaced as a whole by "key = value" and CRLF, whatever its
// spacing or line end was. The expected bytes spell that out, next to lines that must not change.
void TestCustomSettings::updateOne_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("raw");
    QTest::addColumn<QString>("rawLine");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("expected");

    const int written = CustomSettings::Written;
    const int nothing = CustomSettings::NothingMatched;
    const QString display = QStringLiteral("display");

    QTest::newRow("middle line") << QByteArray("a = 1\r\ndisplay = 0\r\nb = 2\r\n") << display << "3" << false
                                 << "" << written << QByteArray("a = 1\r\ndisplay = 3\r\nb = 2\r\n");
    // "display=0" with a bare LF becomes "display = 3" with CRLF, while the mixed lines around it
    // keep their own ends, the NUL and the bytes that are not UTF-8.
    QTest::newRow("other bytes kept") << kMixedHead + "display=0\n" + kMixedTail << display << "3" << false
                                      << "" << written << kMixedHead + "display = 3\r\n" + kMixedTail;
    // The rewritten line gets a line end even if it had none, so the file grows by the CRLF.
    QTest::newRow("last line without end") << QByteArray("a = 1\ndisplay = 0") << display << "3" << false
                                           << "" << written << QByteArray("a = 1\ndisplay = 3\r\n");
    // All lines of the key change, and the indent and the tab of the second one are lost with the
    // old line.
    QTest::newRow("every line of the key")
        << QByteArray("display = 0\r\nx = 1\r\n\tdisplay\t=1\n") << display << "3" << false << "" << written
        << QByteArray("display = 3\r\nx = 1\r\ndisplay = 3\r\n");
    QTest::newRow("longer keys kept")
        << QByteArray("old_display = 1\r\nfullscreen_display = 3\r\ndisplay_mode = 2\r\ndisplay = 0\r\n")
        << display << "3" << false << "" << written
        << QByteArray("old_display = 1\r\nfullscreen_display = 3\r\ndisplay_mode = 2\r\ndisplay = 3\r\n");
    QTest::newRow("commented kept") << QByteArray(";display = 0\r\ndisplay = 1\r\n") << display << "3"
                                    << false << "" << written
                                    << QByteArray(";display = 0\r\ndisplay = 3\r\n");
    // The mark has to be skipped to find the key and still be written back in front of the new
    // line.
    QTest::newRow("byte-order mark kept") << QByteArray("\xEF\xBB\xBF"
                                                        "display = 0\r\n")
                                          << display << "3" << false << "" << written
                                          << QByteArray("\xEF\xBB\xBF"
                                                        "display = 3\r\n");
    QTest::newRow("UTF-8 value") << QByteArray("name = x\r\n") << "name" << QString::fromUtf8("Море") << false
                                 << "" << written
                                 << QByteArray("name = \xd0\x9c\xd0\xbe\xd1\x80\xd0\xb5\r\n");
    // With raw set, rawLine replaces the line unchanged, tab and comment included. The value is
    // not written, but it must not be empty, as a later row shows.
    QTest::newRow("raw define line")
        << QByteArray("#define VERSION_MAJOR 16\r\n#define MOD_BETTATESTMODE\t\"Off\" // c\r\n#define Y 2")
        << "MOD_BETTATESTMODE"
        << "ignored" << true << "#define MOD_BETTATESTMODE\t\"On\" // c\r\n"
        << written
        << QByteArray("#define VERSION_MAJOR 16\r\n#define MOD_BETTATESTMODE\t\"On\" // c\r\n#define Y 2");

    // Near misses only: a longer key, a commented line and another letter case, with a byte at the
    // end that is not UTF-8. The file has to stay the same down to that byte.
    const QByteArray lacking("old_display = 1\r\n;display = 0\r\nDisplay = 2\n"
                             "\xff");
    QTest::newRow("key absent") << lacking << display << "3" << false << "" << nothing << lacking;
    QTest::newRow("raw key absent") << QByteArray("#define MOD_BETTATESTMODE_OLD 1\r\n")
                                    << "MOD_BETTATESTMODE"
                                    << "x" << true << "#define MOD_BETTATESTMODE 1\r\n"
                                    << nothing << QByteArray("#define MOD_BETTATESTMODE_OLD 1\r\n");
    // A key that is not there is never appended, so an empty file stays empty.
    QTest::newRow("empty file") << QByteArray() << display << "3" << false << "" << nothing << QByteArray();
    // An empty value is refused and does not clear the setting; the old value stays.
    QTest::newRow("empty value") << QByteArray("display = 0\r\n") << display << "" << false << "" << nothing
                                 << QByteArray("display = 0\r\n");
    // The empty value also stops a raw update, although rawLine alone would be enough to write the
    // line.
    QTest::newRow("raw with empty value")
        << QByteArray("display = 0\r\n") << display << "" << true << "display = 9\r\n"
        << nothing << QByteArray("display = 0\r\n");
    QTest::newRow("empty key") << QByteArray("display = 0\r\n") << ""
                               << "3" << false << "" << nothing << QByteArray("display = 0\r\n");
}

// Compares the result code and the bytes of the file, then makes sure that nothing else in the
// folder changed.
void TestCustomSettings::updateOne()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, raw);
    QFETCH(QString, rawLine);
    QFETCH(int, result);
    QFETCH(QByteArray, expected);

    TestGameFolder game;
    QVERIFY(game.writeFile(QStringLiteral("engine.ini"), content));
    // Taken after the file is written, so it holds the old content and later differs from the
    // folder only by what updateParam() did.
    const auto before = game.snapshot();
    QCOMPARE(
        CustomSettings::updateParam(game.filePath(QStringLiteral("engine.ini")), key, value, raw, rawLine),
        result);
    QCOMPARE(game.readFile(QStringLiteral("engine.ini")), expected);
    auto after = game.snapshot();
    // Puts the old content back into the second snapshot. What differs after that is a change to
    // some other file, such as a temporary copy left behind.
    after.insert(QStringLiteral("engine.ini"), content);
    QVERIFY2(after == before, qPrintable(describeSnapshotDifference(before, after)));
}

// Keys and values belong together by position in the two lists, and one call may change several
// lines.
void TestCustomSettings::updateList_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("expected");

    const int written = CustomSettings::Written;
    const int nothing = CustomSettings::NothingMatched;
    const QStringList screen {QStringLiteral("display"), QStringLiteral("screen_x"),
                              QStringLiteral("screen_y")};
    const QStringList sizes {QStringLiteral("1"), QStringLiteral("1920"), QStringLiteral("1080")};

    // The file holds the keys in the reverse order of the list, so each line has to find its value
    // by key: screen_y gets 1080 although it comes first.
    QTest::newRow("several keys") << kMixedHead + "screen_y = 600\nscreen_x = 800\r\ndisplay = 0\r\n"
            + kMixedTail << screen << sizes
                                  << written
                                  << kMixedHead + "screen_y = 1080\r\nscreen_x = 1920\r\ndisplay = 1\r\n"
            + kMixedTail;
    // One match is enough for Written. The result does not tell that two of the three keys were
    // missing.
    QTest::newRow("missing keys not appended")
        << QByteArray("screen_x = 800") << screen << sizes << written << QByteArray("screen_x = 1920\r\n");
    QTest::newRow("commented and longer keys kept")
        << QByteArray(";display = 0\r\nold_display = 1\r\nscreen_x_max = 5\r\ndisplay = 2\r\n") << screen
        << sizes << written
        << QByteArray(";display = 0\r\nold_display = 1\r\nscreen_x_max = 5\r\ndisplay = 1\r\n");
    QTest::newRow("nothing matched") << QByteArray(";display = 0\r\nmsaa = 2\n") << screen << sizes << nothing
                                     << QByteArray(";display = 0\r\nmsaa = 2\n");
    // The line has nothing in front of its equals sign, so an empty key could seem to match it. It
    // must not, or such lines would be overwritten.
    QTest::newRow("empty key in list matches nothing")
        << QByteArray(" = 1\r\n") << QStringList {QString()} << QStringList {QStringLiteral("2")} << nothing
        << QByteArray(" = 1\r\n");
    QTest::newRow("empty lists") << QByteArray("display = 0\r\n") << QStringList() << QStringList() << nothing
                                 << QByteArray("display = 0\r\n");
    // Three keys against two values. The call is refused as a whole, without using the pairs that
    // exist, since it is unclear which value is missing.
    QTest::newRow("unequal lists") << QByteArray("display = 0\r\n") << screen << QStringList(sizes.mid(1))
                                   << nothing << QByteArray("display = 0\r\n");
}

// Uses the overload that takes pointers to both lists; the single-key form is covered by
// updateOne().
void TestCustomSettings::updateList()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, values);
    QFETCH(int, result);
    QFETCH(QByteArray, expected);

    TestGameFolder game;
    QVERIFY(game.writeFile(QStringLiteral("engine.ini"), content));
    QCOMPARE(CustomSettings::updateParam(game.filePath(QStringLiteral("engine.ini")), &keys, &values),
             result);
    QCOMPARE(game.readFile(QStringLiteral("engine.ini")), expected);
}

// Goes through readers, checks and writers in turn, because they treat a missing file differently.
// The order counts: absent.ini must still be missing when the readers are tried.
void TestCustomSettings::missingFiles()
{
    TestGameFolder game;
    const QString display = QStringLiteral("display");
    const QStringList keys {display};
    const QStringList values {QStringLiteral("1")};

    // Readers never create anything.
    const QString absent = game.filePath(QStringLiteral("absent.ini"));
    QCOMPARE(CustomSettings::getParamsValue(absent, display, false, CustomSettings::CompactValue), QString());
    QCOMPARE(CustomSettings::getParamRawLine(absent, display), QString());
    QVERIFY(!game.exists(QStringLiteral("absent.ini")));
    // An empty path gives an empty value, the same answer as a missing file.
    QCOMPARE(CustomSettings::getParamsValue(QString(), display, false, CustomSettings::CompactValue),
             QString());

    // The availability check and the writers create a missing file in an existing folder.
    QVERIFY(CustomSettings::isAvailable(absent));
    // The file is made empty, so a later read finds no key in it.
    QCOMPARE(game.readFile(QStringLiteral("absent.ini")), QByteArray());
    QVERIFY(game.exists(QStringLiteral("absent.ini")));
    const QString created = game.filePath(QStringLiteral("created.ini"));
    // The writer makes the file but does not add the key, so the result is NothingMatched and not
    // Written.
    QCOMPARE(CustomSettings::updateParam(created, display, QStringLiteral("1")),
             int(CustomSettings::NothingMatched));
    QVERIFY(game.exists(QStringLiteral("created.ini")));

    // A missing folder: nothing opens and nothing is made.
    const QString orphan = game.filePath(QStringLiteral("RESOURCE/INI/texts/language.ini"));
    // Taken after absent.ini and created.ini were made on purpose, so the comparison at the end
    // covers only the calls on the missing folder and the empty path.
    const auto before = game.snapshot();
    QVERIFY(!CustomSettings::isAvailable(orphan));
    QCOMPARE(CustomSettings::updateParam(orphan, display, QStringLiteral("1")), int(CustomSettings::NoFile));
    QCOMPARE(CustomSettings::updateParam(orphan, &keys, &values), int(CustomSettings::NoFile));
    QCOMPARE(CustomSettings::updateParam(QString(), display, QStringLiteral("1")),
             int(CustomSettings::NoFile));
    QCOMPARE(CustomSettings::updateParam(QString(), &keys, &values), int(CustomSettings::NoFile));
    QVERIFY(!CustomSettings::isAvailable(QString()));
    QCOMPARE(game.snapshot(), before);
}

// A rewrite that fails half way must leave the old file whole. Both forms of updateParam() are
// tried, with keys on the first and on the last line.
void TestCustomSettings::failedWriteKeepsFile()
{
    TestGameFolder game;
    // Larger than the limit below, so the rewrite cannot reach the disk.
    const QByteArray content = "display = 0\r\n" + QByteArray(8192, ';') + "\r\nscreen_x = 800\r\n";
    QVERIFY(game.writeFile(QStringLiteral("engine.ini"), content));
    const auto before = game.snapshot();
    const QString path = game.filePath(QStringLiteral("engine.ini"));
    const QStringList keys {QStringLiteral("display"), QStringLiteral("screen_x")};
    const QStringList values {QStringLiteral("1"), QStringLiteral("1920")};
    {
        // The content is 13 + 8192 + 18 = 8223 bytes, about twice the limit, so no complete
        // rewrite fits. The block ends the limit before the folder is read again.
        FileSizeLimit limit(4096);
        QCOMPARE(CustomSettings::updateParam(path, QStringLiteral("display"), QStringLiteral("1")),
                 int(CustomSettings::NoFile));
        // The second call finds the file as the first one left it. A failed write reports NoFile,
        // the same code as a file that cannot be opened.
        QCOMPARE(CustomSettings::updateParam(path, &keys, &values), int(CustomSettings::NoFile));
    }
    const auto after = game.snapshot();
    QVERIFY2(after == before, qPrintable(describeSnapshotDifference(before, after)));
}

// Each row names a file as the program asks for it and as it is spelled on the disk, with both
// folder and file names differing in case.
void TestCustomSettings::existingLetterCase_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("onDisk");

    QTest::newRow("engine.ini") << "engine.ini"
                                << "Engine.INI";
    QTest::newRow("game header") << "Program/_mod_on_off.h"
                                 << "program/_MOD_ON_OFF.h";
    QTest::newRow("language file") << "RESOURCE/INI/texts/language.ini"
                                   << "Resource/ini/Texts/Language.ini";
}

// Resolves the spelling through GameLayout::existingPath() and runs all readers and one writer on
// the path found. Without that step a case-sensitive file system would not find the file.
void TestCustomSettings::existingLetterCase()
{
    QFETCH(QString, asked);
    QFETCH(QString, onDisk);

    TestGameFolder game;
    // Only the other spelling may exist, as on a folder copied from Windows.
    QVERIFY(QFile::remove(game.filePath(QStringLiteral("engine.ini"))));
    // The folders go as well as the file, since an existing "Program" beside "program" would leave
    // two places to search.
    QVERIFY(QDir(game.filePath(QStringLiteral("Program"))).removeRecursively());
    QVERIFY(QDir(game.filePath(QStringLiteral("RESOURCE"))).removeRecursively());
    // The file holds "key" in one style and "KEY" in the other with different values, so a read
    // that mixed up styles or letter case would return the wrong one.
    QVERIFY(game.writeFile(onDisk, "key = old\r\n#define KEY 7\r\n"));
    const auto before = game.snapshot();
    // The path is resolved once, after the file was written, and must be; before that there was
    // nothing on the disk to match.
    const QString path = GameLayout::existingPath(game.path(), asked);

    QVERIFY(CustomSettings::isExistingAvailable(path));
    QVERIFY(CustomSettings::isExistingReadable(path));
    QVERIFY(CustomSettings::isAvailable(path));
    QCOMPARE(CustomSettings::getParamsValue(path, QStringLiteral("key"), false, CustomSettings::CompactValue),
             QStringLiteral("old"));
    QCOMPARE(CustomSettings::getParamsValue(path, QStringLiteral("KEY"), true, CustomSettings::CompactValue),
             QStringLiteral("7"));
    QCOMPARE(CustomSettings::getParamRawLine(path, QStringLiteral("key")), QStringLiteral("key = old\r\n"));
    QCOMPARE(CustomSettings::updateParam(path, QStringLiteral("key"), QStringLiteral("new")),
             int(CustomSettings::Written));

    // The file found is the one changed; no second spelling appeared beside it.
    auto expected = before;
    // Replaces the content stored under the spelling on the disk. A file made under the asked
    // spelling would show up as an additional entry in the comparison.
    expected.insert(onDisk, "key = new\r\n#define KEY 7\r\n");
    const auto after = game.snapshot();
    QVERIFY2(after == expected, qPrintable(describeSnapshotDifference(expected, after)));
}

// Rows set up folders in which the file asked for does not exist as a file. The checks have to
// fail in all of them.
void TestCustomSettings::existingOnlyCheck_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("folder"); // made before the check; empty for none
    QTest::addColumn<QString>("file"); // written before the check; empty for none

    QTest::newRow("file missing, folder as asked") << "Program/_mod_on_off.h"
                                                   << "Program"
                                                   << "";
    // The folder can be found under another spelling while the file in it cannot, so a partly
    // resolved path must not count as success.
    QTest::newRow("file missing, folder in another case") << "Program/_mod_on_off.h"
                                                          << "program"
                                                          << "";
    QTest::newRow("folder missing") << "Program/_mod_on_off.h"
                                    << ""
                                    << "";
    // makeDir() puts a folder where the file should be. The name exists, so a check for existence
    // alone would wrongly accept it.
    QTest::newRow("a folder in the file's place") << "Program/_mod_on_off.h"
                                                  << "Program/_mod_on_off.h"
                                                  << "";
    // The neighbour's name starts with the name asked for, so a search by beginning would take it.
    QTest::newRow("only another file beside it") << "Program/_mod_on_off.h"
                                                 << "Program"
                                                 << "Program/_mod_on_off.h.bak";
    QTest::newRow("no path") << ""
                             << ""
                             << "";
}

// A file that is not there makes the check fail, and nothing appears on the disk.
void TestCustomSettings::existingOnlyCheck()
{
    QFETCH(QString, asked);
    QFETCH(QString, folder);
    QFETCH(QString, file);

    TestGameFolder game;
    // Clears what the helper folder brings along, so that only what the row asks for is there.
    QVERIFY(QDir(game.filePath(QStringLiteral("Program"))).removeRecursively());
    if (!folder.isEmpty())
        QVERIFY(game.makeDir(folder));
    if (!file.isEmpty())
        QVERIFY(game.writeFile(file, "#define VERSION_MAJOR 1\r\n"));
    const auto before = game.snapshot();

    // Unlike isAvailable(), which creates a missing file, these two checks must leave the folder
    // alone; the snapshots prove it.
    QVERIFY(!CustomSettings::isExistingAvailable(GameLayout::existingPath(game.path(), asked)));
    QVERIFY(!CustomSettings::isExistingReadable(GameLayout::existingPath(game.path(), asked)));
    const auto after = game.snapshot();
    QVERIFY2(after == before, qPrintable(describeSnapshotDifference(before, after)));
}

// Rows give the line that getDefineLine() should find and the bytes that updateDefineLine() should
// put in its place. Everything is QByteArray, so no conversion can hide a changed byte.
void TestCustomSettings::defineLine_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("newLine");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("expected");

    // Two lines are live, the indented one and "#define K 3". The first is returned with its
    // indent, comment and line end, and both are replaced. The commented define, "K = 1" and K_OLD
    // stay.
    QTest::newRow("only live defines, bytes as they are")
        << QByteArray("//#define K \"On\"\r\n  #define K\t\"Off\" // \xd2\xe5\r\nK = 1\r\n#define K_OLD "
                      "2\n#define K 3\n")
        << QByteArray("  #define K\t\"Off\" // \xd2\xe5\r\n")
        << QByteArray("#define K\t\"On\" // \xd2\xe5\r\n") << int(CustomSettings::Written)
        << QByteArray("//#define K \"On\"\r\n#define K\t\"On\" // \xd2\xe5\r\nK = 1\r\n#define K_OLD 2\n"
                      "#define K\t\"On\" // \xd2\xe5\r\n");
    // The new line is written exactly as given. No line end is added, unlike in updateParam(), so
    // the caller has to include one where it is needed.
    QTest::newRow("last line without end")
        << QByteArray("#define A 1\n#define K 0") << QByteArray("#define K 0") << QByteArray("#define K 1")
        << int(CustomSettings::Written) << QByteArray("#define A 1\n#define K 1");
    // Four lines that come close: two commented out, one without #define, and one with no blank
    // between #define and the key.
    const QByteArray noLiveDefine("; #define K 1\r\n// #define K 1\r\nK 1\r\n#defineK 1\r\n");
    QTest::newRow("no live define") << noLiveDefine << QByteArray() << QByteArray("#define K 2\r\n")
                                    << int(CustomSettings::NothingMatched) << noLiveDefine;
    // An empty new line is refused, so this function cannot be used to remove a define.
    QTest::newRow("empty new line") << QByteArray("#define K 0\r\n") << QByteArray("#define K 0\r\n")
                                    << QByteArray() << int(CustomSettings::NothingMatched)
                                    << QByteArray("#define K 0\r\n");
}

// The byte-level define rewrite of the game's test mode: a commented-out define, a key/value
// line or a longer define of the same prefix is never taken, and no byte of the line is
// decoded on the way.
void TestCustomSettings::defineLine()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, newLine);
    QFETCH(int, result);
    QFETCH(QByteArray, expected);

    TestGameFolder game;
    const QString path = game.filePath(QStringLiteral("Program/_mod_on_off.h"));
    QVERIFY(game.writeFile(QStringLiteral("Program/_mod_on_off.h"), content));
    // Read before the update, which replaces the very line compared here.
    QCOMPARE(CustomSettings::getDefineLine(path, QStringLiteral("K")), line);
    // The result alone would not show which lines were touched, so the whole file is compared
    // next.
    QCOMPARE(CustomSettings::updateDefineLine(path, QStringLiteral("K"), newLine), result);
    QCOMPARE(game.readFile(QStringLiteral("Program/_mod_on_off.h")), expected);
}

// These tests need files only and no window, so a QCoreApplication is enough. The moc output below
// belongs to the Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(TestCustomSettings)
#include "tst_customsettings.moc"
