/*
 * Runs the updater's whole patch process against a test game folder and two fake update servers,
 * then compares the log lines, the requests each server saw, the files on disk and the resulting
 * version. Both servers start out with the same change log and the same two patches, and a test
 * then breaks or removes just what it is about. Server faults and folder changes have to be in
 * place before run() is called, because the update goes through to its end inside that call.
 * Progress during the run is seen only through the report's paragraph hook and the before-apply
 * callback.
 */
#include "updater/updater.h"

#include "tests/support/fakeupdateservice.h"
#include "tests/support/gamefolder.h"
#include "tests/support/reportrecorder.h"
#include "tests/support/updatertestpeer.h"
#include "tests/support/zipfixture.h"

#include <QDirIterator>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using Peer = UpdaterTestPeer;
using Service = FakeUpdateService;
using Files = QMap<QString, QByteArray>;

// How a row changes the game folder and the two servers before the update.
using Setup = std::function<void(TestGameFolder &game, Service &first, Service &second)>;
// Lets a test data column carry a Setup, since QTest stores column values by their meta type. The
// macro has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Setup)

namespace {
// The first line of a freshly rendered game log; happyPath() uses it to notice that a rendering
// has just begun.
const QString kHeading = QStringLiteral("zelmora.ru");
const QString kFound = QStringLiteral("Найдено обновлений игры: 2");
const QString kDownloading11 = QStringLiteral("Загрузка обновления игры 1/2: v1.0.0.6");
const QString kDownloading12 = QStringLiteral("Загрузка обновления игры 2/2: v1.0.0.7");
const QString kRefused = QStringLiteral("Обновление игры отменено до замены файлов");
const QString kNoFolder = QStringLiteral("Не удалось подготовить папку загрузки обновлений");
const QString kStopped = QStringLiteral("❌ Обновление игры остановлено из-за ошибки применения патча");
const QString kIntegrity = QStringLiteral("Ошибка целостности скачанного обновления");
const QString kDone = QStringLiteral("✅ Процесс обновления игры завершен. Версия: ");

// The installed game v1.0.0.5 with "A0" and "B0"; patch 11 brings v1.0.0.6 with "A1", patch 12
// v1.0.0.7 with "A2" and "B2".
const Files kGameBefore {{"Program/a.txt", "A0"}, {"Program/b.txt", "B0"}};
const QByteArray kLog = Service::document(
    {FakeChangeLogEntry(11).version(1, 0, 0, 6).date("06.01.2026").archiveName("fix11.zip"),
     FakeChangeLogEntry(12).version(1, 0, 0, 7).date("07.01.2026").archiveName("fix12.zip")});
ZipFixture patch11()
{
    return ZipFixture().addFile("Program/a.txt", "A1");
}
// Writes a.txt as patch 11 does, so the content of that file tells which patch went in last, while
// b.txt belongs to this patch alone.
ZipFixture patch12()
{
    return ZipFixture().addFile("Program/a.txt", "A2").addFile("Program/b.txt", "B2");
}

// Every ZIP file left anywhere below the folder.
QStringList archivesBelow(const QString &folder)
{
    QStringList found;
    // QDir::Hidden is needed to descend into dot folders such as .zel-mods; without it an archive
    // left there would go unnoticed. Linked folders are not followed.
    QDirIterator it(folder, {"*.zip"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// The lines without the empty ones a version text's own line break leaves at the end.
QStringList withoutTrailingEmpty(QStringList lines)
{
    // Only the end is trimmed: empty lines between others stay and still count in comparisons. An
    // empty list comes back empty.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString versionOf(const Updater::s_game_version &version)
{
    return QStringLiteral("%1.%2.%3.%4 (%5)")
        .arg(version.major)
        .arg(version.minor)
        .arg(version.path)
        .arg(version.fix)
        .arg(version.date);
}
} // namespace

class TestPatchDriver : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls init() and cleanup() around every test function and every data row, so no row
    // sees the folder, servers or records of another.
    void init();
    void cleanup();
    void happyPath();
    void failures_data();
    void failures();
    void cancelDuringDownload();
    void alreadyCancelled();
    void noCallback();
    void reinstall();
    void nothingToDo();

private:
    // The updater over both services, showing the game log and the progress, with a callback
    // that records each call and answers `consent`.
    void makeUpdater(bool consent = true, bool withCallback = true);
    // An empty key updates from the installed version on; a given key names the patch to start
    // from, whatever is installed. Returns the updater's own result.
    bool run(const QString &fromKey = QString());

    // Declared in order of dependence: if the members are destroyed without cleanup(), the report
    // still goes before the updater, and the updater before the servers and the folder.
    std::unique_ptr<TestGameFolder> game;
    std::unique_ptr<Service> first;
    std::unique_ptr<Service> second;
    std::unique_ptr<Updater> updater;
    std::unique_ptr<ReportRecorder> report;
    // One entry per callback call, holding the file list it was given; the same index in
    // filesAtCallback belongs to the same call.
    QList<QStringList> callbackCalls;
    // The game folder's files at the moment of each call.
    QList<Files> filesAtCallback;
};

void TestPatchDriver::init()
{
    // A value inherited from the shell must not reach the updater under test.
    qunsetenv("ZEL_TEST_UPDATER_URL");
    game = std::make_unique<TestGameFolder>();
    QVERIFY(game->isValid());
    for (auto it = kGameBefore.cbegin(); it != kGameBefore.cend(); ++it)
        QVERIFY(game->writeFile(it.key(), it.value()));
    first = std::make_unique<Service>();
    second = std::make_unique<Service>();
    QVERIFY(first->listen());
    QVERIFY(second->listen());
    // With equal content on both servers, a test that breaks one of them leaves the other as a
    // working fallback.
    for (Service *service : {first.get(), second.get()}) {
        service->setChangeLogBody(Service::GameLog, kLog);
        service->setArchive(Service::GameLog, "11", patch11());
        service->setArchive(Service::GameLog, "12", patch12());
    }
    callbackCalls.clear();
    filesAtCallback.clear();
}

void TestPatchDriver::cleanup()
{
    // The report was built on a reference to the updater, so it has to go first; the folder the
    // updater works in goes last.
    report.reset();
    updater.reset();
    first.reset();
    second.reset();
    game.reset();
}

void TestPatchDriver::makeUpdater(bool consent, bool withCallback)
{
    // Drops a recorder from an earlier call before the assignment below destroys the updater it
    // refers to.
    report.reset();
    updater = std::make_unique<Updater>(game->path());
    report = std::make_unique<ReportRecorder>(*updater);
    report->setShowsLog(Updater::Log::Launcher, false);
    // The order counts: the first server has index 0 in the log lines and is tried first for each
    // patch.
    updater->setServerBases({first->baseUrl(), second->baseUrl()});
    // A test that needs another installed version sets it after makeUpdater(), or this line would
    // overwrite it.
    updater->setCurVersionFix(Peer::version(1, 0, 0, 5, "05.01.2026"));
    // The change log is placed directly in the updater, so the servers see requests for archives
    // only, and the tests can compare the full list of requests.
    Peer::gameChangeLog(*updater) = kLog;
    if (withCallback) {
        // `consent` is captured by value because the callback runs long after this function has
        // returned. The files are recorded before the answer is given, so they show the game as it
        // was when the question came.
        updater->setBeforeApplyFix([this, consent](const QStringList &files) {
            callbackCalls << files;
            filesAtCallback << filesOnly(game->snapshot());
            return consent;
        });
    }
}

bool TestPatchDriver::run(const QString &fromKey)
{
    return updater->startUpdateFixProcess(fromKey);
}

// Patch 11 only on the second server: its failed attempt is reported and deleted, both
// archives are verified before the one question, and they are applied in key order.
void TestPatchDriver::happyPath()
{
    first->removeArchive(Service::GameLog, "11");
    makeUpdater();
    QStringList applied;
    // The log is rendered again after each patch: the rendering shows which one just went in.
    report->onParagraph = [&](Updater::Log log, const ReportDocument::Paragraph &) {
        // The text equals heading plus line break only at the start of a rendering. At that moment
        // a.txt holds what the last applied patch wrote: "A1" after patch 11, "A2" after patch 12.
        // A further rendering would add an entry and fail the comparison.
        if (log == Updater::Log::Game && report->plainText(Updater::Log::Game) == kHeading + "\n")
            applied << QString::fromUtf8(game->readFile("Program/a.txt"));
    };

    QVERIFY(run());

    const QStringList lines = withoutTrailingEmpty(report->lines(Updater::Log::Game));
    // The lines above this one are not checked here; the four from it on must follow each other
    // directly, with the warning between the two downloads.
    const int found = lines.indexOf(kFound);
    QVERIFY2(found >= 0, qPrintable(lines.join('\n')));
    QCOMPARE(lines.mid(found, 4),
             QStringList({kFound, kDownloading11,
                          "⚠️ Патч 11 не загружен с сервера 0, пробуем "
                          "следующий",
                          kDownloading12}));
    QCOMPARE(lines.last(), kDone + "v1.0.0.7 (07.01.2026)");
    QCOMPARE(report->progressFormat(), QStringLiteral("Обновление завершено"));
    // The fallback holds for one patch only: after patch 11 came from the second server, patch 12
    // is asked from the first again.
    QCOMPARE(first->requestedTargets(), QList<QByteArray>({"/zel/download_fix/11", "/zel/download_fix/12"}));
    QCOMPARE(second->requestedTargets(), QList<QByteArray>({"/zel/download_fix/11"}));

    QCOMPARE(callbackCalls.size(), 1);
    // The lists of both archives are joined in key order without removing duplicates: a.txt from
    // patch 11, then a.txt and b.txt from patch 12.
    QCOMPARE(callbackCalls.at(0), QStringList({"Program/a.txt", "Program/a.txt", "Program/b.txt"}));
    QCOMPARE(filesAtCallback.at(0).value("Program/a.txt"), QByteArray("A0"));
    // Both archives were in the downloads folder when the question came.
    QCOMPARE(applied, QStringList({"A1", "A2"}));

    QCOMPARE(game->readFile("Program/a.txt"), QByteArray("A2"));
    QCOMPARE(game->readFile("Program/b.txt"), QByteArray("B2"));
    // The backup holds the state before the last patch, not before the whole update: a.txt is "A1"
    // from patch 11, and b.txt is still "B0".
    QCOMPARE(game->snapshotOf("backup_prev_path"),
             Files({{"Program", "<dir>"}, {"Program/a.txt", "A1"}, {"Program/b.txt", "B0"}}));
    QCOMPARE(versionOf(Peer::currentGameVersion(*updater)), QStringLiteral("1.0.0.7 (07.01.2026)"));
    QVERIFY(!game->exists("tmp_fix"));
    QCOMPARE(archivesBelow(game->path()), QStringList());
    QCOMPARE(QDir(game->filePath(".zel-mods/downloads")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

// Each failure ends false with its line; the failing step changes no game file and no archive
// stays behind.
void TestPatchDriver::failures_data()
{
    // Each row must stream its values in the order and with the exact types of these columns.
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<bool>("consent");
    QTest::addColumn<QStringList>("lastLines");
    QTest::addColumn<int>("callbacks");
    // Lists only the files a row wants to state; failures() lays them over the files found before
    // the run.
    QTest::addColumn<Files>("gameAfter");
    QTest::addColumn<QString>("versionAfter");
    // Counted over both servers together.
    QTest::addColumn<int>("archiveRequests");
    // What the bar says at the end: how the road ended, not the phase it was in.
    QTest::addColumn<QString>("bar");

    const QString notDone = QStringLiteral("Обновление не завершено");
    const Setup nothing = [](TestGameFolder &, Service &, Service &) {};
    // Both archives are fetched and checked before the question, hence two requests although
    // nothing is applied.
    QTest::newRow("the callback refuses")
        << nothing << false << QStringList {kRefused} << 1 << kGameBefore << "1.0.0.5 (05.01.2026)" << 2
        << QStringLiteral("Обновление отменено");
    // Three requests: patch 11 once, patch 12 once per server, each of the latter with its own
    // integrity line. Patch 11 was fetched intact but is not applied, because every archive has to
    // pass first. The Setup(...) around the lambda is needed, as a bare lambda does not have the
    // column's type.
    QTest::newRow("patch 12's checksum wrong on both servers")
        << Setup([](TestGameFolder &, Service &first, Service &second) {
               first.setFault(Service::FixArchive, "12", Service::wrongChecksum());
               second.setFault(Service::FixArchive, "12", Service::wrongChecksum());
           })
        << true
        << QStringList {kIntegrity, kIntegrity,
                        "⚠️ Не удалось получить и проверить патч 12"}
        << 0 << kGameBefore << "1.0.0.5 (05.01.2026)" << 3 << notDone;
    // Only the failing patch is rolled back. Patch 11 had already gone in, so a.txt returns to
    // "A1" rather than "A0", and the version stays at 1.0.0.6.
    QTest::newRow("patch 12 fails to apply")
        << Setup([](TestGameFolder &game, Service &first, Service &second) {
               // A file where patch 12 needs a folder: it passes every check, and its copy fails.
               QVERIFY(game.writeFile("Program/sub", "a file"));
               for (Service *service : {&first, &second})
                   service->setArchive(Service::GameLog, "12", patch12().addFile("Program/sub/c.txt", "C2"));
           })
        << true
        << QStringList {"Ошибка копирования файла: Program/sub/c.txt",
                        "⚠️ Патч отменён: прежние файлы игры восстановлены", kStopped}
        << 1
        << Files {{"Program/a.txt", "A1"}, {"Program/b.txt", "B0"}, {"Program/sub", "a file"}}
        << "1.0.0.6 (06.01.2026)" << 2 << notDone;
    // A link in place of the downloads folder ends the run before the first request.
    QTest::newRow("the downloads folder a link") << Setup([](TestGameFolder &game, Service &, Service &) {
        QVERIFY(game.makeDir(".zel-mods"));
        QVERIFY(game.makeSymlink(game.filePath("RESOURCE"), ".zel-mods/downloads"));
    }) << true << QStringList {kFound, kNoFolder} << 0
                                                 << kGameBefore << "1.0.0.5 (05.01.2026)" << 0 << notDone;
    // Here the link is one level higher and leads to a real downloads folder, so the linked parent
    // alone must be enough to stop the run.
    QTest::newRow("the mod store a link") << Setup([](TestGameFolder &game, Service &, Service &) {
        QVERIFY(game.makeDir("elsewhere/downloads"));
        QVERIFY(game.makeSymlink(game.filePath("elsewhere"), ".zel-mods"));
    }) << true << QStringList {kFound, kNoFolder}
                                          << 0 << Files {{"Program/a.txt", "A0"}, {"Program/b.txt", "B0"}}
                                          << "1.0.0.5 (05.01.2026)" << 0 << notDone;
}

void TestPatchDriver::failures()
{
    QFETCH(Setup, setup);
    QFETCH(bool, consent);
    QFETCH(QStringList, lastLines);
    QFETCH(int, callbacks);
    QFETCH(Files, gameAfter);
    QFETCH(QString, versionAfter);
    QFETCH(int, archiveRequests);
    QFETCH(QString, bar);

    setup(*game, *first, *second);
    // A QVERIFY that fails inside a setup lambda returns from the lambda only, so the failure has
    // to be picked up here.
    if (QTest::currentTestFailed())
        return;
    makeUpdater(consent);
    // Taken after the setup, so files a row has added count as part of the starting state.
    const Files before = filesOnly(game->snapshot());

    QVERIFY(!run());

    const QStringList lines = report->lines(Updater::Log::Game);
    // The lines are not trimmed here: the expected ones must be the very last in the log.
    QCOMPARE(lines.mid(lines.size() - lastLines.size()), lastLines);
    QCOMPARE(callbackCalls.size(), callbacks);
    // Files that gameAfter does not name must be unchanged, and a new file fails the comparison
    // too.
    Files expected = before;
    for (auto it = gameAfter.cbegin(); it != gameAfter.cend(); ++it)
        expected.insert(it.key(), it.value());
    // The backup folder is left out because a patch that went in before the failure leaves its
    // backup there.
    const Files after = filesOnly(withoutFolder(game->snapshot(), "backup_prev_path"));
    QVERIFY2(after == expected, qPrintable(describeSnapshotDifference(expected, after)));
    QCOMPARE(versionOf(Peer::currentGameVersion(*updater)), versionAfter);
    QCOMPARE(first->requestCount(Service::FixArchive) + second->requestCount(Service::FixArchive),
             archiveRequests);
    QVERIFY(!game->exists("tmp_fix"));
    QCOMPARE(archivesBelow(game->path()), QStringList());
    QVERIFY(!lines.join('\n').contains(kDone));
    QCOMPARE(report->progressFormat(), bar);
}

// A cancel in the middle of a download ends the update at once, without a further line.
void TestPatchDriver::cancelDuringDownload()
{
    // Keeps the download of patch 12 open long enough for the cancel to arrive in the middle of
    // it.
    first->setFault(Service::FixArchive, "12", Service::delay(3000));
    makeUpdater();
    const Files before = filesOnly(game->snapshot());
    report->onParagraph = [this](Updater::Log log, const ReportDocument::Paragraph &) {
        // The hook runs while the log line is being written, before the download is under way, so
        // the cancel is put off by 200 ms. The timer can fire only because events are handled
        // while run() is waiting. With the updater as its context, it is dropped if the updater is
        // destroyed first.
        if (log == Updater::Log::Game && report->plainText(Updater::Log::Game).endsWith(kDownloading12))
            QTimer::singleShot(200, updater.get(), [this] { updater->cancelUpdate(); });
    };

    QVERIFY(!run());

    QCOMPARE(report->lines(Updater::Log::Game).last(), kDownloading12);
    QCOMPARE(callbackCalls.size(), 0);
    QCOMPARE(filesOnly(game->snapshot()), before);
    // The archive of patch 11 was complete by then and has to be removed as well.
    QCOMPARE(archivesBelow(game->path()), QStringList());
}

// Starting an update does not clear an earlier cancel: the run ends false with an empty log, not
// even a heading, and without a request to either server.
void TestPatchDriver::alreadyCancelled()
{
    makeUpdater();
    updater->cancelUpdate();
    QVERIFY(!run());
    QCOMPARE(report->plainText(Updater::Log::Game), QString());
    QCOMPARE(first->requests().size() + second->requests().size(), 0);
}

// Without a before-apply check the application follows the downloads.
void TestPatchDriver::noCallback()
{
    makeUpdater(true, false);
    QVERIFY(run());
    QCOMPARE(game->readFile("Program/a.txt"), QByteArray("A2"));
    QCOMPARE(game->readFile("Program/b.txt"), QByteArray("B2"));
    QCOMPARE(withoutTrailingEmpty(report->lines(Updater::Log::Game)).last(), kDone + "v1.0.0.7 (07.01.2026)");
}

// From a chosen key on, patches at or below the installed version are applied again.
void TestPatchDriver::reinstall()
{
    // Content that neither patch contains, to show that a changed file is overwritten.
    QVERIFY(game->writeFile("Program/a.txt", "changed by the player"));
    makeUpdater();
    // At this version an update without a key finds nothing to do, as nothingToDo() shows; the key
    // "11" alone brings both patches back, patch 11 included.
    updater->setCurVersionFix(Peer::version(1, 0, 0, 7, "07.01.2026"));

    QVERIFY(run("11"));

    QCOMPARE(first->requestedTargets(), QList<QByteArray>({"/zel/download_fix/11", "/zel/download_fix/12"}));
    QCOMPARE(callbackCalls.size(), 1);
    QCOMPARE(game->readFile("Program/a.txt"), QByteArray("A2"));
    QCOMPARE(game->readFile("Program/b.txt"), QByteArray("B2"));
    QCOMPARE(withoutTrailingEmpty(report->lines(Updater::Log::Game)).last(), kDone + "v1.0.0.7 (07.01.2026)");
}

// Nothing newer than the installed game: true, without a download or a question.
void TestPatchDriver::nothingToDo()
{
    makeUpdater();
    // Equal to the version of patch 12, the newest in the log: a patch must be above the installed
    // version to count.
    updater->setCurVersionFix(Peer::version(1, 0, 0, 7, "07.01.2026"));
    QVERIFY(run());
    // The whole log is this one line; no heading comes before it.
    QCOMPARE(withoutTrailingEmpty(report->lines(Updater::Log::Game)),
             QStringList({"✅ Обновлений игры не найдено. Текущая версия: v1.0.0.7 (07.01.2026)"}));
    QCOMPARE(first->requests().size(), 0);
    QCOMPARE(callbackCalls.size(), 0);
}

QTEST_MAIN(TestPatchDriver)
#include "tst_patchdriver.moc"
