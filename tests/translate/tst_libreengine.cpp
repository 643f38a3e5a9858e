/*
 * Runs WebTranslator's LibreTranslate engine against a local HTTP server and checks both what goes
 * over the wire and what the translator reports. Each test scripts replies by path, points the
 * engine at the server, attaches a spy, starts a translation or detection and waits for the
 * finished signal before it compares anything. A successful translation is one POST to /detect,
 * then one POST to /translate per chunk, with the chunk results joined by spaces. A detection
 * stops after the first request.
 */
#include "translate/webtranslator.h"
#include "tests/support/httptestserver.h"
#include "tests/support/shorttimings.h"
#include "tests/translate/enginetest.h"

#include <QSignalSpy>
#include <QtTest>

using W = WebTranslator;
// Test columns carry their values through Qt's meta type system, so the enum is declared to it
// here, at global scope.
Q_DECLARE_METATYPE(WebTranslator::TranslationError)

namespace {
const QByteArray kDetectPath = "/detect";
const QByteArray kTranslatePath = "/translate";
const QByteArray kFormType = "application/x-www-form-urlencoded";

// Puts the code in the first, more confident entry: "es" gives
// [{"confidence":92.0,"language":"es"},{"confidence":8.0,"language":"pt"}]. A client that took the
// second entry would send source=pt. The code is pasted in unescaped, so it must hold no quote or
// backslash.
QByteArray detectReply(const QByteArray &code)
{
    return R"([{"confidence":92.0,"language":")" + code + R"("},{"confidence":8.0,"language":"pt"}])";
}

QByteArray translateReply(const QByteArray &text)
{
    return R"({"translatedText":")" + text + R"("})";
}

QStringList pathsOf(const QList<HttpTestRequest> &requests)
{
    QStringList paths;
    for (const HttpTestRequest &request : requests)
        paths.append(QString::fromLatin1(request.path));
    return paths;
}
} // namespace

// Qt Test runs the private slots in declaration order and feeds a test from the _data slot of the
// same name. init and cleanup run around every row, so no request log or scripted reply carries
// over to the next.
class TestLibreEngine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fullFlow_data();
    void fullFlow();
    void detectedLanguage_data();
    void detectedLanguage();
    void failures_data();
    void failures();
    void detection();

private:
    // Outlives the translator, which is a local of each test and is gone before cleanup resets
    // this pointer.
    std::unique_ptr<HttpTestServer> server;
};

void TestLibreEngine::init()
{
    // The default locale is global to the process, so it is pinned here and set to C again in
    // cleanup.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    server = std::make_unique<HttpTestServer>();
    QVERIFY(server->listen());
}

void TestLibreEngine::cleanup()
{
    server.reset();
    QLocale::setDefault(QLocale::c());
}

void TestLibreEngine::fullFlow_data()
{
    QTest::addColumn<QByteArray>("key");

    QTest::newRow("key") << QByteArray("k1");
    QTest::newRow("empty key") << QByteArray();
}

// The detection carries the whole text; the chunks then name the language it found.
void TestLibreEngine::fullFlow()
{
    QFETCH(QByteArray, key);

    server->route(kDetectPath, HttpTestReply::ok(detectReply("es")));
    server->route(kTranslatePath, HttpTestReply::ok(translateReply("x")));
    W translator;
    translator.setEngineUrl(W::LibreTranslate, server->url().toString());
    translator.setEngineApiKey(W::LibreTranslate, key);
    // The spy has to be attached before translate is called, or an early finished signal would be
    // missed.
    QSignalSpy finished(&translator, &W::finished);
    // 300 characters make chunks of 120, 120 and 60, hence three /translate calls after the one
    // detection.
    const QString text(300, 'a');
    translator.translate(text, W::LibreTranslate, W::English, W::Auto, W::English);
    QVERIFY(waitForOneFinished(finished));

    const QList<HttpTestRequest> requests = server->requests();
    QCOMPARE(pathsOf(requests), (QStringList {"/detect", "/translate", "/translate", "/translate"}));
    for (const HttpTestRequest &request : requests) {
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("Content-Type"), kFormType);
    }
    QCOMPARE(requests.at(0).body, "&q=" + text.toLatin1() + "&api_key=" + key);
    const QList<int> sizes {120, 120, 60};
    for (int i = 0; i < sizes.size(); ++i)
        QCOMPARE(requests.at(i + 1).body,
                 "&q=" + QByteArray(sizes.at(i), 'a') + "&source=es&target=en&api_key=" + key);

    QCOMPARE(translator.error(), W::NoFailure);
    QCOMPARE(translator.translation(), QStringLiteral("x x x"));
    QCOMPARE(translator.sourceLanguage(), W::Spanish);
    QVERIFY(translator.translationTranslit().isEmpty());
    QVERIFY(translator.translationOptions().isEmpty());
}

void TestLibreEngine::detectedLanguage_data()
{
    QTest::addColumn<W::Language>("source");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<W::TranslationError>("error");
    QTest::addColumn<W::Language>("resultSource");
    QTest::addColumn<QByteArray>("sentSource");

    QTest::newRow("Auto, code the table lacks")
        << W::Auto << QByteArray("zh") << W::UnreadableReply << W::Auto << QByteArray();
    QTest::newRow("Auto, empty answer")
        << W::Auto << QByteArray("") << W::UnreadableReply << W::Auto << QByteArray();
    QTest::newRow("Auto, generic code")
        << W::Auto << QByteArray("zh-TW") << W::NoFailure << W::TraditionalChinese << QByteArray("zh-TW");
    // Detection still runs for a named source, but its answer decides nothing: es comes back, yet
    // fr is sent and French is reported.
    QTest::newRow("named source keeps its language")
        << W::French << QByteArray("es") << W::NoFailure << W::French << QByteArray("fr");
    QTest::newRow("named source ignores an unknown code")
        << W::French << QByteArray("zh") << W::NoFailure << W::French << QByteArray("fr");
}

void TestLibreEngine::detectedLanguage()
{
    QFETCH(W::Language, source);
    QFETCH(QByteArray, answer);
    QFETCH(W::TranslationError, error);
    QFETCH(W::Language, resultSource);
    QFETCH(QByteArray, sentSource);

    server->route(kDetectPath, HttpTestReply::ok(detectReply(answer)));
    server->route(kTranslatePath, HttpTestReply::ok(translateReply("hello")));
    W translator;
    translator.setEngineUrl(W::LibreTranslate, server->url().toString());
    QSignalSpy finished(&translator, &W::finished);
    translator.translate(QStringLiteral("bonjour"), W::LibreTranslate, W::English, source, W::English);
    QVERIFY(waitForOneFinished(finished));

    QCOMPARE(translator.error(), error);
    QCOMPARE(translator.sourceLanguage(), resultSource);
    QCOMPARE(server->requests().first().body, QByteArray("&q=bonjour&api_key="));
    if (error == W::NoFailure) {
        QCOMPARE(pathsOf(server->requests()), (QStringList {"/detect", "/translate"}));
        QCOMPARE(server->requests().at(1).body, "&q=bonjour&source=" + sentSource + "&target=en&api_key=");
        QCOMPARE(translator.translation(), QStringLiteral("hello"));
    } else {
        QCOMPARE(pathsOf(server->requests()), QStringList {"/detect"});
        QCOMPARE(translator.errorString(), QStringLiteral("Error: Unable to parse autodetected language"));
        QVERIFY(translator.translation().isEmpty());
    }
}

void TestLibreEngine::failures_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<int>("requests");

    // The counts are what this server sees: 3 is the detection plus two chunks, the closed port
    // gives 0 because the request goes elsewhere, and the silent case gives 1 because the request
    // arrives but gets no answer.
    QTest::newRow("detection refused") << "detect" << 1;
    QTest::newRow("second chunk refused") << "chunk" << 3;
    QTest::newRow("closed port") << "closed" << 0;
    QTest::newRow("silent instance") << "silent" << 1;
}

// Any reply error ends the flow with the reply's own text, also what earlier chunks gave.
void TestLibreEngine::failures()
{
    QFETCH(QString, failing);
    QFETCH(int, requests);

    QString url = server->url().toString();
    server->route(kDetectPath, HttpTestReply::ok(detectReply("es")));
    server->route(kTranslatePath, HttpTestReply::ok(translateReply("x")));
    W translator;
    if (failing == "detect") {
        // A queued reply is used before the routed one for the same path, so the first detection
        // meets this 400.
        server->enqueue(kDetectPath, HttpTestReply::withStatus(400, R"({"error":"Invalid API key"})"));
    } else if (failing == "chunk") {
        // The first chunk takes this good reply and the second the 500; with the error alone in
        // the queue, the first chunk would fail.
        server->enqueue(kTranslatePath, HttpTestReply::ok(translateReply("x")));
        server->enqueue(kTranslatePath, HttpTestReply::withStatus(500, R"({"error":"oops"})"));
    } else if (failing == "closed") {
        url = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
    } else {
        HttpTestReply silent;
        silent.silent = true;
        server->enqueue(kDetectPath, silent);
        // The idle limit is shortened so that the translator's own timeout ends the request soon.
        translator.setRequestTimings(ShortTimings::translationIdle(500));
    }

    translator.setEngineUrl(W::LibreTranslate, url);
    QSignalSpy finished(&translator, &W::finished);
    // 200 characters split into 120 and 80, which gives the chunk case a second chunk to refuse.
    translator.translate(QString(200, 'a'), W::LibreTranslate, W::English, W::Auto, W::English);
    QVERIFY(waitForOneFinished(finished));

    QCOMPARE(server->requestCount(), requests);
    QCOMPARE(translator.error(), W::TransportFailed);
    QVERIFY(!translator.errorString().isEmpty());
    QVERIFY(!translator.errorString().contains(QLatin1String("oops")));
    QVERIFY(translator.translation().isEmpty());
    QVERIFY(!translator.isRunning());
}

// A detection sends the first chunk only, and nothing else.
void TestLibreEngine::detection()
{
    server->route(kDetectPath, HttpTestReply::ok(detectReply("de")));
    W translator;
    translator.setEngineUrl(W::LibreTranslate, server->url().toString());
    QSignalSpy finished(&translator, &W::finished);
    // The 162 characters exceed one chunk of 120. The cut falls after the full stop, at 61
    // characters, and the space behind it is not sent, so the body holds the sixty a and the stop.
    const QString text = QString(60, 'a') + QStringLiteral(". ") + QString(100, 'b');
    translator.detectLanguage(text, W::LibreTranslate);
    QVERIFY(waitForOneFinished(finished));

    QCOMPARE(pathsOf(server->requests()), QStringList {"/detect"});
    QCOMPARE(server->requests().first().body, "&q=" + text.left(61).toLatin1() + "&api_key=");
    QCOMPARE(translator.error(), W::NoFailure);
    QCOMPARE(translator.sourceLanguage(), W::German);
    QVERIFY(translator.translation().isEmpty());
}

QTEST_GUILESS_MAIN(TestLibreEngine)
#include "tst_libreengine.moc"
