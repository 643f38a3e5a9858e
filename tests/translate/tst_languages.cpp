/*
 * Pins down the language tables of WebTranslator through its static functions, without a network
 * or a translator object. Small tables fix single codes, names and locales, while loops over the
 * whole enumeration check uniqueness, round trips and how many languages or pairs an engine
 * supports. The totals back up the samples: an entry gained or lost changes a count even if no row
 * names it. The loops need an enumeration without gaps from NoLanguage to Zulu, which
 * enumerationsAreRegistered() supports with its count of 127 keys.
 */
#include "translate/webtranslator.h"

#include <QMetaEnum>
#include <QSet>
#include <QtTest>

using W = WebTranslator;

namespace {
// Range for the loop that counts unsupported languages. It begins at Afrikaans to leave out
// NoLanguage and Auto. The end is also the bound of the other loops, so a language added behind
// Zulu is not tested until this constant moves.
constexpr int kFirstLanguage = W::Afrikaans;
constexpr int kLastLanguage = W::Zulu;

// Gives the values from NoLanguage, -1, to Zulu, 125, which makes 127. The two special values are
// included, so a support function that accepted one of them by mistake would raise the totals in
// translitSets() and dictionaryPairs().
QList<W::Language> allValues()
{
    QList<W::Language> values;
    for (int value = W::NoLanguage; value <= kLastLanguage; ++value)
        values.append(W::Language(value));
    return values;
}
} // namespace

class TestLanguages : public QObject
{
    Q_OBJECT

private slots:
    void enumerationsAreRegistered();
    void genericCodes_data();
    void genericCodes();
    void genericCodesAreUniqueAndRoundTrip();
    void apiCodes_data();
    void apiCodes();
    void codesFromEngines_data();
    void codesFromEngines();
    void localeMapping_data();
    void localeMapping();
    void unsupportedCounts_data();
    void unsupportedCounts();
    void specialValues_data();
    void specialValues();
    void translitSets_data();
    void translitSets();
    void dictionaryPairs_data();
    void dictionaryPairs();
    void names_data();
    void names();
    void namesFollowEnumerators();
};

void TestLanguages::enumerationsAreRegistered()
{
    const QMetaEnum engines = QMetaEnum::fromType<W::Engine>();
    QCOMPARE(engines.keyCount(), 5);
    QCOMPARE(QByteArray(engines.valueToKey(W::LibreTranslate)), QByteArray("LibreTranslate"));
    const QMetaEnum languages = QMetaEnum::fromType<W::Language>();
    // Values from -1 to 125 make 127 keys. The single numbers below fix the order as well: a
    // language inserted before English would move 22, 93 and 125 up by one.
    QCOMPARE(languages.keyCount(), 127);
    QCOMPARE(languages.keyToValue("NoLanguage"), -1);
    QCOMPARE(languages.keyToValue("Auto"), 0);
    QCOMPARE(languages.keyToValue("English"), 22);
    QCOMPARE(languages.keyToValue("SimplifiedChinese"), 93);
    QCOMPARE(languages.keyToValue("Zulu"), 125);
}

void TestLanguages::genericCodes_data()
{
    QTest::addColumn<W::Language>("language");
    QTest::addColumn<QString>("code");

    QTest::newRow("Auto") << W::Auto << "auto";
    QTest::newRow("Afrikaans") << W::Afrikaans << "af";
    QTest::newRow("Albanian") << W::Albanian << "sq";
    QTest::newRow("Cantonese") << W::Cantonese << "yue";
    QTest::newRow("Filipino") << W::Filipino << "fil";
    QTest::newRow("Hebrew") << W::Hebrew << "he";
    QTest::newRow("HillMari") << W::HillMari << "mrj";
    QTest::newRow("Javanese") << W::Javanese << "jw";
    QTest::newRow("KlingonPlqaD") << W::KlingonPlqaD << "tlh-Qaak";
    QTest::newRow("LevantineArabic") << W::LevantineArabic << "apc";
    QTest::newRow("Mari") << W::Mari << "mhr";
    QTest::newRow("Norwegian") << W::Norwegian << "no";
    QTest::newRow("SerbianCyrillic") << W::SerbianCyrillic << "sr";
    QTest::newRow("SerbianLatin") << W::SerbianLatin << "sr-Latin";
    QTest::newRow("SimplifiedChinese") << W::SimplifiedChinese << "zh-CN";
    QTest::newRow("TraditionalChinese") << W::TraditionalChinese << "zh-TW";
    QTest::newRow("YucatecMaya") << W::YucatecMaya << "yua";
    QTest::newRow("Zulu") << W::Zulu << "zu";
    // An empty code means that there is none, and genericCodes() skips the way back for it.
    // genericCodesAreUniqueAndRoundTrip() checks that an empty string gives NoLanguage.
    QTest::newRow("NoLanguage") << W::NoLanguage << "";
}

void TestLanguages::genericCodes()
{
    QFETCH(W::Language, language);
    QFETCH(QString, code);
    QCOMPARE(W::languageCode(language), code);
    if (!code.isEmpty())
        QCOMPARE(W::language(code), language);
}

// Walks from Auto to Zulu, 126 values. The way back depends on the codes being unique: if two
// languages shared a code, language(code) could return only one of them.
void TestLanguages::genericCodesAreUniqueAndRoundTrip()
{
    QSet<QString> codes;
    for (int value = W::Auto; value <= kLastLanguage; ++value) {
        const QString code = W::languageCode(W::Language(value));
        // The message names the enumerator, since a failure inside the loop would not otherwise
        // tell which language it was.
        QVERIFY2(!code.isEmpty(), QMetaEnum::fromType<W::Language>().valueToKey(value));
        QVERIFY2(!codes.contains(code), qPrintable(code));
        codes.insert(code);
        QCOMPARE(W::language(code), W::Language(value));
    }
    QCOMPARE(codes.size(), 126);
    // Case-sensitive, and "jv" is Yandex's code of Javanese, not the generic one.
    QCOMPARE(W::language(QStringLiteral("jv")), W::NoLanguage);
    QCOMPARE(W::language(QStringLiteral("EN")), W::NoLanguage);
    QCOMPARE(W::language(QString()), W::NoLanguage);
}

void TestLanguages::apiCodes_data()
{
    QTest::addColumn<W::Engine>("engine");
    QTest::addColumn<W::Language>("language");
    QTest::addColumn<QString>("code");

    QTest::newRow("Google Hebrew") << W::Google << W::Hebrew << "iw";
    QTest::newRow("Google Auto") << W::Google << W::Auto << "auto";
    QTest::newRow("Google English") << W::Google << W::English << "en";
    // Google does not translate Georgian, so there is no code to send, even though the generic
    // code ka exists.
    QTest::newRow("Google Georgian") << W::Google << W::Georgian << "";
    QTest::newRow("Yandex SimplifiedChinese") << W::Yandex << W::SimplifiedChinese << "zn";
    QTest::newRow("Yandex Javanese") << W::Yandex << W::Javanese << "jv";
    QTest::newRow("Yandex Hebrew") << W::Yandex << W::Hebrew << "he";
    QTest::newRow("Bing Auto") << W::Bing << W::Auto << "auto-detect";
    QTest::newRow("Bing Bosnian") << W::Bing << W::Bosnian << "bs-Latn";
    QTest::newRow("Bing SerbianCyrillic") << W::Bing << W::SerbianCyrillic << "sr-Cyrl";
    QTest::newRow("Bing SimplifiedChinese") << W::Bing << W::SimplifiedChinese << "zh-Hans";
    QTest::newRow("Bing TraditionalChinese") << W::Bing << W::TraditionalChinese << "zh-Hant";
    QTest::newRow("Bing Hmong") << W::Bing << W::Hmong << "mww";
    QTest::newRow("Bing Javanese") << W::Bing << W::Javanese << "";
    QTest::newRow("Lingva SimplifiedChinese") << W::Lingva << W::SimplifiedChinese << "zh";
    QTest::newRow("Lingva TraditionalChinese") << W::Lingva << W::TraditionalChinese << "zh_HANT";
    QTest::newRow("Lingva Hebrew") << W::Lingva << W::Hebrew << "he";
    // LibreTranslate has a code for only one of the two Chinese entries: none for the simplified
    // one, the generic zh-TW for the traditional one.
    QTest::newRow("LibreTranslate SimplifiedChinese") << W::LibreTranslate << W::SimplifiedChinese << "";
    QTest::newRow("LibreTranslate TraditionalChinese")
        << W::LibreTranslate << W::TraditionalChinese << "zh-TW";
    QTest::newRow("LibreTranslate Auto") << W::LibreTranslate << W::Auto << "auto";
    QTest::newRow("LibreTranslate Hebrew") << W::LibreTranslate << W::Hebrew << "he";
    QTest::newRow("NoLanguage") << W::Google << W::NoLanguage << "";
    // 126 is one past Zulu. Numbers outside either enumeration must give an empty code, whether it
    // is the language or the engine that is unknown.
    QTest::newRow("language outside") << W::Google << W::Language(126) << "";
    QTest::newRow("engine outside") << W::Engine(5) << W::English << "";
}

void TestLanguages::apiCodes()
{
    QFETCH(W::Engine, engine);
    QFETCH(W::Language, language);
    QFETCH(QString, code);
    QCOMPARE(W::languageApiCode(engine, language), code);
    // The way back is checked only where a code exists. Georgian has none for Google, and looking
    // up an empty code gives NoLanguage, not Georgian.
    if (!code.isEmpty())
        QCOMPARE(W::language(engine, code), language);
}

// The lookup takes an engine's own codes and the generic ones beside them. Hebrew is iw for
// Google, but he is understood too, and Yandex takes both jv and jw for Javanese. The special code
// of another engine is not accepted: jv means nothing to Google, and iw nothing to LibreTranslate.
void TestLanguages::codesFromEngines_data()
{
    QTest::addColumn<W::Engine>("engine");
    QTest::addColumn<QString>("code");
    QTest::addColumn<W::Language>("language");

    QTest::newRow("Google iw") << W::Google << "iw" << W::Hebrew;
    QTest::newRow("Google he") << W::Google << "he" << W::Hebrew;
    QTest::newRow("Google jv") << W::Google << "jv" << W::NoLanguage;
    QTest::newRow("Google unknown") << W::Google << "xx" << W::NoLanguage;
    QTest::newRow("Google empty") << W::Google << "" << W::NoLanguage;
    // No support check in this direction.
    QTest::newRow("Google ka") << W::Google << "ka" << W::Georgian;
    QTest::newRow("Yandex zn") << W::Yandex << "zn" << W::SimplifiedChinese;
    // Lingva's own code for SimplifiedChinese is zh. Yandex uses zn and the generic code is zh-CN,
    // so a bare zh finds nothing here.
    QTest::newRow("Yandex zh") << W::Yandex << "zh" << W::NoLanguage;
    QTest::newRow("Yandex zh-CN") << W::Yandex << "zh-CN" << W::SimplifiedChinese;
    QTest::newRow("Yandex jv") << W::Yandex << "jv" << W::Javanese;
    QTest::newRow("Yandex jw") << W::Yandex << "jw" << W::Javanese;
    QTest::newRow("Bing auto-detect") << W::Bing << "auto-detect" << W::Auto;
    QTest::newRow("Bing zh-Hans") << W::Bing << "zh-Hans" << W::SimplifiedChinese;
    QTest::newRow("Bing zh-CN") << W::Bing << "zh-CN" << W::SimplifiedChinese;
    QTest::newRow("Bing zh-Hant") << W::Bing << "zh-Hant" << W::TraditionalChinese;
    QTest::newRow("Bing bs-Latn") << W::Bing << "bs-Latn" << W::Bosnian;
    QTest::newRow("Bing sr-Cyrl") << W::Bing << "sr-Cyrl" << W::SerbianCyrillic;
    QTest::newRow("Bing mww") << W::Bing << "mww" << W::Hmong;
    QTest::newRow("Bing hmn") << W::Bing << "hmn" << W::Hmong;
    QTest::newRow("Lingva zh") << W::Lingva << "zh" << W::SimplifiedChinese;
    QTest::newRow("Lingva zh_HANT") << W::Lingva << "zh_HANT" << W::TraditionalChinese;
    QTest::newRow("Lingva zh-TW") << W::Lingva << "zh-TW" << W::TraditionalChinese;
    QTest::newRow("LibreTranslate zh-CN") << W::LibreTranslate << "zh-CN" << W::SimplifiedChinese;
    QTest::newRow("LibreTranslate zh") << W::LibreTranslate << "zh" << W::NoLanguage;
    QTest::newRow("LibreTranslate iw") << W::LibreTranslate << "iw" << W::NoLanguage;
}

void TestLanguages::codesFromEngines()
{
    QFETCH(W::Engine, engine);
    QFETCH(QString, code);
    QFETCH(W::Language, language);
    QCOMPARE(W::language(engine, code), language);
}

// Qt 5.15 has no locale data for LiteraryChinese or Haitian: a locale asked for either is
// the C locale, so their mapping cannot be reached from a QLocale here.
void TestLanguages::localeMapping_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<W::Language>("language");

    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << W::German;
    QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia) << W::Russian;
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedKingdom) << W::English;
    QTest::newRow("Georgian") << QLocale(QLocale::Georgian, QLocale::Georgia) << W::Georgian;
    // The language of the locale decides, not its script or country: Chinese becomes
    // SimplifiedChinese even for Taiwan or the traditional script, and Serbian in Latin script
    // becomes SerbianCyrillic.
    QTest::newRow("Chinese in Taiwan") << QLocale(QLocale::Chinese, QLocale::Taiwan) << W::SimplifiedChinese;
    QTest::newRow("Chinese, traditional script")
        << QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::HongKong)
        << W::SimplifiedChinese;
    QTest::newRow("Gaelic") << QLocale(QLocale::Gaelic) << W::ScotsGaelic;
    QTest::newRow("NorwegianBokmal") << QLocale(QLocale::NorwegianBokmal) << W::Norwegian;
    QTest::newRow("Serbian, Latin script")
        << QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia) << W::SerbianCyrillic;
    QTest::newRow("WesternFrisian") << QLocale(QLocale::WesternFrisian) << W::Frisian;
    // A locale language without a mapping falls back to English. This includes Bashkir and
    // Cantonese, although the enumeration has both.
    QTest::newRow("Bashkir") << QLocale(QLocale::Bashkir) << W::English;
    QTest::newRow("Fijian") << QLocale(QLocale::Fijian) << W::English;
    QTest::newRow("Cantonese") << QLocale(QLocale::Cantonese) << W::English;
    QTest::newRow("C") << QLocale::c() << W::English;
}

void TestLanguages::localeMapping()
{
    QFETCH(QLocale, locale);
    QFETCH(W::Language, language);
    QCOMPARE(W::language(locale), language);
}

// The counts are out of the 125 languages from Afrikaans to Zulu: Google leaves out 17 and
// translates 108, LibreTranslate leaves out 82 and translates 43. The examples name some of the
// languages left out, which catches a table with the right number but the wrong members.
void TestLanguages::unsupportedCounts_data()
{
    QTest::addColumn<W::Engine>("engine");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<W::Language>>("examples");

    QTest::newRow("Google") << W::Google << 17
                            << QList<W::Language> {W::Georgian, W::Filipino, W::SerbianLatin, W::YucatecMaya};
    QTest::newRow("Lingva") << W::Lingva << 17 << QList<W::Language> {W::Georgian, W::Bashkir, W::Udmurt};
    QTest::newRow("Yandex") << W::Yandex << 30 << QList<W::Language> {W::Chichewa, W::Zulu, W::Turkmen};
    QTest::newRow("Bing") << W::Bing << 60 << QList<W::Language> {W::Albanian, W::Javanese, W::Zulu};
    QTest::newRow("LibreTranslate") << W::LibreTranslate << 82
                                    << QList<W::Language> {W::SimplifiedChinese, W::Afrikaans, W::Zulu};
}

void TestLanguages::unsupportedCounts()
{
    QFETCH(W::Engine, engine);
    QFETCH(int, count);
    QFETCH(QList<W::Language>, examples);

    int unsupported = 0;
    for (int value = kFirstLanguage; value <= kLastLanguage; ++value) {
        if (!W::isSupportTranslation(engine, W::Language(value)))
            ++unsupported;
    }
    QCOMPARE(unsupported, count);
    for (W::Language language : examples)
        QVERIFY(!W::isSupportTranslation(engine, language));
    // Auto and NoLanguage lie outside the counted range and need checks of their own: each engine
    // in the table accepts Auto, and none accepts NoLanguage.
    QVERIFY(W::isSupportTranslation(engine, W::Auto));
    QVERIFY(!W::isSupportTranslation(engine, W::NoLanguage));
}

void TestLanguages::specialValues_data()
{
    QTest::addColumn<W::Engine>("engine");
    QTest::addColumn<W::Language>("language");
    QTest::addColumn<bool>("translation");

    QTest::newRow("NoLanguage, Google") << W::Google << W::NoLanguage << false;
    QTest::newRow("NoLanguage, LibreTranslate") << W::LibreTranslate << W::NoLanguage << false;
    QTest::newRow("Auto, Bing") << W::Bing << W::Auto << true;
    // Auto is accepted only together with a known engine, so the engine has to be checked before
    // Auto is let through.
    QTest::newRow("Auto, engine outside") << W::Engine(5) << W::Auto << false;
    QTest::newRow("English, engine outside") << W::Engine(6) << W::English << false;
    QTest::newRow("language outside") << W::Yandex << W::Language(127) << false;
}

void TestLanguages::specialValues()
{
    QFETCH(W::Engine, engine);
    QFETCH(W::Language, language);
    QFETCH(bool, translation);
    QCOMPARE(W::isSupportTranslation(engine, language), translation);
    // Transliteration is refused in each row, even for Auto with Bing, where translation is
    // supported.
    QVERIFY(!W::isSupportTranslit(engine, language));
    // A code exists exactly where translation is supported: auto-detect for Auto with Bing, an
    // empty string in the other rows.
    QCOMPARE(W::languageApiCode(engine, language).isEmpty(), !translation);
}

void TestLanguages::translitSets_data()
{
    QTest::addColumn<W::Engine>("engine");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<W::Language>>("examples");

    QTest::newRow("Yandex") << W::Yandex << 22
                            << QList<W::Language> {W::Russian, W::Amharic, W::SimplifiedChinese, W::Yiddish};
    QTest::newRow("Bing") << W::Bing << 17
                          << QList<W::Language> {W::Arabic, W::SerbianLatin, W::TraditionalChinese, W::Thai};
    // Google counts 0 although its replies can carry transliterations that the translator reads. A
    // 0 here therefore does not mean that the result fields stay empty.
    QTest::newRow("Google") << W::Google << 0 << QList<W::Language> {};
    QTest::newRow("LibreTranslate") << W::LibreTranslate << 0 << QList<W::Language> {};
    QTest::newRow("Lingva") << W::Lingva << 0 << QList<W::Language> {};
}

void TestLanguages::translitSets()
{
    QFETCH(W::Engine, engine);
    QFETCH(int, count);
    QFETCH(QList<W::Language>, examples);

    int supported = 0;
    for (W::Language language : allValues()) {
        if (W::isSupportTranslit(engine, language))
            ++supported;
    }
    QCOMPARE(supported, count);
    for (W::Language language : examples)
        QVERIFY(W::isSupportTranslit(engine, language));
    QVERIFY(!W::isSupportTranslit(engine, W::English));
}

void TestLanguages::dictionaryPairs_data()
{
    QTest::addColumn<W::Engine>("engine");
    QTest::addColumn<int>("count");

    QTest::newRow("Yandex") << W::Yandex << 99;
    QTest::newRow("Bing") << W::Bing << 100;
    QTest::newRow("LibreTranslate") << W::LibreTranslate << 0;
    QTest::newRow("Lingva") << W::Lingva << 0;
    // Every pair of languages Google translates, Auto included.
    QTest::newRow("Google") << W::Google << (126 - 17) * (126 - 17);
    QTest::newRow("engine outside") << W::Engine(7) << 0;
}

void TestLanguages::dictionaryPairs()
{
    QFETCH(W::Engine, engine);
    QFETCH(int, count);

    int pairs = 0;
    // Tries 127 * 127 = 16129 ordered pairs, so German to English and English to German count as
    // two. NoLanguage takes part on both sides and has to be refused there, or the total for
    // Google would exceed its square.
    for (W::Language source : allValues()) {
        for (W::Language target : allValues()) {
            if (W::isSupportDictionary(engine, source, target))
                ++pairs;
        }
    }
    QCOMPARE(pairs, count);
}

// The first thirteen rows hold names that differ from the enumerator, such as "Haitian Creole" for
// HaitianCreole, and namesFollowEnumerators() relies on that number. English and Zulu stand for
// the plain case; the last three rows are values without a name.
void TestLanguages::names_data()
{
    QTest::addColumn<W::Language>("language");
    QTest::addColumn<QString>("name");

    QTest::newRow("Auto") << W::Auto << "Automatically detect";
    QTest::newRow("Azerbaijani") << W::Azerbaijani << "Azeerbaijani";
    QTest::newRow("HaitianCreole") << W::HaitianCreole << "Haitian Creole";
    QTest::newRow("HillMari") << W::HillMari << "Hill Mari";
    QTest::newRow("KlingonPlqaD") << W::KlingonPlqaD << "Klingon (PlqaD)";
    QTest::newRow("LevantineArabic") << W::LevantineArabic << "Levantine Arabic";
    QTest::newRow("QueretaroOtomi") << W::QueretaroOtomi << "Queretaro Otomi";
    QTest::newRow("ScotsGaelic") << W::ScotsGaelic << "Scots Gaelic";
    QTest::newRow("SerbianCyrillic") << W::SerbianCyrillic << "Serbian (Cyrillic)";
    QTest::newRow("SerbianLatin") << W::SerbianLatin << "Serbian (Latin)";
    QTest::newRow("SimplifiedChinese") << W::SimplifiedChinese << "Chinese (Simplified)";
    QTest::newRow("TraditionalChinese") << W::TraditionalChinese << "Chinese (Traditional)";
    QTest::newRow("YucatecMaya") << W::YucatecMaya << "Yucatec Maya";
    QTest::newRow("English") << W::English << "English";
    QTest::newRow("Zulu") << W::Zulu << "Zulu";
    QTest::newRow("NoLanguage") << W::NoLanguage << "";
    QTest::newRow("above the last") << W::Language(126) << "";
    QTest::newRow("below NoLanguage") << W::Language(-2) << "";
}

void TestLanguages::names()
{
    QFETCH(W::Language, language);
    QFETCH(QString, name);
    QCOMPARE(W::languageName(language), name);
}

// Apart from the thirteen above, a language's name is its enumerator's.
void TestLanguages::namesFollowEnumerators()
{
    const QMetaEnum languages = QMetaEnum::fromType<W::Language>();
    // Covers the languages that names_data() does not list. Of the 126 names, 113 must equal their
    // enumerator. A further language with a name of its own raises this count, so it needs a row
    // in that table and a new number here.
    int differing = 0;
    for (int value = W::Auto; value <= kLastLanguage; ++value) {
        const QString name = W::languageName(W::Language(value));
        QVERIFY(!name.isEmpty());
        if (name != QLatin1String(languages.valueToKey(value)))
            ++differing;
    }
    QCOMPARE(differing, 13);
}

// The lookups need no window, so a core application without a GUI is enough to run them.
QTEST_GUILESS_MAIN(TestLanguages)
#include "tst_languages.moc"
