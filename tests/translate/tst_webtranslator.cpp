/*
 * Exercises WebTranslator's static text helpers, JSON records, argument checks and reply size cap
 * without calling a real service. A slot ending in _data fills a table, and the slot of the same
 * name runs once per row and fetches its columns. The tests that run a flow against a server first
 * point the static endpoint bases at a local HttpTestServer, then start the flow and count the
 * finished signals. Those bases and the default locale are shared by the whole process, so
 * cleanup() puts them back after each test or row.
 */
#include "translate/webtranslator.h"
#include "tests/support/eventwait.h"
#include "tests/support/httptestserver.h"
#include "tests/support/processmemory.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using W = WebTranslator;

namespace {
// The order matters: endpointSeam() collects the hosts in this order and takes the first as
// GoogleWeb's and the last as BingWeb's. An endpoint left out here would keep its real host while
// the server tests run.
const W::Endpoint kEndpoints[] = {W::GoogleWeb, W::YandexTranslate, W::YandexDictionary, W::YandexSpeech,
                                  W::BingWeb};

// The chunks a text is cut into, as the flow cuts it.
QStringList chunks(QString text, int limit)
{
    QStringList parts;
    // Ends because getSplitIndex() gives at least 1, even for limit 0, as the "limit zero" row
    // checks. An index of 0 would remove nothing and loop forever.
    while (!text.isEmpty()) {
        const int cut = W::getSplitIndex(text, limit);
        // The index may lie past the end of the text: "three" with limit 8 gives 8. left() and
        // remove() both stop at the end, so the last chunk is simply the rest.
        parts.append(text.left(cut));
        text.remove(0, cut);
    }
    return parts;
}
} // namespace

class TestWebTranslator : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void recordsToJson();
    void freshTranslator();
    void splitIndex_data();
    void splitIndex();
    void chunksOfText_data();
    void chunksOfText();
    void spaceBetweenParts_data();
    void spaceBetweenParts();
    void containsSpace_data();
    void containsSpace();
    void badArguments_data();
    void badArguments();
    void engineSettingsKeepTheirEngine();
    void yandexClientId();
    void endpointSeam();
    void endlessReply_data();
    void endlessReply();
};

void TestWebTranslator::cleanup()
{
    // A failing check returns from its test at once, so restoring state here rather than at the
    // end of a test keeps one failure from spoiling the next. The C locale is set instead of the
    // system's, which makes later tests independent of the machine's language.
    QLocale::setDefault(QLocale::c());
    for (W::Endpoint endpoint : kEndpoints)
        W::setEndpointBase(endpoint, QUrl());
}

void TestWebTranslator::recordsToJson()
{
    // A record without gender and translations must still write both keys, as "" and [], so that
    // readers of the JSON find the same shape each time.
    const TranslationOption bare {QStringLiteral("hello"), QString(), {}};
    const QJsonObject bareJson = bare.toJson();
    // QJsonObject::keys() is sorted, so the expected list is alphabetical whatever the order of
    // insertion.
    QCOMPARE(bareJson.keys(), (QStringList {"gender", "translations", "word"}));
    QCOMPARE(bareJson.value("word"), QJsonValue("hello"));
    // The type is checked apart from the value because toString() also returns an empty string for
    // a null or missing entry.
    QVERIFY(bareJson.value("gender").isString());
    QCOMPARE(bareJson.value("gender").toString(), QString());
    QVERIFY(bareJson.value("translations").isArray());
    QVERIFY(bareJson.value("translations").toArray().isEmpty());

    const TranslationOption full {QStringLiteral("Welt"),
                                  QStringLiteral("feminine"),
                                  {QStringLiteral("world"), QStringLiteral("earth")}};
    QCOMPARE(full.toJson().value("gender"), QJsonValue("feminine"));
    QCOMPARE(full.toJson().value("translations").toArray(), (QJsonArray {"world", "earth"}));

    // The first member is written as "example" and the second as "description". Two different
    // texts are used so that swapping them would be noticed.
    const TranslationExample example {QStringLiteral("a small world"), QStringLiteral("eine kleine Welt")};
    const QJsonObject exampleJson = example.toJson();
    QCOMPARE(exampleJson.keys(), (QStringList {"description", "example"}));
    QCOMPARE(exampleJson.value("example"), QJsonValue("a small world"));
    QCOMPARE(exampleJson.value("description"), QJsonValue("eine kleine Welt"));
    // Even a default-constructed record writes a string and not null.
    QVERIFY(TranslationExample().toJson().value("description").isString());
}

void TestWebTranslator::freshTranslator()
{
    // No flow has been started, so this pins down the defaults: idle, no failure, no languages,
    // and the five optional outputs switched on.
    W translator;
    QVERIFY(!translator.isRunning());
    QCOMPARE(translator.error(), W::NoFailure);
    QVERIFY(translator.errorString().isEmpty());
    QCOMPARE(translator.sourceLanguage(), W::NoLanguage);
    QCOMPARE(translator.translationLanguage(), W::NoLanguage);
    QVERIFY(translator.sourceLanguageName().isEmpty());
    QVERIFY(translator.translationOptions().isEmpty());
    QVERIFY(translator.examples().isEmpty());
    QVERIFY(translator.isSourceTranslitEnabled());
    QVERIFY(translator.isTranslationTranslitEnabled());
    QVERIFY(translator.isSourceTranscriptionEnabled());
    QVERIFY(translator.isTranslationOptionsEnabled());
    QVERIFY(translator.isExamplesEnabled());

    const QJsonDocument document = translator.toJson();
    QVERIFY(document.isObject());
    const QJsonObject root = document.object();
    // A translator without a result still writes the full set of seven keys, the texts as empty
    // strings and the two collections as empty objects.
    QCOMPARE(root.keys(),
             (QStringList {"examples", "source", "sourceTranscription", "sourceTranslit", "translation",
                           "translationOptions", "translationTranslit"}));
    for (const QString key :
         {"source", "sourceTranscription", "sourceTranslit", "translation", "translationTranslit"}) {
        QVERIFY2(root.value(key).isString(), qPrintable(key));
        QVERIFY2(root.value(key).toString().isEmpty(), qPrintable(key));
    }
    // An absent key would give an undefined value here, which differs from an empty object.
    QCOMPARE(root.value("examples"), QJsonValue(QJsonObject()));
    QCOMPARE(root.value("translationOptions"), QJsonValue(QJsonObject()));

    // Two switches are turned off and a third is read back, which shows that they don't share one
    // flag.
    translator.setSourceTranslitEnabled(false);
    translator.setExamplesEnabled(false);
    QVERIFY(!translator.isSourceTranslitEnabled());
    QVERIFY(!translator.isExamplesEnabled());
    QVERIFY(translator.isTranslationTranslitEnabled());
}

// The index is the number of UTF-16 units in the first part, with the break character counted in
// it. Breaks rank by kind before position: period followed by space, then space, line feed and
// no-break space, and last a hard cut at the limit. After a period the cut falls before the space,
// which then opens the next part.
void TestWebTranslator::splitIndex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("index");

    QTest::newRow("after the period") << "One. Two three" << 8 << 4;
    QTest::newRow("after the space") << " Two three" << 8 << 5;
    // With the text shorter than the limit the result is the limit itself, 8, and not the length
    // 5. Callers must allow for an index past the end.
    QTest::newRow("the rest fits") << "three" << 8 << 8;
    // The first 10 units hold spaces at 6 and 9, yet the period at 2 followed by a space wins, so
    // the index is 2 + 1 = 3.
    QTest::newRow("period-space beats a nearer space") << "Ab. cd ef gh" << 10 << 3;
    QTest::newRow("period at the limit") << "abcd. fgh" << 5 << 5;
    QTest::newRow("period without space") << "ab.cdefghij" << 8 << 8;
    // The line feed at 5 would allow a longer part of 6 units, but the space at 2 ranks higher and
    // gives 3.
    QTest::newRow("space beats a nearer line feed") << "ab cd\nef gh" << 8 << 3;
    QTest::newRow("line feed") << "abc\ndefghij" << 8 << 4;
    QTest::newRow("line feed beats a nearer no-break space")
        << QString::fromUtf8("a\nb\u00a0cdefgh") << 6 << 2;
    QTest::newRow("no-break space") << QString::fromUtf8("abc\u00a0defghij") << 8 << 4;
    QTest::newRow("tab is no break") << "abc\tdefghij" << 8 << 8;
    // A text exactly as long as the limit is still cut at its space: 9 units with the space at 4
    // give 5, so it makes two parts.
    QTest::newRow("exactly the limit is searched") << "abcd efgh" << 9 << 5;
    QTest::newRow("exactly the limit without break") << "abcdefghi" << 9 << 9;
    // The space sits at index 8, the first unit outside the limit, so the cut is a hard one.
    QTest::newRow("break after the limit is not seen") << "abcdefgh ij" << 8 << 8;
    QTest::newRow("hard cut") << "abcdefghij" << 4 << 4;
    // The emoji takes units 3 and 4, so a cut at 4 would separate its two halves. The index steps
    // back to 3, while a limit of 5 in the next row already falls behind the pair.
    QTest::newRow("surrogate pair at the cut") << QString::fromUtf8("abc\U0001F600def") << 4 << 3;
    QTest::newRow("surrogate pair before the cut") << QString::fromUtf8("abc\U0001F600def") << 5 << 5;
    // Here stepping back would give 0 and chunks() would never end, so progress comes before
    // keeping the pair whole.
    QTest::newRow("surrogate pair at a cut of one") << QString::fromUtf8("\U0001F600") << 1 << 1;
    QTest::newRow("space first") << " abcdefgh" << 4 << 1;
    QTest::newRow("empty text") << "" << 5 << 5;
    QTest::newRow("limit zero") << "abc" << 0 << 1;
}

void TestWebTranslator::splitIndex()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(int, index);
    QCOMPARE(W::getSplitIndex(text, limit), index);
}

void TestWebTranslator::chunksOfText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("parts");

    // The first cut is 4 and leaves " Two three". Its last space within 8 units is at 4, so the
    // cut is 5 and leaves "three", which fits. The spaces stay in the parts, so joining them gives
    // the text back.
    QTest::newRow("sentence and words") << "One. Two three" << 8 << QStringList {"One.", " Two ", "three"};
    // An emoji is two units, so a limit of 3 lands inside the second one and steps back to 2. The
    // result is one emoji per part.
    QTest::newRow("emoji never split")
        << QString::fromUtf8("\U0001F600\U0001F600\U0001F600") << 3
        << QStringList {QString::fromUtf8("\U0001F600"), QString::fromUtf8("\U0001F600"),
                        QString::fromUtf8("\U0001F600")};
    QTest::newRow("hard cuts") << QString(12000, 'x') << 5000
                               << QStringList {QString(5000, 'x'), QString(5000, 'x'), QString(2000, 'x')};
    QTest::newRow("whole") << "short" << 5000 << QStringList {"short"};
}

void TestWebTranslator::chunksOfText()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QStringList, parts);
    QCOMPARE(chunks(text, limit), parts);
}

// A space is added where a non-empty text doesn't end in white space yet. An empty text stays
// empty, which keeps a joined text from starting with a space.
void TestWebTranslator::spaceBetweenParts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("joined");

    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("period") << "A."
                            << "A. ";
    QTest::newRow("line feed") << "A.\n"
                               << "A.\n";
    QTest::newRow("space") << "A "
                           << "A ";
    // A no-break space and a line separator count as white space too, so neither gets a second
    // space behind it.
    QTest::newRow("no-break space") << QString::fromUtf8("A\u00a0") << QString::fromUtf8("A\u00a0");
    QTest::newRow("line separator") << QString::fromUtf8("A\u2028") << QString::fromUtf8("A\u2028");
}

void TestWebTranslator::spaceBetweenParts()
{
    QFETCH(QString, text);
    QFETCH(QString, joined);
    // The helper changes its argument in place, so the fetched copy is itself the result.
    W::addSpaceBetweenParts(text);
    QCOMPARE(text, joined);
}

void TestWebTranslator::containsSpace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("contains");

    QTest::newRow("word") << "word" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("space") << "two words" << true;
    QTest::newRow("tab") << "a\tb" << true;
    // U+0085 is a control character and still counts as a space, whereas U+200B in the last row
    // has a space's name but is not white space in Unicode.
    QTest::newRow("next line U+0085") << QString::fromUtf8("a\u0085b") << true;
    QTest::newRow("no-break space U+00A0") << QString::fromUtf8("a\u00a0b") << true;
    QTest::newRow("line separator U+2028") << QString::fromUtf8("a\u2028b") << true;
    QTest::newRow("zero width space is no space") << QString::fromUtf8("a\u200bb") << false;
}

void TestWebTranslator::containsSpace()
{
    QFETCH(QString, text);
    QFETCH(bool, contains);
    QCOMPARE(W::isContainsSpace(text), contains);
}

// Auto as translation or ui language is resolved from the default locale, which is why the locale
// is a column. The resolved translation language is expected to stay readable after the refusal,
// even when it is the very language refused.
void TestWebTranslator::badArguments_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("detect");
    QTest::addColumn<W::Engine>("engine");
    QTest::addColumn<W::Language>("translationLang");
    QTest::addColumn<W::Language>("sourceLang");
    QTest::addColumn<W::Language>("uiLang");
    QTest::addColumn<QString>("message");
    QTest::addColumn<W::Language>("resolvedTranslation");

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale georgian(QLocale::Georgian, QLocale::Georgia);
    QTest::newRow("source language") << english << false << W::Google << W::English << W::Georgian
                                     << W::English
                                     << "Selected source language Georgian is not supported for Google"
                                     << W::English;
    QTest::newRow("translation language")
        << english << false << W::Bing << W::Albanian << W::Auto << W::English
        << "Selected translation language Albanian is not supported for Bing" << W::Albanian;
    QTest::newRow("ui language from a Georgian locale")
        << georgian << false << W::Google << W::English << W::Auto << W::Auto
        << "Selected ui language Georgian is not supported for Google" << W::English;
    // No Lingva URL is set here either, yet the message names the language, so the language check
    // comes before the URL check.
    QTest::newRow("translation language from a Georgian locale")
        << georgian << false << W::Lingva << W::Auto << W::Auto << W::English
        << "Selected translation language Georgian is not supported for Lingva" << W::Georgian;
    QTest::newRow("LibreTranslate without URL")
        << english << false << W::LibreTranslate << W::English << W::Auto << W::English
        << "LibreTranslate URL can't be empty." << W::English;
    QTest::newRow("Lingva without URL") << english << false << W::Lingva << W::English << W::Auto
                                        << W::English << "Lingva URL can't be empty." << W::English;
    // detectLanguage() takes just a text and an engine, so the three language columns are fillers
    // in the detection rows.
    QTest::newRow("LibreTranslate detection without URL")
        << english << true << W::LibreTranslate << W::NoLanguage << W::NoLanguage << W::NoLanguage
        << "LibreTranslate URL can't be empty." << W::English;
    // Detection ends with English as translation language even under a Georgian locale, unlike
    // translate() with Auto, which takes Georgian from it.
    QTest::newRow("Lingva detection without URL, Georgian locale")
        << georgian << true << W::Lingva << W::NoLanguage << W::NoLanguage << W::NoLanguage
        << "Lingva URL can't be empty." << W::English;
}

// A rejected flow ends inside the call, once, and never reaches the network.
void TestWebTranslator::badArguments()
{
    QFETCH(QLocale, locale);
    QFETCH(bool, detect);
    QFETCH(W::Engine, engine);
    QFETCH(W::Language, translationLang);
    QFETCH(W::Language, sourceLang);
    QFETCH(W::Language, uiLang);
    QFETCH(QString, message);
    QFETCH(W::Language, resolvedTranslation);

    HttpTestServer server;
    QVERIFY(server.listen());
    server.route("/", HttpTestReply::ok("[]"));
    // With the bases pointing here, a request made by mistake would be counted by this server
    // instead of reaching a real service.
    for (W::Endpoint endpoint : kEndpoints)
        W::setEndpointBase(endpoint, server.url());
    // Has to precede the call, since Auto is looked up in the default locale while the flow
    // starts.
    QLocale::setDefault(locale);

    W translator;
    // The spy must be connected before the call, because the signal is sent from inside it.
    QSignalSpy finished(&translator, &W::finished);
    const QString text = QStringLiteral("Hallo Welt");
    if (detect)
        translator.detectLanguage(text, engine);
    else
        translator.translate(text, engine, translationLang, sourceLang, uiLang);

    // No event loop has run since the call, so a count of 1 proves that the refusal was reported
    // synchronously.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(translator.error(), W::BadArguments);
    QCOMPARE(translator.errorString(), message);
    QVERIFY(!translator.isRunning());
    // The source text is kept after a refusal, while the translation stays empty.
    QCOMPARE(translator.source(), text);
    QVERIFY(translator.translation().isEmpty());
    QCOMPARE(translator.translationLanguage(), resolvedTranslation);

    // Refused before any request: none made, none made late.
    runDueEvents();
    QVERIFY(translator.findChildren<QNetworkReply *>().isEmpty());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(server.requestCount(), 0);
    QVERIFY(!translator.isRunning());
    QCOMPARE(translator.error(), W::BadArguments);
}

void TestWebTranslator::engineSettingsKeepTheirEngine()
{
    W translator;
    QSignalSpy finished(&translator, &W::finished);
    // A URL for Lingva is no URL for LibreTranslate, and Google takes none.
    translator.setEngineUrl(W::Lingva, QStringLiteral("http://127.0.0.1:9"));
    translator.setEngineUrl(W::Google, QStringLiteral("http://127.0.0.1:9"));
    // The key is stored for Lingva as well. LibreTranslate must still report its own missing URL,
    // so settings don't spill over between engines.
    translator.setEngineApiKey(W::Lingva, "key");
    translator.translate(QStringLiteral("x"), W::LibreTranslate, W::English, W::Auto, W::English);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(translator.errorString(), QStringLiteral("LibreTranslate URL can't be empty."));
}

void TestWebTranslator::yandexClientId()
{
    // The id must be exactly 32 lowercase hexadecimal digits. The anchors make a longer id,
    // capitals or dashes fail.
    static const QRegularExpression shape(QStringLiteral("^[0-9a-f]{32}$"));
    const QString id = QString::fromLatin1(W::s_yandexUcid);
    QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
}

void TestWebTranslator::endpointSeam()
{
    // Copied before the bases are moved and compared at the end, to show that changing a base
    // doesn't renew the client id.
    const QByteArray ucid = W::s_yandexUcid;
    QStringList hosts;
    for (W::Endpoint endpoint : kEndpoints) {
        // Reads the built-in bases, which relies on no earlier test having left its own behind. A
        // base is an origin alone: HTTPS, a host and an empty path.
        const QUrl base = W::endpointBase(endpoint);
        QCOMPARE(base.scheme(), QStringLiteral("https"));
        QVERIFY(!base.host().isEmpty());
        QVERIFY(base.path().isEmpty());
        hosts.append(base.host());
    }
    // Kept apart because removeDuplicates() alters the list, while the later checks need the host
    // of a given endpoint.
    const QStringList defaults = hosts;
    hosts.removeDuplicates();
    // Five hosts remain after duplicates are dropped, so no two endpoints share one.
    QCOMPARE(hosts.size(), 5);

    // Only the origin of a base counts.
    W::setEndpointBase(W::GoogleWeb, QUrl(QStringLiteral("http://127.0.0.1:4321/some/path?q=1#part")));
    QCOMPARE(W::endpointBase(W::GoogleWeb), QUrl(QStringLiteral("http://127.0.0.1:4321")));
    // Moving one endpoint must leave the others where they were.
    QCOMPARE(W::endpointBase(W::BingWeb).host(), defaults.last());

    W::setEndpointBase(W::BingWeb, QUrl(QStringLiteral("http://localhost")));
    QCOMPARE(W::endpointBase(W::BingWeb), QUrl(QStringLiteral("http://localhost")));

    // An empty QUrl brings the default back. Port -1 is QUrl's value for no explicit port, so the
    // 4321 set above must not survive.
    W::setEndpointBase(W::GoogleWeb, QUrl());
    QCOMPARE(W::endpointBase(W::GoogleWeb).host(), defaults.first());
    QCOMPARE(W::endpointBase(W::GoogleWeb).scheme(), QStringLiteral("https"));
    QCOMPARE(W::endpointBase(W::GoogleWeb).port(), -1);
    QCOMPARE(W::s_yandexUcid, ucid);
}

void TestWebTranslator::endlessReply_data()
{
    QTest::addColumn<W::Engine>("engine");
    QTest::addColumn<bool>("announced"); // the reply announces its (endless) length
    // The five engines cover both ways to the server, by endpoint base and by the engine's own
    // URL. Row names come from the enum keys, so a failure names its engine.
    for (const W::Engine engine : {W::Google, W::Yandex, W::Bing, W::LibreTranslate, W::Lingva}) {
        const QByteArray name = QMetaEnum::fromType<W::Engine>().valueToKey(engine);
        QTest::newRow(name + ": no length") << engine << false;
    }
    // Here the size is known from the header already, before the body has passed the cap. The
    // error expected is the same.
    QTest::newRow("Google: a length past the cap") << W::Google << true;
}

// A service that answers without end: the reply is read as it arrives and refused at 1 MiB,
// memory stays bounded, and the flow ends once with the request's own words for it.
void TestWebTranslator::endlessReply()
{
    QFETCH(W::Engine, engine);
    QFETCH(bool, announced);

    HttpTestServer server;
    QVERIFY(server.listen());
    HttpTestReply endless;
    // 64 GiB, or 65536 times the cap. The cast comes first because the product would overflow an
    // int.
    endless.generatedBodySize = qint64(64) * 1024 * 1024 * 1024;
    endless.announceLength = announced;
    // The reply is captured by reference, so it must outlive the requests served in this test.
    server.setHandler([&endless](const HttpTestRequest &, HttpTestReply *reply) {
        *reply = endless;
        return true;
    });
    for (W::Endpoint endpoint : kEndpoints)
        W::setEndpointBase(endpoint, server.url());

    W translator;
    // LibreTranslate and Lingva have no built-in address. Without these two URLs their rows would
    // end as BadArguments and never send a request.
    translator.setEngineUrl(W::LibreTranslate, server.url().toString());
    translator.setEngineUrl(W::Lingva, server.url().toString());
    QSignalSpy finished(&translator, &W::finished);
    // Measured once server and translator exist, and the peak is reset right after, so that the
    // difference covers little more than the flow itself.
    const qint64 idleKiB = ProcessMemory::residentKiB();
    const bool peakReset = ProcessMemory::resetPeak();
    translator.translate(QStringLiteral("Привет, мир"), engine, W::English, W::Russian, W::English);
    QVERIFY(waitUntil([&] { return finished.count() > 0; }, 20000));
    const qint64 peakKiB = ProcessMemory::peakResidentKiB();

    // The cap counts as a transport failure, and no part of the cut-off answer may appear as a
    // translation.
    QCOMPARE(translator.error(), W::TransportFailed);
    QCOMPARE(translator.errorString(), QStringLiteral("The answer is larger than 1048576 bytes"));
    QVERIFY(translator.translation().isEmpty());
    QVERIFY(!translator.isRunning());
    // One request means that the refusal is neither retried nor followed by the next step of the
    // flow.
    QCOMPARE(server.requestCount(), 1);
    // Where the peak can't be reset it may stem from an earlier test, so the memory check is left
    // out. The bound of 64 * 1024 KiB is 64 MiB: ample room above the 1 MiB cap, yet a 1024th of
    // the body.
    if (peakReset)
        QVERIFY2(peakKiB - idleKiB < 64 * 1024, qPrintable(QStringLiteral("%1 KiB").arg(peakKiB - idleKiB)));
    // The translator hung up: the server stopped long before the body's 64 GiB end. Until the
    // hang-up reaches it the server goes on sending into the sockets' buffers, and a loaded
    // machine delays the refusal: this bound speaks of the hang-up, the memory bound above of
    // the cap.
    QVERIFY(waitUntil([&] { return server.openConnections() == 0; }));
    // The bound is 1 GiB, a 64th of the body.
    QVERIFY2(server.bodyBytesSent(0) < qint64(1024) * 1024 * 1024,
             qPrintable(QString::number(server.bodyBytesSent(0))));
    // Pending events run before the last two checks, so a leftover reply or a second finished
    // signal would show.
    runDueEvents();
    QVERIFY(translator.findChildren<QNetworkReply *>().isEmpty());
    QCOMPARE(finished.count(), 1);
}

// Runs on a QCoreApplication, which gives the network code its event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestWebTranslator)
#include "tst_webtranslator.moc"
