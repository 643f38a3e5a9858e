/*
 * Exercises the Mods engine's catalog, statistics and detail requests against a local HTTP server
 * and a scratch game folder. A test usually seeds the cache files and the server's answers first,
 * because the engine reads its cache while it is constructed, then attaches a SignalLog and starts
 * a request. It waits for a logged signal, lets the remaining replies drain, and then compares the
 * order of signals, the catalog in memory, the bytes on disk and the requests the server saw. The
 * fixture is rebuilt around every run, so no row sees files or requests left by another.
 */
#include "core/fileops.h"
#include "mods/mods.h"
#include "tests/support/eventwait.h"
#include "tests/support/gamefolder.h"
#include "tests/support/httptestserver.h"
#include "tests/support/modstestpeer.h"
#include "tests/support/shorttimings.h"

#include <QtTest>
#include <QNetworkReply>

#include <algorithm>
#include <memory>
#include <utility>

namespace {
// These three texts must equal what the engine emits, letter for letter, so a changed wording
// there has to be changed here too. The first two are whole messages, while kUnavailable is only a
// beginning that the reply's error text follows.
const QString kUnreadable = QStringLiteral("Ошибка чтения или сохранения каталога модов");
const QString kShowingCached = QStringLiteral("Сервер недоступен — показан сохранённый каталог");
const QString kUnavailable = QStringLiteral("Каталог модов недоступен: ");
// The largest catalog accepted, inclusive: 33554432 bytes pass and 33554433 are refused, both for
// the cache file and for a server's answer.
constexpr qint64 kCatalogCap = 32 * 1024 * 1024;

// Spacing and key order that Qt would not write back, so a re-serialised file shows.
const QByteArray kCatalogBody =
    "{ \"alpha\" : {\"name\":\"Альфа\", \"version\":\"1.0\", \"game_version\":\"1.5\","
    " \"downloads\": 3, \"rating_count\": 1, \"rating_average\": 5, \"review_count\": 0},"
    "\n \"beta\":{\"name\":\"Beta\",\"requires_new_game\":true} }";
// Shares no slug with kCatalogBody, so a comparison tells at once which of the two catalogs the
// engine holds. It is 28 bytes long, which paddedObject() and the row that closes after 10 bytes
// rely on.
const QByteArray kOtherBody = "{\"gamma\": {\"name\": \"Gamma\"}}";

// Bytes that are not JSON, or whose top level is an array, give an empty object here and no error.
// Use it for expected values only where the input is known to be an object, otherwise two broken
// inputs would compare equal.
QJsonObject parsed(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

// A JSON object padded with blanks to exactly size bytes: valid, only too large.
QByteArray paddedObject(qint64 size)
{
    // The size must be at least the 28 bytes of kOtherBody. For the 32 MiB cap this appends
    // 33554404 blanks, and since JSON allows blanks after the top-level value, only the length can
    // be a reason to refuse the result.
    QByteArray bytes = kOtherBody;
    bytes.append(QByteArray(int(size - bytes.size()), ' '));
    return bytes;
}

// Records what the engine emits, in order, with a context of its own so that it keeps
// listening while the engine is being destroyed.
class SignalLog : public QObject
{
public:
    explicit SignalLog(Mods *mods)
    {
        // The lambdas run inside the engine's emit, so the list keeps the true order of signals of
        // different kinds, which separate spies would lose. With the log as context, the
        // connections end when the log dies, and the engine may die before or after it.
        connect(mods, &Mods::catalogChanged, this, [this] { events.append(QStringLiteral("changed")); });
        connect(mods, &Mods::catalogStatus, this,
                [this](const QString &message) { events.append(QStringLiteral("status:") + message); });
        connect(mods, &Mods::detailReady, this, [this](const QString &slug, const QJsonObject &detail) {
            events.append(QStringLiteral("detail:") + slug);
            lastDetail = detail;
        });
    }
    // Matches by prefix, so "status:" counts each status whatever its text, and "detail:" each
    // detail whatever its slug.
    int count(const QString &prefix) const
    {
        return int(std::count_if(events.begin(), events.end(),
                                 [&](const QString &e) { return e.startsWith(prefix); }));
    }
    // The number is a total since the log was made, not since this call. A test that waits for the
    // status of a second refresh must therefore ask for 2, since asking for 1 would return at once
    // on the old entry. The parameter hides the method of the same name, hence this->count.
    bool waitFor(const QString &prefix, int count = 1)
    {
        return waitUntil([&] { return this->count(prefix) >= count; }, 10000);
    }
    QString lastStatus() const
    {
        for (auto it = events.crbegin(); it != events.crend(); ++it) {
            if (it->startsWith(QLatin1String("status:")))
                return it->mid(7);
        }
        return QStringLiteral("<none>");
    }

    QStringList events;
    QJsonObject lastDetail;
};

// Holds what one test run needs: the server that the engine talks to and the folder it stores in.
// Engines are made from it but not owned by it, and as locals of the test function they are gone
// before cleanup() destroys the server and folder under them.
struct Fixture
{
    HttpTestServer server;
    TestGameFolder game;

    QUrl catalogUrl() const { return server.url(QStringLiteral("/mods/api/catalog")); }
    // Writes the three files that make up a cache the engine accepts. The source must be the fully
    // encoded catalog URL, or the engine ignores the other two. Call it before engine(), since a
    // cache written later would not be in that engine's memory.
    bool writeCache(const QByteArray &catalog, const QByteArray &etag) const
    {
        return game.writeFile(QStringLiteral(".zel-mods/catalog.json"), catalog)
            && game.writeFile(QStringLiteral(".zel-mods/catalog.etag"), etag)
            && game.writeFile(QStringLiteral(".zel-mods/catalog.source"), catalogUrl().toEncoded());
    }
    QByteArray stored(const QString &name) const
    {
        return game.readFile(QStringLiteral(".zel-mods/") + name);
    }
    // Each call makes a new engine on the same URL and folder, so a second call plays a restart of
    // the program that finds what the first engine stored.
    std::unique_ptr<Mods> engine() const { return std::make_unique<Mods>(catalogUrl(), game.path()); }
    // Every request of the engine answered and its handler run.
    static bool settle(Mods &mods)
    {
        // A status alone does not mean the engine is idle, because the statistics request comes on
        // top of the catalog's answer. Tests settle before they count requests or claim that
        // something did not happen, otherwise a late reply could still change the result after the
        // check.
        return waitUntil([&] { return ModsTestPeer::liveReplies(mods) == 0; }, 10000);
    }
};
} // namespace

// Qt Test pairs each slot with the slot of the same name ending in _data and runs it once for
// every row added there. Slots without such a partner run once.
class TestCatalogClient : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void endpoint_data();
    void endpoint();
    void firstFetchAndRevalidation_data();
    void firstFetchAndRevalidation();
    void cacheAtStart_data();
    void cacheAtStart();
    void catalogAnswer_data();
    void catalogAnswer();
    void failedRequest_data();
    void failedRequest();
    void oneRequestAtATime();
    void redirectFollowed();
    void statistics_data();
    void statistics();
    void detailMerge_data();
    void detailMerge();
    void detailDropped_data();
    void detailDropped();
    void detailSlugIsOneSegment();
    void idleTimeout_data();
    void idleTimeout();
    void cancelRunningRequests();
    void destroyedEngineRunsNoHandler();

private:
    // Made in init() and dropped in cleanup(), so it is valid only within a test function and not
    // in the _data slots, which run outside that pair.
    std::unique_ptr<Fixture> f;
};

void TestCatalogClient::init()
{
    // Runs before every data row, not just once per function, so each row gets an empty folder and
    // a server with no recorded requests. If one of the checks below fails, Qt Test skips the test
    // function but still calls cleanup().
    f = std::make_unique<Fixture>();
    QVERIFY(f->server.listen());
    QVERIFY(f->game.isValid());
}

void TestCatalogClient::cleanup()
{
    // The hook is not part of the fixture, so dropping the fixture would not remove it. A test
    // that installs one may leave early on a failed check, and without this line the next tests
    // would meet the same injected write errors.
    FileOps::setFaultHook(nullptr);
    f.reset();
}

void TestCatalogClient::endpoint_data()
{
    QTest::addColumn<QString>("catalogUrl");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("path replaced") << "http://127.0.0.1:8080/mods/api/catalog"
                                   << "/mods/api/stats"
                                   << "http://127.0.0.1:8080/mods/api/stats";
    // The given path replaces the whole path of the catalog URL, /base included, instead of being
    // resolved relative to it. User name, host and port stay, while the catalog's own query and
    // fragment must not leak into other requests.
    QTest::newRow("query and fragment of the catalog go")
        << "https://user@mods.example:8443/base/catalog?channel=beta#top"
        << "/mods/api/updates"
        << "https://user@mods.example:8443/mods/api/updates";
    // The path is passed in already encoded and must not be decoded on the way. If %2F became a
    // slash, the slug "a/b c" would turn into two path segments and name another resource.
    QTest::newRow("path query kept, encoded slash kept")
        << "https://mods.example/mods/api/catalog"
        << "/mods/api/detail/a%2Fb%20c?lang=en"
        << "https://mods.example/mods/api/detail/a%2Fb%20c?lang=en";
}

void TestCatalogClient::endpoint()
{
    QFETCH(QString, catalogUrl);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    Mods mods(QUrl(catalogUrl), f->game.path());
    // Compares the encoded bytes that would go over the wire, since a comparison of the readable
    // form could hide a lost or doubled percent escape.
    QCOMPARE(mods.endpoint(path).toEncoded(), expected.toUtf8());

    // These checks do not depend on the row and simply run again with each one. They ask for a
    // usable https address with the expected path, but leave the host itself open.
    const QUrl builtIn = Mods::defaultCatalogUrl();
    QVERIFY(builtIn.isValid());
    QCOMPARE(builtIn.scheme(), QStringLiteral("https"));
    QVERIFY(!builtIn.host().isEmpty());
    QCOMPARE(builtIn.path(), QStringLiteral("/mods/api/catalog"));
}

void TestCatalogClient::firstFetchAndRevalidation_data()
{
    QTest::addColumn<QByteArray>("etag");
    QTest::newRow("with ETag") << QByteArray("\"v1-abc\"");
    QTest::newRow("without ETag") << QByteArray();
}

void TestCatalogClient::firstFetchAndRevalidation()
{
    QFETCH(QByteArray, etag);
    HttpTestReply answer = HttpTestReply::ok(kCatalogBody);
    if (!etag.isEmpty())
        answer.header("ETag", etag);
    // Queued answers are used up in order: the first engine gets the body, the second one the 304.
    // Statistics answer 404 throughout, so that no new counters make the engine rewrite
    // catalog.json and break the byte comparison with kCatalogBody.
    f->server.enqueue("/mods/api/catalog", answer);
    f->server.enqueue("/mods/api/catalog", HttpTestReply::withStatus(304));
    f->server.route("/mods/api/stats", HttpTestReply::withStatus(404));

    {
        // The inner scope destroys the log and then the first engine before another one opens the
        // folder, so the second can know only what was written to disk.
        auto mods = f->engine();
        SignalLog log(mods.get());
        mods->refreshCatalog();
        QVERIFY(log.waitFor(QStringLiteral("status:")));
        // The order is part of the contract: the catalog is announced first, then one status with
        // an empty text for success. An extra signal of either kind would fail the comparison as
        // well.
        QCOMPARE(log.events, (QStringList {"changed", "status:"}));
        QVERIFY(mods->isCatalogAvailable());
        QCOMPARE(mods->catalog(), parsed(kCatalogBody));
        QVERIFY(Fixture::settle(*mods));
        QCOMPARE(f->server.requestsTo("/mods/api/stats").size(), 1);
    }
    const HttpTestRequest first = f->server.requestsTo("/mods/api/catalog").at(0);
    QCOMPARE(first.header("Accept"), QByteArray("application/json"));
    // With nothing cached there is no ETag to offer. A conditional request here could bring a 304
    // that the engine has no catalog for.
    QVERIFY(!first.headers.contains("if-none-match"));
    QCOMPARE(f->stored(QStringLiteral("catalog.json")), kCatalogBody);
    QCOMPARE(f->stored(QStringLiteral("catalog.etag")), etag);
    QCOMPARE(f->stored(QStringLiteral("catalog.source")), f->catalogUrl().toEncoded());

    // A new engine on the same folder shows the catalog before any request and revalidates.
    auto again = f->engine();
    QVERIFY(again->isCatalogAvailable());
    QCOMPARE(again->catalog(), parsed(kCatalogBody));
    SignalLog log(again.get());
    again->refreshCatalog();
    QVERIFY(log.waitFor(QStringLiteral("status:")));
    QVERIFY(Fixture::settle(*again));
    const HttpTestRequest second = f->server.requestsTo("/mods/api/catalog").at(1);
    // In the row without an ETag the header must be missing altogether, not sent with an empty
    // value, which is why its presence is checked apart from its content. The 304 is still
    // accepted in that row, because the engine holds a catalog it can keep.
    QCOMPARE(second.headers.contains("if-none-match"), !etag.isEmpty());
    QCOMPARE(second.header("If-None-Match"), etag);
    // The 304 keeps the catalog in memory and on disk.
    QCOMPARE(log.events, (QStringList {"status:"}));
    QCOMPARE(again->catalog(), parsed(kCatalogBody));
    QCOMPARE(f->stored(QStringLiteral("catalog.json")), kCatalogBody);
    // One statistics request for each engine: a 304 leads to it just as a full answer does.
    QCOMPARE(f->server.requestsTo("/mods/api/stats").size(), 2);
}

void TestCatalogClient::cacheAtStart_data()
{
    QTest::addColumn<QByteArray>("catalog");
    QTest::addColumn<QString>("source"); // "{url}" stands for the engine's URL, fully encoded
    QTest::addColumn<QByteArray>("etag");
    QTest::addColumn<bool>("accepted");

    const QByteArray etag("\"e1\"");
    QTest::newRow("matching") << kCatalogBody << "{url}" << etag << true;
    QTest::newRow("source with line end") << kCatalogBody << "{url}\n" << etag << true;
    // Blanks and line ends around the stored values are dropped before use. The ETag file holds a
    // leading blank and a line feed here, yet the header checked later is exactly "e1" in its
    // quotes.
    QTest::newRow("blanks around source and etag") << kCatalogBody << "  {url} \r\n"
                                                   << QByteArray(" \"e1\"\n") << true;
    QTest::newRow("another catalog URL")
        << kCatalogBody << "http://127.0.0.1:1/mods/api/catalog" << etag << false;
    // The stored source is compared as encoded text. The same address in readable form, with
    // Cyrillic letters and a plain blank, counts as another source, and the cache is refused.
    QTest::newRow("source not fully encoded") << kCatalogBody << "{decoded}" << etag << false;
    QTest::newRow("no source") << kCatalogBody << "{none}" << etag << false;
    QTest::newRow("not an object") << QByteArray("[1, 2]") << "{url}" << etag << false;
    QTest::newRow("not JSON") << QByteArray("{\"alpha\":") << "{url}" << etag << false;
    // This row and the next fix the limit to the byte. Both files are valid JSON with the same
    // content, so only the one extra blank decides.
    QTest::newRow("exactly 32 MiB") << paddedObject(kCatalogCap) << "{url}" << etag << true;
    QTest::newRow("one byte over 32 MiB") << paddedObject(kCatalogCap + 1) << "{url}" << etag << false;
}

void TestCatalogClient::cacheAtStart()
{
    QFETCH(QByteArray, catalog);
    QFETCH(QString, source);
    QFETCH(QByteArray, etag);
    QFETCH(bool, accepted);

    // A query with a blank and Cyrillic letters makes the encoded form differ from the plain.
    const QUrl url = f->server.url(QStringLiteral("/mods/api/catalog?channel=бета тест"));
    QVERIFY(f->game.writeFile(QStringLiteral(".zel-mods/catalog.json"), catalog));
    QVERIFY(f->game.writeFile(QStringLiteral(".zel-mods/catalog.etag"), etag));
    if (source != QLatin1String("{none}")) {
        // The placeholders are filled in here because the server's address is not known when the
        // rows are built. An encoded URL is pure ASCII, so reading it as Latin-1 loses nothing.
        source.replace(QLatin1String("{url}"), QString::fromLatin1(url.toEncoded()));
        source.replace(QLatin1String("{decoded}"), url.toString());
        QVERIFY(f->game.writeFile(QStringLiteral(".zel-mods/catalog.source"), source.toUtf8()));
    }
    f->server.route("/mods/api/catalog", HttpTestReply::withStatus(304));

    Mods mods(url, f->game.path());
    // Checked before any request is made, so the answer can come only from the files read during
    // construction. A refused cache must look just like no cache, with an empty catalog.
    QCOMPARE(mods.isCatalogAvailable(), accepted);
    QCOMPARE(mods.catalog(), accepted ? parsed(catalog) : QJsonObject());

    SignalLog log(&mods);
    mods.refreshCatalog();
    QVERIFY(log.waitFor(QStringLiteral("status:")));
    QVERIFY(Fixture::settle(mods));
    // Uses value(0) and not at(0), so that a missing request gives an empty one and fails the
    // comparison instead of asserting. An ETag whose catalog was refused must not be sent: the
    // server could reply 304, and the engine would be left with nothing to show.
    const HttpTestRequest request = f->server.requestsTo("/mods/api/catalog").value(0);
    QCOMPARE(request.header("If-None-Match"), accepted ? QByteArray("\"e1\"") : QByteArray());
    // A 304 keeps an accepted cache; without one it is a failure.
    if (accepted)
        QCOMPARE(log.lastStatus(), QString());
    else
        QVERIFY2(log.lastStatus().startsWith(kUnavailable), qPrintable(log.lastStatus()));
}

void TestCatalogClient::catalogAnswer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("generatedSize"); // >= 0: a body of 'x' cut off after the cap
    QTest::addColumn<bool>("unwritable");
    QTest::addColumn<bool>("stored");

    // A generated size of -1 means that the body column is sent as it is. Rows with stored set to
    // false must leave both memory and disk as they were, whatever the reason for the refusal.
    QTest::newRow("object") << kOtherBody << qint64(-1) << false << true;
    QTest::newRow("exactly 32 MiB") << paddedObject(kCatalogCap) << qint64(-1) << false << true;
    QTest::newRow("array") << QByteArray("[{\"gamma\":{}}]") << qint64(-1) << false << false;
    QTest::newRow("not JSON") << QByteArray("{\"gamma\": ") << qint64(-1) << false << false;
    QTest::newRow("empty body") << QByteArray() << qint64(-1) << false << false;
    QTest::newRow("one byte over 32 MiB") << paddedObject(kCatalogCap + 1) << qint64(-1) << false << false;
    // The server would send 64 MiB but closes after 33: only a reader that stops at the cap
    // sees an oversized answer rather than a broken connection.
    QTest::newRow("cut off at the cap") << QByteArray() << qint64(64) * 1024 * 1024 << false << false;
    // The answer itself is good here and only saving it fails. The new catalog must then not
    // appear in memory either, or the engine would show something that a restart loses.
    QTest::newRow("catalog.json unwritable") << kOtherBody << qint64(-1) << true << false;
}

void TestCatalogClient::catalogAnswer()
{
    QFETCH(QByteArray, body);
    QFETCH(qint64, generatedSize);
    QFETCH(bool, unwritable);
    QFETCH(bool, stored);

    QVERIFY(f->writeCache(kCatalogBody, "\"old\""));
    // The lock file that every engine's start makes is there already, as after any earlier run.
    QVERIFY(f->game.writeFile(QStringLiteral(".zel-mods/lock"), QByteArray()));
    // Taken before the engine exists, so the later comparison covers its start as well as the
    // refused answer. It catches a changed ETag or source file and leftover temporary files, which
    // comparing catalog.json alone would miss.
    const auto storeBefore = f->game.snapshotOf(QStringLiteral(".zel-mods"));
    HttpTestReply answer = HttpTestReply::ok(body).header("ETag", "\"new\"");
    if (generatedSize >= 0) {
        answer.generatedBodySize = generatedSize;
        // The connection closes after 33 MiB, 1 MiB past the cap, which leaves the engine room to
        // notice the excess before the break could be reported as a network error.
        answer.closeAfterBytes = kCatalogCap + 1024 * 1024;
    }
    f->server.route("/mods/api/catalog", answer);
    f->server.route("/mods/api/stats", HttpTestReply::withStatus(404));
    if (unwritable) {
        // Returning false makes the operation fail, and the hook does so for whatever kind of
        // operation touches a path ending in catalog.json. Operations on other files go through.
        FileOps::setFaultHook(
            [](FileOps::Op, const QString &path) { return !path.endsWith(QLatin1String("catalog.json")); });
    }

    auto mods = f->engine();
    SignalLog log(mods.get());
    mods->refreshCatalog();
    QVERIFY(log.waitFor(QStringLiteral("status:")));
    QVERIFY(Fixture::settle(*mods));
    // Statistics follow every answer while a catalog is in memory.
    QCOMPARE(f->server.requestsTo("/mods/api/stats").size(), 1);

    if (stored) {
        QCOMPARE(log.events, (QStringList {"changed", "status:"}));
        QCOMPARE(mods->catalog(), parsed(body));
        QCOMPARE(f->stored(QStringLiteral("catalog.json")), body);
        QCOMPARE(f->stored(QStringLiteral("catalog.etag")), QByteArray("\"new\""));
    } else {
        // A refused body gives one status and no "changed", so the windows have no reason to
        // redraw. The message is the one for unreadable data, not the one for an unreachable
        // server.
        QCOMPARE(log.events, (QStringList {QStringLiteral("status:") + kUnreadable}));
        QCOMPARE(mods->catalog(), parsed(kCatalogBody));
        const auto storeAfter = f->game.snapshotOf(QStringLiteral(".zel-mods"));
        QVERIFY2(storeAfter == storeBefore, qPrintable(describeSnapshotDifference(storeBefore, storeAfter)));
        // The ETag in memory is still the old one.
        FileOps::setFaultHook(nullptr);
        // The second request shows which ETag the engine kept. Had it taken "new" while keeping
        // the old catalog, later 304 answers would confirm a version it never stored, and the user
        // would stay on the old one. The fault hook is off by now and the folder was compared
        // above, so this answer may change the files.
        mods->refreshCatalog();
        QVERIFY(log.waitFor(QStringLiteral("status:"), 2));
        QVERIFY(Fixture::settle(*mods));
        QCOMPARE(f->server.requestsTo("/mods/api/catalog").at(1).header("If-None-Match"),
                 QByteArray("\"old\""));
    }
}

void TestCatalogClient::failedRequest_data()
{
    QTest::addColumn<bool>("cached");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("closeAfter");
    QTest::addColumn<QString>("message"); // a prefix

    // The cache decides the wording: with a catalog at hand the user learns that a saved one is
    // shown, without one that nothing is available. A 204 counts as a failure although it is a 2xx
    // status, since it carries no catalog.
    QTest::newRow("500 with cache") << true << 500 << qint64(-1) << kShowingCached;
    QTest::newRow("500 without cache") << false << 500 << qint64(-1) << kUnavailable;
    QTest::newRow("404 without cache") << false << 404 << qint64(-1) << kUnavailable;
    QTest::newRow("304 without cache") << false << 304 << qint64(-1) << kUnavailable;
    QTest::newRow("204 with cache") << true << 204 << qint64(-1) << kShowingCached;
    QTest::newRow("closed mid-body with cache") << true << 200 << qint64(10) << kShowingCached;
    QTest::newRow("closed mid-body without cache") << false << 200 << qint64(10) << kUnavailable;
}

void TestCatalogClient::failedRequest()
{
    QFETCH(bool, cached);
    QFETCH(int, status);
    QFETCH(qint64, closeAfter);
    QFETCH(QString, message);

    if (cached)
        QVERIFY(f->writeCache(kCatalogBody, "\"old\""));
    // Only the 200 rows send a real catalog. They cut its 28 bytes off after 10, so the failure
    // comes from the broken transfer and not from an error status.
    HttpTestReply answer = HttpTestReply::withStatus(status, status == 200 ? kOtherBody : QByteArray("{}"));
    answer.closeAfterBytes = closeAfter;
    f->server.route("/mods/api/catalog", answer);
    f->server.route("/mods/api/stats", HttpTestReply::withStatus(404));

    auto mods = f->engine();
    SignalLog log(mods.get());
    mods->refreshCatalog();
    QVERIFY(log.waitFor(QStringLiteral("status:")));
    QVERIFY(Fixture::settle(*mods));
    // Exactly one event, which has to be the status, so a failed request never announces a changed
    // catalog.
    QCOMPARE(log.events.size(), 1);
    QVERIFY2(log.lastStatus().startsWith(message), qPrintable(log.lastStatus()));
    if (message == kUnavailable)
        QVERIFY(log.lastStatus().size() > kUnavailable.size()); // the reply's error text
    QCOMPARE(mods->isCatalogAvailable(), cached);
    QCOMPARE(mods->catalog(), cached ? parsed(kCatalogBody) : QJsonObject());
    // Statistics only where there is a catalog to count for.
    QCOMPARE(f->server.requestsTo("/mods/api/stats").size(), cached ? 1 : 0);
}

void TestCatalogClient::oneRequestAtATime()
{
    HttpTestReply held = HttpTestReply::ok(kCatalogBody);
    held.holdBody = true;
    // The queued answer serves the first request and holds its body back, while the route answers
    // those after it with a different catalog. The catalog at the end therefore tells which answer
    // came last.
    f->server.enqueue("/mods/api/catalog", held);
    f->server.route("/mods/api/catalog", HttpTestReply::ok(kOtherBody));
    f->server.route("/mods/api/stats", HttpTestReply::withStatus(404));

    auto mods = f->engine();
    SignalLog log(mods.get());
    mods->refreshCatalog();
    // This second call comes before the event loop has run, the third one after the server has
    // seen the request. Both must be swallowed, so a refresh counts as running from the call
    // itself and not from the first byte sent.
    mods->refreshCatalog();
    QVERIFY(waitUntil([&] { return f->server.requestCount() == 1; }, 10000));
    mods->refreshCatalog();
    runDueEvents();
    // The held request is the only one on its way.
    QCOMPARE(ModsTestPeer::liveReplies(*mods), 1);
    QCOMPARE(f->server.requestCount(), 1);

    // A refresh from a slot of catalogStatus starts a new request: the running one is over.
    bool again = true;
    connect(mods.get(), &Mods::catalogStatus, this, [&] {
        // Only the first status asks for another refresh. Without the flag each status would start
        // the next request, and the count of two below would never be stable.
        if (std::exchange(again, false))
            mods->refreshCatalog();
    });
    f->server.releaseHeld();
    QVERIFY(log.waitFor(QStringLiteral("status:"), 2));
    QVERIFY(Fixture::settle(*mods));
    QCOMPARE(f->server.requestsTo("/mods/api/catalog").size(), 2);
    QCOMPARE(mods->catalog(), parsed(kOtherBody));
}

void TestCatalogClient::redirectFollowed()
{
    // The 301 answers the engine's own URL and the body comes from another path. To the caller
    // this must look like a plain success, with one "changed" and one empty status.
    f->server.route("/mods/api/catalog",
                    HttpTestReply::withStatus(301).header("Location", "/mirror/catalog"));
    f->server.route("/mirror/catalog", HttpTestReply::ok(kOtherBody).header("ETag", "\"m\""));
    f->server.route("/mods/api/stats", HttpTestReply::withStatus(404));

    auto mods = f->engine();
    SignalLog log(mods.get());
    mods->refreshCatalog();
    QVERIFY(log.waitFor(QStringLiteral("status:")));
    QVERIFY(Fixture::settle(*mods));
    QCOMPARE(log.events, (QStringList {"changed", "status:"}));
    QCOMPARE(mods->catalog(), parsed(kOtherBody));
    // The cache belongs to the URL the engine was given, not to the mirror.
    QCOMPARE(f->stored(QStringLiteral("catalog.source")), f->catalogUrl().toEncoded());
    QCOMPARE(f->server.requestsTo("/mods/api/stats").size(), 1);
}

void TestCatalogClient::statistics_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("alpha"); // alpha's counters afterwards
    QTest::addColumn<bool>("changed");

    const QJsonObject before {
        {"downloads", 3}, {"rating_count", 1}, {"rating_average", 5}, {"review_count", 0}};
    const QByteArray same =
        "{\"alpha\":{\"downloads\":3,\"rating_count\":1,\"rating_average\":5,\"review_count\":0},"
        "\"beta\":{\"downloads\":0,\"rating_count\":0,\"rating_average\":0,\"review_count\":0}}";
    const QJsonObject zero {
        {"downloads", 0}, {"rating_count", 0}, {"rating_average", 0}, {"review_count", 0}};

    // The slug zeta is not in the catalog, and statistics may only update known entries, never add
    // one. The rating of 4.5 also shows that averages keep their fraction.
    QTest::newRow("new numbers")
        << QByteArray("{\"alpha\":{\"downloads\":7,\"rating_count\":2,\"rating_average\":4.5,"
                      "\"review_count\":1}, \"zeta\":{\"downloads\":9}}")
        << 200
        << QJsonObject {{"downloads", 7}, {"rating_count", 2}, {"rating_average", 4.5}, {"review_count", 1}}
        << true;
    QTest::newRow("slug missing counts as zeros") << QByteArray("{}") << 200 << zero << true;
    // The text "12" is not converted but counts as 0, while the other three counters of the same
    // entry are still taken over.
    QTest::newRow("text counter is zero") << QByteArray(
        "{\"alpha\":{\"downloads\":\"12\",\"rating_count\":1,\"rating_average\":5,\"review_count\":0}}")
                                          << 200
                                          << QJsonObject {{"downloads", 0},
                                                          {"rating_count", 1},
                                                          {"rating_average", 5},
                                                          {"review_count", 0}}
                                          << true;
    QTest::newRow("same counters") << same << 200 << before << false;
    // The refused answers carry "{}" or "[]" on purpose. Were "{}" read in spite of the 500 or its
    // size, alpha would be missing from it and its counters would drop to zero, so a wrong
    // acceptance shows in the numbers.
    QTest::newRow("status 500") << QByteArray("{}") << 500 << before << false;
    QTest::newRow("not an object") << QByteArray("[]") << 200 << before << false;
    // Two bytes of JSON plus 8 MiB of blanks make 8388610 bytes, just over the statistics limit,
    // which is far lower than the catalog's 32 MiB.
    QByteArray oversized = QByteArray("{}") + QByteArray(8 * 1024 * 1024, ' ');
    QTest::newRow("over 8 MiB") << oversized << 200 << before << false;
}

void TestCatalogClient::statistics()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QJsonObject, alpha);
    QFETCH(bool, changed);

    // beta starts with zeros, so only alpha's counters can change.
    QJsonObject catalog = parsed(kCatalogBody);
    QJsonObject beta = catalog.value(QStringLiteral("beta")).toObject();
    for (const char *key : {"downloads", "rating_count", "rating_average", "review_count"})
        beta.insert(QLatin1String(key), 0);
    catalog.insert(QStringLiteral("beta"), beta);
    // The cache is built by Qt here, because the added zeros for beta have to be in the file the
    // engine starts from.
    const QByteArray cache = QJsonDocument(catalog).toJson(QJsonDocument::Compact);
    QVERIFY(f->writeCache(cache, "\"e\""));
    f->server.route("/mods/api/catalog", HttpTestReply::withStatus(304));
    f->server.route("/mods/api/stats", HttpTestReply::withStatus(status, answer));

    auto mods = f->engine();
    SignalLog log(mods.get());
    mods->refreshCatalog();
    QVERIFY(log.waitFor(QStringLiteral("status:")));
    QVERIFY(Fixture::settle(*mods));
    QCOMPARE(f->server.requestsTo("/mods/api/stats").size(), 1);

    const QJsonObject entry = mods->catalog().value(QStringLiteral("alpha")).toObject();
    for (auto it = alpha.begin(); it != alpha.end(); ++it)
        QCOMPARE(entry.value(it.key()), it.value());
    QVERIFY(!mods->catalog().contains(QStringLiteral("zeta")));
    QCOMPARE(entry.value(QStringLiteral("name")).toString(), QStringLiteral("Альфа"));
    // The catalog request is answered with a 304, which announces nothing, so a "changed" in this
    // log can come only from the statistics.
    QCOMPARE(log.count(QStringLiteral("changed")), changed ? 1 : 0);
    if (changed) {
        // Re-serialised as a whole, and read back as the same catalog.
        const QByteArray file = f->stored(QStringLiteral("catalog.json"));
        QVERIFY(file != cache);
        QCOMPARE(parsed(file), mods->catalog());
    } else {
        QCOMPARE(f->stored(QStringLiteral("catalog.json")), cache);
    }
}

void TestCatalogClient::detailMerge_data()
{
    QTest::addColumn<QJsonObject>("entry");
    QTest::addColumn<QJsonObject>("detail");
    QTest::addColumn<QJsonObject>("merged"); // the entry afterwards
    QTest::addColumn<bool>("changed");

    const QJsonObject plain {{"name", "Alpha"}, {"game_version", "1.5"}};
    QJsonObject withTrue = plain;
    withTrue.insert(QStringLiteral("requires_new_game"), true);
    QJsonObject withFalse = plain;
    withFalse.insert(QStringLiteral("requires_new_game"), false);

    // A key missing from the detail means no information, so the entry keeps its true. The row
    // below that clears the flag needs an explicit false.
    QTest::newRow("requires_new_game missing, entry true")
        << withTrue << QJsonObject {{"description", "x"}} << withTrue << false;
    QTest::newRow("requires_new_game 1 is not true")
        << withFalse << QJsonObject {{"requires_new_game", 1}} << withFalse << false;
    QTest::newRow("requires_new_game set")
        << plain << QJsonObject {{"requires_new_game", true}} << withTrue << true;
    QTest::newRow("requires_new_game cleared")
        << withTrue << QJsonObject {{"requires_new_game", false}} << withFalse << true;
    QJsonObject status = plain;
    status.insert(QStringLiteral("game_status"), QStringLiteral("outdated"));
    // The detail carries another name as well, yet only game_status reaches the entry. The name
    // belongs to the catalog, and a detail must not overwrite it.
    QTest::newRow("game_status only")
        << plain << QJsonObject {{"game_status", "outdated"}, {"name", "Other"}} << status << true;
    QTest::newRow("same values") << plain << QJsonObject {{"game_version", "1.5"}, {"downloads", 4}} << plain
                                 << false;
    QJsonObject unconverted = plain;
    unconverted.insert(QStringLiteral("game_version"), 2);
    unconverted.insert(QStringLiteral("is_current"), QJsonValue::Null);
    unconverted.insert(QStringLiteral("current_game_version"), QStringLiteral("1.6"));
    // Values are copied without converting their type: the number 2 replaces the text "1.5", and
    // null is stored as null instead of removing the key.
    QTest::newRow("values stored as sent") << plain
                                           << QJsonObject {{"game_version", 2},
                                                           {"is_current", QJsonValue::Null},
                                                           {"current_game_version", "1.6"}}
                                           << unconverted << true;
}

void TestCatalogClient::detailMerge()
{
    QFETCH(QJsonObject, entry);
    QFETCH(QJsonObject, detail);
    QFETCH(QJsonObject, merged);
    QFETCH(bool, changed);

    const QByteArray cache = QJsonDocument(QJsonObject {{"alpha", entry}}).toJson();
    QVERIFY(f->writeCache(cache, "\"e\""));
    f->server.route("/mods/api/detail/alpha", HttpTestReply::ok(QJsonDocument(detail).toJson()));
    f->server.route("/mods/api/catalog", HttpTestReply::withStatus(304));
    f->server.route("/mods/api/stats", HttpTestReply::withStatus(404));

    auto mods = f->engine();
    SignalLog log(mods.get());
    // No refresh comes first: the catalog read from the cache at start is enough for a detail to
    // be asked for and merged.
    mods->requestDetail(QStringLiteral("alpha"), QStringLiteral("en"));
    QVERIFY(log.waitFor(QStringLiteral("detail:")));
    QVERIFY(Fixture::settle(*mods));

    QCOMPARE(mods->catalog().value(QStringLiteral("alpha")).toObject(), merged);
    // The signal hands over the whole answer, including fields such as description that are not
    // merged into the catalog.
    QCOMPARE(log.lastDetail, detail);
    const QList<HttpTestRequest> catalogRequests = f->server.requestsTo("/mods/api/catalog");
    if (changed) {
        // The windows re-render first, and the catalog is asked whether more changed.
        QCOMPARE(log.events.mid(0, 2), (QStringList {"changed", "detail:alpha"}));
        QCOMPARE(catalogRequests.size(), 1);
        QCOMPARE(catalogRequests.at(0).header("If-None-Match"), QByteArray("\"e\""));
    } else {
        // A detail that changes nothing must not trigger a catalog request, otherwise opening any
        // mod's page would cost one. Settling before this point makes the count of zero reliable.
        QCOMPARE(log.events, (QStringList {"detail:alpha"}));
        QCOMPARE(catalogRequests.size(), 0);
    }
    // The merge lives in memory only.
    QCOMPARE(f->stored(QStringLiteral("catalog.json")), cache);
}

void TestCatalogClient::detailDropped_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("404") << "404";
    QTest::newRow("not an object") << "array";
    QTest::newRow("over 1 MiB") << "oversized";
    QTest::newRow("catalog replaced meanwhile") << "stale";
}

void TestCatalogClient::detailDropped()
{
    QFETCH(QString, kind);

    QVERIFY(f->writeCache(kCatalogBody, "\"e1\""));
    // Alpha has no game_status in kCatalogBody, so if any of the refused answers were merged, the
    // key would turn up in the entry.
    const QByteArray detail = "{\"game_status\":\"future\"}";
    HttpTestReply answer = HttpTestReply::ok(detail);
    if (kind == QLatin1String("404"))
        answer = HttpTestReply::withStatus(404, detail);
    else if (kind == QLatin1String("array"))
        answer = HttpTestReply::ok("[" + detail + "]");
    else if (kind == QLatin1String("oversized"))
        answer = HttpTestReply::ok(detail + QByteArray(1024 * 1024, ' '));
    // Held back for every kind, so that in the stale case the new catalog can arrive while the
    // detail is still on its way.
    answer.holdBody = true;
    f->server.route("/mods/api/detail/alpha", answer);
    // The new catalog keeps alpha, under another ETag.
    f->server.route("/mods/api/catalog", HttpTestReply::ok(kCatalogBody).header("ETag", "\"e2\""));
    f->server.route("/mods/api/stats", HttpTestReply::withStatus(404));

    auto mods = f->engine();
    SignalLog log(mods.get());
    mods->requestDetail(QStringLiteral("alpha"), QStringLiteral("ru"));
    mods->requestDetail(QStringLiteral("unknown"), QStringLiteral("ru"));
    QVERIFY(waitUntil([&] { return f->server.requestCount() == 1; }, 10000));
    // The new catalog has the same alpha entry and differs in its ETag only. The detail must be
    // dropped all the same, so finding the slug still present is not enough for a merge.
    if (kind == QLatin1String("stale")) {
        mods->refreshCatalog();
        QVERIFY(log.waitFor(QStringLiteral("status:")));
    }
    f->server.releaseHeld();
    QVERIFY(Fixture::settle(*mods));

    QCOMPARE(log.count(QStringLiteral("detail:")), 0);
    // Looking up a missing key gives Undefined, which differs from a stored null, so this proves
    // that the key was never added.
    QCOMPARE(mods->catalog().value(QStringLiteral("alpha")).toObject().value(QStringLiteral("game_status")),
             QJsonValue(QJsonValue::Undefined));
    // Only a slug of the catalog is asked for.
    QCOMPARE(f->server.requestsTo("/mods/api/detail/unknown").size(), 0);
}

void TestCatalogClient::detailSlugIsOneSegment()
{
    const QString slug = QStringLiteral("a b/../c?d#e%f&é");
    QVERIFY(f->writeCache(QJsonDocument(QJsonObject {{slug, QJsonObject()}}).toJson(), QByteArray()));
    // One handler answers whatever path is asked for, so a wrongly built target still gets a reply
    // and fails in the comparison below, where the difference is visible, and not as a timeout.
    f->server.setHandler([](const HttpTestRequest &, HttpTestReply *reply) {
        *reply = HttpTestReply::ok("{}");
        return true;
    });
    auto mods = f->engine();
    SignalLog log(mods.get());
    mods->requestDetail(slug, QStringLiteral("e n"));
    QVERIFY(log.waitFor(QStringLiteral("detail:")));
    // Each character with a meaning in a URL is escaped: the slash as %2F, ? as %3F, # as %23, %
    // as %25 and & as %26, while é becomes its two UTF-8 bytes %C3%A9. With bare slashes the ".."
    // in the middle could be resolved away and lead to another path.
    QCOMPARE(f->server.requests().first().target,
             QByteArray("/mods/api/detail/a%20b%2F..%2Fc%3Fd%23e%25f%26%C3%A9?lang=e%20n"));
    QCOMPARE(log.events, (QStringList {QStringLiteral("detail:") + slug}));
}

void TestCatalogClient::idleTimeout_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("cutOff");
    QTest::newRow("silent server") << "silent" << true;
    QTest::newRow("headers, then silence") << "held" << true;
    QTest::newRow("slow steady trickle") << "trickle" << false;
}

void TestCatalogClient::idleTimeout()
{
    QFETCH(QString, kind);
    QFETCH(bool, cutOff);

    QByteArray body = kCatalogBody;
    // Filled up with blanks to 2000 bytes, so that pieces of 100 bytes give exactly 20 of them
    // while the JSON stays the same.
    body.append(QByteArray(2000 - body.size(), ' '));
    HttpTestReply answer = HttpTestReply::ok(body);
    if (kind == QLatin1String("silent")) {
        answer.silent = true;
    } else if (kind == QLatin1String("held")) {
        answer.holdBody = true;
    } else {
        // 20 pieces 60 ms apart: the transfer takes three times the limit, no gap reaches it.
        answer.chunkSize = 100;
        // Twenty gaps of about 60 ms add up to some 1200 ms against an idle limit of 400. A limit
        // on the whole transfer would cut this off, whereas one that restarts with each piece lets
        // it finish.
        answer.chunkIntervalMs = 60;
    }
    f->server.route("/mods/api/catalog", answer);
    f->server.route("/mods/api/stats", HttpTestReply::withStatus(404));

    auto mods = f->engine();
    // Set before the refresh, so that the request already runs under the short limits and the test
    // need not wait for the normal ones.
    mods->setRequestTimings(ShortTimings::modEngineIdle(400, 800));
    SignalLog log(mods.get());
    mods->refreshCatalog();
    QVERIFY(log.waitFor(QStringLiteral("status:")));
    if (cutOff) {
        QVERIFY2(log.lastStatus().startsWith(kUnavailable), qPrintable(log.lastStatus()));
        QVERIFY(!mods->isCatalogAvailable());
    } else {
        QCOMPARE(log.lastStatus(), QString());
        QCOMPARE(mods->catalog(), parsed(kCatalogBody));
    }
    QVERIFY(Fixture::settle(*mods));
}

void TestCatalogClient::cancelRunningRequests()
{
    QVERIFY(f->writeCache(kCatalogBody, "\"e\""));
    HttpTestReply held = HttpTestReply::ok(kOtherBody);
    held.holdBody = true;
    f->server.route("/mods/api/catalog", held);
    f->server.route("/mods/api/detail/alpha", held);
    // Not held, unlike the other two. If a detail request did go out after the cancel, it would be
    // answered at once and show up in the log and in the server's count.
    f->server.route("/mods/api/detail/beta", HttpTestReply::ok("{}"));

    auto mods = f->engine();
    SignalLog log(mods.get());
    QSignalSpy installed(mods.get(), &Mods::installedChanged);
    mods->refreshCatalog();
    mods->requestDetail(QStringLiteral("alpha"), QStringLiteral("ru"));
    // Both requests must have reached the server before the cancel, so that running transfers are
    // aborted and not merely requests still waiting to be sent.
    QVERIFY(waitUntil([&] { return f->server.requestCount() == 2; }, 10000));
    QCOMPARE(ModsTestPeer::liveReplies(*mods), 2);

    mods->cancelRequests();
    // Cancelling also suspends the engine's operations, and it does so silently: installedChanged
    // must not fire because of it.
    QVERIFY(mods->operationsSuspended());
    QCOMPARE(installed.count(), 0);
    QVERIFY(Fixture::settle(*mods));
    // Aborted: the connections close, and no handler reported anything.
    QVERIFY(waitUntil([&] { return f->server.openConnections() == 0; }, 10000));
    f->server.releaseHeld();

    // Cancelling is not a one-time abort. Later refreshes and details start nothing, so the
    // server's count stays at the 2 from before and the catalog keeps its cached content.
    mods->refreshCatalog();
    mods->requestDetail(QStringLiteral("beta"), QStringLiteral("ru"));
    runDueEvents();
    QCOMPARE(ModsTestPeer::liveReplies(*mods), 0);
    QCOMPARE(f->server.requestCount(), 2);
    QCOMPARE(log.events, QStringList());
    QCOMPARE(mods->catalog(), parsed(kCatalogBody));
    QCOMPARE(f->stored(QStringLiteral("catalog.json")), kCatalogBody);
}

void TestCatalogClient::destroyedEngineRunsNoHandler()
{
    HttpTestReply held = HttpTestReply::ok(kCatalogBody);
    held.holdBody = true;
    f->server.route("/mods/api/catalog", held);

    auto mods = f->engine();
    SignalLog log(mods.get());
    mods->refreshCatalog();
    QVERIFY(waitUntil([&] { return f->server.requestCount() == 1; }, 10000));
    // Destroys the engine while its reply is still waiting for the body. The log is a separate
    // object and lives on, so it would record a signal sent during or after the destruction.
    mods.reset();
    f->server.releaseHeld();
    QVERIFY(waitUntil([&] { return f->server.openConnections() == 0; }, 10000));
    // Gives events queued by the closing connection a chance to run, so that a handler still
    // attached to the dead engine would act before the checks and not after the test.
    runDueEvents();

    QCOMPARE(log.events, QStringList());
    QVERIFY(!f->game.exists(QStringLiteral(".zel-mods/catalog.json")));
}

// Supplies a main() with an event loop but no GUI, so the tests run without a display. The include
// after it brings in the meta-object code that Q_OBJECT needs for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCatalogClient)
#include "tst_catalogclient.moc"
