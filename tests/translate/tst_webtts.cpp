/*
 * Checks the speech addresses that WebTts builds and its conversions between codes and enum
 * values. The tests call generateUrls() and compare what media() holds, without opening an
 * address. Later calls on the same object append to that list, and an error outlives a following
 * success, so several tests reuse one object on purpose. The hosts come from WebTranslator's
 * static endpoint bases, which cleanup() resets after each test or row.
 */
#include "translate/webtts.h"

#include <QUrlQuery>
#include <QtTest>

using W = WebTranslator;
// Lets addColumn() and QFETCH carry these enums through QVariant.
Q_DECLARE_METATYPE(WebTts::Voice)
Q_DECLARE_METATYPE(WebTts::Emotion)
Q_DECLARE_METATYPE(WebTts::TtsError)

namespace {
QString queryValue(const QUrl &url, const QString &key)
{
    // Full decoding turns %20%26 back into " &", so a value can be compared with the text passed
    // in. A missing key gives an empty string.
    return QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded);
}
} // namespace

class TestWebTts : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void googleChunks_data();
    void googleChunks();
    void yandexUrls_data();
    void yandexUrls();
    void errorsOnOneObject();
    void endpointSeam();
    void regionCodes_data();
    void regionCodes();
    void regionsOfCodes_data();
    void regionsOfCodes();
    void voiceAndEmotionCodes();
    void validRegions();
};

void TestWebTts::cleanup()
{
    // The other tests expect the real hosts, so a base left over from endpointSeam() would make
    // them fail.
    W::setEndpointBase(W::GoogleWeb, QUrl());
    W::setEndpointBase(W::YandexSpeech, QUrl());
}

void TestWebTts::googleChunks_data()
{
    QTest::addColumn<bool>("unitedKingdom");
    QTest::addColumn<QString>("tl");

    // Without a region the plain Google code is used. With one for the language, the code carries
    // the country, as regionCode() builds it.
    QTest::newRow("no region") << false << "en";
    QTest::newRow("United Kingdom") << true << "en-GB";
}

void TestWebTts::googleChunks()
{
    QFETCH(bool, unitedKingdom);
    QFETCH(QString, tl);

    WebTts tts;
    // The regions are set before generateUrls(), because the code goes into the address while it
    // is built.
    if (unitedKingdom)
        tts.setRegions({{W::English, QLocale::UnitedKingdom}});
    // 450 letters without a break can only be cut hard, at 200 for Google: 200 + 200 + 50 gives
    // three addresses.
    tts.generateUrls(QString(450, 'a'), W::Google, W::English);

    QCOMPARE(tts.error(), WebTts::NoError);
    QVERIFY(tts.errorString().isEmpty());
    const QList<QUrl> urls = tts.media();
    QCOMPARE(urls.size(), 3);
    const QList<int> sizes {200, 200, 50};
    for (int i = 0; i < urls.size(); ++i) {
        const QUrl url = urls.at(i);
        // The whole address is compared, which also fixes the order of the parameters. The letter
        // a needs no encoding, so the text appears as it is.
        QCOMPARE(url.toString(),
                 QStringLiteral("https://translate.googleapis.com/translate_tts?ie=UTF-8&client=gtx&tl=") + tl
                     + QStringLiteral("&q=") + QString(sizes.at(i), 'a'));
        QCOMPARE(queryValue(url, "tl"), tl);
    }
}

void TestWebTts::yandexUrls_data()
{
    QTest::addColumn<W::Language>("language");
    QTest::addColumn<WebTts::Voice>("voice");
    QTest::addColumn<WebTts::Emotion>("emotion");
    QTest::addColumn<QString>("query");

    // NoVoice and NoEmotion are not sent as such: the address names zahar and neutral in their
    // place.
    QTest::newRow("defaults") << W::Russian << WebTts::NoVoice << WebTts::NoEmotion
                              << "lang=ru_RU&speaker=zahar&emotion=neutral&format=mp3";
    QTest::newRow("Turkish") << W::Turkish << WebTts::NoVoice << WebTts::NoEmotion
                             << "lang=tr_TR&speaker=zahar&emotion=neutral&format=mp3";
    // Yandex takes language and country joined by an underscore, so English becomes en_GB here
    // without a region being set.
    QTest::newRow("English") << W::English << WebTts::Jane << WebTts::Evil
                             << "lang=en_GB&speaker=jane&emotion=evil&format=mp3";
    QTest::newRow("Omazh, good") << W::Russian << WebTts::Omazh << WebTts::Good
                                 << "lang=ru_RU&speaker=omazh&emotion=good&format=mp3";
}

void TestWebTts::yandexUrls()
{
    QFETCH(W::Language, language);
    QFETCH(WebTts::Voice, voice);
    QFETCH(WebTts::Emotion, emotion);
    QFETCH(QString, query);

    WebTts tts;
    // The text mixes Cyrillic, spaces and an ampersand. Left unencoded, the ampersand would end
    // the text parameter and start a new one.
    tts.generateUrls(QStringLiteral("мир & hi"), W::Yandex, language, voice, emotion);
    QCOMPARE(tts.error(), WebTts::NoError);
    QCOMPARE(tts.media(),
             QList<QUrl> {QUrl(
                 QStringLiteral("https://tts.voicetech.yandex.net/tts?text=%D0%BC%D0%B8%D1%80%20%26%20hi&")
                 + query)});
    QCOMPARE(queryValue(tts.media().first(), "text"), QStringLiteral("мир & hi"));

    // A long text goes in chunks of 1400.
    tts.generateUrls(QString(3000, 'a'), W::Yandex, language, voice, emotion);
    // The object still holds the address from the first call, so 1 + 3 = 4. The loop below skips
    // that one with mid(1) and sees 3000 split into 1400, 1400 and 200.
    QCOMPARE(tts.media().size(), 4);
    QList<int> sizes;
    for (const QUrl &url : tts.media().mid(1))
        sizes.append(queryValue(url, "text").size());
    QCOMPARE(sizes, (QList<int> {1400, 1400, 200}));
}

// Failures record their code and text and build nothing; addresses built before stay, and an
// error stays until another replaces it.
void TestWebTts::errorsOnOneObject()
{
    // The expected error and message describe the object after the call and not the outcome of
    // that call alone, so a successful row can carry an older error.
    struct Call
    {
        const char *name;
        W::Engine engine;
        W::Language language;
        WebTts::Voice voice;
        WebTts::Emotion emotion;
        int urlsAdded;
        WebTts::TtsError error;
        QString message;
    };
    // The rows depend on their order. The Yandex success after Bing still expects Bing's error,
    // and Georgian with Google adds neither an address nor an error, so it expects the one from
    // the Auto row before it. Moving a row changes what its neighbours must expect.
    const QList<Call> calls {
        {"first success", W::Google, W::German, WebTts::NoVoice, WebTts::NoEmotion, 1, WebTts::NoError, ""},
        {"French with Yandex", W::Yandex, W::French, WebTts::NoVoice, WebTts::NoEmotion, 0,
         WebTts::UnsupportedLanguage, "Selected language French is not supported for Yandex"},
        {"voice with Google", W::Google, W::English, WebTts::Jane, WebTts::NoEmotion, 0,
         WebTts::UnsupportedVoice, "Selected engine Google does not support voice settings"},
        {"emotion with Google", W::Google, W::English, WebTts::NoVoice, WebTts::Good, 0,
         WebTts::UnsupportedEmotion, "Selected engine Google does not support emotion settings"},
        {"Bing", W::Bing, W::English, WebTts::NoVoice, WebTts::NoEmotion, 0, WebTts::UnsupportedEngine,
         "Bing engine does not support TTS"},
        {"later success keeps the error", W::Yandex, W::Russian, WebTts::NoVoice, WebTts::NoEmotion, 1,
         WebTts::UnsupportedEngine, "Bing engine does not support TTS"},
        {"LibreTranslate", W::LibreTranslate, W::English, WebTts::NoVoice, WebTts::NoEmotion, 0,
         WebTts::UnsupportedEngine, "LibreTranslate engine does not support TTS"},
        {"Auto with Google", W::Google, W::Auto, WebTts::NoVoice, WebTts::NoEmotion, 0,
         WebTts::UnsupportedLanguage, "Selected language Auto is not supported for Google"},
        {"language Google lacks: nothing, no error", W::Google, W::Georgian, WebTts::NoVoice,
         WebTts::NoEmotion, 0, WebTts::UnsupportedLanguage,
         "Selected language Auto is not supported for Google"},
        {"Lingva", W::Lingva, W::English, WebTts::NoVoice, WebTts::NoEmotion, 0, WebTts::UnsupportedEngine,
         "Lingva engine does not support TTS"},
    };

    // One object takes the calls in turn, since a fresh one per row would hide what stays behind.
    WebTts tts;
    QList<QUrl> built;
    for (const Call &call : calls) {
        tts.generateUrls(QStringLiteral("Hallo"), call.engine, call.language, call.voice, call.emotion);
        QCOMPARE(tts.media().size(), built.size() + call.urlsAdded);
        // Comparing the front of the list with the earlier copy shows that a call, failed or not,
        // leaves the addresses built before it untouched.
        QVERIFY2(tts.media().mid(0, built.size()) == built, call.name);
        // Becomes the baseline for the next row, including the addresses just added.
        built = tts.media();
        QVERIFY2(tts.error() == call.error, call.name);
        QCOMPARE(tts.errorString(), call.message);
    }
    // Two rows add an address, the German one with Google and the Russian one with Yandex, so they
    // are the first and the last.
    QCOMPARE(built.first().host(), QStringLiteral("translate.googleapis.com"));
    QCOMPARE(queryValue(built.first(), "tl"), QStringLiteral("de"));
    QCOMPARE(built.last().host(), QStringLiteral("tts.voicetech.yandex.net"));
}

// Every address keeps HTTPS and the service's own host unless the seam names another.
void TestWebTts::endpointSeam()
{
    // The path is there to be dropped: the expected address continues with /translate_tts directly
    // after the port.
    W::setEndpointBase(W::GoogleWeb, QUrl(QStringLiteral("http://127.0.0.1:4711/ignored")));
    W::setEndpointBase(W::YandexSpeech, QUrl(QStringLiteral("http://127.0.0.1:4712")));
    WebTts tts;
    tts.generateUrls(QStringLiteral("a"), W::Google, W::English);
    tts.generateUrls(QStringLiteral("b"), W::Yandex, W::Russian);
    // Reset between the calls, so the same object holds addresses from both bases. The first two
    // must keep the local one, as the base is applied when an address is built.
    W::setEndpointBase(W::GoogleWeb, QUrl());
    W::setEndpointBase(W::YandexSpeech, QUrl());
    tts.generateUrls(QStringLiteral("c"), W::Google, W::English);
    tts.generateUrls(QStringLiteral("d"), W::Yandex, W::Russian);

    // Listed in the order of the four calls, because media() appends.
    const QStringList expected {
        "http://127.0.0.1:4711/translate_tts?ie=UTF-8&client=gtx&tl=en&q=a",
        "http://127.0.0.1:4712/tts?text=b&lang=ru_RU&speaker=zahar&emotion=neutral&format=mp3",
        "https://translate.googleapis.com/translate_tts?ie=UTF-8&client=gtx&tl=en&q=c",
        "https://tts.voicetech.yandex.net/tts?text=d&lang=ru_RU&speaker=zahar&emotion=neutral&format=mp3"};
    QStringList urls;
    for (const QUrl &url : tts.media())
        urls.append(url.toString());
    QCOMPARE(urls, expected);
}

// A pair of language and country found in the table gives its regional code. Otherwise the plain
// Google code is used, so French with Germany gives "fr", and a language that Google lacks gives
// an empty string.
void TestWebTts::regionCodes_data()
{
    QTest::addColumn<W::Language>("language");
    QTest::addColumn<QLocale::Country>("country");
    QTest::addColumn<QString>("code");

    QTest::newRow("English, United Kingdom") << W::English << QLocale::UnitedKingdom << "en-GB";
    QTest::newRow("Spanish, United States") << W::Spanish << QLocale::UnitedStates << "es-US";
    // The regional code can differ entirely from the plain one: China gives cmn-Hans-CN, while
    // Taiwan, which has no entry for this language, falls back to zh-CN.
    QTest::newRow("Chinese, China") << W::SimplifiedChinese << QLocale::China << "cmn-Hans-CN";
    QTest::newRow("English, any country") << W::English << QLocale::AnyCountry << "en";
    QTest::newRow("French, Germany: Google code") << W::French << QLocale::Germany << "fr";
    QTest::newRow("Hebrew: Google code") << W::Hebrew << QLocale::Israel << "iw";
    QTest::newRow("Chinese, Taiwan: Google code") << W::SimplifiedChinese << QLocale::Taiwan << "zh-CN";
    QTest::newRow("Georgian: no Google code") << W::Georgian << QLocale::Georgia << "";
}

void TestWebTts::regionCodes()
{
    QFETCH(W::Language, language);
    QFETCH(QLocale::Country, country);
    QFETCH(QString, code);

    QCOMPARE(WebTts::regionCode(language, country), code);
}

// The way back needs an exact regional code. Other letter case, a plain language code and an empty
// string give the pair NoLanguage and AnyCountry, so "en" does not lead back to English here.
void TestWebTts::regionsOfCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<W::Language>("language");
    QTest::addColumn<QLocale::Country>("country");

    QTest::newRow("en-GB") << "en-GB" << W::English << QLocale::UnitedKingdom;
    QTest::newRow("ta-IN") << "ta-IN" << W::Tamil << QLocale::India;
    QTest::newRow("plain code") << "en" << W::NoLanguage << QLocale::AnyCountry;
    QTest::newRow("other case") << "EN-GB" << W::NoLanguage << QLocale::AnyCountry;
    QTest::newRow("empty") << "" << W::NoLanguage << QLocale::AnyCountry;
}

void TestWebTts::regionsOfCodes()
{
    QFETCH(QString, code);
    QFETCH(W::Language, language);
    QFETCH(QLocale::Country, country);

    QCOMPARE(WebTts::region(code), qMakePair(language, country));
}

void TestWebTts::voiceAndEmotionCodes()
{
    const QMetaEnum voices = QMetaEnum::fromType<WebTts::Voice>();
    const QStringList voiceCodes {"zahar", "ermil", "jane", "oksana", "alyss", "omazh"};
    // One more key than codes, for NoVoice: 6 + 1 = 7. A voice added to the enum fails here until
    // its code is listed too.
    QCOMPARE(voices.keyCount(), voiceCodes.size() + 1);
    for (int i = 0; i < voiceCodes.size(); ++i) {
        // The index is cast to the enum, so the list must follow the enum's order, starting at 0.
        QCOMPARE(WebTts::voiceCode(WebTts::Voice(i)), voiceCodes.at(i));
        QCOMPARE(WebTts::voice(voiceCodes.at(i)), WebTts::Voice(i));
    }
    // NoVoice has no code of its own. The default speaker comes in when an address is built, as
    // yandexUrls() shows.
    QVERIFY(WebTts::voiceCode(WebTts::NoVoice).isEmpty());
    // Lookup is case-sensitive, and an unknown or empty code gives NoVoice instead of an error.
    QCOMPARE(WebTts::voice(QStringLiteral("Jane")), WebTts::NoVoice);
    QCOMPARE(WebTts::voice(QString()), WebTts::NoVoice);

    const QStringList emotionCodes {"neutral", "good", "evil"};
    // The same guard as for the voices: three codes and NoEmotion make four keys.
    QCOMPARE(QMetaEnum::fromType<WebTts::Emotion>().keyCount(), emotionCodes.size() + 1);
    for (int i = 0; i < emotionCodes.size(); ++i) {
        QCOMPARE(WebTts::emotionCode(WebTts::Emotion(i)), emotionCodes.at(i));
        QCOMPARE(WebTts::emotion(emotionCodes.at(i)), WebTts::Emotion(i));
    }
    QVERIFY(WebTts::emotionCode(WebTts::NoEmotion).isEmpty());
    QCOMPARE(WebTts::emotion(QStringLiteral("angry")), WebTts::NoEmotion);
}

// The countries offered per language are those of the code table, and each pair's code
// leads back to it.
void TestWebTts::validRegions()
{
    const auto regions = WebTts::validRegions();
    // Lists are compared element by element, so the order of the countries is checked as well as
    // their presence.
    QCOMPARE(regions.value(W::English),
             (QList<QLocale::Country> {QLocale::Australia, QLocale::India, QLocale::UnitedKingdom,
                                       QLocale::UnitedStates}));
    QCOMPARE(regions.value(W::Bengali), (QList<QLocale::Country> {QLocale::Bangladesh, QLocale::India}));
    QCOMPARE(regions.size(), 8);
    // Counts the pairs so that a lost country is noticed even if the number of languages stays 8.
    // English gives 4 and Bengali 2, which leaves 8 for the other six languages.
    int pairs = 0;
    for (auto it = regions.constBegin(); it != regions.constEnd(); ++it) {
        for (QLocale::Country country : it.value()) {
            const QString code = WebTts::regionCode(it.key(), country);
            // The trip there and back works only if no two pairs share a code and no offered pair
            // falls back to the plain Google code, which region() would not recognise.
            QCOMPARE(WebTts::region(code), qMakePair(it.key(), country));
            ++pairs;
        }
    }
    QCOMPARE(pairs, 14);
}

// A QCoreApplication is enough here, since the tests handle addresses and codes but no windows.
QTEST_GUILESS_MAIN(TestWebTts)
#include "tst_webtts.moc"
