/*
 * Drives the install and update of a mod from the catalog entry to the files in the game folder,
 * against a local test server. A test builds releases, publishes them on a Road, bends a route,
 * the catalog or the state where needed, and only then calls start(), after which road.mods is the
 * engine under test. An operation asks for the manifest, then the archive, then stages and applies
 * the files. The Road records status, progress and finished signals, and the tests compare these,
 * the requests and snapshots of the game folder with what they expect.
 */
#include "core/digest.h"
#include "core/fileops.h"
#include "mods/mods.h"
#include "tests/mods/roadfixture.h"
#include "tests/support/modstestpeer.h"
#include "tests/support/shorttimings.h"

#include <QtTest>

#include <functional>

using namespace RoadFixture;

namespace {
// The tests compare these texts in full, so a change of wording in the engine has to be made here
// too. This one answers several different refusals, from a mod already installed to an invalid
// state, so the message alone does not tell which check refused.
const QString kRefusedInstall = QStringLiteral("Мод недоступен или уже установлен");
const QString kRefusedUpdate = QStringLiteral("Обновление мода недоступно для этой версии игры");
const QString kBadCatalogData = QStringLiteral("В каталоге нет корректных данных архива или манифеста");
const QString kManifestMismatch = QStringLiteral("Манифест не соответствует выбранному моду");
const QString kManifestDamaged = QStringLiteral("Повреждён манифест мода");
const QString kArchiveMismatch = QStringLiteral("Хеш или размер архива не совпадает с каталогом");
const QString kStatusManifest = QStringLiteral("Загрузка манифеста мода…");
const QString kStatusArchive = QStringLiteral("Загрузка архива мода…");
const QString kStatusInstall = QStringLiteral("Проверка и установка файлов мода…");
// 524,288,000 bytes. The product is worked out as int before it is widened, which fits here but
// would overflow from 2048 MiB on.
constexpr qint64 kArchiveCap = 500 * 1024 * 1024;

// The first file replaces one that the game has, the second needs a new folder, so one release
// covers both overwriting and creating. Other tests rely on this order: fileTwice repeats the
// second file, and failedApply() lets the first copy pass and the second fail.
const Files kFilesV1 = {{"Program/a.txt", "mod a v1"}, {"RESOURCE/new/b.txt", "mod b v1"}};

using Prepare = std::function<void(Road &)>;
// What refusalsAndFailures() does while the operation is under way; CancelRequests acts after the
// first progress report.
enum class During { Nothing, CancelRequests };
} // namespace

Q_DECLARE_METATYPE(Prepare)
Q_DECLARE_METATYPE(During)

class TestInstallRoad : public QObject
{
    Q_OBJECT

private slots:
    void refusalsAndFailures_data();
    void refusalsAndFailures();
    void ignoredWhileBusyOrSuspended();
    void installThenUpdate();
    void entryChangedDuringDownload();
    void sharedFile_data();
    void sharedFile();
    void failedApply_data();
    void failedApply();
    void archiveSizeLimit_data();
    void archiveSizeLimit();
};

// Each row ends in failure. Those marked immediate are refused within the call, before any
// request; the others fail on the manifest, the archive or the staging, after at least the
// manifest was asked for. The prepare function runs before the engine starts.
void TestInstallRoad::refusalsAndFailures_data()
{
    QTest::addColumn<Prepare>("prepare");
    QTest::addColumn<bool>("update");
    QTest::addColumn<QString>("slug");
    QTest::addColumn<QString>("message"); // "*" stands for any text (an error text of the network)
    QTest::addColumn<bool>("immediate"); // emitted before install() or update() returns
    QTest::addColumn<During>("during");

    const Release v1 = release("1", kFilesV1);
    // The release, changed before it is published.
    const auto publishWith = [v1](std::function<void(Release &)> change) {
        // The captures are copies because the function is kept in the data table and runs after
        // this method has returned, when its locals are gone.
        return Prepare([v1, change](Road &road) {
            // Works on its own copy, so the change of one row never reaches the next.
            Release r = v1;
            change(r);
            road.publish(r);
        });
    };
    // The key is captured as a bare pointer, which holds because the callers pass string literals;
    // a pointer into a temporary string would dangle by the time the row runs.
    const auto catalogValue = [publishWith](const char *key, const QJsonValue &value) {
        return publishWith([key, value](Release &r) { r.entry.insert(key, value); });
    };
    const auto manifestValue = [publishWith](const char *key, const QJsonValue &value) {
        return publishWith([key, value](Release &r) { r.manifest.insert(key, value); });
    };
    // The release is published first and its path routed again afterwards, so the given reply
    // takes the place of the good one while everything else stays sound.
    const auto serving = [v1](bool manifest, const HttpTestReply &reply) {
        return Prepare([v1, manifest, reply](Road &road) {
            road.publish(v1);
            road.server.route(manifest ? road.manifestPath(v1) : road.archivePath(v1), reply);
        });
    };
    // Puts a record of the mod into state.json. Unchanged, it has the version and hash of the
    // published release, so there is nothing to update to; "changes" overwrite fields of the
    // record and "catalogChanges" fields of the catalog entry.
    const auto installedAs = [v1](const QJsonObject &changes, const QJsonObject &catalogChanges = {}) {
        return Prepare([v1, changes, catalogChanges](Road &road) {
            Release r = v1;
            for (auto it = catalogChanges.begin(); it != catalogChanges.end(); ++it)
                r.entry.insert(it.key(), it.value());
            road.publish(r);
            QJsonObject installed {{"version", "1"},
                                   {"game_version", "1.5"},
                                   {"archive_hash", v1.entry.value("hash")},
                                   {"requires_new_game", false},
                                   {"files", QJsonArray()}};
            for (auto it = changes.begin(); it != changes.end(); ++it)
                installed.insert(it.key(), it.value());
            road.writeState(QJsonObject {{kSlug, installed}});
        });
    };

    const Prepare published = [v1](Road &road) { road.publish(v1); };
    const Prepare damagedState = [v1](Road &road) {
        road.publish(v1);
        // A lone brace is cut-off JSON, so the state cannot be read.
        road.game.writeFile(".zel-mods/state.json", "{");
    };
    const Prepare noCatalog = [v1](Road &road) {
        road.publish(v1);
        // The empty catalog is also what makes refusalsAndFailures() call start() with false.
        road.catalog = QJsonObject();
    };
    const Prepare badSlugs = [v1](Road &road) {
        road.publish(v1);
        // Both slugs get a good entry, so they can only be refused for their spelling and not for
        // being absent. The line break matters because a regular expression closed by a plain $
        // also matches just before a final line break.
        road.catalog.insert("ship pack", v1.entry);
        road.catalog.insert(kSlug + "\n", v1.entry);
    };
    // Followed, the redirect would reach a good manifest.
    const Prepare manifestRedirect = [v1](Road &road) {
        road.publish(v1);
        road.server.route(road.manifestPath(v1),
                          HttpTestReply::withStatus(302).header("Location", "/mods/manifest/moved.json"));
        road.server.route("/mods/manifest/moved.json", HttpTestReply::ok(v1.manifestBody()));
    };
    QByteArray oversized = v1.manifestBody();
    // Blanks after the object keep the JSON valid, so only the size is wrong: the body is filled
    // up to 8,388,609 bytes, one more than 8 MiB.
    oversized.append(QByteArray(8 * 1024 * 1024 + 1 - oversized.size(), ' '));
    const Prepare oversizedNewGame = [v1, oversized](Road &road) {
        Release r = v1;
        // With this flag in the catalog entry the same oversized body ends in the mismatch message
        // and not in the one for a damaged manifest.
        r.entry.insert("requires_new_game", true);
        road.publish(r);
        road.server.route(road.manifestPath(r), HttpTestReply::ok(oversized));
    };
    const Prepare fileTwice = publishWith([](Release &r) {
        QJsonArray files = r.manifest.value("files").toArray();
        files.append(files.at(1));
        r.manifest.insert("files", files);
    });
    // Only the manifest gets the extra file. The archive still has the hash and size of the
    // catalog, so it passes that check and the gap shows when its files are compared with the
    // manifest.
    const Prepare fileMissing = publishWith([](Release &r) {
        QJsonArray files = r.manifest.value("files").toArray();
        files.append(QJsonObject {{"path", "Program/missing.txt"}, {"hash", sha("x")}, {"size", 1}});
        r.manifest.insert("files", files);
    });
    const Prepare downloadBlocked = [v1](Road &road) {
        road.publish(v1);
        // A folder lies where the download file would go, so the file cannot be created. It is
        // there before the first snapshot and has to be there afterwards.
        road.game.makeDir(".zel-mods/download-" + storageName(kSlug) + ".zip");
    };
    HttpTestReply silent;
    silent.silent = true;
    HttpTestReply cut = HttpTestReply::ok(v1.archive, "application/zip");
    // The connection closes halfway through the body, which has to be reported as a failed
    // download and not as a wrong hash.
    cut.closeAfterBytes = v1.archive.size() / 2;
    // One piece at once, then a silence far longer than the test's idle limit.
    HttpTestReply stalled = HttpTestReply::ok(v1.archive, "application/zip");
    // The archive must be longer than these 100 bytes, or there would be no second piece to wait
    // for.
    stalled.chunkSize = 100;
    stalled.chunkIntervalMs = 60000;
    // The same, its first piece late enough that the transfer reports progress for it (Qt
    // holds back a report within the first 100 ms), so a cancel can come in the middle.
    HttpTestReply stalledLate = stalled;
    // The wait is past Qt's 100 ms and far below the idle limit of 2000 ms, so the delay itself
    // does not end the transfer.
    stalledLate.delayMs = 300;
    // The slug, an underscore and 32 hexadecimal digits. installThenUpdate() shows this form
    // accepted when the archive has the same name; here the archive is named otherwise, so it is a
    // mismatch.
    const QString served = kSlug + "_0123456789abcdef0123456789ABCDEF";
    const During none = During::Nothing;

    QTest::newRow("install: already installed")
        << installedAs({}) << false << kSlug << kRefusedInstall << true << none;
    QTest::newRow("install: not in the catalog")
        << published << false << "other-mod" << kRefusedInstall << true << none;
    QTest::newRow("install: state invalid")
        << damagedState << false << kSlug << kRefusedInstall << true << none;
    QTest::newRow("install: no catalog") << noCatalog << false << kSlug << kRefusedInstall << true << none;
    QTest::newRow("install: slug outside the pattern")
        << badSlugs << false << "ship pack" << kRefusedInstall << true << none;
    QTest::newRow("install: slug ending in a line break") << badSlugs << false << kSlug + "\n"
                                                          << kRefusedInstall << true << none;
    // An update has a refusal text of its own, and it is the same for a mod that is not installed,
    // one without another release and one made for a newer game.
    QTest::newRow("update: not installed") << published << true << kSlug << kRefusedUpdate << true << none;
    QTest::newRow("update: no other release")
        << installedAs({}) << true << kSlug << kRefusedUpdate << true << none;
    // Version "0" against "1" in the catalog does make another release, so the refusal comes from
    // the game version 1.6 alone.
    QTest::newRow("update: made for a newer game")
        << installedAs({{"version", "0"}}, {{"game_version", "1.6"}}) << true << kSlug << kRefusedUpdate
        << true << none;
    // From here on the mod itself may be installed, but its catalog entry is malformed. The
    // manifest and archive names have to be single plain file names and the hash 64 hexadecimal
    // digits; any breach is found before a request is sent.
    QTest::newRow("catalog: manifest with a folder")
        << catalogValue("manifest", "a/b.json") << false << kSlug << kBadCatalogData << true << none;
    QTest::newRow("catalog: manifest ..")
        << catalogValue("manifest", "..") << false << kSlug << kBadCatalogData << true << none;
    QTest::newRow("catalog: filename with a backslash")
        << catalogValue("filename", "a\\b.zip") << false << kSlug << kBadCatalogData << true << none;
    // The escape ends at the dot because a dot is no hexadecimal digit; a letter from a to f in
    // its place would be read as part of the character code.
    QTest::newRow("catalog: filename with a control character")
        << catalogValue("filename", "a\x01.zip") << false << kSlug << kBadCatalogData << true << none;
    QTest::newRow("catalog: filename not text")
        << catalogValue("filename", 7) << false << kSlug << kBadCatalogData << true << none;
    QTest::newRow("catalog: hash of 63 digits")
        << catalogValue("hash", QString(63, 'a')) << false << kSlug << kBadCatalogData << true << none;
    QTest::newRow("catalog: hash ending in a line break")
        << catalogValue("hash", QString(64, 'a') + "\n") << false << kSlug << kBadCatalogData << true << none;
    QTest::newRow("catalog: hash not hexadecimal")
        << catalogValue("hash", QString(63, 'a') + "g") << false << kSlug << kBadCatalogData << true << none;

    // From here on the manifest is asked for, so the call returns with the engine busy and the
    // result comes later through the event loop.
    QTest::newRow("manifest 404") << serving(true, HttpTestReply::withStatus(404)) << false << kSlug
                                  << "Не удалось скачать манифест: *Not Found" << false << none;
    QTest::newRow("manifest redirect not followed")
        << manifestRedirect << false << kSlug << "Не удалось скачать манифест: *" << false << none;
    QTest::newRow("manifest time-out") << serving(true, silent) << false << kSlug
                                       << "Не удалось скачать манифест: Сервис не ответил вовремя" << false
                                       << none;
    QTest::newRow("manifest not an object")
        << serving(true, HttpTestReply::ok("[1, 2]")) << false << kSlug << kManifestDamaged << false << none;
    QTest::newRow("manifest over 8 MiB")
        << serving(true, HttpTestReply::ok(oversized)) << false << kSlug << kManifestDamaged << false << none;
    QTest::newRow("manifest over 8 MiB, new game required")
        << oversizedNewGame << false << kSlug << kManifestMismatch << false << none;
    QTest::newRow("manifest of another mod")
        << manifestValue("mod_slug", "other") << false << kSlug << kManifestMismatch << false << none;
    QTest::newRow("manifest named after another archive")
        << manifestValue("mod_slug", served) << false << kSlug << kManifestMismatch << false << none;
    // The catalog entry does not ask for a new game, so the manifest contradicts it.
    QTest::newRow("manifest requires a new game")
        << manifestValue("requires_new_game", true) << false << kSlug << kManifestMismatch << false << none;
    QTest::newRow("manifest lists a file twice")
        << fileTwice << false << kSlug << "Повтор файла в манифесте: RESOURCE/new/b.txt" << false << none;

    QTest::newRow("download file cannot be created")
        << downloadBlocked << false << kSlug << "Не удалось создать временный архив" << false << none;
    QTest::newRow("archive 500") << serving(false, HttpTestReply::withStatus(500)) << false << kSlug
                                 << "Не удалось скачать архив: *Internal Server Error" << false << none;
    QTest::newRow("archive cut mid-body")
        << serving(false, cut) << false << kSlug << "Не удалось скачать архив: *" << false << none;
    QTest::newRow("archive time-out") << serving(false, stalled) << false << kSlug
                                      << "Не удалось скачать архив: Сервис не ответил вовремя" << false << none;
    QTest::newRow("requests cancelled during the archive")
        << serving(false, stalledLate) << false << kSlug << "Не удалось скачать архив: Operation canceled"
        << false << During::CancelRequests;
    // The byte is added after release() has worked out the entry, so the catalog still describes
    // the archive without it.
    QTest::newRow("archive hash differs") << publishWith([](Release &r) { r.archive.append('\0'); }) << false
                                          << kSlug << kArchiveMismatch << false << none;
    // Here the hash is right and the size is one too large, so the size is shown to be checked on
    // its own.
    QTest::newRow("archive size differs")
        << catalogValue("size", v1.archive.size() + 1) << false << kSlug << kArchiveMismatch << false << none;
    QTest::newRow("archive lacks a file")
        << fileMissing << false << kSlug << "Архив содержит не все файлы мода" << false << none;
}

// Runs one row and then checks what all failures share: exactly one finished signal with the right
// slug and text, an engine that is idle again, a state as valid as before and a game folder
// without a trace.
void TestInstallRoad::refusalsAndFailures()
{
    QFETCH(Prepare, prepare);
    QFETCH(bool, update);
    QFETCH(QString, slug);
    QFETCH(QString, message);
    QFETCH(bool, immediate);
    QFETCH(During, during);

    // Long enough that a busy machine never stalls a flowing transfer that long, short enough
    // for the rows that wait for a time-out.
    Road road;
    road.requestTimings = ShortTimings::modEngineIdle(2000, 2000);
    prepare(road);
    road.start(!road.catalog.isEmpty());
    const bool stateValid = road.mods->isStateValid();
    // Taken after start(), so files that the engine writes while starting do not count as changes
    // made by the operation.
    const auto before = road.game.snapshot(TestGameFolder::Everything);

    update ? road.mods->update(slug) : road.mods->install(slug);
    // Nothing has run the event loop since the call, so a finished signal seen here was sent from
    // within install() or update().
    QCOMPARE(road.finished.size(), immediate ? 1 : 0);
    QCOMPARE(road.mods->isBusy(), !immediate);
    if (during == During::CancelRequests) {
        // The first progress report shows that the archive is already flowing, so the cancel hits
        // the download and not the manifest request.
        QVERIFY(waitUntil([&] { return !road.progress.isEmpty(); }));
        road.mods->cancelRequests();
    }
    QVERIFY(road.finish());
    // Whatever else is still to come in the event loop brings no second signal.
    runDueEvents();

    QCOMPARE(road.finished.size(), 1);
    QCOMPARE(road.finished[0].slug, slug);
    QCOMPARE(road.finished[0].success, false);
    QVERIFY2(matchesPattern(road.finished[0].message, message), qPrintable(road.finished[0].message));
    QVERIFY(!road.mods->isBusy());
    QCOMPARE(road.mods->isStateValid(), stateValid);
    if (immediate) {
        QCOMPARE(road.events, QStringList {"finished"});
        // A refusal within the call has sent nothing to the server.
        QCOMPARE(road.server.requestCount(), 0);
    } else {
        QCOMPARE(road.events.first(), "status:" + kStatusManifest);
    }
    // Nothing of the operation stays: no download file, no staging folder, no game change.
    // The empty folder that holds the staging folders of all mods is part of the store.
    auto after = road.game.snapshot(TestGameFolder::Everything);
    // Only this one key is dropped, and only if the folder is new, so a staging folder left inside
    // it still shows up as a difference.
    if (!before.contains(".zel-mods/staging") && after.value(".zel-mods/staging") == "<dir>")
        after.remove(".zel-mods/staging");
    QVERIFY2(before == after, qPrintable(describeSnapshotDifference(before, after)));
}

// A call made while the engine is busy or suspended is dropped without a finished signal, unlike a
// refusal, which sends one. It is not queued either and has to be made again.
void TestInstallRoad::ignoredWhileBusyOrSuspended()
{
    const Release v1 = release("1", kFilesV1);
    Road road;
    road.publish(v1);
    road.publish(release("1", {{"Program/other.txt", "o"}}, "other.zip", "other-mod"), "other-mod");
    HttpTestReply held = HttpTestReply::ok(v1.archive, "application/zip");
    // The body is held back until releaseHeld(), so the first install is certain to be under way
    // during the calls that follow.
    held.holdBody = true;
    road.server.route(road.archivePath(v1), held);
    road.start();

    road.mods->install(kSlug);
    QVERIFY(waitUntil([&] { return !road.server.requestsTo(road.archivePath(v1)).isEmpty(); }));
    QVERIFY(road.mods->isBusy());
    road.mods->install(kSlug);
    road.mods->install("other-mod");
    road.mods->update(kSlug);
    QCOMPARE(road.finished.size(), 0);

    road.server.releaseHeld();
    QVERIFY(road.finish());
    QCOMPARE(road.finished.size(), 1);
    QVERIFY2(road.finished[0].success, qPrintable(road.finished[0].message));
    // The other mod's manifest was never asked for, so its dropped install did not start after the
    // first one had ended.
    QCOMPARE(road.server.requestsTo("/mods/manifest/other-mod.json").size(), 0);

    road.mods->setOperationsSuspended(true);
    road.mods->install("other-mod");
    road.mods->update(kSlug);
    runDueEvents();
    QCOMPARE(ModsTestPeer::liveReplies(*road.mods), 0);
    QCOMPARE(road.finished.size(), 1);
    QVERIFY(!road.mods->isBusy());
    // The one request is that of the first install; the suspended update added none.
    QCOMPARE(road.server.requestsTo("/mods/manifest/ship-pack.json").size(), 1);

    road.mods->setOperationsSuspended(false);
    road.mods->install("other-mod");
    QVERIFY(road.finish(2));
    QCOMPARE(road.finished.size(), 2);
    QVERIFY2(road.finished[1].success, qPrintable(road.finished[1].message));
}

// Takes one mod from its first install to an update and checks signals, requests, files, backup
// and stored state after each step. The backup and original_hash have to go on describing the
// game's own file throughout.
void TestInstallRoad::installThenUpdate()
{
    // The service's own names: the manifest calls the mod after its archive, and the catalog
    // writes the hash in upper case.
    const QString servedName = kSlug + "_0123456789abcdef0123456789ABCDEF";
    Release v1 = release("1", kFilesV1, servedName + ".zip");
    v1.manifest.insert("mod_slug", servedName);
    // The stored archive_hash is expected in lower case below, so the engine has to accept this
    // spelling and normalise it.
    v1.entry.insert("hash", v1.entry.value("hash").toString().toUpper());
    Road road;
    road.publish(v1);
    road.start();
    const auto untouched = road.game.snapshot();

    road.mods->install(kSlug);
    QVERIFY(road.finish());
    QCOMPARE(road.finished.size(), 1);
    QCOMPARE(road.finished[0].slug, kSlug);
    QVERIFY2(road.finished[0].success, qPrintable(road.finished[0].message));
    QCOMPARE(road.finished[0].message, QStringLiteral("Мод установлен"));
    // The expected list has a single "progress" entry, while road.progress keeps the reports
    // themselves for the checks below.
    QCOMPARE(road.events,
             (QStringList {"status:" + kStatusManifest, "status:" + kStatusArchive, "progress",
                           "status:" + kStatusInstall, "finished"}));
    // The last report has to give the full archive size both as received and as total, and the
    // received count may never fall on the way.
    QCOMPARE(road.progress.last(), qMakePair(qint64(v1.archive.size()), qint64(v1.archive.size())));
    for (int i = 1; i < road.progress.size(); ++i)
        QVERIFY(road.progress[i].first >= road.progress[i - 1].first);
    QCOMPARE(road.server.requests().at(0).target, QByteArray("/mods/manifest/ship-pack.json"));
    QCOMPARE(road.server.requests().at(1).target, "/mods/download/" + servedName.toLatin1() + ".zip");

    QCOMPARE(road.game.readFile("Program/a.txt"), QByteArray("mod a v1"));
    QCOMPARE(road.game.readFile("RESOURCE/new/b.txt"), QByteArray("mod b v1"));
    // The game's own file was set aside under the mod's storage name before the mod's version took
    // its place.
    QCOMPARE(road.game.readFile(".zel-mods/backups/" + storageName(kSlug) + "/Program/a.txt"),
             QByteArray("game a"));
    QJsonObject installed = road.storedState().value("mods").toObject().value(kSlug).toObject();
    QCOMPARE(installed.value("version").toString(), QStringLiteral("1"));
    QCOMPARE(installed.value("archive_hash").toString(), v1.entry.value("hash").toString().toLower());
    QList<Mods::FileRecord> files = ModsTestPeer::filesFromJson(installed.value("files").toArray());
    QCOMPARE(files.size(), 2);
    QCOMPARE(files[0].path, QStringLiteral("Program/a.txt"));
    QCOMPARE(files[0].hash, sha("mod a v1"));
    QCOMPARE(files[0].original_hash, sha("game a"));
    // The folder that the install had to create is recorded with the file, which tells the engine
    // later that it may be removed.
    QCOMPARE(files[1].created_dirs, QStringList {"RESOURCE/new"});
    QVERIFY(road.leftovers().isEmpty());
    QVERIFY(!road.game.exists(".zel-mods/journal.json"));
    // Files no other mod shares take the plain road: nothing goes into the object store.
    QVERIFY(road.game.snapshotOf(".zel-mods/objects").isEmpty());

    // The next release drops b.txt, adds a file under a new folder, comes by a redirect under
    // a name that must be encoded, and its catalog entry gives no size.
    Release v2 = release("2", {{"Program/a.txt", "mod a v2"}, {"RESOURCE/новое/c.txt", "mod c v2"}},
                         "ship pack v2.zip");
    v2.entry.remove("size");
    road.publish(v2);
    road.server.route(
        road.archivePath(v2),
        HttpTestReply::withStatus(302).header("Location", "/mirror/" + encoded(v2.archiveName())));
    road.server.route("/mirror/" + encoded(v2.archiveName()),
                      HttpTestReply::ok(v2.archive, "application/zip"));
    // publish() changes only the Road's catalog and routes; until this refresh the running engine
    // still knows release 1 and would see no update.
    QVERIFY(road.refreshCatalog(road.catalog));
    QVERIFY(road.mods->installedUpdateAvailable(kSlug));
    // Signals and progress start afresh, but road.finished keeps its first entry, which is why the
    // update is awaited with finish(2) and read at index 1.
    road.events.clear();
    road.progress.clear();

    road.mods->update(kSlug);
    QVERIFY(road.finish(2));
    QCOMPARE(road.finished.size(), 2);
    QVERIFY2(road.finished[1].success, qPrintable(road.finished[1].message));
    QCOMPARE(road.finished[1].message, QStringLiteral("Мод обновлён"));
    QCOMPARE(road.events,
             (QStringList {"status:" + kStatusManifest, "status:" + kStatusArchive, "progress",
                           "status:" + kStatusInstall, "finished"}));
    QCOMPARE(road.progress.last().first, qint64(v2.archive.size()));
    // Blanks travel as %20, both in the first request and after the redirect. For the archive a
    // redirect is followed, whereas one for the manifest is a failure.
    QVERIFY(!road.server.requestsTo("/mods/download/ship%20pack%20v2.zip").isEmpty());
    QVERIFY(!road.server.requestsTo("/mirror/ship%20pack%20v2.zip").isEmpty());

    QCOMPARE(road.game.readFile("Program/a.txt"), QByteArray("mod a v2"));
    QCOMPARE(road.game.readFile(QString::fromUtf8("RESOURCE/новое/c.txt")), QByteArray("mod c v2"));
    // Release 2 has no file in this folder, and since release 1 had created it, the folder goes
    // together with b.txt.
    QVERIFY(!road.game.exists("RESOURCE/new"));
    installed = road.storedState().value("mods").toObject().value(kSlug).toObject();
    QCOMPARE(installed.value("version").toString(), QStringLiteral("2"));
    QCOMPARE(installed.value("archive_hash").toString(), v2.entry.value("hash").toString());
    files = ModsTestPeer::filesFromJson(installed.value("files").toArray());
    QCOMPARE(files.size(), 2);
    // Still the hash of the game's file and not of "mod a v1"; otherwise the first release would
    // pass for the game's original from now on.
    QCOMPARE(files[0].original_hash, sha("game a"));
    QCOMPARE(files[1].path, QString::fromUtf8("RESOURCE/новое/c.txt"));
    QVERIFY(road.leftovers().isEmpty());
    // The old release's files, set aside for the time of the update, are gone once it has
    // succeeded.
    QVERIFY(!road.game.exists(".zel-mods/update-old/" + storageName(kSlug)));
    QVERIFY(road.game.snapshotOf(".zel-mods/objects").isEmpty());
    QVERIFY(!road.mods->installedUpdateAvailable(kSlug));
    Q_UNUSED(untouched);
}

// The catalog entry is replaced while the archive is on its way. The downloaded archive still fits
// the entry that the install began with, so only a comparison with the current entry can stop it.
void TestInstallRoad::entryChangedDuringDownload()
{
    const Release v1 = release("1", kFilesV1);
    Road road;
    road.publish(v1);
    HttpTestReply held = HttpTestReply::ok(v1.archive, "application/zip");
    held.holdBody = true;
    road.server.route(road.archivePath(v1), held);
    road.start();
    const auto before = road.game.snapshot();

    road.mods->install(kSlug);
    QVERIFY(waitUntil([&] { return !road.server.requestsTo(road.archivePath(v1)).isEmpty(); }));
    QJsonObject changed = road.catalog;
    QJsonObject entry = v1.entry;
    entry.insert("version", "1.1");
    changed.insert(kSlug, entry);
    // The refresh has to be complete before the body is released, or the install could end with
    // the old entry still in place.
    QVERIFY(road.refreshCatalog(changed));
    road.server.releaseHeld();
    QVERIFY(road.finish());

    QCOMPARE(road.finished.size(), 1);
    QCOMPARE(road.finished[0].success, false);
    QCOMPARE(
        road.finished[0].message,
        QStringLiteral("Мод изменился на сервере во время загрузки. Обновите каталог и повторите попытку"));
    // The archive was verified and staged, then thrown away.
    QVERIFY(road.events.contains("status:" + kStatusInstall));
    QVERIFY(road.leftovers().isEmpty());
    QCOMPARE(road.game.snapshot(), before);
    QVERIFY(!road.mods->isInstalled(kSlug));
    QVERIFY(road.mods->isStateValid());
}

// Alpha turns the first letter into "A". A beta that changes only the last one can be merged to "A
// b c d E"; a beta that turns the same first letter into "B" clashes.
void TestInstallRoad::sharedFile_data()
{
    QTest::addColumn<QByteArray>("betaNotes");
    QTest::addColumn<QByteArray>("merged"); // empty: the edits clash
    QTest::addColumn<QString>("message");

    QTest::newRow("merged") << text("a b c d E") << text("A b c d E")
                            << "Мод установлен\n\nФайлы автоматически объединены с модами «Alpha». "
                               "Совместимость не гарантируется: моды могут работать неправильно.";
    // The clash sends the road to the mod service for a compatibility patch, which has none.
    QTest::newRow("clashing edits") << text("B b c d e") << QByteArray()
                                    << "Правки файла Program/Notes.txt пересекаются с модами «Alpha». "
                                       "Совместная установка невозможна без патча совместимости.\n"
                                       "Для этой версии модов пока нет патча совместимости. Установленные "
                                       "моды и файлы игры не изменены.";
}

// Beta arrives by the road while alpha, installed the same way, has a game text file that beta
// changes too.
void TestInstallRoad::sharedFile()
{
    QFETCH(QByteArray, betaNotes);
    QFETCH(QByteArray, merged);
    QFETCH(QString, message);

    const QByteArray base = text("a b c d e");
    const QByteArray alphaNotes = text("A b c d e");
    Release alpha = release("1", {{"Program/Notes.txt", alphaNotes}}, "alpha.zip", "alpha");
    alpha.entry.insert("name", "Alpha");
    Release beta = release("1", {{"Program/Notes.txt", betaNotes}, {"Program/beta.txt", "beta own"}},
                           "beta.zip", "beta");
    beta.entry.insert("name", "Beta");
    Road road;
    // The common base has to be in the game folder before alpha is installed, as a merge needs the
    // text that both mods started from.
    QVERIFY(road.game.writeFile("Program/Notes.txt", base));
    road.publish(alpha, "alpha");
    road.publish(beta, "beta");
    road.server.route("/mods/api/compatibility", HttpTestReply::ok(R"({"patches": []})"));
    road.start();
    road.mods->install("alpha");
    QVERIFY(road.finish());
    QVERIFY2(road.finished[0].success, qPrintable(road.finished[0].message));
    QCOMPARE(road.finished[0].message, QStringLiteral("Мод установлен"));
    // Taken with alpha already installed, so a failed install of beta has to leave alpha's files
    // and records exactly as they are.
    const auto before = road.game.snapshot(TestGameFolder::Everything);

    road.mods->install("beta");
    QVERIFY(road.finish(2));
    QCOMPARE(road.finished.size(), 2);
    QCOMPARE(road.finished[1].slug, QStringLiteral("beta"));
    QCOMPARE(road.finished[1].message, message);
    QCOMPARE(road.finished[1].success, !merged.isEmpty());
    QVERIFY(road.leftovers("beta").isEmpty());
    QVERIFY(road.mods->isStateValid());
    QVERIFY(!road.game.exists(".zel-mods/journal.json"));
    const auto asked = road.server.requestsTo("/mods/api/compatibility");
    // The service is asked for a patch only if the edits clash; a merge is settled without it.
    QCOMPARE(asked.size(), merged.isEmpty() ? 1 : 0);
    if (merged.isEmpty()) {
        QCOMPARE(asked.first().target, QByteArray("/mods/api/compatibility?slug=alpha&slug=beta"));
        const auto after = road.game.snapshot(TestGameFolder::Everything);
        QVERIFY2(before == after, qPrintable(describeSnapshotDifference(before, after)));
        QVERIFY(!road.mods->isInstalled("beta"));
        return;
    }

    QCOMPARE(road.game.readFile("Program/Notes.txt"), merged);
    QCOMPARE(road.game.readFile("Program/beta.txt"), QByteArray("beta own"));
    // Layers are keyed by the case-folded path, so "Program/Notes.txt" is found as
    // "program/notes.txt".
    const QJsonObject layer =
        road.storedState().value("layers").toObject().value("program/notes.txt").toObject();
    QCOMPARE(layer.value("resolution").toString(), QStringLiteral("merged"));
    // The mods are listed in the order in which they were installed.
    QCOMPARE(layer.value("slugs").toArray(), (QJsonArray {"alpha", "beta"}));
    QCOMPARE(layer.value("effective_hash").toString(), sha(merged));
    // The object store holds every version the layer may need again.
    for (const QByteArray &version : {base, alphaNotes, betaNotes, merged})
        QCOMPARE(road.game.readFile(".zel-mods/objects/" + sha(version)), version);
}

void TestInstallRoad::failedApply_data()
{
    QTest::addColumn<bool>("undoFails");
    QTest::newRow("undone") << false;
    QTest::newRow("undo fails, journal stays") << true;
}

// A copy fails halfway through the install. If the copies made so far can be undone, the game
// folder is as before and the engine stays usable; if not, the journal stays and the state counts
// as invalid.
void TestInstallRoad::failedApply()
{
    QFETCH(bool, undoFails);
    const Release v1 = release("1", kFilesV1);
    Road road;
    road.publish(v1);
    road.start();
    const auto before = road.game.snapshot();

    // Copies into the game folder: the first file goes in, the second fails; with undoFails,
    // putting the first file's original back fails too.
    FaultInjector faults;
    // The faults are set up only after start(), and the filter limits them to writes of game
    // files.
    faults.setFilter(gameFileWrites(road.game));
    // Copy 1 puts a.txt in and copy 2 fails on b.txt. failAt(2) lets copy 3, which restores a.txt,
    // succeed; failFrom(2) makes it fail too.
    undoFails ? faults.failFrom(2) : faults.failAt(2);

    road.mods->install(kSlug);
    QVERIFY(road.finish());
    QCOMPARE(road.finished.size(), 1);
    QCOMPARE(road.finished[0].success, false);
    QVERIFY(!road.finished[0].message.isEmpty());
    QVERIFY(road.leftovers().isEmpty());
    QCOMPARE(road.game.exists(".zel-mods/journal.json"), undoFails);
    QCOMPARE(road.mods->isStateValid(), !undoFails);
    if (undoFails) {
        QCOMPARE(road.mods->stateError(), road.finished[0].message);
        // Nothing more changes the game folder in this run.
        road.mods->install(kSlug);
        // The refusal comes within the call, so there is no need to wait for it.
        QCOMPARE(road.finished.size(), 2);
        QCOMPARE(road.finished[1].message, kRefusedInstall);
    } else {
        QCOMPARE(road.game.snapshot(), before);
    }
}

void TestInstallRoad::archiveSizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::newRow("exactly 500 MiB") << kArchiveCap;
    QTest::newRow("one byte more") << kArchiveCap + 1;
}

// Sends a body of exactly the given size with a matching hash and size in the catalog, so the
// limit on the download is the only thing that can tell the two rows apart.
void TestInstallRoad::archiveSizeLimit()
{
    QFETCH(qint64, size);
    Release r = release("1", kFilesV1);
    Digest digest(Digest::Sha256);
    const QByteArray piece(1024 * 1024, 'x');
    // Hashes the body in pieces of 1 MiB, so it is never held in memory as a whole. With one byte
    // over the limit, 500 full pieces are followed by one of a single byte, which qMin() cuts to
    // size.
    for (qint64 done = 0; done < size; done += piece.size())
        digest.addData(piece.constData(), qMin<qint64>(piece.size(), size - done));
    r.entry.insert("hash", QString::fromLatin1(digest.hexResult()));
    // JSON numbers are doubles, which hold whole numbers up to 2^53 exactly, so the one byte of
    // difference is kept.
    r.entry.insert("size", double(size));
    Road road;
    road.publish(r);
    HttpTestReply endless;
    // The server makes up the body while sending; it has to consist of the same bytes as hashed
    // above for the first row to get past the hash check.
    endless.generatedBodySize = size;
    road.server.route(road.archivePath(r), endless);
    road.start();

    road.mods->install(kSlug);
    QVERIFY(road.finish());
    QCOMPARE(road.finished.size(), 1);
    if (size <= kArchiveCap) {
        // Downloaded and verified; only staging finds that it is no ZIP archive.
        QVERIFY(road.events.contains("status:" + kStatusInstall));
        QCOMPARE(road.finished[0].message, QStringLiteral("Повреждён ZIP-архив мода"));
    } else {
        // The download itself is broken off, so the install status is never reached and the text
        // names the limit in bytes.
        QCOMPARE(road.finished[0].message,
                 QStringLiteral("Не удалось скачать архив: The answer is larger than %1 bytes").arg(kArchiveCap));
        QVERIFY(!road.events.contains("status:" + kStatusInstall));
    }
    QVERIFY(road.leftovers().isEmpty());
}

QTEST_GUILESS_MAIN(TestInstallRoad)
#include "tst_installroad.moc"
