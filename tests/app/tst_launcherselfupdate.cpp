// The launcher self-update the player accepted at start: the update against the fake update
// service in the test's game folder, then the success box and the restart, or the warning and
// the controls back; a mod operation that runs is let finish before the restart.

#include "app/launcherprocesses.h"
#include "app/mainwindow.h"
#include "mods/mods.h"
#include "tests/support/eventwait.h"
#include "tests/support/mainwindowfixture.h"
#include "tests/support/mainwindowtestpeer.h"
#include "tests/support/mainwindowworld.h"
#include "tests/support/modreleases.h"
#include "tests/support/zipfixture.h"
#include "ui/clickablelabel.h"

#include <QFile>
#include <QSignalSpy>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QStackedWidget>
#include <QtTest>

Q_DECLARE_METATYPE(FakeUpdateService::Fault)

namespace {

using Peer = MainWindowTestPeer;
using MarineUi::ShownMessage;

const QString kLauncherFile = QStringLiteral("zel-launcher");
const QString kUpdateTitle = QStringLiteral("Обновление лаунчера");
const QString kUpdateFailed = QStringLiteral("Обновление лаунчера не завершено. Повторите попытку.");
const QString kStartFailed =
    QStringLiteral("Не удалось запустить новую версию лаунчера. Запустите её вручную.");

// One call of the restart handler, with what the window showed at that moment.
struct RestartCall
{
    QString program;
    QStringList arguments;
    bool startVisible;
    bool updateVisible;
    bool variantEnabled;
    QString variantText;
    bool autoUpdatesAllowed;
    QString automaticUpdate;
    bool operationsSuspended;
    int modOperationsFinished;
};

// A launcher 1.5.6.0 beside the running 1.5.5.1, whose archive replaces the launcher file.
void offerLauncherUpdate(MainWindowFixture &world)
{
    world.game.writeFile(kLauncherFile, "L0");
    world.updates.setChangeLog(FakeUpdateService::LauncherLog,
                               {FakeChangeLogEntry(4).version(1, 5, 5, 1).date("11.10.2026").text("4"),
                                FakeChangeLogEntry(5).version(1, 5, 6, 0).date("01.11.2026").text("5")});
    world.updates.setArchive(FakeUpdateService::LauncherLog, QStringLiteral("5"),
                             ZipFixture().addFile(kLauncherFile.toUtf8(), "L1"));
}

// A newer game too, so that the update is what the restored controls offer.
void offerGameUpdate(MainWindowFixture &world)
{
    world.updates.setChangeLog(FakeUpdateService::GameLog,
                               {FakeChangeLogEntry(5).version(1, 0, 0, 5).date("01.01.2026").text("5"),
                                FakeChangeLogEntry(6).version(1, 0, 0, 6).date("01.02.2026").text("6")});
}

bool visible(const MainWindowFixture &world, const char *name)
{
    return world.widget<QWidget>(name)->isVisible();
}

// The game page shows its change log, with the installed version, and not the lines the
// update began with.
bool gameLogShown(MainWindow &window)
{
    const QString text = Peer::gameChangeLogView(window)->toPlainText();
    const bool shown = text.startsWith(QStringLiteral("zelmora.ru"))
        && text.contains(QStringLiteral("Текущая версия: v1.0.0.5 (01.01.2026)"))
        && !text.contains(QStringLiteral("Начат процесс обновления"))
        && !text.contains(QStringLiteral("Загрузка..."));
    if (!shown)
        qWarning("the game page: %s", qPrintable(text));
    return shown;
}

} // namespace

class TestLauncherSelfUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void updatedAndRestarted();
    void launcherLogPageOnRequest();
    void updateFailed_data();
    void updateFailed();
    void restartWaitsForRunningInstall();
    void newLauncherDoesNotStart_data();
    void newLauncherDoesNotStart();
    void launchAfterFailedSelfUpdate_data();
    void launchAfterFailedSelfUpdate();
    void languageSwitchDuringSelfUpdate();

private:
    // A window over the world whose restart handler records its calls and answers `started`.
    MainWindow &startRecording(MainWindowFixture &world, bool started);

    QList<RestartCall> restarts;
    QString recordedPath;
    QSignalSpy *modOperations = nullptr;
};

void TestLauncherSelfUpdate::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestLauncherSelfUpdate::init()
{
    restarts.clear();
    modOperations = nullptr;
}

void TestLauncherSelfUpdate::cleanup()
{
    MainWindow::setRestartHandler({});
    setLauncherIdentity(LauncherIdentity());
}

MainWindow &TestLauncherSelfUpdate::startRecording(MainWindowFixture &world, bool started)
{
    // No file of that name: should anything stop "other instances" here, it finds none.
    recordedPath = world.game.filePath(QStringLiteral("bin/zel-launcher"));
    LauncherIdentity identity;
    identity.path = recordedPath;
    setLauncherIdentity(identity);

    MainWindow &window = world.start();
    MainWindow::setRestartHandler([this, &world, &window, started](const QString &program,
                                                                   const QStringList &arguments) {
        Mods *mods = Peer::mods(window);
        restarts.append({program, arguments, visible(world, "startButton"), visible(world, "updateButton"),
                         world.widget<QWidget>("updateVariantButton")->isEnabled(),
                         world.widget<ClickableLabel>("updateVariantButton")->text(),
                         Peer::automaticUpdates(window).isAllowed(), Peer::automaticUpdates(window).running(),
                         mods->operationsSuspended(), modOperations ? modOperations->count() : -1});
        return started;
    });
    window.show();
    return window;
}

// Yes, and every file in: the success box without parent, then one restart of the recorded
// path with the arguments after the program, the controls hidden, no automatic mod update.
// When the updater asks for its launcher log, the window makes that page the current one of
// the stack, whichever page was current.
void TestLauncherSelfUpdate::launcherLogPageOnRequest()
{
    MainWindowFixture world;
    MainWindow &window = world.start();
    auto *pages = world.widget<QStackedWidget>("changeLogPages");
    QVERIFY(pages);
    pages->setCurrentWidget(Peer::gameChangeLogView(window));
    QCOMPARE(pages->currentWidget(), Peer::gameChangeLogView(window));

    emit Peer::updater(window).launcherLogWanted();
    QCOMPARE(pages->currentWidget(), Peer::launcherChangeLogView(window));
    emit Peer::updater(window).launcherLogWanted();
    QCOMPARE(pages->currentWidget(), Peer::launcherChangeLogView(window));
}

void TestLauncherSelfUpdate::updatedAndRestarted()
{
    MainWindowFixture world;
    offerLauncherUpdate(world);
    world.messages.click(QMessageBox::Yes);
    world.messages.click(QMessageBox::Ok);
    MainWindow &window = startRecording(world, true);
    window.checkUpdate();

    QCOMPARE(world.game.readFile(kLauncherFile), QByteArray("L1"));
    QCOMPARE(world.game.readFile(kLauncherFile + QStringLiteral(".old")), QByteArray("L0"));

    QCOMPARE(world.messages.shown().size(), 2);
    const ShownMessage &done = world.messages.shown().at(1);
    QCOMPARE(done.icon, QMessageBox::Information);
    QCOMPARE(done.title, QStringLiteral("Обновление завершено"));
    QCOMPARE(done.text, QStringLiteral("Обновление завершено успешно, программа перезапустится"));
    QCOMPARE(done.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    QCOMPARE(restarts.size(), 1);
    const RestartCall &restart = restarts.constFirst();
    QCOMPARE(restart.program, recordedPath);
    QCOMPARE(restart.arguments, QCoreApplication::arguments().mid(1));
    QVERIFY(!restart.startVisible);
    QVERIFY(!restart.updateVisible);
    QVERIFY(!restart.variantEnabled);
    QCOMPARE(restart.variantText, QStringLiteral("Ожидайте..."));
    QVERIFY(!restart.autoUpdatesAllowed);
    QVERIFY(restart.automaticUpdate.isEmpty());
    QVERIFY(restart.operationsSuspended);

    // The game page has its log back once the update is in; the updater's report stays on
    // the launcher page the tabs show.
    QVERIFY(gameLogShown(window));
    QCOMPARE(world.widget<QTabBar>("changeLogTabs")->currentIndex(), 1);
    QVERIFY(Peer::launcherChangeLogView(window)->isVisible());
    QVERIFY(Peer::launcherChangeLogView(window)->toPlainText().contains(
        QStringLiteral("✅ Лаунчер успешно обновлён")));
    QVERIFY(Peer::startupGate(window).isOpen());
    QCOMPARE(Peer::phase(window), Peer::Phase::LauncherRestart);
}

void TestLauncherSelfUpdate::updateFailed_data()
{
    QTest::addColumn<FakeUpdateService::Fault>("fault");
    QTest::addColumn<bool>("gameUpdate");

    QTest::newRow("HTTP 500") << FakeUpdateService::status(500) << false;
    QTest::newRow("wrong checksum") << FakeUpdateService::wrongChecksum() << false;
    QTest::newRow("HTTP 500, a game update waiting") << FakeUpdateService::status(500) << true;
}

// An update that did not get in: the warning instead of the success box, no restart, and the
// window as after a start whose launcher update was declined: mod operations free again,
// launch or update back in place, the game page's log back, automatic mod updates allowed.
void TestLauncherSelfUpdate::updateFailed()
{
    QFETCH(FakeUpdateService::Fault, fault);
    QFETCH(bool, gameUpdate);

    MainWindowFixture world;
    offerLauncherUpdate(world);
    if (gameUpdate)
        offerGameUpdate(world);
    world.updates.setFault(FakeUpdateService::LauncherArchive, fault);
    // The updater's own boxes, where it shows one, close unanswered.
    world.messages.click(QMessageBox::Yes);
    MainWindow &window = startRecording(world, true);
    window.checkUpdate();

    QCOMPARE(world.game.readFile(kLauncherFile), QByteArray("L0"));
    QVERIFY(!QFile::exists(world.game.filePath(kLauncherFile + QStringLiteral(".old"))));
    QVERIFY(restarts.isEmpty());
    QVERIFY(!world.messages.shown().isEmpty());
    const ShownMessage &warning = world.messages.shown().constLast();
    QCOMPARE(warning.icon, QMessageBox::Warning);
    QCOMPARE(warning.title, kUpdateTitle);
    QCOMPARE(warning.text, kUpdateFailed);
    for (const ShownMessage &box : world.messages.shown())
        QVERIFY(box.title != QStringLiteral("Обновление завершено"));

    QVERIFY(!Peer::mods(window)->operationsSuspended());
    QVERIFY(Peer::automaticUpdates(window).isAllowed());
    QVERIFY(!Peer::updateRunning(window));
    QCOMPARE(Peer::phase(window), Peer::Phase::Idle);
    QVERIFY(gameLogShown(window));
    QCOMPARE(visible(world, "startButton"), !gameUpdate);
    QCOMPARE(visible(world, "updateVariantButton"), gameUpdate);
    QVERIFY(!visible(world, "updateButton"));
    QVERIFY(world.widget<QWidget>("startButton")->isEnabled());
    QVERIFY(world.widget<QWidget>("updateVariantButton")->isEnabled());
    QCOMPARE(world.widget<ClickableLabel>("updateVariantButton")->text(), QStringLiteral("Обновить...▲"));
}

// A mod install begun before the question ends before the restart: the road waits for its
// one operationFinished with the event loop running.
void TestLauncherSelfUpdate::restartWaitsForRunningInstall()
{
    MainWindowFixture world;
    offerLauncherUpdate(world);
    const ModReleases::Release release = ModReleases::release("1.0", {{"Program/ship.txt", "ship"}});
    world.service.publish(release);
    HttpTestReply heldArchive = HttpTestReply::ok(release.archive, "application/zip");
    heldArchive.holdBody = true;
    const QByteArray archivePath = "/mods/download/" + ModReleases::encoded(release.archiveName());
    world.service.server.route(archivePath, heldArchive);

    world.messages.click(QMessageBox::Yes);
    world.messages.click(QMessageBox::Ok);
    MainWindow &window = startRecording(world, true);
    Mods *mods = Peer::mods(window);
    QSignalSpy finished(mods, &Mods::operationFinished);
    modOperations = &finished;
    QVERIFY(waitUntil([&] { return Peer::automaticUpdates(window).isCatalogReady(); }));
    mods->install(ModReleases::kSlug);
    QVERIFY(waitUntil([&] { return !world.service.server.requestsTo(archivePath).isEmpty(); }, 20000));
    QVERIFY(mods->isBusy());

    // The archive comes only once the success box was answered, so only a road that waits
    // sees the install end.
    QTimer releaser;
    connect(&releaser, &QTimer::timeout, &world.service.server, [&] {
        const QVector<ShownMessage> &shown = world.messages.shown();
        if (shown.size() == 2 && shown.at(1).result != QMessageBox::NoButton) {
            releaser.stop();
            world.service.server.releaseHeld();
        }
    });
    releaser.start(5);
    window.checkUpdate();

    QCOMPARE(restarts.size(), 1);
    QCOMPARE(restarts.constFirst().modOperationsFinished, 1);
    QVERIFY2(finished.at(0).at(1).toBool(), qPrintable(finished.at(0).at(2).toString()));
    QCOMPARE(world.game.readFile(QStringLiteral("Program/ship.txt")), QByteArray("ship"));
}

void TestLauncherSelfUpdate::newLauncherDoesNotStart_data()
{
    QTest::addColumn<bool>("fileThere");

    QTest::newRow("no file") << false;
    QTest::newRow("not executable") << true;
}

// The shipped restart whose new launcher cannot start: the critical box instead of the end of
// the process, which goes on with mod operations free and the controls back.
void TestLauncherSelfUpdate::newLauncherDoesNotStart()
{
    QFETCH(bool, fileThere);

    MainWindowFixture world;
    offerLauncherUpdate(world);
    world.messages.click(QMessageBox::Yes);
    world.messages.click(QMessageBox::Ok);
    world.messages.click(QMessageBox::Ok);
    MainWindow &window = startRecording(world, true);
    MainWindow::setRestartHandler({});
    if (fileThere) {
        QVERIFY(world.game.writeFile(QStringLiteral("bin/zel-launcher"), "#!/bin/sh\nexit 0\n"));
        QVERIFY(QFile::setPermissions(recordedPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    window.checkUpdate();

    QCOMPARE(world.game.readFile(kLauncherFile), QByteArray("L1"));
    QCOMPARE(world.messages.shown().size(), 3);
    QCOMPARE(world.messages.shown().at(1).title, QStringLiteral("Обновление завершено"));
    const ShownMessage &failure = world.messages.shown().at(2);
    QCOMPARE(failure.icon, QMessageBox::Critical);
    QCOMPARE(failure.text, kStartFailed);
    QVERIFY(!Peer::mods(window)->operationsSuspended());
    QVERIFY(Peer::automaticUpdates(window).isAllowed());
    QCOMPARE(Peer::phase(window), Peer::Phase::Idle);
    QVERIFY(gameLogShown(window));
    QVERIFY(visible(world, "startButton"));
    QVERIFY(world.widget<QWidget>("startButton")->isEnabled());
    QVERIFY(!visible(world, "updateButton"));
}

void TestLauncherSelfUpdate::launchAfterFailedSelfUpdate_data()
{
    QTest::addColumn<QString>("failure");

    QTest::newRow("archive answered 500") << "archive";
    QTest::newRow("new launcher does not start") << "restart";
}

// A failed self-update while the catalog offers an update of an installed mod: the automatic
// update runs as after any start, and then Launch starts the game through the runner; the game
// page shows its log all along.
void TestLauncherSelfUpdate::launchAfterFailedSelfUpdate()
{
    QFETCH(QString, failure);

    MainWindowWorld world;
    offerLauncherUpdate(world);
    if (failure == QLatin1String("archive"))
        world.updates.setFault(FakeUpdateService::LauncherArchive, FakeUpdateService::status(500));
    QVERIFY(world.game.makeEngineScript());
    QVERIFY(world.game.writeFile(QStringLiteral("launcher.ini"), "GameRunner=\n"));
    world.service.publish(MainWindowWorld::modRelease("fleet", "Fleet", "1"), "fleet");
    MainWindow &window = startRecording(world, failure != QLatin1String("restart"));
    world.mods = Peer::mods(window);
    QObject::connect(world.mods, &Mods::operationFinished, world.mods,
                     [&world](const QString &slug, bool success, const QString &message) {
                         world.results.append({slug, success, message});
                     });
    QObject::connect(world.mods, &Mods::catalogStatus, world.mods,
                     [&world](const QString &message) { world.catalogStatuses.append(message); });
    QVERIFY(waitUntil([&] { return Peer::automaticUpdates(window).isCatalogReady(); }));
    QVERIFY(world.install(QStringLiteral("fleet")));
    world.service.publish(MainWindowWorld::modRelease("fleet", "Fleet", "2"), "fleet");
    QVERIFY(world.refreshCatalog());
    // The current catalog queued the update; the launcher's question comes first.
    QCOMPARE(Peer::automaticUpdates(window).queued(), QStringList {"fleet"});

    world.messages.click(QMessageBox::Yes); // install the new launcher
    if (failure == QLatin1String("restart"))
        world.messages.click(QMessageBox::Ok); // the update is in, the launcher restarts
    world.messages.click(QMessageBox::Ok); // the warning of the failure
    world.messages.click(QMessageBox::Ok); // the summary of the automatic update
    window.checkUpdate();

    QVERIFY(gameLogShown(window));
    QVERIFY(
        waitUntil([&] { return !world.shownTitled(QStringLiteral("Обновление модов")).isEmpty(); }, 30000));
    QCOMPARE(world.shownTitled(QStringLiteral("Обновление модов")).constFirst().text,
             QStringLiteral("Обновлены моды:\n• Fleet"));
    QCOMPARE(world.mods->installedVersion("fleet"), QStringLiteral("2"));
    QVERIFY(!Peer::automaticUpdates(window).pending());
    QVERIFY(gameLogShown(window));

    auto *start = world.widget<ClickableLabel>("startButton");
    QVERIFY(start->isVisible());
    QVERIFY(start->isEnabled());
    QVERIFY(applicationQuits([start] { QTest::mouseClick(start, Qt::LeftButton); }));
    QVERIFY(waitUntil([&] { return !recordedStart(world.game.engineMarker()).isEmpty(); }));
    QVERIFY(!window.isVisible());
    for (const ShownMessage &box : world.messages.shown())
        QVERIFY2(box.title != QStringLiteral("Подождите"), qPrintable(box.text));
}

// A language switch while the launcher's update runs: its report stays on the launcher page,
// the held button reads "wait" in the new language, and the game page gets its log back, in
// the new language, when the road ends.
void TestLauncherSelfUpdate::languageSwitchDuringSelfUpdate()
{
    MainWindowFixture world;
    offerLauncherUpdate(world);
    world.updates.setFault(FakeUpdateService::LauncherArchive, FakeUpdateService::status(500));
    world.updates.setFault(
        FakeUpdateService::LauncherArchive, [](HttpTestReply &reply) { reply.holdBody = true; }, 1);
    MainWindow &window = startRecording(world, true);

    QString variantDuring;
    QString launcherPageDuring;
    QString gamePageDuring;
    connect(&world.updates.server(), &HttpTestServer::requestReceived, &window,
            [&](const HttpTestRequest &request) {
                if (!request.path.startsWith(FakeUpdateService::path(FakeUpdateService::LauncherArchive)))
                    return;
                QTimer::singleShot(0, &window, [&] {
                    QTest::mouseClick(world.widget<ClickableLabel>("languageButton"), Qt::LeftButton);
                    variantDuring = world.widget<ClickableLabel>("updateVariantButton")->text();
                    launcherPageDuring = Peer::launcherChangeLogView(window)->toPlainText();
                    gamePageDuring = Peer::gameChangeLogView(window)->toPlainText();
                    world.updates.server().releaseHeld();
                });
            });
    world.messages.click(QMessageBox::Yes);
    world.messages.click(QMessageBox::Ok);
    window.checkUpdate();

    QCOMPARE(variantDuring, QStringLiteral("Wait..."));
    QVERIFY2(launcherPageDuring.contains(QStringLiteral("Найдено обновлений лаунчера: 1")),
             qPrintable(launcherPageDuring));
    QVERIFY2(gamePageDuring.startsWith(QStringLiteral("Начат процесс обновления")),
             qPrintable(gamePageDuring));
    // The road ended in the new language: the warning, the button and the game page's log.
    QCOMPARE(world.messages.shown().constLast().title, QStringLiteral("Launcher update"));
    QCOMPARE(world.widget<ClickableLabel>("updateVariantButton")->text(), QStringLiteral("Update...▲"));
    const QString game = Peer::gameChangeLogView(window)->toPlainText();
    QVERIFY2(game.startsWith(QStringLiteral("zelmora.ru"))
                 && game.contains(QStringLiteral("Current version: ")),
             qPrintable(game));
    QVERIFY(Peer::launcherChangeLogView(window)->toPlainText().contains(
        QStringLiteral("Найдено обновлений лаунчера: 1")));
}

QTEST_MAIN(TestLauncherSelfUpdate)
#include "tst_launcherselfupdate.moc"
