/*
 * Checks a text held in an English and a Russian form, and the functions that choose between the
 * two languages. The static assertions test at compile time which arguments can build such a text,
 * so a broken rule stops the build before a test runs. The test class then checks at run time that
 * the right form is returned and how a language code or a flag maps to a language.
 */
#include "ui/bilingualtext.h"

#include <QtTest>

#include <type_traits>

// The forms are told apart by their type: two forms of one language, two bare strings or a
// form without its name make no text, so a swapped or unnamed pair does not compile.
static_assert(std::is_constructible<BilingualText, English, Russian>::value, "English first");
// Either order is accepted, since the type of each argument says which language it is.
static_assert(std::is_constructible<BilingualText, Russian, English>::value, "Russian first");
static_assert(!std::is_constructible<BilingualText, English, English>::value, "two English forms");
static_assert(!std::is_constructible<BilingualText, Russian, Russian>::value, "two Russian forms");
static_assert(!std::is_constructible<BilingualText, const char *, const char *>::value, "unnamed forms");
static_assert(!std::is_constructible<BilingualText, QString, QString>::value, "unnamed forms");
// Rules out implicit conversion only; English("Refresh") written out still works, as the tests
// below do.
static_assert(!std::is_convertible<const char *, English>::value, "a form is named where it is written");
static_assert(!std::is_convertible<QString, Russian>::value, "a form is named where it is written");

class TestBilingualText : public QObject
{
    Q_OBJECT

private slots:
    void pickedByLanguage_data();
    void pickedByLanguage();
    void languageOfCode_data();
    void languageOfCode();
    void languageOfFlag();
};

// Crosses both argument orders with both languages: the order must not affect the result.
void TestBilingualText::pickedByLanguage_data()
{
    QTest::addColumn<bool>("englishFirst");
    // Languages travel as int, which QTest can store without a metatype declaration for the enum.
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("expected");
    QTest::newRow("English first, in English")
        << true << int(Translator::langEnglish) << QStringLiteral("Refresh");
    QTest::newRow("English first, in Russian")
        << true << int(Translator::langRussian) << QString::fromUtf8("Обновить");
    QTest::newRow("Russian first, in English")
        << false << int(Translator::langEnglish) << QStringLiteral("Refresh");
    QTest::newRow("Russian first, in Russian")
        << false << int(Translator::langRussian) << QString::fromUtf8("Обновить");
}

void TestBilingualText::pickedByLanguage()
{
    QFETCH(bool, englishFirst);
    QFETCH(int, language);
    QFETCH(QString, expected);
    const BilingualText text = englishFirst ? BilingualText {English("Refresh"), Russian("Обновить")}
                                            : BilingualText {Russian("Обновить"), English("Refresh")};
    // Turns the int of the column back into the enum that in() takes.
    QCOMPARE(text.in(Translator::availableLanguages(language)), expected);
    QCOMPARE(text.english(), QStringLiteral("Refresh"));
    QCOMPARE(text.russian(), QString::fromUtf8("Обновить"));

    // Forms made from texts at run time, as a caller hands them in, keep every character.
    const QString english = QStringLiteral("Version: %1 · \u2605");
    const QString russian = QString::fromUtf8("Версия: %1 · ★");
    // Built from QString variables instead of literals; the %1 must stay unfilled and the star
    // intact.
    const BilingualText made {Russian(russian), English(english)};
    QCOMPARE(made.in(Translator::langEnglish), english);
    QCOMPARE(made.in(Translator::langRussian), russian);
}

// Just the exact "en" gives English. Everything else falls back to Russian, including "EN", "en "
// and "en_US": there is no trimming, case folding or region handling.
void TestBilingualText::languageOfCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("language");
    QTest::newRow("en") << QStringLiteral("en") << int(Translator::langEnglish);
    QTest::newRow("ru") << QStringLiteral("ru") << int(Translator::langRussian);
    QTest::newRow("de") << QStringLiteral("de") << int(Translator::langRussian);
    QTest::newRow("empty") << QString() << int(Translator::langRussian);
    QTest::newRow("upper case") << QStringLiteral("EN") << int(Translator::langRussian);
    QTest::newRow("with a blank") << QStringLiteral("en ") << int(Translator::langRussian);
    QTest::newRow("a region") << QStringLiteral("en_US") << int(Translator::langRussian);
}

void TestBilingualText::languageOfCode()
{
    QFETCH(QString, code);
    QFETCH(int, language);
    QCOMPARE(int(Translator::languageOfCode(code)), language);
}

// True stands for English and false for Russian; swapping them would turn the language round for
// callers that hold a flag.
void TestBilingualText::languageOfFlag()
{
    QCOMPARE(Translator::languageOfFlag(true), Translator::langEnglish);
    QCOMPARE(Translator::languageOfFlag(false), Translator::langRussian);
}

QTEST_GUILESS_MAIN(TestBilingualText)
#include "tst_bilingualtext.moc"
