#include "core/servicerequest.h"

#include "tests/support/compressedbody.h"
#include "tests/support/eventwait.h"
#include "tests/support/httptestserver.h"

#include <QtTest>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSemaphore>
#include <QTcpServer>
#include <QThread>

Q_DECLARE_METATYPE(HttpTestReply)

namespace {
constexpr qint64 kCap = 64 * 1024;
constexpr int kWait = 20000;
// Long enough that no test but the time-out's own can end by it.
constexpr int kNoTimeout = 600000;

// Everything the one finished signal of a request brought, and how often it came.
struct Outcome
{
    int count = 0;
    ServiceReply reply;
};

HttpTestReply trickled(const QByteArray &body, int chunkSize, int intervalMs)
{
    HttpTestReply reply = HttpTestReply::ok(body);
    reply.chunkSize = chunkSize;
    reply.chunkIntervalMs = intervalMs;
    return reply;
}

HttpTestReply silent()
{
    HttpTestReply reply;
    reply.silent = true;
    return reply;
}
} // namespace

// The one request class every road of the launcher uses, against our test server over real
// sockets: what arrives, what is cut off, and that each request ends once and leaves nothing.
class TestServiceRequest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void capBoundary_data();
    void capBoundary();
    void largeBodyCutOffEarly();
    void fullSpeedBodyStopsTheServer_data();
    void fullSpeedBodyStopsTheServer();
    void busyThreadHoldsTheTransfer_data();
    void busyThreadHoldsTheTransfer();
    void bufferGrowsWithWhatArrived();
    void silenceTimesOut();
    void steadyTrickleOutlastsIdleTimeout();
    void deadlineEndsADrip();
    void lowSpeedLimit_data();
    void lowSpeedLimit();
    void announcedLength_data();
    void announcedLength();
    void everyKindEnds_data();
    void everyKindEnds();
    void redirects_data();
    void redirects();
    void postSendsBodyAndHeaders();
    void contentCodings_data();
    void contentCodings();
    void errorStatusIsAnAnswer();
    void brokenTransfers_data();
    void brokenTransfers();
    void countableLength_data();
    void countableLength();
    void shortOfTheAnnouncedLength_data();
    void shortOfTheAnnouncedLength();
    void callerAbortEndsOnceAtOnce();
    void abortFromOwnProgressHandler();
    void receiverTakesPiecesUnderTheCap();
    void receiverRefusalStops();
    void destroyedRunningRequestIsSilent();

private:
    ServiceRequest *request(const QString &path, qint64 cap = kCap);
    // Records the finished signal of the request into outcome.
    void watch(ServiceRequest *request, Outcome *outcome);
    // Watches and sends a GET; true once it finished.
    bool run(ServiceRequest *request, Outcome *outcome);
    // True once the request and every network reply are gone.
    bool released(const QPointer<ServiceRequest> &request);

    QNetworkAccessManager *m_manager = nullptr;
    HttpTestServer *m_server = nullptr;
};

void TestServiceRequest::init()
{
    m_manager = new QNetworkAccessManager(this);
    m_server = new HttpTestServer(this);
    QVERIFY(m_server->listen());
}

void TestServiceRequest::cleanup()
{
    delete m_manager;
    m_manager = nullptr;
    delete m_server;
    m_server = nullptr;
}

ServiceRequest *TestServiceRequest::request(const QString &path, qint64 cap)
{
    auto *created = new ServiceRequest(m_manager, m_server->url(path), cap, this);
    created->setIdleTimeout(kNoTimeout);
    return created;
}

void TestServiceRequest::watch(ServiceRequest *request, Outcome *outcome)
{
    connect(request, &ServiceRequest::finished, this, [outcome](const ServiceReply &reply) {
        ++outcome->count;
        outcome->reply = reply;
    });
}

bool TestServiceRequest::run(ServiceRequest *request, Outcome *outcome)
{
    watch(request, outcome);
    request->get();
    return waitUntil([outcome] { return outcome->count > 0; }, kWait);
}

bool TestServiceRequest::released(const QPointer<ServiceRequest> &request)
{
    return waitUntil([&] { return !request && m_manager->findChildren<QNetworkReply *>().isEmpty(); });
}

void TestServiceRequest::capBoundary_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("chunk"); // 0: as fast as it goes, else trickled in pieces of this size
    QTest::addColumn<bool>("whole");

    QTest::newRow("empty body") << qint64(0) << 0 << true;
    QTest::newRow("exactly the cap") << kCap << 0 << true;
    QTest::newRow("one byte over") << kCap + 1 << 0 << false;
    QTest::newRow("exactly the cap, trickled") << kCap << 4096 << true;
    QTest::newRow("one byte over, trickled") << kCap + 1 << 4096 << false;
    // The byte past the cap comes alone, long after the rest.
    QTest::newRow("one byte over, alone at the end") << kCap + 1 << int(kCap) << false;
}

void TestServiceRequest::capBoundary()
{
    QFETCH(qint64, size);
    QFETCH(int, chunk);
    QFETCH(bool, whole);

    QByteArray body(int(size), Qt::Uninitialized);
    for (int i = 0; i < body.size(); ++i)
        body[i] = char('a' + i % 26);
    HttpTestReply answer = HttpTestReply::ok(body, "text/plain");
    answer.chunkSize = chunk;
    answer.chunkIntervalMs = 5;
    m_server->route("/body", answer);

    Outcome outcome;
    QPointer<ServiceRequest> sent = request(QStringLiteral("/body"));
    QVERIFY(run(sent, &outcome));
    QVERIFY(released(sent));
    QCOMPARE(outcome.count, 1);

    const ServiceReply &reply = outcome.reply;
    QCOMPARE(reply.status, 200);
    if (whole) {
        QCOMPARE(reply.failure, ServiceReply::NoFailure);
        QVERIFY(reply.isOk());
        QCOMPARE(reply.networkError, QNetworkReply::NoError);
        QCOMPARE(reply.body, body);
        QCOMPARE(reply.header("content-type"), QByteArray("text/plain"));
    } else {
        QCOMPARE(reply.failure, ServiceReply::OverCap);
        QVERIFY(!reply.isOk());
        QVERIFY(reply.body.size() <= kCap);
        QVERIFY(body.startsWith(reply.body));
    }
}

void TestServiceRequest::largeBodyCutOffEarly()
{
    // A body of a gigabyte whose first quarter megabyte comes at once, the rest a minute
    // later: only a cap checked on arrival ends the request before that minute.
    HttpTestReply answer;
    answer.generatedBodySize = qint64(1024) * 1024 * 1024;
    answer.chunkSize = 256 * 1024;
    answer.chunkIntervalMs = 60000;
    m_server->route("/huge", answer);

    Outcome outcome;
    QPointer<ServiceRequest> sent = request(QStringLiteral("/huge"));
    QVERIFY(run(sent, &outcome));
    QCOMPARE(outcome.reply.failure, ServiceReply::OverCap);
    QCOMPARE(outcome.reply.status, 200);
    QVERIFY(outcome.reply.body.size() <= kCap);
    QVERIFY(released(sent));
    // The client hung up: the server's connection closes though it had more to send.
    QVERIFY(waitUntil([&] { return m_server->openConnections() == 0; }, kWait));
    QCOMPARE(outcome.count, 1);
}

void TestServiceRequest::fullSpeedBodyStopsTheServer_data()
{
    QTest::addColumn<bool>("receiver");
    QTest::newRow("kept body") << false;
    QTest::newRow("streamed to a receiver") << true;
}

void TestServiceRequest::fullSpeedBodyStopsTheServer()
{
    // A hundred megabytes as fast as the loopback takes them, no length announced: the reply
    // must not buffer on its own far past the cap while this thread is busy elsewhere.
    QFETCH(bool, receiver);
    const qint64 hundredMegabytes = 100 * 1000 * 1000;
    HttpTestReply answer;
    answer.generatedBodySize = hundredMegabytes;
    answer.announceLength = false;
    m_server->route("/flood", answer);

    Outcome outcome;
    QPointer<ServiceRequest> sent = request(QStringLiteral("/flood"), 2 * 1024 * 1024);
    if (receiver)
        sent->setBodyReceiver([](const QByteArray &) { return true; });
    QVERIFY(run(sent, &outcome));
    QCOMPARE(outcome.reply.failure, ServiceReply::OverCap);
    QVERIFY(released(sent));
    QVERIFY(waitUntil([&] { return m_server->openConnections() == 0; }, kWait));
    const qint64 bodySent = m_server->bodyBytesSent(0);
    QVERIFY2(bodySent < hundredMegabytes / 4, qPrintable(QStringLiteral("%1 bytes sent").arg(bodySent)));
}

void TestServiceRequest::busyThreadHoldsTheTransfer_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<bool>("redirected");

    QTest::newRow("GET") << QByteArray("GET") << false;
    // The toolkit starts a request with a body, and each redirect it follows, later than one
    // without: the limit on what it reads ahead must hold for those as well.
    QTest::newRow("POST") << QByteArray("POST") << false;
    QTest::newRow("GET, redirected") << QByteArray("GET") << true;
    QTest::newRow("POST, redirected") << QByteArray("POST") << true;
}

void TestServiceRequest::busyThreadHoldsTheTransfer()
{
    // An endless body at full speed while the thread of the request is busy inside its
    // receiver: the toolkit's own thread may read ahead only a piece, so the server soon finds
    // the socket full. Without that limit the body piles up, unread, for as long as the thread
    // stays busy, and the toolkit's thread, reading without a pause, may never get to the abort.
    QFETCH(QByteArray, verb);
    QFETCH(bool, redirected);
    HttpTestReply endless;
    endless.generatedBodySize = qint64(64) * 1024 * 1024 * 1024;
    endless.announceLength = false;
    m_server->route("/endless", endless);
    m_server->route("/moved",
                    HttpTestReply::withStatus(302).header("Location", m_server->url("/endless").toEncoded()));
    const int endlessIndex = redirected ? 1 : 0;
    const QUrl url = m_server->url(redirected ? QStringLiteral("/moved") : QStringLiteral("/endless"));

    // The client side runs on a thread of its own, held by the receiver, while this thread
    // serves. Whatever fails below, the thread is let go and ended before the test returns, and
    // a finished signal still on its way then dies with its receiver here.
    Outcome outcome;
    QObject outcomeReceiver;
    struct ClientThread
    {
        QThread thread;
        QObject *context = new QObject;
        QSemaphore holding;
        QSemaphore letGo;
        ~ClientThread()
        {
            letGo.release();
            QObject *owned = context;
            QMetaObject::invokeMethod(
                context, [owned] { delete owned; }, Qt::BlockingQueuedConnection);
            thread.quit();
            thread.wait();
        }
    } client;
    client.context->moveToThread(&client.thread);
    client.thread.start();
    QMetaObject::invokeMethod(
        client.context,
        [&] {
            auto *manager = new QNetworkAccessManager(client.context);
            auto *sent = new ServiceRequest(manager, url, qint64(64) * 1024 * 1024 * 1024, client.context);
            sent->setIdleTimeout(kNoTimeout);
            sent->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
            sent->setBodyReceiver([&client](const QByteArray &) {
                client.holding.release();
                client.letGo.acquire();
                return false;
            });
            connect(sent, &ServiceRequest::finished, &outcomeReceiver, [&outcome](const ServiceReply &reply) {
                ++outcome.count;
                outcome.reply = reply;
            });
            if (verb == "POST")
                sent->post("text=endless");
            else
                sent->get();
        },
        Qt::BlockingQueuedConnection);

    QVERIFY(waitUntil([&] { return client.holding.available() > 0; }, kWait));
    // The socket buffers of both ends hold a few megabytes; a reader without a limit takes this
    // much within a fraction of the second the thread stays busy.
    const qint64 readAhead = 64 * 1024 * 1024;
    waitUntil([&] { return m_server->bodyBytesSent(endlessIndex) > readAhead; }, 1000);
    const qint64 sentWhileBusy = m_server->bodyBytesSent(endlessIndex);
    client.letGo.release();

    QVERIFY(waitUntil([&] { return outcome.count > 0; }, kWait));
    QCOMPARE(outcome.reply.failure, ServiceReply::Aborted);
    // The abort reached the connection: the server's side closes with the manager still there
    // (which may keep a connection it opened besides, idle, for later requests).
    QVERIFY(waitUntil([&] { return !m_server->connectionOpen(endlessIndex); }, kWait));
    QCOMPARE(m_server->requestCount(), endlessIndex + 1);
    QCOMPARE(m_server->requests().last().method, redirected ? QByteArray("GET") : verb);
    QVERIFY2(sentWhileBusy < readAhead, qPrintable(QStringLiteral("%1 bytes sent").arg(sentWhileBusy)));
    QCOMPARE(outcome.count, 1);
}

void TestServiceRequest::bufferGrowsWithWhatArrived()
{
    // A cap of half a gigabyte for a body of a kilobyte: the kept body must be sized by what
    // came, which read(cap + 1) would not be.
    m_server->route("/small", HttpTestReply::ok(QByteArray(1024, 's')));
    Outcome outcome;
    ServiceRequest *sent = request(QStringLiteral("/small"), qint64(512) * 1024 * 1024);
    QVERIFY(run(sent, &outcome));
    QVERIFY(outcome.reply.isOk());
    QCOMPARE(outcome.reply.body, QByteArray(1024, 's'));
    QVERIFY2(outcome.reply.body.capacity() < 1024 * 1024,
             qPrintable(QString::number(outcome.reply.body.capacity())));
}

void TestServiceRequest::silenceTimesOut()
{
    m_server->route("/silent", silent());
    HttpTestReply headersOnly = HttpTestReply::ok("never sent");
    headersOnly.holdBody = true;
    m_server->route("/held", headersOnly);

    for (const QString &path : {QStringLiteral("/silent"), QStringLiteral("/held")}) {
        Outcome outcome;
        QPointer<ServiceRequest> sent = request(path);
        sent->setIdleTimeout(300);
        QVERIFY(run(sent, &outcome));
        QCOMPARE(outcome.reply.failure, ServiceReply::TimedOut);
        QCOMPARE(outcome.reply.errorText, QStringLiteral("Сервис не ответил вовремя"));
        QCOMPARE(outcome.reply.networkError, QNetworkReply::TimeoutError);
        QVERIFY(outcome.reply.body.isEmpty());
        QCOMPARE(outcome.reply.status, path == QLatin1String("/held") ? 200 : 0);
        QVERIFY(released(sent));
        QCOMPARE(outcome.count, 1);
    }
}

void TestServiceRequest::steadyTrickleOutlastsIdleTimeout()
{
    // Forty pieces a tenth of a second apart take twice the idle time-out: the limit is on
    // silence, not on the whole transfer.
    m_server->route("/trickle", trickled(QByteArray(40, 't'), 1, 100));
    Outcome outcome;
    ServiceRequest *sent = request(QStringLiteral("/trickle"));
    sent->setIdleTimeout(2000);
    QVERIFY(run(sent, &outcome));
    QCOMPARE(outcome.reply.failure, ServiceReply::NoFailure);
    QCOMPARE(outcome.reply.body, QByteArray(40, 't'));
}

void TestServiceRequest::deadlineEndsADrip()
{
    // A byte every tenth of a second keeps the idle time-out from ever passing; the deadline
    // still ends the request, with what came so far.
    m_server->route("/drip", trickled(QByteArray(1000, 'd'), 1, 100));
    Outcome outcome;
    QPointer<ServiceRequest> sent = request(QStringLiteral("/drip"));
    ServiceRequest::Timing timing;
    timing.idleTimeout = 400;
    timing.deadline = 1200;
    sent->setTiming(timing);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(run(sent, &outcome));
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(outcome.reply.failure, ServiceReply::TimedOut);
    QCOMPARE(outcome.reply.networkError, QNetworkReply::TimeoutError);
    QCOMPARE(outcome.reply.errorText, QStringLiteral("Сервис не ответил вовремя"));
    QCOMPARE(outcome.reply.status, 200);
    QVERIFY2(elapsed >= 1000 && elapsed < 5000, qPrintable(QString::number(elapsed)));
    QVERIFY2(outcome.reply.body.size() > 3 && outcome.reply.body.size() < 1000,
             qPrintable(QString::number(outcome.reply.body.size())));
    QVERIFY(released(sent));
    QVERIFY(waitUntil([&] { return m_server->openConnections() == 0; }, kWait));
    QCOMPARE(outcome.count, 1);
}

void TestServiceRequest::lowSpeedLimit_data()
{
    QTest::addColumn<int>("chunk"); // bytes per piece, one piece every 50 ms
    QTest::addColumn<int>("pieces");
    QTest::addColumn<bool>("whole");

    // 1 KiB per 400 ms window asked for: 20 bytes a second never make it.
    QTest::newRow("a drip below the limit") << 1 << 200 << false;
    // 80 KiB a second, for three seconds: many windows, each well above the limit.
    QTest::newRow("a slow but steady body") << 4096 << 60 << true;
}

void TestServiceRequest::lowSpeedLimit()
{
    QFETCH(int, chunk);
    QFETCH(int, pieces);
    QFETCH(bool, whole);

    const QByteArray body(chunk * pieces, 's');
    m_server->route("/slow", trickled(body, chunk, 50));
    Outcome outcome;
    QPointer<ServiceRequest> sent = request(QStringLiteral("/slow"), body.size());
    ServiceRequest::Timing timing;
    timing.idleTimeout = kNoTimeout;
    timing.lowSpeedWindow = 400;
    timing.lowSpeedBytes = 1024;
    sent->setTiming(timing);
    QVERIFY(run(sent, &outcome));
    if (whole) {
        QCOMPARE(outcome.reply.failure, ServiceReply::NoFailure);
        QCOMPARE(outcome.reply.body, body);
    } else {
        QCOMPARE(outcome.reply.failure, ServiceReply::TooSlow);
        QCOMPARE(outcome.reply.networkError, QNetworkReply::TimeoutError);
        QCOMPARE(outcome.reply.errorText, QStringLiteral("Сервис передаёт данные слишком медленно"));
        QVERIFY(outcome.reply.body.size() < 1024);
    }
    QVERIFY(released(sent));
    QVERIFY(waitUntil([&] { return m_server->openConnections() == 0; }, kWait));
    QCOMPARE(outcome.count, 1);
}

void TestServiceRequest::announcedLength_data()
{
    QTest::addColumn<HttpTestReply>("answer");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<qint64>("limit"); // the most of the body that may have come

    const QByteArray body(8000, 'b');
    HttpTestReply past = HttpTestReply::ok(body);
    past.chunked = true;
    past.announceLength = false;
    past.header("Content-Length", "1000");
    QTest::newRow("a body past its Content-Length") << past << false << qint64(1000);

    // Its body never comes: only a refusal on the headers ends the request.
    HttpTestReply announcedPastCap = HttpTestReply::ok(QByteArray(int(kCap) + 1, 'b'));
    announcedPastCap.holdBody = true;
    QTest::newRow("a Content-Length past the cap") << announcedPastCap << false << qint64(0);

    HttpTestReply chunkedWithin = past;
    chunkedWithin.headers.clear();
    chunkedWithin.header("Content-Length", QByteArray::number(body.size()));
    QTest::newRow("chunks as long as announced") << chunkedWithin << true << qint64(body.size());
}

// Whatever the framing, a body is held to the length its answer announced, and an answer that
// announces more than the cap is refused before its body.
void TestServiceRequest::announcedLength()
{
    QFETCH(HttpTestReply, answer);
    QFETCH(bool, whole);
    QFETCH(qint64, limit);

    m_server->route("/announced", answer);
    Outcome outcome;
    QPointer<ServiceRequest> sent = request(QStringLiteral("/announced"));
    QVERIFY(run(sent, &outcome));
    QCOMPARE(outcome.reply.status, 200);
    if (whole) {
        QVERIFY(outcome.reply.isOk());
        QCOMPARE(outcome.reply.body, answer.body);
    } else {
        QCOMPARE(outcome.reply.failure, ServiceReply::OverCap);
        QVERIFY(!outcome.reply.isOk());
        QVERIFY(outcome.reply.body.size() <= limit);
        QCOMPARE(outcome.reply.errorText,
                 QStringLiteral("The answer is larger than %1 bytes").arg(limit > 0 ? limit : kCap));
    }
    QVERIFY(released(sent));
    QCOMPARE(outcome.count, 1);
}

void TestServiceRequest::everyKindEnds_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("mod documents") << int(ServiceRequest::Kind::ModDocument);
    QTest::newRow("mod archives") << int(ServiceRequest::Kind::ModArchive);
    QTest::newRow("mod windows") << int(ServiceRequest::Kind::ModWindow);
    QTest::newRow("update documents") << int(ServiceRequest::Kind::UpdateDocument);
    QTest::newRow("update archives") << int(ServiceRequest::Kind::UpdateArchive);
    QTest::newRow("translations") << int(ServiceRequest::Kind::Translation);
}

// An idle time-out alone never ends a drip: every kind has a deadline of at most 30 s, or, for
// archives, which may take long on a slow line, a low-speed limit; and so has every object
// that sends requests until its owner gives it other times.
void TestServiceRequest::everyKindEnds()
{
    QFETCH(int, kind);
    const ServiceRequest::Timings objectTimings;
    for (const ServiceRequest::Timing &timing :
         {ServiceRequest::shippedTiming(ServiceRequest::Kind(kind)), objectTimings[ServiceRequest::Kind(kind)]}) {
        QVERIFY(timing.idleTimeout > 0);
        const bool deadline = timing.deadline > 0 && timing.deadline <= 30000;
        const bool lowSpeed = timing.lowSpeedWindow > 0 && timing.lowSpeedBytes > 0;
        QVERIFY(deadline || lowSpeed);
    }
}

void TestServiceRequest::redirects_data()
{
    QTest::addColumn<int>("policy");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("requests");

    QTest::newRow("not followed by default") << -1 << 302 << QByteArray("moved") << 1;
    QTest::newRow("manual") << int(QNetworkRequest::ManualRedirectPolicy) << 302 << QByteArray("moved") << 1;
    QTest::newRow("no less safe") << int(QNetworkRequest::NoLessSafeRedirectPolicy) << 200
                                  << QByteArray("target") << 2;
    QTest::newRow("same origin") << int(QNetworkRequest::SameOriginRedirectPolicy) << 200
                                 << QByteArray("target") << 2;
}

void TestServiceRequest::redirects()
{
    QFETCH(int, policy);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, requests);

    m_server->route(
        "/from",
        HttpTestReply::withStatus(302, "moved").header("Location", m_server->url("/to").toEncoded()));
    m_server->route("/to", HttpTestReply::ok("target"));
    Outcome outcome;
    ServiceRequest *sent = request(QStringLiteral("/from"));
    if (policy >= 0)
        sent->setRedirectPolicy(QNetworkRequest::RedirectPolicy(policy));
    QVERIFY(run(sent, &outcome));
    QCOMPARE(outcome.reply.failure, ServiceReply::NoFailure);
    QCOMPARE(outcome.reply.status, status);
    QCOMPARE(outcome.reply.body, body);
    QCOMPARE(m_server->requestCount(), requests);
}

void TestServiceRequest::postSendsBodyAndHeaders()
{
    m_server->route("/api", HttpTestReply::ok("{\"ok\":true}").header("ETag", "\"e1\""));
    Outcome outcome;
    ServiceRequest *sent = request(QStringLiteral("/api?lang=en"));
    sent->setHeader("Content-Type", "application/x-www-form-urlencoded");
    sent->setHeader("X-Client", "launcher");
    watch(sent, &outcome);
    const QByteArray form = "text=%D0%BF%D1%80%D0%B8%D0%B2%D0%B5%D1%82&target=en";
    sent->post(form);
    QVERIFY(waitUntil([&] { return outcome.count > 0; }, kWait));

    QCOMPARE(m_server->requestCount(), 1);
    const HttpTestRequest seen = m_server->requests().first();
    QCOMPARE(seen.method, QByteArray("POST"));
    QCOMPARE(seen.target, QByteArray("/api?lang=en"));
    QCOMPARE(seen.body, form);
    QCOMPARE(seen.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(seen.header("X-Client"), QByteArray("launcher"));
    QVERIFY(outcome.reply.isOk());
    QCOMPARE(outcome.reply.body, QByteArray("{\"ok\":true}"));
    QCOMPARE(outcome.reply.header("ETAG"), QByteArray("\"e1\""));
    QCOMPARE(outcome.count, 1);
}

void TestServiceRequest::contentCodings_data()
{
    using CompressedBody::Coding;
    QTest::addColumn<QByteArray>("encoding"); // empty: no Content-Encoding at all
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("taken");

    // Far under the cap as sent, far past it once inflated.
    const QByteArray gzip = CompressedBody::zeros(16 * 1024 * 1024, Coding::Gzip);
    const QByteArray deflate = CompressedBody::zeros(16 * 1024 * 1024, Coding::Deflate);
    QVERIFY(gzip.size() < kCap && deflate.size() < kCap);
    QTest::newRow("gzip") << QByteArray("gzip") << gzip << false;
    QTest::newRow("deflate") << QByteArray("deflate") << deflate << false;
    QTest::newRow("gzip in other letters, spaced") << QByteArray(" GZip ") << gzip << false;
    QTest::newRow("a coding the network layer does not know") << QByteArray("br") << QByteArray(4000, 'b') << false;
    QTest::newRow("two codings") << QByteArray("identity, gzip") << gzip << false;
    QTest::newRow("identity") << QByteArray("identity") << QByteArray("{\"ok\":true}") << true;
    QTest::newRow("no coding named") << QByteArray() << QByteArray("{\"ok\":true}") << true;
}

// Every request asks for the body as it is, and takes no other: a compressed body would be
// inflated by the network layer, past every cap, before the request counted a byte of it.
void TestServiceRequest::contentCodings()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, body);
    QFETCH(bool, taken);
    HttpTestReply reply = HttpTestReply::ok(body);
    if (!encoding.isEmpty())
        reply.header("Content-Encoding", encoding);
    m_server->route("/coded", reply);

    Outcome outcome;
    ServiceRequest *sent = request(QStringLiteral("/coded"));
    // A caller's own wish does not undo it.
    sent->setHeader("Accept-Encoding", "gzip, deflate");
    const QPointer<ServiceRequest> guard(sent);
    QVERIFY(run(sent, &outcome));

    QCOMPARE(m_server->requestCount(), 1);
    QCOMPARE(m_server->requests().first().header("Accept-Encoding"), QByteArray("identity"));
    QCOMPARE(outcome.count, 1);
    if (taken) {
        QCOMPARE(outcome.reply.failure, ServiceReply::NoFailure);
        QVERIFY(outcome.reply.isOk());
        QCOMPARE(outcome.reply.body, body);
    } else {
        QCOMPARE(outcome.reply.failure, ServiceReply::UnexpectedEncoding);
        QCOMPARE(outcome.reply.networkError, QNetworkReply::ProtocolFailure);
        QVERIFY(!outcome.reply.isOk());
        QVERIFY(outcome.reply.body.isEmpty());
        QCOMPARE(outcome.reply.errorText, QStringLiteral("Сервис прислал сжатый ответ, который не запрашивали"));
    }
    QVERIFY(released(guard));
}

void TestServiceRequest::errorStatusIsAnAnswer()
{
    m_server->route("/gone", HttpTestReply::withStatus(404, "no such mod"));
    Outcome outcome;
    ServiceRequest *sent = request(QStringLiteral("/gone"));
    QVERIFY(run(sent, &outcome));
    QCOMPARE(outcome.reply.failure, ServiceReply::NoFailure);
    QCOMPARE(outcome.reply.status, 404);
    QCOMPARE(outcome.reply.networkError, QNetworkReply::ContentNotFoundError);
    QVERIFY(!outcome.reply.isOk());
    QCOMPARE(outcome.reply.body, QByteArray("no such mod"));
    QVERIFY2(outcome.reply.errorText.endsWith(QLatin1String("Not Found")),
             qPrintable(outcome.reply.errorText));
}

void TestServiceRequest::brokenTransfers_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("connection refused") << QStringLiteral("refused");
    QTest::newRow("cut in the middle of the body") << QStringLiteral("cut");
    QTest::newRow("dropped before any answer") << QStringLiteral("dropped");
}

void TestServiceRequest::brokenTransfers()
{
    QFETCH(QString, kind);

    QUrl url = m_server->url(QStringLiteral("/broken"));
    if (kind == QLatin1String("refused")) {
        // A port that was just free: nobody listens there.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        url.setPort(probe.serverPort());
        probe.close();
    } else if (kind == QLatin1String("cut")) {
        HttpTestReply answer = HttpTestReply::ok(QByteArray(int(kCap), 'c'));
        answer.closeAfterBytes = 1000;
        m_server->route("/broken", answer);
    } else {
        m_server->route("/broken", silent());
        connect(m_server, &HttpTestServer::requestReceived, m_server,
                [this] { QTimer::singleShot(50, m_server, [this] { m_server->dropConnections(); }); });
    }

    Outcome outcome;
    auto *sent = new ServiceRequest(m_manager, url, kCap, this);
    sent->setIdleTimeout(kNoTimeout);
    QPointer<ServiceRequest> tracked = sent;
    QVERIFY(run(sent, &outcome));
    QCOMPARE(outcome.reply.failure, ServiceReply::TransferFailed);
    QCOMPARE(outcome.reply.status, kind == QLatin1String("cut") ? 200 : 0);
    // The transfer's own reason, not the text of an answer without an error.
    QVERIFY2(outcome.reply.errorText != QLatin1String("Unknown error"), qPrintable(outcome.reply.errorText));
    QVERIFY(released(tracked));
    QCOMPARE(outcome.count, 1);
}

void TestServiceRequest::countableLength_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("length"); // the Content-Length header; null for none
    QTest::addColumn<QByteArray>("encoding"); // the Content-Encoding header; null for none
    QTest::addColumn<qint64>("countable");
    QTest::newRow("plain body") << 200 << QByteArray("40000") << QByteArray() << qint64(40000);
    QTest::newRow("empty body") << 200 << QByteArray("0") << QByteArray() << qint64(0);
    QTest::newRow("error status with a body") << 404 << QByteArray(" 9 ") << QByteArray() << qint64(9);
    QTest::newRow("identity encoding") << 200 << QByteArray("10") << QByteArray("Identity") << qint64(10);
    QTest::newRow("no length") << 200 << QByteArray() << QByteArray() << qint64(-1);
    QTest::newRow("compressed") << 200 << QByteArray("10") << QByteArray("gzip") << qint64(-1);
    QTest::newRow("not modified") << 304 << QByteArray("500") << QByteArray() << qint64(-1);
    QTest::newRow("no content") << 204 << QByteArray("500") << QByteArray() << qint64(-1);
    QTest::newRow("not a number") << 200 << QByteArray("ten") << QByteArray() << qint64(-1);
    QTest::newRow("negative") << 200 << QByteArray("-1") << QByteArray() << qint64(-1);
}

// Which announced lengths a body that arrived without an error is held against.
void TestServiceRequest::countableLength()
{
    QFETCH(int, status);
    QFETCH(QByteArray, length);
    QFETCH(QByteArray, encoding);
    QFETCH(qint64, countable);
    ServiceReply reply;
    reply.status = status;
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    if (!length.isNull())
        reply.headers.append(qMakePair(QByteArray("content-length"), length));
    if (!encoding.isNull())
        reply.headers.append(qMakePair(QByteArray("Content-Encoding"), encoding));
    QCOMPARE(reply.countableLength(), countable);
}

void TestServiceRequest::shortOfTheAnnouncedLength_data()
{
    QTest::addColumn<qint64>("delivered"); // body bytes the server sends before it closes
    QTest::addColumn<bool>("streamed"); // into a body receiver rather than kept
    const qint64 announced = 40000;
    for (const bool streamed : {false, true}) {
        const char *how = streamed ? "streamed" : "kept";
        QTest::addRow("%s: nothing after the headers", how) << qint64(0) << streamed;
        QTest::addRow("%s: cut in the middle", how) << announced / 2 << streamed;
        QTest::addRow("%s: one byte short", how) << announced - 1 << streamed;
    }
}

// The connection closes before the body reaches the length the answer announced. The toolkit
// mostly says so itself; at times it asks once more and ends the reply without an error, short
// of the length (countableLength above decides when that is held against it). Either way the
// request fails as a broken transfer, and where the count found it, says how much came.
void TestServiceRequest::shortOfTheAnnouncedLength()
{
    QFETCH(qint64, delivered);
    QFETCH(bool, streamed);
    const QByteArray body(40000, 's');
    HttpTestReply answer = HttpTestReply::ok(body);
    answer.closeAfterBytes = delivered;
    m_server->route("/short", answer);

    Outcome outcome;
    ServiceRequest *sent = request(QStringLiteral("/short"), kCap);
    QByteArray taken;
    if (streamed) {
        sent->setBodyReceiver([&](const QByteArray &piece) {
            taken += piece;
            return true;
        });
    }
    QPointer<ServiceRequest> tracked = sent;
    QVERIFY(run(sent, &outcome));
    QCOMPARE(outcome.count, 1);
    QCOMPARE(outcome.reply.failure, ServiceReply::TransferFailed);
    QVERIFY(outcome.reply.networkError != QNetworkReply::NoError);
    if (!streamed)
        taken = outcome.reply.body;
    QVERIFY(body.startsWith(taken));
    QVERIFY(taken.size() < body.size());
    // The toolkit's own words when it saw the cut itself, else the count of what came.
    const QString counted =
        QStringLiteral("The answer ended after %1 of %2 bytes").arg(taken.size()).arg(body.size());
    QVERIFY2(outcome.reply.errorText == counted
                 || (outcome.reply.errorText != QLatin1String("Unknown error")
                     && !outcome.reply.errorText.startsWith(QLatin1String("The answer ended"))),
             qPrintable(outcome.reply.errorText));
    QVERIFY(released(tracked));
}

void TestServiceRequest::callerAbortEndsOnceAtOnce()
{
    m_server->route("/silent", silent());
    Outcome outcome;
    QPointer<ServiceRequest> sent = request(QStringLiteral("/silent"));
    watch(sent, &outcome);
    sent->get();
    QVERIFY(sent->isRunning());
    QVERIFY(waitUntil([&] { return m_server->requestCount() == 1; }, kWait));

    sent->abort();
    // Within abort() itself, as Qt finishes an aborted reply at once.
    QCOMPARE(outcome.count, 1);
    QCOMPARE(outcome.reply.failure, ServiceReply::Aborted);
    QVERIFY(!sent->isRunning());
    sent->abort();
    QVERIFY(released(sent));
    QCOMPARE(outcome.count, 1);
}

void TestServiceRequest::abortFromOwnProgressHandler()
{
    // A caller that gives up on a transfer from one of its own handlers, and aborts again from
    // the finished handler that the first abort runs.
    m_server->route("/progress", trickled(QByteArray(4096, 'p'), 512, 20));
    Outcome outcome;
    QPointer<ServiceRequest> sent = request(QStringLiteral("/progress"));
    connect(sent, &ServiceRequest::downloadProgress, this, [&](qint64 received, qint64) {
        if (received > 0 && sent)
            sent->abort();
    });
    connect(sent, &ServiceRequest::finished, this, [&](const ServiceReply &reply) {
        ++outcome.count;
        outcome.reply = reply;
        sent->abort();
    });
    sent->get();
    QVERIFY(waitUntil([&] { return outcome.count > 0; }, kWait));
    QCOMPARE(outcome.reply.failure, ServiceReply::Aborted);
    QVERIFY(released(sent));
    QCOMPARE(outcome.count, 1);
}

void TestServiceRequest::receiverTakesPiecesUnderTheCap()
{
    QByteArray body(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (int i = 0; i < body.size(); ++i)
        body[i] = char(i * 7);
    m_server->route("/stream", HttpTestReply::ok(body, "application/zip"));
    m_server->route("/stream-over", HttpTestReply::ok(body + 'x', "application/zip"));

    for (const QString &path : {QStringLiteral("/stream"), QStringLiteral("/stream-over")}) {
        Outcome outcome;
        QByteArray streamed;
        qint64 largestPiece = 0;
        QList<qint64> progress;
        ServiceRequest *sent = request(path, body.size());
        sent->setBodyReceiver([&](const QByteArray &piece) {
            streamed += piece;
            largestPiece = qMax<qint64>(largestPiece, piece.size());
            return true;
        });
        connect(sent, &ServiceRequest::downloadProgress, this,
                [&](qint64 received, qint64) { progress.append(received); });
        QVERIFY(run(sent, &outcome));
        QVERIFY(outcome.reply.body.isEmpty());
        QVERIFY(largestPiece <= 1024 * 1024);
        if (path == QLatin1String("/stream")) {
            QCOMPARE(outcome.reply.failure, ServiceReply::NoFailure);
            QCOMPARE(streamed, body);
            QVERIFY(!progress.isEmpty());
            QCOMPARE(progress.last(), qint64(body.size()));
        } else {
            QCOMPARE(outcome.reply.failure, ServiceReply::OverCap);
            QVERIFY(streamed.size() <= body.size());
            QVERIFY(body.startsWith(streamed));
        }
        QCOMPARE(outcome.count, 1);
    }
}

void TestServiceRequest::receiverRefusalStops()
{
    m_server->route("/refused", trickled(QByteArray(8192, 'r'), 1024, 10));
    Outcome outcome;
    int pieces = 0;
    QPointer<ServiceRequest> sent = request(QStringLiteral("/refused"));
    sent->setBodyReceiver([&](const QByteArray &) { return ++pieces < 2; });
    QVERIFY(run(sent, &outcome));
    QCOMPARE(outcome.reply.failure, ServiceReply::Aborted);
    QCOMPARE(pieces, 2);
    QVERIFY(released(sent));
    QCOMPARE(outcome.count, 1);
}

void TestServiceRequest::destroyedRunningRequestIsSilent()
{
    m_server->route("/silent", silent());
    Outcome outcome;
    ServiceRequest *sent = request(QStringLiteral("/silent"));
    watch(sent, &outcome);
    sent->get();
    QVERIFY(waitUntil([&] { return m_server->requestCount() == 1; }, kWait));
    delete sent;
    QVERIFY(waitUntil([&] { return m_manager->findChildren<QNetworkReply *>().isEmpty(); }, kWait));
    runDueEvents();
    QCOMPARE(outcome.count, 0);
}

QTEST_GUILESS_MAIN(TestServiceRequest)
#include "tst_servicerequest.moc"
