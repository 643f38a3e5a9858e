// A window constructed in a game folder first settles what a killed game patch or launcher
// update left there, before the mod engine or any update reads the folder, then removes the
// leftovers of killed runs: only names the program itself makes.

#include "app/mainwindow.h"
#include "mods/mods.h"
#include "tests/support/mainwindowfixture.h"
#include "tests/support/mainwindowtestpeer.h"
#include "tests/support/zipfixture.h"

#include <QProcess>
#include <QtTest>

namespace {
using Peer = MainWindowTestPeer;
using Files = QMap<QString, QByteArray>;

const QString kPatchArchive = QStringLiteral(".zel-mods/downloads/fix_update_0_20260101_120000.zip");
const QString kLauncherArchive = QStringLiteral("launcher_update_5_20260101_120000.zip");

QByteArray headerOf(int fix)
{
    return MainWindowFixture::versionHeader().replace("VERSION_FIX 5",
                                                      "VERSION_FIX " + QByteArray::number(fix));
}

// The game at 1.0.0.5 with the launcher's files, and the archives of a patch to 1.0.0.6 and
// of a launcher update.
bool prepare(const TestGameFolder &game)
{
    const QByteArray patch = ZipFixture()
                                 .addFile("Program/a.txt", "A1")
                                 .addFile("Program/b.txt", "B1")
                                 .addFile("Program/_mod_on_off.h", headerOf(6))
                                 .toBytes();
    const QByteArray launcher =
        ZipFixture().addFile("zel-launcher", "L1").addFile("lib/libzel.so", "S1").toBytes();
    return game.writeFile(QStringLiteral("Program/_mod_on_off.h"), headerOf(5))
        && game.writeFile(QStringLiteral("Program/a.txt"), "A0") && game.writeFile("zel-launcher", "L0")
        && game.writeFile("lib/libzel.so", "S0") && game.writeFile(kPatchArchive, patch)
        && game.writeFile(kLauncherArchive, launcher);
}

// Runs the update of that kind in the folder, killed before the operation that reads `op`
// (n = 0: to the end); the operations it made or would have made.
QStringList runKilled(const TestGameFolder &game, const QString &kind, int killAt)
{
    QProcess child;
    child.start(QStringLiteral(ZEL_UPDATE_CRASH_CHILD),
                {kind, game.path(), kind == QLatin1String("patch") ? kPatchArchive : kLauncherArchive,
                 QString::number(killAt)});
    if (!child.waitForFinished(60000))
        return {};
    return QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}
} // namespace

class TestStartupRecovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void interruptedUpdates_data();
    void interruptedUpdates();
    void leftovers();
    void unsettledUpdateTold();
};

void TestStartupRecovery::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestStartupRecovery::interruptedUpdates_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("killedBefore");
    QTest::addColumn<Files>("expected");
    QTest::addColumn<QString>("gameVersion"); // as the mod engine is told it

    const Files oldGame {{"Program/a.txt", "A0"}, {"Program/_mod_on_off.h", headerOf(5)}};
    const Files newGame {
        {"Program/a.txt", "A1"}, {"Program/b.txt", "B1"}, {"Program/_mod_on_off.h", headerOf(6)}};
    const Files oldLauncher {{"zel-launcher", "L0"}, {"lib/libzel.so", "S0"}};
    const Files newLauncher {{"zel-launcher", "L1"}, {"lib/libzel.so", "S1"}};

    QTest::newRow("a game patch killed between two files") << "patch"
                                                           << "copy Program/b.txt" << oldGame << "1.0.0.5";
    QTest::newRow("a game patch killed with every file in")
        << "patch"
        << "remove patch_journal.json" << newGame << "1.0.0.6";
    QTest::newRow("a launcher update killed while writing its copies")
        << "launcher"
        << "link lib/libzel.so.old" << oldLauncher << "1.0.0.5";
    QTest::newRow("a launcher update killed between two renames")
        << "launcher"
        << "rename lib/libzel.so" << newLauncher << "1.0.0.5";
}

void TestStartupRecovery::interruptedUpdates()
{
    QFETCH(QString, kind);
    QFETCH(QString, killedBefore);
    QFETCH(Files, expected);
    QFETCH(QString, gameVersion);

    int killAt = 0;
    {
        TestGameFolder dry;
        QVERIFY(prepare(dry));
        killAt = runKilled(dry, kind, 0).indexOf(killedBefore) + 1;
    }
    QVERIFY2(killAt > 0, qPrintable(killedBefore));

    MainWindowFixture world;
    QVERIFY(prepare(world.game));
    runKilled(world.game, kind, killAt);
    QVERIFY(world.game.exists(kind == QLatin1String("patch") ? QStringLiteral("patch_journal.json")
                                                             : QStringLiteral("launcher_journal.json")));

    MainWindow &window = world.start();

    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(world.game.readFile(it.key()), it.value());
    if (!expected.contains(QStringLiteral("Program/b.txt")) && kind == QLatin1String("patch"))
        QVERIFY(!world.game.exists(QStringLiteral("Program/b.txt")));
    for (const char *journal : {"patch_journal.json", "launcher_journal.json"})
        QVERIFY(!world.game.exists(QLatin1String(journal)));
    QCOMPARE(Peer::mods(window)->localGameVersion(), gameVersion);
    QVERIFY(Peer::mods(window)->isStateValid());
    QVERIFY(world.messages.shown().isEmpty());
}

// What runs killed midway left goes at the next start: only the names the updater and the
// save files make, nowhere but where they make them.
void TestStartupRecovery::leftovers()
{
    MainWindowFixture world;
    const QStringList removed {
        ".zel-mods/downloads/fix_update_0_20260101_120000.zip",
        ".zel-mods/downloads/fix_update_12_20261231_235959.zip",
        ".zel-mods/downloads/inspect-AbCdEf/Program/a.txt",
        "launcher_update_5_20260101_120000.zip",
        "tmp_launcher/zel-launcher",
        "tmp_fix/Program/a.txt",
        "Program/_mod_on_off.h.QWERTY",
        "engine.ini.AbCdEf",
        "RESOURCE/INI/texts/language.ini.Qwerty",
        "game_cl.aBcDeF",
    };
    const QStringList kept {
        ".zel-mods/downloads/fix_update_notes.zip",
        ".zel-mods/downloads/inspect-a1b2c3/x.txt",
        ".zel-mods/downloads/fix.zip",
        "launcher_update.zip",
        "launcher_update_5_readme.zip",
        "tmp_launcher.txt",
        "Program/a.txt.QWERTY",
        "engine.ini.bak",
        "engine.ini.AbCdEfG",
        "RESOURCE/INI/ships.ini.QWERTY",
    };
    for (const QString &path : removed + kept)
        QVERIFY(world.game.writeFile(path, "left\n"));

    world.start();

    for (const QString &path : removed)
        QVERIFY2(!world.game.exists(path), qPrintable(path));
    for (const char *folder : {".zel-mods/downloads/inspect-AbCdEf", "tmp_launcher", "tmp_fix"})
        QVERIFY2(!world.game.exists(QLatin1String(folder)), folder);
    for (const QString &path : kept)
        QCOMPARE(world.game.readFile(path), QByteArray("left\n"));
    QVERIFY(world.game.exists(QStringLiteral("engine.ini")));
    QVERIFY(world.messages.shown().isEmpty());
}

// A journal that cannot be settled is kept for a later start, and the player is told why.
void TestStartupRecovery::unsettledUpdateTold()
{
    MainWindowFixture world;
    QVERIFY(world.game.writeFile(QStringLiteral("patch_journal.json"), "{\"files\": \"not a list\"}"));
    world.messages.click(QMessageBox::Ok);

    world.start();

    QCOMPARE(world.messages.shown().size(), 1);
    QCOMPARE(world.messages.shown().at(0).icon, QMessageBox::Critical);
    QCOMPARE(world.messages.shown().at(0).title, QStringLiteral("Прерванное обновление"));
    QCOMPARE(world.messages.shown().at(0).text, QStringLiteral("Повреждён журнал обновления игры"));
    QVERIFY(world.game.exists(QStringLiteral("patch_journal.json")));
}

QTEST_MAIN(TestStartupRecovery)
#include "tst_startuprecovery.moc"
