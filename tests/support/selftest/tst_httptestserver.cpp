/*
 * Each slot scripts an answer on a local HTTP server, fetches it with a real
 * QNetworkAccessManager, and compares what the client got with what the server recorded. Routes
 * are set before the request goes out, and the waits run the event loop in which the client's side
 * of the exchange proceeds. Request indexes follow the order of arrival and start at 0 in each
 * slot, because init() replaces both server and manager. Replies that must not finish are checked
 * by a wait that is expected to time out.
 */
#include "tests/support/httptestserver.h"

#include <QtTest>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>

// The test server is what every network test stands on: check the answers it scripts.
class TestHttpTestServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void routesAndRecords();
    void requestBody();
    void queuedAnswersComeFirst();
    void trickledBody();
    // QtTest pairs this with chunkedBody() by its name and runs that slot once for each row.
    void chunkedBody_data();
    void chunkedBody();
    void closedMidBody();
    void heldBody();
    void silentAnswer();
    void largeGeneratedBody();
    void bodyBytesSent();
    void connectionOfARequest();
    void stopListening();

private:
    QNetworkReply *get(const QString &path, const QByteArray &header = QByteArray(),
                       const QByteArray &value = QByteArray());
    QNetworkAccessManager *m_manager = nullptr;
    HttpTestServer *m_server = nullptr;
};

void TestHttpTestServer::init()
{
    // QtTest calls init() before every test function and data row, so the previous pair is still
    // here; on the first run both pointers are null and delete does nothing. The manager goes
    // first and takes its unfinished replies with it while their server still exists.
    delete m_manager;
    delete m_server;
    m_manager = new QNetworkAccessManager(this);
    m_server = new HttpTestServer(this);
    // A failure here makes QtTest skip the test function, so no slot runs against a server that
    // does not listen.
    QVERIFY(m_server->listen());
}

QNetworkReply *TestHttpTestServer::get(const QString &path, const QByteArray &header, const QByteArray &value)
{
    QNetworkRequest request(m_server->url(path));
    // With the default arguments the request goes out without an extra header.
    if (!header.isEmpty())
        request.setRawHeader(header, value);
    return m_manager->get(request);
}

void TestHttpTestServer::routesAndRecords()
{
    m_server->route("/a", HttpTestReply::ok("{\"x\":1}").header("ETag", "\"v1\""));
    // The route is "/a" alone: the query must not stop it from matching, and is recorded apart
    // from the path.
    QNetworkReply *reply = get(QStringLiteral("/a?lang=en"), "If-None-Match", "\"v0\"");
    // The spy is attached before the event loop runs again, so finished() cannot slip by unseen.
    QSignalSpy done(reply, &QNetworkReply::finished);
    QVERIFY(done.wait(5000));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(reply->readAll(), QByteArray("{\"x\":1}"));
    QCOMPARE(reply->rawHeader("ETag"), QByteArray("\"v1\""));
    QCOMPARE(m_server->requestCount(), 1);
    const HttpTestRequest seen = m_server->requests().first();
    QCOMPARE(seen.path, QByteArray("/a"));
    QCOMPARE(seen.query.queryItemValue(QStringLiteral("lang")), QStringLiteral("en"));
    QCOMPARE(seen.header("If-None-Match"), QByteArray("\"v0\""));

    // A path without a route is still answered, with 404, so a test that asks for a wrong address
    // fails quickly instead of waiting for its time-out.
    QNetworkReply *missing = get(QStringLiteral("/nothing"));
    QSignalSpy missingDone(missing, &QNetworkReply::finished);
    QVERIFY(missingDone.wait(5000));
    QCOMPARE(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
}

// A body larger than one read arrives whole before the answer; a GET records none.
void TestHttpTestServer::requestBody()
{
    m_server->route("/post", HttpTestReply::ok("done"));
    // 300 * 1024 bytes plus the 6 of the prefix make 307206.
    QByteArray body(300 * 1024, 'b');
    body.prepend("&text=");
    QNetworkRequest request(m_server->url(QStringLiteral("/post")));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    // The empty body comes second, so a body left over from the first request would show up in the
    // comparison.
    for (const QByteArray &sent : {body, QByteArray()}) {
        QNetworkReply *reply = m_manager->post(request, sent);
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(5000));
        QCOMPARE(reply->readAll(), QByteArray("done"));
        QCOMPARE(m_server->requests().last().method, QByteArray("POST"));
        QCOMPARE(m_server->requests().last().body, sent);
    }

    // The same route serves GET as well as POST; only the record tells the two apart.
    QNetworkReply *reply = get(QStringLiteral("/post"));
    QSignalSpy done(reply, &QNetworkReply::finished);
    QVERIFY(done.wait(5000));
    QCOMPARE(m_server->requests().last().method, QByteArray("GET"));
    QVERIFY(m_server->requests().last().body.isEmpty());
}

void TestHttpTestServer::queuedAnswersComeFirst()
{
    m_server->route("/c", HttpTestReply::withStatus(304));
    // The queued answer is used up by the first request, after which the standing route replies
    // each time: 200, then 304 and 304.
    m_server->enqueue("/c", HttpTestReply::ok("first"));
    for (int expected : {200, 304, 304}) {
        QNetworkReply *reply = get(QStringLiteral("/c"));
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(5000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), expected);
    }
}

void TestHttpTestServer::trickledBody()
{
    HttpTestReply reply = HttpTestReply::ok(QByteArray(50, 't'));
    // Fifty bytes in pieces of 10 make five pieces with four pauses of 50 ms, about 200 ms in all.
    // The checks below ask for only 150 ms and three readyRead signals, since timers are coarse
    // and the client may take two pieces in one read.
    reply.chunkSize = 10;
    reply.chunkIntervalMs = 50;
    m_server->route("/t", reply);
    QNetworkReply *answer = get(QStringLiteral("/t"));
    QSignalSpy pieces(answer, &QNetworkReply::readyRead);
    QSignalSpy done(answer, &QNetworkReply::finished);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(done.wait(5000));
    QVERIFY(timer.elapsed() >= 150);
    QVERIFY2(pieces.count() >= 3, qPrintable(QString::number(pieces.count())));
    QCOMPARE(answer->error(), QNetworkReply::NoError);
    QCOMPARE(answer->readAll(), QByteArray(50, 't'));
}

void TestHttpTestServer::chunkedBody_data()
{
    QTest::addColumn<QByteArray>("announced"); // a Content-Length header besides; empty for none
    QTest::newRow("chunks alone") << QByteArray();
    // Chunked framing wins over a length: the client reads past what the header says, which
    // is what a client must hold a body to on its own.
    QTest::newRow("chunks past a Content-Length") << QByteArray("10");
}

void TestHttpTestServer::chunkedBody()
{
    QFETCH(QByteArray, announced);
    // The text is 16 bytes long, so the body has 1024 bytes: ten chunks of 100 and a last one of
    // 24.
    const QByteArray body = QByteArray("chunk by chunk, ").repeated(64);
    HttpTestReply reply = HttpTestReply::ok(body, "text/plain");
    reply.chunked = true;
    // The server's own length is switched off, so that a Content-Length appears only in the row
    // that sets one. There it says 10, and the client must still deliver all 1024 bytes.
    reply.announceLength = false;
    reply.chunkSize = 100;
    if (!announced.isEmpty())
        reply.header("Content-Length", announced);
    m_server->route("/c", reply);
    QNetworkReply *answer = get(QStringLiteral("/c"));
    QSignalSpy done(answer, &QNetworkReply::finished);
    QVERIFY(done.wait(5000));
    QCOMPARE(answer->error(), QNetworkReply::NoError);
    QCOMPARE(answer->rawHeader("Transfer-Encoding"), QByteArray("chunked"));
    QCOMPARE(answer->readAll(), body);
}

void TestHttpTestServer::closedMidBody()
{
    HttpTestReply reply = HttpTestReply::ok(QByteArray(100000, 'c'));
    // The connection drops after 1000 of 100000 bytes. finished() still arrives, but with an
    // error, so the short body cannot pass for a whole one.
    reply.closeAfterBytes = 1000;
    m_server->route("/cut", reply);
    QNetworkReply *answer = get(QStringLiteral("/cut"));
    QSignalSpy done(answer, &QNetworkReply::finished);
    QVERIFY(done.wait(5000));
    QVERIFY(answer->error() != QNetworkReply::NoError);
}

void TestHttpTestServer::heldBody()
{
    HttpTestReply reply = HttpTestReply::ok("held body");
    reply.holdBody = true;
    m_server->route("/h", reply);
    QNetworkReply *answer = get(QStringLiteral("/h"));
    QSignalSpy done(answer, &QNetworkReply::finished);
    // The time-out is the expected result: the reply must stay unfinished, on an open connection,
    // until releaseHeld(). The same spy then catches the real end.
    QVERIFY(!done.wait(300));
    QCOMPARE(m_server->openConnections(), 1);
    m_server->releaseHeld();
    QVERIFY(done.wait(5000));
    QCOMPARE(answer->readAll(), QByteArray("held body"));
}

void TestHttpTestServer::silentAnswer()
{
    HttpTestReply reply;
    reply.silent = true;
    m_server->route("/s", reply);
    QNetworkReply *answer = get(QStringLiteral("/s"));
    QSignalSpy done(answer, &QNetworkReply::finished);
    QVERIFY(!done.wait(300));
    QCOMPARE(m_server->requestCount(), 1);
    answer->abort();
    // abort() emits finished() before it returns, so the count is checked without another wait.
    QCOMPARE(done.count(), 1);
    QCOMPARE(answer->error(), QNetworkReply::OperationCanceledError);
}

void TestHttpTestServer::largeGeneratedBody()
{
    HttpTestReply reply;
    reply.generatedBodySize = 20 * 1024 * 1024;
    m_server->route("/big", reply);
    QNetworkReply *answer = get(QStringLiteral("/big"));
    qint64 received = 0;
    // The body is counted and dropped as it comes, so the 20 MiB never pile up in the reply.
    connect(answer, &QNetworkReply::readyRead, this, [&] { received += answer->readAll().size(); });
    QSignalSpy done(answer, &QNetworkReply::finished);
    QVERIFY(done.wait(20000));
    // Picks up whatever was still unread when the reply finished.
    received += answer->readAll().size();
    QCOMPARE(answer->error(), QNetworkReply::NoError);
    QCOMPARE(received, qint64(20 * 1024 * 1024));
}

// The count follows what went out for each request: all of a whole body, the part before a
// client that hung up, none of a silent answer.
void TestHttpTestServer::bodyBytesSent()
{
    m_server->route("/whole", HttpTestReply::ok(QByteArray(70000, 'w')));
    HttpTestReply silent;
    silent.silent = true;
    m_server->route("/silent", silent);
    HttpTestReply huge;
    huge.generatedBodySize = 200 * 1024 * 1024;
    m_server->route("/huge", huge);

    QNetworkReply *whole = get(QStringLiteral("/whole"));
    QSignalSpy wholeDone(whole, &QNetworkReply::finished);
    QVERIFY(wholeDone.wait(5000));
    QNetworkReply *quiet = get(QStringLiteral("/silent"));
    // The silent request never finishes, so its arrival at the server is awaited instead. This
    // fixes the indexes used below: 0 for the whole body, 1 for the silent answer, 2 for the huge
    // one.
    QVERIFY(QTest::qWaitFor([this] { return m_server->requestCount() == 2; }, 5000));
    QNetworkReply *cut = get(QStringLiteral("/huge"));
    connect(cut, &QNetworkReply::readyRead, this, [cut] {
        // Nothing reads this reply, so bytesAvailable() grows until it passes 1 MiB and the client
        // hangs up.
        if (cut->bytesAvailable() > 1024 * 1024)
            cut->abort();
    });
    QSignalSpy cutDone(cut, &QNetworkReply::finished);
    QVERIFY(cutDone.wait(20000));
    // The server learns of the hang-up later than the client. Once only the silent request's
    // connection is left, the count for the huge body has stopped growing.
    QVERIFY(QTest::qWaitFor([this] { return m_server->openConnections() == 1; }, 10000));

    QCOMPARE(m_server->bodyBytesSent(0), qint64(70000));
    QCOMPARE(m_server->bodyBytesSent(1), qint64(0));
    // The client held more than 1 MiB when it aborted, so at least that much was sent; the upper
    // bound shows that the sending stopped early.
    QVERIFY(m_server->bodyBytesSent(2) >= 1024 * 1024);
    QVERIFY(m_server->bodyBytesSent(2) < 200 * 1024 * 1024);
    QCOMPARE(m_server->bodyBytesSent(3), qint64(0)); // no such request
    quiet->abort();
}

// Only the connection that carried the request counts: one that a client opened and left idle
// stays open beside it.
void TestHttpTestServer::connectionOfARequest()
{
    HttpTestReply silent;
    silent.silent = true;
    m_server->route("/silent", silent);
    // This socket never sends a request, so it adds to openConnections() but not to
    // requestCount().
    QTcpSocket idle;
    idle.connectToHost(QHostAddress::LocalHost, m_server->port());
    QVERIFY(idle.waitForConnected(5000));
    QNetworkReply *quiet = get(QStringLiteral("/silent"));
    // Both conditions are awaited together, because the idle connection and the request may reach
    // the server in either order.
    QVERIFY(QTest::qWaitFor(
        [this] { return m_server->requestCount() == 1 && m_server->openConnections() == 2; }, 10000));
    QVERIFY(m_server->connectionOpen(0));

    quiet->abort();
    // The server notices the closed connection only some time after abort(), hence the wait; the
    // idle socket must then be the one left.
    QVERIFY(QTest::qWaitFor([this] { return !m_server->connectionOpen(0); }, 10000));
    QCOMPARE(m_server->openConnections(), 1);
    QVERIFY(!m_server->connectionOpen(1)); // no such request
    idle.abort();
    QVERIFY(QTest::qWaitFor([this] { return m_server->openConnections() == 0; }, 10000));
}

void TestHttpTestServer::stopListening()
{
    // The route exists, so the failure below can only come from the closed port; a missing route
    // would give 404 and a recorded request.
    m_server->route("/a", HttpTestReply::ok("a"));
    m_server->stopListening();
    QNetworkReply *reply = get(QStringLiteral("/a"));
    QSignalSpy done(reply, &QNetworkReply::finished);
    QVERIFY(done.wait(5000));
    QCOMPARE(reply->error(), QNetworkReply::ConnectionRefusedError);
    QCOMPARE(m_server->requestCount(), 0);
}

// Runs on a QCoreApplication, so no display is needed. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestHttpTestServer)
#include "tst_httptestserver.moc"
