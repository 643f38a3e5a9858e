#include "updater/updater.h"

#include "tests/support/fakeupdateservice.h"
#include "tests/support/gamefolder.h"
#include "tests/support/privatemounts.h"
#include "tests/support/reportrecorder.h"
#include "tests/support/updatertestpeer.h"
#include "tests/support/zipfixture.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Peer = UpdaterTestPeer;
using Service = FakeUpdateService;

namespace {
constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kDiskSize = 96 * kMiB;

const QByteArray kLog = Service::document(
    {FakeChangeLogEntry(11).version(1, 0, 0, 6).date("06.01.2026").archiveName("fix11.zip")});

// Bytes that no compressor shrinks: an archive as large as what it unpacks to.
QByteArray randomBytes(qint64 size)
{
    QByteArray bytes(int(size), Qt::Uninitialized);
    QRandomGenerator generator(20261218);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), int(size / 4));
    return bytes;
}

QStringList gameLines(const ReportRecorder &report)
{
    return report.lines(Updater::Log::Game);
}
} // namespace

// A game patch on a small disk: the free-space check asks for what the patch takes (its
// unpacked files, the backup of the files it replaces, the new copies, a small margin), so a
// small patch goes in where there is room, and one that does not fit is refused before any
// game file changes, with both sizes named. The disk is a tmpfs of 96 MiB in a mount
// namespace of the test's own.
class TestSmallDisk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void smallPatchInstalls();
    void patchPastTheFreeSpaceIsRefused();

private:
    bool runUpdate();

    QTemporaryDir mountPoint;
    bool mounted = false;
    std::unique_ptr<TestGameFolder> game;
    std::unique_ptr<Service> service;
    std::unique_ptr<Updater> updater;
    std::unique_ptr<ReportRecorder> report;
};

void TestSmallDisk::initTestCase()
{
    QVERIFY(mountPoint.isValid());
    QString why;
    if (!PrivateMounts::enter(&why))
        QSKIP(qPrintable(why));
}

void TestSmallDisk::init()
{
    qunsetenv("ZEL_TEST_UPDATER_URL");
    QString why;
    if (!PrivateMounts::mountTmpfs(mountPoint.path(), kDiskSize, &why))
        QSKIP(qPrintable(why));
    mounted = true;
    game = std::make_unique<TestGameFolder>(mountPoint.path());
    QVERIFY(game->isValid());
    QCOMPARE(QStorageInfo(game->path()).bytesTotal(), kDiskSize);
    service = std::make_unique<Service>();
    QVERIFY(service->listen());
    service->setChangeLogBody(Service::GameLog, kLog);
}

void TestSmallDisk::cleanup()
{
    report.reset();
    updater.reset();
    service.reset();
    game.reset();
    if (mounted)
        QVERIFY(PrivateMounts::unmount(mountPoint.path()));
    mounted = false;
}

bool TestSmallDisk::runUpdate()
{
    updater = std::make_unique<Updater>(game->path());
    report = std::make_unique<ReportRecorder>(*updater);
    report->setShowsLog(Updater::Log::Launcher, false);
    updater->setServerBases({service->baseUrl()});
    updater->setCurVersionFix(Peer::version(1, 0, 0, 5, "05.01.2026"));
    Peer::gameChangeLog(*updater) = kLog;
    return updater->startUpdateFixProcess();
}

// A 1 MiB patch that replaces a game file, with 64 MiB of the disk free.
void TestSmallDisk::smallPatchInstalls()
{
    QVERIFY(game->writeFile("RESOURCE/filler.bin", QByteArray(int(32 * kMiB), 'f')));
    QVERIFY(game->writeFile("Program/a.bin", randomBytes(kMiB / 2)));
    const qint64 free = QStorageInfo(game->path()).bytesAvailable();
    QVERIFY2(free <= 64 * kMiB && free > 60 * kMiB, qPrintable(QString::number(free)));
    const QByteArray patched = randomBytes(kMiB);
    service->setArchive(
        Service::GameLog, "11",
        ZipFixture().add(ZipFixture::file("Program/a.bin", patched).withMethod(ZipFixture::Stored)));

    QVERIFY2(runUpdate(), qPrintable(gameLines(*report).join('\n')));
    QCOMPARE(game->readFile("Program/a.bin"), patched);
    QVERIFY(gameLines(*report).join('\n').contains(
        QStringLiteral("✅ Процесс обновления игры завершен. Версия: v1.0.0.6")));
}

// A patch that replaces a 40 MiB file and adds 20 MiB on a disk with less than 56 MiB free:
// refused with the space line naming what it needs and what is free, every game file as it
// was, and nothing of it left on the disk.
void TestSmallDisk::patchPastTheFreeSpaceIsRefused()
{
    QVERIFY(game->writeFile("RESOURCE/big.bin", QByteArray(int(40 * kMiB), 'o')));
    const QMap<QString, QByteArray> before = game->snapshot();
    ZipFixture patch;
    ZipFixture::Entry replaced = ZipFixture::file("RESOURCE/big.bin", QByteArray(int(kMiB), 'n'));
    replaced.repeat = 40;
    ZipFixture::Entry added = ZipFixture::file("RESOURCE/more.bin", QByteArray(int(kMiB), 'm'));
    added.repeat = 20;
    service->setArchive(Service::GameLog, "11", patch.add(replaced).add(added));

    QVERIFY(!runUpdate());

    // Needs 60 MiB unpacked, 40 MiB of backup, 20 MiB of new copies and the margin.
    const QRegularExpression spaceLine(QStringLiteral(
        "^На диске с игрой не хватает места: обновлению нужно (\\d+) МиБ, свободно (\\d+) МиБ$"));
    const QStringList lines = gameLines(*report);
    const QStringList refusals = lines.filter(spaceLine);
    QVERIFY2(refusals.size() == 1, qPrintable(lines.join('\n')));
    const QRegularExpressionMatch match = spaceLine.match(refusals.first());
    QCOMPARE(match.captured(1).toLongLong(), 60 + 40 + 20 + 32);
    QVERIFY2(match.captured(2).toLongLong() < 56, qPrintable(refusals.first()));
    QVERIFY(lines.contains(
        QStringLiteral("⚠️ Не удалось получить и проверить патч 11")));
    QCOMPARE(game->snapshot(), before);
    QVERIFY(!game->exists("tmp_fix"));
    QVERIFY(!game->exists("backup_prev_path"));
    QVERIFY(game->snapshotOf(".zel-mods/downloads").isEmpty());
}

QTEST_MAIN(TestSmallDisk)
#include "tst_smalldisk.moc"
