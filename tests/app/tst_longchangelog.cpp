// A change log as long as the update service's cap allows, in the real main window: the event
// loop never stalls for long while the log is read and rendered, the start-up gate opens with
// the log in and long before its deadline, the process's memory stays bounded, and the view
// shows the newest entries with a closing line that counts the older ones.

#include "app/mainwindow.h"
#include "app/startupgate.h"
#include "core/servicelimits.h"
#include "tests/support/eventwait.h"
#include "tests/support/mainwindowfixture.h"
#include "tests/support/mainwindowtestpeer.h"
#include "tests/support/processmemory.h"
#include "tests/support/timebounds.h"
#include "updater/updater.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

namespace {

using Peer = MainWindowTestPeer;

// The longest the event loop went without running a timer that wants to run every 5 ms.
class StallMeter
{
public:
    StallMeter()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { longest = qMax(longest, clock.restart()); });
        timer.start(5);
        clock.start();
    }
    qint64 longestStall() const { return longest; }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 longest = 0;
};

// `count` entries under the keys 1 to count, each `entry` with %1 for its number. The newest
// is the installed game 1.0.0.5 when `entry` names its version.
QByteArray changeLog(int count, const QByteArray &entry)
{
    QByteArray document;
    document.reserve(int(ServiceLimits::kUpdateDocument));
    document.append('{');
    for (int key = 1; key <= count; ++key) {
        if (key > 1)
            document.append(',');
        const QByteArray number = QByteArray::number(key);
        document.append('"').append(number).append("\":").append(QByteArray(entry).replace("%1", number));
    }
    document.append('}');
    return document;
}

// An entry as the service writes one: version, date, both texts.
const QByteArray kFullEntry =
    "{\"version\":{\"major\":1,\"minor\":0,\"path\":0,\"fix\":5,\"version_str\":\"v%1\"},"
    "\"date\":\"01.01.2026\",\"text\":\"Запись %1\",\"text_en\":\"Entry %1\"}";
// The shortest an entry can be: a million of them fit the cap.
const QByteArray kEmptyEntry = "{}";

} // namespace

class TestLongChangeLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void longLog_data();
    void longLog();
};

void TestLongChangeLog::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestLongChangeLog::longLog_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("cached"); // the log is in game_cl, and the service's number agrees

    QTest::newRow("100,000 entries from the service") << 100000 << kFullEntry << false;
    QTest::newRow("100,000 entries from the cache") << 100000 << kFullEntry << true;
    QTest::newRow("1,000,000 entries from the service") << 1000000 << kEmptyEntry << false;
    QTest::newRow("1,000,000 entries from the cache") << 1000000 << kEmptyEntry << true;
}

void TestLongChangeLog::longLog()
{
    QFETCH(int, count);
    QFETCH(QByteArray, entry);
    QFETCH(bool, cached);

    MainWindowFixture world;
    {
        const QByteArray log = changeLog(count, entry);
        QVERIFY2(log.size() <= ServiceLimits::kUpdateDocument, qPrintable(QString::number(log.size())));
        world.updates.setChangeLogBody(FakeUpdateService::GameLog, log);
        // Said outright: the service would read the whole log again for every number.
        world.updates.setNumberBody(FakeUpdateService::GameLog, QByteArray::number(count));
        // The launcher's log cached as well: a changed one would fetch both documents.
        if (cached)
            QVERIFY(world.game.writeFile(QStringLiteral("game_cl"), log)
                    && world.game.writeFile(QStringLiteral("launcher_cl"),
                                            world.updates.changeLogBody(FakeUpdateService::LauncherLog)));
    }
    QVERIFY(ProcessMemory::resetPeak());
    const qint64 baseKiB = ProcessMemory::residentKiB();

    QElapsedTimer sinceStart;
    sinceStart.start();
    MainWindow &window = world.start();
    window.show();
    const StartupGate &gate = Peer::startupGate(window);
    qint64 openedAfter = -1;
    bool logsInAtOpening = false;
    QObject::connect(&gate, &StartupGate::opened, &window, [&] {
        openedAfter = sinceStart.elapsed();
        logsInAtOpening = !gate.waitingForChangeLogs();
    });
    StallMeter stalls;
    window.checkUpdate();
    QVERIFY(waitUntil([&] { return openedAfter >= 0; }, ServiceLimits::kStartupGateDeadline));
    const qint64 longestStall = stalls.longestStall();
    const qint64 grownKiB = ProcessMemory::peakResidentKiB() - baseKiB;

    QVERIFY2(longestStall < timeBound(500),
             qPrintable(QStringLiteral("stalled for %1 ms").arg(longestStall)));
    QVERIFY2(openedAfter < ServiceLimits::kStartupGateDeadline,
             qPrintable(QStringLiteral("opened after %1 ms").arg(openedAfter)));
    QVERIFY(logsInAtOpening);
    QVERIFY2(grownKiB < 300 * 1000 * 1000 / 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(grownKiB)));
    QCOMPARE(world.updates.requestCount(FakeUpdateService::GameChangeLog), cached ? 0 : 1);

    // The newest entries, the closing line last, the older entries not there.
    const QTextEdit *view = Peer::gameChangeLogView(window);
    const QStringList lines = view->toPlainText().split(QLatin1Char('\n'));
    const int shown = Updater::kShownChangeLogEntries;
    QCOMPARE(lines.first(), QStringLiteral("zelmora.ru"));
    QCOMPARE(lines.last(), QStringLiteral("Более старые записи не показаны: %1").arg(count - shown));
    if (entry == kFullEntry) {
        QVERIFY(lines.contains(QStringLiteral("v%1").arg(count)));
        QVERIFY(lines.contains(QStringLiteral("Запись %1").arg(count - shown + 1)));
        QVERIFY(!lines.contains(QStringLiteral("Запись %1").arg(count - shown)));
    }
    QCOMPARE(lines.count(QStringLiteral("=====================")), shown);
    QVERIFY(world.messages.shown().isEmpty());
    QCOMPARE(view->verticalScrollBar()->value(), 0);
}

QTEST_MAIN(TestLongChangeLog)
#include "tst_longchangelog.moc"
