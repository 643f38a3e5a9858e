/*
 * Runs an Updater against fake update services in the same process and checks which server it
 * asks, what it makes of the answers and what the player sees. A test typically gives the service
 * bodies or faults, points the Updater at it with setServerBases and waits in Peer::awaitRequest.
 * That call returns false for a cancelled wait and true otherwise; the outcome is then in
 * currentRequest: 0 for answered, 7 for failed, the request's own id from 1 to 6 while it is open.
 * Screen records logs and progress meanwhile. Updater::err_cnt outlives each Updater, so init()
 * resets it.
 */
#include "updater/updater.h"

#include "tests/support/eventwait.h"
#include "tests/support/fakeupdateservice.h"
#include "tests/support/gamefolder.h"
#include "tests/support/reportrecorder.h"
#include "tests/support/updatertestpeer.h"
#include "updater/filedownloader.h"

#include <QCryptographicHash>
#include <QTimer>
#include <QtTest>

#include <memory>

#include <sys/resource.h>

using Peer = UpdaterTestPeer;
using Service = FakeUpdateService;

namespace {
// The tests compare these texts in full, so a change of wording in the updater needs the same
// change here.
const QString kNoConnection = QStringLiteral("Отсутствует соединение с сервером обновлений");
const QString kUnreadableLog = QStringLiteral("Сервер обновлений прислал нечитаемый список изменений");
const QString kCurrentVersion = QStringLiteral("Текущая версия: ");
const QString kConnectionError = QStringLiteral("Ошибка подключения");
// Screen hands these two to the Updater, which has to show them after kCurrentVersion. The line
// break at the end is part of the expected paragraph.
const QString kGameVersionText = QStringLiteral("v1.0.0.5 (01.02.2026)\n");
const QString kLauncherVersionText = QStringLiteral("v1.5.5.1 (11.10.2026)\n");
// The progress's text before the updater gave it one.
const QString kUntouched = QStringLiteral("<untouched>");

// The position in the list is the request id less one: id 1 takes the first path, id 6 the last.
// An id outside 1 to 6 would index past the list, so callers stay within it. The result is a list
// so that twoServers can append it.
QList<QUrl> urlsOn(const QString &base, int id)
{
    // The two archive paths end in a slash because the key of the wanted version is appended to
    // them, as in /zel/download_fix/11.
    const QStringList paths {"/zel/gamecljsonnum", "/zel/launchcljsonnum", "/zel/fixcljson",
                             "/zel/launchcljson",  "/zel/download_fix/",   "/zel/download_launcher/"};
    return {QUrl(base + paths.at(id - 1))};
}

// Besides being an expected base, this is the value twoServers compares with to leave the server
// out for archives.
const QString kUpdateServer = QStringLiteral("http://update.zelmora.ru:666");
const QString kWebSite = QStringLiteral("https://zelmora.ru");

// Both servers of a request, but never the plain-HTTP update server for an archive.
QList<QUrl> twoServers(const QString &first, const QString &second, int id)
{
    QList<QUrl> urls;
    for (const QString &base : {first, second}) {
        // Ids 5 and 6 are the archives. For id 3 both bases give a URL; for id 5 the update server
        // is skipped and one URL is left, whichever order the two were passed in. Bases of a fake
        // service never equal kUpdateServer, so they stay in for archives too.
        if (id < 5 || base != kUpdateServer)
            urls += urlsOn(base, id);
    }
    return urls;
}

// User and system time of the whole process so far, in seconds.
double cpuSeconds()
{
    // Seconds and microseconds come in separate fields; dividing by 1e6 keeps the fraction, so 1 s
    // and 250000 µs count as 1.25.
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec
        + usage.ru_stime.tv_usec / 1e6;
}

using Figures = QList<QPair<int, int>>;

// What the player sees of the updater: the two logs, the progress, the flags. Also every
// progress the updater reported and every one its downloader gave it: the two are the same
// as long as the updater itself leaves the progress alone.
struct Screen : ReportRecorder
{
    // Filled by the progressChanged override, that is, by what the updater reports.
    Figures progress;
    // Filled straight from the downloader's signal, bypassing the updater, to compare with
    // progress.
    Figures downloadProgress;
    // Receiver of the connection made in the constructor, so the connection ends with the Screen.
    // As the last member it is destroyed first, before the lists that the lambda appends to.
    QObject context;

    // Create it after the Updater and before the request under test: it sees only what is reported
    // from then on. The connection needs the downloader to exist already.
    explicit Screen(Updater &updater)
        : ReportRecorder(updater)
    {
        QObject::connect(Peer::downloader(updater), &FileDownloader::progressChanged, &context,
                         [this](int value, int maximum) {
                             downloadProgress.append({value, maximum});
                         });
        Peer::gameVersionText(updater) = kGameVersionText;
        Peer::launcherVersionText(updater) = kLauncherVersionText;
        // Both flags start out true, so that a handler that clears one leaves a visible trace and
        // a wrongly cleared one shows up as well.
        Peer::gameUpdateAvailable(updater) = true;
        Peer::launcherUpdateAvailable(updater) = true;
    }

    // Passes each report on after noting it, since the override would otherwise cut the base class
    // off from the progress.
    void progressChanged(int value, int maximum) override
    {
        progress.append({value, maximum});
        ReportRecorder::progressChanged(value, maximum);
    }

    QString game() const { return plainText(Updater::Log::Game); }
    QString launcher() const { return plainText(Updater::Log::Launcher); }
    // The progress's text, kUntouched while the updater never set one.
    QString format() const { return progressFormats().isEmpty() ? kUntouched : progressFormat(); }
};

} // namespace

// QtTest runs each private slot as a test, except that a slot ending in _data first fills the
// table for its namesake. init() and cleanup() run around each row, not just around each function,
// so rows share no game folder.
class TestUpdater : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void serverPriority_data();
    void serverPriority();
    void testServerOverride_data();
    void testServerOverride();
    void answers_data();
    void answers();
    void downloadErrors_data();
    void downloadErrors();
    void thirdErrorClearsReplyArrived();
    void cancelDuringWait();
    void nothingAfterCancel();
    void destroyedWhileDownloading();
    void archiveDownloadRecorded();
    void fileChecksum();
    void serverBases();
    void waitSleepsWhileIdle();
    void waitEndsOnCallerCondition();

private:
    // Made anew in init() and dropped in cleanup(); valid only while a test runs.
    std::unique_ptr<TestGameFolder> game;
};

void TestUpdater::initTestCase()
{
    // Registers the header map under its normalized spelling, without a space after the comma,
    // which is the form Qt uses in signal signatures. A queued signal needs its argument types
    // known to the meta-object system.
    qRegisterMetaType<QMap<QByteArray, QByteArray>>("QMap<QByteArray,QByteArray>");
}

void TestUpdater::init()
{
    // A value left in the shell that started the tests would replace the servers in each test that
    // relies on the usual two.
    qunsetenv("ZEL_TEST_UPDATER_URL");
    // The counter is static and would carry errors over from earlier rows, while downloadErrors
    // expects exactly 1 after its single failure.
    Updater::err_cnt = 0;
    game = std::make_unique<TestGameFolder>();
    // When this fails, QtTest skips the test function instead of running it without a folder.
    QVERIFY(game->isValid());
}

void TestUpdater::cleanup()
{
    // Done here and not at the end of the test, because a failed QVERIFY or QCOMPARE returns early
    // and would leave the variable set.
    qunsetenv("ZEL_TEST_UPDATER_URL");
    game.reset();
}

void TestUpdater::serverPriority_data()
{
    QTest::addColumn<QByteArray>("launcherIni"); // empty: no file
    QTest::addColumn<bool>("updateServerFirst");

    QTest::newRow("no launcher.ini") << QByteArray() << true;
    QTest::newRow("key absent") << QByteArray("[General]\nModsCatalogUrl=http://x\n") << true;
    QTest::newRow("0") << QByteArray("[General]\nServerPriority=0\n") << true;
    QTest::newRow("1") << QByteArray("[General]\nServerPriority=1\n") << false;
    // Not just 1 but another nonzero number puts the web site first as well.
    QTest::newRow("2") << QByteArray("[General]\nServerPriority=2\n") << false;
    // Text that is no number counts like 0, so a damaged setting gives the same order as a missing
    // one.
    QTest::newRow("not a number") << QByteArray("[General]\nServerPriority=abc\n") << true;
}

void TestUpdater::serverPriority()
{
    QFETCH(QByteArray, launcherIni);
    QFETCH(bool, updateServerFirst);
    if (!launcherIni.isEmpty())
        QVERIFY(game->writeFile("launcher.ini", launcherIni));

    // The Updater gets nothing but the folder and finds the setting there by itself, so
    // launcher.ini is written before it is made.
    Updater updater(game->path());
    for (int id = 1; id <= 6; ++id) {
        // With priority 1, id 2 gives the web site and then the update server, but id 5 gives the
        // web site alone. The archive rule therefore holds in either order.
        const QList<QUrl> expected = updateServerFirst ? twoServers(kUpdateServer, kWebSite, id)
                                                       : twoServers(kWebSite, kUpdateServer, id);
        QCOMPARE(updater.requestUrls(id), expected);
    }
    // 0 and 7 stand for outcomes in currentRequest, not for requests, and must not lead to any
    // URL.
    QCOMPARE(updater.requestUrls(0), QList<QUrl>());
    QCOMPARE(updater.requestUrls(7), QList<QUrl>());
}

void TestUpdater::testServerOverride_data()
{
    QTest::addColumn<QString>("inLauncherIni"); // empty: no key
    // A column of its own, because an empty text in the next one cannot tell a variable that is
    // unset from one that is set to nothing.
    QTest::addColumn<bool>("environmentSet");
    QTest::addColumn<QString>("inEnvironment");
    QTest::addColumn<QString>("server"); // empty: the two servers stay

    // Scheme, host and port survive in the request URLs; path and query are dropped.
    QTest::newRow("127.0.0.1 with path and query")
        << "http://127.0.0.1:8080/some/dir/?x=1&y=2" << false << QString() << "http://127.0.0.1:8080";
    QTest::newRow("localhost") << "http://localhost:9000" << false << QString() << "http://localhost:9000";
    QTest::newRow("no port") << "http://127.0.0.1/" << false << QString() << "http://127.0.0.1";
    // A refused override does not fail anything: the two usual servers stay in use.
    QTest::newRow("HTTPS") << "https://127.0.0.1:8080" << false << QString() << QString();
    QTest::newRow("another host") << "http://example.org:8080" << false << QString() << QString();
    QTest::newRow("not a URL") << "::::" << false << QString() << QString();
    QTest::newRow("environment only") << QString() << true << "http://localhost:7000/x"
                                      << "http://localhost:7000";
    QTest::newRow("environment wins") << "http://127.0.0.1:8080" << true << "http://localhost:7000"
                                      << "http://localhost:7000";
    // The variable decides by being set, not by being usable. The refused HTTPS value does not
    // fall back to the good one in launcher.ini, so the usual two servers stay.
    QTest::newRow("environment wins with a refused URL")
        << "http://127.0.0.1:8080" << true << "https://127.0.0.1:7000" << QString();
    QTest::newRow("environment set but empty") << "http://127.0.0.1:8080" << true << QString() << QString();
}

void TestUpdater::testServerOverride()
{
    QFETCH(QString, inLauncherIni);
    QFETCH(bool, environmentSet);
    QFETCH(QString, inEnvironment);
    QFETCH(QString, server);
    if (!inLauncherIni.isEmpty())
        QVERIFY(
            game->writeFile("launcher.ini", "[General]\nTestUpdaterUrl=" + inLauncherIni.toUtf8() + "\n"));
    // Must come before the Updater is made, like the file above; cleanup() removes it again.
    if (environmentSet)
        qputenv("ZEL_TEST_UPDATER_URL", inEnvironment.toUtf8());

    Updater updater(game->path());
    for (int id = 1; id <= 6; ++id) {
        // An accepted override stands alone for each of the six ids, archives included. The rule
        // that keeps archives off the plain-HTTP update server does not apply to it.
        const QList<QUrl> expected =
            server.isEmpty() ? twoServers(kUpdateServer, kWebSite, id) : urlsOn(server, id);
        QCOMPARE(updater.requestUrls(id), expected);
    }
}

void TestUpdater::answers_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("reason"); // the last line of a refusal

    const QList<QPair<const char *, QByteArray>> rejected {
        {"empty", QByteArray()},
        {"404 page", QByteArray("<html><body><h1>404 Not Found</h1><hr>nginx</body></html>")},
        {"502 page", QByteArray("<html><center><h1>502 Bad Gateway</h1></center></html>")},
    };
    // These bodies are refused the same way for numbers and logs, with the text for an unreachable
    // server even though the status was 200.
    for (int id = 1; id <= 4; ++id) {
        for (const auto &row : rejected)
            QTest::addRow("%d: %s", id, row.first) << id << row.second << false << kNoConnection;
    }
    // The server was reached and answered: what it sent is no change log, and the player is
    // told so rather than that the server is down.
    for (int id = 3; id <= 4; ++id) {
        QTest::addRow("%d: a portal page", id) << id << QByteArray("<html>Sign in to the network</html>")
                                               << false << kUnreadableLog;
        QTest::addRow("%d: a JSON array", id) << id << QByteArray("[1, 2]") << false << kUnreadableLog;
    }
    // The error page is recognized by its exact case. This body gets through, holds no number and
    // is therefore taken as number 0.
    QTest::newRow("1: 404 in lower case") << 1 << QByteArray("404 not found") << true << QString();
    QTest::newRow("2: 404 in lower case") << 2 << QByteArray("404 not found") << true << QString();
    // White space around the digits is ignored, and 12 is also the local game number set in
    // answers(), so this row covers an unchanged log.
    QTest::newRow("1: a number") << 1 << QByteArray(" 12\n") << true << QString();
    // Differs from the local launcher number 3, so this row covers a changed log.
    QTest::newRow("2: a number") << 2 << QByteArray("7") << true << QString();
}

// A 200 answer that is no answer fails the request on that server, with the lines, flags and
// progress the player sees; a real one is taken.
void TestUpdater::answers()
{
    QFETCH(int, id);
    QFETCH(QByteArray, body);
    QFETCH(bool, accepted);
    QFETCH(QString, reason);

    Service service;
    QVERIFY(service.listen());
    service.setFault(Service::Route(id), Service::body(body));
    Updater updater(game->path());
    // With a single base, requestUrls(id).first() is the only URL there is.
    updater.setServerBases({service.baseUrl()});
    Screen screen(updater);
    Peer::localGameNumber(updater) = 12;
    Peer::localLauncherNumber(updater) = 3;

    // True for refused bodies as well: the wait ended with an outcome. Which outcome it was is
    // checked below.
    QVERIFY(Peer::awaitRequest(updater, id, updater.requestUrls(id).first()));
    QCOMPARE(service.requestCount(Service::Route(id)), 1);
    QVERIFY(Peer::replyArrived(updater));
    // A useless body is not a download error: the server counts as reached and the error counter
    // stays at 0, unlike in downloadErrors.
    QCOMPARE(Updater::err_cnt, 0);

    if (accepted) {
        QCOMPARE(Peer::currentRequest(updater), 0);
        // Expected value worked out apart from the updater: " 12\n" gives 12, and "404 not found"
        // gives 0 because toInt returns 0 for text.
        const int number = QByteArray(body).trimmed().toInt();
        if (id == 1) {
            // Only the flag of the number asked for may be set; the launcher branch below checks
            // the reverse.
            QVERIFY(Peer::gameNumberFetched(updater));
            QVERIFY(!Peer::launcherNumberFetched(updater));
            QCOMPARE(Peer::remoteGameNumber(updater), number);
            // The handler, called again on the same body as the fetch does, tells whether
            // the number differs from the cached log's.
            QCOMPARE(Peer::parseFixCLNum(updater), number == 0 || number == 12);
        } else {
            QVERIFY(Peer::launcherNumberFetched(updater));
            QVERIFY(!Peer::gameNumberFetched(updater));
            QCOMPARE(Peer::remoteLauncherNumber(updater), number);
            // True for an equal number and also for 0, so an unusable answer does not pass for a
            // new log. The body "7" against the local 3 gives false, "404 not found" gives true.
            QCOMPARE(Peer::parseLauncherCLNum(updater), number == 0 || number == 3);
        }
        QCOMPARE(screen.game(), QString());
        QCOMPARE(screen.launcher(), QString());
        QCOMPARE(screen.format(), kUntouched);
        // On success the updater adds no progress of its own to what the downloader reported.
        QCOMPARE(screen.progress, screen.downloadProgress);
        QVERIFY(Peer::gameUpdateAvailable(updater));
        QVERIFY(Peer::launcherUpdateAvailable(updater));
        return;
    }

    QCOMPARE(Peer::currentRequest(updater), 7);
    QVERIFY(!Peer::gameNumberFetched(updater));
    QVERIFY(!Peer::launcherNumberFetched(updater));
    QVERIFY(!Peer::gameChangeLogParsed(updater));
    QVERIFY(!Peer::launcherChangeLogParsed(updater));
    QString gameView, launcherView;
    // Either number request reports its refusal in the game log, the launcher's number included.
    // The change log requests write to their own log and put the current version above the reason.
    if (id <= 2)
        gameView = Peer::paragraphs({reason});
    else if (id == 3)
        gameView = Peer::paragraphs({kCurrentVersion + kGameVersionText, reason});
    else
        launcherView = Peer::paragraphs({kCurrentVersion + kLauncherVersionText, reason});
    QCOMPARE(screen.game(), gameView);
    QCOMPARE(screen.launcher(), launcherView);
    // Only a refused change log takes back its update flag; a refused number, id 1 or 2, leaves
    // both flags set. A download error on the same request does clear one, see
    // downloadErrors_data.
    QCOMPARE(Peer::gameUpdateAvailable(updater), id != 3);
    QCOMPARE(Peer::launcherUpdateAvailable(updater), id != 4);
    QCOMPARE(screen.format(), kConnectionError);
    // A failure leaves the bar full, at 1 of 1.
    QCOMPARE(screen.progressValue(), 1);
    QCOMPARE(screen.progressMaximum(), 1);
}

void TestUpdater::downloadErrors_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("gameView");
    QTest::addColumn<QString>("launcherView");
    QTest::addColumn<bool>("gameUpdateAvailable");
    QTest::addColumn<bool>("launcherUpdateAvailable");
    QTest::addColumn<QString>("barFormat");

    // Unlike a refused body, a download error adds no reason line: the version line is all that
    // shows. These locals hide the member named game.
    const QString game = Peer::paragraphs({kCurrentVersion + kGameVersionText});
    const QString launcher = Peer::paragraphs({kCurrentVersion + kLauncherVersionText});
    // A failed number request clears its flag and fills the bar but leaves the bar's text alone;
    // the requests from 3 on set it to the connection error.
    QTest::newRow("1: game number") << 1 << game << QString() << false << true << kUntouched;
    QTest::newRow("2: launcher number") << 2 << QString() << launcher << true << false << kUntouched;
    QTest::newRow("3: game log") << 3 << game << QString() << false << true << kConnectionError;
    QTest::newRow("4: launcher log") << 4 << QString() << launcher << true << false << kConnectionError;
    // The game patch is the one request that fails without a line in either log, while the
    // launcher archive still shows the launcher's version.
    QTest::newRow("5: game patch") << 5 << QString() << QString() << false << true << kConnectionError;
    QTest::newRow("6: launcher update") << 6 << QString() << launcher << true << false << kConnectionError;
}

// A request that ends in a download error fails on that server; the error text itself is
// never shown.
void TestUpdater::downloadErrors()
{
    QFETCH(int, id);
    QFETCH(QString, gameView);
    QFETCH(QString, launcherView);
    QFETCH(bool, gameUpdateAvailable);
    QFETCH(bool, launcherUpdateAvailable);
    QFETCH(QString, barFormat);

    Service service;
    QVERIFY(service.listen());
    // Logs and archives are given proper content, so a failure can come only from the fault set on
    // the route under test.
    service.setChangeLog(Service::GameLog, {FakeChangeLogEntry(11).version(1, 0, 0, 6)});
    service.setChangeLog(Service::LauncherLog, {FakeChangeLogEntry(5).version(1, 5, 5, 2)});
    service.setArchiveBytes(Service::GameLog, "11", "archive");
    service.setArchiveBytes(Service::LauncherLog, "5", "archive");
    service.setFault(Service::Route(id), Service::status(500, "<html>Internal Server Error</html>"));
    Updater updater(game->path());
    updater.setServerBases({service.baseUrl()});
    Screen screen(updater);

    // The keys match the archives given to the service above: id 5 asks for /zel/download_fix/11
    // and id 6 for /zel/download_launcher/5. For the other ids the key goes unused.
    const QString key = id == 5 ? "11" : "5";
    const QUrl url =
        id >= 5 ? QUrl(updater.requestUrls(id).first().toString() + key) : updater.requestUrls(id).first();
    QVERIFY(Peer::awaitRequest(updater, id, url, game->filePath(".zel-mods/downloads/archive.zip")));
    QCOMPARE(Peer::currentRequest(updater), 7);
    // The failure counts once, which relies on init() having set the counter to 0.
    QCOMPARE(Updater::err_cnt, 1);
    QCOMPARE(screen.game(), gameView);
    QCOMPARE(screen.launcher(), launcherView);
    QCOMPARE(Peer::gameUpdateAvailable(updater), gameUpdateAvailable);
    QCOMPARE(Peer::launcherUpdateAvailable(updater), launcherUpdateAvailable);
    QCOMPARE(screen.format(), barFormat);
    QCOMPARE(screen.progressValue(), 1);
    QCOMPARE(screen.progressMaximum(), 1);
    // A failed archive must not look collected: neither success flag is set and no path is
    // recorded.
    QVERIFY(!Peer::fixFilesOk(updater));
    QVERIFY(!Peer::launcherFilesOk(updater));
    QCOMPARE(Peer::downloadedFilePath(updater), QString());
}

// From the third download error of the run on, no server counts as reached, until one answers.
void TestUpdater::thirdErrorClearsReplyArrived()
{
    Service service;
    QVERIFY(service.listen());
    service.setNumberBody(Service::GameLog, "3");
    Updater updater(game->path());
    updater.setServerBases({service.baseUrl()});
    const QUrl good = updater.requestUrls(1).first();
    // Same service but a path it has no route for, so the connection works and the request still
    // fails.
    const QUrl bad = QUrl(service.baseUrl().toString() + "/nowhere");

    QVERIFY(Peer::awaitRequest(updater, 1, good));
    QVERIFY(Peer::replyArrived(updater));
    // Indexed by error less one: errors 1 and 2 leave the earlier success standing, errors 3 and 4
    // clear it.
    const QList<bool> afterError {true, true, false, false};
    for (int error = 1; error <= afterError.size(); ++error) {
        QVERIFY(Peer::awaitRequest(updater, 1, bad));
        QCOMPARE(Peer::currentRequest(updater), 7);
        QCOMPARE(Updater::err_cnt, error);
        QCOMPARE(Peer::replyArrived(updater), afterError.at(error - 1));
        // A good answer sets replyArrived again but does not reset err_cnt. The next failure is
        // therefore counted as error 4, not 1, and clears the flag at once.
        if (error == 3) {
            QVERIFY(Peer::awaitRequest(updater, 1, good));
            QCOMPARE(Peer::currentRequest(updater), 0);
            QVERIFY(Peer::replyArrived(updater));
        }
    }
}

// cancelUpdate ends the wait at once, and the reply the server sends afterwards changes nothing.
void TestUpdater::cancelDuringWait()
{
    Service service;
    QVERIFY(service.listen());
    service.setNumberBody(Service::GameLog, "9");
    // The answer comes long after the cancellation at 200 ms, so the wait cannot end because of
    // it.
    service.setFault(Service::GameNumber, Service::delay(1500));
    Updater updater(game->path());
    updater.setServerBases({service.baseUrl()});
    Screen screen(updater);

    // Fires from within the wait, whose event loop keeps running timers. With the updater as
    // context, the call is dropped if the updater is gone first.
    QTimer::singleShot(200, &updater, [&] { updater.cancelUpdate(); });
    QVERIFY(!Peer::awaitRequest(updater, 1, updater.requestUrls(1).first()));
    // Cancelling leaves 0, the same value as an answered request. Only the false returned above
    // tells the two apart, so a caller has to look at it first.
    QCOMPARE(Peer::currentRequest(updater), 0);
    QVERIFY(Peer::cancelled(updater));

    // The connection is closed: nothing can arrive any more but what is already queued.
    QVERIFY(waitUntil([&] { return service.server().openConnections() == 0; }));
    // Delivers what was still queued, so that the checks below would see its effects.
    runDueEvents();
    QVERIFY(!Peer::replyArrived(updater));
    QVERIFY(!Peer::gameNumberFetched(updater));
    // The service was set to answer 9; any value but 0 would mean that the late reply was used.
    QCOMPARE(Peer::remoteGameNumber(updater), 0);
    QCOMPARE(Updater::err_cnt, 0);
    QCOMPARE(screen.game(), QString());
    QCOMPARE(screen.progress, screen.downloadProgress);

    // Cancelled for good: a later wait returns at once without asking anyone.
    QVERIFY(!Peer::awaitRequest(updater, 2, updater.requestUrls(2).first()));
    // The condition never turns false, so this returns only because the cancelled flag is checked
    // too.
    QVERIFY(!Peer::waitWhile(updater, [] { return true; }));
}

// Whatever the downloader still reports after cancelUpdate is ignored.
void TestUpdater::nothingAfterCancel()
{
    Service service;
    QVERIFY(service.listen());
    service.setNumberBody(Service::GameLog, "9");
    Updater updater(game->path());
    updater.setServerBases({service.baseUrl()});
    // A real answer first, so that the downloader holds the body "9" that endOfDownload could take
    // in if it did not check for cancellation.
    QVERIFY(Peer::awaitRequest(updater, 1, updater.requestUrls(1).first())); // data to hand
    // Wipes the traces of that answer, so that anything found afterwards comes from the calls
    // after cancelUpdate.
    Peer::gameNumberFetched(updater) = false;
    Peer::remoteGameNumber(updater) = 0;
    Peer::replyArrived(updater) = false;
    // Created after the first request, whose progress would otherwise be in the list expected to
    // be empty at the end.
    Screen screen(updater);

    updater.cancelUpdate();
    for (int id = 1; id <= 6; ++id) {
        // Makes each request look open in turn, as the handlers choose what to do by this id. It
        // has to come out unchanged: 0 or 7 would mean that a handler took the call as an outcome.
        Peer::currentRequest(updater) = id;
        Peer::endOfDownload(updater);
        Peer::downloadError(updater, QStringLiteral("late"));
        Peer::fileDownloadedWithHeaders(updater, game->filePath("late.zip"), {{"X-File-Name", "late.zip"}});
        QCOMPARE(Peer::currentRequest(updater), id);
    }
    QVERIFY(!Peer::replyArrived(updater));
    QVERIFY(!Peer::gameNumberFetched(updater));
    QCOMPARE(Peer::remoteGameNumber(updater), 0);
    QCOMPARE(Updater::err_cnt, 0);
    QVERIFY(Peer::gameUpdateAvailable(updater));
    QVERIFY(Peer::launcherUpdateAvailable(updater));
    QVERIFY(!Peer::fixFilesOk(updater));
    QCOMPARE(Peer::downloadedFilePath(updater), QString());
    QVERIFY(Peer::downloadedFileHeaders(updater).isEmpty());
    QCOMPARE(screen.game(), QString());
    QCOMPARE(screen.launcher(), QString());
    QCOMPARE(screen.format(), kUntouched);
    QCOMPARE(screen.progress, Figures());
}

// The main window goes, and with it the updater: the running download stops, its partial file
// goes, and nothing reaches the destroyed object.
void TestUpdater::destroyedWhileDownloading()
{
    Service service;
    QVERIFY(service.listen());
    service.setArchiveBytes(Service::GameLog, "11", QByteArray(2 * 1024 * 1024, 'a'));
    service.setFault(Service::FixArchive, [](HttpTestReply &reply) {
        // 2 MiB in pieces of 64 KiB every 50 ms makes 32 pieces and about 1.6 seconds, which
        // leaves time to destroy the updater in the middle.
        reply.chunkSize = 64 * 1024;
        reply.chunkIntervalMs = 50;
    });
    auto updater = std::make_unique<Updater>(game->path());
    updater->setServerBases({service.baseUrl()});
    const QString target = game->filePath(".zel-mods/downloads/fix_update_0_1.zip");
    // Driven directly, since awaitRequest would not return before the download is over. The
    // pointer is borrowed from the updater and is not used after the reset below.
    FileDownloader *downloader = Peer::downloader(*updater);
    downloader->setDownloadUrl(QUrl(updater->requestUrls(5).first().toString() + "11"));
    downloader->downloadToFile(target);
    // Waits for bytes on disk; without them the later check that the file is gone would prove
    // nothing.
    QVERIFY(waitUntil([&] { return QFileInfo(target).size() > 0; }));

    updater.reset();
    QVERIFY(!QFile::exists(target));
    QVERIFY(waitUntil([&] { return service.server().openConnections() == 0; }));
    // What the stopped download had queued runs against nothing destroyed.
    runDueEvents();
}

// While the game-patch driver collects archives, a finished download is only recorded, with
// its headers as received.
void TestUpdater::archiveDownloadRecorded()
{
    Service service;
    QVERIFY(service.listen());
    const QByteArray archive = "PK archive bytes";
    service.setArchiveBytes(Service::GameLog, "11", archive, "fix_11.zip");
    // Header names may arrive in any case. Lower case here shows that the updater keeps them as
    // they came.
    service.setFault(Service::FixArchive, Service::lowerCaseHeaderNames());
    Updater updater(game->path());
    updater.setServerBases({service.baseUrl()});
    Screen screen(updater);
    // Set before the request, because it decides what happens when the download finishes: the
    // archive is kept for later instead of being applied.
    Peer::deferApply(updater) = true;

    const QString target = game->filePath(".zel-mods/downloads/fix_update_0_1.zip");
    QVERIFY(Peer::awaitRequest(updater, 5, QUrl(updater.requestUrls(5).first().toString() + "11"), target));
    QCOMPARE(Peer::currentRequest(updater), 0);
    QVERIFY(Peer::fixFilesOk(updater));
    QCOMPARE(Peer::downloadedFilePath(updater), target);
    QCOMPARE(game->readFile(".zel-mods/downloads/fix_update_0_1.zip"), archive);
    const QMap<QByteArray, QByteArray> headers = Peer::downloadedFileHeaders(updater);
    QCOMPARE(headers.value("x-file-checksum"), Service::md5Hex(archive));
    QCOMPARE(headers.value("x-file-name"), QByteArray("fix_11.zip"));
    // The map compares its keys by exact case, so the usual spelling finds nothing. Code that
    // reads these headers needs a lookup that ignores case.
    QVERIFY(!headers.contains("X-File-Name"));
    QCOMPARE(screen.game(), QString());
    QVERIFY(Peer::gameUpdateAvailable(updater));
    // Exactly one request went out, with the key at the end of the path; recording the archive
    // asked for nothing more.
    QCOMPARE(service.requestedTargets(), QList<QByteArray>({"/zel/download_fix/11"}));

    // A file download that ends while no archive request is waited for is recorded only.
    Peer::fileDownloadedWithHeaders(updater, game->filePath("other.zip"), {{"X-File-Name", "other.zip"}});
    QCOMPARE(Peer::currentRequest(updater), 0);
    QCOMPARE(Peer::downloadedFilePath(updater), game->filePath("other.zip"));
    QVERIFY(Peer::fixFilesOk(updater));
}

void TestUpdater::fileChecksum()
{
    QVERIFY(game->writeFile("patch.zip", "patch bytes"));
    QVERIFY(game->writeFile("empty.zip", QByteArray()));
    QCOMPARE(Updater::fileChecksum(game->filePath("patch.zip")),
             QCryptographicHash::hash("patch bytes", QCryptographicHash::Md5));
    // The raw digest of 16 bytes, not the 32 hexadecimal digits that a checksum header carries.
    QCOMPARE(Updater::fileChecksum(game->filePath("patch.zip")).size(), 16);
    // The well-known MD5 of no data. An empty file thus has a checksum, while a missing one gives
    // an empty array, and callers can tell them apart.
    QCOMPARE(Updater::fileChecksum(game->filePath("empty.zip")).toHex(),
             QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
    QCOMPARE(Updater::fileChecksum(game->filePath("missing.zip")), QByteArray());
    QCOMPARE(Updater::fileChecksum(game->filePath("Program")), QByteArray());
}

// Two services stand for the two servers: every request walks them in the given order.
void TestUpdater::serverBases()
{
    Service first;
    Service second;
    QVERIFY(first.listen());
    QVERIFY(second.listen());
    first.setFault(Service::GameNumber, Service::status(500));
    second.setNumberBody(Service::GameLog, "7");
    // One list for both services, so that it shows the order across servers, which a request count
    // for each could not.
    QStringList asked;
    connect(&first.server(), &HttpTestServer::requestReceived, this,
            [&](const HttpTestRequest &request) { asked << "first " + request.target; });
    connect(&second.server(), &HttpTestServer::requestReceived, this,
            [&](const HttpTestRequest &request) { asked << "second " + request.target; });

    Updater updater(game->path());
    const QList<QUrl> constructed = updater.requestUrls(1);
    // The added path and query must have no effect: the URLs compared below are built from the
    // plain base.
    updater.setServerBases({first.baseUrl().resolved(QUrl("/ignored/path?q=1")), second.baseUrl()});
    for (int id = 1; id <= 6; ++id)
        QCOMPARE(updater.requestUrls(id),
                 twoServers(first.baseUrl().toString(), second.baseUrl().toString(), id));

    QList<int> outcomes;
    for (const QUrl &url : updater.requestUrls(1)) {
        QVERIFY(Peer::awaitRequest(updater, 1, url));
        outcomes << Peer::currentRequest(updater);
    }
    // The first server's status 500 ends as 7, the second server's answer as 0. The failure on one
    // server does not stop the same request from being taken on the next.
    QCOMPARE(outcomes, QList<int>({7, 0}));
    QCOMPARE(asked, QStringList({"first /zel/gamecljsonnum", "second /zel/gamecljsonnum"}));
    QCOMPARE(Peer::remoteGameNumber(updater), 7);

    // An empty list does not mean no servers: it brings back the ones from construction.
    updater.setServerBases({});
    QCOMPARE(updater.requestUrls(1), constructed);
}

// The wait sleeps in the event dispatcher: three seconds of waiting cost next to no CPU.
void TestUpdater::waitSleepsWhileIdle()
{
    Service service;
    QVERIFY(service.listen());
    service.setNumberBody(Service::GameLog, "4");
    Updater updater(game->path());
    updater.setServerBases({service.baseUrl()});
    // A finished reply waits for its deletion meanwhile, as in every driver after its first
    // request.
    QVERIFY(Peer::awaitRequest(updater, 1, updater.requestUrls(1).first()));

    // Set only now, so that the first request is answered at once and the delay falls within the
    // measured span.
    service.setFault(Service::GameNumber, Service::delay(3000));
    const double before = cpuSeconds();
    QVERIFY(Peer::awaitRequest(updater, 1, updater.requestUrls(1).first()));
    const double used = cpuSeconds() - before;
    QCOMPARE(Peer::currentRequest(updater), 0);
    // A loop that polled without sleeping would use close to the full 3 seconds. The limit of 0.5
    // leaves room for the fake service, whose work in this process is counted too.
    QVERIFY2(used < 0.5, qPrintable(QStringLiteral("%1 s of CPU").arg(used)));
}

// A driver may end the wait on a condition of its own; the request's outcome is then not known.
void TestUpdater::waitEndsOnCallerCondition()
{
    Service service;
    QVERIFY(service.listen());
    service.setNumberBody(Service::GameLog, "4");
    // The service never answers, so nothing but the caller's condition can end the wait.
    service.setFault(Service::GameNumber, Service::silence());
    Updater updater(game->path());
    updater.setServerBases({service.baseUrl()});

    bool stop = false;
    QTimer::singleShot(200, &updater, [&] { stop = true; });
    // Returns true because nothing was cancelled, yet the request is still open: currentRequest
    // keeps the id 1 instead of 0 or 7.
    QVERIFY(Peer::awaitRequest(updater, 1, updater.requestUrls(1).first(), QString(), [&] { return stop; }));
    QCOMPARE(Peer::currentRequest(updater), 1);
    // Ends the request that is still open before the updater and the service go.
    updater.cancelUpdate();
}

// The test class is declared in this source file, so the moc output for its Q_OBJECT has to be
// included here as well.
QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
