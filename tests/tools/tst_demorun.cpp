// The demo as the run command starts it: the demo services, a fresh sample game, and the
// launcher itself in that folder, pointed at the services by the environment alone.

#include "tests/support/eventwait.h"
#include "tools/samplegame.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Ends a program that is still running: first asked, then killed.
void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

} // namespace

class TestDemoRun : public QObject
{
    Q_OBJECT

private slots:
    void launcherAsksTheDemoServices();
};

void TestDemoRun::launcherAsksTheDemoServices()
{
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString game = temporary.filePath(QStringLiteral("sample game"));

    QProcess maker;
    maker.start(QStringLiteral(ZEL_DEMO_SERVICES), {QStringLiteral("--make-game"), game});
    QVERIFY(maker.waitForFinished(60000));
    QCOMPARE(maker.exitCode(), 0);
    const QByteArray launcherSettings = readAll(QDir(game).filePath(QStringLiteral("launcher.ini")));

    QProcess services;
    const QString portFile = temporary.filePath(QStringLiteral("port"));
    services.start(QStringLiteral(ZEL_DEMO_SERVICES), {QStringLiteral("--port-file"), portFile});
    const auto stopServices = qScopeGuard([&] { stop(services); });
    QVERIFY(waitUntil([&] { return QFileInfo::exists(portFile); }, 60000));
    // The first two lines are the environment that points the launcher at the services.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (int line = 0; line < 2; ++line) {
        QVERIFY(waitUntil([&] { return services.canReadLine(); }, 10000));
        const QString setting = QString::fromUtf8(services.readLine()).trimmed();
        const int equals = setting.indexOf(QLatin1Char('='));
        QVERIFY2(setting.startsWith(QLatin1String("ZEL_")) && equals > 0, qPrintable(setting));
        environment.insert(setting.left(equals), setting.mid(equals + 1));
    }
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess launcher;
    launcher.setProcessEnvironment(environment);
    launcher.setWorkingDirectory(game);
    launcher.setProcessChannelMode(QProcess::MergedChannels);
    launcher.start(QStringLiteral(ZEL_LAUNCHER), QStringList());
    const auto stopLauncher = qScopeGuard([&] { stop(launcher); });
    QVERIFY2(launcher.waitForStarted(30000), qPrintable(launcher.errorString()));

    // The services log every request with its status; the engine's two requests of the start
    // arrive and are answered.
    QByteArray log;
    const QRegularExpression catalog(QStringLiteral("^GET /mods/api/catalog 200$"),
                                     QRegularExpression::MultilineOption);
    const QRegularExpression updates(QStringLiteral("^(GET|POST) /mods/api/updates\\S* 200$"),
                                     QRegularExpression::MultilineOption);
    // Then the change logs of the update service: both numbers and both documents.
    QList<QRegularExpression> changeLogs;
    for (const char *path : {"gamecljsonnum", "launchcljsonnum", "fixcljson", "launchcljson"})
        changeLogs.append(QRegularExpression(QStringLiteral("^GET /zel/%1 200$").arg(QLatin1String(path)),
                                             QRegularExpression::MultilineOption));
    const bool asked = waitUntil(
        [&] {
            log += services.readAllStandardError();
            const QString text = QString::fromUtf8(log);
            return catalog.match(text).hasMatch() && updates.match(text).hasMatch()
                && std::all_of(
                       changeLogs.cbegin(), changeLogs.cend(),
                       [&](const QRegularExpression &request) { return request.match(text).hasMatch(); });
        },
        60000);
    QVERIFY2(asked, log.constData());
    QVERIFY2(launcher.state() == QProcess::Running, launcher.readAll().constData());

    // The launcher was pointed at the demo by the environment only.
    QCOMPARE(readAll(QDir(game).filePath(QStringLiteral("launcher.ini"))), launcherSettings);
    QCOMPARE(readAll(QDir(game).filePath(QStringLiteral("Program/_mod_on_off.h"))),
             SampleGame::file(QStringLiteral("Program/_mod_on_off.h")));

    stop(launcher);
    stop(services);
    QCOMPARE(launcher.state(), QProcess::NotRunning);
    QCOMPARE(services.state(), QProcess::NotRunning);
}

QTEST_GUILESS_MAIN(TestDemoRun)
#include "tst_demorun.moc"
