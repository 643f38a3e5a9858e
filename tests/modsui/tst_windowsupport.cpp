#include "tests/support/desktopurls.h"
#include "tests/support/modswindowfixture.h"

#include <QDesktopServices>
#include <QSignalSpy>
#include <QtTest>

// The world the mod window tests stand on: the service answers the engine as the real one
// would, and links for the browser go nowhere but into the record.
class TestWindowSupport : public QObject
{
    Q_OBJECT

private slots:
    void serviceAnswersTheEngine();
    void catalogRevalidation();
    void publishedRelease();
    void browserLinksRecorded();
};

void TestWindowSupport::serviceAnswersTheEngine()
{
    ModsWindowFixture world;
    world.service.catalog.insert("ship-pack", QJsonObject {{"name", "Ship pack"}, {"version", "1.0"}});
    world.service.stats.insert("ship-pack", QJsonObject {{"downloads", 12}, {"rating_count", 3}});
    world.service.updates = QJsonObject {
        {"mods", QJsonObject {{"ship-pack", QJsonObject {{"name", "Ship pack"}, {"version", "1.0"}}}}}};
    world.service.details.insert("ship-pack", QJsonObject {{"description", "Корабли"}});
    world.start();
    // Both spies are attached before reload(), so no signal the reload causes can be missed.
    QSignalSpy updates(world.mods.get(), &Mods::updatesChanged);
    QSignalSpy details(world.mods.get(), &Mods::detailReady);

    world.window->reload();
    QVERIFY(world.waitForCatalogStatuses(1));
    QCOMPARE(world.catalogStatuses.at(0), QString());
    QVERIFY(world.mods->catalog().contains("ship-pack"));
    // The download count comes from the service's stats, not from the catalog entry, so it gets
    // its own wait after the catalogue status.
    QVERIFY(waitUntil(
        [&] { return world.mods->catalog().value("ship-pack").toObject().value("downloads") == 12; }));
    QVERIFY(waitUntil([&] { return updates.count() == 1; }));

    // The window asks in Russian for its own panel; this is the English answer.
    const auto english = [&details] {
        // Goes through all answers so far, not just the last, because the window's own request
        // lands in the same spy. An empty object means that the English answer has not come yet.
        for (const QList<QVariant> &answer : details) {
            const QJsonObject detail = answer.at(1).toJsonObject();
            if (detail.value("description_lang") == "en")
                return detail;
        }
        return QJsonObject();
    };
    world.mods->requestDetail("ship-pack", "en");
    QVERIFY(waitUntil([&] { return !english().isEmpty(); }));
    const QJsonObject detail = english();
    // The stored text comes back unchanged under the language asked for; text and language tag are
    // checked apart.
    QCOMPARE(detail.value("description").toString(), QStringLiteral("Корабли"));
    QCOMPARE(detail.value("description_lang").toString(), QStringLiteral("en"));
}

void TestWindowSupport::catalogRevalidation()
{
    ModsWindowFixture world;
    world.service.catalog.insert("ship-pack", QJsonObject {{"name", "Ship pack"}});
    // The inner quotes belong to the ETag value and must come back with it.
    world.service.catalogEtag = "\"v1\"";
    world.start();
    world.window->reload();
    QVERIFY(world.waitForCatalogStatuses(1));
    world.window->reload();
    QVERIFY(world.waitForCatalogStatuses(2));

    const QList<HttpTestRequest> asked = world.service.server.requestsTo("/mods/api/catalog");
    QCOMPARE(asked.size(), 2);
    // The first request has no tag to offer yet; the second must repeat the one from the first
    // answer, byte for byte.
    QVERIFY(asked.at(0).header("If-None-Match").isEmpty());
    QCOMPARE(asked.at(1).header("If-None-Match"), QByteArray("\"v1\""));
    // An empty status stands for success, here for the revalidated load too.
    QCOMPARE(world.catalogStatuses.at(1), QString());
}

void TestWindowSupport::publishedRelease()
{
    ModsWindowFixture world;
    const ModReleases::Release release = ModReleases::release("1.0", {{"Program/a.txt", "mod a"}});
    world.service.publish(release);
    QCOMPARE(world.service.catalog.value(ModReleases::kSlug).toObject(), release.entry);
    // With the catalogue cached before start(), the slug is there at once, without a reload or a
    // wait.
    world.cacheCatalog();
    world.start();
    QVERIFY(world.mods->catalog().contains(ModReleases::kSlug));

    QSignalSpy finished(world.mods.get(), &Mods::operationFinished);
    world.mods->install(ModReleases::kSlug);
    QVERIFY(waitUntil([&] { return finished.count() == 1; }, 20000));
    // Argument 1 is the outcome and argument 2 the message, which is printed if the install
    // failed.
    QVERIFY2(finished.at(0).at(1).toBool(), qPrintable(finished.at(0).at(2).toString()));
    QCOMPARE(world.game.readFile("Program/a.txt"), QByteArray("mod a"));
}

void TestWindowSupport::browserLinksRecorded()
{
    const QUrl page(QStringLiteral("https://mods.example/mods/detail/ship-pack"));
    const QUrl plain(QStringLiteral("http://127.0.0.1:9/mods/detail/a"));
    {
        DesktopUrlRecorder browser;
        QVERIFY(QDesktopServices::openUrl(page));
        QVERIFY(QDesktopServices::openUrl(plain));
        // The list comparison also fixes the order of the links.
        QCOMPARE(browser.opened(), QList<QUrl>({page, plain}));
    }
    // Gone with the recorder: a second one starts empty and takes the links again.
    DesktopUrlRecorder again;
    QVERIFY(again.opened().isEmpty());
    QVERIFY(QDesktopServices::openUrl(page));
    QCOMPARE(again.opened(), QList<QUrl>({page}));
}

QTEST_MAIN(TestWindowSupport)
#include "tst_windowsupport.moc"
