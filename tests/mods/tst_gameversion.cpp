/*
 * Checks how the mod engine reads game versions, rates mods against the local one and decides that
 * an installed mod has an update. The engine takes its catalog and state from the game folder when
 * it starts, so statuses() and updateAvailable() write both with writeStore() before they create
 * Mods. The two checks on isCatalogAvailable() and isStateValid() then prove that the files were
 * accepted, as a rejected store could give the expected "unknown" or false for the wrong reason.
 * setLocalGameVersion() needs no store and counts change signals instead.
 */
#include "mods/mods.h"
#include "tests/support/gamefolder.h"

#include <QtTest>

namespace {
// One constant serves both the engine and catalog.source, so the cached catalog names the same
// source that the engine is given.
const QUrl kCatalogUrl(QStringLiteral("http://127.0.0.1:9/mods/api/catalog"));

// Inserts pair by pair, so a repeated key keeps its last value, and an Undefined value leaves the
// key out, as QJsonObject::insert() does.
QJsonObject object(std::initializer_list<QPair<QString, QJsonValue>> values)
{
    QJsonObject result;
    for (const auto &value : values)
        result.insert(value.first, value.second);
    return result;
}

// A store whose catalog cache and state.json hold the given catalog and installed mods,
// so that the engine starts with both.
bool writeStore(const TestGameFolder &game, const QJsonObject &catalog, const QJsonObject &installed)
{
    const QJsonObject state {{"format", 1}, {"mods", installed}};
    // The writes are chained with &&, so the first one that fails skips the rest and the caller's
    // QVERIFY stops the test.
    return game.writeFile(QStringLiteral(".zel-mods/catalog.json"), QJsonDocument(catalog).toJson())
        && game.writeFile(QStringLiteral(".zel-mods/catalog.source"), kCatalogUrl.toEncoded())
        && game.writeFile(QStringLiteral(".zel-mods/state.json"), QJsonDocument(state).toJson());
}
} // namespace

class TestGameVersion : public QObject
{
    Q_OBJECT

private slots:
    void setLocalGameVersion_data();
    void setLocalGameVersion();
    void statuses_data();
    void statuses();
    void updateAvailable_data();
    void updateAvailable();
};

void TestGameVersion::setLocalGameVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("emitted");

    QTest::newRow("leading zero dropped") << "1.05"
                                          << "1.5.0.0" << 1;
    QTest::newRow("v and blanks") << " v2 . 0 "
                                  << "2.0.0.0" << 1;
    QTest::newRow("four numbers") << "1.5.3.12"
                                  << "1.5.3.12" << 1;
    QTest::newRow("unreadable word kept trimmed") << "  nightly "
                                                  << "nightly" << 1;
    // Blank input neither clears nor replaces the version; on a new engine it therefore stays
    // empty and no signal comes.
    QTest::newRow("empty changes nothing") << ""
                                           << "" << 0;
    QTest::newRow("blank changes nothing") << "   "
                                           << "" << 0;
}

void TestGameVersion::setLocalGameVersion()
{
    QFETCH(QString, version);
    QFETCH(QString, stored);
    QFETCH(int, emitted);

    TestGameFolder game;
    Mods mods(kCatalogUrl, game.path());
    QSignalSpy changed(&mods, &Mods::catalogChanged);
    mods.setLocalGameVersion(version);
    QCOMPARE(mods.localGameVersion(), stored);
    QCOMPARE(changed.count(), emitted);

    // The same version again, however written, is no change.
    mods.setLocalGameVersion(version);
    mods.setLocalGameVersion(stored);
    QCOMPARE(changed.count(), emitted);
    // A real change has to signal exactly once more, also in the rows where nothing was emitted
    // before: there the count goes from 0 to 1.
    mods.setLocalGameVersion(QStringLiteral("9.9"));
    QCOMPARE(mods.localGameVersion(), QStringLiteral("9.9.0.0"));
    QCOMPARE(changed.count(), emitted + 1);
}

void TestGameVersion::statuses_data()
{
    QTest::addColumn<QString>("gameVersion");
    QTest::addColumn<QJsonValue>("catalogGameVersion");
    QTest::addColumn<QJsonObject>("installedEntry");
    QTest::addColumn<QString>("catalogStatus");
    QTest::addColumn<QString>("installedStatus");

    // Undefined, unlike null, is what statuses() tests for to leave the mod out of the catalog
    // altogether.
    const QJsonValue absent = QJsonValue::Undefined;
    QTest::newRow("current") << "1.5" << QJsonValue("1.5") << object({{"game_version", "v1.5.0.0"}})
                             << "current"
                             << "current";
    QTest::newRow("outdated and future")
        << "1.5.0.0" << QJsonValue("1.4.9") << object({{"game_version", "1.5.0.1"}}) << "outdated"
        << "future";
    QTest::newRow("future major") << "1.5.0.0" << QJsonValue("2.0") << object({{"game_version", "1.5"}})
                                  << "future"
                                  << "current";
    // A JSON number is not read as a version, even where its digits would make one.
    QTest::newRow("version not text")
        << "1.5.0.0" << QJsonValue(1.5) << object({{"game_version", 1.5}}) << "unknown"
        << "unknown";
    QTest::newRow("empty and unreadable")
        << "1.5.0.0" << QJsonValue("") << object({{"game_version", "new"}}) << "unknown"
        << "unknown";
    QTest::newRow("local mod") << "1.5.0.0" << QJsonValue("1.5")
                               << object({{"game_version", "unknown"}, {"source", "local"}}) << "current"
                               << "unknown";
    QTest::newRow("not in catalog, not installed") << "1.5.0.0" << absent << QJsonObject() << "unknown"
                                                   << "unknown";
    // Both records are readable here; the status is unknown only because an empty local version
    // leaves nothing to compare them with.
    QTest::newRow("no game version passed yet")
        << "" << QJsonValue("1.5") << object({{"game_version", "1.5"}}) << "unknown"
        << "unknown";
}

void TestGameVersion::statuses()
{
    QFETCH(QString, gameVersion);
    QFETCH(QJsonValue, catalogGameVersion);
    QFETCH(QJsonObject, installedEntry);
    QFETCH(QString, catalogStatus);
    QFETCH(QString, installedStatus);

    TestGameFolder game;
    // The second mod keeps the catalog from being empty in the row where "mod" is absent, so the
    // catalog still counts as available.
    QJsonObject catalog {{"other", object({{"game_version", "1.5"}})}};
    if (!catalogGameVersion.isUndefined())
        catalog.insert(QStringLiteral("mod"), object({{"game_version", catalogGameVersion}}));
    QJsonObject installed;
    if (!installedEntry.isEmpty())
        installed.insert(QStringLiteral("mod"), installedEntry);
    QVERIFY(writeStore(game, catalog, installed));
    Mods mods(kCatalogUrl, game.path());
    QVERIFY(mods.isCatalogAvailable());
    QVERIFY(mods.isStateValid());
    mods.setLocalGameVersion(gameVersion);

    QCOMPARE(mods.localGameStatus(QStringLiteral("mod")), catalogStatus);
    QCOMPARE(mods.installedGameStatus(QStringLiteral("mod")), installedStatus);
}

// The installed record keeps its hash under "archive_hash" and the catalog entry under "hash"; the
// rows change one field at a time to show which differences count.
void TestGameVersion::updateAvailable_data()
{
    QTest::addColumn<QJsonObject>("installedEntry");
    QTest::addColumn<QJsonObject>("catalogEntry");
    QTest::addColumn<bool>("expected");

    const QString hashA = QString(64, QLatin1Char('a'));
    const QString hashB = QString(64, QLatin1Char('b'));
    const QJsonObject same = object({{"archive_hash", hashA}, {"version", "1.0"}, {"game_version", "1.5"}});
    const QJsonObject sameInCatalog = object({{"hash", hashA}, {"version", "1.0"}, {"game_version", "1.5"}});

    QTest::newRow("nothing differs") << same << sameInCatalog << false;
    QTest::newRow("hash differs only in case")
        << same << object({{"hash", hashA.toUpper()}, {"version", "1.0"}, {"game_version", "1.5"}}) << false;
    QTest::newRow("hash differs") << same
                                  << object({{"hash", hashB}, {"version", "1.0"}, {"game_version", "1.5"}})
                                  << true;
    // Equal hashes do not end the comparison: a new version text alone is enough for an update.
    QTest::newRow("equal hashes, other version")
        << same << object({{"hash", hashA}, {"version", "1.1"}, {"game_version", "1.5"}}) << true;
    QTest::newRow("no catalog hash, other version")
        << same << object({{"version", "1.1"}, {"game_version", "1.5"}}) << true;
    // Without an installed hash the hashes are not compared, so hashB on the other side is no
    // difference.
    QTest::newRow("empty archive hash, same rest")
        << object({{"archive_hash", ""}, {"version", "1.0"}, {"game_version", "1.5"}})
        << object({{"hash", hashB}, {"version", "1.0"}, {"game_version", "1.5"}}) << false;
    // Mod versions are plain text, so "1.0" and "1.0.0" differ, while the same two strings are
    // equal as game versions further down.
    QTest::newRow("version compared as text")
        << object({{"version", "1.0"}, {"game_version", "1.5"}})
        << object({{"version", "1.0.0"}, {"game_version", "1.5"}}) << true;
    QTest::newRow("empty version skipped") << object({{"version", ""}, {"game_version", "1.5"}})
                                           << object({{"version", "2.0"}, {"game_version", "1.5"}}) << false;
    // The installed record has no such field, which counts as false, so true in the catalog is a
    // difference.
    QTest::newRow("requires_new_game turned on")
        << same
        << object({{"hash", hashA}, {"version", "1.0"}, {"game_version", "1.5"}, {"requires_new_game", true}})
        << true;
    QTest::newRow("requires_new_game 1 is not true")
        << same
        << object({{"hash", hashA}, {"version", "1.0"}, {"game_version", "1.5"}, {"requires_new_game", 1}})
        << false;
    QTest::newRow("game versions read as numbers")
        << object({{"game_version", "1.0"}}) << object({{"game_version", "1.0.0"}}) << false;
    QTest::newRow("game version changed")
        << object({{"game_version", "1.5"}}) << object({{"game_version", "1.6"}}) << true;
    // An empty game version is compared, unlike an empty mod version, which is skipped.
    QTest::newRow("empty game version against one")
        << object({{"game_version", ""}}) << object({{"game_version", "1.5"}}) << true;
    // Text that is no version is compared letter for letter, so case matters here, though it does
    // not for hashes.
    QTest::newRow("unreadable game versions compared as text")
        << object({{"game_version", "beta"}}) << object({{"game_version", "Beta"}}) << true;
    QTest::newRow("equal unreadable game versions")
        << object({{"game_version", "beta"}}) << object({{"game_version", "beta"}}) << false;
    QTest::newRow("local mod never") << object({{"source", "local"}, {"version", "unknown"}})
                                     << object({{"version", "2.0"}}) << false;
    QTest::newRow("gone from the catalog") << same << QJsonObject() << false;
    QTest::newRow("not installed") << QJsonObject() << sameInCatalog << false;
}

void TestGameVersion::updateAvailable()
{
    QFETCH(QJsonObject, installedEntry);
    QFETCH(QJsonObject, catalogEntry);
    QFETCH(bool, expected);

    TestGameFolder game;
    // "other" is the same on both sides and keeps both files filled in the rows where "mod" is
    // missing from one of them.
    QJsonObject catalog {{"other", object({{"version", "1"}})}};
    if (!catalogEntry.isEmpty())
        catalog.insert(QStringLiteral("mod"), catalogEntry);
    QJsonObject installed {{"other", object({{"version", "1"}})}};
    if (!installedEntry.isEmpty())
        installed.insert(QStringLiteral("mod"), installedEntry);
    QVERIFY(writeStore(game, catalog, installed));
    Mods mods(kCatalogUrl, game.path());
    QVERIFY(mods.isCatalogAvailable());
    QVERIFY(mods.isStateValid());

    // No local game version is set before this call, so the rows rest on the two records alone.
    QCOMPARE(mods.installedUpdateAvailable(QStringLiteral("mod")), expected);
}

QTEST_GUILESS_MAIN(TestGameVersion)
#include "tst_gameversion.moc"
