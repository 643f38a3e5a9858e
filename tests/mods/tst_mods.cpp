/*
 * Builds a Mods object on a fresh temporary game folder for each test and checks what it answers
 * and signals without any download. Catalog and installed entries are put straight into it through
 * ModsTestPeer, so the queries can be checked against small JSON objects. The addresses on port 9
 * never have to answer; only the test for cancelling runs a real local server, to count the
 * requests that reach it. In each test the game folder is declared before Mods, so it is destroyed
 * after it.
 */
#include "mods/mods.h"
#include "tests/support/eventwait.h"
#include "tests/support/gamefolder.h"
#include "tests/support/httptestserver.h"
#include "tests/support/modstestpeer.h"

#include <QtTest>

namespace {
// Later pairs replace earlier ones with the same key, because insert() overwrites. Calls nest,
// which is how a slug gets its entry: {{"m", object({...})}}.
QJsonObject object(std::initializer_list<QPair<QString, QJsonValue>> values)
{
    QJsonObject result;
    for (const auto &value : values)
        result.insert(value.first, value.second);
    return result;
}
} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot with a partner ending
// in _data runs once for each row that the partner adds, and QFETCH reads the columns by name.
class TestMods : public QObject
{
    Q_OBJECT

private slots:
    void constructionCreatesStorageRoot();
    void storageRootRefused_data();
    void storageRootRefused();
    void setLanguage_data();
    void setLanguage();
    void installedQueries();
    void displayName_data();
    void displayName();
    void suspendAlwaysSignals();
    void cancelRequests();
};

// The constructor alone must create the storage folder. The catalog stays unavailable as well as
// empty, since nothing has been loaded.
void TestMods::constructionCreatesStorageRoot()
{
    TestGameFolder game;
    Mods mods(QUrl(QStringLiteral("http://127.0.0.1:9/mods/api/catalog")), game.path());
    QVERIFY(mods.isStateValid());
    QVERIFY(mods.stateError().isEmpty());
    QVERIFY(QFileInfo(game.filePath(QStringLiteral(".zel-mods"))).isDir());
    QVERIFY(!mods.isBusy());
    QVERIFY(!mods.operationsSuspended());
    QVERIFY(!mods.isCatalogAvailable());
    QVERIFY(mods.catalog().isEmpty());
    QVERIFY(mods.installedSlugs().isEmpty());
}

// The column picks the branch in storageRootRefused(). Its last branch is a plain else, so a new
// row with another text needs a branch of its own there.
void TestMods::storageRootRefused_data()
{
    QTest::addColumn<QString>("setup");
    QTest::newRow("root is a link to a folder") << "link";
    QTest::newRow("root is a file") << "file";
    QTest::newRow("game folder below a file") << "below-file";
}

// Each obstacle must give the same error text and leave an object that can still be queried.
void TestMods::storageRootRefused()
{
    QFETCH(QString, setup);
    TestGameFolder game;
    QString folder = game.path();
    if (setup == QLatin1String("link")) {
        // The target exists and is a folder, so the refusal is due to the link itself and not to a
        // dangling target.
        QVERIFY(game.makeDir(QStringLiteral("real-store")));
        QVERIFY(game.makeSymlink(game.filePath(QStringLiteral("real-store")), QStringLiteral(".zel-mods")));
    } else if (setup == QLatin1String("file")) {
        QVERIFY(game.writeFile(QStringLiteral(".zel-mods"), "not a folder"));
    } else {
        // No folder can be created below engine.exe as long as that is a file.
        folder = game.filePath(QStringLiteral("engine.exe/sub"));
    }

    Mods mods(QUrl(QStringLiteral("http://127.0.0.1:9/mods/api/catalog")), folder);
    QVERIFY(!mods.isStateValid());
    QCOMPARE(mods.stateError(), QStringLiteral("Недоступна папка хранения модов"));
    // Queries still answer, from empty state.
    QVERIFY(!mods.isInstalled(QStringLiteral("x")));
    // With neither a catalog nor an installed entry, the slug itself serves as the name.
    QCOMPARE(mods.displayName(QStringLiteral("x")), QStringLiteral("x"));
    // Storage set up through the link before the refusal would leave entries in the target.
    if (setup == QLatin1String("link"))
        QVERIFY(QDir(game.filePath(QStringLiteral("real-store"))).isEmpty());
}

// Only the exact text "en" selects English. Other case, a region suffix and empty text all end in
// Russian.
void TestMods::setLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expectedName");
    QTest::newRow("en") << "en"
                        << "English";
    QTest::newRow("EN") << "EN"
                        << "Русский";
    QTest::newRow("empty") << ""
                           << "Русский";
    QTest::newRow("ru") << "ru"
                        << "Русский";
    QTest::newRow("en_US") << "en_US"
                           << "Русский";
}

void TestMods::setLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, expectedName);
    TestGameFolder game;
    Mods mods(QUrl(QStringLiteral("http://127.0.0.1:9/c")), game.path());
    ModsTestPeer::setCatalog(mods, object({{"m", object({{"name_en", "English"}, {"name_ru", "Русский"}})}}));
    // The spy starts after the catalog is in place, so only signals from the language changes are
    // counted.
    QSignalSpy changed(&mods, &Mods::installedChanged);
    // Starting from English shows that an unknown language really switches to Russian: if "EN"
    // were merely ignored, the name would stay "English".
    mods.setLanguage(QStringLiteral("en"));
    mods.setLanguage(language);
    QCOMPARE(mods.displayName(QStringLiteral("m")), expectedName);
    QCOMPARE(changed.count(), 0);
}

void TestMods::installedQueries()
{
    TestGameFolder game;
    Mods mods(QUrl(QStringLiteral("http://127.0.0.1:9/c")), game.path());
    // alpha has a number as its version and null as its game version; both must read as empty
    // text, not as "3" or an error.
    ModsTestPeer::setInstalled(
        mods,
        object({
            {"zeta", object({{"version", "2.0"}, {"game_version", "1.5.0.0"}})},
            {"alpha", object({{"version", 3}, {"game_version", QJsonValue()}})},
            {"local_x", object({{"version", "unknown"}, {"source", "local"}, {"name", "Mine"}})},
        }));
    // The order is alphabetical and not the order in which the entries are written above.
    QCOMPARE(mods.installedSlugs(), (QStringList {"alpha", "local_x", "zeta"}));
    QVERIFY(mods.isInstalled(QStringLiteral("local_x")));
    QVERIFY(!mods.isInstalled(QStringLiteral("missing")));
    QCOMPARE(mods.installedVersion(QStringLiteral("zeta")), QStringLiteral("2.0"));
    QCOMPARE(mods.installedVersion(QStringLiteral("alpha")), QString()); // not text
    QCOMPARE(mods.installedVersion(QStringLiteral("missing")), QString());
    // "unknown" is handed out like any other version text.
    QCOMPARE(mods.installedVersion(QStringLiteral("local_x")), QStringLiteral("unknown"));
    QCOMPARE(mods.installedGameVersion(QStringLiteral("zeta")), QStringLiteral("1.5.0.0"));
    QCOMPARE(mods.installedGameVersion(QStringLiteral("alpha")), QString());
    QCOMPARE(mods.installedInfo(QStringLiteral("missing")), QJsonObject());
    QCOMPARE(mods.installedInfo(QStringLiteral("zeta")).value(QLatin1String("version")).toString(),
             QStringLiteral("2.0"));
    QVERIFY(mods.isLocalInstalled(QStringLiteral("local_x")));
    QVERIFY(!mods.isLocalInstalled(QStringLiteral("zeta")));
    QVERIFY(!mods.isLocalInstalled(QStringLiteral("missing")));
}

// The rows fix a search with two levels. For "en" the keys are tried as name_en, name, name_ru,
// and each key is looked up in both entries before the next key. The catalog entry comes first
// unless the installed one has the source "local". Values that are blank, not text or contain
// U+FFFD are skipped, and the slug is the last resort.
void TestMods::displayName_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QJsonObject>("catalogEntry");
    QTest::addColumn<QJsonObject>("installedEntry");
    QTest::addColumn<QString>("expected");

    // U+FFFD is what a decoder puts in place of bytes it cannot read, so a name that contains it
    // counts as damaged.
    const QString bad = QStringLiteral("Bro") + QChar(QChar::ReplacementCharacter) + QStringLiteral("ken");
    QTest::newRow("unknown slug") << "ru" << QJsonObject() << QJsonObject() << "slug";
    QTest::newRow("trimmed") << "ru" << object({{"name", "  Spaced  "}}) << QJsonObject() << "Spaced";
    QTest::newRow("language key first")
        << "en" << object({{"name", "Plain"}, {"name_en", "English"}}) << QJsonObject() << "English";
    QTest::newRow("blank name_en skipped")
        << "en" << object({{"name_en", "   "}, {"name", "Plain"}}) << QJsonObject() << "Plain";
    QTest::newRow("replacement char skipped")
        << "en" << object({{"name_en", bad}, {"name", "Plain"}}) << QJsonObject() << "Plain";
    QTest::newRow("then other language")
        << "en" << object({{"name_en", bad}, {"name", " "}, {"name_ru", "Русское"}}) << QJsonObject()
        << "Русское";
    QTest::newRow("russian falls to english")
        << "ru" << object({{"name_en", "English"}}) << QJsonObject() << "English";
    QTest::newRow("not text") << "ru" << object({{"name", 5}}) << QJsonObject() << "slug";
    // name_en is missing in the catalog but found in the installed entry, so the search ends
    // before the catalog's "name" is looked at.
    QTest::newRow("key order before entry order")
        << "en" << object({{"name", "Catalog plain"}}) << object({{"name_en", "Installed English"}})
        << "Installed English";
    QTest::newRow("catalog wins for catalog mod")
        << "ru" << object({{"name", "Catalog"}}) << object({{"name", "Installed"}}) << "Catalog";
    QTest::newRow("installed wins for local mod")
        << "ru" << object({{"name", "Catalog"}}) << object({{"name", "Installed"}, {"source", "local"}})
        << "Installed";
    QTest::newRow("local falls back to catalog")
        << "ru" << object({{"name", "Catalog"}}) << object({{"name", ""}, {"source", "local"}}) << "Catalog";
}

void TestMods::displayName()
{
    QFETCH(QString, language);
    QFETCH(QJsonObject, catalogEntry);
    QFETCH(QJsonObject, installedEntry);
    QFETCH(QString, expected);

    TestGameFolder game;
    Mods mods(QUrl(QStringLiteral("http://127.0.0.1:9/c")), game.path());
    mods.setLanguage(language);
    // An empty object in a row means that no entry is set at all, which is how "unknown slug" runs
    // with neither.
    if (!catalogEntry.isEmpty())
        ModsTestPeer::setCatalog(mods, object({{"slug", catalogEntry}}));
    if (!installedEntry.isEmpty())
        ModsTestPeer::setInstalled(mods, object({{"slug", installedEntry}}));
    QCOMPARE(mods.displayName(QStringLiteral("slug")), expected);
}

// The setter signals on every call, even when the value stays the same: false on a new object
// gives 1, then true twice gives 3. Returning early for an unchanged value would break this.
void TestMods::suspendAlwaysSignals()
{
    TestGameFolder game;
    Mods mods(QUrl(QStringLiteral("http://127.0.0.1:9/c")), game.path());
    QSignalSpy changed(&mods, &Mods::installedChanged);
    mods.setOperationsSuspended(false);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!mods.operationsSuspended());
    mods.setOperationsSuspended(true);
    mods.setOperationsSuspended(true);
    QCOMPARE(changed.count(), 3);
    QVERIFY(mods.operationsSuspended());
}

void TestMods::cancelRequests()
{
    HttpTestServer server;
    QVERIFY(server.listen());
    TestGameFolder game;
    Mods mods(server.url(QStringLiteral("/mods/api/catalog")), game.path());
    QSignalSpy changed(&mods, &Mods::installedChanged);

    mods.cancelRequests();
    QVERIFY(mods.operationsSuspended());
    mods.cancelRequests();
    QVERIFY(mods.operationsSuspended());
    // Unlike setOperationsSuspended(), cancelling suspends without a signal.
    QCOMPARE(changed.count(), 0);
    // Construction and cancelling start no request, also once what they queued has run.
    runDueEvents();
    // The two counts look from both ends: a reply that Mods holds may belong to a request that has
    // not reached the server yet.
    QCOMPARE(ModsTestPeer::liveReplies(mods), 0);
    QCOMPARE(server.requestCount(), 0);
    // Suspension can be lifted for a removal the main window asks for; still no request.
    mods.setOperationsSuspended(false);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(server.requestCount(), 0);
}

// A QCoreApplication is enough, so the test needs no display. The moc include has to follow
// because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestMods)
#include "tst_mods.moc"
