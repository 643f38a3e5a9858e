// Stopping the other instances of the launcher, against real processes: only those running
// the launcher's very file, of the same user, are stopped; SIGKILL follows for one that
// ignores SIGTERM.

#include "app/launcherprocesses.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

// Copies a program to path with its execute bits.
bool copyProgram(const QString &from, const QString &path)
{
    return QDir().mkpath(QFileInfo(path).path()) && QFile::copy(from, path)
        && QFile::setPermissions(path,
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                     | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                     | QFileDevice::ExeOther);
}

// A started program that has said "ready", so it is set up (its signals, its user) before
// anyone looks for it.
std::unique_ptr<QProcess> startReady(const QString &program, const QStringList &arguments = {})
{
    auto process = std::make_unique<QProcess>();
    process->start(program, arguments);
    if (!process->waitForStarted(30000))
        return nullptr;
    while (!process->canReadLine()) {
        if (!process->waitForReadyRead(30000))
            return nullptr;
    }
    return process->readLine().trimmed() == "ready" ? std::move(process) : nullptr;
}

bool endsWithin(QProcess &process, int milliseconds)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(milliseconds);
}

} // namespace

class TestLauncherProcesses : public QObject
{
    Q_OBJECT

private slots:
    void identityOfAFile();
    void onlyTheLaunchersFileOfTheSameUser();
    void unknownIdentityMatchesNothing();
    void ownProcessIsSkipped();
    void recordedIdentity();
};

void TestLauncherProcesses::identityOfAFile()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("zel-launcher"));
    QVERIFY(copyProgram(QStringLiteral(ZEL_LAUNCHER_STANDIN), path));
    QVERIFY(QFile::link(path, folder.filePath(QStringLiteral("link"))));
    QVERIFY(QFile::copy(path, folder.filePath(QStringLiteral("copy"))));

    const LauncherIdentity identity = LauncherIdentity::ofFile(path);
    QVERIFY(identity.isKnown());
    QCOMPARE(identity.path, path);
    // A link leads to the same file, a copy is another one.
    const LauncherIdentity throughLink = LauncherIdentity::ofFile(folder.filePath(QStringLiteral("link")));
    QCOMPARE(throughLink.device, identity.device);
    QCOMPARE(throughLink.inode, identity.inode);
    QVERIFY(LauncherIdentity::ofFile(folder.filePath(QStringLiteral("copy"))).inode != identity.inode);
    // The running file's identity survives a rename.
    QVERIFY(QFile::rename(path, path + QStringLiteral(".old")));
    QCOMPARE(LauncherIdentity::ofFile(path + QStringLiteral(".old")).inode, identity.inode);

    const LauncherIdentity missing = LauncherIdentity::ofFile(path);
    QVERIFY(!missing.isKnown());
    QCOMPARE(missing.path, path);
    QVERIFY(!LauncherIdentity::ofFile(QString()).isKnown());
}

// A runs the launcher's file, A2 a hard link to it under another name, E the same file
// ignoring SIGTERM: all three end. B, a copy with the same name elsewhere, C, an unrelated
// program of the same name, and D, the launcher's file run by another user, stay.
void TestLauncherProcesses::onlyTheLaunchersFileOfTheSameUser()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString launcher = folder.filePath(QStringLiteral("game/zel-launcher"));
    const QString hardLink = folder.filePath(QStringLiteral("game/renamed-launcher"));
    const QString copy = folder.filePath(QStringLiteral("other game/zel-launcher"));
    const QString unrelated = folder.filePath(QStringLiteral("unrelated/zel-launcher"));
    QVERIFY(copyProgram(QStringLiteral(ZEL_LAUNCHER_STANDIN), launcher));
    QVERIFY(::link(QFile::encodeName(launcher).constData(), QFile::encodeName(hardLink).constData()) == 0);
    QVERIFY(copyProgram(QStringLiteral(ZEL_LAUNCHER_STANDIN), copy));
    QVERIFY(copyProgram(QStringLiteral("/bin/sleep"), unrelated));
    const LauncherIdentity identity = LauncherIdentity::ofFile(launcher);
    QVERIFY(identity.isKnown());

    auto a = startReady(launcher);
    auto a2 = startReady(hardLink);
    auto e = startReady(launcher, {QStringLiteral("--ignore-term")});
    auto b = startReady(copy);
    QVERIFY(a && a2 && e && b);
    QProcess c;
    c.start(unrelated, {QStringLiteral("600")});
    QVERIFY(c.waitForStarted(30000));
    std::unique_ptr<QProcess> d;
    if (getuid() == 0) {
        d = startReady(launcher, {QStringLiteral("--user"), QStringLiteral("65534")});
        QVERIFY(d);
    }
    const auto cleanup = qScopeGuard([&] {
        for (QProcess *process : {a.get(), a2.get(), e.get(), b.get(), &c, d.get()}) {
            if (process && process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
        }
    });
    // The self-update renames the running file before the others are stopped.
    QVERIFY(QFile::rename(launcher, launcher + QStringLiteral(".old")));

    QCOMPARE(stopLauncherProcesses(identity, 500), 3);

    for (QProcess *ended : {a.get(), a2.get(), e.get()}) {
        QVERIFY(endsWithin(*ended, 10000));
        QCOMPARE(ended->exitStatus(), QProcess::CrashExit);
    }
    QCOMPARE(e->exitCode(), int(SIGKILL));
    QCOMPARE(a->exitCode(), int(SIGTERM));
    for (QProcess *alive : {b.get(), &c, d.get()}) {
        if (alive)
            QCOMPARE(alive->state(), QProcess::Running);
    }
    if (!d)
        QSKIP("not root: no process of another user to leave alone");
}

void TestLauncherProcesses::unknownIdentityMatchesNothing()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString launcher = folder.filePath(QStringLiteral("zel-launcher"));
    QVERIFY(copyProgram(QStringLiteral(ZEL_LAUNCHER_STANDIN), launcher));
    auto running = startReady(launcher);
    QVERIFY(running);
    const auto cleanup = qScopeGuard([&] {
        running->kill();
        running->waitForFinished(10000);
    });

    // The path names the running file, but without its device and inode nothing is known.
    LauncherIdentity unknown;
    unknown.path = launcher;
    QCOMPARE(stopLauncherProcesses(unknown, 100), 0);
    QCOMPARE(stopLauncherProcesses(LauncherIdentity::ofFile(folder.filePath(QStringLiteral("missing"))), 100),
             0);
    QCOMPARE(running->state(), QProcess::Running);
}

// The process that stops the others is one of them, and survives.
void TestLauncherProcesses::ownProcessIsSkipped()
{
    QCOMPARE(stopLauncherProcesses(LauncherIdentity::ofFile(QStringLiteral("/proc/self/exe")), 100), 0);
}

void TestLauncherProcesses::recordedIdentity()
{
    QVERIFY(!launcherIdentity().isKnown());
    LauncherIdentity identity = LauncherIdentity::ofFile(QStringLiteral("/proc/self/exe"));
    identity.path = QCoreApplication::applicationFilePath();
    setLauncherIdentity(identity);
    QCOMPARE(launcherIdentity().path, QCoreApplication::applicationFilePath());
    QCOMPARE(launcherIdentity().inode,
             LauncherIdentity::ofFile(QCoreApplication::applicationFilePath()).inode);
    setLauncherIdentity(LauncherIdentity());
}

QTEST_GUILESS_MAIN(TestLauncherProcesses)
#include "tst_launcherprocesses.moc"
