#include "updater/updater.h"

#include "core/fileops.h"
#include "tests/support/fakeupdateservice.h"
#include "tests/support/faultinjector.h"
#include "tests/support/gamefolder.h"
#include "tests/support/reportrecorder.h"
#include "tests/support/updatertestpeer.h"
#include "tests/support/zipfixture.h"
#include "updater/startuprecovery.h"

#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using Peer = UpdaterTestPeer;
using Service = FakeUpdateService;
using Files = QMap<QString, QByteArray>;
using Alert = UpdaterOutput::Alert;

Q_DECLARE_METATYPE(ZipFixture)
Q_DECLARE_METATYPE(Service::Fault)

namespace {
const QString kTemp = QStringLiteral("tmp_launcher");
const QString kBackup = QStringLiteral("backup_prev_launcher");
const QString kUpdateError = QStringLiteral("Ошибка обновления");
const QString kCannotUnpack = QStringLiteral(
    "Невозможно распаковать архив лаунчера. Возможно, повреждён или несовместимый формат сжатия.");
const QString kIntegrity = QStringLiteral("Ошибка целостности скачанного файла. Перезапустите программу");
const QString kEmpty = QStringLiteral("Скачанный файл пуст");
const QString kSuccess = QStringLiteral("✅ Лаунчер успешно обновлён");
const QString kDone = QStringLiteral("✅ Процесс обновления лаунчера завершен. Версия: v1.5.5.1 (11.10.2026)");
const QString kPutBack = QStringLiteral("⚠️ Обновление лаунчера отменено: прежние файлы восстановлены");
const QString kBarDone = QStringLiteral("Обновление завершено");
const QString kBarNotDone = QStringLiteral("Обновление не завершено");

constexpr auto kPlain =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr auto kExecutable = kPlain | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;

// The running launcher's files beside the game's.
const Files kLauncherFiles {{"zel-launcher", "L0"}, {"lib/libzel.so", "S0"}, {"translations/ru.qm", "T0"}};

// The mode bits, without the flags of the user running the test.
QFileDevice::Permissions modeOf(const QString &path)
{
    return QFile::permissions(path)
        & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

// An update of the three files: the launcher and the library changed, the translation not.
ZipFixture update()
{
    return ZipFixture()
        .addFile("zel-launcher", "L1")
        .add(ZipFixture::folder("lib/"))
        .addFile("lib/libzel.so", "S1")
        .addFile("translations/ru.qm", "T0");
}

// The lines without the empty one a version text's own line break leaves at the end.
QStringList withoutTrailingEmpty(QStringList lines)
{
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Entries of the launcher log, each one version above the running 1.5.5.1.
QByteArray logOf(const QList<int> &keys, const QList<int> &breakingDown = {})
{
    QList<FakeChangeLogEntry> entries;
    for (int key : keys)
        entries << FakeChangeLogEntry(key)
                       .version(1, 5, 5, key)
                       .date("12.10.2026")
                       .breakDown(breakingDown.contains(key));
    return Service::document(entries);
}
} // namespace

class TestLauncherUpdate : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void selection();
    void updateNoServerDelivers();
    void nothingNewer_data();
    void nothingNewer();
    void refusals_data();
    void refusals();
    void fileNameHeaderNamesNoFile();
    void replacement();
    void leftoverTemporaryFolder();
    void temporaryFolderALink();
    void modes();
    void copyFailureTakesAllBack();
    void everyReplacementStepFailing_data();
    void everyReplacementStepFailing();
    void temporaryFolderStays();
    void cancelDuringBackupScan();
    void killedAtEveryFileOperation();
    void interruptedUpdateSettledBeforeTheNext();
    void links_data();
    void links();

private:
    // The updater over the services, the running launcher 1.5.5.1, both logs and the progress
    // shown.
    void makeUpdater(const QByteArray &log, const QList<Service *> &servers);
    bool run() { return updater->startUpdateLaunchProcess(); }
    QStringList lines() const { return withoutTrailingEmpty(report->lines(Updater::Log::Launcher)); }
    // No file of the launcher was renamed or replaced, and nothing of the update is left.
    void verifyUntouched(const Files &before);

    std::unique_ptr<TestGameFolder> game;
    std::unique_ptr<Service> first;
    std::unique_ptr<Service> second;
    std::unique_ptr<Updater> updater;
    std::unique_ptr<ReportRecorder> report;
};

void TestLauncherUpdate::init()
{
    qunsetenv("ZEL_TEST_UPDATER_URL");
    game = std::make_unique<TestGameFolder>();
    QVERIFY(game->isValid());
    for (auto it = kLauncherFiles.cbegin(); it != kLauncherFiles.cend(); ++it)
        QVERIFY(game->writeFile(it.key(), it.value()));
    QVERIFY(QFile::setPermissions(game->filePath("zel-launcher"), kExecutable));
    first = std::make_unique<Service>();
    second = std::make_unique<Service>();
    QVERIFY(first->listen());
    QVERIFY(second->listen());
}

void TestLauncherUpdate::cleanup()
{
    report.reset();
    updater.reset();
    first.reset();
    second.reset();
    game.reset();
}

void TestLauncherUpdate::makeUpdater(const QByteArray &log, const QList<Service *> &servers)
{
    report.reset();
    updater = std::make_unique<Updater>(game->path());
    report = std::make_unique<ReportRecorder>(*updater);
    QList<QUrl> bases;
    for (Service *service : servers)
        bases << service->baseUrl();
    updater->setServerBases(bases);
    updater->setCurVersionLaunch(Peer::version(1, 5, 5, 1, "11.10.2026"));
    Peer::launcherChangeLog(*updater) = log;
}

void TestLauncherUpdate::verifyUntouched(const Files &before)
{
    const Files after = game->snapshot();
    QVERIFY2(after == before, qPrintable(describeSnapshotDifference(before, after)));
    QVERIFY(!game->exists(kTemp));
    for (auto it = kLauncherFiles.cbegin(); it != kLauncherFiles.cend(); ++it)
        QVERIFY2(!game->exists(it.key() + ".old"), qPrintable(it.key()));
    QVERIFY(!lines().contains(kSuccess));
}

// Only newer updates without "break_down" are fetched, in key order; the final line names the
// running version.
void TestLauncherUpdate::selection()
{
    for (int key : {5, 6, 7})
        first->setArchive(Service::LauncherLog, QString::number(key), update());
    makeUpdater(logOf({1, 5, 6, 7}, {6}), {first.get()});

    QVERIFY2(run(), qPrintable(lines().join(QLatin1Char('\n'))));

    QCOMPARE(first->requestedTargets(),
             QList<QByteArray>({"/zel/download_launcher/5", "/zel/download_launcher/7"}));
    QCOMPARE(lines().value(0), QStringLiteral("Найдено обновлений лаунчера: 2"));
    QVERIFY(lines().contains("Загрузка обновления лаунчера 1/2: v1.5.5.5"));
    QVERIFY(lines().contains("Загрузка обновления лаунчера 2/2: v1.5.5.7"));
    QCOMPARE(lines().last(), kDone);
    QCOMPARE(game->readFile("zel-launcher"), QByteArray("L1"));
}

// An update no server delivers is skipped; the next one still comes, and the result says
// that not everything is in.
void TestLauncherUpdate::updateNoServerDelivers()
{
    first->setArchive(Service::LauncherLog, "7", update());
    second->setArchive(Service::LauncherLog, "7", update());
    makeUpdater(logOf({5, 7}), {first.get(), second.get()});

    QVERIFY2(!run(), qPrintable(lines().join(QLatin1Char('\n'))));

    const QStringList shown = lines();
    // Each failed download also says, as every failed request of the launcher does, which
    // version runs.
    const QString running = QStringLiteral("Текущая версия: v1.5.5.1 (11.10.2026)");
    const int download = shown.indexOf("Загрузка обновления лаунчера 1/2: v1.5.5.5");
    QVERIFY2(download >= 0, qPrintable(shown.join('\n')));
    QCOMPARE(
        shown.mid(download + 1, 8),
        QStringList(
            {running, "",
             "⚠️ Патч 5 не загружен с сервера 0, пробуем следующий",
             running, "",
             "⚠️ Патч 5 не загружен с сервера 1, пробуем следующий",
             "⚠️ Патч 5 пропущен (не удалось загрузить ни с "
             "одного "
             "сервера)",
             "Загрузка обновления лаунчера 2/2: v1.5.5.7"}));
    QCOMPARE(shown.last(), kDone);
    // Patch 7 went in, patch 5 did not: the bar names the end, not the last phase.
    QCOMPARE(report->progressFormat(), kBarNotDone);
    QCOMPARE(game->readFile("zel-launcher"), QByteArray("L1"));
    QCOMPARE(QDir(game->path()).entryList({"launcher_update_*"}, QDir::Files), QStringList());
}

void TestLauncherUpdate::nothingNewer_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QString>("line");
    const QString none = "✅ Обновлений лаунчера не найдено. Текущая версия: v1.5.5.1 (11.10.2026)";
    QTest::newRow("older and equal") << logOf({0, 1}) << none;
    QTest::newRow("newer, but breaking down") << logOf({4}, {4}) << none;
    QTest::newRow("newer under a key that is no number")
        << Service::document({FakeChangeLogEntry("5a").version(1, 5, 5, 5)}) << none;
    QTest::newRow("no entries") << QByteArray(
        "{}") << "⚠️Текущая версия лаунчера: v1.5.5.1 (11.10.2026)";
    QTest::newRow("no log") << QByteArray()
                            << "⚠️ Нет данных об обновлениях лаунчера";
}

void TestLauncherUpdate::nothingNewer()
{
    QFETCH(QByteArray, log);
    QFETCH(QString, line);
    makeUpdater(log, {first.get()});
    QVERIFY2(!run(), qPrintable(lines().join(QLatin1Char('\n'))));
    QCOMPARE(lines(), QStringList {line});
    QCOMPARE(first->requests().size(), 0);
}

// Each refusal shows its box, renames nothing, leaves no temporary folder and writes nothing
// outside the game folder.
void TestLauncherUpdate::refusals_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<Service::Fault>("fault");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("outside"); // relative to the game folder; must not exist afterwards

    const Service::Fault none;
    const auto named = [](const QByteArray &name) {
        return ZipFixture().addFile("lib/libzel.so", "S1").addFile(name, "evil").toBytes();
    };
    QTest::newRow("../evil.txt") << named("../evil.txt") << none << kCannotUnpack << "../evil.txt";
    QTest::newRow("/abs.txt") << named("/abs.txt") << none << kCannotUnpack << "/abs.txt";
    QTest::newRow("a/../b") << named("a/../b") << none << kCannotUnpack << "b";
    QTest::newRow("backslashes out") << named("..\\evil.txt") << none << kCannotUnpack << "../evil.txt";
    QTest::newRow("a link, then a file through it")
        << ZipFixture().add(ZipFixture::symlink("lnk", "../..")).addFile("lnk/owned.txt", "evil").toBytes()
        << none << kCannotUnpack << "../../owned.txt";
    QTest::newRow("a case duplicate")
        << ZipFixture().addFile("Lib/LibZel.so", "S1").addFile("lib/libzel.SO", "S2").toBytes() << none
        << kCannotUnpack << "Lib";
    QTest::newRow("a CRC error")
        << ZipFixture().add(ZipFixture::file("zel-launcher", "L1").withBadCrc()).toBytes() << none
        << kCannotUnpack << QString();
    QTest::newRow("not a ZIP archive") << QByteArray("no zip") << none << kCannotUnpack << QString();
    QTest::newRow("no checksum") << update().toBytes() << Service::noChecksum() << kIntegrity << QString();
    QTest::newRow("a wrong checksum")
        << update().toBytes() << Service::wrongChecksum() << kIntegrity << QString();
    QTest::newRow("a zero-byte download") << QByteArray() << none << kEmpty << QString();
}

void TestLauncherUpdate::refusals()
{
    QFETCH(QByteArray, archive);
    QFETCH(Service::Fault, fault);
    QFETCH(QString, box);
    QFETCH(QString, outside);

    first->setArchiveBytes(Service::LauncherLog, "5", archive);
    if (fault)
        first->setFault(Service::LauncherArchive, fault);
    makeUpdater(logOf({5}), {first.get()});
    const Files before = game->snapshot();

    QVERIFY2(!run(), qPrintable(lines().join(QLatin1Char('\n'))));

    QCOMPARE(report->boxes().size(), 1);
    QCOMPARE(report->boxes().at(0).kind, Alert::Critical);
    QCOMPARE(report->boxes().at(0).title, kUpdateError);
    QCOMPARE(report->boxes().at(0).text, box);
    verifyUntouched(before);
    if (!outside.isEmpty())
        QVERIFY2(!QFileInfo::exists(outside.startsWith('/') ? outside : game->filePath(outside)),
                 qPrintable(outside));
    QCOMPARE(
        lines().mid(lines().size() - 3),
        QStringList(
            {"⚠️ Патч 5 не загружен с сервера 0, пробуем следующий",
             "⚠️ Патч 5 пропущен (не удалось загрузить ни с "
             "одного "
             "сервера)",
             kDone}));
}

// The service's file name names no local file: the archive keeps its download name.
void TestLauncherUpdate::fileNameHeaderNamesNoFile()
{
    first->setArchive(Service::LauncherLog, "5", update(), "engine.exe");
    makeUpdater(logOf({5}), {first.get()});
    const QByteArray engine = game->readFile("engine.exe");

    QVERIFY2(run(), qPrintable(lines().join(QLatin1Char('\n'))));

    QCOMPARE(game->readFile("engine.exe"), engine);
    QVERIFY(!game->exists("engine.exe.old"));
    QCOMPARE(game->readFile("zel-launcher"), QByteArray("L1"));
}

// Every file of the update goes to its place, its previous copy to ".old", unchanged files
// too; the backup holds the changed files' previous content.
void TestLauncherUpdate::replacement()
{
    first->setArchive(Service::LauncherLog, "5", update().addFile("plugins/new.so", "N1"));
    makeUpdater(logOf({5}), {first.get()});
    // The lines the launcher log held each time the updater asked for it to be shown.
    QList<QStringList> linesWhenWanted;
    connect(updater.get(), &Updater::launcherLogWanted, this, [&] { linesWhenWanted.append(lines()); });

    QVERIFY2(run(), qPrintable(lines().join(QLatin1Char('\n'))));

    const QStringList shown = lines();
    for (const char *path : {"zel-launcher", "lib/libzel.so", "translations/ru.qm", "plugins/new.so"})
        QVERIFY2(shown.contains(QStringLiteral("✅ Обновлен: ") + path), path);
    QCOMPARE(shown.mid(shown.size() - 2), QStringList({kSuccess, kDone}));
    QVERIFY(!shown.contains(kPutBack));
    QCOMPARE(report->progressFormat(), kBarDone);
    const Files expected {{"zel-launcher", "L1"},       {"zel-launcher.old", "L0"},
                          {"lib/libzel.so", "S1"},      {"lib/libzel.so.old", "S0"},
                          {"translations/ru.qm", "T0"}, {"translations/ru.qm.old", "T0"},
                          {"plugins/new.so", "N1"}};
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(game->readFile(it.key()), it.value());
    QVERIFY(!game->exists("plugins/new.so.old"));
    QCOMPARE(game->snapshotOf(kBackup),
             Files({{"lib", "<dir>"}, {"lib/libzel.so", "S0"}, {"zel-launcher", "L0"}}));
    QVERIFY(!game->exists(kTemp));
    QCOMPARE(QDir(game->path()).entryList({"launcher_update_*"}, QDir::Files), QStringList());
    // Asked to be shown once, when the archive had arrived and before anything of it was
    // applied.
    QCOMPARE(linesWhenWanted.size(), 1);
    QVERIFY(!linesWhenWanted.first().isEmpty());
    QVERIFY(linesWhenWanted.first().last().startsWith(QStringLiteral("Загрузка обновления лаунчера 1/1")));
    QVERIFY(!linesWhenWanted.first().contains(QStringLiteral("Обновление загружено успешно")));
    QVERIFY(lines().contains(QStringLiteral("Обновление загружено успешно")));
}

// A leftover temporary folder, foreign files and a link in it, changes nothing: the update
// unpacks into a folder of its own, and the link's target stays as it was.
void TestLauncherUpdate::leftoverTemporaryFolder()
{
    OutsideFolder outside;
    QVERIFY(outside.isValid());
    QVERIFY(game->writeFile(kTemp + "/foreign.txt", "foreign"));
    QVERIFY(game->makeSymlink(outside.path(), kTemp + "/lib"));
    first->setArchive(Service::LauncherLog, "5", update());
    makeUpdater(logOf({5}), {first.get()});

    QVERIFY2(run(), qPrintable(lines().join(QLatin1Char('\n'))));

    QCOMPARE(game->readFile("lib/libzel.so"), QByteArray("S1"));
    QVERIFY(!game->exists(kTemp));
    QVERIFY(!game->exists("foreign.txt"));
    QVERIFY(outside.untouched());
}

void TestLauncherUpdate::temporaryFolderALink()
{
    OutsideFolder outside;
    QVERIFY(outside.isValid());
    QVERIFY(game->makeSymlink(outside.path(), kTemp));
    first->setArchive(Service::LauncherLog, "5", update());
    makeUpdater(logOf({5}), {first.get()});

    QVERIFY2(run(), qPrintable(lines().join(QLatin1Char('\n'))));

    QCOMPARE(game->readFile("zel-launcher"), QByteArray("L1"));
    QVERIFY(!game->exists(kTemp));
    QVERIFY(outside.untouched());
}

// A replaced file keeps its mode, never writable by others; a new file is executable only when
// its entry says so.
void TestLauncherUpdate::modes()
{
    QVERIFY(game->writeFile("shared.dat", "D0"));
    QVERIFY(QFile::setPermissions(game->filePath("shared.dat"),
                                  kPlain | QFileDevice::WriteGroup | QFileDevice::WriteOther));
    first->setArchive(Service::LauncherLog, "5",
                      ZipFixture()
                          .add(ZipFixture::file("zel-launcher", "L1").madeOnDos())
                          .add(ZipFixture::file("zel-helper", "H1").withMode(0100755))
                          .add(ZipFixture::file("readme.txt", "R1").withMode(0100666))
                          .add(ZipFixture::file("shared.dat", "D1").withMode(0100777)));
    makeUpdater(logOf({5}), {first.get()});

    QVERIFY2(run(), qPrintable(lines().join(QLatin1Char('\n'))));

    QCOMPARE(modeOf(game->filePath("zel-launcher")), kExecutable);
    QCOMPARE(modeOf(game->filePath("zel-helper")), kExecutable);
    QCOMPARE(modeOf(game->filePath("readme.txt")), kPlain);
    QCOMPARE(modeOf(game->filePath("shared.dat")), kPlain);
}

// A file where the update needs a folder, after other files were replaced: everything goes
// back, no ".old" copy of this update stays, and no success is reported.
void TestLauncherUpdate::copyFailureTakesAllBack()
{
    QVERIFY(game->writeFile("sub", "a file"));
    first->setArchive(Service::LauncherLog, "5", update().addFile("sub/file.txt", "F1"));
    makeUpdater(logOf({5}), {first.get()});
    const Files before = withoutFolder(game->snapshot(), kBackup);

    QVERIFY2(!run(), qPrintable(lines().join(QLatin1Char('\n'))));

    QVERIFY(lines().contains("❌ Ошибка копирования файла: sub/file.txt"));
    QVERIFY(lines().contains("✅ Обновлен: zel-launcher"));
    // The lines that named replaced files are followed by the word that they are back.
    QVERIFY(lines().lastIndexOf(kPutBack) > lines().lastIndexOf(QRegularExpression("✅ Обновлен: .*")));
    QCOMPARE(report->progressFormat(), kBarNotDone);
    const Files after = withoutFolder(game->snapshot(), kBackup);
    QVERIFY2(after == before, qPrintable(describeSnapshotDifference(before, after)));
    QVERIFY(!game->exists(kTemp));
    QVERIFY(!lines().contains(kSuccess));
    QCOMPARE(modeOf(game->filePath("zel-launcher")), kExecutable);
}

namespace {
// The steps of the replacement in the game folder, from the journal's writing to its removal;
// the backup, the extraction and the clean-up of the temporary folder and the archive are not
// among them.
FaultInjector::Filter replacementSteps(const QString &game)
{
    return [game](FileOps::Op, const QString &path) {
        const QString relative = QDir(game).relativeFilePath(path);
        return relative.section('/', 0, 0) != kBackup && relative.section('/', 0, 0) != kTemp
            && !relative.startsWith(QStringLiteral("launcher_update_"));
    };
}
} // namespace

void TestLauncherUpdate::everyReplacementStepFailing_data()
{
    QTest::addColumn<int>("failing");
    // A failed second name for the old file is made up for by a copy of it.
    QTest::addColumn<bool>("madeUpFor");
    init();
    first->setArchive(Service::LauncherLog, "5", update().addFile("plugins/new.so", "N1"));
    makeUpdater(logOf({5}), {first.get()});
    QList<FaultInjector::Operation> steps;
    {
        FaultInjector count;
        count.setFilter(replacementSteps(game->path()));
        QVERIFY(run());
        steps = count.log();
    }
    const QDir gameFolder(game->path());
    cleanup();
    // The journal written; the new folder made; each of the four new copies written beside
    // its file; the three files there linked to their ".old" names; the journal written again,
    // complete; the four copies renamed into place; the journal removed.
    QCOMPARE(steps.size(), 1 + 1 + 4 + 3 + 1 + 4 + 1);
    for (int n = 1; n <= steps.size(); ++n)
        QTest::addRow("%d %s %s", n, FileOps::opName(steps.at(n - 1).op),
                      qPrintable(gameFolder.relativeFilePath(steps.at(n - 1).path)))
            << n << (steps.at(n - 1).op == FileOps::Op::Link);
}

void TestLauncherUpdate::everyReplacementStepFailing()
{
    QFETCH(int, failing);
    QFETCH(bool, madeUpFor);
    first->setArchive(Service::LauncherLog, "5", update().addFile("plugins/new.so", "N1"));
    makeUpdater(logOf({5}), {first.get()});
    const Files before = withoutFolder(game->snapshot(), kBackup);
    FaultInjector faults;
    faults.setFilter(replacementSteps(game->path()));
    faults.failAt(failing);

    QCOMPARE(run(), madeUpFor);

    QCOMPARE(faults.failures(), 1);
    QVERIFY(!game->exists(kTemp));
    QVERIFY(!game->exists(QStringLiteral("launcher_journal.json")));
    if (madeUpFor) {
        for (auto it = kLauncherFiles.cbegin(); it != kLauncherFiles.cend(); ++it)
            QCOMPARE(game->readFile(it.key() + ".old"), it.value());
        QCOMPARE(game->readFile("zel-launcher"), QByteArray("L1"));
        QCOMPARE(game->readFile("plugins/new.so"), QByteArray("N1"));
        QCOMPARE(modeOf(game->filePath("zel-launcher.old")), kExecutable);
        return;
    }
    const Files after = withoutFolder(game->snapshot(), kBackup);
    QVERIFY2(after == before, qPrintable(describeSnapshotDifference(before, after)));
    QVERIFY(!game->exists(kTemp));
    QVERIFY(!lines().contains(kSuccess));
    // Every file a line called updated is back as it was, and the report says so after them.
    const int lastUpdated = lines().lastIndexOf(QRegularExpression("✅ Обновлен: .*"));
    if (lastUpdated >= 0)
        QVERIFY2(lines().indexOf(kPutBack, lastUpdated) > lastUpdated, qPrintable(lines().join('\n')));
    else
        QVERIFY(!lines().contains(kPutBack));
    QCOMPARE(report->progressFormat(), kBarNotDone);
}

// A temporary folder that cannot be removed at the end: the notice names the archive, and the
// update still counts as done.
void TestLauncherUpdate::temporaryFolderStays()
{
    first->setArchive(Service::LauncherLog, "5", update());
    makeUpdater(logOf({5}), {first.get()});
    FaultInjector faults;
    faults.setFilter([temporary = game->filePath(kTemp)](FileOps::Op op, const QString &path) {
        return op == FileOps::Op::RemoveTree && path == temporary;
    });
    faults.failAt(1);

    QVERIFY2(run(), qPrintable(lines().join(QLatin1Char('\n'))));

    QCOMPARE(report->boxes().size(), 1);
    QCOMPARE(report->boxes().at(0).kind, Alert::Information);
    QCOMPARE(report->boxes().at(0).title, QStringLiteral("Системная ошибка"));
    QVERIFY(report->boxes().at(0).text.startsWith("Ошибка удаления временных файлов. Удалите вручную папку "
                                                  "\"tmp_launcher\" и архив launcher_update_5_"));
    QVERIFY(report->boxes().at(0).text.endsWith(".zip"));
    QVERIFY(lines().contains(kSuccess));
    QCOMPARE(game->readFile("zel-launcher"), QByteArray("L1"));
}

void TestLauncherUpdate::cancelDuringBackupScan()
{
    first->setArchive(Service::LauncherLog, "5", update());
    makeUpdater(logOf({5}), {first.get()});
    const Files before = game->snapshot();
    report->onParagraph = [this](Updater::Log log, const ReportDocument::Paragraph &) {
        if (log == Updater::Log::Launcher
            && report->plainText(Updater::Log::Launcher).endsWith("Создание резервной копии"))
            updater->cancelUpdate();
    };

    QVERIFY2(!run(), qPrintable(lines().join(QLatin1Char('\n'))));

    verifyUntouched(before);
    QCOMPARE(lines().last(), QStringLiteral("Создание резервной копии"));
}

namespace {
const QString kArchiveName = QStringLiteral("launcher_update_5_20260101_120000.zip");
const Files kOldLauncher {{"zel-launcher", "L0"}, {"lib/libzel.so", "S0"}, {"translations/ru.qm", "T0"}};
const Files kNewLauncher {
    {"zel-launcher", "L1"}, {"lib/libzel.so", "S1"}, {"translations/ru.qm", "T0"}, {"plugins/new.so", "N1"}};

// The launcher's files as they are now, missing ones left out.
Files launcherFiles(const TestGameFolder &game)
{
    Files files;
    for (const QString &path : kNewLauncher.keys()) {
        if (QFileInfo(game.filePath(path)).isFile())
            files.insert(path, game.readFile(path));
    }
    return files;
}
} // namespace

// Killed before each file operation of the replacement: the launcher's executable is there
// after every kill, and the next start, whichever launcher it is, leaves the launcher wholly
// old or wholly new, with none of the update's own files left.
void TestLauncherUpdate::killedAtEveryFileOperation()
{
    const QByteArray bytes = update().addFile("plugins/new.so", "N1").toBytes();
    const auto runChild = [](const QString &folder, int killAt, QProcess &child) {
        child.start(QStringLiteral(ZEL_UPDATE_CRASH_CHILD),
                    {QStringLiteral("launcher"), folder, kArchiveName, QString::number(killAt)});
        return child.waitForFinished(60000);
    };

    QStringList operations;
    {
        QVERIFY(game->writeFile(kArchiveName, bytes));
        QProcess child;
        QVERIFY(runChild(game->path(), 0, child));
        QCOMPARE(child.exitCode(), 0);
        operations = QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(launcherFiles(*game), kNewLauncher);
    }
    QVERIFY(operations.size() > 15);

    int old = 0;
    int updated = 0;
    for (int killAt = 1; killAt <= operations.size(); ++killAt) {
        const QString row = QStringLiteral("killed before %1: %2").arg(killAt).arg(operations.at(killAt - 1));
        cleanup();
        init();
        QVERIFY(game->writeFile(kArchiveName, bytes));
        QProcess child;
        QVERIFY(runChild(game->path(), killAt, child));
        QVERIFY2(child.exitStatus() == QProcess::CrashExit, qPrintable(row));
        const QFileInfo executable(game->filePath("zel-launcher"));
        QVERIFY2(executable.isFile() && !executable.isSymLink(), qPrintable(row));
        QVERIFY2(modeOf(executable.filePath()) == kExecutable, qPrintable(row));

        const QStringList problems = StartupRecovery::run(game->path(), game->filePath("zel-launcher"));
        QVERIFY2(problems.isEmpty(), qPrintable(row + "\n" + problems.join('\n')));
        const Files now = launcherFiles(*game);
        QVERIFY2(now == kOldLauncher || now == kNewLauncher,
                 qPrintable(row + "\n" + describeSnapshotDifference(kOldLauncher, now)));
        (now == kOldLauncher ? old : updated) += 1;
        QCOMPARE(modeOf(game->filePath("zel-launcher")), kExecutable);
        // Nothing of the update is left but the old copies of a finished one and its backup.
        const QStringList left =
            QDir(game->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &name : left) {
            QVERIFY2(!name.endsWith(".zel-new") && name != kTemp && name != kArchiveName
                         && name != QStringLiteral("launcher_journal.json")
                         && name != QStringLiteral("zel-launcher.old"),
                     qPrintable(row + ": " + name));
        }
        for (const QString &path : kOldLauncher.keys()) {
            if (path != QStringLiteral("zel-launcher"))
                QVERIFY2(!game->exists(path + ".old") || now == kNewLauncher, qPrintable(row + ": " + path));
        }
    }
    QVERIFY(old > 0);
    QVERIFY(updated > 0);
}

// An update cut short before its copies were complete is undone by the next update before
// it begins, when no start came in between.
void TestLauncherUpdate::interruptedUpdateSettledBeforeTheNext()
{
    first->setArchive(Service::LauncherLog, "5", update().addFile("plugins/new.so", "N1"));
    makeUpdater(logOf({5}), {first.get()});
    {
        // Every file operation from the third new copy on fails, as if the process had died
        // right there: the copies counted until then, everything from then on.
        bool dead = false;
        FaultInjector faults;
        faults.setFilter([&dead](FileOps::Op op, const QString &path) {
            return dead || (op == FileOps::Op::Copy && path.endsWith(".zel-new"));
        });
        faults.callAt(3, [&dead] { dead = true; });
        faults.failFrom(3);
        QVERIFY(!run());
    }
    QVERIFY(game->exists("launcher_journal.json"));
    QVERIFY(game->exists("zel-launcher.zel-new"));
    // The run that died could not clear its temporary files either, and said so.
    const int boxes = report->boxes().size();

    QVERIFY2(run(), qPrintable(lines().join('\n')));
    QCOMPARE(launcherFiles(*game), kNewLauncher);
    QVERIFY(!game->exists("launcher_journal.json"));
    QVERIFY(!game->exists("zel-launcher.zel-new"));
    QCOMPARE(report->boxes().size(), boxes);
    QCOMPARE(game->readFile("zel-launcher.old"), QByteArray("L0"));
}

void TestLauncherUpdate::links_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("folder"); // a link to the outside folder, else to its file

    QTest::newRow("a linked launcher folder") << "lib" << true;
    QTest::newRow("a linked launcher file") << "translations/ru.qm" << false;
    QTest::newRow("the linked executable") << "zel-launcher" << false;
}

// A link on a path of the update stops it before any change, naming the path; nothing outside
// the launcher's folder is read or written.
void TestLauncherUpdate::links()
{
    QFETCH(QString, link);
    QFETCH(bool, folder);

    OutsideFolder outside;
    QVERIFY(outside.isValid());
    // In place of what the launcher has there.
    QVERIFY(QFileInfo(game->filePath(link)).isDir() ? QDir(game->filePath(link)).removeRecursively()
                                                    : QFile::remove(game->filePath(link)));
    QVERIFY(game->makeSymlink(folder ? outside.path() : outside.path() + "/player.txt", link));
    first->setArchive(Service::LauncherLog, "5",
                      update().addFile("lib/player.txt", "overwritten").addFile("player.txt", "new"));
    makeUpdater(logOf({5}), {first.get()});
    const Files before = game->snapshot();

    QVERIFY2(!run(), qPrintable(lines().join('\n')));

    QVERIFY(lines().contains(QStringLiteral("Путь занят ссылкой или папкой: ") + link));
    QVERIFY(outside.untouched());
    const Files after = game->snapshot();
    QVERIFY2(after == before, qPrintable(describeSnapshotDifference(before, after)));
    QVERIFY(!lines().contains(kSuccess));
}

QTEST_MAIN(TestLauncherUpdate)
#include "tst_launcherupdate.moc"
