/*
 * Drives the Yandex engine of WebTranslator against a local HTTP server and checks both the
 * requests it sends and the results it reports. init() points the engine's endpoints at a new
 * server, a test prepares the replies, starts a flow and waits for finished, then compares the
 * server's request log and the translator's getters with what it expects. A flow translates first,
 * then transliterates, then looks the word up, and the language pair in the translate reply steers
 * the later steps. The client id is static and shared by the translators of the process, so it is
 * saved before a test and restored after it.
 */
#include "translate/webtranslator.h"
#include "tests/support/httptestserver.h"
#include "tests/support/shorttimings.h"
#include "tests/translate/enginetest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using W = WebTranslator;
// Needed because serviceErrors_data() has a column of this type, and QTest stores column values as
// QVariant.
Q_DECLARE_METATYPE(WebTranslator::TranslationError)

namespace {
const QByteArray kTranslatePath = "/api/v1/tr.json/translate";
const QByteArray kTranslitPath = "/translit/translit";
const QByteArray kDictionaryPath = "/dicservice.json/lookupMultiple";
// The exact text unknownDetectedLanguage() expects from errorString() when the reply names a
// language the engine does not know.
const QString kUndetected = QStringLiteral("Error: Unable to parse autodetected language");

// Builds the body of a translate answer. lang is normally a pair such as "ru-en", but a row of
// requestsSent_data() passes "de" alone; text becomes the single element of an array.
QByteArray translateReply(const QString &lang, const QString &text)
{
    // This code is part of the JSON body and separate from the HTTP status, which HttpTestReply
    // sets.
    const QJsonObject root {{"code", 200}, {"lang", lang}, {"text", QJsonArray {text}}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// A lookup of "мир" as the dictionary writes one: two parts of speech, a translation with
// gender, meanings and examples, one without any of them, and a transcription also in the
// second entry, which is not read.
const QByteArray kDictionaryReply = R"({"head":{},"ru-en":{"regular":[
    {"pos":{"code":"noun","text":"noun"},"text":"мир","ts":"mʲir","tr":[
        {"text":"peace","gen":{"text":"m"},"mean":[{"text":"покой"},{"text":"спокойствие"}],
         "ex":[{"text":"world peace","tr":[{"text":"мир во всём мире"},{"text":"ignored"}]},
               {"text":"make peace"}]},
        {"text":"world","mean":[{"text":"свет"}]}]},
    {"pos":{"text":"verb"},"ts":"second","tr":[{"text":"reconcile","ex":[]}]}]}})";

// What a request asked for, in one word: the step and its language parameter.
QString describe(const HttpTestRequest &request)
{
    // The lang value tells whether the source was known when the request went out: "translate en"
    // names the target only, "translate ru-en" the pair.
    if (request.path == kTranslatePath)
        return QStringLiteral("translate ") + request.query.queryItemValue("lang");
    if (request.path == kTranslitPath)
        return QStringLiteral("translit ") + request.query.queryItemValue("lang");
    if (request.path == kDictionaryPath)
        return QStringLiteral("lookup ") + request.query.queryItemValue("dict");
    // A request to any other path is described by that path, so it shows up in the comparison
    // instead of being dropped.
    return QString::fromLatin1(request.path);
}

QStringList describeAll(const QList<HttpTestRequest> &requests)
{
    QStringList described;
    for (const HttpTestRequest &request : requests)
        described.append(describe(request));
    return described;
}

// Returns the text parameter of each request in order of arrival. Full decoding matters for the
// length checks: "мир" travels as 18 characters of percent escapes but counts as 3 here.
QStringList textsOf(const QList<HttpTestRequest> &requests)
{
    QStringList texts;
    for (const HttpTestRequest &request : requests)
        texts.append(request.query.queryItemValue("text", QUrl::FullyDecoded));
    return texts;
}

// Lengths are in UTF-16 units, as QString counts them.
QList<int> sizesOf(const QStringList &texts)
{
    QList<int> sizes;
    for (const QString &text : texts)
        sizes.append(text.size());
    return sizes;
}
} // namespace

// QTest runs init() before and cleanup() after each test function and each data row, so no row
// sees the server, routes or request log of another.
class TestYandexEngine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fullFlow();
    void requestsSent_data();
    void requestsSent();
    void chunkSizes();
    void translationTranslitFromFinishedTranslation();
    void transliterationBody_data();
    void transliterationBody();
    void serviceErrors_data();
    void serviceErrors();
    void failureInLaterStep_data();
    void failureInLaterStep();
    void unknownDetectedLanguage();
    void detection();

private:
    // Made anew by init() and destroyed by cleanup(), which also drops replies a test left in the
    // queue.
    std::unique_ptr<HttpTestServer> server;
    // Copy of the static client id, taken before the test can change it.
    QByteArray clientId;
};

void TestYandexEngine::init()
{
    // The client id lives for the process; a test that clears it gives it back here.
    clientId = W::s_yandexUcid;
    // Fixes the default locale so that the run does not depend on the settings of the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    server = std::make_unique<HttpTestServer>();
    QVERIFY(server->listen());
    // Both services share one server, so its request log shows the order of steps across
    // translation, transliteration and lookup.
    W::setEndpointBase(W::YandexTranslate, server->url());
    W::setEndpointBase(W::YandexDictionary, server->url());
}

// Runs after a failed test too, so the static state is put back whatever the outcome.
void TestYandexEngine::cleanup()
{
    server.reset();
    // The bases are static and would otherwise keep pointing at the server destroyed above.
    W::setEndpointBase(W::YandexTranslate, QUrl());
    W::setEndpointBase(W::YandexDictionary, QUrl());
    // The 403 and 500 rows of serviceErrors() leave the id empty, while the next row requires one
    // that is not.
    W::s_yandexUcid = clientId;
    QLocale::setDefault(QLocale::c());
}

// Takes a single word through the steps and checks the raw requests, the parsed results and a
// repeated run. The replies are routed rather than queued because the second flow needs them
// again.
void TestYandexEngine::fullFlow()
{
    static const QRegularExpression clientIdShape(QStringLiteral("^[0-9a-f]{32}$"));
    server->route(kTranslatePath, HttpTestReply::ok(translateReply("ru-en", "peace")));
    server->route(kTranslitPath, HttpTestReply::ok("\"mir\""));
    server->route(kDictionaryPath, HttpTestReply::ok(kDictionaryReply));

    W translator;
    QSignalSpy finished(&translator, &W::finished);
    // The target language comes before the source: this asks for English from a source still to be
    // detected.
    translator.translate(QStringLiteral("мир"), W::Yandex, W::English, W::Auto, W::English);
    QVERIFY(waitForOneFinished(finished));

    // English is no language Yandex transliterates: the translation is not sent for it.
    const QList<HttpTestRequest> requests = server->requests();
    QCOMPARE(describeAll(requests), (QStringList {"translate en", "translit ru", "lookup ru-en"}));

    const HttpTestRequest translate = requests.at(0);
    QCOMPARE(translate.method, QByteArray("POST"));
    // Although the method is POST, the text and the other parameters travel in the query, so the
    // body stays empty.
    QVERIFY(translate.body.isEmpty());
    QCOMPARE(translate.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    // The four are ucid, srv, text and lang; an added parameter would fail here.
    QCOMPARE(translate.query.queryItems().size(), 4);
    const QString ucid = translate.query.queryItemValue("ucid");
    QVERIFY2(clientIdShape.match(ucid).hasMatch(), qPrintable(ucid));
    QCOMPARE(ucid, QString::fromLatin1(W::s_yandexUcid));
    // Comparing the raw target also fixes the order of the parameters and their encoding, which
    // the decoded query items above would hide: "м" is D0 BC, "и" is D0 B8 and "р" is D1 80.
    QCOMPARE(translate.target,
             kTranslatePath + "?ucid=" + W::s_yandexUcid + "&srv=android&text=%D0%BC%D0%B8%D1%80&lang=en");

    QCOMPARE(requests.at(1).method, QByteArray("GET"));
    // The flow started with Auto, so lang=ru can only come from the "ru-en" of the translate
    // reply.
    QCOMPARE(requests.at(1).target, kTranslitPath + "?text=%D0%BC%D0%B8%D1%80&lang=ru");
    QCOMPARE(requests.at(2).method, QByteArray("GET"));
    // The dictionary takes the pair in dict, source first, again built from the detected language.
    QCOMPARE(requests.at(2).target, kDictionaryPath + "?text=%D0%BC%D0%B8%D1%80&ui=en&dict=ru-en");

    QCOMPARE(translator.error(), W::NoFailure);
    QVERIFY(translator.errorString().isEmpty());
    QCOMPARE(translator.translation(), QStringLiteral("peace"));
    QCOMPARE(translator.sourceLanguage(), W::Russian);
    QCOMPARE(translator.sourceTranslit(), QStringLiteral("mir"));
    QVERIFY(translator.translationTranslit().isEmpty());
    QCOMPARE(translator.sourceTranscription(), QStringLiteral("mʲir"));

    const auto options = translator.translationOptions();
    // The verb entry has no code in its pos object, so its key has to come from the text there.
    QCOMPARE(options.keys(), (QStringList {"noun", "verb"}));
    QCOMPARE(options.value("noun").size(), 2);
    QCOMPARE(options.value("noun").at(0).word, QStringLiteral("peace"));
    QCOMPARE(options.value("noun").at(0).gender, QStringLiteral("m"));
    // The meanings of a dictionary translation, written in the source language, end up in
    // translations.
    QCOMPARE(options.value("noun").at(0).translations, (QStringList {"покой", "спокойствие"}));
    QCOMPARE(options.value("noun").at(1).word, QStringLiteral("world"));
    QVERIFY(options.value("noun").at(1).gender.isEmpty());
    QCOMPARE(options.value("noun").at(1).translations, QStringList {"свет"});
    QCOMPARE(options.value("verb").size(), 1);
    QCOMPARE(options.value("verb").at(0).word, QStringLiteral("reconcile"));
    // An entry without "mean" still yields an option, with an empty list.
    QVERIFY(options.value("verb").at(0).translations.isEmpty());

    const auto examples = translator.examples();
    // The verb has an empty "ex" array and gets no key at all, rather than a key with an empty
    // list.
    QCOMPARE(examples.keys(), QStringList {"noun"});
    QCOMPARE(examples.value("noun").size(), 2);
    QCOMPARE(examples.value("noun").at(0).example, QStringLiteral("world peace"));
    // Just the first translation of an example is kept; the second one, "ignored", must not
    // appear.
    QCOMPARE(examples.value("noun").at(0).description, QStringLiteral("мир во всём мире"));
    QCOMPARE(examples.value("noun").at(1).example, QStringLiteral("make peace"));
    // An example without a translation is kept with an empty description.
    QVERIFY(examples.value("noun").at(1).description.isEmpty());

    // A second flow of the same translator holds its own transcription only.
    translator.translate(QStringLiteral("мир"), W::Yandex, W::English, W::Auto, W::English);
    // The spy already holds the signal of the first flow, so the second one is over when the count
    // reaches two.
    QVERIFY(waitUntil([&] { return finished.count() == 2; }));
    QCOMPARE(translator.sourceTranscription(), QStringLiteral("mʲir"));
    // Still two nouns, not four: the options of the first flow were replaced, not added to.
    QCOMPARE(translator.translationOptions().value("noun").size(), 2);
}

// Each row gives a request, the lang the service answers with and the steps that must follow. The
// sent column holds the words of describe() in the order the requests arrive; detected is the
// source language reported at the end.
void TestYandexEngine::requestsSent_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<W::Language>("source");
    QTest::addColumn<W::Language>("target");
    QTest::addColumn<QString>("replyLang");
    QTest::addColumn<bool>("switchesOn");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<W::Language>("detected");

    QTest::newRow("French source: no transliteration")
        << "bonjour" << W::French << W::English << "fr-en" << true
        << QStringList {"translate fr-en", "lookup fr-en"} << W::French;
    QTest::newRow("text with a space: no lookup")
        << "мир вам" << W::Auto << W::English << "ru-en" << true
        << QStringList {"translate en", "translit ru"} << W::Russian;
    QTest::newRow("text with a line feed: no lookup")
        << "мир\nвам" << W::Russian << W::English << "ru-en" << true
        << QStringList {"translate ru-en", "translit ru"} << W::Russian;
    // With no hyphen the whole "de" is the source, and the lookup pair takes its other half from
    // the requested target, giving "de-en".
    QTest::newRow("lang without hyphen taken whole")
        << "Wort" << W::Auto << W::English << "de" << true << QStringList {"translate en", "lookup de-en"}
        << W::German;
    QTest::newRow("pair the dictionary lacks") << "日本" << W::Auto << W::English << "ja-en" << true
                                               << QStringList {"translate en", "translit ja"} << W::Japanese;
    // Shows the full order: source transliteration, translation transliteration, then lookup.
    QTest::newRow("both transliterations")
        << "мир" << W::Russian << W::Greek << "ru-el" << true
        << QStringList {"translate ru-el", "translit ru", "translit el", "lookup ru-el"} << W::Russian;
    // With the optional steps off one request remains, yet the source language is still detected
    // from its reply.
    QTest::newRow("switches off") << "мир" << W::Auto << W::Greek << "ru-el" << false
                                  << QStringList {"translate el"} << W::Russian;
}

// Which steps a flow takes: transliterations only for languages Yandex writes in Latin, the
// lookup only for a single word in a pair its dictionary has.
void TestYandexEngine::requestsSent()
{
    QFETCH(QString, text);
    QFETCH(W::Language, source);
    QFETCH(W::Language, target);
    QFETCH(QString, replyLang);
    QFETCH(bool, switchesOn);
    QFETCH(QStringList, sent);
    QFETCH(W::Language, detected);

    server->route(kTranslatePath, HttpTestReply::ok(translateReply(replyLang, "done")));
    server->route(kTranslitPath, HttpTestReply::ok("\"latin\""));
    // An empty object is a valid lookup answer without entries; the flow must still end without a
    // failure.
    server->route(kDictionaryPath, HttpTestReply::ok("{}"));
    W translator;
    // The one flag of the row sets all three switches, so the transliterations and the lookup go
    // on or off together.
    translator.setSourceTranslitEnabled(switchesOn);
    translator.setTranslationTranslitEnabled(switchesOn);
    translator.setTranslationOptionsEnabled(switchesOn);
    QSignalSpy finished(&translator, &W::finished);
    translator.translate(text, W::Yandex, target, source, W::English);
    QVERIFY(waitForOneFinished(finished));

    QCOMPARE(describeAll(server->requests()), sent);
    QCOMPARE(translator.error(), W::NoFailure);
    QCOMPARE(translator.sourceLanguage(), detected);
    QCOMPARE(translator.translation(), QStringLiteral("done"));
    // The source transliteration must be filled exactly when its request was expected. For "ru-el"
    // the part before the hyphen is "ru", so the list is searched for "translit ru"; for "de" the
    // section is the whole string.
    QCOMPARE(translator.sourceTranslit().isEmpty(),
             !sent.contains("translit " + replyLang.section('-', 0, 0)));
    QVERIFY(!translator.isRunning());
}

// Checks how a long text is split. The 400 letters have no space or full stop to cut at, so the
// chunks show the plain limits: 150 for translation and 180 for transliteration.
void TestYandexEngine::chunkSizes()
{
    // Queued replies are used up one by one, so three different texts reveal whether the chunks
    // are joined in order.
    server->enqueue(kTranslatePath, HttpTestReply::ok(translateReply("ru-en", "one")));
    server->enqueue(kTranslatePath, HttpTestReply::ok(translateReply("ru-en", "two")));
    server->enqueue(kTranslatePath, HttpTestReply::ok(translateReply("ru-en", "three")));
    server->enqueue(kTranslitPath, HttpTestReply::ok("\"s1\""));
    server->enqueue(kTranslitPath, HttpTestReply::ok("\"s2\""));
    server->enqueue(kTranslitPath, HttpTestReply::ok("\"s3\""));
    server->route(kDictionaryPath, HttpTestReply::ok("{}"));

    W translator;
    QSignalSpy finished(&translator, &W::finished);
    const QString text(400, 'a');
    translator.translate(text, W::Yandex, W::English, W::Auto, W::English);
    QVERIFY(waitForOneFinished(finished));

    const QList<HttpTestRequest> translated = server->requestsTo(kTranslatePath);
    QCOMPARE(sizesOf(textsOf(translated)), (QList<int> {150, 150, 100}));
    // The first reply named the source language; the later chunks send the pair.
    QCOMPARE(describeAll(translated), (QStringList {"translate en", "translate ru-en", "translate ru-en"}));
    const QList<HttpTestRequest> transliterated = server->requestsTo(kTranslitPath);
    // The source text is split afresh for this step, not reused in the chunks of the translation:
    // 180 + 180 + 40 = 400.
    QCOMPARE(sizesOf(textsOf(transliterated)), (QList<int> {180, 180, 40}));
    QCOMPARE(describeAll(transliterated), (QStringList {"translit ru", "translit ru", "translit ru"}));
    const QList<HttpTestRequest> lookedUp = server->requestsTo(kDictionaryPath);
    // The lookup is not split: without a space the 400 letters count as one word and go out in one
    // request.
    QCOMPARE(textsOf(lookedUp), QStringList {text});
    // Three translations, three transliterations and one lookup.
    QCOMPARE(server->requestCount(), 7);

    QCOMPARE(translator.error(), W::NoFailure);
    // The parts are joined with a space, although the text had none where it was cut.
    QCOMPARE(translator.translation(), QStringLiteral("one two three"));
    QCOMPARE(translator.sourceTranslit(), QStringLiteral("s1 s2 s3"));
}

// The translation's transliteration is cut from the joined translation, once it is known.
void TestYandexEngine::translationTranslitFromFinishedTranslation()
{
    // Two runs of 100 Cyrillic letters. Joined by a space they make 201 characters, more than one
    // transliteration request takes, so the cut between the two can be seen.
    const QString first(100, QChar(0x0431));
    const QString second(100, QChar(0x0432));
    server->enqueue(kTranslatePath, HttpTestReply::ok(translateReply("en-ru", first)));
    server->enqueue(kTranslatePath, HttpTestReply::ok(translateReply("en-ru", second)));
    server->enqueue(kTranslitPath, HttpTestReply::ok("\"b\""));
    server->enqueue(kTranslitPath, HttpTestReply::ok("\"v\""));
    // The lookup is switched off below. Were it still sent, this reply would make the flow fail.
    server->route(kDictionaryPath, HttpTestReply::withStatus(404));

    W translator;
    translator.setTranslationOptionsEnabled(false);
    QSignalSpy finished(&translator, &W::finished);
    translator.translate(QString(200, 'a'), W::Yandex, W::Russian, W::English, W::English);
    QVERIFY(waitForOneFinished(finished));

    // The 200 letters are split at the limit of 150, which leaves 50.
    QCOMPARE(sizesOf(textsOf(server->requestsTo(kTranslatePath))), (QList<int> {150, 50}));
    const QList<HttpTestRequest> transliterated = server->requestsTo(kTranslitPath);
    // The cut falls after the space at 101 characters, not at the limit of 180 inside the second
    // run, and the space stays with the first chunk.
    QCOMPARE(textsOf(transliterated), (QStringList {first + ' ', second}));
    QCOMPARE(describeAll(transliterated), (QStringList {"translit ru", "translit ru"}));
    // Two translations and two transliterations; the English source adds none.
    QCOMPARE(server->requestCount(), 4);
    QCOMPARE(translator.error(), W::NoFailure);
    QCOMPARE(translator.translation(), first + ' ' + second);
    QCOMPARE(translator.translationTranslit(), QStringLiteral("b v"));
    QVERIFY(translator.sourceTranslit().isEmpty());
}

// The rows show that the first and last characters are cut off and the rest is taken as UTF-8,
// without parsing it as JSON. A body of two bytes or fewer therefore gives an empty text.
void TestYandexEngine::transliterationBody_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("translit");

    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("one byte") << QByteArray("\"") << QString();
    QTest::newRow("two bytes") << QByteArray("\"\"") << QString();
    QTest::newRow("plain") << QByteArray("\"mir\"") << QStringLiteral("mir");
    QTest::newRow("escapes stay raw") << QByteArray("\"a\\\"b\\u0027c\"") << QStringLiteral("a\\\"b\\u0027c");
    QTest::newRow("UTF-8") << QByteArray("\"m\xc3\xafr\"") << QStringLiteral("mïr");
    // The cut does not check for quotes: "mir" loses its "m" and "r", and "i" is left.
    QTest::newRow("no quotes") << QByteArray("mir") << QStringLiteral("i");
}

// Sends each body as the answer to the source transliteration. Even an empty one must not count as
// a failure.
void TestYandexEngine::transliterationBody()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, translit);

    server->route(kTranslatePath, HttpTestReply::ok(translateReply("ru-en", "peace")));
    server->route(kTranslitPath, HttpTestReply::ok(body, "text/plain"));
    W translator;
    translator.setTranslationOptionsEnabled(false);
    QSignalSpy finished(&translator, &W::finished);
    translator.translate(QStringLiteral("мир"), W::Yandex, W::English, W::Russian, W::English);
    QVERIFY(waitForOneFinished(finished));

    // The translation and the source transliteration; the lookup is switched off.
    QCOMPARE(server->requestCount(), 2);
    QCOMPARE(translator.error(), W::NoFailure);
    QCOMPARE(translator.sourceTranslit(), translit);
}

// The answer column is a keyword that serviceErrors() turns into a setup; message is the whole
// expected errorString(); idCleared tells whether the client id must be gone afterwards.
void TestYandexEngine::serviceErrors_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<W::TranslationError>("error");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("idCleared");

    QTest::newRow("403 with message") << "403" << W::ServiceRefused << "Key blocked" << true;
    // The body of this answer is HTML, so there is no message to read and the error text stays
    // empty.
    QTest::newRow("500 without message") << "500" << W::ServiceRefused << "" << true;
    QTest::newRow("closed port") << "closed" << W::TransportFailed << "Connection refused" << false;
    QTest::newRow("silent server") << "silent" << W::TransportFailed << "Сервис не ответил вовремя" << false;
}

// A service that answers with an error has blocked the client id: it goes for the rest of
// the run. A network that fails says nothing about the id.
void TestYandexEngine::serviceErrors()
{
    QFETCH(QString, answer);
    QFETCH(W::TranslationError, error);
    QFETCH(QString, message);
    QFETCH(bool, idCleared);

    // A copy, since the flow may empty the static id. It must not be empty to begin with, or
    // clearing it could not be noticed.
    const QByteArray idBefore = W::s_yandexUcid;
    QVERIFY(!idBefore.isEmpty());
    W translator;
    if (answer == "403")
        server->enqueue(kTranslatePath,
                        HttpTestReply::withStatus(403, R"({"code":403,"message":"Key blocked"})"));
    else if (answer == "500")
        server->enqueue(kTranslatePath, HttpTestReply::withStatus(500, "<html>oops</html>"));
    else if (answer == "closed")
        W::setEndpointBase(W::YandexTranslate, QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort())));
    else if (answer == "silent") {
        // This row can end only by a timeout, so the translator gets its own timings, set before
        // the flow starts.
        HttpTestReply silent;
        silent.silent = true;
        server->enqueue(kTranslatePath, silent);
        translator.setRequestTimings(ShortTimings::translationIdle(500));
    }

    QSignalSpy finished(&translator, &W::finished);
    // The space in the text keeps the lookup out, so the dictionary needs no reply in this test.
    translator.translate(QStringLiteral("мир вам"), W::Yandex, W::English, W::Auto, W::English);
    QVERIFY(waitForOneFinished(finished));
    QCOMPARE(translator.error(), error);
    QCOMPARE(translator.errorString(), message);
    QVERIFY(translator.translation().isEmpty());
    // The failure came before any reply named a language, so the source is still Auto.
    QCOMPARE(translator.sourceLanguage(), W::Auto);
    QVERIFY(!translator.isRunning());
    QCOMPARE(W::s_yandexUcid, idCleared ? QByteArray() : idBefore);

    // Every later request of the run, of any translator, sends what is left.
    W::setEndpointBase(W::YandexTranslate, server->url());
    // The queued failure has been used up by the first flow; from here on the service answers
    // normally.
    server->route(kTranslatePath, HttpTestReply::ok(translateReply("ru-en", "peace to you")));
    server->route(kTranslitPath, HttpTestReply::ok("\"mir vam\""));
    W later;
    QSignalSpy laterFinished(&later, &W::finished);
    // This count is the index of the next request. It is 0 in the closed port row, whose first
    // flow never reached this server.
    const int before = server->requestCount();
    later.translate(QStringLiteral("мир вам"), W::Yandex, W::English, W::Russian, W::English);
    QVERIFY(waitForOneFinished(laterFinished));
    QCOMPARE(later.error(), W::NoFailure);
    // A cleared id does not remove the parameter: the target then starts with
    // "?ucid=&srv=android&".
    const QByteArray target = server->requests().at(before).target;
    QVERIFY2(target.startsWith(kTranslatePath + "?ucid=" + (idCleared ? QByteArray() : idBefore)
                               + "&srv=android&"),
             target.constData());
}

// The number of requests shows where the flow stops: a failed transliteration is the second
// request and no lookup follows, a failed lookup is the third.
void TestYandexEngine::failureInLaterStep_data()
{
    QTest::addColumn<QByteArray>("failingPath");
    QTest::addColumn<int>("requests");

    QTest::newRow("transliteration") << kTranslitPath << 2;
    QTest::newRow("lookup") << kDictionaryPath << 3;
}

// A failed transliteration or lookup is a transfer failure, whatever the status, and takes
// the finished translation with it; the client id stays.
void TestYandexEngine::failureInLaterStep()
{
    QFETCH(QByteArray, failingPath);
    QFETCH(int, requests);

    const QByteArray idBefore = W::s_yandexUcid;
    server->route(kTranslatePath, HttpTestReply::ok(translateReply("ru-en", "peace")));
    server->route(kTranslitPath, HttpTestReply::ok("\"mir\""));
    server->route(kDictionaryPath, HttpTestReply::ok(kDictionaryReply));
    // Set last, so that it replaces the good reply routed above for the same path.
    server->route(failingPath, HttpTestReply::withStatus(403, R"({"message":"Key blocked"})"));

    W translator;
    QSignalSpy finished(&translator, &W::finished);
    translator.translate(QStringLiteral("мир"), W::Yandex, W::English, W::Auto, W::English);
    QVERIFY(waitForOneFinished(finished));

    QCOMPARE(server->requestCount(), requests);
    QCOMPARE(translator.error(), W::TransportFailed);
    // Only a part is compared, because Qt's message also contains the address, and the port in it
    // is not fixed.
    QVERIFY(translator.errorString().contains(QLatin1String("server replied")));
    QVERIFY(translator.translation().isEmpty());
    QVERIFY(translator.sourceTranslit().isEmpty());
    QVERIFY(translator.sourceTranscription().isEmpty());
    QVERIFY(translator.translationOptions().isEmpty());
    // Unlike the results, the detected language survives, because the translate reply had already
    // named it.
    QCOMPARE(translator.sourceLanguage(), W::Russian);
    QCOMPARE(W::s_yandexUcid, idBefore);
}

// The source is Auto and the reply names "xx", which is no known language. The flow ends after
// that one request, and the "peace" it carried is not reported.
void TestYandexEngine::unknownDetectedLanguage()
{
    server->route(kTranslatePath, HttpTestReply::ok(translateReply("xx-en", "peace")));
    W translator;
    QSignalSpy finished(&translator, &W::finished);
    translator.translate(QStringLiteral("мир"), W::Yandex, W::English, W::Auto, W::English);
    QVERIFY(waitForOneFinished(finished));

    QCOMPARE(server->requestCount(), 1);
    QCOMPARE(translator.error(), W::UnreadableReply);
    QCOMPARE(translator.errorString(), kUndetected);
    QVERIFY(translator.translation().isEmpty());
    QCOMPARE(translator.sourceLanguage(), W::Auto);
}

// Detection sends a translate request but reports the language alone; the translated text is
// dropped and no later step runs.
void TestYandexEngine::detection()
{
    server->route(kTranslatePath, HttpTestReply::ok(translateReply("ru-en", "peace")));
    W translator;
    QSignalSpy finished(&translator, &W::finished);
    // The text has 202 characters with a sentence end in the middle, so the first chunk ends
    // there.
    const QString text = QString(100, QChar(0x043c)) + QStringLiteral(". ") + QString(100, QChar(0x043c));
    translator.detectLanguage(text, W::Yandex);
    QVERIFY(waitForOneFinished(finished));

    QCOMPARE(describeAll(server->requests()), QStringList {"translate en"});
    // 101 is the first 100 letters plus the full stop. The rest is not sent, as one chunk is
    // enough to name the language.
    QCOMPARE(textsOf(server->requests()), QStringList {text.left(101)});
    QCOMPARE(translator.error(), W::NoFailure);
    QCOMPARE(translator.sourceLanguage(), W::Russian);
    QVERIFY(translator.translation().isEmpty());
    QVERIFY(translator.sourceTranslit().isEmpty());
    QVERIFY(translator.translationOptions().isEmpty());
}

// No widgets are used, so a QCoreApplication is enough to run the event loop the network needs.
QTEST_GUILESS_MAIN(TestYandexEngine)
#include "tst_yandexengine.moc"
