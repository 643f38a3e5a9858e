// Automatic mod updates: the queue, its revisions and its summary over a real engine and the mod
// service on 127.0.0.1, without the window; then how the main window drives them at start-up
// and the unread badge on its mods button. Mods go in through the engine, as the library window
// installs them.

#include "app/automaticmodupdates.h"
#include "app/mainwindow.h"
#include "mods/mods.h"
#include "tests/support/eventwait.h"
#include "tests/support/gamefolder.h"
#include "tests/support/mainwindowtestpeer.h"
#include "tests/support/mainwindowworld.h"
#include "tests/support/modreleases.h"
#include "tests/support/modservice.h"
#include "tests/support/modstestpeer.h"
#include "tests/support/zipfixture.h"
#include "ui/clickablelabel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

using Peer = MainWindowTestPeer;

const QChar kUnit(0x1f);
const QString kTitle = QStringLiteral("Обновление модов");

using ModReleases::lines;

ModReleases::Release modRelease(const QString &slug, const QString &name, const QString &version,
                                const ModReleases::Files &files = {})
{
    return MainWindowWorld::modRelease(slug, name, version, files);
}

QByteArray manifestPath(const QString &slug)
{
    return MainWindowWorld::manifestPath(slug);
}

// One summary as the window would show it.
struct Summary
{
    QString title;
    QString text;
};

// A game folder at 1.0.0.5, the mod service, an engine over both, and the automatic updates
// over the engine as the window makes them: not allowed, the catalog not yet current, not held.
// Everything the engine and the updates emit is recorded.
class EngineWorld
{
public:
    struct Result
    {
        QString slug;
        bool success;
        QString message;
    };

    explicit EngineWorld(bool english = false)
        : englishTexts(english)
    {
        game.writeFile(QStringLiteral("Program/_mod_on_off.h"), MainWindowFixture::versionHeader());
        QObject::connect(
            &service.server, &HttpTestServer::requestReceived, &service.server,
            [this](const HttpTestRequest &request) { events.append(QString::fromUtf8(request.path)); });
    }

    // The engine and the updates; true once the first catalog answer is in.
    bool start()
    {
        mods = std::make_unique<Mods>(service.catalogUrl(), game.path());
        mods->setLocalGameVersion(QStringLiteral("1.0.0.5"));
        QObject::connect(mods.get(), &Mods::operationFinished, mods.get(),
                         [this](const QString &slug, bool success, const QString &message) {
                             events.append(QStringLiteral("finished ") + slug);
                             results.append({slug, success, message});
                         });
        QObject::connect(mods.get(), &Mods::catalogStatus, mods.get(),
                         [this](const QString &message) { statuses.append(message); });
        updates = std::make_unique<AutomaticModUpdates>(mods.get());
        updates->setEnglish(englishTexts);
        QObject::connect(updates.get(), &AutomaticModUpdates::summaryReady, updates.get(),
                         [this](const QString &title, const QString &text) {
                             summaries.append({title, text});
                         });
        mods->refreshCatalog();
        return waitUntil([this] { return !statuses.isEmpty(); });
    }

    // A catalog refresh that found the service's catalog current, which the window passes on.
    bool refreshCatalog(bool tellUpdates = true)
    {
        const int before = statuses.size();
        mods->refreshCatalog();
        if (!waitUntil([&] { return statuses.size() > before; }) || !statuses.last().isEmpty())
            return false;
        if (tellUpdates)
            updates->catalogCurrent();
        return true;
    }

    bool run(void (Mods::*operation)(const QString &), const QString &slug)
    {
        const int before = results.size();
        (mods.get()->*operation)(slug);
        return waitUntil([&] { return results.size() > before; }, 20000) && results.last().slug == slug
            && results.last().success;
    }
    bool install(const QString &slug) { return run(&Mods::install, slug); }

    // Mods named by their slugs in capitals, installed at release 1; then release 2 of each
    // published and found by a catalog refresh, which queues them.
    bool startWithUpdates(const QStringList &slugs)
    {
        for (const QString &slug : slugs)
            service.publish(modRelease(slug, slug.toUpper(), "1"), slug);
        if (!start())
            return false;
        for (const QString &slug : slugs) {
            if (!install(slug))
                return false;
        }
        for (const QString &slug : slugs)
            service.publish(modRelease(slug, slug.toUpper(), "2"), slug);
        return refreshCatalog();
    }

    bool waitForSummaries(int count)
    {
        return waitUntil([&] { return summaries.size() >= count && updates->running().isEmpty(); }, 30000);
    }

    int requestsTo(const QByteArray &path) const { return service.server.requestsTo(path).size(); }

    TestGameFolder game;
    TestModService service;
    std::unique_ptr<Mods> mods;
    std::unique_ptr<AutomaticModUpdates> updates;
    QStringList events; // request paths and "finished <slug>", in order
    QList<Result> results;
    QStringList statuses;
    QList<Summary> summaries;

private:
    bool englishTexts;
};

// The main window's world: its engine's results recorded, the summaries shown in boxes.
class AutoUpdateWorld : public MainWindowWorld
{
public:
    explicit AutoUpdateWorld(Translator::availableLanguages language = Translator::langRussian)
        : MainWindowWorld(language)
    {
    }

    // Mods named by their slugs in capitals, installed through the window's engine at release
    // 1; then release 2 of each published and found by a catalog refresh. Null when a step
    // failed.
    MainWindow *startWithUpdates(const QStringList &slugs)
    {
        for (const QString &slug : slugs)
            service.publish(modRelease(slug, slug.toUpper(), "1"), slug);
        MainWindow &window = startWithCatalog();
        for (const QString &slug : slugs) {
            if (!install(slug))
                return nullptr;
        }
        for (const QString &slug : slugs)
            service.publish(modRelease(slug, slug.toUpper(), "2"), slug);
        return refreshCatalog() ? &window : nullptr;
    }

    QVector<MarineUi::ShownMessage> summaries(const QString &title = kTitle) const
    {
        return shownTitled(title);
    }

    bool waitForSummaries(MainWindow &window, int count, const QString &title = kTitle)
    {
        return waitUntil(
            [&] {
                return summaries(title).size() >= count && Peer::automaticUpdates(window).running().isEmpty();
            },
            30000);
    }
};

} // namespace

class TestAutomaticModUpdates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Without the window.
    void revisionKey_data();
    void revisionKey();
    void twoModsOneAfterTheOther_data();
    void twoModsOneAfterTheOther();
    void failureTriedOncePerRevision();
    void localAndFutureModsNeverQueued();
    void modUpdatedByPlayerIsDropped();
    void queueWaitsForBusyEngine();
    void mergeWarningInSummary();
    void invalidStateDropsQueue();
    void inputsHoldTheQueue_data();
    void inputsHoldTheQueue();
    void pendingUpdateHoldsLaunch();
    // Through the window.
    void windowRunsTheBatch_data();
    void windowRunsTheBatch();
    void catalogAfterChangeLogs();
    void windowPhaseHoldsTheQueue();
    void badge_data();
    void badge();
    void badgeFollowsUpdatesAndLanguage();
};

void TestAutomaticModUpdates::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestAutomaticModUpdates::revisionKey_data()
{
    QTest::addColumn<QString>("slug");
    QTest::addColumn<QJsonObject>("entry");
    QTest::addColumn<QString>("expected");

    const QString u(kUnit);
    QTest::newRow("every part") << "ship"
                                << QJsonObject {{"name", "Ship"},
                                                {"hash", "ab12"},
                                                {"version", "2.1"},
                                                {"game_version", "1.0.0.5"},
                                                {"requires_new_game", true}}
                                << "ship" + u + "ab12" + u + "2.1" + u + "1.0.0.5" + u + "1";
    QTest::newRow("no new game") << "ship"
                                 << QJsonObject {{"hash", "ab12"},
                                                 {"version", "2.1"},
                                                 {"requires_new_game", false}}
                                 << "ship" + u + "ab12" + u + "2.1" + u + u + "0";
    QTest::newRow("parts missing") << "ship" << QJsonObject {{"name", "Ship"}}
                                   << "ship" + u + u + u + u + "0";
    QTest::newRow("numbers as published") << "ship" << QJsonObject {{"version", 3}, {"game_version", 1.5}}
                                          << "ship" + u + u + "3" + u + "1.5" + u + "0";
    QTest::newRow("not in the catalog")
        << "other" << QJsonObject {{"hash", "ab12"}} << "other" + u + u + u + u + "0";
}

// The key joins the slug and the catalog's hash, version, game version and new-game flag.
void TestAutomaticModUpdates::revisionKey()
{
    QFETCH(QString, slug);
    QFETCH(QJsonObject, entry);
    QFETCH(QString, expected);

    EngineWorld world;
    world.service.catalog.insert(QStringLiteral("ship"), entry);
    QVERIFY(world.start());
    QVERIFY(world.mods->catalog().contains(QStringLiteral("ship")));
    QCOMPARE(world.updates->revision(slug), expected);
}

void TestAutomaticModUpdates::twoModsOneAfterTheOther_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    QTest::newRow("russian") << false << kTitle << "Обновлены моды:\n• A\n• B";
    QTest::newRow("english") << true << "Mod updates"
                             << "Updated mods:\n• A\n• B";
}

// Two installed mods with updates, queued by the current catalog before the launcher's own
// check: once it has passed, "b" starts only after the result of "a", and one summary tells
// both.
void TestAutomaticModUpdates::twoModsOneAfterTheOther()
{
    QFETCH(bool, english);
    QFETCH(QString, title);
    QFETCH(QString, text);

    EngineWorld world(english);
    QVERIFY(world.startWithUpdates({"a", "b"}));
    QCOMPARE(world.updates->queued(), (QStringList {"a", "b"}));
    QVERIFY(world.updates->running().isEmpty());
    // Queued while not allowed, nothing waits that could start: the game may start meanwhile.
    QVERIFY(!world.updates->pending());
    world.events.clear();

    world.updates->allow();
    QCOMPARE(world.updates->running(), QStringLiteral("a"));
    QCOMPARE(world.updates->queued(), QStringList {"b"});
    QVERIFY(world.updates->pending());
    QVERIFY(world.waitForSummaries(1));

    const QStringList &events = world.events;
    QVERIFY2(events.indexOf(manifestPath("a")) >= 0, qPrintable(events.join(", ")));
    QVERIFY2(events.indexOf(manifestPath("a")) < events.indexOf("finished a"), qPrintable(events.join(", ")));
    QVERIFY2(events.indexOf("finished a") < events.indexOf(manifestPath("b")), qPrintable(events.join(", ")));
    QVERIFY2(events.indexOf(manifestPath("b")) < events.indexOf("finished b"), qPrintable(events.join(", ")));
    QCOMPARE(world.mods->installedVersion("a"), QStringLiteral("2"));
    QCOMPARE(world.mods->installedVersion("b"), QStringLiteral("2"));
    QCOMPARE(world.game.readFile("Program/b.txt"), QByteArray("b 2\n"));

    QCOMPARE(world.summaries.size(), 1);
    QCOMPARE(world.summaries.first().title, title);
    QCOMPARE(world.summaries.first().text, text);
    QVERIFY(world.updates->queued().isEmpty());
    QVERIFY(!world.updates->pending());
    QCOMPARE(world.updates->attemptedRevisions(),
             (QSet<QString> {world.updates->revision("a"), world.updates->revision("b")}));

    // Nothing is left to do: another look finds nothing and says nothing.
    world.updates->queue();
    QVERIFY(world.updates->running().isEmpty());
    QCOMPARE(world.summaries.size(), 1);
}

// A failed update is told once, not tried again for the same catalog revision, and tried
// again for a new one.
void TestAutomaticModUpdates::failureTriedOncePerRevision()
{
    EngineWorld world;
    world.service.publish(modRelease("a", "A", "1"), "a");
    QVERIFY(world.start());
    QVERIFY(world.install("a"));

    world.service.publish(modRelease("a", "A", "2"), "a");
    // The archive on the service is not the one its catalog describes.
    world.service.server.route("/mods/download/a-2.zip",
                               HttpTestReply::ok("not the archive", "application/zip"));
    QVERIFY(world.refreshCatalog());
    world.updates->allow();
    QVERIFY(world.waitForSummaries(1));

    const EngineWorld::Result failure = world.results.last();
    QCOMPARE(failure.slug, QStringLiteral("a"));
    QVERIFY(!failure.success);
    QVERIFY(!failure.message.isEmpty());
    QCOMPARE(world.summaries.first().text, QStringLiteral("Не удалось обновить:\n• A: ") + failure.message);
    QCOMPARE(world.mods->installedVersion("a"), QStringLiteral("1"));
    QCOMPARE(world.game.readFile("Program/a.txt"), QByteArray("a 1\n"));

    // The same revision after a refresh: not queued, nothing asked, nothing said.
    const int manifests = world.requestsTo(manifestPath("a"));
    QVERIFY(world.refreshCatalog());
    QVERIFY(world.updates->running().isEmpty());
    QVERIFY(world.updates->queued().isEmpty());
    QVERIFY(!world.mods->isBusy());
    QCOMPARE(world.requestsTo(manifestPath("a")), manifests);
    QCOMPARE(world.summaries.size(), 1);

    // A new archive is a new revision: the refresh that finds it starts the update.
    world.service.publish(modRelease("a", "A", "3"), "a");
    QVERIFY(world.refreshCatalog());
    QCOMPARE(world.updates->running(), QStringLiteral("a"));
    QVERIFY(world.waitForSummaries(2));
    QCOMPARE(world.summaries.last().text, QStringLiteral("Обновлены моды:\n• A"));
    QCOMPARE(world.mods->installedVersion("a"), QStringLiteral("3"));
}

// A mod from the player's own archive and a mod whose new release needs a newer game stay as
// they are; only the other update runs.
void TestAutomaticModUpdates::localAndFutureModsNeverQueued()
{
    EngineWorld world;
    world.service.publish(modRelease("c", "C", "1"), "c");
    world.service.publish(modRelease("f", "F", "1"), "f");
    QVERIFY(world.start());
    QVERIFY(world.install("c"));
    QVERIFY(world.install("f"));
    const QString archive = world.game.filePath("local.zip");
    QVERIFY(ZipFixture().addFile("Program/local.txt", "local\n").write(archive));
    QString localSlug;
    QString error;
    QVERIFY2(world.mods->installLocalArchive(archive, "Local", "Me", "A mod of my own", &localSlug, &error),
             qPrintable(error));

    world.service.publish(modRelease("c", "C", "2"), "c");
    ModReleases::Release future = modRelease("f", "F", "2");
    future.entry.insert("game_version", "1.0.0.6");
    world.service.publish(future, "f");
    QVERIFY(world.refreshCatalog());
    QVERIFY(world.mods->installedUpdateAvailable("f"));
    QCOMPARE(world.mods->localGameStatus("f"), QStringLiteral("future"));
    QVERIFY(!world.updates->eligible("f"));
    QVERIFY(!world.updates->eligible(localSlug));
    QCOMPARE(world.updates->queued(), QStringList {"c"});

    const int futureManifests = world.requestsTo(manifestPath("f"));
    world.updates->allow();
    QVERIFY(world.waitForSummaries(1));
    QCOMPARE(world.summaries.first().text, QStringLiteral("Обновлены моды:\n• C"));
    QCOMPARE(world.requestsTo(manifestPath("f")), futureManifests);
    QCOMPARE(world.mods->installedVersion("f"), QStringLiteral("1"));
    QVERIFY(world.mods->isInstalled(localSlug));
    QCOMPARE(world.game.readFile("Program/local.txt"), QByteArray("local\n"));
}

// The player updates a queued mod in the library window before its turn: it is dropped
// without a word.
void TestAutomaticModUpdates::modUpdatedByPlayerIsDropped()
{
    EngineWorld world;
    QVERIFY(world.startWithUpdates({"a", "b"}));
    QCOMPARE(world.updates->queued(), (QStringList {"a", "b"}));

    QVERIFY(world.run(&Mods::update, "b"));
    const int manifestsOfB = world.requestsTo(manifestPath("b"));
    world.updates->allow();
    QVERIFY(world.waitForSummaries(1));
    QCOMPARE(world.summaries.first().text, QStringLiteral("Обновлены моды:\n• A"));
    QCOMPARE(world.requestsTo(manifestPath("b")), manifestsOfB);
    QCOMPARE(world.summaries.size(), 1);
}

// A queue that found the engine busy with the library window's install resumes once that
// install has its result.
void TestAutomaticModUpdates::queueWaitsForBusyEngine()
{
    EngineWorld world;
    const ModReleases::Release other = modRelease("c", "C", "1");
    world.service.publish(other, "c");
    QVERIFY(world.startWithUpdates({"a"}));

    HttpTestReply held = HttpTestReply::ok(other.archive, "application/zip");
    held.holdBody = true;
    world.service.server.route("/mods/download/c-1.zip", held);
    world.mods->install("c");
    QVERIFY(waitUntil([&] { return world.requestsTo("/mods/download/c-1.zip") == 1; }));
    QVERIFY(world.mods->isBusy());

    world.events.clear();
    world.updates->allow();
    QCOMPARE(world.updates->queued(), QStringList {"a"});
    QVERIFY(world.updates->running().isEmpty());
    // Waiting for the engine, it may start any moment: the game waits too.
    QVERIFY(world.updates->pending());

    world.service.server.releaseHeld();
    QVERIFY(world.waitForSummaries(1));
    QVERIFY2(world.events.indexOf("finished c") < world.events.indexOf(manifestPath("a")),
             qPrintable(world.events.join(", ")));
    QCOMPARE(world.summaries.first().text, QStringLiteral("Обновлены моды:\n• A"));
    QVERIFY(world.mods->isInstalled("c"));
    QCOMPARE(world.mods->installedVersion("a"), QStringLiteral("2"));
}

// An update whose file was merged with another mod's change is listed with the engine's
// merge notice.
void TestAutomaticModUpdates::mergeWarningInSummary()
{
    EngineWorld world;
    const QString common = QStringLiteral("Program/common.txt");
    world.game.writeFile(common, lines("a b c d e"));
    world.service.publish(modRelease("alpha", "Alpha", "1", {{common, lines("A b c d e")}}), "alpha");
    world.service.publish(modRelease("beta", "Beta", "1"), "beta");
    QVERIFY(world.start());
    QVERIFY(world.install("alpha"));
    QVERIFY(world.install("beta"));
    world.service.publish(modRelease("beta", "Beta", "2", {{common, lines("a b c d E")}}), "beta");
    QVERIFY(world.refreshCatalog());

    world.updates->allow();
    QVERIFY(world.waitForSummaries(1));
    QVERIFY2(world.results.last().success, qPrintable(world.results.last().message));
    QCOMPARE(world.game.readFile(common), lines("A b c d E"));
    const QString warning = world.mods->automaticMergeWarning("beta");
    QVERIFY(warning.contains(QStringLiteral("«Alpha»")));
    QCOMPARE(world.summaries.first().text, QStringLiteral("Обновлены моды:\n• Beta: ") + warning);
}

// A mod state that cannot be trusted any more ends the batch: the queue goes, and what was
// collected before is still told, so that nothing is left waiting for the rest of the run.
void TestAutomaticModUpdates::invalidStateDropsQueue()
{
    EngineWorld world;
    QVERIFY(world.startWithUpdates({"a", "b"}));
    QObject::connect(world.mods.get(), &Mods::operationFinished, world.mods.get(),
                     [&world](const QString &slug) {
                         if (slug == QLatin1String("a"))
                             ModsTestPeer::markStateInvalid(
                                 *world.mods, QStringLiteral("the journal could not be undone"));
                     });
    const int manifestsOfB = world.requestsTo(manifestPath("b"));

    world.updates->allow();
    QVERIFY(world.waitForSummaries(1));
    QVERIFY(!world.mods->isStateValid());
    QVERIFY(world.updates->queued().isEmpty());
    QVERIFY(!world.updates->pending());
    QCOMPARE(world.summaries.size(), 1);
    QCOMPARE(world.summaries.first().text, QStringLiteral("Обновлены моды:\n• A"));
    QCOMPARE(world.requestsTo(manifestPath("b")), manifestsOfB);

    // Nothing collected: nothing said.
    world.updates->queue();
    world.updates->process();
    QCOMPARE(world.summaries.size(), 1);
}

void TestAutomaticModUpdates::inputsHoldTheQueue_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("catalog not current") << "catalog";
    QTest::newRow("launcher check pending") << "allow";
    QTest::newRow("held by the window") << "held";
    QTest::newRow("stopped") << "stopped";
    QTest::newRow("operations suspended") << "suspended";
}

// Each input alone keeps the update from starting; the mod stays as it is.
void TestAutomaticModUpdates::inputsHoldTheQueue()
{
    QFETCH(QString, input);

    EngineWorld world;
    world.service.publish(modRelease("a", "A", "1"), "a");
    QVERIFY(world.start());
    QVERIFY(world.install("a"));
    world.service.publish(modRelease("a", "A", "2"), "a");
    const int manifests = world.requestsTo(manifestPath("a"));

    if (input == QLatin1String("held"))
        world.updates->setHeld(true);
    else if (input == QLatin1String("stopped"))
        world.updates->stop();
    else if (input == QLatin1String("suspended"))
        world.mods->setOperationsSuspended(true);
    QVERIFY(world.refreshCatalog(input != QLatin1String("catalog")));
    if (input != QLatin1String("allow"))
        world.updates->allow();
    world.updates->queue();
    world.updates->process();

    QVERIFY(world.updates->running().isEmpty());
    QVERIFY(world.updates->attemptedRevisions().isEmpty());
    QVERIFY(!world.mods->isBusy());
    QCOMPARE(world.requestsTo(manifestPath("a")), manifests);
    QCOMPARE(world.mods->installedVersion("a"), QStringLiteral("1"));
    QVERIFY(world.summaries.isEmpty());
    // Only a queue that was allowed and is merely waiting keeps the game from starting.
    const bool waiting = input == QLatin1String("held") || input == QLatin1String("suspended");
    QCOMPARE(world.updates->pending(), waiting);

    // Held or suspended, the queue goes on at the next look once that is over.
    if (waiting) {
        world.updates->setHeld(false);
        world.mods->setOperationsSuspended(false);
        world.updates->queue();
        QCOMPARE(world.updates->running(), QStringLiteral("a"));
        QVERIFY(world.waitForSummaries(1));
        QCOMPARE(world.mods->installedVersion("a"), QStringLiteral("2"));
    }
}

// An update that runs, and only that or a queue that may start, is pending.
void TestAutomaticModUpdates::pendingUpdateHoldsLaunch()
{
    EngineWorld world;
    QVERIFY(world.startWithUpdates({"a"}));
    HttpTestReply held = HttpTestReply::ok(modRelease("a", "A", "2").manifestBody());
    held.holdBody = true;
    world.service.server.route(manifestPath("a"), held);
    const int manifests = world.requestsTo(manifestPath("a"));
    QVERIFY(!world.updates->pending());

    world.updates->allow();
    QCOMPARE(world.updates->running(), QStringLiteral("a"));
    QVERIFY(world.updates->queued().isEmpty());
    QVERIFY(world.updates->pending());
    QVERIFY(waitUntil([&] { return world.requestsTo(manifestPath("a")) == manifests + 1; }));
    world.service.server.releaseHeld();
    QVERIFY(world.waitForSummaries(1));
    QVERIFY(!world.updates->pending());
}

void TestAutomaticModUpdates::windowRunsTheBatch_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    QTest::newRow("russian") << int(Translator::langRussian) << kTitle << "Обновлены моды:\n• A\n• B";
    QTest::newRow("english") << int(Translator::langEnglish) << "Mod updates"
                             << "Updated mods:\n• A\n• B";
}

// The window's start-up: the catalog status queues the updates while the gate is closed, the
// start-up check lets them go, and the summary comes in one box over the window.
void TestAutomaticModUpdates::windowRunsTheBatch()
{
    QFETCH(int, language);
    QFETCH(QString, title);
    QFETCH(QString, text);

    AutoUpdateWorld world(static_cast<Translator::availableLanguages>(language));
    MainWindow *started = world.startWithUpdates({"a", "b"});
    QVERIFY(started);
    MainWindow &window = *started;
    const AutomaticModUpdates &updates = Peer::automaticUpdates(window);
    QCOMPARE(updates.queued(), (QStringList {"a", "b"}));
    QVERIFY(updates.running().isEmpty());
    world.messages.click(QMessageBox::Ok);
    QVERIFY(AutoUpdateWorld::passStartUpCheck(window));
    QCOMPARE(updates.running(), QStringLiteral("a"));
    QVERIFY(world.waitForSummaries(window, 1, title));

    const QVector<MarineUi::ShownMessage> summaries = world.summaries(title);
    QCOMPARE(summaries.size(), 1);
    QCOMPARE(summaries.first().text, text);
    QCOMPARE(summaries.first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(world.messages.shown().size(), 1);
    QCOMPARE(world.mods->installedVersion("b"), QStringLiteral("2"));
}

// The next start, where the change logs come before the catalog: the catalog status that
// opens the gate starts the update at once.
void TestAutomaticModUpdates::catalogAfterChangeLogs()
{
    AutoUpdateWorld world;
    QVERIFY(world.startWithUpdates({"a"}));
    world.window.reset();
    world.catalogStatuses.clear();
    world.service.holdCatalogBody = true;
    const int catalogRequests = world.requestsTo("/mods/api/catalog");

    MainWindow &window = world.startWatched();
    QVERIFY(waitUntil([&] { return world.requestsTo("/mods/api/catalog") > catalogRequests; }));
    QVERIFY(!AutoUpdateWorld::passStartUpCheck(window));
    QVERIFY(!Peer::startupGate(window).isOpen());
    QCOMPARE(Peer::phase(window), Peer::Phase::Starting);
    QVERIFY(Peer::automaticUpdates(window).isAllowed());
    QVERIFY(Peer::automaticUpdates(window).running().isEmpty());

    QString runningAtStatus;
    QObject::connect(world.mods, &Mods::catalogStatus, &window,
                     [&] { runningAtStatus = Peer::automaticUpdates(window).running(); });
    world.messages.click(QMessageBox::Ok);
    world.service.server.releaseHeld();
    QVERIFY(waitUntil([&] { return !world.catalogStatuses.isEmpty(); }));
    QCOMPARE(runningAtStatus, QStringLiteral("a"));
    QCOMPARE(Peer::phase(window), Peer::Phase::Idle);
    QVERIFY(world.waitForSummaries(window, 1));
    QCOMPARE(world.summaries().first().text, QStringLiteral("Обновлены моды:\n• A"));
    QCOMPARE(world.messages.shown().size(), 1);
}

// While the window's own game update runs, a catalog refresh that finds a mod update starts
// nothing; the update that succeeds looks at the queue again.
void TestAutomaticModUpdates::windowPhaseHoldsTheQueue()
{
    AutoUpdateWorld world;
    world.updates.setChangeLog(
        FakeUpdateService::GameLog,
        {FakeChangeLogEntry(5).version(1, 0, 0, 5).date("01.01.2026").text("5"),
         FakeChangeLogEntry(10).version(1, 0, 0, 6).date("06.01.2026").text("6").archiveName("fix10.zip")});
    world.updates.setArchive(FakeUpdateService::GameLog, "10",
                             ZipFixture().addFile("Program/patched.txt", "p\n"));
    world.service.publish(modRelease("a", "A", "1"), "a");
    MainWindow &window = world.startWithCatalog();
    QVERIFY(world.install("a"));
    QVERIFY(AutoUpdateWorld::passStartUpCheck(window));
    world.service.publish(modRelease("a", "A", "2"), "a");

    // During the update, while the patch's body is held, the catalog finds the new release.
    world.updates.setFault(
        FakeUpdateService::FixArchive, [](HttpTestReply &reply) { reply.holdBody = true; }, 1);
    Peer::Phase phaseAtRefresh = Peer::Phase::Idle;
    QString runningAfterRefresh = QStringLiteral("not refreshed");
    QObject::connect(&world.updates.server(), &HttpTestServer::requestReceived, &window,
                     [&](const HttpTestRequest &request) {
                         if (!request.path.startsWith(FakeUpdateService::path(FakeUpdateService::FixArchive)))
                             return;
                         QTimer::singleShot(0, &window, [&] {
                             phaseAtRefresh = Peer::phase(window);
                             if (world.refreshCatalog())
                                 runningAfterRefresh = Peer::automaticUpdates(window).running();
                             world.updates.server().releaseHeld();
                         });
                     });
    world.messages.click(QMessageBox::Ok);
    emit world.widget<ClickableLabel>("updateButton")->clicked();

    QCOMPARE(phaseAtRefresh, Peer::Phase::GameUpdate);
    QCOMPARE(runningAfterRefresh, QString());
    QCOMPARE(world.game.readFile("Program/patched.txt"), QByteArray("p\n"));
    // The update succeeded: the queue goes on.
    QVERIFY(world.waitForSummaries(window, 1));
    QCOMPARE(world.mods->installedVersion("a"), QStringLiteral("2"));
}

void TestAutomaticModUpdates::badge_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("newCount");
    QTest::addColumn<int>("updatedCount");
    QTest::addColumn<int>("commentCount");
    QTest::addColumn<QString>("badge"); // empty: hidden
    QTest::addColumn<QString>("tooltip");

    const int ru = Translator::langRussian;
    const int en = Translator::langEnglish;
    QTest::newRow("nothing unread") << ru << 0 << 0 << 0 << ""
                                    << "Открыть каталог модов";
    QTest::newRow("nothing unread, english") << en << 0 << 0 << 0 << ""
                                             << "Open mod library";
    QTest::newRow("twelve") << ru << 5 << 4 << 3 << "9+"
                            << "Новых модов и патчей: 5 · Обновлений: 4 · Комментариев: 3";
    QTest::newRow("twelve, english") << en << 5 << 4 << 3 << "9+"
                                     << "New mods and patches: 5 · Updates: 4 · Comments: 3";
    QTest::newRow("ten") << ru << 5 << 3 << 2 << "9+"
                         << "Новых модов и патчей: 5 · Обновлений: 3 · Комментариев: 2";
    QTest::newRow("nine") << ru << 4 << 3 << 2 << "9"
                          << "Новых модов и патчей: 4 · Обновлений: 3 · Комментариев: 2";
    QTest::newRow("one comment") << en << 0 << 0 << 1 << "1"
                                 << "New mods and patches: 0 · Updates: 0 · Comments: 1";
}

// The badge counts new mods and patches, updates and comments left unread by an earlier run.
void TestAutomaticModUpdates::badge()
{
    QFETCH(int, language);
    QFETCH(int, newCount);
    QFETCH(int, updatedCount);
    QFETCH(int, commentCount);
    QFETCH(QString, badge);
    QFETCH(QString, tooltip);

    AutoUpdateWorld world(static_cast<Translator::availableLanguages>(language));
    QJsonObject feed;
    QStringList newSlugs;
    QStringList updatedSlugs;
    QStringList comments;
    for (int i = 0; i < newCount; ++i)
        newSlugs << QStringLiteral("new-%1").arg(i);
    for (int i = 0; i < updatedCount; ++i)
        updatedSlugs << QStringLiteral("updated-%1").arg(i);
    for (int i = 0; i < commentCount; ++i)
        comments << QStringLiteral("comment:%1").arg(i + 1);
    for (const QString &slug : newSlugs + updatedSlugs)
        feed.insert(slug, QJsonObject {{"version", "1.0"}});
    world.game.writeFile(
        ".zel-mods/updates.json",
        QJsonDocument(QJsonObject {{"format", 1},
                                   {"source", QString::fromLatin1(world.service.catalogUrl().toEncoded())},
                                   {"mods", feed},
                                   {"new", QJsonArray::fromStringList(newSlugs)},
                                   {"updated", QJsonArray::fromStringList(updatedSlugs)},
                                   {"unread_comments", QJsonArray::fromStringList(comments)}})
            .toJson());
    // An answer the engine ignores: the counts stay those of the earlier run.
    world.service.updates = QJsonObject();
    MainWindow &window = world.start();

    auto *modsBadge = world.widget<QLabel>("modsBadge");
    auto *modsButton = world.widget<QWidget>("modsButton");
    QCOMPARE(modsBadge->isHidden(), badge.isEmpty());
    if (!badge.isEmpty())
        QCOMPARE(modsBadge->text(), badge);
    QCOMPARE(modsBadge->toolTip(), tooltip);
    QCOMPARE(modsButton->toolTip(), tooltip);
    // Shown over the mods button and the chat button beside it.
    const QObjectList children = window.children();
    if (!badge.isEmpty()) {
        QVERIFY(children.indexOf(modsBadge) > children.indexOf(modsButton));
        QVERIFY(children.indexOf(modsBadge) > children.indexOf(world.widget<QWidget>("chatLinkButton")));
    }
}

// A new answer of the updates feed and a switch of the language re-render the badge.
void TestAutomaticModUpdates::badgeFollowsUpdatesAndLanguage()
{
    AutoUpdateWorld world;
    const QJsonObject feed {{"known", QJsonObject {{"version", "1.0"}}}};
    world.game.writeFile(
        ".zel-mods/updates.json",
        QJsonDocument(QJsonObject {{"format", 1},
                                   {"source", QString::fromLatin1(world.service.catalogUrl().toEncoded())},
                                   {"mods", feed},
                                   {"new", QJsonArray {"known"}}})
            .toJson());
    QJsonObject answer = feed;
    answer.insert("arrived", QJsonObject {{"version", "1.0"}});
    world.service.updates = QJsonObject {{"mods", answer}};
    MainWindow &window = world.start();
    auto *modsBadge = world.widget<QLabel>("modsBadge");
    auto *modsButton = world.widget<QWidget>("modsButton");
    QCOMPARE(modsBadge->text(), QStringLiteral("1"));

    QVERIFY(waitUntil([&] { return modsBadge->text() == QLatin1String("2"); }));
    QCOMPARE(modsButton->toolTip(),
             QStringLiteral("Новых модов и патчей: 2 · Обновлений: 0 · Комментариев: 0"));

    Peer::translator(window).incrementCurrentLang();
    QCOMPARE(modsBadge->toolTip(), QStringLiteral("New mods and patches: 2 · Updates: 0 · Comments: 0"));
    QCOMPARE(modsButton->toolTip(), modsBadge->toolTip());

    // Everything read: the badge goes and the button offers the library.
    QVERIFY(Peer::mods(window)->markUpdatesSeen());
    QVERIFY(modsBadge->isHidden());
    QCOMPARE(modsButton->toolTip(), QStringLiteral("Open mod library"));
}

QTEST_MAIN(TestAutomaticModUpdates)
#include "tst_automaticmodupdates.moc"
