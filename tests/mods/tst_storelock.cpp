#include "mods/mods.h"
#include "tests/mods/journalfixture.h"
#include "tests/support/eventwait.h"
#include "tests/support/gamefolder.h"
#include "tests/support/modstestpeer.h"
#include "tests/support/zipfixture.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace JournalFixture;

namespace {
const QString kInUse = QStringLiteral("Папка модов используется другим окном лаунчера");

// A second launcher process holding an engine on the folder.
class Holder
{
public:
    explicit Holder(const TestGameFolder &game)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(ZEL_STORE_HOLDER_CHILD), {game.path()});
    }
    ~Holder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }
    // The child's first line: "valid", or the state error of its engine.
    QString firstLine()
    {
        if (!m_process.waitForStarted(30000))
            return QStringLiteral("not started");
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000))
                return QStringLiteral("no answer");
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    bool exit()
    {
        m_process.write("exit\n");
        return m_process.waitForFinished(30000) && m_process.exitStatus() == QProcess::NormalExit
            && m_process.exitCode() == 0;
    }
    bool kill()
    {
        m_process.kill();
        return m_process.waitForFinished(30000) && m_process.exitStatus() == QProcess::CrashExit;
    }

private:
    QProcess m_process;
};

// Alpha 1 and other installed, and the removal of alpha running in the process that holds the
// folder: its journal written, nothing touched yet, and a staged file of another operation.
bool prepareRunningRemoval(const TestGameFolder &game)
{
    const QJsonObject journal {{"operation", "remove"},
                               {"slug", "alpha"},
                               {"files", ModsTestPeer::filesToJson(recordsOf(alphaV1()))}};
    return makePristine(game) && installAlphaV1(game) && writeJson(game, kJournal, journal)
        && game.writeFile(stagedOf(QStringLiteral("beta"), QStringLiteral("Program/b.txt")), "staged beta\n");
}
} // namespace

class TestStoreLock : public QObject
{
    Q_OBJECT

private slots:
    void secondProcessWaits_data();
    void secondProcessWaits();
    void freedStoreIsTakenWithoutACall();
    void secondEngineOfOneProcessWaits();
    void heldStoreShownAsItChanges();
};

void TestStoreLock::secondProcessWaits_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("the first launcher exits") << false;
    QTest::newRow("the first launcher is killed") << true;
}

void TestStoreLock::secondProcessWaits()
{
    QFETCH(bool, killed);
    TestGameFolder game;
    QVERIFY(makePristine(game) && installAlphaV1(game));
    Holder holder(game);
    QCOMPARE(holder.firstLine(), QStringLiteral("valid"));
    // What the first launcher is in the middle of: a removal under its journal.
    QVERIFY(prepareRunningRemoval(game));
    const auto before = game.snapshot(TestGameFolder::Everything);

    Mods mods(catalogUrl(), game.path());
    QVERIFY(!mods.isStateValid());
    QCOMPARE(mods.stateError(), kInUse);
    // What the other launcher has installed is shown, as its state file says.
    QCOMPARE(mods.installedSlugs(), (QStringList {"alpha", "other"}));

    // Every operation refuses with the same message, and nothing on disk changes: no recovery
    // of the other launcher's journal, no cleanup of its staged files.
    QString error;
    QVERIFY(!mods.remove(QStringLiteral("alpha"), &error));
    QCOMPARE(error, kInUse);
    error.clear();
    QVERIFY(!mods.removeSelected({QStringLiteral("alpha")}, &error));
    QCOMPARE(error, kInUse);
    error.clear();
    QVERIFY(!mods.removeAll(&error));
    QCOMPARE(error, kInUse);
    error.clear();
    QVERIFY(!mods.removeAllForRepair(&error));
    QCOMPARE(error, kInUse);
    error.clear();
    const QString archive = game.filePath(QStringLiteral("local.zip"));
    QVERIFY(ZipFixture().addFile("Program/local.txt", "local\n").write(archive));
    QVERIFY(!mods.installLocalArchive(archive, "Local", "Me", "Mine", nullptr, &error));
    QCOMPARE(error, kInUse);
    QSignalSpy finished(&mods, &Mods::operationFinished);
    mods.install(QStringLiteral("gamma"));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(1).toBool(), false);
    QCOMPARE(finished.at(0).at(2).toString(), kInUse);
    QVERIFY(!mods.isStateValid());
    QFile::remove(archive);
    const auto after = game.snapshot(TestGameFolder::Everything);
    QVERIFY2(after == before, qPrintable(describeSnapshotDifference(before, after)));

    QVERIFY(killed ? holder.kill() : holder.exit());

    // The next operation takes the folder over as a start would: the interrupted removal is
    // finished and the leftovers go first, then the operation itself runs.
    QSignalSpy changed(&mods, &Mods::installedChanged);
    error.clear();
    QVERIFY2(mods.remove(QStringLiteral("other"), &error), qPrintable(error));
    QVERIFY(mods.isStateValid());
    QVERIFY(changed.count() >= 2);
    QVERIFY(mods.installedSlugs().isEmpty());
    QVERIFY(!game.exists(kJournal));
    QVERIFY(!game.exists(managedFolder(QStringLiteral("staging"), QStringLiteral("beta"))));
    QCOMPARE(game.readFile(QStringLiteral("Program/orig.txt")), kOriginal);
    QCOMPARE(game.readFile(QStringLiteral("RESOURCE/tex.dds")), kTexture);
    QVERIFY(!game.exists(QStringLiteral("Program/new.txt")));
    QVERIFY(!game.exists(QStringLiteral("Deep")));
    QVERIFY(!game.exists(otherFile().record.path));
    QVERIFY(readJson(game, kState).value("mods").toObject().isEmpty());
}

void TestStoreLock::freedStoreIsTakenWithoutACall()
{
    TestGameFolder game;
    QVERIFY(makePristine(game) && installAlphaV1(game));
    Holder holder(game);
    QCOMPARE(holder.firstLine(), QStringLiteral("valid"));

    Mods mods(catalogUrl(), game.path());
    QCOMPARE(mods.stateError(), kInUse);
    QSignalSpy changed(&mods, &Mods::installedChanged);
    QVERIFY(holder.exit());
    // The windows learn of the store coming free through installedChanged alone.
    QVERIFY(waitUntil([&] { return mods.isStateValid(); }, 30000));
    QCOMPARE(changed.count(), 1);
    QVERIFY(mods.stateError().isEmpty());
    QCOMPARE(mods.installedSlugs(), (QStringList {"alpha", "other"}));
}

void TestStoreLock::secondEngineOfOneProcessWaits()
{
    TestGameFolder game;
    QVERIFY(makePristine(game) && installAlphaV1(game));
    auto first = std::make_unique<Mods>(catalogUrl(), game.path());
    QVERIFY(first->isStateValid());
    Mods second(catalogUrl(), game.path());
    QCOMPARE(second.stateError(), kInUse);
    // The holder itself goes on working.
    QString error;
    QVERIFY2(first->remove(QStringLiteral("other"), &error), qPrintable(error));

    first.reset();
    QVERIFY2(second.remove(QStringLiteral("alpha"), &error), qPrintable(error));
    QVERIFY(second.installedSlugs().isEmpty());
    QCOMPARE(game.readFile(QStringLiteral("Program/orig.txt")), kOriginal);
}

// The engine that waits shows what the holder has installed, and follows it when the holder
// removes a mod, without reading or changing anything else of the store.
void TestStoreLock::heldStoreShownAsItChanges()
{
    TestGameFolder game;
    QVERIFY(makePristine(game) && installAlphaV1(game));
    auto first = std::make_unique<Mods>(catalogUrl(), game.path());
    Mods second(catalogUrl(), game.path());
    QCOMPARE(second.stateError(), kInUse);
    QCOMPARE(second.installedSlugs(), (QStringList {"alpha", "other"}));
    QCOMPARE(second.installedVersion(QStringLiteral("alpha")), first->installedVersion(QStringLiteral("alpha")));

    QSignalSpy changed(&second, &Mods::installedChanged);
    QString error;
    QVERIFY2(first->remove(QStringLiteral("other"), &error), qPrintable(error));
    QVERIFY(waitUntil([&] { return second.installedSlugs() == QStringList {"alpha"}; }, 30000));
    QCOMPARE(changed.count(), 1);
    QVERIFY(!second.isStateValid());

    first.reset();
    QVERIFY(waitUntil([&] { return second.isStateValid(); }, 30000));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(second.installedSlugs(), QStringList {"alpha"});
}

QTEST_GUILESS_MAIN(TestStoreLock)
#include "tst_storelock.moc"
