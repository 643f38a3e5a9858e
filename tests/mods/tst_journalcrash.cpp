#include "mods/mods.h"
#include "tests/mods/journalfixture.h"
#include "tests/support/gamefolder.h"

#include <QProcess>
#include <QtTest>

using namespace JournalFixture;

namespace {
struct ChildRun
{
    bool crashed = false;
    int exitCode = -1;
    QStringList operations; // "write /path" lines, from a run that was not killed
};

ChildRun runChild(const TestGameFolder &game, const QString &mode, int killAt)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(ZEL_JOURNAL_CRASH_CHILD), {game.path(), mode, QString::number(killAt)});
    ChildRun run;
    if (!child.waitForFinished(60000))
        return run;
    run.crashed = child.exitStatus() == QProcess::CrashExit;
    run.exitCode = child.exitCode();
    run.operations =
        QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

// The folder before the child's operation: pristine for an install (the child stages alpha
// itself), alpha 1 installed for a removal.
bool prepare(const TestGameFolder &game, const QString &mode)
{
    if (!makePristine(game))
        return false;
    return mode != QLatin1String("remove") || installAlphaV1(game);
}

struct Picture
{
    QMap<QString, QByteArray> game;
    QJsonObject mods;
};

Picture pictureOf(const TestGameFolder &game)
{
    return {game.snapshot(), readJson(game, kState).value("mods").toObject()};
}
} // namespace

class TestJournalCrash : public QObject
{
    Q_OBJECT

private slots:
    void killedMidOperation_data();
    void killedMidOperation();
};

void TestJournalCrash::killedMidOperation_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("install") << QStringLiteral("install");
    QTest::newRow("remove") << QStringLiteral("remove");
}

// The child is killed with SIGKILL right before each of its file operations in turn (for a
// copy: its bytes written, the file not yet committed). A new engine on the folder must
// find the game, state.json and the journal consistent: the operation undone while its
// journal was on disk (a removal finished), done once the journal was gone.
void TestJournalCrash::killedMidOperation()
{
    QFETCH(QString, mode);
    const bool removal = mode == QLatin1String("remove");

    TestGameFolder reference;
    QVERIFY(prepare(reference, mode));
    const Picture before = pictureOf(reference);
    const ChildRun full = runChild(reference, mode, 0);
    QCOMPARE(full.crashed, false);
    QCOMPARE(full.exitCode, 0);
    const Picture after = pictureOf(reference);
    QVERIFY(after.game != before.game);
    QCOMPARE(after.mods.contains("alpha"), !removal);
    QVERIFY(!reference.exists(kJournal));

    const QString journalPath = reference.filePath(kJournal);
    const int journalWritten = full.operations.indexOf(QStringLiteral("write ") + journalPath) + 1;
    const int journalDeleted = full.operations.lastIndexOf(QStringLiteral("remove ") + journalPath) + 1;
    QVERIFY2(journalWritten > 0 && journalDeleted > journalWritten, qPrintable(full.operations.join('\n')));

    for (int killAt = 1; killAt <= full.operations.size(); ++killAt) {
        const QString at = QStringLiteral("killed before %1").arg(full.operations.at(killAt - 1));
        TestGameFolder game;
        QVERIFY(prepare(game, mode));
        const ChildRun run = runChild(game, mode, killAt);
        QVERIFY2(run.crashed, qPrintable(at));

        Mods mods(catalogUrl(), game.path());
        QVERIFY2(mods.isStateValid(), qPrintable(at + QStringLiteral(": ") + mods.stateError()));
        QVERIFY2(!game.exists(kJournal), qPrintable(at));
        const bool journalOnDisk = killAt > journalWritten && killAt <= journalDeleted;
        const bool done = killAt > journalDeleted || (removal && journalOnDisk);
        const Picture expected = done ? after : before;
        const Picture now = pictureOf(game);
        QVERIFY2(now.game == expected.game,
                 qPrintable(at + QLatin1Char('\n') + describeSnapshotDifference(expected.game, now.game)));
        QVERIFY2(now.mods == expected.mods, qPrintable(at));
    }
}

QTEST_GUILESS_MAIN(TestJournalCrash)
#include "tst_journalcrash.moc"
