#include "mods/mods.h"
#include "tests/mods/crashscenarios.h"
#include "tests/support/faultinjector.h"
#include "tests/support/gamefolder.h"
#include "tests/support/modstestpeer.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using namespace CrashScenarios;

namespace {

// What a start must find: the game's files and what state.json says about them. A local
// mod's slug is drawn at random, so it is compared by its form only.
struct Picture
{
    QMap<QString, QByteArray> files;
    QJsonObject state;
};

QJsonObject stateOf(const TestGameFolder &game)
{
    QJsonObject state {
        {"format", 1}, {"mods", QJsonObject()}, {"layers", QJsonObject()}, {"patches", QJsonObject()}};
    if (game.exists(kState))
        state = readJson(game, kState);
    static const QRegularExpression localSlug(QStringLiteral("local_[0-9a-f]{32}"));
    const QString normalized =
        QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact)).replace(localSlug, "local_*");
    return QJsonDocument::fromJson(normalized.toUtf8()).object();
}

Picture pictureOf(const TestGameFolder &game)
{
    // Folders are left out: a start cannot tell which empty folders an interrupted run made.
    return {filesOnly(game.snapshot()), stateOf(game)};
}

QSet<QString> resolutionsOf(const Picture &picture)
{
    QSet<QString> found;
    const QJsonObject layers = picture.state.value("layers").toObject();
    for (const QJsonValue &layer : layers)
        found.insert(layer.toObject().value("resolution").toString());
    return found;
}

// What no start may leave behind: the journal, staged files, snapshots of an update and
// downloaded archives.
QStringList leftovers(const TestGameFolder &game)
{
    QStringList found;
    if (game.exists(kJournal))
        found << kJournal;
    for (const QString &folder :
         {QStringLiteral(".zel-mods/staging"), QStringLiteral(".zel-mods/update-old")}) {
        QDirIterator it(game.filePath(folder),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (it.hasNext())
            found << folder + QLatin1Char('/') + QFileInfo(it.next()).fileName();
    }
    const QStringList downloads =
        QDir(game.filePath(".zel-mods"))
            .entryList({QStringLiteral("download-*")}, QDir::AllEntries | QDir::Hidden);
    for (const QString &name : downloads)
        found << QStringLiteral(".zel-mods/") + name;
    return found;
}

bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir source(from);
    const QDir target(to);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString destination = target.filePath(source.relativeFilePath(path));
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(destination))
                return false;
        } else if (!QDir().mkpath(QFileInfo(destination).absolutePath())
                   || (QFileInfo::exists(destination) && !QFile::remove(destination))
                   || !QFile::copy(path, destination)) {
            return false;
        }
    }
    return true;
}

// A new engine on the folder: empty when it reached the invariant, else what is wrong.
QString recoveryProblems(const TestGameFolder &game, const Picture &expected)
{
    Mods mods(catalogUrl(), game.path());
    if (!mods.isStateValid())
        return QStringLiteral("state invalid: ") + mods.stateError();
    QStringList problems;
    const QStringList left = leftovers(game);
    if (!left.isEmpty())
        problems << QStringLiteral("left behind: ") + left.join(QStringLiteral(", "));
    const Picture now = pictureOf(game);
    if (now.files != expected.files)
        problems << QStringLiteral("game files differ:\n")
                + describeSnapshotDifference(expected.files, now.files);
    if (now.state != expected.state)
        problems << QStringLiteral("state.json differs:\nexpected %1\nfound %2")
                        .arg(QString::fromUtf8(QJsonDocument(expected.state).toJson(QJsonDocument::Compact)),
                             QString::fromUtf8(QJsonDocument(now.state).toJson(QJsonDocument::Compact)));
    // The index a start builds as it reads and recovers is the one the state file gives.
    const QJsonObject stateMods =
        game.exists(kState) ? readJson(game, kState).value("mods").toObject() : QJsonObject();
    if (!ModsTestPeer::indexMatches(mods, stateMods))
        problems << QStringLiteral("the index differs from one rebuilt from state.json");
    // Each mod the state lists can be removed again: its files, backups and stored versions
    // are exactly what its records and layers say.
    for (const QString &slug : mods.installedSlugs()) {
        QString error;
        if (!ModsTestPeer::validateRemoval(mods, slug, &error))
            problems << QStringLiteral("%1 cannot be removed: %2").arg(slug, error);
    }
    return problems.join(QLatin1Char('\n'));
}

struct ChildRun
{
    bool killed = false;
    int exitCode = -1;
    QStringList operations;
};

ChildRun runChild(const QString &game, const QString &resources, const QString &scenario, int killAt)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(ZEL_CRASH_MATRIX_CHILD), {game, resources, scenario, QString::number(killAt)});
    ChildRun run;
    if (!child.waitForFinished(60000))
        return run;
    run.killed = child.exitStatus() == QProcess::CrashExit;
    run.exitCode = child.exitCode();
    run.operations = QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    return run;
}

// One scenario, prepared once: the folder before the operation, which every row copies, and
// the pictures and file operations of a clean run.
struct Prepared
{
    Scenario scenario;
    TestGameFolder folder;
    Picture before;
    Picture after;
    OperationLog log;

    bool journalOnDiskAt(int step) const { return step > log.journalWritten && step <= log.journalCleared; }
};

} // namespace

class TestCrashMatrix : public QObject
{
    Q_OBJECT

public:
    // Runs the named scenarios only; none named: every scenario.
    explicit TestCrashMatrix(const QStringList &selected) : m_selected(selected) {}

private slots:
    void initTestCase();
    void failedStep_data();
    void failedStep();
    void stoppedStep_data();
    void stoppedStep();
    void killedStep_data();
    void killedStep();
    void killedRecovery_data();
    void killedRecovery();

private:
    // One row per file operation of each scenario's clean run.
    void addStepRows() const;
    // The folder a child left that was killed at the step, made once and kept for the rows
    // that start from it; null when the child was not killed there.
    const TestGameFolder *crashedAt(const QString &scenario, int step);
    // Before or after the operation, as the journal rules give it for that folder: a journal
    // still on disk is undone, a removal's finished; without one, the operation happened
    // when its journal was already gone.
    const Picture &expectedAfterCrash(const QString &scenario, int step, const TestGameFolder &crashed) const;
    bool copyOf(const Prepared &prepared, TestGameFolder &game) const
    {
        return copyTree(prepared.folder.path(), game.path());
    }
    const Prepared &prepared(const QString &name) const { return *m_prepared.value(name); }

    QString resources() const { return m_resources->path(); }

    const QStringList m_selected;
    std::unique_ptr<QTemporaryDir> m_resources;
    QStringList m_order;
    QMap<QString, std::shared_ptr<Prepared>> m_prepared;
    QHash<QString, std::shared_ptr<TestGameFolder>> m_crashes;
};

void TestCrashMatrix::initTestCase()
{
    // Every commit of the engine syncs, and the matrix makes thousands of them; on a disk shared
    // with other builds that is most of its time. A kill loses nothing that reached the page
    // cache, so the folders go to a RAM-backed file system where one exists (the children
    // inherit the setting).
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    if (memory.isDir() && memory.isWritable())
        qputenv("TMPDIR", "/dev/shm");
    m_resources = std::make_unique<QTemporaryDir>();
    QVERIFY(m_resources->isValid());
    // CTest runs each scenario as a test of its own: every scenario must have one, and a
    // name given must be a scenario, or the rows of a scenario would go unrun unnoticed.
    QStringList names;
    for (const Scenario &scenario : scenarios(resources()))
        names << scenario.name;
    QCOMPARE(QString::fromUtf8(ZEL_CRASH_SCENARIOS).split(QLatin1Char('|')), names);
    for (const QString &name : m_selected)
        QVERIFY2(names.contains(name), qPrintable(QStringLiteral("no scenario \"%1\"").arg(name)));

    for (const Scenario &scenario : scenarios(resources())) {
        if (!m_selected.isEmpty() && !m_selected.contains(scenario.name))
            continue;
        auto prepared = std::make_shared<Prepared>();
        prepared->scenario = scenario;
        QVERIFY2(prepare(scenario, prepared->folder.path(), resources()), qPrintable(scenario.name));
        prepared->before = pictureOf(prepared->folder);

        // The clean run: what "after" means, and the file operations the rows enumerate.
        TestGameFolder clean;
        QVERIFY(copyOf(*prepared, clean));
        {
            Mods mods(catalogUrl(), clean.path());
            QVERIFY(mods.isStateValid());
            FaultInjector faults;
            QString error;
            QVERIFY2(scenario.operation(mods, clean.path(), &error),
                     qPrintable(scenario.name + ": " + error));
            prepared->log = operationLog(faults, clean);
            // The maintained index is the one the saved state gives, and the saved state is
            // the document's own indented form, as a whole-document writer would leave it.
            QVERIFY2(ModsTestPeer::indexMatchesRebuild(mods), qPrintable(scenario.name));
            QVERIFY2(clean.exists(kState), qPrintable(scenario.name));
            const QByteArray saved = clean.readFile(kState);
            QVERIFY2(ModsTestPeer::indexMatches(
                         mods, QJsonDocument::fromJson(saved).object().value("mods").toObject()),
                     qPrintable(scenario.name));
            QCOMPARE(saved, QJsonDocument::fromJson(saved).toJson(QJsonDocument::Indented));
        }
        prepared->after = pictureOf(clean);
        QVERIFY2(prepared->after.files != prepared->before.files, qPrintable(scenario.name));
        QVERIFY2(leftovers(clean).isEmpty(), qPrintable(scenario.name));
        // A layered scenario does go through the resolution it is named after.
        for (const auto &[word, resolution] :
             {std::pair("merged", "merged"), std::pair("patched", "patch")}) {
            if (scenario.name.contains(QLatin1String(word)))
                QVERIFY2(resolutionsOf(prepared->before).contains(resolution)
                             || resolutionsOf(prepared->after).contains(resolution),
                         qPrintable(scenario.name));
        }
        QVERIFY2(prepared->log.journalWritten > 0
                     && prepared->log.journalCleared > prepared->log.journalWritten,
                 qPrintable(scenario.name + ":\n" + prepared->log.operations.join('\n')));

        // The child makes the same operations and reaches the same result, so that killing it
        // at step n stops exactly that operation.
        TestGameFolder childClean;
        QVERIFY(copyOf(*prepared, childClean));
        const ChildRun run = runChild(childClean.path(), resources(), scenario.name, 0);
        QCOMPARE(run.killed, false);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.operations.size(), prepared->log.operations.size());
        const Picture childAfter = pictureOf(childClean);
        QVERIFY2(childAfter.files == prepared->after.files && childAfter.state == prepared->after.state,
                 qPrintable(scenario.name));

        m_order << scenario.name;
        m_prepared.insert(scenario.name, prepared);
    }
}

void TestCrashMatrix::addStepRows() const
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("step");
    for (const QString &name : m_order) {
        const Prepared &scenario = prepared(name);
        for (int step = 1; step <= scenario.log.operations.size(); ++step) {
            QTest::addRow("%s %d: %s", qPrintable(name), step,
                          qPrintable(scenario.log.operations.at(step - 1)))
                << name << step;
        }
    }
}

void TestCrashMatrix::failedStep_data()
{
    addStepRows();
}

// The step's file operation alone fails, as a full disk would make it: the operation undoes
// itself, leaves its journal when the undo fails too (a removal always does), or succeeds when
// only its clean-up failed. A new engine then finds the folder before or after the operation.
void TestCrashMatrix::failedStep()
{
    QFETCH(QString, scenario);
    QFETCH(int, step);
    const Prepared &prepared = this->prepared(scenario);

    TestGameFolder game;
    QVERIFY(copyOf(prepared, game));
    bool succeeded = false;
    {
        Mods mods(catalogUrl(), game.path());
        QVERIFY(mods.isStateValid());
        FaultInjector faults;
        faults.failAt(step);
        succeeded = prepared.scenario.operation(mods, game.path(), nullptr);
        QCOMPARE(faults.failures(), 1);
        QVERIFY(ModsTestPeer::indexMatchesRebuild(mods));
    }
    // A journal left behind is undone at the next start, a removal's finished.
    const bool done = succeeded
        || (game.exists(kJournal) && readJson(game, kJournal).value("operation").toString() == "remove");
    const QString problems = recoveryProblems(game, done ? prepared.after : prepared.before);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void TestCrashMatrix::stoppedStep_data()
{
    addStepRows();
}

// From the step on every file operation fails, the undo's included: the disk is left as by a
// process that died right before the step.
void TestCrashMatrix::stoppedStep()
{
    QFETCH(QString, scenario);
    QFETCH(int, step);
    const Prepared &prepared = this->prepared(scenario);

    TestGameFolder game;
    QVERIFY(copyOf(prepared, game));
    {
        Mods mods(catalogUrl(), game.path());
        QVERIFY(mods.isStateValid());
        FaultInjector faults;
        faults.failFrom(step);
        prepared.scenario.operation(mods, game.path(), nullptr);
        QVERIFY(faults.failures() > 0);
        QVERIFY(ModsTestPeer::indexMatchesRebuild(mods));
    }
    QCOMPARE(game.exists(kJournal), prepared.journalOnDiskAt(step));
    const QString problems = recoveryProblems(game, expectedAfterCrash(scenario, step, game));
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

const TestGameFolder *TestCrashMatrix::crashedAt(const QString &scenario, int step)
{
    const QString key = QStringLiteral("%1/%2").arg(scenario).arg(step);
    auto crash = m_crashes.find(key);
    if (crash == m_crashes.end()) {
        auto folder = std::make_shared<TestGameFolder>();
        if (!copyOf(prepared(scenario), *folder)
            || !runChild(folder->path(), resources(), scenario, step).killed)
            return nullptr;
        crash = m_crashes.insert(key, folder);
    }
    return crash->get();
}

const Picture &TestCrashMatrix::expectedAfterCrash(const QString &scenario, int step,
                                                   const TestGameFolder &crashed) const
{
    const Prepared &prepared = this->prepared(scenario);
    const bool done = crashed.exists(kJournal)
        ? readJson(crashed, kJournal).value("operation").toString() == "remove"
        : step > prepared.log.journalCleared;
    return done ? prepared.after : prepared.before;
}

void TestCrashMatrix::killedStep_data()
{
    addStepRows();
}

// A child running the operation is killed right before the step's file operation (a write or
// a copy: its bytes written, not yet committed). The journal is on disk exactly between its
// write and its deletion; a new engine undoes what it describes, or finishes a removal.
void TestCrashMatrix::killedStep()
{
    QFETCH(QString, scenario);
    QFETCH(int, step);

    const TestGameFolder *crashed = crashedAt(scenario, step);
    QVERIFY(crashed);
    QCOMPARE(crashed->exists(kJournal), prepared(scenario).journalOnDiskAt(step));
    TestGameFolder game;
    QVERIFY(copyTree(crashed->path(), game.path()));
    const QString problems = recoveryProblems(game, expectedAfterCrash(scenario, step, *crashed));
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

// One row per file operation that the start after each kill of the operation makes: its
// recovery and its clean-up, counted on a copy of the folder the kill left.
void TestCrashMatrix::killedRecovery_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("startStep");
    for (const QString &name : m_order) {
        const Prepared &scenario = prepared(name);
        for (int step = 1; step <= scenario.log.operations.size(); ++step) {
            const TestGameFolder *crashed = crashedAt(name, step);
            QVERIFY(crashed);
            TestGameFolder counted;
            QVERIFY(copyTree(crashed->path(), counted.path()));
            FaultInjector faults;
            Mods mods(catalogUrl(), counted.path());
            const OperationLog start = operationLog(faults, counted);
            for (int startStep = 1; startStep <= start.operations.size(); ++startStep) {
                QTest::addRow("%s %d, start %d: %s", qPrintable(name), step, startStep,
                              qPrintable(start.operations.at(startStep - 1)))
                    << name << step << startStep;
            }
        }
    }
}

// The operation was killed at its step; the start that recovers is killed at one of its own
// file operations. The start after that still reaches the invariant.
void TestCrashMatrix::killedRecovery()
{
    QFETCH(QString, scenario);
    QFETCH(int, step);
    QFETCH(int, startStep);

    const TestGameFolder *crashed = crashedAt(scenario, step);
    QVERIFY(crashed);
    TestGameFolder game;
    QVERIFY(copyTree(crashed->path(), game.path()));
    QVERIFY(runChild(game.path(), resources(), QStringLiteral("recover"), startStep).killed);
    const QString problems = recoveryProblems(game, expectedAfterCrash(scenario, step, *crashed));
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

// As QTEST_GUILESS_MAIN, but "--scenario NAME" (repeatable) before or among Qt Test's own
// options chooses the scenarios to run.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    QStringList arguments = application.arguments();
    QStringList selected;
    for (int i = 1; i < arguments.size();) {
        if (arguments.at(i) != QLatin1String("--scenario")) {
            ++i;
            continue;
        }
        if (i + 1 == arguments.size()) {
            qCritical("--scenario needs the name of a scenario");
            return 2;
        }
        selected << arguments.at(i + 1);
        arguments.erase(arguments.begin() + i, arguments.begin() + i + 2);
    }
    TestCrashMatrix test(selected);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, arguments);
}

#include "tst_crashmatrix.moc"
