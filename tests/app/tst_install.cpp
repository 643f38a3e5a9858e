// cmake --install of the build this test belongs to, into a prefix of its own: the launcher,
// the one program a player runs, lands in bin/ as the build made it, and nothing else with it.

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void installsTheLauncher();
};

void TestInstall::installsTheLauncher()
{
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(ZEL_CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(ZEL_BUILD_FOLDER), QStringLiteral("--prefix"),
                   prefix.path()});
    QVERIFY(install.waitForFinished(120000));
    const QByteArray output = install.readAll();
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0, output.constData());

    QStringList installed;
    QDirIterator it(prefix.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        installed << QDir(prefix.path()).relativeFilePath(it.next());
    QCOMPARE(installed, QStringList {QStringLiteral("bin/zel-launcher")});

    const QFileInfo launcher(prefix.filePath(QStringLiteral("bin/zel-launcher")));
    QVERIFY(launcher.isExecutable());
    QFile built(QStringLiteral(ZEL_LAUNCHER));
    QFile copy(launcher.filePath());
    QVERIFY(built.open(QIODevice::ReadOnly));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QVERIFY(built.size() > 0);
    QVERIFY2(copy.readAll() == built.readAll(), "the installed launcher differs from the built one");
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
