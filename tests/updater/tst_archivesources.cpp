// Which servers may deliver a game patch or a launcher update: code the launcher runs, whose
// checksum comes in the same reply. Only HTTPS with a certificate the system trusts, or the
// test server on a loopback name; the plain-HTTP update server is never asked for one.

#include "updater/updater.h"

#include "tests/support/fakeupdateservice.h"
#include "tests/support/gamefolder.h"
#include "tests/support/reportrecorder.h"
#include "tests/support/tlsidentity.h"
#include "tests/support/updatertestpeer.h"
#include "tests/support/zipfixture.h"

#include <QtTest>

#include <memory>

using Peer = UpdaterTestPeer;
using Service = FakeUpdateService;

namespace {
// The servers a row offers, in priority order.
enum class Server {
    PlainRemote, // plain HTTP on a host that is no loopback: must never be asked
    Loopback, // the test server, http://127.0.0.1
    LoopbackByName, // the same, as http://localhost
    Tls, // HTTPS with a certificate the process trusts
    TlsUntrusted, // HTTPS with a certificate no one vouches for
};

// TEST-NET-1: reserved for documentation, reached by no one.
const QUrl kPlainRemote(QStringLiteral("http://192.0.2.1:666"));
} // namespace

Q_DECLARE_METATYPE(Server)

class TestArchiveSources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sources_data();
    void sources();
    void listsOfTheServers();

private:
    QUrl baseOf(Server server) const;

    TlsIdentity trusted;
    TlsIdentity untrusted;
    std::unique_ptr<TestGameFolder> game;
    std::unique_ptr<Service> plain;
    std::unique_ptr<Service> secure;
    std::unique_ptr<Service> refused;
};

void TestArchiveSources::initTestCase()
{
    QVERIFY(QSslSocket::supportsSsl());
    trusted = TlsIdentity::make();
    untrusted = TlsIdentity::make();
    QVERIFY(trusted.isValid());
    QVERIFY(untrusted.isValid());
    trusted.trust();
}

void TestArchiveSources::init()
{
    qunsetenv("ZEL_TEST_UPDATER_URL");
    game = std::make_unique<TestGameFolder>();
    QVERIFY(game->isValid());
    plain = std::make_unique<Service>();
    secure = std::make_unique<Service>();
    refused = std::make_unique<Service>();
    secure->server().useTls(trusted.certificate, trusted.key);
    refused->server().useTls(untrusted.certificate, untrusted.key);
    for (Service *service : {plain.get(), secure.get(), refused.get()}) {
        QVERIFY(service->listen());
        service->setArchive(Service::GameLog, "6", ZipFixture().addFile("Program/a.txt", "A1"));
        service->setArchive(Service::LauncherLog, "5", ZipFixture().addFile("zel-launcher", "L1"));
    }
}

void TestArchiveSources::cleanup()
{
    plain.reset();
    secure.reset();
    refused.reset();
    game.reset();
}

QUrl TestArchiveSources::baseOf(Server server) const
{
    switch (server) {
    case Server::PlainRemote:
        return kPlainRemote;
    case Server::Loopback:
        return plain->baseUrl();
    case Server::LoopbackByName: {
        QUrl url = plain->baseUrl();
        url.setHost(QStringLiteral("localhost"));
        return url;
    }
    case Server::Tls:
        return secure->baseUrl();
    case Server::TlsUntrusted:
        return refused->baseUrl();
    }
    return QUrl();
}

void TestArchiveSources::sources_data()
{
    QTest::addColumn<bool>("gamePatch"); // else a launcher update
    QTest::addColumn<QList<Server>>("servers");
    QTest::addColumn<QList<Server>>("asked"); // for the archive, in order
    QTest::addColumn<bool>("applied");

    for (const bool gamePatch : {true, false}) {
        const char *what = gamePatch ? "game patch" : "launcher update";
        QTest::addRow("%s: plain HTTP first, then HTTPS", what)
            << gamePatch << QList<Server> {Server::PlainRemote, Server::Tls} << QList<Server> {Server::Tls}
            << true;
        QTest::addRow("%s: HTTPS first, then plain HTTP", what)
            << gamePatch << QList<Server> {Server::Tls, Server::PlainRemote} << QList<Server> {Server::Tls}
            << true;
        QTest::addRow("%s: plain HTTP only", what)
            << gamePatch << QList<Server> {Server::PlainRemote} << QList<Server>() << false;
        QTest::addRow("%s: HTTPS whose certificate no one vouches for", what)
            << gamePatch << QList<Server> {Server::TlsUntrusted, Server::PlainRemote}
            << QList<Server> {Server::TlsUntrusted} << false;
        QTest::addRow("%s: the test server on 127.0.0.1", what)
            << gamePatch << QList<Server> {Server::Loopback} << QList<Server> {Server::Loopback} << true;
        QTest::addRow("%s: the test server as localhost", what)
            << gamePatch << QList<Server> {Server::LoopbackByName} << QList<Server> {Server::LoopbackByName}
            << true;
    }
}

void TestArchiveSources::sources()
{
    QFETCH(bool, gamePatch);
    QFETCH(QList<Server>, servers);
    QFETCH(QList<Server>, asked);
    QFETCH(bool, applied);

    QVERIFY(game->writeFile("Program/a.txt", "A0"));
    QVERIFY(game->writeFile("zel-launcher", "L0"));
    Updater updater(game->path());
    // Both logs and the progress shown: an update is applied only where it can be followed.
    ReportRecorder report(updater);
    QList<QUrl> bases;
    for (Server server : servers)
        bases << baseOf(server);
    updater.setServerBases(bases);
    updater.setCurVersionFix(Peer::version(1, 0, 0, 5));
    updater.setCurVersionLaunch(Peer::version(1, 5, 5, 1));
    Peer::gameChangeLog(updater) = Service::document({FakeChangeLogEntry(6).version(1, 0, 0, 6)});
    Peer::launcherChangeLog(updater) = Service::document({FakeChangeLogEntry(5).version(1, 5, 6, 0)});

    const bool result = gamePatch ? updater.startUpdateFixProcess() : updater.startUpdateLaunchProcess();

    QCOMPARE(result, applied);
    const QString archivePath =
        gamePatch ? QStringLiteral("/zel/download_fix/6") : QStringLiteral("/zel/download_launcher/5");
    QList<QUrl> expected;
    for (Server server : asked)
        expected << QUrl(baseOf(server).toString() + archivePath);
    QCOMPARE(Peer::requestLog(updater), expected);
    // What the servers saw: an untrusted certificate ends the connection before any request.
    const QList<QByteArray> served {archivePath.toUtf8()};
    QCOMPARE(secure->requestedTargets(), asked.contains(Server::Tls) ? served : QList<QByteArray>());
    QCOMPARE(refused->requestedTargets(), QList<QByteArray>());
    const bool loopback = asked.contains(Server::Loopback) || asked.contains(Server::LoopbackByName);
    QCOMPARE(plain->requestedTargets(), loopback ? served : QList<QByteArray>());
    if (gamePatch)
        QCOMPARE(game->readFile("Program/a.txt"), applied ? QByteArray("A1") : QByteArray("A0"));
    else
        QCOMPARE(game->readFile("zel-launcher"), applied ? QByteArray("L1") : QByteArray("L0"));
}

// The choice of URL itself: the numbers and change logs may come from the plain-HTTP update
// server, the archives never, whichever server comes first.
void TestArchiveSources::listsOfTheServers()
{
    for (const QString &priority : {QStringLiteral("0"), QStringLiteral("1")}) {
        QVERIFY(game->writeFile("launcher.ini", "[General]\nServerPriority=" + priority.toUtf8() + "\n"));
        Updater updater(game->path());
        for (int id = 1; id <= 4; ++id) {
            QCOMPARE(updater.requestUrls(id).size(), 2);
            QVERIFY(std::any_of(updater.requestUrls(id).cbegin(), updater.requestUrls(id).cend(),
                                [](const QUrl &url) { return url.scheme() == QLatin1String("http"); }));
        }
        for (int id = 5; id <= 6; ++id) {
            const QList<QUrl> urls = updater.requestUrls(id);
            QCOMPARE(urls.size(), 1);
            QCOMPARE(urls.first().scheme(), QStringLiteral("https"));
        }
    }
}

QTEST_MAIN(TestArchiveSources)
#include "tst_archivesources.moc"
