#include "app/gamerunner.h"
#include "app/mainwindow.h"
#include "core/servicerequest.h"
#include "mods/mods.h"
#include "modsui/moddetaildialog.h"
#include "modsui/modservicerequest.h"
#include "modsui/modswindow.h"
#include "tests/support/desktopurls.h"
#include "tests/support/eventwait.h"
#include "tests/support/fakeupdateservice.h"
#include "tests/support/googlestandin.h"
#include "tests/support/mainwindowfixture.h"
#include "tests/support/mainwindowtestpeer.h"
#include "tests/support/mainwindowworld.h"
#include "tests/support/modreleases.h"
#include "tests/support/modstestpeer.h"
#include "tests/support/modswindowtestpeer.h"
#include "tests/support/updatertestpeer.h"
#include "tests/support/zipfixture.h"
#include "ui/clickablelabel.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace {

using Peer = MainWindowTestPeer;
using Service = FakeUpdateService;

// The refusal texts are shared by the Russian tests of both commands: the title is the same for a
// refused start and a refused close, the text differs. The English row of startGameRefused()
// spells out its own strings.
const QString kPleaseWait = QStringLiteral("Подождите");
const QString kStartRefused = QStringLiteral(
    "Идёт скачивание или установка обновления. Дождитесь окончания процесса перед запуском игры.");
const QString kCloseRefused = QStringLiteral(
    "Идёт скачивание или установка обновления. Лаунчер нельзя закрыть до завершения процесса.");

// Resolves symbolic links, so that the result can be compared with the working directory a started
// script reports, even where the temporary folder lies behind a link. Gives an empty string for a
// path that does not exist.
QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// Where the window's centre is on the screen.
QPoint centreOf(const QWidget &window)
{
    // Integer halves: an odd width or height rounds down, so a dialog position compared with this
    // must be computed with the same rounding.
    return window.pos() + QPoint(window.width() / 2, window.height() / 2);
}

// The mod service publishes one mod; true once the window's engine holds the catalog.
bool catalogArrives(MainWindowFixture &world)
{
    // Needs a started window, since the engine is taken from it. Availability alone is not enough:
    // the catalog must also contain the published slug, so a test has to publish that mod before
    // it waits here.
    Mods *mods = Peer::mods(*world.window);
    return waitUntil(
        [mods] { return mods->isCatalogAvailable() && mods->catalog().contains(ModReleases::kSlug); });
}

// No request of the engine is on its way: a refresh asked for now is sent.
bool engineIdle(const Mods *mods)
{
    // Request objects can still be children of the engine after they have ended, so each is asked
    // whether it runs instead of being counted. With no request at all the answer is true.
    const QList<ServiceRequest *> requests = mods->findChildren<ServiceRequest *>();
    return std::none_of(requests.cbegin(), requests.cend(),
                        [](const ServiceRequest *request) { return request->isRunning(); });
}

// The one file and its content are what closeRefusedDuringModInstall() reads back from the game
// folder, and version 1.0 is the one recordUnreadNews() writes. Each call builds the release anew,
// so callers rely on it having the same archive name every time.
ModReleases::Release shipPack()
{
    return ModReleases::release(QStringLiteral("1.0"), {{QStringLiteral("Program/ships.txt"), "frigate\n"}});
}

// An install of the published mod that runs until the server sends the archive's body.
bool startHeldInstall(MainWindowFixture &world)
{
    // The caller must have published shipPack() and waited for the catalog. The download route is
    // replaced before install() is called, otherwise the archive could arrive whole and the
    // install could end before the test acts.
    const ModReleases::Release release = shipPack();
    HttpTestReply held = HttpTestReply::ok(release.archive, "application/zip");
    held.holdBody = true;
    world.service.server.route("/mods/download/" + ModReleases::encoded(release.archiveName()), held);
    Mods *mods = Peer::mods(*world.window);
    mods->install(ModReleases::kSlug);
    // The busy state is expected as soon as install() returns; if it is missing, the wait is
    // skipped and the helper fails at once. The wait then ends when the archive has been asked
    // for, so the install is known to be stuck at its download and stays there until
    // releaseHeld().
    return mods->isBusy() && waitUntil([&world, &release] {
               return !world.service.server
                           .requestsTo("/mods/download/" + ModReleases::encoded(release.archiveName()))
                           .isEmpty();
           });
}

// The unread sets an earlier run of the engine left: one new mod, which the service's feed
// still lists as it was.
void recordUnreadNews(MainWindowFixture &world)
{
    // Call this before the window starts, so that the file is already there when the engine is
    // created. The feed and the recorded state both name version 1.0: the mod counts as new
    // because of the "new" list below and not because the versions differ.
    world.service.updates =
        QJsonObject {{"mods", QJsonObject {{ModReleases::kSlug, QJsonObject {{"version", "1.0"}}}}}};
    // The source is the catalog address of this fixture's own server, which is known only at run
    // time, so the state has to be built here and cannot be a fixed text.
    const QJsonObject state {{"format", 1},
                             {"source", QString::fromLatin1(world.service.catalogUrl().toEncoded())},
                             {"mods", QJsonObject {{ModReleases::kSlug, QJsonObject {{"version", "1.0"}}}}},
                             {"new", QJsonArray {ModReleases::kSlug}},
                             {"updated", QJsonArray()},
                             {"unread_comments", QJsonArray()}};
    // This path lies inside the game folder, in the same .zel-mods directory that
    // startGameWithDamagedModState() replaces with a link.
    world.game.writeFile(QStringLiteral(".zel-mods/updates.json"), QJsonDocument(state).toJson());
}

// A processor that answers cpuid with these feature registers: leaf 1 EDX and leaf 7 EBX.
InstructionSet::InstructionSet_Internal processor(quint32 leaf1Edx, quint32 leaf7Ebx)
{
    // The registers are captured by value, since the function object may be called after this
    // helper has returned and its parameters are gone.
    return InstructionSet::InstructionSet_Internal([=](quint32 leaf, quint32 subleaf) {
        InstructionSet::Registers answer;
        // The feature bits used here belong to subleaf 0; another subleaf gets the default answer,
        // so a reader that asks for the wrong one does not see them.
        if (subleaf != 0)
            return answer;
        // Leaf 0 reports the highest leaf the processor knows. It has to be 7, or a reader that
        // checks the limit first would never ask for leaf 7 and its AVX bits would be lost.
        if (leaf == 0)
            answer.eax = 7;
        else if (leaf == 1)
            answer.edx = leaf1Edx;
        else if (leaf == 7)
            answer.ebx = leaf7Ebx;
        return answer;
    });
}

// A failed QVERIFY here records the failure but returns only from this helper; the calling test
// goes on with its next line.
void showAndWait(MainWindow &window)
{
    // The fixed place is set before the window appears. It leaves room for the drag tests: the row
    // that moves up by 30 pixels goes from y = 120 to y = 90.
    window.move(200, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

// The launch button as the open start-up gate leaves it.
ClickableLabel *openedStartButton(MainWindowFixture &world)
{
    // Lets a test click the button without running the update check first. Both steps are needed:
    // Qt delivers no clicks to a disabled widget, and the button may still be hidden. Call it
    // after the window has started, because the button is looked up there.
    auto *start = world.widget<ClickableLabel>("startButton");
    start->setEnabled(true);
    start->show();
    return start;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared; a
// slot ending in _data only supplies the rows for its namesake. Tests that need a window build
// their own world, so they do not depend on each other. What they do share is static:
// Updater::err_cnt is reset by the tests that attach an update service of their own, and the
// restart handler is put back by a scope guard.
class TestWindowCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startGameRefused_data();
    void startGameRefused();
    void startGameWithDamagedModState_data();
    void startGameWithDamagedModState();
    void startGame_data();
    void startGame();
    void startGameWithoutGame_data();
    void startGameWithoutGame();
    void showOptions_data();
    void showOptions();
    void cpuFeatureText_data();
    void cpuFeatureText();
    void showMods_data();
    void showMods();
    void changeLang();
    void changeLangDuringTranslation();
    void startVariantPair();
    void drag_data();
    void drag();
    void closeRefusedDuringUpdate();
    void closeRefusedDuringModInstall();
    void closeRefusedDuringGameUpdate();
    void closeDuringAutomaticUpdateSummary();
    void closeRejectsOpenBoxes_data();
    void closeRejectsOpenBoxes();
    void closeEndsEverything();
    void links_data();
    void links();
    void destroyedWithEverythingOpen();
};

// Runs once before the tests. With Qt's automatic quit off, a quit that applicationQuits() waits
// for has to be requested and cannot come merely from the last window disappearing.
void TestWindowCommands::initTestCase()
{
    // Closing a window is no reason for the test run to end.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestWindowCommands::startGameRefused_data()
{
    // Chooses the branch of the test that brings the launcher into the busy state; "install" is
    // the one left for the final else.
    QTest::addColumn<QString>("pending");
    QTest::addColumn<bool>("english");

    QTest::newRow("game update") << "update" << false;
    // The two automatic rows differ in what is held. Here a mod install from the library occupies
    // the engine and the automatic update has to wait its turn; in the next row the update itself
    // is under way and waits for its manifest.
    QTest::newRow("automatic update waiting for the engine") << "queued" << false;
    QTest::newRow("automatic update running") << "running" << false;
    QTest::newRow("mod install") << "install" << false;
    QTest::newRow("game update, English") << "update" << true;
}

// While anything may still change the game files, the game does not start and the launcher
// stays.
void TestWindowCommands::startGameRefused()
{
    QFETCH(QString, pending);
    QFETCH(bool, english);

    MainWindowWorld world(english ? Translator::langEnglish : Translator::langRussian);
    // Needed in every row, also where nothing installs it: catalogArrives() waits for exactly this
    // mod.
    world.service.publish(shipPack());
    // The automatic rows: an installed catalog mod whose newer release the catalog offers.
    const bool automatic = pending == QLatin1String("queued") || pending == QLatin1String("running");
    const QString fleet = QStringLiteral("fleet");
    if (automatic)
        world.service.publish(MainWindowWorld::modRelease(fleet, "Fleet", "1"), fleet);
    // Entry 5 is the version without an archive, entry 10 the newer one with a patch, so the game
    // update has a single archive to download.
    if (pending == QLatin1String("update")) {
        world.updates.setChangeLog(
            Service::GameLog,
            {FakeChangeLogEntry(5).version(1, 0, 0, 5).date("01.01.2026").text("5").textEn("5"),
             FakeChangeLogEntry(10)
                 .version(1, 0, 0, 6)
                 .date("06.01.2026")
                 .text("6")
                 .textEn("6")
                 .archiveName("f.zip")});
        // The archive is filed under the identifier of its change log entry, 10. The patched file
        // is later read back to show that the update went on after the refused click.
        world.updates.setArchive(Service::GameLog, "10",
                                 ZipFixture().addFile("Program/patched.txt", "patched\n"));
        // Keeps the update in progress at its download, which gives the click below a definite
        // moment to arrive.
        world.updates.setFault(
            Service::FixArchive, [](HttpTestReply &reply) { reply.holdBody = true; }, 1);
    }
    // The script leaves a marker file when it runs, so the marker's absence is the evidence that
    // no game was started.
    QVERIFY(world.game.makeEngineScript());
    // An empty runner makes the engine file itself the command. A start that slipped through would
    // therefore leave the engine's marker and be noticed.
    QVERIFY(world.game.writeFile(QStringLiteral("launcher.ini"), "GameRunner=\n"));
    MainWindow &window = world.startWatched();
    showAndWait(window);
    QVERIFY(catalogArrives(world));
    ClickableLabel *start = openedStartButton(world);
    // Only one answer is queued, for the one refusal box that the click should open.
    world.messages.click(QMessageBox::Ok);
    const auto clickStart = [start] { QTest::mouseClick(start, Qt::LeftButton); };

    if (automatic) {
        // Version 1 has to be installed before version 2 is published; otherwise the newer release
        // would be installed right away and there would be nothing to update.
        QVERIFY(world.install(fleet));
        const ModReleases::Release next = MainWindowWorld::modRelease(fleet, "Fleet", "2");
        world.service.publish(next, fleet);
        HttpTestReply held = HttpTestReply::ok(next.manifestBody());
        held.holdBody = true;
        // The manifest route is replaced only now, after the installation of version 1, so that
        // the held reply meets the automatic update and not that first install.
        if (pending == QLatin1String("running"))
            world.service.server.route(MainWindowWorld::manifestPath(fleet), held);
        else
            QVERIFY(startHeldInstall(world));
        // The catalog status queues the update; the start-up check lets it go.
        const int manifests = world.requestsTo(MainWindowWorld::manifestPath(fleet));
        QVERIFY(world.refreshCatalog());
        // In both rows the mod is queued but not started at this point: before the start-up check
        // has passed, the queue only collects.
        QCOMPARE(Peer::automaticUpdates(window).queued(), QStringList {fleet});
        QVERIFY(MainWindowWorld::passStartUpCheck(window));
        if (pending == QLatin1String("running")) {
            // Starting takes the mod off the queue and makes it the running one. The wait that
            // follows makes sure the update has really reached its held manifest before the button
            // is clicked.
            QCOMPARE(Peer::automaticUpdates(window).running(), fleet);
            QVERIFY(waitUntil(
                [&] { return world.requestsTo(MainWindowWorld::manifestPath(fleet)) == manifests + 1; }));
        } else {
            // Queued behind the library window's install.
            QCOMPARE(Peer::automaticUpdates(window).queued(), QStringList {fleet});
            QVERIFY(Peer::automaticUpdates(window).running().isEmpty());
        }
        clickStart();
    } else if (pending == QLatin1String("update")) {
        QVERIFY(MainWindowWorld::passStartUpCheck(window));
        // The click comes while the update waits for its patch.
        bool clicked = false;
        // The patch request marks the moment when the update is certainly running. The handler
        // only posts the click, because it is called while the server is still dealing with the
        // request.
        connect(&world.updates.server(), &HttpTestServer::requestReceived, &window,
                [&](const HttpTestRequest &request) {
                    if (!request.path.startsWith(Service::path(Service::FixArchive)))
                        return;
                    // The order inside matters: the start button is clicked while the patch is
                    // still held, and the click returns once its box is answered. Releasing the
                    // reply first could let the update end, and then the game would be allowed to
                    // start.
                    QTimer::singleShot(0, &window, [&] {
                        QVERIFY(Peer::updateRunning(window));
                        clickStart();
                        clicked = true;
                        world.updates.server().releaseHeld();
                    });
                });
        // The signal is emitted directly, so the button need not be visible or enabled. The call
        // lasts for the whole update, which is why the results can be checked on the next lines
        // without waiting.
        emit world.widget<ClickableLabel>("updateButton")->clicked();
        QVERIFY(clicked);
        QCOMPARE(world.game.readFile(QStringLiteral("Program/patched.txt")), QByteArray("patched\n"));
    } else {
        QVERIFY(startHeldInstall(world));
        clickStart();
    }

    // Checked before the held replies are released, because an automatic update that goes on to
    // its end shows a summary box of its own.
    QCOMPARE(world.messages.shown().size(), 1);
    const MarineUi::ShownMessage &box = world.messages.shown().first();
    QCOMPARE(box.title, english ? QStringLiteral("Please wait") : kPleaseWait);
    QCOMPARE(box.text,
             english ? QStringLiteral("An update is being downloaded or installed. Wait for it to "
                                      "finish before launching the game.")
                     : kStartRefused);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    // An early look only. A process starts beside the launcher and may write its marker late, so
    // the same check is repeated at the end of the test.
    QVERIFY(!QFile::exists(world.game.engineMarker()));
    QVERIFY(window.isVisible());
    QVERIFY(!Peer::closing(window));

    // The game update has already ended inside the emitted signal. In the other rows something is
    // still held; it is let go and waited for, so that the world is not torn down in the middle of
    // an install and the last marker check comes after all work.
    if (pending != QLatin1String("update")) {
        world.service.server.releaseHeld();
        QVERIFY(waitUntil(
            [&] { return !world.mods->isBusy() && Peer::automaticUpdates(window).running().isEmpty(); },
            20000));
    }
    // Nothing was started behind the player's back: the engine's script never ran.
    QVERIFY(!QFile::exists(world.game.engineMarker()));
}

// Only the title is a column: the text of the box comes from the engine and is compared with the
// engine's own message.
void TestWindowCommands::startGameWithDamagedModState_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("title");

    QTest::newRow("Russian") << false << QStringLiteral("Состояние модов повреждено");
    QTest::newRow("English") << true << QStringLiteral("Mod state is damaged");
}

// A mod store the engine cannot trust: the player learns why, and nothing starts.
void TestWindowCommands::startGameWithDamagedModState()
{
    QFETCH(bool, english);
    QFETCH(QString, title);

    MainWindowFixture world(english ? Translator::langEnglish : Translator::langRussian);
    QVERIFY(world.game.makeEngineScript());
    QVERIFY(world.game.writeFile(QStringLiteral("launcher.ini"), "GameRunner=\n"));
    // The store directory becomes a link to a place outside the game folder, and the engine
    // rejects such a state. The link must exist before the window starts.
    QTemporaryDir elsewhere;
    QVERIFY(world.game.makeSymlink(elsewhere.path(), QStringLiteral(".zel-mods")));
    MainWindow &window = world.start();
    showAndWait(window);
    Mods *mods = Peer::mods(window);
    // Confirms the set-up first. A non-empty error also gives the later comparison of the box text
    // its meaning, since two empty strings would be equal as well.
    QVERIFY(!mods->isStateValid());
    QVERIFY(!mods->stateError().isEmpty());

    world.messages.click(QMessageBox::Ok);
    QTest::mouseClick(openedStartButton(world), Qt::LeftButton);

    QCOMPARE(world.messages.shown().size(), 1);
    const MarineUi::ShownMessage &box = world.messages.shown().first();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, mods->stateError());
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // A game that does start, started after the refused click: once it has run, a game the
    // click had started would have run too.
    TestGameFolder later;
    // The second game folder gets the same script and the same empty runner as the first, so that
    // both starts would take the same way and about the same time.
    QVERIFY(later.makeEngineScript());
    QVERIFY(later.writeFile(QStringLiteral("launcher.ini"), "GameRunner=\n"));
    QVERIFY(GameRunner::start(later.path()));
    // Waits for the content of the marker and not just for the file, so the script is known to
    // have run. Only then does the missing marker in the first folder say something.
    QVERIFY(waitUntil([&] { return !recordedStart(later.engineMarker()).isEmpty(); }));
    runDueEvents();
    QVERIFY(!QFile::exists(world.game.engineMarker()));
    QVERIFY(window.isVisible());
}

void TestWindowCommands::startGame_data()
{
    QTest::addColumn<bool>("throughRunner");

    QTest::newRow("the game itself") << false;
    QTest::newRow("through a runner") << true;
}

// The game starts in the game folder, and the launcher closes and quits.
void TestWindowCommands::startGame()
{
    QFETCH(bool, throughRunner);

    MainWindowFixture world;
    QVERIFY(world.game.makeEngineScript());
    QTemporaryDir elsewhere;
    // The folder name contains a space on purpose: the runner's path survives only if the quotes
    // in the configured command are honoured.
    const QString runner = elsewhere.filePath(QStringLiteral("runner dir/run.sh"));
    const QString runnerMarker = elsewhere.filePath(QStringLiteral("runner-started.txt"));
    // Writes a script that records its working directory and its arguments in the marker, one
    // entry each, which recordedStart() reads back as a list.
    QVERIFY(writeStartRecorder(runner, runnerMarker));
    {
        // The inner block ends the life of the settings object before the window starts: QSettings
        // writes its changes to disk at the latest when it is destroyed. Using it also takes care
        // of escaping the quotes in the value.
        QSettings settings(world.game.filePath(QStringLiteral("launcher.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("GameRunner"),
                          throughRunner ? QStringLiteral("\"%1\" --windowed \"two words\"").arg(runner)
                                        : QString());
    }
    MainWindow &window = world.start();
    showAndWait(window);
    ClickableLabel *start = openedStartButton(world);

    // The click is made inside applicationQuits(), so a quit requested during the click itself is
    // noticed too.
    QVERIFY(applicationQuits([start] { QTest::mouseClick(start, Qt::LeftButton); }));
    QVERIFY(!window.isVisible());
    QVERIFY(Peer::closing(window));
    QVERIFY(world.messages.shown().isEmpty());

    // With a runner configured, the engine is only an argument, so the record to look at is the
    // runner's.
    const QString marker = throughRunner ? runnerMarker : world.game.engineMarker();
    // The started program outlives the launcher's window and runs at its own pace, so its record
    // has to be waited for.
    QVERIFY(waitUntil([&] { return !recordedStart(marker).isEmpty(); }));
    const QString gameFolder = canonical(world.game.path());
    if (throughRunner) {
        // The command "…/runner dir/run.sh" --windowed "two words" becomes the program and two
        // arguments, and the path of the engine is added as the last one. Only the first entry,
        // the working directory, is compared in canonical form; the engine's path is passed on as
        // the fixture gives it.
        QCOMPARE(recordedStart(marker),
                 QStringList({gameFolder, QStringLiteral("--windowed"), QStringLiteral("two words"),
                              world.game.filePath(QStringLiteral("engine.exe"))}));
    } else {
        // The game itself gets no arguments, so the record holds nothing but the working
        // directory.
        QCOMPARE(recordedStart(marker), QStringList {gameFolder});
    }
}

void TestWindowCommands::startGameWithoutGame_data()
{
    // The raw content of launcher.ini, so that each row decides what the launcher is configured to
    // run.
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("withGame");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    // The command follows on a line of its own. With the missing runner it is the runner and then
    // the engine's path; with an empty runner it is the engine's path alone.
    const QString ru = QStringLiteral("Не удалось запустить игру командой:\n");
    QTest::newRow("runner missing") << QByteArray("GameRunner=/nonexistent/zel-runner\n") << true << false
                                    << QStringLiteral("Игра не запустилась")
                                    << ru + "/nonexistent/zel-runner %1";
    QTest::newRow("engine.exe missing") << QByteArray("GameRunner=\n") << false << false
                                        << QStringLiteral("Игра не запустилась") << ru + "%1";
    QTest::newRow("engine.exe missing, English")
        << QByteArray("GameRunner=\n") << false << true << QStringLiteral("The game did not start")
        << QStringLiteral("Could not start the game with the command:\n%1");
}

// A game that does not start: the player is told in a box naming the command, over the
// window, before the launcher's part ends with the close.
void TestWindowCommands::startGameWithoutGame()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, withGame);
    QFETCH(bool, english);
    QFETCH(QString, title);
    QFETCH(QString, text); // %1: the absolute path of engine.exe

    MainWindowFixture world(english ? Translator::langEnglish : Translator::langRussian);
    QVERIFY(world.game.writeFile(QStringLiteral("launcher.ini"), settings));
    // The fixture's game folder comes with an engine.exe, so the case without one has to remove
    // it; a removal that fails ends the test here.
    if (!withGame)
        QVERIFY(QFile::remove(world.game.filePath(QStringLiteral("engine.exe"))));
    MainWindow &window = world.start();
    showAndWait(window);
    ClickableLabel *start = openedStartButton(world);
    // Both start with values that fail the checks at the end, so an inspector that is never called
    // cannot pass unnoticed.
    bool visibleAtBox = false;
    QWidget *parent = nullptr;
    // Looks at the window while the box is still open. After the click the window is closed in any
    // case, and the order of box and close could no longer be told.
    world.messages.setInspector([&](QMessageBox *box) {
        visibleAtBox = window.isVisible() && !Peer::closing(window);
        parent = box->parentWidget();
    });
    world.messages.click(QMessageBox::Ok);

    // A failed start ends the launcher just like a successful one: once the box is answered, the
    // window closes and the application quits.
    QVERIFY(applicationQuits([start] { QTest::mouseClick(start, Qt::LeftButton); }));
    QVERIFY(!window.isVisible());
    QVERIFY(Peer::closing(window));
    QCOMPARE(world.messages.shown().size(), 1);
    const MarineUi::ShownMessage &box = world.messages.shown().first();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, title);
    // The placeholder is filled in here because the game folder exists only at run time. In the
    // runner row the result reads "/nonexistent/zel-runner" followed by the absolute path of
    // engine.exe.
    QCOMPARE(box.text, text.arg(world.game.filePath(QStringLiteral("engine.exe"))));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(visibleAtBox);
    QCOMPARE(parent, &window);
}

void TestWindowCommands::showOptions_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("held");
    QTest::addColumn<QString>("opens"); // "cpu", "debug" or "settings"

    QTest::newRow("Shift+Alt") << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::AltModifier) << "cpu";
    // These keys contain the Shift+Ctrl of the debug row as well, so the CPU combination has to be
    // tested first; the other order would open the settings.
    QTest::newRow("Shift+Alt+Ctrl") << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::AltModifier
                                                             | Qt::ControlModifier)
                                    << "cpu";
    QTest::newRow("Shift+Ctrl") << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier) << "debug";
    // One key alone is not enough for either special view, whichever of the three it is.
    QTest::newRow("Ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier) << "settings";
    QTest::newRow("Alt") << Qt::KeyboardModifiers(Qt::AltModifier) << "settings";
    QTest::newRow("Shift") << Qt::KeyboardModifiers(Qt::ShiftModifier) << "settings";
    QTest::newRow("none") << Qt::KeyboardModifiers() << "settings";
}

// The modifiers held with the click choose between the CPU view, the settings dialog with its
// debug card and the plain dialog; each opens at its place over the window.
void TestWindowCommands::showOptions()
{
    QFETCH(Qt::KeyboardModifiers, held);
    QFETCH(QString, opens);

    MainWindowFixture world;
    MainWindow &window = world.start();
    showAndWait(window);
    auto *settingsButton = world.widget<ClickableLabel>("settingsButton");
    // Both dialogs exist before the first click and are only shown by it, so the pointers taken
    // here stay valid through both rounds.
    QDialog *cpuDialog = Peer::cpuDialog(window);
    QDialog *settings = Peer::options(window).settingsDialog();

    // Twice: the second opening finds everything in place.
    for (int click = 0; click < 2; ++click) {
        // The dialog from the first round is left open. The click is sent straight to the button,
        // so it arrives although a modal dialog may be showing.
        QTest::mouseClick(settingsButton, Qt::LeftButton, held, QPoint(10, 10));
        QCOMPARE(cpuDialog->isVisible(), opens == QLatin1String("cpu"));
        QCOMPARE(settings->isVisible(), opens != QLatin1String("cpu"));
    }

    if (opens == QLatin1String("cpu")) {
        QVERIFY(cpuDialog->isModal());
        QCOMPARE(cpuDialog->layout(), Peer::cpuLayout(window));
        // One item after two openings: the label is placed in the layout once and not added again
        // with each click.
        QCOMPARE(Peer::cpuLayout(window)->count(), 1);
        QCOMPARE(Peer::cpuLabel(window)->parentWidget(), cpuDialog);
        // Compares with the text for the processor the test runs on, so the expectation holds on
        // any machine. The wording itself is covered by cpuFeatureText().
        QCOMPARE(Peer::cpuLabel(window)->text(), MainWindow::cpuFeatureText(InstructionSet::CPU_Rep));
        // The CPU view sits at a fixed offset from the window's centre, whatever its own size. The
        // settings dialog below is centred by its real size instead: if it were 400 pixels wide,
        // its left edge would be 200 pixels left of the centre.
        QCOMPARE(cpuDialog->pos(), centreOf(window) - QPoint(95, 142));
    } else {
        QCOMPARE(settings->pos(), centreOf(window) - QPoint(settings->width() / 2, settings->height() / 2));
        QCOMPARE(settings->windowTitle(), QStringLiteral("Настройки · ZEL Launcher"));
        auto *testMode = settings->findChild<QComboBox *>(QStringLiteral("testModeCombo"));
        QVERIFY(testMode);
        // The combo box exists in both kinds of settings dialog. Only its visibility inside the
        // dialog tells the debug variant from the plain one.
        QCOMPARE(testMode->isVisibleTo(settings), opens == QLatin1String("debug"));
    }
    QVERIFY(world.messages.shown().isEmpty());
}

void TestWindowCommands::cpuFeatureText_data()
{
    QTest::addColumn<quint32>("leaf1Edx");
    QTest::addColumn<quint32>("leaf7Ebx");
    QTest::addColumn<QString>("text");

    // Bit positions as cpuid defines them: SSE in EDX of leaf 1, the others in EBX of leaf 7. The
    // constants are unsigned because bit 31 does not fit a signed 32-bit one shifted left.
    const quint32 sse = 1u << 25;
    const quint32 avx2 = 1u << 5, avx512f = 1u << 16, avx512dq = 1u << 17, avx512cd = 1u << 28,
                  avx512bw = 1u << 30, avx512vl = 1u << 31;
    QTest::newRow("nothing") << 0u << 0u
                             << QStringLiteral(
                                    "Поддерживаемые инструкции:\nAVX512F: 0\nAVX512CD: 0\nAVX512BW: 0\n"
                                    "AVX512DQ: 0\nAVX512VL: 0\nAVX2: 0\nSSE: 0\n");
    QTest::newRow("everything") << sse << (avx2 | avx512f | avx512dq | avx512cd | avx512bw | avx512vl)
                                << QStringLiteral(
                                       "Поддерживаемые инструкции:\nAVX512F: 1\nAVX512CD: 1\nAVX512BW: 1\n"
                                       "AVX512DQ: 1\nAVX512VL: 1\nAVX2: 1\nSSE: 1\n");
    // The two registers are mixed here, so each of the last two lines is seen to follow its own
    // register while the AVX-512 lines stay at 0.
    QTest::newRow("SSE and AVX2") << sse << avx2
                                  << QStringLiteral(
                                         "Поддерживаемые инструкции:\nAVX512F: 0\nAVX512CD: 0\nAVX512BW: 0\n"
                                         "AVX512DQ: 0\nAVX512VL: 0\nAVX2: 1\nSSE: 1\n");
    // This row and the next split the five AVX-512 bits so that neighbouring lines differ: F, CD,
    // BW, DQ, VL read 1 0 1 0 1 here and 0 1 0 1 0 there. Two neighbouring bits that were swapped
    // would show up in both rows.
    QTest::newRow("each AVX-512 bit in its line")
        << 0u << (avx512f | avx512bw | avx512vl)
        << QStringLiteral("Поддерживаемые инструкции:\nAVX512F: 1\nAVX512CD: 0\nAVX512BW: 1\n"
                          "AVX512DQ: 0\nAVX512VL: 1\nAVX2: 0\nSSE: 0\n");
    QTest::newRow("the other AVX-512 bits")
        << 0u << (avx512cd | avx512dq)
        << QStringLiteral("Поддерживаемые инструкции:\nAVX512F: 0\nAVX512CD: 1\n"
                          "AVX512BW: 0\nAVX512DQ: 1\nAVX512VL: 0\nAVX2: 0\n"
                          "SSE: 0\n");
}

void TestWindowCommands::cpuFeatureText()
{
    QFETCH(quint32, leaf1Edx);
    QFETCH(quint32, leaf7Ebx);
    QFETCH(QString, text);

    // The text is built from a made-up processor, so every row gives the same result on every
    // machine and no window is needed.
    QCOMPARE(MainWindow::cpuFeatureText(processor(leaf1Edx, leaf7Ebx)), text);
}

void TestWindowCommands::showMods_data()
{
    QTest::addColumn<bool>("unread");
    QTest::addColumn<bool>("english");

    QTest::newRow("nothing unread") << false << false;
    QTest::newRow("unread news") << true << false;
    QTest::newRow("English") << false << true;
}

// One library window for the whole run, in the interface language, on the News tab when
// something is unread, and the service asked again each time it opens.
void TestWindowCommands::showMods()
{
    QFETCH(bool, unread);
    QFETCH(bool, english);

    MainWindowFixture world(english ? Translator::langEnglish : Translator::langRussian);
    // The catalog and the recorded news have to be in place before the window starts, since its
    // engine reads and asks for them from then on.
    world.service.publish(shipPack());
    if (unread)
        recordUnreadNews(world);
    MainWindow &window = world.start();
    showAndWait(window);
    QVERIFY(catalogArrives(world));
    // Makes sure the recorded state was accepted before the tab is judged; otherwise a wrong tab
    // could just as well come from a wrong set-up.
    QCOMPARE(Peer::mods(window)->newMods().size(), unread ? 1 : 0);
    auto *modsButton = world.widget<ClickableLabel>("modsButton");
    HttpTestServer &server = world.service.server;

    QPointer<ModsWindow> first;
    for (int opening = 0; opening < 2; ++opening) {
        // Needed in both rounds: requests from the start, or from the previous opening, may still
        // be on their way. A refresh asked for during that time would not be sent, and the counts
        // below would not grow.
        QVERIFY(waitUntil([&] { return engineIdle(Peer::mods(window)); }));
        // Only the growth of these counts matters, because the start of the window has already
        // asked both addresses.
        const int updatesBefore = server.requestsTo("/mods/api/updates").size();
        const int catalogBefore = server.requestsTo("/mods/api/catalog").size();
        QTest::mouseClick(modsButton, Qt::LeftButton);

        // Searches the window's children instead of trusting the stored pointer, so a second
        // library window created by the second click would be found.
        const QList<ModsWindow *> libraries = window.findChildren<ModsWindow *>();
        QCOMPARE(libraries.size(), 1);
        ModsWindow *library = libraries.first();
        if (!first)
            first = library;
        QCOMPARE(library, first.data());
        QCOMPARE(Peer::modLibraryWindow(window), library);
        QVERIFY(library->isVisible());
        QCOMPARE(ModsWindowTestPeer::language(*library),
                 english ? QStringLiteral("en") : QStringLiteral("ru"));
        // Index 2 is the News tab and 0 the first tab. The same index is expected on both
        // openings.
        QCOMPARE(library->findChild<QTabBar *>(QStringLiteral("modsTabs"))->currentIndex(), unread ? 2 : 0);
        QVERIFY(waitUntil([&] {
            return server.requestsTo("/mods/api/updates").size() > updatesBefore
                && server.requestsTo("/mods/api/catalog").size() > catalogBefore;
        }));
        // Closing only puts the library away; the next round has to find the same object again.
        library->close();
    }
}

// The language button switches the interface, the engine, the mod window and the game's
// language file, and both change logs are drawn again in the new language.
void TestWindowCommands::changeLang()
{
    // The counter is static and keeps its value from one test to the next, so it is cleared before
    // this test's updater is used.
    Updater::err_cnt = 0;
    // Declared before the fixture: locals are destroyed in reverse order, so the server is still
    // there while the window and its updater go.
    FakeUpdateService service;
    QVERIFY(service.listen());
    // Each entry carries both languages, so the logs can be drawn again without asking for a
    // translation.
    service.setChangeLog(Service::GameLog,
                         {FakeChangeLogEntry(11)
                              .version(1, 0, 0, 6)
                              .date("01.02.2026")
                              .text("Новые корабли")
                              .textEn("New ships")});
    service.setChangeLog(Service::LauncherLog,
                         {FakeChangeLogEntry(3)
                              .version(1, 5, 5, 1)
                              .date("11.10.2026")
                              .text("Быстрее запуск")
                              .textEn("Faster start")});

    MainWindowFixture world(Translator::langRussian);
    MainWindow &window = world.start();
    showAndWait(window);
    Updater &updater = Peer::updater(window);
    QTextEdit *gameView = Peer::gameChangeLogView(window);
    QTextEdit *launcherView = Peer::launcherChangeLogView(window);
    // The updater is pointed at this service only after the window has started, and it is given
    // its two text views before the logs are fetched, so there is somewhere to draw them.
    updater.setServerBases({service.baseUrl()});
    Peer::updaterViews(window).setGameTextWidget(gameView);
    Peer::updaterViews(window).setLaunchTextWidget(launcherView);
    // Returns with both logs drawn, so the checks below need no waiting.
    updater.startUpdateCLProcess();
    QVERIFY(gameView->toPlainText().contains(QStringLiteral("Новые корабли")));
    QVERIFY(launcherView->toPlainText().contains(QStringLiteral("Быстрее запуск")));
    // The library has to be open before the language changes: there is no window to switch until
    // it has been opened once.
    QTest::mouseClick(world.widget<ClickableLabel>("modsButton"), Qt::LeftButton);
    ModsWindow *library = Peer::modLibraryWindow(window);
    QVERIFY(library);
    auto *languageButton = world.widget<ClickableLabel>("languageButton");

    QTest::mouseClick(languageButton, Qt::LeftButton);
    QCOMPARE(Peer::translator(window).getCurrentLang(), int(Translator::langEnglish));
    // For each log both things are checked, that the new text is there and that the old one is
    // gone. A log that was appended to instead of being drawn again would satisfy only the first.
    QVERIFY(gameView->toPlainText().contains(QStringLiteral("New ships")));
    QVERIFY(!gameView->toPlainText().contains(QStringLiteral("Новые корабли")));
    QVERIFY(launcherView->toPlainText().contains(QStringLiteral("Faster start")));
    QVERIFY(!launcherView->toPlainText().contains(QStringLiteral("Быстрее запуск")));
    QCOMPARE(world.widget<QLabel>("startButton")->text(), QStringLiteral("Launch"));
    QCOMPARE(ModsTestPeer::language(*Peer::mods(window)), QStringLiteral("en"));
    QCOMPARE(ModsWindowTestPeer::language(*library), QStringLiteral("en"));
    // Line ends are trimmed, so only the setting itself is compared and not how the file ends.
    QCOMPARE(world.game.readFile(QStringLiteral("RESOURCE/INI/texts/language.ini")).trimmed(),
             QByteArray("defaultLanguage = english"));

    // The way back shows that the Russian texts were kept and not overwritten by the English ones.
    QTest::mouseClick(languageButton, Qt::LeftButton);
    QCOMPARE(Peer::translator(window).getCurrentLang(), int(Translator::langRussian));
    QVERIFY(gameView->toPlainText().contains(QStringLiteral("Новые корабли")));
    QVERIFY(launcherView->toPlainText().contains(QStringLiteral("Быстрее запуск")));
    QCOMPARE(ModsWindowTestPeer::language(*library), QStringLiteral("ru"));
    QCOMPARE(world.game.readFile(QStringLiteral("RESOURCE/INI/texts/language.ini")).trimmed(),
             QByteArray("defaultLanguage = russian"));
    // The translator was never needed: every entry has its English text.
    QVERIFY(world.messages.shown().isEmpty());
}

// The player switches to Russian while the English game log waits for the translation of its
// newest entry: the log is drawn once, every entry once, in Russian.
void TestWindowCommands::changeLangDuringTranslation()
{
    GoogleStandIn google;
    // Only the first translation is held back; it stays open until the language has been switched.
    google.holdFirst = true;
    QVERIFY(google.listen());
    MainWindowFixture world(Translator::langEnglish);
    // None of the entries has an English text, so drawing this log in English needs the
    // translator, starting with the newest, entry 7.
    world.updates.setChangeLog(
        Service::GameLog,
        {FakeChangeLogEntry(5).version(1, 0, 0, 5).date("01.01.2026").text("Пятый"),
         FakeChangeLogEntry(6).version(1, 0, 0, 6).date("01.02.2026").text("Шестой"),
         FakeChangeLogEntry(7).version(1, 0, 0, 7).date("01.03.2026").text("Седьмой")});
    MainWindow &window = world.start();
    showAndWait(window);
    bool switched = false;
    connect(&google.server, &HttpTestServer::requestReceived, &window, [&] {
        // Only the first request triggers the switch. A further click would change the language
        // back to English.
        if (switched)
            return;
        switched = true;
        // The switch runs from the event loop in which the launcher waits for the translation. The
        // reply is released after the click, so it arrives when the language is already Russian
        // and must no longer be drawn.
        QTimer::singleShot(0, &window, [&] {
            QTest::mouseClick(world.widget<ClickableLabel>("languageButton"), Qt::LeftButton);
            google.server.releaseHeld();
        });
    });

    // Returns after the log is finished, with the language switch having taken place inside the
    // call.
    window.checkUpdate();

    QVERIFY(switched);
    QCOMPARE(Peer::translator(window).getCurrentLang(), int(Translator::langRussian));
    const QStringList lines = Peer::gameChangeLogView(window)->toPlainText().split(QLatin1Char('\n'));
    // Joined into one line so that a failed check prints the whole log.
    const QString shown = lines.join(QStringLiteral(" | "));
    QCOMPARE(lines.count(QStringLiteral("zelmora.ru")), 1);
    for (const QString &text : {QStringLiteral("Пятый"), QStringLiteral("Шестой"), QStringLiteral("Седьмой")})
        QVERIFY2(lines.count(text) == 1, qPrintable(shown));
    // One separator for each of the three entries. A log drawn twice would give six, and a partly
    // drawn first version would add its own.
    QCOMPARE(lines.count(QStringLiteral("=====================")), 3);
    QVERIFY2(!shown.contains(QStringLiteral("EN")) && !shown.contains(QStringLiteral("Current version")),
             qPrintable(shown));
    QVERIFY2(lines.contains(QStringLiteral("⚠️Текущая версия: v1.0.0.5 (01.01.2026)")),
             qPrintable(shown));
    // After the switch the other two entries are no longer sent for translation.
    QCOMPARE(google.server.requestCount(), 1);
}

// The update-variant button shows the launch and update pair stacked above it, and hides it
// again.
void TestWindowCommands::startVariantPair()
{
    MainWindowFixture world;
    MainWindow &window = world.start();
    showAndWait(window);
    auto *start = world.widget<ClickableLabel>("startButton");
    auto *update = world.widget<ClickableLabel>("updateButton");
    auto *variant = world.widget<ClickableLabel>("updateVariantButton");
    // As the start-up gate leaves it when the game has an update.
    start->hide();
    // The variant button has to be enabled by hand, because this test does not run the update
    // check that would do it.
    variant->setEnabled(true);
    variant->show();

    QTest::mouseClick(variant, Qt::LeftButton);
    QVERIFY(Peer::startVariantShown(window));
    QVERIFY(start->isVisible());
    QVERIFY(update->isVisible());
    // The three buttons are 53 pixels high and stand without gaps: 372 + 53 = 425 is the top of
    // the launch button, and 425 + 53 = 478 the top of the variant button.
    QCOMPARE(start->geometry(), QRect(820, 425, 132, 53));
    QCOMPARE(update->geometry(), QRect(820, 372, 132, 53));
    // Qt keeps child widgets in stacking order, the topmost last, so a higher index means that the
    // widget lies above.
    const QObjectList stacking = window.children();
    QVERIFY(stacking.indexOf(start) > stacking.indexOf(variant));
    QVERIFY(stacking.indexOf(update) > stacking.indexOf(variant));
    // The variant button may reach its place only after the click has returned, so its position is
    // waited for, unlike those of the other two.
    QVERIFY(waitUntil([variant] { return variant->geometry() == QRect(820, 478, 132, 53); }));

    QTest::mouseClick(variant, Qt::LeftButton);
    QVERIFY(!Peer::startVariantShown(window));
    QVERIFY(!start->isVisible());
    QVERIFY(!update->isVisible());
    QVERIFY(variant->isVisible());
}

void TestWindowCommands::drag_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QList<QPoint>>("moves");
    // How far the window should end up from where it was at the press. The points in the other
    // columns are measured from the window's position at the press.
    QTest::addColumn<QPoint>("moved");

    // The grab point is (480, 270) wherever the press happens. A cursor at (105, 105) is far from
    // it, so the window stays although the mouse moved only 5 pixels.
    QTest::newRow("far from the grab point")
        << QPoint(100, 100) << QList<QPoint> {{105, 105}} << QPoint(0, 0);
    QTest::newRow("at the grab point") << QPoint(480, 270) << QList<QPoint> {{490, 280}} << QPoint(10, 10);
    QTest::newRow("a press alone") << QPoint(480, 270) << QList<QPoint>() << QPoint(0, 0);
    // The limit is 30 pixels: a cursor 31 to the right of the grab point is ignored, while in the
    // next row 30 upwards still counts.
    QTest::newRow("just out of reach") << QPoint(480, 270) << QList<QPoint> {{511, 270}} << QPoint(0, 0);
    QTest::newRow("at the edge of reach") << QPoint(480, 270) << QList<QPoint> {{480, 240}} << QPoint(0, -30);
    // The first accepted step moves by the whole way since the press.
    QTest::newRow("coming within reach")
        << QPoint(100, 100) << QList<QPoint> {{200, 200}, {470, 260}} << QPoint(370, 160);
    // The third point is 50 pixels right of the press and would be out of reach if the window had
    // stood still. By then it has moved by (30, 10), so the cursor is at (500, 280) in the window,
    // only 20 and 10 pixels from the grab point.
    QTest::newRow("step by step") << QPoint(480, 270) << QList<QPoint> {{490, 270}, {510, 280}, {530, 290}}
                                  << QPoint(50, 20);
}

// The frameless window follows a drag only near the point of its last step.
void TestWindowCommands::drag()
{
    QFETCH(QPoint, press);
    QFETCH(QList<QPoint>, moves);
    QFETCH(QPoint, moved);

    MainWindowFixture world;
    MainWindow &window = world.start();
    showAndWait(window);
    // Read after the window is shown, since the window system may have placed it elsewhere than
    // asked.
    const QPoint origin = window.pos();

    // Where no control is, the central widget passes the mouse on to the window.
    QWidget *free = window.centralWidget();
    QTest::mousePress(free, Qt::LeftButton, Qt::NoModifier, press);
    QCOMPARE(window.pos(), origin);
    // The press stores the real screen position, but the point in the window is set to (480, 270)
    // whatever was pressed. That is why the reach is measured from there, while the first accepted
    // step covers the whole way since the press.
    QCOMPARE(Peer::lastGlobalPos(window), origin + press);
    QCOMPARE(Peer::lastLocalPos(window), QPoint(480, 270));
    // The cursor moves on the screen; where it is in the window depends on where the window
    // has gone meanwhile.
    for (const QPoint &cursor : moves) {
        const QPoint screen = origin + cursor;
        // The event is built anew for each point, because its position in the window depends on
        // how far the previous step moved it. As in a real drag, no button changes but the left
        // one is held.
        QMouseEvent move(QEvent::MouseMove, QPointF(screen - window.pos()), QPointF(screen), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        // Sent and not posted, so the window has already moved when the next point is worked out.
        QApplication::sendEvent(free, &move);
    }
    QCOMPARE(window.pos(), origin + moved);
}

// A close request while the launcher's own update downloads is refused, and the update goes on
// to its end.
void TestWindowCommands::closeRefusedDuringUpdate()
{
    // The old launcher file holds L0 and the archive holds L1, so the content at the end tells
    // whether the update was really applied.
    MainWindowFixture world;
    world.game.writeFile(QStringLiteral("zel-launcher"), "L0");
    world.updates.setChangeLog(Service::LauncherLog,
                               {FakeChangeLogEntry(4).version(1, 5, 5, 1).date("11.10.2026").text("4"),
                                FakeChangeLogEntry(5).version(1, 5, 6, 0).date("01.11.2026").text("5")});
    world.updates.setArchive(Service::LauncherLog, QStringLiteral("5"),
                             ZipFixture().addFile("zel-launcher", "L1"));
    // The launcher's archive is held this time, so the download is still open when the close
    // request comes.
    world.updates.setFault(
        Service::LauncherArchive, [](HttpTestReply &reply) { reply.holdBody = true; }, 1);
    MainWindow &window = world.start();
    showAndWait(window);
    QStringList restarts;
    // The handler only records the program and reports success, so nothing is started by the test.
    // It is static and refers to a local list; the guard below is destroyed before that list and
    // clears it even when a check fails.
    MainWindow::setRestartHandler([&restarts](const QString &program, const QStringList &) {
        restarts.append(program);
        return true;
    });
    const auto restoreRestart = qScopeGuard([] { MainWindow::setRestartHandler({}); });

    // The close request comes while the updater waits for the launcher's archive.
    bool closeAccepted = true;
    bool asked = false;
    connect(&world.updates.server(), &HttpTestServer::requestReceived, &window,
            [&](const HttpTestRequest &request) {
                if (asked || !request.path.startsWith(Service::path(Service::LauncherArchive)))
                    return;
                asked = true;
                // Closing first and releasing second keeps the archive open during the request.
                // window.close() returns false when the window refuses, after the refusal box has
                // been answered.
                QTimer::singleShot(0, &window, [&] {
                    closeAccepted = window.close();
                    world.updates.server().releaseHeld();
                });
            });
    // The answers are used in this order: Yes to the offered update, Ok to the refused close, Ok
    // to the message that the update is complete.
    world.messages.click(QMessageBox::Yes);
    world.messages.click(QMessageBox::Ok);
    world.messages.click(QMessageBox::Ok);
    // Covers the whole update, with the refused close in the middle of it.
    window.checkUpdate();

    QVERIFY(asked);
    QVERIFY(!closeAccepted);
    QVERIFY(window.isVisible());
    QVERIFY(!Peer::closing(window));
    QCOMPARE(world.messages.shown().size(), 3);
    QCOMPARE(world.messages.shown().at(1).title, kPleaseWait);
    QCOMPARE(world.messages.shown().at(1).text, kCloseRefused);
    // An accepted close cancels the updater, as closeEndsEverything() checks; a refused one must
    // leave it alone, or the download could not go on.
    QVERIFY(!UpdaterTestPeer::cancelled(Peer::updater(window)));
    // The update went in and the restart came.
    QCOMPARE(world.game.readFile(QStringLiteral("zel-launcher")), QByteArray("L1"));
    QCOMPARE(world.messages.shown().at(2).title, QStringLiteral("Обновление завершено"));
    QCOMPARE(restarts.size(), 1);
}

// A close request while a mod installs is refused; the install ends as it would have.
void TestWindowCommands::closeRefusedDuringModInstall()
{
    MainWindowFixture world;
    world.service.publish(shipPack());
    MainWindow &window = world.start();
    showAndWait(window);
    QVERIFY(catalogArrives(world));
    Mods *mods = Peer::mods(window);
    // Set up before the install begins, so its end cannot be missed.
    QSignalSpy finished(mods, &Mods::operationFinished);
    QVERIFY(startHeldInstall(world));

    world.messages.click(QMessageBox::Ok);
    // The close itself opens the refusal box and returns after the queued answer, so no timer is
    // needed: the install waits for its held archive and does not block this call.
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    QVERIFY(!Peer::closing(window));
    QCOMPARE(world.messages.shown().size(), 1);
    QCOMPARE(world.messages.shown().first().title, kPleaseWait);
    QCOMPARE(world.messages.shown().first().text, kCloseRefused);

    world.service.server.releaseHeld();
    QVERIFY(waitUntil([&] { return finished.size() == 1; }));
    // The second argument of the signal is the outcome; an install broken off by the close request
    // would not give true.
    QCOMPARE(finished.first().at(1).toBool(), true);
    QVERIFY(mods->isInstalled(ModReleases::kSlug));
    QCOMPARE(world.game.readFile(QStringLiteral("Program/ships.txt")), QByteArray("frigate\n"));

    // Once it is over, the launcher closes.
    QVERIFY(applicationQuits([&window] { window.close(); }));
    QVERIFY(!window.isVisible());
}

// A close request while the game update downloads its patch is refused; the update goes on
// and applies the patch, and afterwards the launcher closes.
void TestWindowCommands::closeRefusedDuringGameUpdate()
{
    MainWindowWorld world;
    // Entry 5 has no archive and entry 10 has one, so exactly one patch is fetched and held.
    world.updates.setChangeLog(
        Service::GameLog,
        {FakeChangeLogEntry(5).version(1, 0, 0, 5).date("01.01.2026").text("Игра 1.0.0.5"),
         FakeChangeLogEntry(10)
             .version(1, 0, 0, 6)
             .date("06.01.2026")
             .text("Штиль у экватора")
             .archiveName("fix10.zip")});
    world.updates.setArchive(Service::GameLog, "10",
                             ZipFixture().addFile("Program/patched.txt", "patched\n"));
    world.updates.setFault(
        Service::FixArchive, [](HttpTestReply &reply) { reply.holdBody = true; }, 1);
    MainWindow &window = world.startWithCatalog();
    showAndWait(window);
    // The update buttons are used only after this check has passed.
    QVERIFY(MainWindowWorld::passStartUpCheck(window));

    // The close request comes while the updater waits for the patch's body.
    bool closeAccepted = true;
    bool asked = false;
    connect(&world.updates.server(), &HttpTestServer::requestReceived, &window,
            [&](const HttpTestRequest &request) {
                if (asked || !request.path.startsWith(Service::path(Service::FixArchive)))
                    return;
                // Set at once and not in the posted step, so a second request for the archive
                // could not post another close.
                asked = true;
                QTimer::singleShot(0, &window, [&] {
                    closeAccepted = window.close();
                    world.updates.server().releaseHeld();
                });
            });
    world.messages.click(QMessageBox::Ok);
    // The update button is hidden until the variant button shows the pair, so the player's two
    // clicks are made here in that order.
    QTest::mouseClick(world.widget<ClickableLabel>("updateVariantButton"), Qt::LeftButton);
    // Returns once the update has ended.
    QTest::mouseClick(world.widget<ClickableLabel>("updateButton"), Qt::LeftButton);

    QVERIFY(asked);
    QVERIFY(!closeAccepted);
    QVERIFY(window.isVisible());
    QVERIFY(!Peer::closing(window));
    QCOMPARE(world.messages.shown().size(), 1);
    QCOMPARE(world.messages.shown().first().title, kPleaseWait);
    QCOMPARE(world.messages.shown().first().text, kCloseRefused);
    QCOMPARE(world.game.readFile(QStringLiteral("Program/patched.txt")), QByteArray("patched\n"));
    // While this state is on, a close is refused; it must be off again before the launcher is
    // asked to close below.
    QVERIFY(!Peer::updateRunning(window));

    QVERIFY(applicationQuits([&window] { window.close(); }));
    QVERIFY(!window.isVisible());
}

// The summary of the automatic updates is open when the player closes the launcher: the box is
// rejected, the launcher quits, and no update starts afterwards.
void TestWindowCommands::closeDuringAutomaticUpdateSummary()
{
    MainWindowWorld world;
    const QString fleet = QStringLiteral("fleet");
    world.service.publish(MainWindowWorld::modRelease(fleet, "Fleet", "1"), fleet);
    MainWindow &window = world.startWithCatalog();
    showAndWait(window);
    // The order gives one outdated mod: install version 1, publish version 2, then refresh the
    // catalog so that the update is queued for the start-up check.
    QVERIFY(world.install(fleet));
    world.service.publish(MainWindowWorld::modRelease(fleet, "Fleet", "2"), fleet);
    QVERIFY(world.refreshCatalog());

    // No answer is given to the box, so only the closing window can end it.
    world.messages.leaveOpen();
    int finishedAtBox = -1;
    // Notes how many mod operations had ended when the summary appeared, and posts the close so
    // that it arrives while the box is waiting. Two are expected: the install of version 1 and the
    // update to version 2.
    world.messages.setInspector([&](QMessageBox *) {
        finishedAtBox = world.results.size();
        QTimer::singleShot(0, &window, [&window] { window.close(); });
    });
    // The update, its summary and the close all happen inside this call, hence the longer limit.
    QVERIFY(applicationQuits([&window] { MainWindowWorld::passStartUpCheck(window); }, 30000));

    QVERIFY(Peer::closing(window));
    QVERIFY(!window.isVisible());
    QCOMPARE(world.messages.shown().size(), 1);
    const MarineUi::ShownMessage &summary = world.messages.shown().first();
    QCOMPARE(summary.title, QStringLiteral("Обновление модов"));
    QCOMPARE(summary.text, QStringLiteral("Обновлены моды:\n• Fleet"));
    // Tells a box that the close rejected from one that was given an answer.
    QVERIFY(!summary.answered);
    QCOMPARE(finishedAtBox, 2);
    QCOMPARE(world.mods->installedVersion(fleet), QStringLiteral("2"));

    // Whatever asks for the queue afterwards starts nothing, also for a new revision.
    world.service.publish(MainWindowWorld::modRelease(fleet, "Fleet", "3"), fleet);
    // Revision 3 is put into the engine directly and not fetched, so the mod is outdated again
    // without a request. The request count taken next stays a clean starting point.
    ModsTestPeer::setCatalog(*world.mods, QJsonObject {{fleet, world.service.catalog.value(fleet)}});
    const int requests = world.service.server.requestCount();
    AutomaticModUpdates &automatic = Peer::automaticUpdates(window);
    // Both steps are called as later events might call them: queue() would collect the outdated
    // mod and process() would start it if the window were not closing.
    automatic.queue();
    automatic.process();
    QVERIFY(automatic.running().isEmpty());
    // The closing window does not even look at the installed mods.
    QVERIFY(automatic.queued().isEmpty());
    QVERIFY(!world.mods->isBusy());
    QCOMPARE(world.service.server.requestCount(), requests);
    QCOMPARE(world.results.size(), 2);
}

void TestWindowCommands::closeRejectsOpenBoxes_data()
{
    QTest::addColumn<bool>("styled");

    QTest::newRow("styled box") << true;
    QTest::newRow("plain box") << false;
}

// A handler waiting in a box when the launcher closes: the box is rejected, and the handler
// finds the window closing when its box returns.
void TestWindowCommands::closeRejectsOpenBoxes()
{
    QFETCH(bool, styled);

    MainWindowFixture world;
    MainWindow &window = world.start();
    showAndWait(window);
    world.messages.leaveOpen();
    // The close is posted, so the box is already waiting in its own event loop when it comes.
    world.messages.setInspector(
        [&window](QMessageBox *) { QTimer::singleShot(0, &window, [&window] { window.close(); }); });

    int answer = -1;
    bool closingAfterBox = false;
    // The function passed here plays the part of the waiting handler: it stops inside the box
    // call, and its last line runs only after the close has rejected the box. That is the moment
    // at which a handler has to find the window closing.
    QVERIFY(applicationQuits([&] {
        answer = styled ? MarineUi::message(&window, QStringLiteral("Обновление модов"),
                                            QStringLiteral("Обновлены моды:\n• Ship pack"))
                        : MarineUi::plainMessage(&window, QMessageBox::Warning, QStringLiteral("Обновление"),
                                                 QStringLiteral("Текст"));
        closingAfterBox = Peer::closing(window);
    }));

    QVERIFY(closingAfterBox);
    QVERIFY(answer != QMessageBox::Ok);
    QCOMPARE(world.messages.shown().size(), 1);
    // The value given back to the handler is the box's own result, so a caller can tell a rejected
    // box from a confirmed one.
    QCOMPARE(world.messages.shown().first().result, answer);
    QVERIFY(!world.messages.shown().first().answered);
    QVERIFY(!window.isVisible());
}

// An accepted close ends every window of the launcher and every request: nothing reaches the
// services afterwards.
void TestWindowCommands::closeEndsEverything()
{
    Updater::err_cnt = 0;
    // Declared before the fixture, so the service outlives the window that talks to it.
    FakeUpdateService updateService;
    QVERIFY(updateService.listen());
    MainWindowFixture world;
    world.service.publish(shipPack());
    MainWindow &window = world.start();
    showAndWait(window);
    QVERIFY(catalogArrives(world));
    Mods *mods = Peer::mods(window);
    Updater &updater = Peer::updater(window);
    updater.setServerBases({updateService.baseUrl()});

    // The library's catalog check is still on its way when the close comes.
    HttpTestServer &modService = world.service.server;
    // Set only after the first catalog has arrived, which had to be answered. From now on a
    // catalog request gets no reply and stays open; returning false leaves other requests to the
    // usual routes.
    modService.setHandler([](const HttpTestRequest &request, HttpTestReply *reply) {
        if (request.path != "/mods/api/catalog")
            return false;
        reply->silent = true;
        return true;
    });
    QTest::mouseClick(world.widget<ClickableLabel>("modsButton"), Qt::LeftButton);
    ModsWindow *library = Peer::modLibraryWindow(window);
    QVERIFY(library);
    // Two catalog requests, one from the start and one from opening the library, and a single open
    // connection: everything else has finished, and the silent request is the one the close has to
    // end.
    QVERIFY(waitUntil([&] {
        return modService.requestsTo("/mods/api/catalog").size() == 2 && modService.openConnections() == 1;
    }));
    // The library is its parent and so its owner; the test does not delete it.
    auto *card = new ModDetailDialog(mods, library);
    card->show();
    QTest::mouseClick(world.widget<ClickableLabel>("settingsButton"), Qt::LeftButton);
    QDialog *settings = Peer::options(window).settingsDialog();
    QVERIFY(settings->isVisible());
    // The second click on the same button, with the keys held, opens the CPU view beside the
    // settings, so both are open when the close comes.
    QTest::mouseClick(world.widget<ClickableLabel>("settingsButton"), Qt::LeftButton,
                      Qt::ShiftModifier | Qt::AltModifier);
    QVERIFY(Peer::cpuDialog(window)->isVisible());

    int modRequests = -1;
    int updateRequests = -1;
    QVERIFY(applicationQuits([&] {
        // The counts are taken as soon as close() returns, so requests sent while the application
        // is still quitting are caught as well.
        window.close();
        modRequests = modService.requestCount();
        updateRequests = updateService.server().requestCount();
    }));

    QVERIFY(Peer::closing(window));
    QVERIFY(!window.isVisible());
    QVERIFY(!library->isVisible());
    QVERIFY(!card->isVisible());
    QVERIFY(!settings->isVisible());
    QVERIFY(!Peer::cpuDialog(window)->isVisible());
    QVERIFY(UpdaterTestPeer::cancelled(updater));
    // disconnect() returns true if it removed a connection. False therefore means that no signal
    // of the engine was still connected to the library.
    QVERIFY2(!QObject::disconnect(mods, nullptr, library, nullptr), "the engine still reaches the library");
    // The silent request never gets a reply, so its connection can end only because the launcher
    // gave it up.
    QVERIFY(waitUntil([&] { return modService.openConnections() == 0; }));

    // Nothing the launcher did before the close goes on asking, and the updater asks nothing
    // any more.
    updater.startUpdateCLProcess();
    // Lets events that are already due run first, since a request might be started only by one of
    // them.
    runDueEvents();
    QVERIFY(waitUntil([&] { return updateService.server().openConnections() == 0; }));
    QCOMPARE(ModsTestPeer::liveReplies(*mods), 0);
    QVERIFY(library->findChildren<ModServiceRequest *>().isEmpty());
    QVERIFY(card->findChildren<ModServiceRequest *>().isEmpty());
    QCOMPARE(modService.requestCount(), modRequests);
    QCOMPARE(updateService.server().requestCount(), updateRequests);
    QVERIFY(world.messages.shown().isEmpty());
}

void TestWindowCommands::links_data()
{
    // The object name of the label; the test uses it both to find the widget and to choose the
    // expected address.
    QTest::addColumn<QString>("button");

    QTest::newRow("chat") << "chatLinkButton";
    QTest::newRow("social") << "socialLinkButton";
    QTest::newRow("site") << "siteLinkButton";
}

void TestWindowCommands::links()
{
    QFETCH(QString, button);

    // In place before the click, so the address is recorded by the test instead of being opened in
    // the desktop's browser.
    DesktopUrlRecorder browser;
    MainWindowFixture world;
    MainWindow &window = world.start();
    showAndWait(window);
    // The expected addresses are read from the window, so the test checks that each button opens
    // its own link and not how the links are written.
    const QString link = button == QLatin1String("chatLinkButton") ? Peer::chatLink(window)
        : button == QLatin1String("socialLinkButton")              ? Peer::socialLink(window)
                                                                   : Peer::siteLink(window);

    QTest::mouseClick(window.findChild<ClickableLabel *>(button), Qt::LeftButton);
    // The whole list is compared, so one click must open exactly one address.
    QCOMPARE(browser.opened(), QList<QUrl> {QUrl(link)});
}

// The window goes with everything it made: the engine, the library window and its card as
// its children, the CPU view on its own.
void TestWindowCommands::destroyedWithEverythingOpen()
{
    MainWindowFixture world;
    world.service.publish(shipPack());
    MainWindow &window = world.start();
    showAndWait(window);
    QVERIFY(catalogArrives(world));
    QTest::mouseClick(world.widget<ClickableLabel>("modsButton"), Qt::LeftButton);
    QTest::mouseClick(world.widget<ClickableLabel>("settingsButton"), Qt::LeftButton,
                      Qt::ShiftModifier | Qt::AltModifier);
    // A QPointer becomes null when its object is destroyed, so the checks at the end can ask for
    // each object without touching freed memory.
    const QPointer<Mods> mods = Peer::mods(window);
    const QPointer<ModsWindow> library = Peer::modLibraryWindow(window);
    const QPointer<ModDetailDialog> card = new ModDetailDialog(mods, library);
    card->show();
    // Followed separately because the CPU view is not deleted as a child of the window; the window
    // has to take care of it itself.
    const QPointer<QDialog> cpuDialog = Peer::cpuDialog(window);
    const QPointer<QLabel> cpuLabel = Peer::cpuLabel(window);

    // Destroys the window while everything is still open and no close has come before. The
    // reference to it above must not be used after this line.
    world.window.reset();
    QVERIFY(mods.isNull());
    QVERIFY(library.isNull());
    QVERIFY(card.isNull());
    QVERIFY(cpuDialog.isNull());
    QVERIFY(cpuLabel.isNull());
}

// Creates the application object and runs the class. The include after it is needed because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestWindowCommands)
#include "tst_windowcommands.moc"
