/*
 * Runs WebTranslator's Lingva engine against a local HTTP server and checks the request paths, the
 * parsing of replies and the ends of failed or skipped requests. Languages and text travel in the
 * path of a GET, so much of the work is to show that the text stays a single, correctly encoded
 * segment. Each test points the engine at the server, attaches a spy, starts the call and waits
 * for finished before comparing. Long text goes out as one request per chunk, and the chunk
 * translations are joined by spaces.
 */
#include "translate/webtranslator.h"
#include "tests/support/httptestserver.h"
#include "tests/translate/enginetest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

using W = WebTranslator;

namespace {
// Source, target and text follow this prefix as three segments, so hello from English into Russian
// is /api/v1/en/ru/hello.
const QByteArray kApi = "/api/v1/";

// An answer for "hello" into Russian as an instance gives one: the pronunciation of both
// sides, two groups of other translations and two of definitions, with members the client
// does not read, one list element of the wrong type and one meaning that is no string.
const QByteArray kHelloReply = R"({"translation":"Привет","info":{
    "pronunciation":{"query":"heˈlō","translation":"Privet"},"detectedSource":"en",
    "extraTranslations":[
        {"type":"interjection","list":[{"word":"привет","meanings":["hello!","hi!"],"frequency":3},
                                       {"word":"здравствуйте","meanings":["hello!",7]}]},
        {"type":"noun","list":[{"word":"приветствие","meanings":[]},"odd"]}],
    "definitions":[
        {"type":"exclamation","list":[{"definition":"used as a greeting","example":"hello there, Katie!",
                                       "synonyms":["hi"]}]},
        {"type":"noun","list":[{"definition":"an utterance of hello"}]}],
    "examples":["ignored"],"similar":["hallo"]}})";

// Built through QJsonDocument, so quotes and other special characters in the translation are
// escaped. The result has no info member, which makes it the smallest reply these tests expect to
// succeed.
QByteArray translationReply(const QString &translation)
{
    return QJsonDocument(QJsonObject {{"translation", translation}}).toJson(QJsonDocument::Compact);
}

// The text segment of a request's path, still percent-encoded.
QByteArray textSegment(const HttpTestRequest &request)
{
    // A slash inside the text is encoded as %2F and does not count here, so the last plain slash
    // is the one before the text. Without a slash lastIndexOf gives -1 and the whole path is
    // returned.
    return request.path.mid(request.path.lastIndexOf('/') + 1);
}
} // namespace

class TestLingvaEngine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fullParse_data();
    void fullParse();
    void textInPath_data();
    void textInPath();
    void chunks();
    void failure();
    void baseWithSlash();
    void detection();
    void dotSegmentsNotSent_data();
    void dotSegmentsNotSent();

private:
    // Made anew for each data row; requestCount and requests().first() therefore refer to that row
    // alone.
    std::unique_ptr<HttpTestServer> server;
};

void TestLingvaEngine::init()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    server = std::make_unique<HttpTestServer>();
    QVERIFY(server->listen());
}

void TestLingvaEngine::cleanup()
{
    server.reset();
    QLocale::setDefault(QLocale::c());
}

void TestLingvaEngine::fullParse_data()
{
    QTest::addColumn<bool>("switchesOn");

    // Both rows get the same reply; the switches decide what is kept from it, not whether the
    // request is made or the translation is read.
    QTest::newRow("switches on") << true;
    QTest::newRow("switches off") << false;
}

void TestLingvaEngine::fullParse()
{
    QFETCH(bool, switchesOn);

    server->route(kApi + "en/ru/hello", HttpTestReply::ok(kHelloReply));
    W translator;
    translator.setEngineUrl(W::Lingva, server->url().toString());
    // All three switches are set before translate, so they are in force when the reply is parsed.
    translator.setTranslationTranslitEnabled(switchesOn);
    translator.setTranslationOptionsEnabled(switchesOn);
    translator.setExamplesEnabled(switchesOn);
    QSignalSpy finished(&translator, &W::finished);
    translator.translate(QStringLiteral("hello"), W::Lingva, W::Russian, W::English, W::English);
    QVERIFY(waitForOneFinished(finished));

    QCOMPARE(server->requestCount(), 1);
    QCOMPARE(server->requests().first().method, QByteArray("GET"));
    QCOMPARE(server->requests().first().target, kApi + "en/ru/hello");
    QCOMPARE(translator.error(), W::NoFailure);
    QCOMPARE(translator.translation(), QStringLiteral("Привет"));
    QCOMPARE(translator.sourceLanguage(), W::English);
    // The reply does carry a pronunciation of the query, but it is not passed on, even with the
    // switches on.
    QVERIFY(translator.sourceTranslit().isEmpty());
    QVERIFY(translator.sourceTranscription().isEmpty());
    if (!switchesOn) {
        QVERIFY(translator.translationTranslit().isEmpty());
        QVERIFY(translator.translationOptions().isEmpty());
        QVERIFY(translator.examples().isEmpty());
        return;
    }

    QCOMPARE(translator.translationTranslit(), QStringLiteral("Privet"));
    const auto options = translator.translationOptions();
    QCOMPARE(options.keys(), (QStringList {"interjection", "noun"}));
    QCOMPARE(options.value("interjection").size(), 2);
    QCOMPARE(options.value("interjection").at(0).word, QStringLiteral("привет"));
    QVERIFY(options.value("interjection").at(0).gender.isEmpty());
    QCOMPARE(options.value("interjection").at(0).translations, (QStringList {"hello!", "hi!"}));
    QCOMPARE(options.value("interjection").at(1).word, QStringLiteral("здравствуйте"));
    // The second meaning in the reply is the number 7; it is dropped and the string before it
    // stays.
    QCOMPARE(options.value("interjection").at(1).translations, QStringList {"hello!"});
    QCOMPARE(options.value("noun").size(), 2);
    QCOMPARE(options.value("noun").at(0).word, QStringLiteral("приветствие"));
    QVERIFY(options.value("noun").at(0).translations.isEmpty());
    // The list element "odd" is no object. It still takes a place in the group, as an entry with
    // an empty word, which is why the size above is 2 and not 1.
    QVERIFY(options.value("noun").at(1).word.isEmpty());

    const auto examples = translator.examples();
    QCOMPARE(examples.keys(), (QStringList {"exclamation", "noun"}));
    QCOMPARE(examples.value("exclamation").size(), 1);
    QCOMPARE(examples.value("exclamation").at(0).example, QStringLiteral("hello there, Katie!"));
    QCOMPARE(examples.value("exclamation").at(0).description, QStringLiteral("used as a greeting"));
    QCOMPARE(examples.value("noun").size(), 1);
    // This definition has no example member; the entry is kept for its description, with an empty
    // example.
    QVERIFY(examples.value("noun").at(0).example.isEmpty());
    QCOMPARE(examples.value("noun").at(0).description, QStringLiteral("an utterance of hello"));
}

void TestLingvaEngine::textInPath_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("segment");

    QTest::newRow("plain") << "hello" << QByteArray("hello");
    QTest::newRow("space") << "good day" << QByteArray("good%20day");
    // Each letter is two bytes in UTF-8, and every byte is encoded on its own: м becomes %D0%BC.
    QTest::newRow("Cyrillic") << "мир" << QByteArray("%D0%BC%D0%B8%D1%80");
    // Left plain, the slash would start a new segment, and the question mark or hash would end the
    // path. The percent sign is encoded too, or %e would read as the start of an escape.
    QTest::newRow("delimiters") << "a/b?c#d%e" << QByteArray("a%2Fb%3Fc%23d%25e");
    // With its slashes encoded this is one segment that merely contains dots, so it is sent,
    // unlike a text that is exactly two dots.
    QTest::newRow("climbing inside a segment") << "../../admin" << QByteArray("..%2F..%2Fadmin");
    // Only one or two dots have a special meaning as a path segment; three are ordinary text.
    QTest::newRow("three dots") << "..." << QByteArray("...");
}

// Whatever the text holds, it stays one segment at the end of the path.
void TestLingvaEngine::textInPath()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, segment);

    // Answers whatever path arrives, so a wrongly encoded text shows up in the comparison of the
    // target below and not as an error reply.
    server->setHandler([](const HttpTestRequest &, HttpTestReply *reply) {
        *reply = HttpTestReply::ok(translationReply(QStringLiteral("done")));
        return true;
    });
    W translator;
    translator.setEngineUrl(W::Lingva, server->url().toString());
    QSignalSpy finished(&translator, &W::finished);
    translator.translate(text, W::Lingva, W::English, W::Auto, W::English);
    QVERIFY(waitForOneFinished(finished));

    QCOMPARE(server->requestCount(), 1);
    QCOMPARE(server->requests().first().target, kApi + "auto/en/" + segment);
    QCOMPARE(translator.error(), W::NoFailure);
    QCOMPARE(translator.translation(), QStringLiteral("done"));
}

void TestLingvaEngine::chunks()
{
    const QStringList answers {"one", "two", "three"};
    // The first two chunks have the same path, so the order of the queue decides which gets "one"
    // and which "two". The last chunk is shorter, 12000 - 2 * 5000 = 2000 characters, and has a
    // path of its own.
    for (const QString &answer : answers)
        server->enqueue(kApi + "de/en/" + QByteArray(answer == "three" ? 2000 : 5000, 'a'),
                        HttpTestReply::ok(translationReply(answer)));
    W translator;
    translator.setEngineUrl(W::Lingva, server->url().toString());
    QSignalSpy finished(&translator, &W::finished);
    translator.translate(QString(12000, 'a'), W::Lingva, W::English, W::German, W::English);
    QVERIFY(waitForOneFinished(finished));

    QList<int> sizes;
    for (const HttpTestRequest &request : server->requests())
        sizes.append(textSegment(request).size());
    QCOMPARE(sizes, (QList<int> {5000, 5000, 2000}));
    QCOMPARE(translator.error(), W::NoFailure);
    QCOMPARE(translator.translation(), QStringLiteral("one two three"));
}

// An error reply ends the flow with the reply's own text; its body is not read, and the
// first chunk's translation goes too.
void TestLingvaEngine::failure()
{
    // 5100 characters split into 5000 and 100, and the length of the path tells the two replies
    // apart. The first chunk succeeds with the full reply, so there is a translation to discard
    // when the second fails.
    server->enqueue(kApi + "de/en/" + QByteArray(5000, 'a'), HttpTestReply::ok(kHelloReply));
    server->enqueue(kApi + "de/en/" + QByteArray(100, 'a'),
                    HttpTestReply::withStatus(500, translationReply(QStringLiteral("oops"))));
    W translator;
    translator.setEngineUrl(W::Lingva, server->url().toString());
    QSignalSpy finished(&translator, &W::finished);
    translator.translate(QString(5100, 'a'), W::Lingva, W::English, W::German, W::English);
    QVERIFY(waitForOneFinished(finished));

    QCOMPARE(server->requestCount(), 2);
    QCOMPARE(translator.error(), W::TransportFailed);
    // This wording comes from Qt's message for an HTTP error status, not from the reply's body.
    QVERIFY(translator.errorString().contains(QLatin1String("server replied")));
    QVERIFY(translator.translation().isEmpty());
    QVERIFY(translator.translationTranslit().isEmpty());
    QVERIFY(translator.translationOptions().isEmpty());
    QVERIFY(translator.examples().isEmpty());
}

// The paths are appended as text: a base that ends in a slash gives a double slash in the
// address (on the wire Qt sends one).
void TestLingvaEngine::baseWithSlash()
{
    W translator;
    // No reply is scripted, so the request ends in Not Found. Qt puts the requested address into
    // that message, which lets the test see the double slash: the base's own, then the one that
    // starts /api/v1/.
    const QString base = server->url().toString() + QLatin1Char('/');
    translator.setEngineUrl(W::Lingva, base);
    QSignalSpy finished(&translator, &W::finished);
    translator.translate(QStringLiteral("hello"), W::Lingva, W::Russian, W::English, W::English);
    QVERIFY(waitForOneFinished(finished));

    QCOMPARE(server->requestCount(), 1);
    QCOMPARE(translator.error(), W::TransportFailed);
    QVERIFY2(translator.errorString().contains(base + QLatin1String("/api/v1/en/ru/hello")),
             qPrintable(translator.errorString()));
    QVERIFY(translator.errorString().contains(QLatin1String("Not Found")));
}

// The replies name no language: a detection keeps Auto, and the translation it got.
void TestLingvaEngine::detection()
{
    server->route(kApi + "auto/en/hola", HttpTestReply::ok(translationReply(QStringLiteral("hello"))));
    W translator;
    translator.setEngineUrl(W::Lingva, server->url().toString());
    QSignalSpy finished(&translator, &W::finished);
    // detectLanguage is given no target, yet the path needs one: the request is an ordinary
    // translation from auto into en.
    translator.detectLanguage(QStringLiteral("hola"), W::Lingva);
    QVERIFY(waitForOneFinished(finished));

    QCOMPARE(server->requestCount(), 1);
    QCOMPARE(server->requests().first().method, QByteArray("GET"));
    QCOMPARE(server->requests().first().target, kApi + "auto/en/hola");
    QCOMPARE(translator.error(), W::NoFailure);
    QVERIFY(translator.errorString().isEmpty());
    QCOMPARE(translator.sourceLanguage(), W::Auto);
    QCOMPARE(translator.translation(), QStringLiteral("hello"));
}

void TestLingvaEngine::dotSegmentsNotSent_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("detection");

    QTest::newRow("one dot") << "." << false;
    QTest::newRow("two dots") << ".." << false;
    QTest::newRow("one dot, detection") << "." << true;
    QTest::newRow("two dots, detection") << ".." << true;
}

// Sent, such a segment would take the request to another path of the instance.
void TestLingvaEngine::dotSegmentsNotSent()
{
    QFETCH(QString, text);
    QFETCH(bool, detection);

    // If a request did go out, it would succeed with "wrong", and the checks on the count and the
    // translation would both catch it.
    server->setHandler([](const HttpTestRequest &, HttpTestReply *reply) {
        *reply = HttpTestReply::ok(translationReply(QStringLiteral("wrong")));
        return true;
    });
    W translator;
    translator.setEngineUrl(W::Lingva, server->url().toString());
    QSignalSpy finished(&translator, &W::finished);
    if (detection)
        translator.detectLanguage(text, W::Lingva);
    else
        translator.translate(text, W::Lingva, W::English, W::Auto, W::English);
    QVERIFY(waitForOneFinished(finished));

    QCOMPARE(server->requestCount(), 0);
    QCOMPARE(translator.error(), W::NoFailure);
    // The text comes back as its own translation and counts as success; finished is still emitted,
    // so a caller waiting for it is not left hanging.
    QCOMPARE(translator.translation(), text);
    QCOMPARE(translator.sourceLanguage(), W::Auto);
    QVERIFY(!translator.isRunning());
}

// Supplies a main with a QCoreApplication, enough for the event loop that networking needs,
// without a GUI. The moc include after it is required because the Q_OBJECT class is declared in a
// source file.
QTEST_GUILESS_MAIN(TestLingvaEngine)
#include "tst_lingvaengine.moc"
