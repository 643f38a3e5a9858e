// Automatic mod updates after start-up and the unread badge on the mods button, over the real
// main window, its real engine and the mod service on 127.0.0.1. Mods go in through the
// engine, as the library window installs them.

#include "app/mainwindow.h"
#include "mods/mods.h"
#include "tests/support/eventwait.h"
#include "tests/support/mainwindowworld.h"
#include "tests/support/mainwindowtestpeer.h"
#include "tests/support/modreleases.h"
#include "tests/support/zipfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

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

class AutoUpdateWorld : public MainWindowWorld
{
public:
    explicit AutoUpdateWorld(Translator::availableLanguages language = Translator::langRussian)
        : MainWindowWorld(language)
    {
    }

    // Mods named by their slugs in capitals, installed through the engine at release 1; then
    // release 2 of each published and found by a catalog refresh. Null when a step failed.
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

    // What the start-up check leaves, without its change logs: for the tests that take one
    // of these away.
    static void openGate(MainWindow &window)
    {
        Peer::catalogReady(window) = true;
        Peer::initializing(window) = false;
        Peer::autoUpdatesAllowed(window) = true;
    }

    QVector<MarineUi::ShownMessage> summaries(const QString &title = kTitle) const
    {
        return shownTitled(title);
    }

    bool waitForSummaries(MainWindow &window, int count, const QString &title = kTitle)
    {
        return waitUntil(
            [&] { return summaries(title).size() >= count && Peer::currentAutoUpdateSlug(window).isEmpty(); },
            30000);
    }
};

} // namespace

class TestAutomaticModUpdates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void revisionKey_data();
    void revisionKey();
    void twoModsOneAfterTheOther_data();
    void twoModsOneAfterTheOther();
    void failureTriedOncePerRevision();
    void localAndFutureModsNeverQueued();
    void modUpdatedByPlayerIsDropped();
    void queueWaitsForBusyEngine();
    void catalogAfterChangeLogs();
    void mergeWarningInSummary();
    void invalidStateDropsQueue();
    void gateAndFlagsHoldTheQueue_data();
    void gateAndFlagsHoldTheQueue();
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

    AutoUpdateWorld world;
    world.service.catalog.insert(QStringLiteral("ship"), entry);
    MainWindow &window = world.startWithCatalog();
    QVERIFY(world.mods->catalog().contains(QStringLiteral("ship")));
    QCOMPARE(Peer::automaticModRevision(window, slug), expected);
}

void TestAutomaticModUpdates::twoModsOneAfterTheOther_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    QTest::newRow("russian") << int(Translator::langRussian) << kTitle << "Обновлены моды:\n• A\n• B";
    QTest::newRow("english") << int(Translator::langEnglish) << "Mod updates"
                             << "Updated mods:\n• A\n• B";
}

// Two installed mods with updates: "b" starts only after the result of "a", and one summary
// tells both.
void TestAutomaticModUpdates::twoModsOneAfterTheOther()
{
    QFETCH(int, language);
    QFETCH(QString, title);
    QFETCH(QString, text);

    AutoUpdateWorld world(static_cast<Translator::availableLanguages>(language));
    MainWindow *started = world.startWithUpdates({"a", "b"});
    QVERIFY(started);
    MainWindow &window = *started;
    // The catalog status queued both while the gate was still closed.
    QCOMPARE(Peer::autoUpdateQueue(window), (QStringList {"a", "b"}));
    QVERIFY(Peer::currentAutoUpdateSlug(window).isEmpty());
    world.events.clear();
    world.messages.click(QMessageBox::Ok);
    QVERIFY(AutoUpdateWorld::passStartUpCheck(window));
    QCOMPARE(Peer::currentAutoUpdateSlug(window), QStringLiteral("a"));
    QCOMPARE(Peer::autoUpdateQueue(window), QStringList {"b"});
    QVERIFY(world.waitForSummaries(window, 1, title));

    const QStringList &events = world.events;
    QVERIFY2(events.indexOf(manifestPath("a")) >= 0, qPrintable(events.join(", ")));
    QVERIFY2(events.indexOf(manifestPath("a")) < events.indexOf("finished a"), qPrintable(events.join(", ")));
    QVERIFY2(events.indexOf("finished a") < events.indexOf(manifestPath("b")), qPrintable(events.join(", ")));
    QVERIFY2(events.indexOf(manifestPath("b")) < events.indexOf("finished b"), qPrintable(events.join(", ")));
    QCOMPARE(world.mods->installedVersion("a"), QStringLiteral("2"));
    QCOMPARE(world.mods->installedVersion("b"), QStringLiteral("2"));
    QCOMPARE(world.game.readFile("Program/b.txt"), QByteArray("b 2\n"));

    const QVector<MarineUi::ShownMessage> summaries = world.summaries(title);
    QCOMPARE(summaries.size(), 1);
    QCOMPARE(summaries.first().text, text);
    QCOMPARE(summaries.first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(world.messages.shown().size(), 1);
    QVERIFY(Peer::autoUpdateQueue(window).isEmpty());
    QVERIFY(Peer::autoUpdatedMods(window).isEmpty());
    QCOMPARE(
        Peer::attemptedRevisions(window),
        (QSet<QString> {Peer::automaticModRevision(window, "a"), Peer::automaticModRevision(window, "b")}));

    // Nothing is left to do: another look finds nothing and says nothing.
    Peer::queueAutomaticModUpdates(window);
    QVERIFY(Peer::currentAutoUpdateSlug(window).isEmpty());
    QCOMPARE(world.messages.shown().size(), 1);
}

// A failed update is told once, not tried again for the same catalog revision, and tried
// again for a new one.
void TestAutomaticModUpdates::failureTriedOncePerRevision()
{
    AutoUpdateWorld world;
    world.service.publish(modRelease("a", "A", "1"), "a");
    MainWindow &window = world.startWithCatalog();
    QVERIFY(world.install("a"));

    world.service.publish(modRelease("a", "A", "2"), "a");
    // The archive on the service is not the one its catalog describes.
    world.service.server.route("/mods/download/a-2.zip",
                               HttpTestReply::ok("not the archive", "application/zip"));
    QVERIFY(world.refreshCatalog());
    world.messages.click(QMessageBox::Ok);
    QVERIFY(AutoUpdateWorld::passStartUpCheck(window));
    QVERIFY(world.waitForSummaries(window, 1));

    const AutoUpdateWorld::Result failure = world.results.last();
    QCOMPARE(failure.slug, QStringLiteral("a"));
    QVERIFY(!failure.success);
    QVERIFY(!failure.message.isEmpty());
    QCOMPARE(world.summaries().first().text, QStringLiteral("Не удалось обновить:\n• A: ") + failure.message);
    QCOMPARE(world.mods->installedVersion("a"), QStringLiteral("1"));
    QCOMPARE(world.game.readFile("Program/a.txt"), QByteArray("a 1\n"));

    // The same revision after a refresh: not queued, nothing asked, nothing said.
    const int manifests = world.requestsTo(manifestPath("a"));
    QVERIFY(world.refreshCatalog());
    QVERIFY(Peer::currentAutoUpdateSlug(window).isEmpty());
    QVERIFY(Peer::autoUpdateQueue(window).isEmpty());
    // Time for a wrongly started update to show on the service.
    QTest::qWait(200);
    QCOMPARE(world.requestsTo(manifestPath("a")), manifests);
    QCOMPARE(world.messages.shown().size(), 1);

    // A new archive is a new revision: the refresh that finds it starts the update.
    world.service.publish(modRelease("a", "A", "3"), "a");
    world.messages.click(QMessageBox::Ok);
    QVERIFY(world.refreshCatalog());
    QCOMPARE(Peer::currentAutoUpdateSlug(window), QStringLiteral("a"));
    QVERIFY(world.waitForSummaries(window, 2));
    QCOMPARE(world.summaries().last().text, QStringLiteral("Обновлены моды:\n• A"));
    QCOMPARE(world.mods->installedVersion("a"), QStringLiteral("3"));
}

// A mod from the player's own archive and a mod whose new release needs a newer game stay as
// they are; only the other update runs.
void TestAutomaticModUpdates::localAndFutureModsNeverQueued()
{
    AutoUpdateWorld world;
    world.service.publish(modRelease("c", "C", "1"), "c");
    world.service.publish(modRelease("f", "F", "1"), "f");
    MainWindow &window = world.startWithCatalog();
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

    // Queued by the catalog status, while the gate is still closed.
    QCOMPARE(Peer::autoUpdateQueue(window), QStringList {"c"});
    QVERIFY(Peer::currentAutoUpdateSlug(window).isEmpty());

    const int futureManifests = world.requestsTo(manifestPath("f"));
    world.messages.click(QMessageBox::Ok);
    QVERIFY(AutoUpdateWorld::passStartUpCheck(window));
    QVERIFY(world.waitForSummaries(window, 1));
    QCOMPARE(world.summaries().first().text, QStringLiteral("Обновлены моды:\n• C"));
    QCOMPARE(world.requestsTo(manifestPath("f")), futureManifests);
    QCOMPARE(world.mods->installedVersion("f"), QStringLiteral("1"));
    QVERIFY(world.mods->isInstalled(localSlug));
    QCOMPARE(world.game.readFile("Program/local.txt"), QByteArray("local\n"));
}

// The player updates a queued mod in the library window before its turn: it is dropped
// without a word.
void TestAutomaticModUpdates::modUpdatedByPlayerIsDropped()
{
    AutoUpdateWorld world;
    MainWindow *started = world.startWithUpdates({"a", "b"});
    QVERIFY(started);
    MainWindow &window = *started;

    QCOMPARE(Peer::autoUpdateQueue(window), (QStringList {"a", "b"}));

    QVERIFY(world.run(&Mods::update, "b"));
    const int manifestsOfB = world.requestsTo(manifestPath("b"));
    world.messages.click(QMessageBox::Ok);
    QVERIFY(AutoUpdateWorld::passStartUpCheck(window));
    QVERIFY(world.waitForSummaries(window, 1));
    QCOMPARE(world.summaries().first().text, QStringLiteral("Обновлены моды:\n• A"));
    QCOMPARE(world.requestsTo(manifestPath("b")), manifestsOfB);
    QCOMPARE(world.messages.shown().size(), 1);
}

// A queue that found the engine busy with the library window's install resumes once that
// install has its result.
void TestAutomaticModUpdates::queueWaitsForBusyEngine()
{
    AutoUpdateWorld world;
    const ModReleases::Release other = modRelease("c", "C", "1");
    world.service.publish(other, "c");
    MainWindow *started = world.startWithUpdates({"a"});
    QVERIFY(started);
    MainWindow &window = *started;

    HttpTestReply held = HttpTestReply::ok(other.archive, "application/zip");
    held.holdBody = true;
    world.service.server.route("/mods/download/c-1.zip", held);
    world.mods->install("c");
    QVERIFY(waitUntil([&] { return world.requestsTo("/mods/download/c-1.zip") == 1; }));
    QVERIFY(world.mods->isBusy());

    world.events.clear();
    QVERIFY(AutoUpdateWorld::passStartUpCheck(window));
    QCOMPARE(Peer::autoUpdateQueue(window), QStringList {"a"});
    QVERIFY(Peer::currentAutoUpdateSlug(window).isEmpty());

    world.messages.click(QMessageBox::Ok);
    world.service.server.releaseHeld();
    QVERIFY(world.waitForSummaries(window, 1));
    QVERIFY2(world.events.indexOf("finished c") < world.events.indexOf(manifestPath("a")),
             qPrintable(world.events.join(", ")));
    QCOMPARE(world.summaries().first().text, QStringLiteral("Обновлены моды:\n• A"));
    QVERIFY(world.mods->isInstalled("c"));
    QCOMPARE(world.mods->installedVersion("a"), QStringLiteral("2"));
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
    QVERIFY(Peer::initializing(window));
    QVERIFY(Peer::autoUpdatesAllowed(window));
    QVERIFY(Peer::currentAutoUpdateSlug(window).isEmpty());

    QString runningAtStatus;
    QObject::connect(world.mods, &Mods::catalogStatus, &window,
                     [&] { runningAtStatus = Peer::currentAutoUpdateSlug(window); });
    world.messages.click(QMessageBox::Ok);
    world.service.server.releaseHeld();
    QVERIFY(waitUntil([&] { return !world.catalogStatuses.isEmpty(); }));
    QCOMPARE(runningAtStatus, QStringLiteral("a"));
    QVERIFY(!Peer::initializing(window));
    QVERIFY(world.waitForSummaries(window, 1));
    QCOMPARE(world.summaries().first().text, QStringLiteral("Обновлены моды:\n• A"));
    QCOMPARE(world.messages.shown().size(), 1);
}

// An update whose file was merged with another mod's change is listed with the engine's
// merge notice.
void TestAutomaticModUpdates::mergeWarningInSummary()
{
    AutoUpdateWorld world;
    const QString common = QStringLiteral("Program/common.txt");
    world.game.writeFile(common, lines("a b c d e"));
    world.service.publish(modRelease("alpha", "Alpha", "1", {{common, lines("A b c d e")}}), "alpha");
    world.service.publish(modRelease("beta", "Beta", "1"), "beta");
    MainWindow &window = world.startWithCatalog();
    QVERIFY(world.install("alpha"));
    QVERIFY(world.install("beta"));
    world.service.publish(modRelease("beta", "Beta", "2", {{common, lines("a b c d E")}}), "beta");
    QVERIFY(world.refreshCatalog());

    world.messages.click(QMessageBox::Ok);
    QVERIFY(AutoUpdateWorld::passStartUpCheck(window));
    QVERIFY(world.waitForSummaries(window, 1));
    QVERIFY2(world.results.last().success, qPrintable(world.results.last().message));
    QCOMPARE(world.game.readFile(common), lines("A b c d E"));
    const QString warning = world.mods->automaticMergeWarning("beta");
    QVERIFY(warning.contains(QStringLiteral("«Alpha»")));
    QCOMPARE(world.summaries().first().text, QStringLiteral("Обновлены моды:\n• Beta: ") + warning);
}

// A mod state that cannot be trusted ends the batch: the queue goes, and what was collected
// before is still told.
void TestAutomaticModUpdates::invalidStateDropsQueue()
{
    AutoUpdateWorld world;
    world.service.publish(modRelease("a", "A", "1"), "a");
    QVERIFY(world.game.makeDir("elsewhere"));
    QVERIFY(world.game.makeSymlink(world.game.filePath("elsewhere"), ".zel-mods"));
    MainWindow &window = world.startWithCatalog();
    QVERIFY(!world.mods->isStateValid());

    QVERIFY(AutoUpdateWorld::passStartUpCheck(window));
    QVERIFY(Peer::autoUpdateQueue(window).isEmpty());
    Peer::autoUpdateQueue(window) = QStringList {"a"};
    Peer::autoUpdatedMods(window) = QStringList {"B"};
    Peer::autoUpdateFailures(window) = QStringList {"C: no answer"};
    world.messages.click(QMessageBox::Ok);
    Peer::processAutomaticModUpdates(window);
    QVERIFY(Peer::autoUpdateQueue(window).isEmpty());
    QVERIFY(Peer::currentAutoUpdateSlug(window).isEmpty());
    QCOMPARE(world.summaries().size(), 1);
    QCOMPARE(world.summaries().first().text,
             QStringLiteral("Обновлены моды:\n• B\n\nНе удалось обновить:\n• C: no answer"));
    QVERIFY(Peer::autoUpdatedMods(window).isEmpty());
    QVERIFY(Peer::autoUpdateFailures(window).isEmpty());
    QCOMPARE(world.requestsTo(manifestPath("a")), 0);

    // Nothing collected: nothing said.
    Peer::queueAutomaticModUpdates(window);
    Peer::processAutomaticModUpdates(window);
    QCOMPARE(world.messages.shown().size(), 1);
}

void TestAutomaticModUpdates::gateAndFlagsHoldTheQueue_data()
{
    QTest::addColumn<QString>("flag");
    QTest::newRow("catalog not current") << "catalogReady";
    QTest::newRow("initializing") << "initializing";
    QTest::newRow("launcher check pending") << "autoUpdatesAllowed";
    QTest::newRow("update running") << "updateRunning";
    QTest::newRow("repair mode") << "repairMode";
    QTest::newRow("closing") << "closing";
    QTest::newRow("operations suspended") << "suspended";
}

// Each guard alone keeps the update from starting; the mod stays as it is.
void TestAutomaticModUpdates::gateAndFlagsHoldTheQueue()
{
    QFETCH(QString, flag);

    AutoUpdateWorld world;
    MainWindow *started = world.startWithUpdates({"a"});
    QVERIFY(started);
    MainWindow &window = *started;
    const int manifests = world.requestsTo(manifestPath("a"));

    AutoUpdateWorld::openGate(window);
    if (flag == QLatin1String("catalogReady"))
        Peer::catalogReady(window) = false;
    else if (flag == QLatin1String("initializing"))
        Peer::initializing(window) = true;
    else if (flag == QLatin1String("autoUpdatesAllowed"))
        Peer::autoUpdatesAllowed(window) = false;
    else if (flag == QLatin1String("updateRunning"))
        Peer::updateRunning(window) = true;
    else if (flag == QLatin1String("repairMode"))
        Peer::repairMode(window) = true;
    else if (flag == QLatin1String("closing"))
        Peer::closing(window) = true;
    else
        world.mods->setOperationsSuspended(true);

    Peer::queueAutomaticModUpdates(window);
    QVERIFY(Peer::currentAutoUpdateSlug(window).isEmpty());
    QVERIFY(Peer::attemptedRevisions(window).isEmpty());
    // Time for a wrongly started update to show on the service.
    QTest::qWait(200);
    QCOMPARE(world.requestsTo(manifestPath("a")), manifests);
    QCOMPARE(world.mods->installedVersion("a"), QStringLiteral("1"));
    QVERIFY(world.messages.shown().isEmpty());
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
