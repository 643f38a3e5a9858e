/*
 * Runs WebTranslator's Google engine against a local HTTP server and checks both ends: the
 * requests the server records and the results the translator exposes. Before a row runs, init()
 * starts a fresh server and points the engine's endpoint base at it; cleanup() takes both back. A
 * test that needs an answer queues it first, then calls translate() or detectLanguage() and spins
 * the event loop until finished() arrives. The JSON replies are written by hand to exercise
 * chunking, parsing, detection, errors and abort. Two tests also use a peer class to look at the
 * machine states a flow leaves behind.
 */
#include "translate/webtranslator.h"
#include "tests/support/httptestserver.h"
#include "tests/support/shorttimings.h"
#include "tests/translate/enginetest.h"
#include "tests/support/webtranslatortestpeer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

using W = WebTranslator;
Q_DECLARE_METATYPE(WebTranslator::TranslationError)

namespace {
const QByteArray kPath = "/translate_a/single";
// Fixed front part of the request target, from the path to the last dt parameter. The two literals
// join into one string without a gap; the variable part starts at &sl= and is compared by the
// tests themselves.
const QByteArray kQueryStart =
    "/translate_a/"
    "single?client=gtx&ie=UTF-8&oe=UTF-8&dt=bd&dt=ex&dt=ld&dt=md&dt=rw&dt=rm&dt=ss&dt=t&dt=at&dt=qc";
const QString kRefused =
    QStringLiteral("Error: Engine systems have detected suspicious traffic from your computer "
                   "network. Please try your request again later.");
const QString kUndetected = QStringLiteral("Error: Unable to parse autodetected language");

// A reply as the endpoint writes one: sentences, a dictionary group, the detected language
// and, at index 12, a definition group.
const QByteArray kFullReply = "["
                              "[[\"Hello, world & friends?\", \"Привет, мир & друзья?\", null, null, 10],"
                              "[null, null, null, \"Privet, mir & druz'ya?\"]],"
                              "[[\"interjection\", [\"hello\", \"hi\"],"
                              "[[\"hello\", [\"Привет\", \"Здравствуйте\"], null, 0.5],"
                              "[\"hi\", [\"Привет\", 7], null, 0.1, \"masculine\"]], \"Привет\", 9],"
                              "[\"noun\", [], [[\"greeting\", [], null, 0.01]], \"Привет\", 1]],"
                              "\"ru\", null, [], null, null, null, [], null, null, null,"
                              "[[\"interjection\", [[\"used as a greeting\", \"m_1\", \"Hello there, "
                              "Katie!\"], [\"a call\", \"m_2\"]], \"hello\"]]"
                              "]";

// Builds a small reply: one sentence at index 0, a one-word noun group at index 1 and the detected
// code at index 2. The noun group lets tests show that a dictionary is dropped, as detection() and
// threeChunksWithAuto() expect no options from it.
QByteArray sentencesReply(const QString &translation, const QString &detected)
{
    const QJsonArray root {QJsonArray {QJsonArray {translation, QStringLiteral("source")}},
                           QJsonArray {QJsonArray {QStringLiteral("noun"), QJsonArray(),
                                                   QJsonArray {QJsonArray {QStringLiteral("word")}}}},
                           detected};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}
} // namespace

// QtTest calls init() and cleanup() around each data row, not just around each function. A slot
// whose name ends in _data fills the table of its namesake and is not run as a test.
class TestGoogleEngine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void wireFormatAndFullParse();
    void transliterationSwitchesOff();
    void threeChunksWithAuto();
    void dictionaryBoundary_data();
    void dictionaryBoundary();
    void refusalsAndErrors_data();
    void refusalsAndErrors();
    void errorInSecondChunk_data();
    void errorInSecondChunk();
    void sentenceElements();
    void unreadableBodyWithNamedSource();
    void detection();
    void detectionOfEmptyText();
    void detectionWithUnsupportedUiLanguage();
    void emptyText();
    void abortWhileHeld();
    void failingFlowsKeepStatesBounded();
    void lastStatesLiveUntilNextStart_data();
    void lastStatesLiveUntilNextStart();
    void destroyedWhileWaiting();

private:
    // Made anew for each row, so recorded requests and unused replies do not reach the next one
    // and requestCount() can be compared with absolute numbers.
    std::unique_ptr<HttpTestServer> server;
};

void TestGoogleEngine::init()
{
    // detectLanguage() takes the interface language from the default locale, and the tests expect
    // hl=en from it. Without this line the result would depend on the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    server = std::make_unique<HttpTestServer>();
    QVERIFY(server->listen());
    // The base belongs to the class and not to one translator, so it outlives the test's
    // translator and cleanup() has to reset it.
    W::setEndpointBase(W::GoogleWeb, server->url());
}

void TestGoogleEngine::cleanup()
{
    server.reset();
    W::setEndpointBase(W::GoogleWeb, QUrl());
    QLocale::setDefault(QLocale::c());
}

void TestGoogleEngine::wireFormatAndFullParse()
{
    server->enqueue(kPath, HttpTestReply::ok(kFullReply));
    W translator;
    QSignalSpy finished(&translator, &W::finished);
    translator.translate(QStringLiteral("Привет, мир & друзья?"), W::Google, W::English, W::Auto, W::English);
    QVERIFY(waitForOneFinished(finished));

    QCOMPARE(server->requestCount(), 1);
    const HttpTestRequest request = server->requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    // The text goes as percent-encoded UTF-8, two bytes for a Cyrillic letter: П is D0 9F. The
    // ampersand must be encoded too, because a bare & would end the q parameter and cut the text
    // off.
    QCOMPARE(
        request.target,
        kQueryStart
            + "&sl=auto&tl=en&hl=en&q=%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82%2C%20%D0%BC%D0%B8%D1%80%20%26%20"
              "%D0%B4%D1%80%D1%83%D0%B7%D1%8C%D1%8F%3F");
    QVERIFY(request.body.isEmpty());

    QCOMPARE(translator.error(), W::NoFailure);
    QVERIFY(translator.errorString().isEmpty());
    QCOMPARE(translator.translation(), QStringLiteral("Hello, world & friends?"));
    // Source transliteration is element 3 of a sentence entry. The reply's second entry holds it
    // and has null as its translation, so it adds to this field and nothing to translation().
    QCOMPARE(translator.sourceTranslit(), QStringLiteral("Privet, mir & druz'ya?"));
    QVERIFY(translator.translationTranslit().isEmpty());
    QVERIFY(translator.sourceTranscription().isEmpty());
    QCOMPARE(translator.sourceLanguage(), W::Russian);
    QCOMPARE(translator.sourceLanguageName(), QStringLiteral("Russian"));
    QCOMPARE(translator.translationLanguage(), W::English);

    const auto options = translator.translationOptions();
    QCOMPARE(options.keys(), (QStringList {"interjection", "noun"}));
    QCOMPARE(options.value("interjection").size(), 2);
    QCOMPARE(options.value("interjection").at(0).word, QStringLiteral("hello"));
    QCOMPARE(options.value("interjection").at(0).gender, QString());
    QCOMPARE(options.value("interjection").at(0).translations,
             (QStringList {QStringLiteral("Привет"), QStringLiteral("Здравствуйте")}));
    QCOMPARE(options.value("interjection").at(1).word, QStringLiteral("hi"));
    // Gender is element 4 of a word entry. The entry for hello ends at element 3, which gives the
    // empty gender checked above.
    QCOMPARE(options.value("interjection").at(1).gender, QStringLiteral("masculine"));
    // The list in the reply is ["Привет", 7]: the number is passed over and the string beside it
    // is kept.
    QCOMPARE(options.value("interjection").at(1).translations, QStringList {QStringLiteral("Привет")});
    QCOMPARE(options.value("noun").size(), 1);
    QVERIFY(options.value("noun").at(0).translations.isEmpty());

    const auto examples = translator.examples();
    QCOMPARE(examples.keys(), QStringList {"interjection"});
    QCOMPARE(examples.value("interjection").size(), 2);
    QCOMPARE(examples.value("interjection").at(0).example, QStringLiteral("Hello there, Katie!"));
    QCOMPARE(examples.value("interjection").at(0).description, QStringLiteral("used as a greeting"));
    QCOMPARE(examples.value("interjection").at(1).example, QString());
    QCOMPARE(examples.value("interjection").at(1).description, QStringLiteral("a call"));

    const QJsonObject json = translator.toJson().object();
    QCOMPARE(json.value("translation").toString(), QStringLiteral("Hello, world & friends?"));
    QCOMPARE(json.value("translationOptions").toObject().value("interjection").toArray().at(1).toObject(),
             options.value("interjection").at(1).toJson());
    QCOMPARE(json.value("examples").toObject().value("interjection").toArray().size(), 2);
}

// The reply still holds a source transliteration, so an empty sourceTranslit() here is the work of
// the switch. Dictionary and examples do not depend on the switches.
void TestGoogleEngine::transliterationSwitchesOff()
{
    server->enqueue(kPath, HttpTestReply::ok(kFullReply));
    W translator;
    translator.setSourceTranslitEnabled(false);
    translator.setTranslationTranslitEnabled(false);
    QSignalSpy finished(&translator, &W::finished);
    translator.translate(QStringLiteral("Привет"), W::Google, W::English, W::Auto, W::English);
    QVERIFY(waitForOneFinished(finished));

    QCOMPARE(translator.error(), W::NoFailure);
    QCOMPARE(translator.translation(), QStringLiteral("Hello, world & friends?"));
    QVERIFY(translator.sourceTranslit().isEmpty());
    QVERIFY(translator.translationTranslit().isEmpty());
    QCOMPARE(translator.translationOptions().value("interjection").size(), 2);
    QCOMPARE(translator.examples().value("interjection").size(), 2);
}

// The text exceeds the 5000 characters of one request and goes as three, one after another. Each
// reply names another language to show which one counts: the de of the first becomes sl for the
// other two chunks, while the later fr and xx are ignored, although xx as a first answer is an
// error.
void TestGoogleEngine::threeChunksWithAuto()
{
    // The pieces are 4001, 4002 and 4001 characters long. Any two neighbours exceed 5000 together,
    // so a cut falls after each full stop, and the space behind it opens the next chunk.
    const QString first = QString(4000, 'a') + '.';
    const QString second = ' ' + QString(4000, 'b') + '.';
    const QString third = ' ' + QString(3999, 'c') + '.';
    server->enqueue(kPath, HttpTestReply::ok(sentencesReply(QStringLiteral("One."), QStringLiteral("de"))));
    server->enqueue(kPath, HttpTestReply::ok(sentencesReply(QStringLiteral("Two."), QStringLiteral("fr"))));
    server->enqueue(kPath, HttpTestReply::ok(sentencesReply(QStringLiteral("Three."), QStringLiteral("xx"))));

    W translator;
    QSignalSpy finished(&translator, &W::finished);
    translator.translate(first + second + third, W::Google, W::English, W::Auto, W::English);
    QCOMPARE((first + second + third).size(), 12004);
    QVERIFY(waitForOneFinished(finished));

    QCOMPARE(server->requestCount(), 3);
    const QStringList sent {first, second, third};
    const QStringList sourceCodes {"auto", "de", "de"};
    for (int i = 0; i < 3; ++i) {
        const HttpTestRequest request = server->requests().at(i);
        QCOMPARE(request.query.queryItemValue("sl"), sourceCodes.at(i));
        QCOMPARE(request.query.queryItemValue("q", QUrl::FullyDecoded), sent.at(i));
        QCOMPARE(request.query.queryItemValue("q", QUrl::FullyDecoded).size(),
                 QList<int>({4001, 4002, 4001}).at(i));
    }
    QCOMPARE(translator.error(), W::NoFailure);
    // The queued translations have no spaces at their ends; the blanks are put in when the chunks
    // are joined.
    QCOMPARE(translator.translation(), QStringLiteral("One. Two. Three."));
    QCOMPARE(translator.sourceLanguage(), W::German);
    QVERIFY(translator.translationOptions().isEmpty());
}

void TestGoogleEngine::dictionaryBoundary_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("dictionary");

    // Two limits meet here: at 5000 characters the dictionary is already dropped, while the text
    // still fits one request.
    QTest::newRow("4999") << 4999 << true;
    QTest::newRow("5000") << 5000 << false;
}

void TestGoogleEngine::dictionaryBoundary()
{
    QFETCH(int, length);
    QFETCH(bool, dictionary);
    // A standing reply, not a queued one: if the text were split, the extra request would be
    // answered too and requestCount() would show it.
    server->route(kPath, HttpTestReply::ok(kFullReply));
    W translator;
    QSignalSpy finished(&translator, &W::finished);
    // A run of one letter offers no sentence end or space to cut at, and the named source keeps
    // detection out of the result.
    translator.translate(QString(length, 'x'), W::Google, W::English, W::Russian, W::English);
    QVERIFY(waitForOneFinished(finished));

    // Without a break, a text of exactly the limit still goes as one chunk.
    QCOMPARE(server->requestCount(), 1);
    QCOMPARE(translator.error(), W::NoFailure);
    QCOMPARE(translator.translation(), QStringLiteral("Hello, world & friends?"));
    QCOMPARE(translator.translationOptions().isEmpty(), !dictionary);
    QCOMPARE(translator.examples().isEmpty(), !dictionary);
}

void TestGoogleEngine::refusalsAndErrors_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<W::TranslationError>("error");
    QTest::addColumn<QString>("message");

    // The answer column is a key that refusalsAndErrors() turns into a server reply. An empty
    // message stands for Qt's own wording, of which only a fixed part is checked.
    QTest::newRow("web page") << "page" << W::ServiceRefused << kRefused;
    // The body sent with this status is a valid reply, so the row shows that the status outweighs
    // the body.
    QTest::newRow("503") << "503" << W::ServiceRefused << kRefused;
    QTest::newRow("unknown detected code") << "xx" << W::UnreadableReply << kUndetected;
    // With Auto as source, a body without JSON yields no language code at all and ends like the
    // unknown code xx.
    QTest::newRow("no JSON") << "garbage" << W::UnreadableReply << kUndetected;
    QTest::newRow("closed port") << "closed" << W::TransportFailed << "Connection refused";
    QTest::newRow("silent server") << "silent" << W::TransportFailed << "Сервис не ответил вовремя";
    // Any other error status is the service's refusal of this one request, with Qt's text:
    // only a failure of the network itself is a failed transport.
    QTest::newRow("500") << "500" << W::ServiceRefused << "";
    QTest::newRow("429") << "429" << W::ServiceRefused << "";
    QTest::newRow("414") << "414" << W::ServiceRefused << "";
}

void TestGoogleEngine::refusalsAndErrors()
{
    QFETCH(QString, answer);
    QFETCH(W::TranslationError, error);
    QFETCH(QString, message);

    W translator;
    if (answer == "page")
        server->enqueue(
            kPath, HttpTestReply::ok("<html><body>Our systems have detected</body></html>", "text/html"));
    else if (answer == "503")
        server->enqueue(kPath, HttpTestReply::withStatus(503, sentencesReply("Hello", "ru")));
    else if (answer == "500")
        server->enqueue(kPath, HttpTestReply::withStatus(500, sentencesReply("Hello", "ru")));
    else if (answer == "429")
        server->enqueue(kPath, HttpTestReply::withStatus(429, sentencesReply("Hello", "ru")));
    else if (answer == "414")
        server->enqueue(kPath, HttpTestReply::withStatus(414));
    else if (answer == "xx")
        server->enqueue(kPath, HttpTestReply::ok(sentencesReply("Hello", "xx")));
    else if (answer == "garbage")
        server->enqueue(kPath, HttpTestReply::ok("Hello, world"));
    else if (answer == "closed")
        W::setEndpointBase(W::GoogleWeb, QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort())));
    else if (answer == "silent") {
        // This row has to sit out a timeout, so it alone shortens the idle limit.
        HttpTestReply silent;
        silent.silent = true;
        server->enqueue(kPath, silent);
        translator.setRequestTimings(ShortTimings::translationIdle(500));
    }

    QSignalSpy finished(&translator, &W::finished);
    translator.translate(QStringLiteral("Привет"), W::Google, W::English, W::Auto, W::English);
    QVERIFY(waitForOneFinished(finished));

    QCOMPARE(translator.error(), error);
    if (message.isEmpty())
        QVERIFY(translator.errorString().contains(QLatin1String("server replied")));
    else
        QCOMPARE(translator.errorString(), message);
    // An error leaves no partial result, even where the body held a usable translation, as in the
    // 500 and xx rows. The source text stays, and sourceLanguage() stays Auto: an unknown code
    // must not turn it into NoLanguage.
    QVERIFY(translator.translation().isEmpty());
    QVERIFY(translator.sourceTranslit().isEmpty());
    QVERIFY(translator.translationOptions().isEmpty());
    QVERIFY(translator.examples().isEmpty());
    QCOMPARE(translator.sourceLanguage(), W::Auto);
    QCOMPARE(translator.source(), QStringLiteral("Привет"));
    QVERIFY(!translator.isRunning());
}

void TestGoogleEngine::errorInSecondChunk_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<W::TranslationError>("error");

    QTest::newRow("500") << 500 << W::ServiceRefused;
    QTest::newRow("503") << 503 << W::ServiceRefused;
}

// A failed chunk ends the flow: what earlier chunks produced goes, no later chunk is sent,
// and the language the first reply named stays.
void TestGoogleEngine::errorInSecondChunk()
{
    QFETCH(int, status);
    QFETCH(W::TranslationError, error);

    // The third reply must stay unused. If the flow went on after the failure, it would be taken
    // and requestCount() would be 3 instead of 2.
    server->enqueue(kPath, HttpTestReply::ok(kFullReply));
    server->enqueue(kPath, HttpTestReply::withStatus(status));
    server->enqueue(kPath, HttpTestReply::ok(kFullReply));
    W translator;
    QSignalSpy finished(&translator, &W::finished);
    // Three runs of 3000 letters, 9004 characters in all. Two of them do not fit into 5000, so the
    // text needs three chunks and the failure falls on the middle one.
    const QString text = QString(3000, 'a') + QStringLiteral(". ") + QString(3000, 'b') + QStringLiteral(". ")
        + QString(3000, 'c');
    translator.translate(text, W::Google, W::English, W::Auto, W::English);
    QVERIFY(waitForOneFinished(finished));
    // No request is on its way: none sent after the failed chunk.
    QVERIFY(translator.findChildren<QNetworkReply *>().isEmpty());

    QCOMPARE(server->requestCount(), 2);
    QCOMPARE(translator.error(), error);
    QVERIFY(translator.translation().isEmpty());
    QVERIFY(translator.sourceTranslit().isEmpty());
    QCOMPARE(translator.sourceLanguage(), W::Russian);
    QCOMPARE(translator.source(), text);
    QCOMPARE(finished.count(), 1);
}

// Each place of a sentence entry counts alone; with a named source, element 2 is not read.
void TestGoogleEngine::sentenceElements()
{
    // Of the six entries only the fourth has a string at element 0. The others have null, a
    // number, an object or nothing there, or are no array, and that alone must not discard their
    // other elements. The fr after the entries is element 2 of the root, the detected language,
    // which a named source leaves unread.
    server->enqueue(kPath,
                    HttpTestReply::ok("[["
                                      "[null, \"a\", \"T1\", \"S1\"], [5, \"b\", \"T2\", \"S2\"], [{\"x\": "
                                      "1}, \"c\", null, \"S3\"], [\"Real\", \"d\", \"T4\"], [],"
                                      "\"not an entry\""
                                      "], null, \"fr\"]"));
    W translator;
    QSignalSpy finished(&translator, &W::finished);
    translator.translate(QStringLiteral("Hallo"), W::Google, W::English, W::German, W::English);
    QVERIFY(waitForOneFinished(finished));

    QCOMPARE(server->requests().first().query.queryItemValue("sl"), QStringLiteral("de"));
    QCOMPARE(translator.error(), W::NoFailure);
    QCOMPARE(translator.translation(), QStringLiteral("Real"));
    // Element 2 of the first four entries is T1, T2, null and T4; element 3 is S1, S2, S3 and
    // missing. The strings of one place are joined in entry order without a separator.
    QCOMPARE(translator.translationTranslit(), QStringLiteral("T1T2T4"));
    QCOMPARE(translator.sourceTranslit(), QStringLiteral("S1S2S3"));
    QCOMPARE(translator.sourceLanguage(), W::German);
}

// Without a language to detect, a body that is no JSON is no error: it holds nothing.
void TestGoogleEngine::unreadableBodyWithNamedSource()
{
    server->enqueue(kPath, HttpTestReply::ok("Hello, world", "text/plain"));
    W translator;
    QSignalSpy finished(&translator, &W::finished);
    translator.translate(QStringLiteral("Hallo"), W::Google, W::English, W::German, W::English);
    QVERIFY(waitForOneFinished(finished));

    QCOMPARE(translator.error(), W::NoFailure);
    QVERIFY(translator.translation().isEmpty());
    QCOMPARE(translator.sourceLanguage(), W::German);
}

// Detection sends an ordinary translation request with English as target and takes just the
// language from the reply. The sentence and the noun group in the body must not show up in the
// results.
void TestGoogleEngine::detection()
{
    server->enqueue(kPath,
                    HttpTestReply::ok(sentencesReply(QStringLiteral("Hello world"), QStringLiteral("de"))));
    W translator;
    QSignalSpy finished(&translator, &W::finished);
    translator.detectLanguage(QStringLiteral("Hallo Welt"), W::Google);
    QVERIFY(waitForOneFinished(finished));

    QCOMPARE(server->requestCount(), 1);
    QVERIFY(server->requests().first().target.startsWith(kQueryStart));
    QVERIFY(server->requests().first().target.endsWith("&sl=auto&tl=en&hl=en&q=Hallo%20Welt"));
    QCOMPARE(translator.error(), W::NoFailure);
    QCOMPARE(translator.sourceLanguage(), W::German);
    QVERIFY(translator.translation().isEmpty());
    QVERIFY(translator.sourceTranslit().isEmpty());
    QVERIFY(translator.translationOptions().isEmpty());
    QVERIFY(translator.examples().isEmpty());
}

void TestGoogleEngine::detectionOfEmptyText()
{
    server->enqueue(kPath, HttpTestReply::ok(sentencesReply(QString(), QStringLiteral("en"))));
    W translator;
    QSignalSpy finished(&translator, &W::finished);
    translator.detectLanguage(QString(), W::Google);
    QVERIFY(waitForOneFinished(finished));

    QCOMPARE(server->requestCount(), 1);
    QVERIFY(server->requests().first().target.endsWith("&sl=auto&tl=en&hl=en&q="));
    QCOMPARE(translator.error(), W::NoFailure);
    QCOMPARE(translator.sourceLanguage(), W::English);
}

// Detection makes no support check: Google does not take Georgian, which goes as no code.
void TestGoogleEngine::detectionWithUnsupportedUiLanguage()
{
    // Only hl follows the default locale; tl stays en in the target below.
    QLocale::setDefault(QLocale(QLocale::Georgian, QLocale::Georgia));
    server->enqueue(kPath, HttpTestReply::ok(sentencesReply(QString(), QStringLiteral("de"))));
    W translator;
    QSignalSpy finished(&translator, &W::finished);
    translator.detectLanguage(QStringLiteral("Hallo Welt"), W::Google);
    QVERIFY(waitForOneFinished(finished));

    QCOMPARE(server->requestCount(), 1);
    QVERIFY(server->requests().first().target.endsWith("&sl=auto&tl=en&hl=&q=Hallo%20Welt"));
    QCOMPARE(translator.sourceLanguage(), W::German);
}

// An empty text sends no request here, while detectLanguage() does send one. finished() still
// comes, but only after translate() has returned: the count is 0 right after the call, so a caller
// may start waiting then and not miss it.
void TestGoogleEngine::emptyText()
{
    W translator;
    QSignalSpy finished(&translator, &W::finished);
    translator.translate(QString(), W::Google, W::English, W::Auto, W::English);
    QCOMPARE(finished.count(), 0);
    QVERIFY(waitForOneFinished(finished));
    QCOMPARE(server->requestCount(), 0);
    QCOMPARE(translator.error(), W::NoFailure);
    QVERIFY(translator.translation().isEmpty());
    QVERIFY(!translator.isRunning());
}

// Three flows on one translator: the first fills the dictionary, the second is aborted, the third
// gets a bare reply. The abort must clear what the first left, and the third must show nothing of
// the flows before it.
void TestGoogleEngine::abortWhileHeld()
{
    W translator;
    QSignalSpy finished(&translator, &W::finished);
    server->enqueue(kPath, HttpTestReply::ok(kFullReply));
    translator.translate(QStringLiteral("Привет"), W::Google, W::English, W::Auto, W::English);
    QVERIFY(waitForOneFinished(finished));
    QCOMPARE(translator.translationOptions().size(), 2);

    HttpTestReply held = HttpTestReply::ok(kFullReply);
    held.holdBody = true;
    server->enqueue(kPath, held);
    translator.translate(QStringLiteral("Привет"), W::Google, W::English, W::Auto, W::English);
    // The abort has to hit a request in flight, so wait until the server has seen it.
    QVERIFY(waitUntil([&] { return server->requestCount() == 2; }));
    QVERIFY(translator.isRunning());
    translator.abort();
    // abort() emits finished() before it returns. The second look, after runDueEvents(), makes
    // sure that the cancelled reply does not bring another one.
    QCOMPARE(finished.count(), 2);
    runDueEvents();
    QVERIFY(translator.findChildren<QNetworkReply *>().isEmpty());
    QCOMPARE(finished.count(), 2);
    QCOMPARE(translator.error(), W::TransportFailed);
    QCOMPARE(translator.errorString(), QStringLiteral("Operation canceled"));
    QVERIFY(translator.translation().isEmpty());
    QVERIFY(translator.translationOptions().isEmpty());
    QVERIFY(!translator.isRunning());
    server->releaseHeld();

    // This reply holds only a sentence and a language, so a transliteration, option or example
    // found below could only come from an earlier flow.
    server->enqueue(kPath, HttpTestReply::ok("[[[\"Hi\"]], null, \"ru\"]"));
    translator.translate(QStringLiteral("Привет"), W::Google, W::English, W::Auto, W::English);
    QVERIFY(waitUntil([&] { return finished.count() == 3; }));
    runDueEvents();
    QVERIFY(translator.findChildren<QNetworkReply *>().isEmpty());
    QCOMPARE(finished.count(), 3);
    QCOMPARE(server->requestCount(), 3);
    QCOMPARE(translator.error(), W::NoFailure);
    QVERIFY(translator.errorString().isEmpty());
    QCOMPARE(translator.translation(), QStringLiteral("Hi"));
    QVERIFY(translator.sourceTranslit().isEmpty());
    QVERIFY(translator.translationOptions().isEmpty());
    QVERIFY(translator.examples().isEmpty());
    QCOMPARE(translator.sourceLanguage(), W::Russian);
}

// A flow that fails inside a parse step keeps the states the machine was in until the next
// flow, which releases them, also when it is rejected before it starts.
void TestGoogleEngine::failingFlowsKeepStatesBounded()
{
    server->route(kPath, HttpTestReply::withStatus(500));
    W translator;
    QSignalSpy finished(&translator, &W::finished);
    int afterFirst = 0;
    for (int flow = 1; flow <= 100; ++flow) {
        translator.translate(QStringLiteral("Eins. Zwei"), W::Google, W::English, W::Auto, W::English);
        QVERIFY(waitUntil([&] { return finished.count() == flow; }));
        QCOMPARE(translator.error(), W::ServiceRefused);
        // Objects given to deleteLater() go when their delete event is handled. Sending those
        // events now makes the count show what is kept, not what is about to go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The first failed flow sets the measure: after a hundred flows the count must still equal
        // it, whereas states left behind by each flow would add up.
        if (flow == 1)
            afterFirst = WebTranslatorTestPeer::stateCount(translator);
    }
    QVERIFY(afterFirst > 0);
    QCOMPARE(WebTranslatorTestPeer::stateCount(translator), afterFirst);
    QCOMPARE(finished.count(), 100);
    QCOMPARE(server->requestCount(), 100);

    // Google does not take Georgian, so translate() rejects the call at once and the error can be
    // read without waiting. Even this call releases the states kept from the last failed flow.
    translator.translate(QStringLiteral("Eins"), W::Google, W::English, W::Georgian, W::English);
    QCOMPARE(translator.error(), W::BadArguments);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(WebTranslatorTestPeer::stateCount(translator), 0);
}

void TestGoogleEngine::lastStatesLiveUntilNextStart_data()
{
    QTest::addColumn<int>("status");

    QTest::newRow("after success") << 200;
    QTest::newRow("after failure") << 500;
}

// A machine that has ended still refers to the states it was last in, and touches them
// when it starts again: a new flow may not delete them before that.
void TestGoogleEngine::lastStatesLiveUntilNextStart()
{
    QFETCH(int, status);
    server->enqueue(kPath, HttpTestReply::withStatus(status, sentencesReply("Hi", "ru")));
    server->enqueue(kPath, HttpTestReply::ok(sentencesReply("Hi", "ru")));
    W translator;
    QSignalSpy finished(&translator, &W::finished);
    translator.translate(QStringLiteral("Привет"), W::Google, W::English, W::Auto, W::English);
    QVERIFY(waitForOneFinished(finished));
    // A QPointer becomes null when its object is destroyed, so the list can tell later whether the
    // states still exist.
    const QList<QPointer<QAbstractState>> last = WebTranslatorTestPeer::lastStates(translator);
    QVERIFY(!last.isEmpty());

    translator.translate(QStringLiteral("Привет"), W::Google, W::English, W::Auto, W::English);
    // QStateMachine::start() is queued, so the machine has not started again yet. Only delete
    // events are sent here: states handed to deleteLater() too early would die now, before the
    // machine touches them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QAbstractState> &state : last)
        QVERIFY(state);
    QVERIFY(waitUntil([&] { return finished.count() == 2; }));
    QCOMPARE(translator.error(), W::NoFailure);
    QCOMPARE(translator.translation(), QStringLiteral("Hi"));
    // By the end of the second flow the states of the first must be gone, or they would pile up
    // from flow to flow.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QAbstractState> &state : last)
        QVERIFY(!state);
}

// The updater destroys its translator once the wait ends, also while a request is in flight.
void TestGoogleEngine::destroyedWhileWaiting()
{
    HttpTestReply held = HttpTestReply::ok(kFullReply);
    held.holdBody = true;
    server->enqueue(kPath, held);
    // On the heap and without a parent, so that the test picks the moment of destruction: after
    // the request has arrived and before the body is released.
    auto *translator = new W;
    QSignalSpy finished(translator, &W::finished);
    translator->translate(QStringLiteral("Привет"), W::Google, W::English, W::Auto, W::English);
    QVERIFY(waitUntil([&] { return server->requestCount() == 1; }));
    delete translator;
    server->releaseHeld();
    // The connection closed with the translator: the answer reaches nobody.
    QVERIFY(waitUntil([&] { return server->openConnections() == 0; }));
    runDueEvents();
    // The spy outlives the translator and would have recorded a finished() emitted during its
    // destruction.
    QCOMPARE(finished.count(), 0);
}

QTEST_GUILESS_MAIN(TestGoogleEngine)
#include "tst_googleengine.moc"
