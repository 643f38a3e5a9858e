// Every request ends, however slowly a service drips: the requests of every road against a
// service that sends one byte every 2 s, with the times shortened for the test (an idle
// time-out of 4 s that the drip never lets pass, deadlines and low-speed windows of 6 s). Each
// request ends on its failure path by its deadline or low-speed limit, not sooner than the
// idle time-out would have passed; the main window's start-up gate opens over such services,
// and a game update whose patch drips ends, so that the window closes.

#include "app/mainwindow.h"
#include "core/servicelimits.h"
#include "mods/mods.h"
#include "modsui/modservicerequest.h"
#include "tests/support/eventwait.h"
#include "tests/support/gamefolder.h"
#include "tests/support/httptestserver.h"
#include "tests/support/mainwindowtestpeer.h"
#include "tests/support/mainwindowworld.h"
#include "tests/support/modreleases.h"
#include "tests/support/modstestpeer.h"
#include "tests/support/shorttimings.h"
#include "tests/support/updatertestpeer.h"
#include "tests/support/zipfixture.h"
#include "translate/webtranslator.h"
#include "ui/clickablelabel.h"
#include "updater/updater.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

using Peer = MainWindowTestPeer;
using Service = FakeUpdateService;

constexpr int kDripInterval = 2000;
constexpr int kIdle = 4000;
constexpr int kLimit = 6000;
// How late a request may end after its limit on a busy machine.
constexpr int kMargin = 2500;
// An end before this would be the idle time-out's, which the drip must never let pass.
constexpr int kEarliest = kIdle + 1000;

const QString kTimedOut = QStringLiteral("Сервис не ответил вовремя");
const QString kTooSlow = QStringLiteral("Сервис передаёт данные слишком медленно");

// A body of a hundred thousand bytes, announced, one byte every 2 s: a request would take days.
void makeDrip(HttpTestReply &reply)
{
    reply.status = 200;
    reply.body = QByteArray(100000, 'x');
    reply.generatedBodySize = -1;
    reply.bodyFile.clear();
    reply.announceLength = true;
    reply.chunkSize = 1;
    reply.chunkIntervalMs = kDripInterval;
}

HttpTestReply drip()
{
    HttpTestReply reply;
    makeDrip(reply);
    return reply;
}

// The roads of requestKinds, one row each.
const char *const kRequestKinds[] = {
    "update number", "change log",  "game patch archive", "launcher archive", "catalog",    "updates feed",
    "details",       "mod archive", "comments",           "file list",        "translation"};

// True when the engine has no request running any more.
bool engineIdle(const Mods &mods)
{
    for (const ServiceRequest *request : mods.findChildren<ServiceRequest *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (request->isRunning())
            return false;
    }
    return true;
}

} // namespace

class TestDeadlines : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void requestKinds_data();
    void requestKinds();
    void startupGateOpens();
    void gameUpdateEndsAndWindowCloses();
};

// CTest runs each row of requestKinds and each other function as a test of its own: every
// one must have its test there, or it would go unrun unnoticed.
void TestDeadlines::initTestCase()
{
    QStringList tests;
    for (const char *kind : kRequestKinds)
        tests << QStringLiteral("requestKinds:") + QLatin1String(kind);
    const QMetaObject *meta = metaObject();
    for (int index = meta->methodOffset(); index < meta->methodCount(); ++index) {
        const QMetaMethod method = meta->method(index);
        const QByteArray name = method.name();
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private
            || name.endsWith("_data") || name == "initTestCase" || name == "cleanup"
            || name == "requestKinds")
            continue;
        tests << QString::fromLatin1(name);
    }
    QCOMPARE(QString::fromUtf8(ZEL_DEADLINE_TESTS).split(QLatin1Char('|')), tests);
}

void TestDeadlines::cleanup()
{
    WebTranslator::setEndpointBase(WebTranslator::GoogleWeb, QUrl());
    Updater::err_cnt = 0;
}

void TestDeadlines::requestKinds_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : kRequestKinds)
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// One request of each kind against the dripping service: it ends once, on its failure path,
// within its limit and a margin, and the service sees the connection closed.
void TestDeadlines::requestKinds()
{
    QFETCH(QString, kind);

    TestGameFolder game;
    QVERIFY(game.isValid());
    HttpTestServer server;
    QVERIFY(server.listen());
    // Everything drips, but for what a row serves at once from the server's routes.
    bool catalogDrips = true;
    server.setHandler([&catalogDrips](const HttpTestRequest &request, HttpTestReply *reply) {
        if (request.path.startsWith("/mods/manifest/") || (!catalogDrips && request.path == "/mods/api/catalog"))
            return false;
        *reply = drip();
        return true;
    });
    const ShortTimings timings(kIdle, kLimit);
    const QUrl catalogUrl = server.url(QStringLiteral("/mods/api/catalog"));

    QElapsedTimer clock;
    bool ended = false;
    QString failure; // what the road reports, where it reports anything
    std::function<void()> afterwards; // checks of the failure path once it ended

    Updater updater(game.path());
    updater.setRequestTimings(timings);
    Mods mods(catalogUrl, game.path());
    mods.setRequestTimings(timings);
    QNetworkAccessManager network;
    WebTranslator translator;
    translator.setRequestTimings(timings);
    const QString slug = ModReleases::kSlug;
    ModsTestPeer::setCatalog(mods, QJsonObject {{slug, QJsonObject {{"name", "Ship pack"}}}});

    const auto awaitUpdateRequest = [&](int id, const QString &path, const QString &target) {
        clock.start();
        QVERIFY(UpdaterTestPeer::awaitRequest(updater, id, server.url(path), target));
        ended = true;
        afterwards = [&updater, target] {
            QCOMPARE(UpdaterTestPeer::currentRequest(updater), 7);
            if (!target.isEmpty())
                QVERIFY(!QFile::exists(target));
        };
    };
    const auto modWindowRequest = [&](const QString &path, qint64 cap) {
        clock.start();
        ModServiceRequest *request = ModServiceRequest::get(&network, mods, path, slug, cap, this);
        QVERIFY(request);
        connect(request, &ModServiceRequest::finished, this, [&](const ServiceReply &reply) {
            ended = true;
            failure = reply.errorText;
            QCOMPARE(reply.failure, ServiceReply::TimedOut);
        });
    };

    if (kind == QLatin1String("update number")) {
        awaitUpdateRequest(1, QStringLiteral("/zel/gamecljsonnum"), QString());
    } else if (kind == QLatin1String("change log")) {
        awaitUpdateRequest(3, QStringLiteral("/zel/fixcljson"), QString());
    } else if (kind == QLatin1String("game patch archive")) {
        QVERIFY(game.makeDir(QStringLiteral(".zel-mods/downloads")));
        awaitUpdateRequest(5, QStringLiteral("/zel/download_fix/10"),
                           QStringLiteral(".zel-mods/downloads/fix_update_10.zip"));
    } else if (kind == QLatin1String("launcher archive")) {
        awaitUpdateRequest(6, QStringLiteral("/zel/download_launcher/4"),
                           QStringLiteral("launcher_update_4.zip"));
    } else if (kind == QLatin1String("catalog")) {
        connect(&mods, &Mods::catalogStatus, this, [&](const QString &message) {
            ended = true;
            failure = message;
        });
        clock.start();
        mods.refreshCatalog();
        afterwards = [&] { QCOMPARE(failure, QStringLiteral("Каталог модов недоступен: ") + kTimedOut); };
    } else if (kind == QLatin1String("updates feed") || kind == QLatin1String("details")) {
        QSignalSpy updates(&mods, &Mods::updatesChanged);
        QSignalSpy details(&mods, &Mods::detailReady);
        clock.start();
        kind == QLatin1String("details") ? mods.requestDetail(slug, QStringLiteral("en")) : mods.refreshUpdates();
        QVERIFY(!engineIdle(mods));
        QVERIFY(waitUntil([&] { return engineIdle(mods); }, kLimit + kMargin + 5000));
        ended = true;
        QCOMPARE(updates.count(), 0);
        QCOMPARE(details.count(), 0);
    } else if (kind == QLatin1String("mod archive")) {
        // The catalog and the manifest come at once, so that only the archive drips.
        const ModReleases::Release release = ModReleases::release("1", {{"Program/a.txt", "a\n"}});
        ModReleases::serveRelease(server, release);
        server.route("/mods/api/catalog",
                     HttpTestReply::ok(QJsonDocument(QJsonObject {{slug, release.entry}}).toJson()));
        catalogDrips = false;
        QSignalSpy statuses(&mods, &Mods::catalogStatus);
        mods.refreshCatalog();
        QVERIFY(waitUntil([&] { return !statuses.isEmpty(); }));
        QCOMPARE(statuses.first().first().toString(), QString());
        connect(&mods, &Mods::operationFinished, this, [&](const QString &, bool success, const QString &message) {
            ended = true;
            failure = message;
            QVERIFY(!success);
        });
        clock.start();
        mods.install(slug);
        afterwards = [&] {
            QCOMPARE(failure, QStringLiteral("Не удалось скачать архив: ") + kTooSlow);
            const QStringList left = QDir(game.filePath(QStringLiteral(".zel-mods")))
                                         .entryList({QStringLiteral("download-*")}, QDir::AllEntries);
            QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
        };
    } else if (kind == QLatin1String("comments")) {
        modWindowRequest(QStringLiteral("/mods/api/comments/"), ServiceLimits::kCommentPage);
    } else if (kind == QLatin1String("file list")) {
        modWindowRequest(QStringLiteral("/mods/api/files/"), ServiceLimits::kFileList);
    } else if (kind == QLatin1String("translation")) {
        WebTranslator::setEndpointBase(WebTranslator::GoogleWeb, server.url());
        connect(&translator, &WebTranslator::finished, this, [&] {
            ended = true;
            failure = translator.errorString();
        });
        clock.start();
        translator.translate(QStringLiteral("Новая версия"), WebTranslator::Google, WebTranslator::English,
                             WebTranslator::Auto, WebTranslator::English);
        afterwards = [&] {
            QCOMPARE(translator.error(), WebTranslator::TransportFailed);
            QVERIFY(translator.translation().isEmpty());
        };
    } else {
        QFAIL(qPrintable(kind));
    }

    QVERIFY(waitUntil([&] { return ended; }, kLimit + kMargin + 5000));
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed >= kEarliest && elapsed <= kLimit + kMargin,
             qPrintable(QStringLiteral("ended after %1 ms").arg(elapsed)));
    if (!failure.isEmpty() && kind != QLatin1String("catalog"))
        QVERIFY2(failure.endsWith(kTimedOut) || failure.endsWith(kTooSlow), qPrintable(failure));
    if (afterwards)
        afterwards();
    // The client hung up on the drip.
    QVERIFY(waitUntil([&] { return server.openConnections() == 0; }));
}

// A catalog and update numbers that only drip: the start-up check still ends, the catalog's
// status still comes, and the gate opens.
void TestDeadlines::startupGateOpens()
{
    MainWindowFixture world;
    world.requestTimings = ShortTimings(kIdle, kLimit);
    world.service.server.setHandler([](const HttpTestRequest &, HttpTestReply *reply) {
        *reply = drip();
        return true;
    });
    for (const Service::Route route : {Service::GameNumber, Service::LauncherNumber, Service::GameChangeLog,
                                       Service::LauncherChangeLog})
        world.updates.setFault(route, makeDrip);

    QElapsedTimer clock;
    clock.start();
    MainWindow &window = world.start();
    QSignalSpy statuses(Peer::mods(window), &Mods::catalogStatus);
    const StartupGate &gate = Peer::startupGate(window);
    QVERIFY(!gate.isOpen());
    window.checkUpdate();
    // The two numbers, one after the other; no document is asked for without them.
    QVERIFY2(clock.elapsed() <= 2 * (kLimit + kMargin), qPrintable(QString::number(clock.elapsed())));
    QVERIFY(waitUntil([&] { return gate.isOpen(); }, kLimit + kMargin));
    // Both halves came, long before the gate's own deadline would have opened it.
    QVERIFY(!gate.waitingForChangeLogs());
    QVERIFY(!gate.waitingForCatalog());
    QCOMPARE(statuses.count(), 1);
    QCOMPARE(statuses.first().first().toString(), QStringLiteral("Каталог модов недоступен: ") + kTimedOut);
    QVERIFY(world.widget<QWidget>("startButton")->isEnabled());
    QVERIFY(world.widget<QWidget>("updateButton")->isEnabled());
    QCOMPARE(world.updates.requestCount(Service::GameChangeLog), 0);
}

// A game update whose patch archive drips: the download ends at the low-speed limit, the
// update with it, and the window that refused to close meanwhile closes afterwards.
void TestDeadlines::gameUpdateEndsAndWindowCloses()
{
    MainWindowWorld world;
    world.updates.setChangeLog(Service::GameLog, {FakeChangeLogEntry(5)
                                                      .version(1, 0, 0, 5)
                                                      .date("01.01.2026")
                                                      .text("Игра 1.0.0.5")
                                                      .textEn("Game 1.0.0.5"),
                                                  FakeChangeLogEntry(10)
                                                      .version(1, 0, 0, 6)
                                                      .date("06.01.2026")
                                                      .text("Игра 1.0.0.6")
                                                      .textEn("Game 1.0.0.6")
                                                      .archiveName("fix10.zip")});
    world.updates.setArchive(Service::GameLog, "10", ZipFixture().addFile("Program/a.txt", "patched\n"));
    MainWindow &window = world.startWithCatalog();
    window.show();
    QVERIFY(MainWindowWorld::passStartUpCheck(window));
    QVERIFY(!world.widget<QWidget>("updateVariantButton")->isHidden());
    const auto before = world.game.snapshot();

    Peer::updater(window).setRequestTimings(ShortTimings(kIdle, kLimit));
    world.updates.setFault(Service::FixArchive, makeDrip);
    // A close while the patch downloads is refused with a notice.
    world.messages.pressEnter();
    bool closedDuring = true;
    QTimer::singleShot(1000, &window, [&] { closedDuring = window.close(); });

    QElapsedTimer clock;
    clock.start();
    emit world.widget<ClickableLabel>("updateButton")->clicked();
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed >= kEarliest && elapsed <= kLimit + kMargin, qPrintable(QString::number(elapsed)));
    QVERIFY(!closedDuring);
    QCOMPARE(world.messages.shown().size(), 1);
    QVERIFY(!Peer::updateRunning(window));
    QCOMPARE(world.game.snapshot(), before);
    const QStringList lines = Peer::gameChangeLogView(window)->toPlainText().split(QLatin1Char('\n'));
    QVERIFY2(lines.contains(QStringLiteral("Обновление игры не завершено. Повторите попытку.")),
             qPrintable(lines.join(" | ")));
    QVERIFY(QDir(world.game.filePath(QStringLiteral(".zel-mods/downloads")))
                .entryList(QDir::Files | QDir::NoDotAndDotDot)
                .isEmpty());

    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
    QCOMPARE(world.messages.shown().size(), 1);
}

QTEST_MAIN(TestDeadlines)
#include "tst_deadlines.moc"
