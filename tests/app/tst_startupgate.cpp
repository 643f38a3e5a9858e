// The start-up gate of the main window: launch and update wait under the busy bar until both
// the change logs and the first catalog status have arrived, in whichever order; then the
// check offers launch or update, and asks about a newer launcher.

#include "app/mainwindow.h"
#include "mods/mods.h"
#include "tests/support/eventwait.h"
#include "tests/support/mainwindowfixture.h"
#include "tests/support/mainwindowtestpeer.h"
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

} // namespace

class TestStartupGate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void arrivalOrder_data();
    void arrivalOrder();
    void closedDuringChangeLogs();
    void changeLogsShown();
    void launchOrUpdateOffered_data();
    void launchOrUpdateOffered();
    void launcherUpdateDeclined_data();
    void launcherUpdateDeclined();
    void forcedOpening();
};

void TestStartupGate::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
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
    QSignalSpy statuses(Peer::mods(window), &Mods::catalogStatus);
    QVERIFY(gateClosed(world));

    if (catalogFirst) {
        QVERIFY(waitUntil([&] { return statuses.count() == 1; }));
        QCOMPARE(statuses.first().first().toString().isEmpty(), catalogReady);
        // Half open: still waiting for the change logs.
        QVERIFY(!Peer::waitingForCatalog(window));
        QVERIFY(Peer::initializing(window));
        QVERIFY(gateClosed(world));
        window.checkUpdate();
    } else {
        QVERIFY(waitUntil([&] { return !world.service.server.requestsTo(kCatalogPath).isEmpty(); }));
        window.checkUpdate();
        // The change logs are in, the catalog's answer is still held.
        QVERIFY(!Peer::waitingForChangeLogs(window));
        QVERIFY(Peer::waitingForCatalog(window));
        QVERIFY(Peer::initializing(window));
        QVERIFY(gateClosed(world));
        QCOMPARE(statuses.count(), 0);
        world.service.server.releaseHeld();
        QVERIFY(waitUntil([&] { return statuses.count() == 1; }));
        QCOMPARE(statuses.first().first().toString().isEmpty(), catalogReady);
    }

    QVERIFY(!Peer::initializing(window));
    QVERIFY(gateOpen(world));
    QCOMPARE(world.widget<QProgressBar>("updateProgressBar")->maximum(), 100);
    QCOMPARE(world.widget<QProgressBar>("updateProgressBar")->value(), 0);
    QCOMPARE(Peer::catalogReady(window), catalogReady);
    // No launcher update: the automatic mod updates may go.
    QVERIFY(Peer::autoUpdatesAllowed(window));
    QVERIFY(world.messages.shown().isEmpty());
    // The bar is the updater's from now on.
    QVERIFY(world.widget<QWidget>("startButton")->isVisible());
    QVERIFY(!world.widget<QWidget>("updateVariantButton")->isVisible());
}

// A close accepted while the change logs load: the check ends once they are in, the gate
// opens as usual, but neither the buttons nor the launcher question change anything.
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
    QVERIFY(waitUntil([&] { return !Peer::waitingForCatalog(window); }));

    connect(&world.updates.server(), &HttpTestServer::requestReceived, &window,
            [&](const HttpTestRequest &request) {
                if (request.path != FakeUpdateService::path(FakeUpdateService::GameNumber))
                    return;
                QTimer::singleShot(0, &window, [&] {
                    Peer::closing(window) = true;
                    world.updates.server().releaseHeld();
                });
            });
    window.checkUpdate();

    QVERIFY(!Peer::waitingForChangeLogs(window));
    QVERIFY(!Peer::initializing(window));
    QVERIFY(world.widget<QWidget>("startButton")->isVisible());
    QVERIFY(!world.widget<QWidget>("updateVariantButton")->isVisible());
    QVERIFY(!Peer::autoUpdatesAllowed(window));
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
    QVERIFY(Peer::autoUpdatesAllowed(window));
    QVERIFY(world.widget<QWidget>("startButton")->isVisible());
    // The gate opens once the first catalog status is in too, which may come after the check.
    QVERIFY(waitUntil([&] { return world.widget<QWidget>("startButton")->isEnabled(); }));
}

// Forced, the gate opens before either half has arrived, and only once.
void TestStartupGate::forcedOpening()
{
    MainWindowFixture world;
    world.service.holdCatalogBody = true;
    MainWindow &window = world.start();
    window.show();

    Peer::finishInitialization(window, false);
    QVERIFY(Peer::initializing(window));
    QVERIFY(gateClosed(world));
    Peer::finishInitialization(window, true);
    QVERIFY(!Peer::initializing(window));
    QVERIFY(gateOpen(world));

    // Once open, nothing of the gate happens again.
    world.widget<QProgressBar>("updateProgressBar")->setFormat(QStringLiteral("%p%"));
    world.widget<QWidget>("startButton")->setEnabled(false);
    Peer::finishInitialization(window, true);
    QVERIFY(waitUntil([&] { return !world.service.server.requestsTo(kCatalogPath).isEmpty(); }));
    world.service.server.releaseHeld();
    QVERIFY(waitUntil([&] { return !Peer::waitingForCatalog(window); }));
    QCOMPARE(world.widget<QProgressBar>("updateProgressBar")->format(), QStringLiteral("%p%"));
    QVERIFY(!world.widget<QWidget>("startButton")->isEnabled());
    QVERIFY(Peer::catalogReady(window));
}

QTEST_MAIN(TestStartupGate)
#include "tst_startupgate.moc"
