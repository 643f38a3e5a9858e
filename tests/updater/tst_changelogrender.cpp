#include "updater/updater.h"

#include "tests/support/currentdir.h"
#include "tests/support/fakeupdateservice.h"
#include "tests/support/gamefolder.h"
#include "tests/support/updatertestpeer.h"

#include <QProgressBar>
#include <QTextEdit>
#include <QtTest>

#include <memory>

using Peer = UpdaterTestPeer;
using Service = FakeUpdateService;
using Version = Updater::s_game_version;

namespace {
Version version(int major, int minor, int path, int fix, const QString &date = QString())
{
    Version result;
    result.major = major;
    result.minor = minor;
    result.path = path;
    result.fix = fix;
    result.date = date;
    return result;
}

bool sameVersion(const Version &a, const Version &b)
{
    return a.major == b.major && a.minor == b.minor && a.path == b.path && a.fix == b.fix && a.date == b.date;
}
} // namespace

Q_DECLARE_METATYPE(Version)

class TestChangeLogRender : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void versionText_data();
    void versionText();
    void currentVersions();
    void nullViewKeepsThePrevious();
    void nullBarKeepsThePrevious();

private:
    std::unique_ptr<TestGameFolder> game;
    std::unique_ptr<CurrentDir> inGame;
};

void TestChangeLogRender::init()
{
    qunsetenv("ZEL_TEST_UPDATER_URL");
    Updater::err_cnt = 0;
    game = std::make_unique<TestGameFolder>();
    QVERIFY(game->isValid());
    inGame = std::make_unique<CurrentDir>(game->path());
}

void TestChangeLogRender::cleanup()
{
    inGame.reset();
    game.reset();
}

void TestChangeLogRender::versionText_data()
{
    QTest::addColumn<Version>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("launcher") << version(1, 5, 5, 1, "11.10.2026") << "v1.5.5.1 (11.10.2026)\n";
    QTest::newRow("zeros, no date") << Version() << "v0.0.0.0 ()\n";
    QTest::newRow("many digits") << version(10, 20, 300, 4000, "d") << "v10.20.300.4000 (d)\n";
}

void TestChangeLogRender::versionText()
{
    QFETCH(Version, value);
    QFETCH(QString, text);
    QCOMPARE(value.text(), text);
}

// The main window hands over the installed versions; the status lines show them, and
// nothing is rendered or decided until a log is.
void TestChangeLogRender::currentVersions()
{
    Updater updater;
    QTextEdit gameView;
    QTextEdit launcherView;
    QVERIFY(updater.setGameTextWidget(&gameView));
    QVERIFY(updater.setLaunchTextWidget(&launcherView));
    updater.setCurVersionFix(version(1, 0, 0, 5, "01.02.2026"));
    updater.setCurVersionLaunch(version(1, 5, 5, 1, "11.10.2026"));

    QCOMPARE(Peer::gameVersionText(updater), QStringLiteral("v1.0.0.5 (01.02.2026)\n"));
    QCOMPARE(Peer::launcherVersionText(updater), QStringLiteral("v1.5.5.1 (11.10.2026)\n"));
    QCOMPARE(gameView.toPlainText(), QString());
    QCOMPARE(launcherView.toPlainText(), QString());
    QVERIFY(!updater.isFixUpdateAviable());
    QVERIFY(!updater.isLaunchUpdateAviable());
    QVERIFY(sameVersion(updater.getLastVersionFix(), Version()));
    QVERIFY(sameVersion(updater.getLastVersionLaunch(), Version()));
}

// A view set once stays when null is handed over later: the failure lines still land in it.
void TestChangeLogRender::nullViewKeepsThePrevious()
{
    Service service;
    QVERIFY(service.listen());
    service.setFault(Service::GameChangeLog, Service::status(500));
    service.setFault(Service::LauncherChangeLog, Service::status(500));
    Updater updater;
    updater.setServerBases({service.baseUrl()});
    QTextEdit gameView;
    QTextEdit launcherView;
    QVERIFY(updater.setGameTextWidget(&gameView));
    QVERIFY(updater.setLaunchTextWidget(&launcherView));
    QVERIFY(!updater.setGameTextWidget(nullptr));
    QVERIFY(!updater.setLaunchTextWidget(nullptr));

    QVERIFY(Peer::awaitRequest(updater, 3, updater.requestUrls(3).first()));
    QVERIFY(Peer::awaitRequest(updater, 4, updater.requestUrls(4).first()));
    QCOMPARE(gameView.toPlainText(), QStringLiteral("Текущая версия: "));
    QCOMPARE(launcherView.toPlainText(), QStringLiteral("Текущая версия: "));
}

// The bar set once stays when null is handed over later: it shows the download's progress
// and the connection error.
void TestChangeLogRender::nullBarKeepsThePrevious()
{
    Service service;
    QVERIFY(service.listen());
    service.setNumberBody(Service::GameLog, QByteArray(4000, '7'));
    service.setFault(Service::GameChangeLog, Service::status(500));
    Updater updater;
    updater.setServerBases({service.baseUrl()});
    QProgressBar bar;
    bar.setRange(0, 100);
    bar.setValue(0);
    QVERIFY(updater.setGameProgressWidget(&bar));
    QVERIFY(!updater.setGameProgressWidget(nullptr));

    QVERIFY(Peer::awaitRequest(updater, 1, updater.requestUrls(1).first()));
    QCOMPARE(bar.maximum(), 4000);
    QCOMPARE(bar.value(), 4000);

    QVERIFY(Peer::awaitRequest(updater, 3, updater.requestUrls(3).first()));
    QCOMPARE(bar.format(), QStringLiteral("Ошибка подключения"));
    QCOMPARE(bar.value(), 1);
    QCOMPARE(bar.maximum(), 1);
}

QTEST_MAIN(TestChangeLogRender)
#include "tst_changelogrender.moc"
