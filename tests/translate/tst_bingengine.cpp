/*
 * Drives the Bing side of WebTranslator against a local HTTP server and checks both the requests
 * it sends and the state it ends in. A full flow loads the translator page for the credentials,
 * posts the text piece by piece, and may then ask the dictionary about a single word. The
 * credentials are static and outlive a translator, so init() clears them, and tests that are not
 * about the page fill them in through setCredentials(). Replies have to be set up before a flow
 * starts; the requests are compared after its finished signal.
 */
#include "translate/webtranslator.h"
#include "tests/support/httptestserver.h"
#include "tests/translate/enginetest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

using W = WebTranslator;
// Lets the error enum travel in a QVariant, which a test data column and QFETCH need. The macro
// must stand outside any namespace and before the first use of the type in a column.
Q_DECLARE_METATYPE(WebTranslator::TranslationError)

namespace {
// Paths only: init() points the engine at the test server, so these are the places where the
// replies are registered.
const QByteArray kPagePath = "/translator";
const QByteArray kTranslatePath = "/ttranslatev3";
const QByteArray kLookupPath = "/tlookupv3";
const QByteArray kFormType = "application/x-www-form-urlencoded";
// Expected both for a language code the client does not know and for a reply that is no JSON at
// all, since neither yields a source language.
const QString kUndetected = QStringLiteral("Error: Unable to parse autodetected language");
// Stands in for the service's own words when a refusal has no message or an empty one.
const QString kUnhandled = QStringLiteral("Error: Bing return unhandled network error");

// The translator page as far as the client reads it: the key and the token in the page's
// script, IG in another one, the IID on an element.
const QByteArray kPage =
    "<!DOCTYPE html><html><head><script>_G={Region:\"\",IG:\"A1B2C3D4\",EventID:\"e\"};"
    "</script></head><body><div id=\"rich_tta\" data-iid=\"translator.5023\"></div>"
    "<script>var params_AbusePreventionHelper = [1712345678901,\"TOKEN-abc_123\",3600000];"
    "</script></body></html>";

// Builds a reply for one piece of text: an array with a single result, which holds the detected
// language and one translation. The "to" field stays "ru" even in tests that ask for another
// target. An empty translit leaves the transliteration object out.
QByteArray translateReply(const QString &detected, const QString &text, const QString &translit = QString())
{
    QJsonObject translation {{"text", text}, {"to", "ru"}};
    if (!translit.isEmpty())
        translation.insert("transliteration", QJsonObject {{"text", translit}, {"script", "Latn"}});
    const QJsonObject result {{"detectedLanguage", QJsonObject {{"language", detected}, {"score", 1.0}}},
                              {"translations", QJsonArray {translation}}};
    return QJsonDocument(QJsonArray {result}).toJson(QJsonDocument::Compact);
}

// The entries differ on purpose: upper and mixed case in words and in posTag, only one with a
// normalizedTarget, and back translations that are filled, empty or absent. firstAndSecondUse()
// expects two nouns and one verb from them.
const QByteArray kLookupReply = R"([{"normalizedSource":"hello","displaySource":"hello","translations":[
    {"normalizedTarget":"привет","displayTarget":"Привет","posTag":"NOUN","confidence":0.6,
     "backTranslations":[{"normalizedText":"hello","displayText":"hello"},{"displayText":"Hi"}]},
    {"displayTarget":"ЗДРАВСТВУЙТЕ","posTag":"VERB","backTranslations":[]},
    {"displayTarget":"Алло","posTag":"Noun"}]}])";

// The path is without the query, so the order of requests can be compared without repeating the IG
// and IID values. Tests that care about those look at target.
QStringList pathsOf(const QList<HttpTestRequest> &requests)
{
    QStringList paths;
    for (const HttpTestRequest &request : requests)
        paths.append(QString::fromLatin1(request.path));
    return paths;
}

// The text of a form body, which starts with an ampersand.
QString formText(const HttpTestRequest &request)
{
    // The empty item before the leading ampersand does not disturb the search by name. Full
    // decoding matters where lengths are counted or Cyrillic is compared, as an encoded character
    // takes several bytes in the body.
    return QUrlQuery(QString::fromLatin1(request.body)).queryItemValue("text", QUrl::FullyDecoded);
}
} // namespace

class TestBingEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstAndSecondUse();
    void credentialFailures_data();
    void credentialFailures();
    void translateFailures_data();
    void translateFailures();
    void resultArrayIsNoRefusal();
    void chunksAndTransliteration();
    void lookupSent_data();
    void lookupSent();
    void lookupFailure();
    void detection();

private:
    // The credentials a page gave earlier in the run.
    static void setCredentials();

    // New for each test, so its request list starts empty and the counts and positions in the
    // tests hold.
    std::unique_ptr<HttpTestServer> server;
};

void TestBingEngine::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("ZEL Launcher"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.5.5.1"));
}

void TestBingEngine::init()
{
    // Every test starts as the first Bing use of the process.
    W::s_bingKey.clear();
    W::s_bingToken.clear();
    W::s_bingIg.clear();
    W::s_bingIid.clear();
    // A fixed default locale keeps the tests independent of the language settings of the machine
    // they run on.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    server = std::make_unique<HttpTestServer>();
    QVERIFY(server->listen());
    // The endpoint base is static like the credentials, so it must be set for each new server and
    // cleared again in cleanup().
    W::setEndpointBase(W::BingWeb, server->url());
}

void TestBingEngine::cleanup()
{
    // Runs after a failed test too. The base is cleared so that the address of a server that no
    // longer exists does not carry over.
    server.reset();
    W::setEndpointBase(W::BingWeb, QUrl());
    QLocale::setDefault(QLocale::c());
}

// With a key and a token present the client skips the page, so a test that calls this sees the
// translate request as the first one.
void TestBingEngine::setCredentials()
{
    W::s_bingKey = "key1";
    W::s_bingToken = "token1";
    W::s_bingIg = QStringLiteral("IG1");
    W::s_bingIid = QStringLiteral("IID1");
}

// Follows one complete flow request by request, then starts a second translator to show that the
// credentials belong to the process and not to the object.
void TestBingEngine::firstAndSecondUse()
{
    server->route(kPagePath, HttpTestReply::ok(kPage, "text/html"));
    server->route(kTranslatePath, HttpTestReply::ok(translateReply("en", "Привет", "Privet")));
    server->route(kLookupPath, HttpTestReply::ok(kLookupReply));

    W translator;
    QSignalSpy finished(&translator, &W::finished);
    // The arguments are the text, the engine, the target, the source and the language of the user
    // interface. Auto as source makes the service detect it.
    translator.translate(QStringLiteral("Hello"), W::Bing, W::Russian, W::Auto, W::English);
    QVERIFY(waitForOneFinished(finished));

    const QList<HttpTestRequest> requests = server->requests();
    // "Hello" is a single word and the options are left on, so a dictionary request follows the
    // translation.
    QCOMPARE(pathsOf(requests), (QStringList {"/translator", "/ttranslatev3", "/tlookupv3"}));
    QCOMPARE(requests.at(0).method, QByteArray("GET"));
    QCOMPARE(requests.at(0).target, kPagePath);

    const HttpTestRequest translate = requests.at(1);
    QCOMPARE(translate.method, QByteArray("POST"));
    // IG and IID from the page go into the query, while the key and the token go into the body.
    QCOMPARE(translate.target, kTranslatePath + "?IG=A1B2C3D4&IID=translator.5023");
    // The page's array is [1712345678901,"TOKEN-abc_123",3600000]: its first item is sent as key
    // and its second as token. The third appears nowhere in the request.
    QCOMPARE(translate.body,
             QByteArray("&text=Hello&fromLang=auto-detect&to=ru&token=TOKEN-abc_123&key=1712345678901"));
    QCOMPARE(translate.header("Content-Type"), kFormType);
    QCOMPARE(translate.header("User-Agent"), QByteArray("ZEL Launcher/1.5.5.1"));

    const HttpTestRequest lookup = requests.at(2);
    QCOMPARE(lookup.method, QByteArray("POST"));
    QCOMPARE(lookup.target, kLookupPath);
    // The translation was asked for with auto-detect, but the lookup names English. That comes
    // from the first reply, so the lookup cannot be sent before that reply has been read.
    QCOMPARE(lookup.body, QByteArray("&text=Hello&from=en&to=ru"));
    QCOMPARE(lookup.header("Content-Type"), kFormType);

    QCOMPARE(translator.error(), W::NoFailure);
    QCOMPARE(translator.translation(), QStringLiteral("Привет"));
    QCOMPARE(translator.translationTranslit(), QStringLiteral("Privet"));
    QCOMPARE(translator.sourceLanguage(), W::English);
    QVERIFY(translator.sourceTranslit().isEmpty());
    QVERIFY(translator.sourceTranscription().isEmpty());
    QVERIFY(translator.examples().isEmpty());
    const auto options = translator.translationOptions();
    // The parts of speech are lowercased to form the keys, so "NOUN" and "Noun" end up in one
    // list.
    QCOMPARE(options.keys(), (QStringList {"noun", "verb"}));
    QCOMPARE(options.value("noun").size(), 2);
    QCOMPARE(options.value("noun").at(0).word, QStringLiteral("привет"));
    QVERIFY(options.value("noun").at(0).gender.isEmpty());
    // Back translations keep their case, as "Hi" shows, while the words themselves are lowercased:
    // "Алло" becomes "алло" in the next check.
    QCOMPARE(options.value("noun").at(0).translations, (QStringList {"hello", "Hi"}));
    QCOMPARE(options.value("noun").at(1).word, QStringLiteral("алло"));
    // An entry without backTranslations is kept, with an empty list.
    QVERIFY(options.value("noun").at(1).translations.isEmpty());
    QCOMPARE(options.value("verb").at(0).word, QStringLiteral("здравствуйте"));

    // What the page gave must remain in the static members, since the second translator below
    // depends on it.
    QCOMPARE(W::s_bingKey, QByteArray("1712345678901"));
    QCOMPARE(W::s_bingToken, QByteArray("TOKEN-abc_123"));
    QCOMPARE(W::s_bingIg, QStringLiteral("A1B2C3D4"));
    QCOMPARE(W::s_bingIid, QStringLiteral("translator.5023"));

    // Another translator of the same run reuses what the page gave.
    W second;
    QSignalSpy secondFinished(&second, &W::finished);
    // Two words, so no lookup follows although the options are on, and a given source, so fromLang
    // is "en" from the start.
    second.translate(QStringLiteral("Good morning"), W::Bing, W::Russian, W::English, W::English);
    QVERIFY(waitForOneFinished(secondFinished));
    // The first three requests belong to the flow above. The only new one goes straight to the
    // translation, without loading the page.
    QCOMPARE(pathsOf(server->requests().mid(3)), QStringList {"/ttranslatev3"});
    QCOMPARE(server->requests().at(3).target, translate.target);
    QCOMPARE(server->requests().at(3).body,
             QByteArray("&text=Good%20morning&fromLang=en&to=ru&token=TOKEN-abc_123&key=1712345678901"));
    QCOMPARE(second.error(), W::NoFailure);
}

// Each row gives a page that cannot be fully read, the message it causes and the key that remains.
// The last two columns describe a second attempt: the paths it requests and the target of its last
// request.
void TestBingEngine::credentialFailures_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QStringList>("nextFlow");
    QTest::addColumn<QByteArray>("nextTarget");

    // The second attempt when the key or the token is still missing: the page is loaded again, now
    // a good one, and its IG and IID appear in the target.
    const QStringList again {"/translator", "/ttranslatev3"};
    const QByteArray fromPage = kTranslatePath + "?IG=A1B2C3D4&IID=translator.5023";
    // IG, IID and an array are all there, but without the name params_AbusePreventionHelper the
    // array is not accepted as the credentials.
    QTest::newRow("no marker") << QByteArray("<html>IG:\"A\" data-iid=\"B\" params = [1,\"t\"]</html>")
                               << "Error: Unable to find Bing credentials in web version." << QByteArray()
                               << again << fromPage;
    // The key is read up to the comma. "[1234]" has none, so no key is stored even though the
    // number is there.
    QTest::newRow("no comma") << QByteArray(
        "IG:\"A\" data-iid=\"B\" var params_AbusePreventionHelper = [1234];")
                              << "Error: Unable to extract Bing key from web version." << QByteArray()
                              << again << fromPage;
    // The key is stored before the token is looked for, so "1234" remains after the failure. The
    // missing token alone is enough to have the page loaded again.
    QTest::newRow("no closing quote on the token")
        << QByteArray("IG:\"A\" data-iid=\"B\" var params_AbusePreventionHelper = [1234,\"tok];")
        << "Error: Unable to extract Bing token from web version." << QByteArray("1234") << again << fromPage;
    QTest::newRow("comma at the end")
        << QByteArray("var params_AbusePreventionHelper = [1234,")
        << "Error: Unable to extract Bing token from web version." << QByteArray("1234") << again << fromPage;
    // The key and the token are complete, so the next attempt does not load the page and sends an
    // empty IG. The IID is empty too, although the page has one: reading stops at the missing IG.
    QTest::newRow("IG missing") << QByteArray(
        "data-iid=\"B\" var params_AbusePreventionHelper = [1234,\"tok\"];")
                                << "Error: Unable to extract additional Bing information from web version."
                                << QByteArray("1234") << QStringList {"/ttranslatev3"}
                                << kTranslatePath + "?IG=&IID=";
    // Here IG was read before the failure, so "A" is sent with an empty IID. The page is not
    // loaded again in this case either.
    QTest::newRow("IID without closing quote")
        << QByteArray("IG:\"A\" var params_AbusePreventionHelper = [1234,\"tok\"]; data-iid=\"B")
        << "Error: Unable to extract additional Bing information from web version." << QByteArray("1234")
        << QStringList {"/ttranslatev3"} << kTranslatePath + "?IG=A&IID=";
}

// A page the client cannot read ends the flow; what it did read stays, and the page is
// loaded again only while the key or the token is missing.
void TestBingEngine::credentialFailures()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, message);
    QFETCH(QByteArray, key);
    QFETCH(QStringList, nextFlow);
    QFETCH(QByteArray, nextTarget);

    // The queued reply answers the first request for the page and the routed one answers later
    // requests, so the broken page is served exactly once.
    server->enqueue(kPagePath, HttpTestReply::ok(page, "text/html"));
    server->route(kPagePath, HttpTestReply::ok(kPage, "text/html"));
    server->route(kTranslatePath, HttpTestReply::ok(translateReply("en", "Привет")));

    W translator;
    // "Hello" is a single word and would otherwise add a dictionary request to the path lists
    // compared below.
    translator.setTranslationOptionsEnabled(false);
    QSignalSpy finished(&translator, &W::finished);
    translator.translate(QStringLiteral("Hello"), W::Bing, W::Russian, W::Auto, W::English);
    QVERIFY(waitForOneFinished(finished));
    // Without usable credentials no text may be sent, so the page is the only request.
    QCOMPARE(pathsOf(server->requests()), QStringList {"/translator"});
    QCOMPARE(translator.error(), W::UnreadableReply);
    QCOMPARE(translator.errorString(), message);
    QVERIFY(translator.translation().isEmpty());
    QCOMPARE(W::s_bingKey, key);

    translator.translate(QStringLiteral("Hello"), W::Bing, W::Russian, W::Auto, W::English);
    // waitForOneFinished() does not fit a second flow: the spy already holds one signal, so it
    // would not wait. The total is awaited instead.
    QVERIFY(waitUntil([&] { return finished.count() == 2; }, 20000));
    runDueEvents();
    // No network reply may be left as a child of the translator once its flows have ended.
    QVERIFY(translator.findChildren<QNetworkReply *>().isEmpty());
    QCOMPARE(finished.count(), 2);
    const QList<HttpTestRequest> next = server->requests().mid(1);
    QCOMPARE(pathsOf(next), nextFlow);
    QCOMPARE(translator.error(), W::NoFailure);
    QCOMPARE(translator.translation(), QStringLiteral("Привет"));
    QCOMPARE(next.last().target, nextTarget);
    // Only the rows that skip the page keep the key and the token of the broken page, and the body
    // must carry exactly those. In the other rows both come from the page loaded second.
    if (nextFlow.size() == 1)
        QCOMPARE(next.last().body, QByteArray("&text=Hello&fromLang=auto-detect&to=ru&token=tok&key=1234"));
}

// An empty message marks the transport failure, whose text comes from Qt and is checked only in
// part.
void TestBingEngine::translateFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<W::TranslationError>("error");
    QTest::addColumn<QString>("message");

    // A refusal arrives with HTTP status 200. It is recognised by the JSON object at the top
    // level, where a result would be an array.
    QTest::newRow("refusal with message")
        << 200 << QByteArray(R"({"statusCode":400,"errorMessage":"The request is not valid."})")
        << W::ServiceRefused << "The request is not valid.";
    QTest::newRow("refusal without message")
        << 200 << QByteArray(R"({"statusCode":429})") << W::ServiceRefused << kUnhandled;
    QTest::newRow("refusal with empty message")
        << 200 << QByteArray(R"({"statusCode":205,"errorMessage":""})") << W::ServiceRefused << kUnhandled;
    // With an HTTP error the status decides: the "bad" in the body is not reported, and the error
    // is a transport failure and not a refusal.
    QTest::newRow("HTTP 400") << 400 << QByteArray(R"({"statusCode":400,"errorMessage":"bad"})")
                              << W::TransportFailed << "";
    // The reply holds a usable text, but an unknown language code makes the whole reply unreadable
    // and the text is dropped.
    QTest::newRow("unknown detected language")
        << 200 << translateReply("xx", "Привет") << W::UnreadableReply << kUndetected;
    QTest::newRow("no JSON") << 200 << QByteArray("<html></html>") << W::UnreadableReply << kUndetected;
}

void TestBingEngine::translateFailures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(W::TranslationError, error);
    QFETCH(QString, message);

    setCredentials();
    HttpTestReply reply = HttpTestReply::withStatus(status, body);
    reply.header("Content-Type", "application/json");
    server->route(kTranslatePath, reply);
    // The dictionary would answer, so its absence from the list of paths below shows that a failed
    // translation ends the flow before the lookup.
    server->route(kLookupPath, HttpTestReply::ok(kLookupReply));

    W translator;
    QSignalSpy finished(&translator, &W::finished);
    translator.translate(QStringLiteral("Hello"), W::Bing, W::Russian, W::Auto, W::English);
    QVERIFY(waitForOneFinished(finished));

    QCOMPARE(pathsOf(server->requests()), QStringList {"/ttranslatev3"});
    QCOMPARE(translator.error(), error);
    // "server replied" is part of the text Qt gives for an HTTP error. The rest of that text
    // depends on the address, which changes with the test server.
    if (message.isEmpty())
        QVERIFY(translator.errorString().contains(QLatin1String("server replied")));
    else
        QCOMPARE(translator.errorString(), message);
    QVERIFY(translator.translation().isEmpty());
    QVERIFY(translator.translationOptions().isEmpty());
    // The source stays as requested: a failed reply must not leave a detected language behind.
    QCOMPARE(translator.sourceLanguage(), W::Auto);
    QVERIFY(!translator.isRunning());
    // A refusal does not refresh the credentials.
    QCOMPARE(W::s_bingKey, QByteArray("key1"));
}

// A result whose object happens to hold "statusCode" is still a result.
void TestBingEngine::resultArrayIsNoRefusal()
{
    setCredentials();
    // Inside an array "statusCode" has no special meaning. The same field in a top-level object is
    // a refusal, as the rows of translateFailures_data() show.
    server->route(kTranslatePath,
                  HttpTestReply::ok(R"([{"statusCode":400,"detectedLanguage":{"language":"de"},
                                                      "translations":[{"text":"Hallo"}]}])"));
    W translator;
    translator.setTranslationOptionsEnabled(false);
    QSignalSpy finished(&translator, &W::finished);
    translator.translate(QStringLiteral("Hallo"), W::Bing, W::English, W::Auto, W::English);
    QVERIFY(waitForOneFinished(finished));

    QCOMPARE(translator.error(), W::NoFailure);
    QCOMPARE(translator.translation(), QStringLiteral("Hallo"));
    QVERIFY(translator.translationTranslit().isEmpty());
    QCOMPARE(translator.sourceLanguage(), W::German);
}

// A long text goes out in several requests, one after another, and their results are put together
// again.
void TestBingEngine::chunksAndTransliteration()
{
    setCredentials();
    // The queued replies are used up in order, so the order of the words in the result shows
    // whether the pieces were joined correctly.
    server->enqueue(kTranslatePath, HttpTestReply::ok(translateReply("en", "один", "odin")));
    server->enqueue(kTranslatePath, HttpTestReply::ok(translateReply("en", "два", "dva")));
    server->enqueue(kTranslatePath, HttpTestReply::ok(translateReply("en", "три", "tri")));

    W translator;
    // Bing sends the transliteration along with the translation, so it is still filled in with
    // this setting off, as the last check shows.
    translator.setTranslationTranslitEnabled(false);
    translator.setTranslationOptionsEnabled(false);
    QSignalSpy finished(&translator, &W::finished);
    // A text without blanks or full stops offers no natural place to cut, so its pieces have the
    // greatest length.
    translator.translate(QString(1100, 'a'), W::Bing, W::Russian, W::Auto, W::English);
    QVERIFY(waitForOneFinished(finished));

    const QList<HttpTestRequest> requests = server->requests();
    QCOMPARE(requests.size(), 3);
    QList<int> sizes;
    for (const HttpTestRequest &request : requests)
        sizes.append(formText(request).size());
    // 502 + 502 + 96 = 1100: nothing is lost or sent twice at the cuts.
    QCOMPARE(sizes, (QList<int> {502, 502, 96}));
    // The first reply named the source language.
    QVERIFY(requests.at(0).body.contains("&fromLang=auto-detect&"));
    QVERIFY(requests.at(1).body.contains("&fromLang=en&"));
    QCOMPARE(translator.error(), W::NoFailure);
    // The pieces are joined with a single space, and so are the transliterations.
    QCOMPARE(translator.translation(), QStringLiteral("один два три"));
    QCOMPARE(translator.translationTranslit(), QStringLiteral("odin dva tri"));
}

// A lookup needs three things at once: the options switched on, a text without blanks or tabs, and
// a language pair the dictionary covers. Each row without a lookup breaks just one of them.
void TestBingEngine::lookupSent_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<W::Language>("source");
    QTest::addColumn<W::Language>("target");
    QTest::addColumn<bool>("options");
    QTest::addColumn<bool>("lookup");

    QTest::newRow("single word") << "Hello" << W::English << W::Russian << true << true;
    QTest::newRow("into English") << "Привет" << W::Russian << W::English << true << true;
    QTest::newRow("two words") << "Hello there" << W::English << W::Russian << true << false;
    QTest::newRow("tab") << "Hello\tthere" << W::English << W::Russian << true << false;
    // The covered pairs in these rows have English on one side. German to Russian does not, so
    // only the translation is requested.
    QTest::newRow("pair without dictionary") << "Hallo" << W::German << W::Russian << true << false;
    QTest::newRow("options off") << "Hello" << W::English << W::Russian << false << false;
}

void TestBingEngine::lookupSent()
{
    QFETCH(QString, text);
    QFETCH(W::Language, source);
    QFETCH(W::Language, target);
    QFETCH(bool, options);
    QFETCH(bool, lookup);

    setCredentials();
    // The reply names English for all rows, even for the Russian text. The source is given in each
    // row, so nothing here depends on detection.
    server->route(kTranslatePath, HttpTestReply::ok(translateReply("en", "done")));
    server->route(kLookupPath, HttpTestReply::ok(kLookupReply));
    W translator;
    translator.setTranslationOptionsEnabled(options);
    QSignalSpy finished(&translator, &W::finished);
    translator.translate(text, W::Bing, target, source, W::English);
    QVERIFY(waitForOneFinished(finished));

    QCOMPARE(translator.error(), W::NoFailure);
    QCOMPARE(translator.translation(), QStringLiteral("done"));
    QCOMPARE(server->requestsTo(kLookupPath).size(), lookup ? 1 : 0);
    // The options come only from the dictionary, so they are empty exactly when no lookup was
    // sent.
    QCOMPARE(translator.translationOptions().isEmpty(), !lookup);
    if (lookup)
        QCOMPARE(formText(server->requestsTo(kLookupPath).first()), text);
}

// The translation itself succeeds here and only the lookup fails. That still fails the whole flow:
// the finished text is cleared, while the language detected by the first reply is kept.
void TestBingEngine::lookupFailure()
{
    setCredentials();
    server->route(kTranslatePath, HttpTestReply::ok(translateReply("en", "Привет")));
    server->route(kLookupPath, HttpTestReply::withStatus(500));
    W translator;
    QSignalSpy finished(&translator, &W::finished);
    translator.translate(QStringLiteral("Hello"), W::Bing, W::Russian, W::Auto, W::English);
    QVERIFY(waitForOneFinished(finished));

    QCOMPARE(server->requestCount(), 2);
    QCOMPARE(translator.error(), W::TransportFailed);
    QVERIFY(translator.translation().isEmpty());
    QCOMPARE(translator.sourceLanguage(), W::English);
}

void TestBingEngine::detection()
{
    server->route(kPagePath, HttpTestReply::ok(kPage, "text/html"));
    // The reply brings a text and a transliteration, so the empty results checked below show that
    // a detection discards them.
    server->route(kTranslatePath, HttpTestReply::ok(translateReply("de", "Hello world", "x")));

    W translator;
    QSignalSpy finished(&translator, &W::finished);
    // 400 letters, a full stop and a blank, then 400 more: 802 characters, too long for one piece,
    // with a sentence end to cut at.
    const QString text = QString(400, 'a') + QStringLiteral(". ") + QString(400, 'b');
    translator.detectLanguage(text, W::Bing);
    QVERIFY(waitForOneFinished(finished));

    QCOMPARE(pathsOf(server->requests()), (QStringList {"/translator", "/ttranslatev3"}));
    const HttpTestRequest translate = server->requests().at(1);
    // The piece ends right after the full stop, 400 + 1 = 401 characters. The rest is never sent,
    // as the first piece is enough to name the language.
    QCOMPARE(formText(translate), text.left(401));
    // A detection uses the ordinary translate request with English as the target, so it needs the
    // same credentials as a translation.
    QVERIFY(translate.body.endsWith("&fromLang=auto-detect&to=en&token=TOKEN-abc_123&key=1712345678901"));
    QCOMPARE(translator.error(), W::NoFailure);
    QCOMPARE(translator.sourceLanguage(), W::German);
    QVERIFY(translator.translation().isEmpty());
    QVERIFY(translator.translationTranslit().isEmpty());

    // Once the page has been read, a detection sends the translate request only.
    translator.detectLanguage(QStringLiteral("Hallo"), W::Bing);
    // The spy still holds the signal of the first detection, so the second one is complete at a
    // count of two.
    QVERIFY(waitUntil([&] { return finished.count() == 2; }, 20000));
    QCOMPARE(pathsOf(server->requests().mid(2)), QStringList {"/ttranslatev3"});
    QCOMPARE(translator.sourceLanguage(), W::German);
}

// Networking and signals need only a QCoreApplication. The moc file below belongs to the test
// class, which is declared in this source file.
QTEST_GUILESS_MAIN(TestBingEngine)
#include "tst_bingengine.moc"
