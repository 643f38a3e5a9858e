/*
 * Runs the updater's change log procedure against two local fake servers and checks what each was
 * asked, what the cache files hold, what the logs show and which updates are offered. init() gives
 * every row a fresh game folder and two servers holding the same logs; the fetch tests then write
 * caches and set faults, and only after that call makeUpdater() and startUpdateCLProcess(). The
 * checks follow that call with no wait, so it must not return before the procedure is over. The
 * text expected of a cached or fetched log comes from rendered(), which loads the same document
 * into a second updater.
 */
#include "updater/updater.h"

#include "tests/support/eventwait.h"
#include "tests/support/fakeupdateservice.h"
#include "tests/support/faultinjector.h"
#include "tests/support/gamefolder.h"
#include "tests/support/reportrecorder.h"
#include "tests/support/updatertestpeer.h"

#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using Peer = UpdaterTestPeer;
using Service = FakeUpdateService;
using Version = Updater::s_game_version;

// How a row sets up the two servers.
using Servers = std::function<void(Service &first, Service &second)>;
// Registers the function type with Qt's meta types, so that a test table can hold it and QFETCH
// can read it back.
Q_DECLARE_METATYPE(Servers)

namespace {
const QString kUnreadableLog = QStringLiteral("Сервер обновлений прислал нечитаемый список изменений");
// A failed fetch writes these words without the mark that a rendered log puts in front of them, so
// the two kinds of status line differ in the comparison.
const QString kCurrentVersion = QStringLiteral("Текущая версия: ");

Version version(int major, int minor, int path, int fix, const QString &date)
{
    return Peer::version(major, minor, path, fix, date);
}

// The installed game 1.0.0.5 and the running launcher 1.5.5.1. The cached logs end at keys 3
// and 2, the served ones at 4 and 3; their version lines tell them apart in the logs.
const QByteArray kCachedGame = Service::document(
    {FakeChangeLogEntry(3).version(1, 0, 0, 6, "1.0.0.6 cached").date("01.03.2026").text("cached game")});
const QByteArray kCachedLauncher = Service::document(
    {FakeChangeLogEntry(2).version(1, 5, 5, 1, "1.5.5.1 cached").date("11.10.2026").text("cached launcher")});
const QList<FakeChangeLogEntry> kServedGame {
    FakeChangeLogEntry(3).version(1, 0, 0, 6).date("01.03.2026").text("served game 3"),
    FakeChangeLogEntry(4).version(1, 0, 0, 7).date("01.04.2026").text("served game 4")};
const QList<FakeChangeLogEntry> kServedLauncher {
    FakeChangeLogEntry(2).version(1, 5, 5, 1).date("11.10.2026").text("served launcher 2"),
    FakeChangeLogEntry(3).version(1, 5, 5, 2).date("12.10.2026").text("served launcher 3")};

const QByteArray kGameNumber = "/zel/gamecljsonnum";
const QByteArray kLauncherNumber = "/zel/launchcljsonnum";
const QByteArray kGameLog = "/zel/fixcljson";
const QByteArray kLauncherLog = "/zel/launchcljson";
// Lists are compared in order, so these also state that both numbers are asked for before either
// document. They copy the paths during static initialisation, which runs top down within a source
// file, so they have to stay below them.
const QList<QByteArray> kNumbers {kGameNumber, kLauncherNumber};
const QList<QByteArray> kEverything {kGameNumber, kLauncherNumber, kGameLog, kLauncherLog};

// What a log holds at the end: one of the logs rendered, or exactly the given text.
const QString kShowsCached = QStringLiteral("<cached log>");
const QString kShowsServed = QStringLiteral("<served log>");

// Takes raw response bodies, not integers, so that a row can send blanks or text that is no
// number.
void bothNumbers(Service &service, const QByteArray &game, const QByteArray &launcher)
{
    service.setNumberBody(Service::GameLog, game);
    service.setNumberBody(Service::LauncherLog, launcher);
}

// An updater with the record of what it reports, which goes first.
struct Session
{
    explicit Session(const QString &gameRoot)
        : updater(gameRoot)
        , report(updater)
    {
    }

    // Has to stay above report: members are constructed in the order of declaration, and report is
    // built from updater.
    Updater updater;
    ReportRecorder report;
};

} // namespace

class TestChangeLogFetch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void servers_data();
    void servers();
    void cacheWriteRefused();
    void cancelDuringWait_data();
    void cancelDuringWait();
    void cacheLoading_data();
    void cacheLoading();

private:
    // A fresh updater over the two services, with the versions the main window hands over;
    // both logs and the progress are shown.
    std::unique_ptr<Session> makeUpdater();
    // The text a log renders into when loaded alone, for comparing with a fetched one.
    QString rendered(bool game, const QByteArray &document);

    // Created in init() and released in cleanup(). A test's updater is local to the test, so it is
    // gone before the servers and the folder are.
    std::unique_ptr<TestGameFolder> game;
    std::unique_ptr<Service> first;
    std::unique_ptr<Service> second;
};

void TestChangeLogFetch::init()
{
    qunsetenv("ZEL_TEST_UPDATER_URL");
    // The counter is static and outlives each updater, so a count left by one row would fail the
    // comparison in the next.
    Updater::err_cnt = 0;
    game = std::make_unique<TestGameFolder>();
    QVERIFY(game->isValid());
    first = std::make_unique<Service>();
    second = std::make_unique<Service>();
    QVERIFY(first->listen());
    QVERIFY(second->listen());
    for (Service *service : {first.get(), second.get()}) {
        // Both servers hold the same logs, so servers() can take the expected bytes from the first
        // even where the second delivered them.
        service->setChangeLog(Service::GameLog, kServedGame);
        service->setChangeLog(Service::LauncherLog, kServedLauncher);
    }
}

void TestChangeLogFetch::cleanup()
{
    first.reset();
    second.reset();
    game.reset();
}

std::unique_ptr<Session> TestChangeLogFetch::makeUpdater()
{
    auto session = std::make_unique<Session>(game->path());
    Updater &updater = session->updater;
    // The order matters: a document is asked of the first base, and of the second only if the
    // first gave nothing usable, while the numbers are asked of both.
    updater.setServerBases({first->baseUrl(), second->baseUrl()});
    updater.setCurVersionFix(version(1, 0, 0, 5, "01.02.2026"));
    updater.setCurVersionLaunch(version(1, 5, 5, 1, "11.10.2026"));
    return session;
}

// Writes the document as a cache file in a folder of its own and lets a separate updater load and
// render it, so the expected text goes through the same rendering as the tested one. The parameter
// game hides the member of that name; the test's own folder is not touched.
QString TestChangeLogFetch::rendered(bool game, const QByteArray &document)
{
    QTemporaryDir folder;
    QFile cache(folder.filePath(game ? "game_cl" : "launcher_cl"));
    if (!cache.open(QIODevice::WriteOnly) || cache.write(document) != document.size())
        return QStringLiteral("<cannot write the cache>");
    // The updater opens the file by its name, so the buffered bytes have to be written out first.
    cache.close();
    Updater updater(folder.path());
    ReportRecorder report(updater);
    const Updater::Log log = game ? Updater::Log::Game : Updater::Log::Launcher;
    // Only the rendered log is shown, no progress.
    report.setShowsLog(game ? Updater::Log::Launcher : Updater::Log::Game, false);
    report.setShowsProgress(false);
    // These have to be the versions makeUpdater() sets: the status line shows them, and whole
    // texts are compared.
    updater.setCurVersionFix(version(1, 0, 0, 5, "01.02.2026"));
    updater.setCurVersionLaunch(version(1, 5, 5, 1, "11.10.2026"));
    if (game) {
        // Called for its effect, not its answer: it reads the cache file into memory, and
        // refreshCLFix() renders what is in memory. The launcher pair below depends on the same
        // order.
        updater.getLocalGameCLPathNum();
        updater.refreshCLFix();
    } else {
        updater.getLocalLauncherCLPathNum();
        updater.refreshCLLauncher();
    }
    return report.plainText(log);
}

void TestChangeLogFetch::servers_data()
{
    QTest::addColumn<bool>("cached");
    QTest::addColumn<Servers>("servers");
    QTest::addColumn<QList<QByteArray>>("askedFirst");
    QTest::addColumn<QList<QByteArray>>("askedSecond");
    QTest::addColumn<QString>("gameShows");
    QTest::addColumn<QString>("launcherShows");
    QTest::addColumn<bool>("gameUpdate");
    QTest::addColumn<bool>("launcherUpdate");
    // Failed requests over both servers: a refused connection or an HTTP error status adds one,
    // while a delivered body that cannot be used adds none.
    QTest::addColumn<int>("errors");

    const Servers asServed = [](Service &, Service &) {};

    QTest::newRow("no caches: the documents from the first server only")
        << false << asServed << kEverything << kNumbers << kShowsServed << kShowsServed << true << true << 0;
    // The cached keys are 3 and 2, and the blanks around the 2 are ignored, so both numbers match.
    QTest::newRow("numbers unchanged: no document request") << true << Servers([](Service &a, Service &b) {
        bothNumbers(a, "3", " 2\n");
        bothNumbers(b, "3", " 2\n");
    }) << kNumbers << kNumbers << kShowsCached << kShowsCached
                                                            << true << false << 0;
    QTest::newRow("numbers 0 count as unchanged") << true << Servers([](Service &a, Service &b) {
        bothNumbers(a, "0", "0");
        bothNumbers(b, "3", "0");
    }) << kNumbers << kNumbers << kShowsCached << kShowsCached
                                                  << true << false << 0;
    // Read loosely, "4 5" would give 4 and "3.0" would give 3, both different from the cached
    // keys, and the documents would be requested. 99999999999 does not fit a 32-bit integer.
    QTest::newRow("numbers that are no numbers count as unchanged")
        << true << Servers([](Service &a, Service &b) {
               bothNumbers(a, "four", "3.0");
               bothNumbers(b, "4 5", "99999999999");
           })
        << kNumbers << kNumbers << kShowsCached << kShowsCached << true << false << 0;
    // The game number 3 equals the cached key, the launcher's is 3 against a cached 2; one
    // difference is enough to fetch both documents.
    QTest::newRow("only the launcher number changed: both documents")
        << true << Servers([](Service &a, Service &b) {
               a.setNumberBody(Service::GameLog, "3");
               b.setNumberBody(Service::GameLog, "3");
           })
        << kEverything << kNumbers << kShowsServed << kShowsServed << true << true << 0;
    QTest::newRow("first fails the game document: the second has it, the launcher's is asked first")
        << true
        << Servers([](Service &a, Service &) { a.setFault(Service::GameChangeLog, Service::status(500)); })
        << kEverything << (kNumbers + QList<QByteArray> {kGameLog}) << kShowsServed << kShowsServed << true
        << true << 1;
    QTest::newRow("first fails the launcher document: the second has it")
        << true << Servers([](Service &a, Service &) {
               a.setFault(Service::LauncherChangeLog, Service::status(502));
           })
        << kEverything << (kNumbers + QList<QByteArray> {kLauncherLog}) << kShowsServed << kShowsServed
        << true << true << 1;
    QTest::newRow("both unreachable: the cached logs, no update")
        << true << Servers([](Service &a, Service &b) {
               a.server().stopListening();
               b.server().stopListening();
           })
        << QList<QByteArray>() << QList<QByteArray>() << kShowsCached << kShowsCached << false << false << 4;
    QTest::newRow("update server down, no number changed: the flags stand")
        << true << Servers([](Service &a, Service &b) {
               a.server().stopListening();
               bothNumbers(b, "3", "2");
           })
        << QList<QByteArray>() << kNumbers << kShowsCached << kShowsCached << true << false << 2;
    // Valid JSON is not enough: the second body is an array. Each try writes its own pair of
    // lines, hence two pairs, and no error is counted because both responses arrived.
    QTest::newRow("documents that are no JSON object: cache kept, next server asked")
        << true << Servers([](Service &a, Service &b) {
               a.setFault(Service::GameChangeLog,
                          Service::body("<html><body>Welcome to the hotel network</body></html>"));
               b.setFault(Service::GameChangeLog, Service::body("[{\"4\": {}}]"));
           })
        << kEverything << (kNumbers + QList<QByteArray> {kGameLog})
        << Peer::paragraphs({kCurrentVersion + "v1.0.0.5 (01.02.2026)\n", kUnreadableLog,
                             kCurrentVersion + "v1.0.0.5 (01.02.2026)\n", kUnreadableLog})
        << kShowsServed << false << true << 0;
    // Here each try leaves the status line alone, without the line about an unreadable log, and
    // the 404 and the 500 count as two errors.
    QTest::newRow("no server delivers the game document")
        << true << Servers([](Service &a, Service &b) {
               a.setFault(Service::GameChangeLog, Service::status(404, "404 Not Found"));
               b.setFault(Service::GameChangeLog, Service::status(500));
           })
        << kEverything << (kNumbers + QList<QByteArray> {kGameLog})
        << Peer::paragraphs(
               {kCurrentVersion + "v1.0.0.5 (01.02.2026)\n", kCurrentVersion + "v1.0.0.5 (01.02.2026)\n"})
        << kShowsServed << false << true << 2;
    // The launcher number, 3 against a cached 2, would otherwise fetch both documents; without a
    // usable game number neither is requested. The second server's text arrives as a body, so only
    // the 500 is counted.
    QTest::newRow("no server tells the game number: the cached logs, though the other changed")
        << true << Servers([](Service &a, Service &b) {
               a.setFault(Service::GameNumber, Service::status(500));
               b.setFault(Service::GameNumber, Service::body("502 Bad Gateway"));
           })
        << kNumbers << kNumbers << kShowsCached << kShowsCached << true << false << 1;
}

// One start against two servers: who was asked for what, what the caches hold, what the
// logs show, which updates are offered.
void TestChangeLogFetch::servers()
{
    QFETCH(bool, cached);
    // This local hides the method of the same name, so the call further down runs the row's setup.
    // It has to run before the updater asks anything.
    QFETCH(Servers, servers);
    QFETCH(QList<QByteArray>, askedFirst);
    QFETCH(QList<QByteArray>, askedSecond);
    QFETCH(QString, gameShows);
    QFETCH(QString, launcherShows);
    QFETCH(bool, gameUpdate);
    QFETCH(bool, launcherUpdate);
    QFETCH(int, errors);

    if (cached) {
        QVERIFY(game->writeFile("game_cl", kCachedGame));
        QVERIFY(game->writeFile("launcher_cl", kCachedLauncher));
    }
    servers(*first, *second);
    auto session = makeUpdater();
    Updater &updater = session->updater;
    const ReportRecorder &report = session->report;

    updater.startUpdateCLProcess();

    QCOMPARE(first->requestedTargets(), askedFirst);
    QCOMPARE(second->requestedTargets(), askedSecond);
    // Checked before rendered() is called, since the updaters created there share the same static
    // counter.
    QCOMPARE(Updater::err_cnt, errors);
    QCOMPARE(report.boxTexts(), QStringList());

    const QByteArray servedGame = first->changeLogBody(Service::GameLog);
    const QByteArray servedLauncher = first->changeLogBody(Service::LauncherLog);
    // Any other expectation, the cached marker or a literal text, means that nothing usable was
    // fetched, so the cache file must be as it was before.
    const bool gameFetched = gameShows == kShowsServed;
    const bool launcherFetched = launcherShows == kShowsServed;
    const QByteArray gameBefore = cached ? kCachedGame : QByteArray();
    const QByteArray launcherBefore = cached ? kCachedLauncher : QByteArray();
    QCOMPARE(game->readFile("game_cl"), gameFetched ? servedGame : gameBefore);
    QCOMPARE(game->readFile("launcher_cl"), launcherFetched ? servedLauncher : launcherBefore);
    // Comparing QByteArrays does not tell null from empty, so the existence of the file is checked
    // on its own.
    QCOMPARE(game->exists("game_cl"), cached || gameFetched);

    const auto expectedLog = [&](bool isGame, const QString &shows) {
        if (shows == kShowsServed)
            return rendered(isGame, isGame ? servedGame : servedLauncher);
        if (shows == kShowsCached)
            return rendered(isGame, isGame ? kCachedGame : kCachedLauncher);
        return shows;
    };
    QCOMPARE(report.plainText(Updater::Log::Game), expectedLog(true, gameShows));
    QCOMPARE(report.plainText(Updater::Log::Launcher), expectedLog(false, launcherShows));
    QCOMPARE(updater.isFixUpdateAviable(), gameUpdate);
    QCOMPARE(updater.isLaunchUpdateAviable(), launcherUpdate);
}

// A cache that cannot be written keeps the previous file byte for byte, and nobody is told.
void TestChangeLogFetch::cacheWriteRefused()
{
    QVERIFY(game->writeFile("game_cl", kCachedGame));
    QVERIFY(game->writeFile("launcher_cl", kCachedLauncher));
    auto session = makeUpdater();
    Updater &updater = session->updater;
    const ReportRecorder &report = session->report;
    FaultInjector faults;
    // Armed only after both caches are in place, so the two failures counted below are the
    // updater's own writes.
    faults.failFrom(1);

    updater.startUpdateCLProcess();

    QCOMPARE(faults.failures(), 2);
    QCOMPARE(faults.describe(game->path()), QStringList({"write game_cl", "write launcher_cl"}));
    QCOMPARE(game->readFile("game_cl"), kCachedGame);
    QCOMPARE(game->readFile("launcher_cl"), kCachedLauncher);
    // The pattern would also match a temporary name such as game_cl.tmp, so a leftover of the
    // refused write would show up here.
    QCOMPARE(QDir(game->path()).entryList({"*_cl*"}, QDir::Files | QDir::Hidden),
             QStringList({"game_cl", "launcher_cl"}));
    QCOMPARE(report.boxTexts(), QStringList());
    // What was delivered is shown and used all the same.
    QCOMPARE(report.plainText(Updater::Log::Game), rendered(true, first->changeLogBody(Service::GameLog)));
    QCOMPARE(report.plainText(Updater::Log::Launcher),
             rendered(false, first->changeLogBody(Service::LauncherLog)));
    QVERIFY(updater.isFixUpdateAviable());
    QVERIFY(updater.isLaunchUpdateAviable());
}

void TestChangeLogFetch::cancelDuringWait_data()
{
    QTest::addColumn<int>("route");
    QTest::addColumn<bool>("gameRendered");

    QTest::newRow("game number") << int(Service::GameNumber) << false;
    QTest::newRow("launcher number") << int(Service::LauncherNumber) << false;
    QTest::newRow("game document") << int(Service::GameChangeLog) << false;
    // By the time the launcher document is asked for, the game log has been fetched, saved and
    // rendered, so the cancel leaves it complete.
    QTest::newRow("launcher document") << int(Service::LauncherChangeLog) << true;
}

// cancelUpdate while a server is being waited for: the procedure returns at once, and renders
// nothing more.
void TestChangeLogFetch::cancelDuringWait()
{
    QFETCH(int, route);
    QFETCH(bool, gameRendered);

    QVERIFY(game->writeFile("game_cl", kCachedGame));
    QVERIFY(game->writeFile("launcher_cl", kCachedLauncher));
    const QByteArray silent = Service::path(Service::Route(route));
    first->setFault(Service::Route(route), Service::silence());
    auto session = makeUpdater();
    Updater &updater = session->updater;
    const ReportRecorder &report = session->report;
    Updater *cancelling = &updater;
    // A zero timer queues the cancel instead of calling it from the server's signal, so it arrives
    // through the event loop the updater is waiting in.
    connect(&first->server(), &HttpTestServer::requestReceived, this, [&](const HttpTestRequest &request) {
        if (request.path == silent)
            QTimer::singleShot(0, cancelling, [cancelling] { cancelling->cancelUpdate(); });
    });

    updater.startUpdateCLProcess();

    QVERIFY(Peer::cancelled(updater));
    QCOMPARE(first->requestedTargets().last(), silent);
    // A cancel is not treated like a failed request, after which the second server would be asked
    // for the same target.
    QVERIFY(!second->requestedTargets().contains(silent));
    QCOMPARE(report.plainText(Updater::Log::Launcher), QString());
    QCOMPARE(game->readFile("launcher_cl"), kCachedLauncher);
    QVERIFY(!updater.isLaunchUpdateAviable());
    if (gameRendered) {
        QCOMPARE(report.plainText(Updater::Log::Game),
                 rendered(true, first->changeLogBody(Service::GameLog)));
        QCOMPARE(game->readFile("game_cl"), first->changeLogBody(Service::GameLog));
    } else {
        QCOMPARE(report.plainText(Updater::Log::Game), QString());
        QCOMPARE(game->readFile("game_cl"), kCachedGame);
        QVERIFY(!updater.isFixUpdateAviable());
    }
}

void TestChangeLogFetch::cacheLoading_data()
{
    QTest::addColumn<QByteArray>("file"); // null: no file; "<dir>": a folder in its place
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("loaded");

    QTest::newRow("no file") << QByteArray() << 0 << false;
    QTest::newRow("a folder in its place") << QByteArray("<dir>") << 0 << false;
    // Empty but not null, so a file of zero bytes is written, while the null QByteArray() of the
    // first row writes none.
    QTest::newRow("zero bytes") << QByteArray("") << 0 << true;
    QTest::newRow("empty object") << QByteArray("{}") << 0 << true;
    QTest::newRow("not JSON") << QByteArray("<html>404</html>") << 0 << true;
    // Compared as text, "9" would come after "10"; the key "x" is passed over.
    QTest::newRow("largest key by number") << QByteArray(R"({"9": {}, "10": {}, "x": {}})") << 10 << true;
}

// The cached log is read whole at the start and answers its highest key; one that does not
// open leaves the document in memory as it was.
void TestChangeLogFetch::cacheLoading()
{
    QFETCH(QByteArray, file);
    QFETCH(int, number);
    QFETCH(bool, loaded);

    // Both caches get the same content, so the one expected number holds for both logs.
    for (const QString name : {"game_cl", "launcher_cl"}) {
        if (file == "<dir>")
            QVERIFY(game->makeDir(name));
        else if (!file.isNull())
            QVERIFY(game->writeFile(name, file));
    }
    Updater updater(game->path());
    QCOMPARE(updater.checkLocalCL(), loaded);
    // Known text put in memory before loading: a file that opens replaces it, even with zero bytes
    // or text that is no JSON, and one that does not open leaves it.
    Peer::gameChangeLog(updater) = "held game";
    Peer::launcherChangeLog(updater) = "held launcher";
    QCOMPARE(updater.getLocalGameCLPathNum(), number);
    QCOMPARE(updater.getLocalLauncherCLPathNum(), number);
    QCOMPARE(Peer::gameChangeLog(updater), loaded ? file : QByteArray("held game"));
    QCOMPARE(Peer::launcherChangeLog(updater), loaded ? file : QByteArray("held launcher"));
}

QTEST_MAIN(TestChangeLogFetch)
#include "tst_changelogfetch.moc"
