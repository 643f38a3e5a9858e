// The start-up gate: alone, it opens once, on the last of its two inputs, when forced, or at
// its deadline; in the main window, launch and update wait under the busy bar until both the
// change logs and the first catalog status have arrived, in whichever order, or until the
// deadline has passed whatever the services do; then the check offers launch or update, and
// asks about a newer launcher.

#include "app/automaticmodupdates.h"
#include "app/mainwindow.h"
#include "app/startupgate.h"
#include "mods/mods.h"
#include "tests/support/eventwait.h"
#include "tests/support/mainwindowfixture.h"
#include "tests/support/mainwindowtestpeer.h"
#include "tests/support/startupgatetestpeer.h"
#include "ui/clickablelabel.h"

#include <QProgressBar>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

namespace {

using Peer = MainWindowTestPeer;

const QByteArray kCatalogPath = QByteArrayLiteral("/mods/api/catalog");

// The gate as the player sees it.
struct GateLook
{
    bool startEnabled;
    bool busyShown;
    QString busyText;
    QString barFormat;
};

GateLook lookOf(const MainWindowFixture &world)
{
    return {world.widget<QWidget>("startButton")->isEnabled(),
            world.widget<QWidget>("busyLabel")->isVisible(), world.widget<QLabel>("busyLabel")->text(),
            world.widget<QProgressBar>("updateProgressBar")->format()};
}

bool gateClosed(const MainWindowFixture &world)
{
    const GateLook look = lookOf(world);
    return !look.startEnabled && look.busyShown && look.busyText == QStringLiteral("Инициализация…")
        && !world.widget<QWidget>("updateButton")->isEnabled()
        && !world.widget<QWidget>("updateVariantButton")->isEnabled();
}

bool gateOpen(const MainWindowFixture &world)
{
    const GateLook look = lookOf(world);
    return look.startEnabled && !look.busyShown && look.barFormat == QStringLiteral("Инициализация завершена")
        && world.widget<QWidget>("updateButton")->isEnabled()
        && world.widget<QWidget>("updateVariantButton")->isEnabled();
}

// A game log with the installed 1.0.0.5 and a newer 1.0.0.6: once the logs are in, the update
// is what the window offers.
void offerGameUpdate(MainWindowFixture &world)
{
    world.updates.setChangeLog(
        FakeUpdateService::GameLog,
        {FakeChangeLogEntry(5).version(1, 0, 0, 5).date("01.01.2026").text("Игра 1.0.0.5"),
         FakeChangeLogEntry(6).version(1, 0, 0, 6).date("01.02.2026").text("Игра 1.0.0.6")});
}

} // namespace

class TestStartupGate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // The gate alone.
    void opensOnce_data();
    void opensOnce();
    void deadlineOpens();
    // In the window.
    void arrivalOrder_data();
    void arrivalOrder();
    void closedDuringChangeLogs();
    void changeLogsShown();
    void launchOrUpdateOffered_data();
    void launchOrUpdateOffered();
    void launcherUpdateDeclined_data();
    void launcherUpdateDeclined();
    void servicesThatDoNotAnswer_data();
    void servicesThatDoNotAnswer();
    void launchWhileServicesHang();
    void openedOnlyOnce();
};

void TestStartupGate::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestStartupGate::opensOnce_data()
{
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<int>("openingInput"); // the input after which it is open; -1: none

    QTest::newRow("change logs, then catalog") << QStringList {"logs", "catalog", "force"} << 1;
    QTest::newRow("catalog, then change logs") << QStringList {"catalog", "logs", "force"} << 1;
    QTest::newRow("forced before both") << QStringList {"force", "logs", "catalog", "force"} << 0;
    QTest::newRow("forced after one") << QStringList {"catalog", "force", "logs"} << 1;
    QTest::newRow("one half twice") << QStringList {"logs", "logs"} << -1;
}

// Open on the last of the two inputs, or at once when forced; opened() comes once, whatever
// follows.
void TestStartupGate::opensOnce()
{
    QFETCH(QStringList, inputs);
    QFETCH(int, openingInput);

    StartupGate gate;
    QSignalSpy opened(&gate, &StartupGate::opened);
    for (int i = 0; i < inputs.size(); ++i) {
        const QString &input = inputs.at(i);
        if (input == QLatin1String("logs"))
            gate.changeLogsArrived();
        else if (input == QLatin1String("catalog"))
            gate.catalogStatusArrived();
        else
            gate.force();
        const bool open = openingInput >= 0 && i >= openingInput;
        QCOMPARE(gate.isOpen(), open);
        QCOMPARE(opened.count(), open ? 1 : 0);
    }
    QCOMPARE(gate.waitingForChangeLogs(), !inputs.contains(QStringLiteral("logs")));
    QCOMPARE(gate.waitingForCatalog(), !inputs.contains(QStringLiteral("catalog")));
}

// Nothing arrives: the deadline opens the gate, once; what arrives later is still recorded.
void TestStartupGate::deadlineOpens()
{
    StartupGate gate(50);
    QCOMPARE(StartupGateTestPeer::deadline(gate), 50);
    QSignalSpy opened(&gate, &StartupGate::opened);
    QVERIFY(!gate.isOpen());
    QVERIFY(waitUntil([&] { return gate.isOpen(); }));
    QCOMPARE(opened.count(), 1);
    QVERIFY(gate.waitingForChangeLogs());
    QVERIFY(gate.waitingForCatalog());

    gate.changeLogsArrived();
    gate.catalogStatusArrived();
    QVERIFY(!gate.waitingForChangeLogs());
    QVERIFY(!gate.waitingForCatalog());
    QCOMPARE(opened.count(), 1);

    // Opened by its inputs, the gate's deadline has nothing more to do.
    StartupGate early(50);
    QSignalSpy earlyOpened(&early, &StartupGate::opened);
    early.force();
    StartupGate witness(50);
    QVERIFY(waitUntil([&] { return witness.isOpen(); }));
    QCOMPARE(earlyOpened.count(), 1);
}

void TestStartupGate::arrivalOrder_data()
{
    QTest::addColumn<bool>("catalogFirst");
    QTest::addColumn<int>("catalogStatus");
    QTest::addColumn<QByteArray>("catalogBody"); // empty: the catalog as it is
    QTest::addColumn<bool>("catalogReady");

    QTest::newRow("catalog status first") << true << 200 << QByteArray() << true;
    QTest::newRow("change logs first") << false << 200 << QByteArray() << true;
    QTest::newRow("catalog failing, first") << true << 500 << QByteArray() << false;
    // An error status ends the request before any body, so the held failure is an answer the
    // engine cannot read.
    QTest::newRow("catalog failing, after the change logs")
        << false << 200 << QByteArray("not a catalog") << false;
}

// Whichever half comes last opens the gate; a failing catalog opens it too, but does not make
// the catalog ready.
void TestStartupGate::arrivalOrder()
{
    QFETCH(bool, catalogFirst);
    QFETCH(int, catalogStatus);
    QFETCH(QByteArray, catalogBody);
    QFETCH(bool, catalogReady);

    MainWindowFixture world;
    world.service.catalogStatus = catalogStatus;
    world.service.catalogBody = catalogBody;
    world.service.holdCatalogBody = !catalogFirst;
    MainWindow &window = world.start();
    window.show();
    const StartupGate &gate = Peer::startupGate(window);
    QSignalSpy statuses(Peer::mods(window), &Mods::catalogStatus);
    QVERIFY(gateClosed(world));

    if (catalogFirst) {
        QVERIFY(waitUntil([&] { return statuses.count() == 1; }));
        QCOMPARE(statuses.first().first().toString().isEmpty(), catalogReady);
        // Half open: still waiting for the change logs.
        QVERIFY(!gate.waitingForCatalog());
        QVERIFY(!gate.isOpen());
        QCOMPARE(Peer::phase(window), Peer::Phase::Starting);
        QVERIFY(gateClosed(world));
        window.checkUpdate();
    } else {
        QVERIFY(waitUntil([&] { return !world.service.server.requestsTo(kCatalogPath).isEmpty(); }));
        window.checkUpdate();
        // The change logs are in, the catalog's answer is still held.
        QVERIFY(!gate.waitingForChangeLogs());
        QVERIFY(gate.waitingForCatalog());
        QVERIFY(!gate.isOpen());
        QVERIFY(gateClosed(world));
        QCOMPARE(statuses.count(), 0);
        world.service.server.releaseHeld();
        QVERIFY(waitUntil([&] { return statuses.count() == 1; }));
        QCOMPARE(statuses.first().first().toString().isEmpty(), catalogReady);
    }

    QVERIFY(gate.isOpen());
    QCOMPARE(Peer::phase(window), Peer::Phase::Idle);
    QVERIFY(gateOpen(world));
    QCOMPARE(world.widget<QProgressBar>("updateProgressBar")->maximum(), 100);
    QCOMPARE(world.widget<QProgressBar>("updateProgressBar")->value(), 0);
    QCOMPARE(Peer::automaticUpdates(window).isCatalogReady(), catalogReady);
    // No launcher update: the automatic mod updates may go.
    QVERIFY(Peer::automaticUpdates(window).isAllowed());
    QVERIFY(world.messages.shown().isEmpty());
    QVERIFY(world.widget<QWidget>("startButton")->isVisible());
    QVERIFY(!world.widget<QWidget>("updateVariantButton")->isVisible());
}

// A close accepted while the change logs load: the check ends, the gate opens as usual, but
// neither the buttons nor the launcher question change anything.
void TestStartupGate::closedDuringChangeLogs()
{
    MainWindowFixture world;
    // A newer game and launcher: without the close the check would show the update button
    // and ask about the launcher.
    world.updates.setChangeLog(FakeUpdateService::GameLog,
                               {FakeChangeLogEntry(6).version(1, 0, 0, 6).date("01.02.2026").text("Игра")});
    world.updates.setChangeLog(
        FakeUpdateService::LauncherLog,
        {FakeChangeLogEntry(5).version(1, 5, 6, 0).date("01.11.2026").text("Лаунчер")});
    world.updates.setFault(FakeUpdateService::GameNumber,
                           [](HttpTestReply &reply) { reply.holdBody = true; });
    MainWindow &window = world.start();
    window.show();
    QVERIFY(waitUntil([&] { return !Peer::startupGate(window).waitingForCatalog(); }));

    bool closeAccepted = false;
    connect(&world.updates.server(), &HttpTestServer::requestReceived, &window,
            [&](const HttpTestRequest &request) {
                if (request.path != FakeUpdateService::path(FakeUpdateService::GameNumber))
                    return;
                QTimer::singleShot(0, &window, [&] {
                    closeAccepted = window.close();
                    world.updates.server().releaseHeld();
                });
            });
    QVERIFY(applicationQuits([&window] { window.checkUpdate(); }));

    QVERIFY(closeAccepted);
    QCOMPARE(Peer::phase(window), Peer::Phase::Closing);
    QVERIFY(!Peer::startupGate(window).waitingForChangeLogs());
    QVERIFY(Peer::startupGate(window).isOpen());
    QVERIFY(!world.widget<QWidget>("startButton")->isHidden());
    QVERIFY(world.widget<QWidget>("updateVariantButton")->isHidden());
    QVERIFY(!Peer::automaticUpdates(window).isAllowed());
    QVERIFY(world.messages.shown().isEmpty());
}

// Both logs are rendered into their views, the game's with the installed version.
void TestStartupGate::changeLogsShown()
{
    MainWindowFixture world;
    MainWindow &window = world.start();
    window.checkUpdate();
    const QString game = Peer::gameChangeLogView(window)->toPlainText();
    const QString launcher = Peer::launcherChangeLogView(window)->toPlainText();
    QVERIFY2(game.contains(QLatin1String("v1.0.0.5 (01.01.2026)")), qPrintable(game));
    QVERIFY2(game.contains(QStringLiteral("Игра 1.0.0.5")), qPrintable(game));
    QVERIFY2(launcher.contains(QLatin1String("v1.5.5.1 (11.10.2026)")), qPrintable(launcher));
    QVERIFY2(launcher.contains(QStringLiteral("Лаунчер 1.5.5.1")), qPrintable(launcher));
}

void TestStartupGate::launchOrUpdateOffered_data()
{
    QTest::addColumn<int>("newestFix");
    QTest::addColumn<bool>("updateOffered");

    QTest::newRow("game current") << 5 << false;
    QTest::newRow("game update") << 6 << true;
}

void TestStartupGate::launchOrUpdateOffered()
{
    QFETCH(int, newestFix);
    QFETCH(bool, updateOffered);

    MainWindowFixture world;
    world.updates.setChangeLog(
        FakeUpdateService::GameLog,
        {FakeChangeLogEntry(5).version(1, 0, 0, 5).date("01.01.2026").text("5"),
         FakeChangeLogEntry(newestFix).version(1, 0, 0, newestFix).date("01.02.2026").text("newest")});
    MainWindow &window = world.start();
    window.show();
    window.checkUpdate();

    QCOMPARE(world.widget<QWidget>("startButton")->isVisible(), !updateOffered);
    QCOMPARE(world.widget<QWidget>("updateVariantButton")->isVisible(), updateOffered);
    QVERIFY(!world.widget<QWidget>("updateButton")->isVisible());
}

void TestStartupGate::launcherUpdateDeclined_data()
{
    QTest::addColumn<bool>("closeTheBox");

    QTest::newRow("No") << false;
    QTest::newRow("box closed") << true;
}

// Declined, the launcher goes on as without an update; the question is a warning with No as
// its default.
void TestStartupGate::launcherUpdateDeclined()
{
    QFETCH(bool, closeTheBox);

    MainWindowFixture world;
    world.updates.setChangeLog(FakeUpdateService::LauncherLog,
                               {FakeChangeLogEntry(4).version(1, 5, 5, 1).date("11.10.2026").text("4"),
                                FakeChangeLogEntry(5).version(1, 5, 6, 0).date("01.11.2026").text("5")});
    if (closeTheBox)
        world.messages.closeBox();
    else
        world.messages.click(QMessageBox::No);
    MainWindow &window = world.start();
    window.show();
    window.checkUpdate();

    QCOMPARE(world.messages.shown().size(), 1);
    const MarineUi::ShownMessage &box = world.messages.shown().constFirst();
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.title, QStringLiteral("Новая версия "));
    QVERIFY(box.text.startsWith(QStringLiteral("Доступна новая версия лаунчера.")));
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.defaultButton, QMessageBox::No);
    QVERIFY(box.result != QMessageBox::Yes);
    QVERIFY(Peer::automaticUpdates(window).isAllowed());
    QVERIFY(world.widget<QWidget>("startButton")->isVisible());
    // The gate opens once the first catalog status is in too, which may come after the check.
    QVERIFY(waitUntil([&] { return world.widget<QWidget>("startButton")->isEnabled(); }));
}

void TestStartupGate::servicesThatDoNotAnswer_data()
{
    QTest::addColumn<QString>("updateService");

    // Headers sent, the body kept back: no idle time-out of the request ends that.
    QTest::newRow("update service holds its answer") << "hold";
    // A few bytes at a time: every piece restarts the request's idle time-out.
    QTest::newRow("update service drips") << "drip";
}

// Neither the change logs nor the catalog come in time: the deadline opens the gate, and
// the answers that come later still update the window: the log, the update it offers, the
// current catalog.
void TestStartupGate::servicesThatDoNotAnswer()
{
    QFETCH(QString, updateService);

    MainWindowFixture world;
    world.startupGateDeadline = 300;
    offerGameUpdate(world);
    if (updateService == QLatin1String("hold")) {
        world.updates.setFault(FakeUpdateService::GameNumber,
                               [](HttpTestReply &reply) { reply.holdBody = true; });
    } else {
        world.updates.setFault(FakeUpdateService::GameChangeLog, [](HttpTestReply &reply) {
            reply.chunkSize = 8;
            reply.chunkIntervalMs = 40;
        });
    }
    world.service.holdCatalogBody = true;
    MainWindow &window = world.start();
    window.show();
    const StartupGate &gate = Peer::startupGate(window);

    // At the opening: both halves still missing, launch usable, nothing else started.
    bool openedWhileWaiting = false;
    bool launchUsable = false;
    bool phaseIdle = false;
    connect(&gate, &StartupGate::opened, &window, [&] {
        openedWhileWaiting = gate.waitingForChangeLogs() && gate.waitingForCatalog();
        QTimer::singleShot(0, &window, [&] {
            launchUsable = gateOpen(world) && world.widget<QWidget>("startButton")->isVisible()
                && !Peer::automaticUpdates(window).pending() && !Peer::updateRunning(window);
            phaseIdle = Peer::phase(window) == Peer::Phase::Idle;
            // Now the services answer after all.
            world.updates.server().releaseHeld();
            world.service.server.releaseHeld();
        });
    });
    window.checkUpdate();

    QVERIFY(openedWhileWaiting);
    QVERIFY(launchUsable);
    QVERIFY(phaseIdle);
    // The late change logs: rendered, and the update they bring is offered.
    QVERIFY(!gate.waitingForChangeLogs());
    const QString game = Peer::gameChangeLogView(window)->toPlainText();
    QVERIFY2(game.contains(QStringLiteral("Игра 1.0.0.6")), qPrintable(game));
    QVERIFY(world.widget<QWidget>("updateVariantButton")->isVisible());
    QVERIFY(world.widget<QWidget>("updateVariantButton")->isEnabled());
    QVERIFY(!world.widget<QWidget>("startButton")->isVisible());
    QVERIFY(Peer::automaticUpdates(window).isAllowed());
    // The late catalog: current, for the automatic updates.
    QVERIFY(waitUntil([&] { return Peer::automaticUpdates(window).isCatalogReady(); }));
    QVERIFY(!gate.waitingForCatalog());
    QVERIFY(gateOpen(world));
    QVERIFY(world.messages.shown().isEmpty());
}

// While both services hang, the deadline lets the player start the game: it starts, and the
// launcher closes, ending the check that still waited.
void TestStartupGate::launchWhileServicesHang()
{
    MainWindowFixture world;
    world.startupGateDeadline = 300;
    QVERIFY(world.game.makeEngineScript());
    QVERIFY(world.game.writeFile(QStringLiteral("launcher.ini"), "GameRunner=\n"));
    world.updates.setFault(FakeUpdateService::GameNumber, [](HttpTestReply &reply) { reply.silent = true; });
    world.service.holdCatalogBody = true;
    MainWindow &window = world.start();
    window.show();
    auto *start = world.widget<ClickableLabel>("startButton");
    connect(&Peer::startupGate(window), &StartupGate::opened, &window, [start, &window] {
        QTimer::singleShot(0, &window, [start] { QTest::mouseClick(start, Qt::LeftButton); });
    });

    QVERIFY(applicationQuits([&window] { window.checkUpdate(); }, 30000));
    QVERIFY(world.messages.shown().isEmpty());
    QCOMPARE(Peer::phase(window), Peer::Phase::Closing);
    QVERIFY(!window.isVisible());
    QVERIFY(waitUntil([&] { return !recordedStart(world.game.engineMarker()).isEmpty(); }));
}

// Once open, nothing of the opening happens again: a catalog status that comes after the
// deadline leaves the bar and the buttons as they are.
void TestStartupGate::openedOnlyOnce()
{
    MainWindowFixture world;
    world.startupGateDeadline = 100;
    world.service.holdCatalogBody = true;
    MainWindow &window = world.start();
    window.show();
    QVERIFY(waitUntil([&] { return Peer::startupGate(window).isOpen(); }));
    QVERIFY(gateOpen(world));

    world.widget<QProgressBar>("updateProgressBar")->setFormat(QStringLiteral("%p%"));
    world.widget<QWidget>("startButton")->setEnabled(false);
    QVERIFY(waitUntil([&] { return !world.service.server.requestsTo(kCatalogPath).isEmpty(); }));
    world.service.server.releaseHeld();
    QVERIFY(waitUntil([&] { return !Peer::startupGate(window).waitingForCatalog(); }));
    QCOMPARE(world.widget<QProgressBar>("updateProgressBar")->format(), QStringLiteral("%p%"));
    QVERIFY(!world.widget<QWidget>("startButton")->isEnabled());
    QVERIFY(Peer::automaticUpdates(window).isCatalogReady());
}

QTEST_MAIN(TestStartupGate)
#include "tst_startupgate.moc"
