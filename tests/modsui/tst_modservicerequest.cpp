#include "modsui/modservicerequest.h"

#include "mods/mods.h"
#include "tests/support/eventwait.h"
#include "tests/support/gamefolder.h"
#include "tests/support/httptestserver.h"
#include "tests/support/shorttimings.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(ServiceReply::Failure)

namespace {

const QString kImages = QStringLiteral("/mods/images/");

// A window's side of the requests: a game folder, the engine on the test server's service,
// the window's own network manager, and every answer recorded.
class Client
{
public:
    explicit Client(const QString &catalogPathAndQuery = QStringLiteral("/mods/api/catalog"))
    {
        server.listen();
        mods = std::make_unique<Mods>(server.url(catalogPathAndQuery), game.path());
    }

    ModServiceRequest *get(const QString &name, qint64 cap,
                           const ModServiceRequest::Headers &headers = ModServiceRequest::Headers())
    {
        ModServiceRequest *request =
            ModServiceRequest::get(&network, *mods, kImages, name, cap, &owner, headers);
        if (request)
            QObject::connect(request, &ModServiceRequest::finished, &owner,
                             [this](const ServiceReply &reply) { replies.append(reply); });
        return request;
    }

    bool waitForReplies(int count, int timeoutMs = 10000)
    {
        return waitUntil([this, count] { return replies.size() >= count; }, timeoutMs);
    }

    // Nothing of a finished request is left: no reply, no request object.
    bool allReleased()
    {
        return waitUntil([this] {
            return network.findChildren<QNetworkReply *>().isEmpty()
                && owner.findChildren<QObject *>().isEmpty();
        });
    }

    TestGameFolder game;
    HttpTestServer server;
    std::unique_ptr<Mods> mods;
    QNetworkAccessManager network;
    QObject owner;
    QList<ServiceReply> replies;
};

} // namespace

class TestModServiceRequest : public QObject
{
    Q_OBJECT

private slots:
    void serviceUrl_data();
    void serviceUrl();
    void refusedNames_data();
    void refusedNames();
    void detailPageUrl_data();
    void detailPageUrl();
    void answerAndHeaders();
    void redirectNotFollowed();
    void capBoundary_data();
    void capBoundary();
    void largeBodyCutOffEarly_data();
    void largeBodyCutOffEarly();
    void timeLimit_data();
    void timeLimit();
    void limitOfItsEngine();
    void shippedTimeLimit();
    void ownerGoneFirst();
};

void TestModServiceRequest::serviceUrl_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("target");

    QTest::newRow("plain") << "icon.png" << QByteArray("/mods/images/icon.png");
    QTest::newRow("blank and slash") << "my icon/1.png" << QByteArray("/mods/images/my%20icon%2F1.png");
    QTest::newRow("a slash alone") << "/" << QByteArray("/mods/images/%2F");
    QTest::newRow("Cyrillic") << "иконка.png"
                              << QByteArray("/mods/images/%D0%B8%D0%BA%D0%BE%D0%BD%D0%BA%D0%B0.png");
    QTest::newRow("steps up inside the name") << "a/../.." << QByteArray("/mods/images/a%2F..%2F..");
    QTest::newRow("three dots") << "..." << QByteArray("/mods/images/...");
    QTest::newRow("encoded dots") << "%2e%2e" << QByteArray("/mods/images/%252e%252e");
    QTest::newRow("query and fragment") << "a?b=1#c" << QByteArray("/mods/images/a%3Fb%3D1%23c");
    QTest::newRow("unreserved") << "A-z_0.9~" << QByteArray("/mods/images/A-z_0.9~");
}

// The name is one segment on the catalog's host and port, and the catalog's own query stays
// behind; the server sees exactly the target.
void TestModServiceRequest::serviceUrl()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, target);

    Client client(QStringLiteral("/mods/api/catalog?key=secret&lang=ru"));
    const QUrl url = ModServiceRequest::serviceUrl(*client.mods, kImages, name);
    QCOMPARE(url.scheme(), QStringLiteral("http"));
    QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(url.port(), int(client.server.port()));
    QVERIFY(!url.hasQuery());

    client.server.route(target, HttpTestReply::ok("found", "image/png"));
    QVERIFY(client.get(name, 100));
    QVERIFY(client.waitForReplies(1));
    QCOMPARE(client.server.requestCount(), 1);
    QCOMPARE(client.server.requests().at(0).target, target);
    QCOMPARE(client.server.requests().at(0).method, QByteArray("GET"));
    QVERIFY(client.replies.at(0).isOk());
    QCOMPARE(client.replies.at(0).body, QByteArray("found"));
    QVERIFY(client.allReleased());
}

void TestModServiceRequest::refusedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("dot") << ".";
    QTest::newRow("two dots") << "..";
}

void TestModServiceRequest::refusedNames()
{
    QFETCH(QString, name);

    Client client;
    QVERIFY(ModServiceRequest::serviceUrl(*client.mods, kImages, name).isEmpty());
    QVERIFY(!client.get(name, 100));
    QVERIFY(ModServiceRequest::detailPageUrl(client.mods->catalogUrl(), name).isEmpty());
    // Nothing went out, not even late: no reply was made, and none is made once what the
    // refusal queued has run.
    QVERIFY(client.network.findChildren<QNetworkReply *>().isEmpty());
    runDueEvents();
    QCOMPARE(client.server.requestCount(), 0);
    QVERIFY(client.network.findChildren<QNetworkReply *>().isEmpty());
}

void TestModServiceRequest::detailPageUrl_data()
{
    QTest::addColumn<QString>("catalogUrl");
    QTest::addColumn<QString>("slug");
    QTest::addColumn<QString>("page");

    QTest::newRow("shipped service") << "https://mods.zelmora.ru/mods/api/catalog"
                                     << "ship-pack"
                                     << "https://mods.zelmora.ru/mods/detail/ship-pack";
    QTest::newRow("port kept, query dropped") << "http://127.0.0.1:8123/mods/api/catalog?key=1"
                                              << "ship_pack"
                                              << "http://127.0.0.1:8123/mods/detail/ship_pack";
    QTest::newRow("user information dropped") << "https://reader:secret@mods.example/api/catalog"
                                              << "ship-pack"
                                              << "https://mods.example/mods/detail/ship-pack";
    QTest::newRow("one segment") << "https://mods.example/mods/api/catalog"
                                 << "a b/../c"
                                 << "https://mods.example/mods/detail/a%20b%2F..%2Fc";
}

void TestModServiceRequest::detailPageUrl()
{
    QFETCH(QString, catalogUrl);
    QFETCH(QString, slug);
    QFETCH(QString, page);

    const QUrl url = ModServiceRequest::detailPageUrl(QUrl(catalogUrl), slug);
    QCOMPARE(url.toString(QUrl::FullyEncoded), page);
    QVERIFY(url.userInfo().isEmpty());
}

void TestModServiceRequest::answerAndHeaders()
{
    Client client;
    client.server.route("/mods/images/icon.png",
                        HttpTestReply::ok("png bytes", "image/png").header("X-Total-Count", "3"));
    QVERIFY(client.get(QStringLiteral("icon.png"), 100, {{"Accept", "image/*"}, {"X-Page", "2"}}));
    QVERIFY(client.waitForReplies(1));

    const ServiceReply &reply = client.replies.at(0);
    QCOMPARE(reply.failure, ServiceReply::NoFailure);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, QByteArray("png bytes"));
    QCOMPARE(reply.header("x-total-count"), QByteArray("3"));
    const HttpTestRequest &request = client.server.requests().at(0);
    QCOMPARE(request.header("Accept"), QByteArray("image/*"));
    QCOMPARE(request.header("X-Page"), QByteArray("2"));
    QVERIFY(client.allReleased());
}

void TestModServiceRequest::redirectNotFollowed()
{
    Client client;
    client.server.route(
        "/mods/images/moved.png",
        HttpTestReply::withStatus(301).header("Location", client.server.url("/elsewhere.png").toEncoded()));
    client.server.route("/elsewhere.png", HttpTestReply::ok("elsewhere", "image/png"));
    QVERIFY(client.get(QStringLiteral("moved.png"), 100));
    QVERIFY(client.waitForReplies(1));

    QCOMPARE(client.replies.at(0).status, 301);
    QVERIFY(!client.replies.at(0).isOk());
    QCOMPARE(client.replies.size(), 1);
    // No reply is left that could still be on its way to the place the redirect names.
    QVERIFY(client.allReleased());
    runDueEvents();
    QVERIFY(client.network.findChildren<QNetworkReply *>().isEmpty());
    QVERIFY(client.server.requestsTo("/elsewhere.png").isEmpty());
    QCOMPARE(client.replies.size(), 1);
}

void TestModServiceRequest::capBoundary_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("announced");
    QTest::addColumn<bool>("accepted");

    for (bool announced : {true, false}) {
        const char *how = announced ? "announced" : "unannounced";
        QTest::newRow(qPrintable(QStringLiteral("exactly the cap, %1").arg(how)))
            << 4096 << announced << true;
        QTest::newRow(qPrintable(QStringLiteral("one byte more, %1").arg(how))) << 4097 << announced << false;
        QTest::newRow(qPrintable(QStringLiteral("empty, %1").arg(how))) << 0 << announced << true;
    }
}

// Exactly the cap is an answer; one byte more is none, whether the server says so up front or
// not.
void TestModServiceRequest::capBoundary()
{
    QFETCH(int, size);
    QFETCH(bool, announced);
    QFETCH(bool, accepted);

    Client client;
    HttpTestReply answer = HttpTestReply::ok(QByteArray(size, 'p'), "image/png");
    answer.announceLength = announced;
    client.server.route("/mods/images/icon.png", answer);
    QVERIFY(client.get(QStringLiteral("icon.png"), 4096));
    QVERIFY(client.waitForReplies(1));

    const ServiceReply &reply = client.replies.at(0);
    QCOMPARE(reply.isOk(), accepted);
    if (accepted) {
        QCOMPARE(reply.body, QByteArray(size, 'p'));
    } else {
        QCOMPARE(reply.failure, ServiceReply::OverCap);
        QVERIFY(reply.body.size() <= 4096);
    }
    QVERIFY(client.allReleased());
}

void TestModServiceRequest::largeBodyCutOffEarly_data()
{
    QTest::addColumn<bool>("announced");
    QTest::newRow("announced") << true;
    QTest::newRow("unannounced") << false;
}

// A 100 MB body against a 2 MiB cap: the client closes long before the server could send it,
// and nothing like the body is held in memory.
void TestModServiceRequest::largeBodyCutOffEarly()
{
    QFETCH(bool, announced);

    const qint64 hundredMegabytes = 100 * 1000 * 1000;
    Client client;
    HttpTestReply answer;
    answer.generatedBodySize = hundredMegabytes;
    answer.announceLength = announced;
    client.server.route("/mods/images/huge.png", answer);
    QVERIFY(client.get(QStringLiteral("huge.png"), 2 * 1024 * 1024));
    QVERIFY(client.waitForReplies(1, 30000));

    QCOMPARE(client.replies.at(0).failure, ServiceReply::OverCap);
    QVERIFY(client.replies.at(0).body.size() <= 2 * 1024 * 1024);
    QVERIFY(waitUntil([&client] { return client.server.openConnections() == 0; }));
    const qint64 sent = client.server.bodyBytesSent(0);
    QVERIFY2(sent < hundredMegabytes / 4, qPrintable(QStringLiteral("%1 bytes sent").arg(sent)));
    QVERIFY(client.allReleased());
}

void TestModServiceRequest::timeLimit_data()
{
    QTest::addColumn<bool>("trickle");
    QTest::newRow("silent server") << false;
    QTest::newRow("steady trickle") << true;
}

// The limit is on the whole request: a server that says nothing and one that never stops
// sending small pieces are both cut off.
void TestModServiceRequest::timeLimit()
{
    QFETCH(bool, trickle);

    Client client;
    client.mods->setRequestTimings(ShortTimings::modWindowLimit(400));
    HttpTestReply answer = HttpTestReply::ok(QByteArray(100000, 'p'), "image/png");
    if (trickle) {
        answer.chunkSize = 10;
        answer.chunkIntervalMs = 20;
    } else {
        answer.silent = true;
    }
    client.server.route("/mods/images/slow.png", answer);
    QVERIFY(client.get(QStringLiteral("slow.png"), 1024 * 1024));
    QVERIFY(client.waitForReplies(1));

    const ServiceReply &reply = client.replies.at(0);
    QCOMPARE(reply.failure, ServiceReply::TimedOut);
    QVERIFY(!reply.isOk());
    if (trickle) {
        QVERIFY(client.server.bodyBytesSent(0) > 0);
        QVERIFY(client.server.bodyBytesSent(0) < 100000);
    }
    QVERIFY(client.allReleased());
    QVERIFY(waitUntil([&client] { return client.server.openConnections() == 0; }));
}

// The limit is a setting of the engine the request goes through: a request over another
// engine, sent at the same time, keeps the shipped limit.
void TestModServiceRequest::limitOfItsEngine()
{
    Client shortened;
    Client shipped;
    shortened.mods->setRequestTimings(ShortTimings::modWindowLimit(300));
    HttpTestReply silent;
    silent.silent = true;
    shortened.server.route("/mods/images/silent.png", silent);
    shipped.server.route("/mods/images/silent.png", silent);
    QVERIFY(shipped.get(QStringLiteral("silent.png"), 1024));
    QVERIFY(shortened.get(QStringLiteral("silent.png"), 1024));

    QVERIFY(shortened.waitForReplies(1));
    QCOMPARE(shortened.replies.at(0).failure, ServiceReply::TimedOut);
    QVERIFY(shipped.replies.isEmpty());
    QCOMPARE(shipped.server.openConnections(), 1);
    QCOMPARE(ModServiceRequest::timeLimit(*shortened.mods), 300);
    QCOMPARE(ModServiceRequest::timeLimit(*shipped.mods), 15000);
}

// Once at the shipped limit: still waiting after 10 s, ended by 15 s and a margin.
void TestModServiceRequest::shippedTimeLimit()
{
    Client client;
    QCOMPARE(ModServiceRequest::timeLimit(*client.mods), 15000);
    HttpTestReply answer;
    answer.silent = true;
    client.server.route("/mods/images/silent.png", answer);
    QVERIFY(client.get(QStringLiteral("silent.png"), 1024));

    QVERIFY(!client.waitForReplies(1, 10000));
    QVERIFY(client.waitForReplies(1, 30000));
    QCOMPARE(client.replies.at(0).failure, ServiceReply::TimedOut);
    QVERIFY(client.allReleased());
}

// The window going away takes its running requests along: no signal, no reply left.
void TestModServiceRequest::ownerGoneFirst()
{
    Client client;
    HttpTestReply answer;
    answer.silent = true;
    client.server.route("/mods/images/silent.png", answer);
    auto owner = std::make_unique<QObject>();
    QPointer<ModServiceRequest> request = ModServiceRequest::get(
        &client.network, *client.mods, kImages, QStringLiteral("silent.png"), 1024, owner.get());
    QVERIFY(request);
    int finished = 0;
    connect(request, &ModServiceRequest::finished, this, [&finished] { ++finished; });
    QVERIFY(waitUntil([&client] { return client.server.requestCount() == 1; }));

    owner.reset();
    QVERIFY(!request);
    QVERIFY(waitUntil([&client] { return client.network.findChildren<QNetworkReply *>().isEmpty(); }));
    runDueEvents();
    QCOMPARE(finished, 0);
}

QTEST_MAIN(TestModServiceRequest)
#include "tst_modservicerequest.moc"
