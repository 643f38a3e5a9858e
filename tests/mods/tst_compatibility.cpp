/*
 * Drives the mod engine through installing or updating a mod whose edit of a text file clashes
 * with one already installed, with a local HTTP test server playing the mod service. World builds
 * two clashing mods and a matching compatibility patch as JSON and archive bytes; a test alters
 * those fields first, and serve() then turns them into routes, so a change made after serve() no
 * longer reaches the engine by itself. Operations run asynchronously: a test starts one, waits
 * with finish(n) for the total of finished signals, then compares signals, requests, game files
 * and the stored state. Failure tests also compare whole-folder snapshots taken before and after.
 */
#include "core/fileops.h"
#include "mods/mods.h"
#include "tests/mods/roadfixture.h"
#include "tests/support/modstestpeer.h"
#include "tests/support/shorttimings.h"

#include <QtTest>

#include <functional>

using namespace RoadFixture;

namespace {
const QString kNotes = QStringLiteral("Program/Notes.txt");
// The stored state keys its layers by the lower-case path, while the path inside a layer keeps its
// spelling.
const QString kNotesKey = QStringLiteral("program/notes.txt");
const QString kCommon = QStringLiteral("Program/common.txt");
// Both mods change the first item: alpha turns a into A, beta turns a into B. The edits overlap,
// so they cannot be merged, and the patch settles the item as AB.
const QByteArray kBase = text("a b c d e");
const QByteArray kAlphaNotes = text("A b c d e");
const QByteArray kBetaNotes = text("B b c d e");
const QByteArray kPatched = text("AB b c d e");
const QByteArray kCommonText = "shared by alpha and beta\n";
const QString kPatchSlug = QStringLiteral("notes-fix");

// The text names the installed mod by its display name, which World sets to "Alpha". The messages
// below are built from it, and constants of one source file are initialised in the order they are
// written, so it has to stay above them.
const QString kClash =
    QStringLiteral("Правки файла Program/Notes.txt пересекаются с модами «Alpha». Совместная "
                   "установка невозможна без патча совместимости.");
const QString kNoPatch =
    kClash
    + QStringLiteral(
        "\nДля этой версии модов пока нет патча совместимости. Установленные моды и файлы игры не "
        "изменены.");
// Here the reason comes first and the clash after it, the reverse of kNoPatch. The two tell apart
// a service that could not be asked from one that had nothing suitable.
const QString kCheckFailed = QStringLiteral("Не удалось проверить наличие патча совместимости. Установленные "
                                            "моды и файлы игры не изменены. ")
    + kClash;
// The next three texts mark how far the engine got: the chosen entry was refused, its manifest was
// refused, or the archive could not be fetched or accepted.
const QString kDamagedData = QStringLiteral("Сервер вернул повреждённые данные патча совместимости");
const QString kDamagedManifest = QStringLiteral("Повреждён манифест патча совместимости");
const QString kNotInstalled = QStringLiteral("Не удалось установить патч совместимости");
const QString kStatusSearch = QStringLiteral("Поиск патча совместимости…");
const QString kStatusPatch = QStringLiteral("Загрузка патча совместимости…");

// Ties a patch to one exact archive of a mod: the same slug with another digest is a different
// requirement.
QJsonObject requirement(const QString &slug, const QString &archiveHash)
{
    return {{"slug", slug}, {"archive_sha256", archiveHash}};
}

// States how one file is settled: from this base and these versions, one per mod, comes this
// output. The base is passed as a finished digest, while inputs and output are passed as contents
// and hashed here.
QJsonObject resolve(const QString &path, const QString &base, const QList<QPair<QString, QByteArray>> &inputs,
                    const QByteArray &output)
{
    QJsonArray stated;
    // The inputs keep the order of the list given.
    for (const auto &input : inputs)
        stated.append(QJsonObject {{"slug", input.first}, {"sha256", sha(input.second)}});
    return {{"path", path}, {"base_sha256", base}, {"inputs", stated}, {"output_sha256", sha(output)}};
}

// A compatibility patch as the mod service offers it: its entry in the compatibility answer,
// its manifest and its archive.
struct Patch
{
    // The entry and the manifest repeat some of the same facts, and the engine compares them.
    // Changing one alone therefore makes them disagree, which several failure rows rely on.
    QJsonObject entry;
    QJsonObject manifest;
    QByteArray archive;

    QString slug() const { return entry.value("slug").toString(); }
    // Both paths are worked out from the entry at the time of the call, so an entry whose
    // "manifest" or "filename" has been changed is served under the new name.
    QByteArray manifestPath() const
    {
        return "/mods/manifest/" + encoded(entry.value("manifest").toString());
    }
    QByteArray archivePath() const { return "/mods/download/" + encoded(entry.value("filename").toString()); }
    // Changes the answer and the manifest together, so that a test value gets past their
    // comparison and reaches a later check.
    void setKey(const char *key, const QJsonValue &value)
    {
        entry.insert(key, value);
        manifest.insert(key, value);
    }
};

// Builds a patch whose entry, manifest and archive agree. The entry gives the archive digest in
// capitals, so the successful installs also show that digests are compared without regard to case.
Patch makePatch(const QString &slug, const QJsonArray &requirements, const QJsonArray &resolves,
                const Files &files)
{
    // Archive and manifest are made as for a mod; the manifest adds what the patch is for.
    const Release made = release("1", files, slug + ".zip", slug);
    Patch patch;
    patch.archive = made.archive;
    patch.manifest = made.manifest;
    // The same two arrays go into the manifest and the entry; a manifest that lacks "requires" or
    // states another output is refused as damaged.
    patch.manifest.insert("requires", requirements);
    patch.manifest.insert("resolves", resolves);
    // "author" is a key the engine does not read; the stored entry keeps it all the same.
    patch.entry = {{"slug", slug},
                   {"category", "compatibility_patch"},
                   {"requires", requirements},
                   {"resolves", resolves},
                   {"recommended", true},
                   {"date_edited", "2024-05-01T10:00:00"},
                   {"manifest", slug + ".json"},
                   {"filename", slug + ".zip"},
                   {"hash", sha(patch.archive).toUpper()},
                   {"name", "Notes fix"},
                   {"name_ru", QString::fromUtf8("Исправление заметок")},
                   {"author", "Crew"}};
    return patch;
}

// What the failures test does while the patch archive is still on its way: nothing, cancel the
// requests, or let the catalog change under the install.
enum class During { Nothing, CancelRequests, CatalogChanges };

// Alpha, installed by the road over the game's Program/Notes.txt, and beta, whose edit of the
// same line clashes with alpha's; both also bring one identical file and one of their own. The
// service offers the patch notes-fix, made for exactly these two archives.
struct World
{
    Road road;
    Release alpha;
    Release beta;
    Patch patch;
    QJsonArray offered; // the compatibility answer's patches; empty: the patch alone
    // Filled by a test before serve(), which applies them after the standard routes.
    QList<QPair<QByteArray, HttpTestReply>> overrides; // routes served instead

    // The update test passes another archive name and own file, so that the patch is made for
    // beta's second release. The patch takes its digests from the releases built here, so it fits
    // whatever arguments are given.
    explicit World(const QByteArray &betaNotes = kBetaNotes, const QString &betaArchive = "beta.zip",
                   const QByteArray &betaOwn = "beta own")
    {
        // Written before anything is installed, so this text becomes the base that alpha's and
        // beta's edits are measured against.
        road.game.writeFile(kNotes, kBase);
        alpha =
            release("1", {{kNotes, kAlphaNotes}, {kCommon, kCommonText}, {"Program/alpha.txt", "alpha own"}},
                    "alpha.zip", "alpha");
        // The display name is what the clash message quotes; kClash expects exactly this spelling.
        alpha.entry.insert("name", "Alpha");
        beta = release("1", {{kNotes, betaNotes}, {kCommon, kCommonText}, {"Program/beta.txt", betaOwn}},
                       betaArchive, "beta");
        beta.entry.insert("name", "Beta");
        // The service spells beta's archive digest in capitals.
        patch =
            makePatch(kPatchSlug,
                      {requirement("alpha", alpha.entry.value("hash").toString()),
                       requirement("beta", beta.entry.value("hash").toString().toUpper())},
                      {resolve(kNotes, sha(kBase), {{"alpha", kAlphaNotes}, {"beta", betaNotes}}, kPatched)},
                      {{kNotes, kPatched}});
    }

    // The manifest is turned into bytes here, so later changes to the patch do not alter what the
    // server sends.
    void servePatch(const Patch &served)
    {
        road.server.route(served.manifestPath(), HttpTestReply::ok(QJsonDocument(served.manifest).toJson()));
        road.server.route(served.archivePath(), HttpTestReply::ok(served.archive, "application/zip"));
    }

    void serve()
    {
        road.publish(alpha, "alpha");
        road.publish(beta, "beta");
        // When a test lists its own candidates they replace the default patch entirely; it is not
        // added to them.
        const QJsonArray answer = offered.isEmpty() ? QJsonArray {patch.entry} : offered;
        road.server.route("/mods/api/compatibility",
                          HttpTestReply::ok(QJsonDocument(QJsonObject {{"patches", answer}}).toJson()));
        servePatch(patch);
        // Comes last so that an override wins over the standard route of the same path set above.
        for (const auto &route : qAsConst(overrides))
            road.server.route(route.first, route.second);
    }

    // Serves everything, starts the engine and installs alpha.
    bool startWithAlpha()
    {
        // Reads the patch, the offered list and the overrides as they are now, so a test must
        // finish changing them before this call.
        serve();
        road.start();
        road.mods->install("alpha");
        // Alpha's install must be the only finished operation so far. Tests that go on from here
        // count beta's as the second and read it as finished[1].
        return road.finish() && road.finished.size() == 1 && road.finished[0].success;
    }

    // What one road may leave in the storage root of the mod and of its patch.
    QStringList leftovers() const
    {
        QStringList found = road.leftovers("beta");
        // The patch has its own download file and staging folder, named after its slug, besides
        // those of the mod.
        for (const QString &name : {".zel-mods/download-patch-" + storageName(kPatchSlug) + ".zip",
                                    ".zel-mods/staging/" + storageName(kPatchSlug)}) {
            if (road.game.exists(name))
                found.append(name);
        }
        return found;
    }

    // Everything of the game folder and the store, without the catalog cache, which a refresh
    // of the catalog rewrites.
    QMap<QString, QByteArray> picture() const
    {
        // Takes in the .zel-mods store as well as the game files, so a stray object, journal or
        // changed state shows up in a comparison.
        auto snapshot = road.game.snapshot(TestGameFolder::Everything);
        // One failure row refreshes the catalog between its two pictures; with these names left
        // in, they could differ although the install was undone completely.
        for (const char *name :
             {".zel-mods/catalog.json", ".zel-mods/catalog.etag", ".zel-mods/catalog.source"})
            snapshot.remove(name);
        return snapshot;
    }
};

using Prepare = std::function<void(World &)>;
} // namespace

// Test data columns carry their values through QVariant, which needs these types declared. The
// macro has to stand outside any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(Prepare)
Q_DECLARE_METATYPE(During)

class TestCompatibility : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test and finds its rows through the slot of the same
    // name with _data added, so both names must change together.
    void resolvedByPatch_data();
    void resolvedByPatch();
    void failures_data();
    void failures();
    void choice_data();
    void choice();
    void failedApply_data();
    void failedApply();
    void modSetSize_data();
    void modSetSize();
    void removalDropsPatch_data();
    void removalDropsPatch();
};

void TestCompatibility::resolvedByPatch_data()
{
    QTest::addColumn<bool>("update");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("dropNames"); // name keys the patch entry does not have
    QTest::addColumn<QString>("message");

    // The rows step down through the names: with Russian set, name_ru is shown; with English and
    // no name_en, the plain name; with neither name nor name_ru, the slug.
    QTest::newRow("install") << false << "ru" << QStringList()
                             << QString::fromUtf8(
                                    "Мод установлен с патчем совместимости «Исправление заметок»");
    QTest::newRow("install, English, no name_en")
        << false << "en" << QStringList() << "Мод установлен с патчем совместимости «Notes fix»";
    QTest::newRow("install, no name") << false << "en" << QStringList {"name", "name_ru"}
                                      << "Мод установлен с патчем совместимости «notes-fix»";
    QTest::newRow("update") << true << "ru" << QStringList()
                            << QString::fromUtf8("Мод обновлён с патчем совместимости «Исправление заметок»");
}

// Beta's edit clashes with alpha's: the patch made for both resolves the file, and both mods
// stay installed with the patch's version in the game.
void TestCompatibility::resolvedByPatch()
{
    QFETCH(bool, update);
    QFETCH(QString, language);
    QFETCH(QStringList, dropNames);
    QFETCH(QString, message);

    // For an update, beta's first release changes another line of the notes (merged with
    // alpha's edit); the second release, the one the patch is made for, clashes.
    World world(kBetaNotes, update ? "beta-2.zip" : "beta.zip", update ? "beta own 2" : "beta own");
    // Only the displayed names go. They are removed before the entry is served, so the later
    // comparison of the stored patch expects them to be missing too.
    for (const QString &key : dropNames)
        world.patch.entry.remove(key);
    if (update) {
        // Publishes beta's second release first; the first release then takes its place under the
        // same slug before the engine starts, and the second returns later as the update.
        world.serve();
        // This release changes e to E at the far end of the notes and leaves the first item alone,
        // so it installs beside alpha without any patch.
        Release betaOne = release(
            "1", {{kNotes, text("a b c d E")}, {kCommon, kCommonText}, {"Program/beta.txt", "beta own"}},
            "beta-1.zip", "beta");
        betaOne.entry.insert("name", "Beta");
        world.road.publish(betaOne, "beta");
        world.road.start();
        world.road.mods->install("alpha");
        QVERIFY(world.road.finish());
        world.road.mods->install("beta");
        QVERIFY(world.road.finish(2));
        QVERIFY2(world.road.finished[1].success, qPrintable(world.road.finished[1].message));
        world.road.publish(world.beta, "beta");
        // Publishing changes only what the service offers; the engine learns of the new release
        // through this refresh, and only then can it report an update.
        QVERIFY(world.road.refreshCatalog(world.road.catalog));
        QVERIFY(world.road.mods->installedUpdateAvailable("beta"));
    } else {
        QVERIFY(world.startWithAlpha());
    }
    // Language and event list are set after the preparation, so the message and the events checked
    // below belong to the one operation under test.
    world.road.mods->setLanguage(language);
    world.road.events.clear();
    // One operation has finished when beta is to be installed, two when it is to be updated, so
    // the test waits for a total of two or three.
    const int before = world.road.finished.size();

    update ? world.road.mods->update("beta") : world.road.mods->install("beta");
    QVERIFY(world.road.finish(before + 1));
    // Lets events that are already due run, so a second finished signal for the same operation
    // would be counted by the next check.
    runDueEvents();
    QCOMPARE(world.road.finished.size(), before + 1);
    const auto &finished = world.road.finished.last();
    QCOMPARE(finished.slug, QStringLiteral("beta"));
    QVERIFY2(finished.success, qPrintable(finished.message));
    QCOMPARE(finished.message, message);
    // The order shows that the clash is looked for only once beta's own manifest and archive are
    // there. The search and the patch download then follow inside the same operation, which still
    // ends with a single finished signal.
    QCOMPARE(world.road.events,
             (QStringList {"status:Загрузка манифеста мода…", "status:Загрузка архива мода…", "progress",
                           "status:Проверка и установка файлов мода…", "status:" + kStatusSearch,
                           "status:" + kStatusPatch, "progress", "finished"}));
    // The service is asked once about the whole set, the installed alpha and the incoming beta,
    // with one slug parameter for each in sorted order.
    const auto asked = world.road.server.requestsTo("/mods/api/compatibility");
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().target, QByteArray("/mods/api/compatibility?slug=alpha&slug=beta"));
    QCOMPARE(world.road.server.requestsTo(world.patch.archivePath()).size(), 1);

    QCOMPARE(world.road.game.readFile(kNotes), kPatched);
    QCOMPARE(world.road.game.readFile("Program/beta.txt"), update ? QByteArray("beta own 2") : "beta own");
    QCOMPARE(world.road.game.readFile("Program/alpha.txt"), QByteArray("alpha own"));
    // The stored state must explain the file in the game: a layer settled by a patch names that
    // patch, both mods, the base they started from and the digest of the result.
    const QJsonObject state = world.road.storedState();
    const QJsonObject layer = state.value("layers").toObject().value(kNotesKey).toObject();
    QCOMPARE(layer.value("resolution").toString(), QStringLiteral("patch"));
    QCOMPARE(layer.value("patch_slug").toString(), kPatchSlug);
    QCOMPARE(layer.value("slugs").toArray(), (QJsonArray {"alpha", "beta"}));
    QCOMPARE(layer.value("base_hash").toString(), sha(kBase));
    QCOMPARE(layer.value("effective_hash").toString(), sha(kPatched));
    // Stored whole, exactly as the service sent it.
    QCOMPARE(state.value("patches").toObject(), (QJsonObject {{kPatchSlug, world.patch.entry}}));
    // For an update this has to be the second release's digest; the first one's would mean that
    // the record was not replaced.
    QCOMPARE(state.value("mods").toObject().value("beta").toObject().value("archive_hash").toString(),
             world.beta.entry.value("hash").toString());
    // The patched text is also kept in the store under its own digest.
    QCOMPARE(world.road.game.readFile(".zel-mods/objects/" + sha(kPatched)), kPatched);
    QVERIFY(world.leftovers().isEmpty());
    // A journal left here would mean that the change of the game files was not completed.
    QVERIFY(!world.road.game.exists(".zel-mods/journal.json"));
    QVERIFY(world.road.mods->isStateValid());
    QVERIFY(!world.road.mods->isBusy());
}

void TestCompatibility::failures_data()
{
    QTest::addColumn<Prepare>("prepare");
    QTest::addColumn<QString>("message"); // "*" stands for any text
    QTest::addColumn<During>("during");

    // These helpers only build a function to run later, when failures() has a World. They capture
    // by value because their arguments are gone by then.
    const auto answer = [](const HttpTestReply &reply) {
        return Prepare([reply](World &world) { world.overrides.append({"/mods/api/compatibility", reply}); });
    };
    // Changes the service's answer and leaves the manifest as it was; the next helper does the
    // opposite.
    const auto entry = [](std::function<void(QJsonObject &)> change) {
        return Prepare([change](World &world) { change(world.patch.entry); });
    };
    const auto manifest = [](std::function<void(QJsonObject &)> change) {
        return Prepare([change](World &world) { change(world.patch.manifest); });
    };
    // The path is worked out when the row runs, from that world's entry, since no World exists
    // while the rows are being listed.
    const auto patchRoute = [](bool manifestRoute, const HttpTestReply &reply) {
        return Prepare([manifestRoute, reply](World &world) {
            world.overrides.append(
                {manifestRoute ? world.patch.manifestPath() : world.patch.archivePath(), reply});
        });
    };
    // Edits the first resolve entry of the offered patch.
    const auto firstResolve = [entry](std::function<void(QJsonObject &)> change) {
        // Qt's JSON getters return copies, so the changed object has to be put back into its
        // array, and the array back into the patch, or the edit would be lost.
        return entry([change](QJsonObject &patch) {
            QJsonArray resolves = patch.value("resolves").toArray();
            QJsonObject first = resolves.at(0).toObject();
            change(first);
            resolves.replace(0, first);
            patch.insert("resolves", resolves);
        });
    };
    const auto requirements = [entry](std::function<void(QJsonArray &)> change) {
        return entry([change](QJsonObject &patch) {
            QJsonArray list = patch.value("requires").toArray();
            change(list);
            patch.insert("requires", list);
        });
    };
    // Borrows resolve() just to hash the listed contents, and replaces only the "inputs" of the
    // offered entry; its base and output stay right.
    const auto inputs = [firstResolve](const QList<QPair<QString, QByteArray>> &list) {
        return firstResolve([list](QJsonObject &first) {
            first.insert("inputs", resolve(kNotes, QString(), list, QByteArray()).value("inputs"));
        });
    };

    // The JSON is 15 bytes long and is padded with 1,048,562 spaces to 1,048,577, one byte over 1
    // MiB. Spaces after JSON are allowed, so an engine that read it all would find an empty list
    // and report kNoPatch; kCheckFailed shows that the size was refused.
    QByteArray oversized = R"({"patches": []})";
    oversized.append(QByteArray(1024 * 1024 + 1 - oversized.size(), ' '));
    HttpTestReply silent;
    silent.silent = true;
    // One piece at once, then a silence far longer than the test's idle limit.
    const auto stalledArchive = [](World &world) {
        // The first 40 bytes arrive and the next piece is due after 60 seconds, against an idle
        // limit of 2 seconds in the row that waits for the time-out.
        HttpTestReply stalled = HttpTestReply::ok(world.patch.archive, "application/zip");
        stalled.chunkSize = 40;
        stalled.chunkIntervalMs = 60000;
        world.overrides.append({world.patch.archivePath(), stalled});
    };
    const auto none = During::Nothing;

    // An answer that never properly arrives counts as a failed check. One that arrives but is not
    // JSON or lists nothing, as in the later rows, counts as no patch being offered.
    QTest::newRow("compatibility 404") << answer(HttpTestReply::withStatus(404)) << kCheckFailed << none;
    // The redirect leads to a perfectly good answer, so following it would let the install
    // succeed; the failure proves that it was not followed.
    QTest::newRow("compatibility redirect not followed") << Prepare([](World &world) {
        world.overrides.append(
            {"/mods/api/compatibility", HttpTestReply::withStatus(302).header("Location", "/moved")});
        world.overrides.append(
            {"/moved",
             HttpTestReply::ok(
                 QJsonDocument(QJsonObject {{"patches", QJsonArray {world.patch.entry}}}).toJson())});
    }) << kCheckFailed << none;
    QTest::newRow("compatibility answer over 1 MiB")
        << answer(HttpTestReply::ok(oversized)) << kCheckFailed << none;
    QTest::newRow("compatibility time-out") << answer(silent) << kCheckFailed << none;
    QTest::newRow("answer not JSON") << answer(HttpTestReply::ok("patches")) << kNoPatch << none;
    QTest::newRow("answer without patches")
        << answer(HttpTestReply::ok(R"({"patches": []})")) << kNoPatch << none;

    // Each candidate row spoils one condition and leaves the rest fitting. An unsuitable candidate
    // is passed over, so the result is "no patch" and not "damaged data".
    QTest::newRow("candidate: another category")
        << entry([](QJsonObject &patch) { patch.insert("category", "mod"); }) << kNoPatch << none;
    QTest::newRow("candidate: requires one mod fewer")
        << requirements([](QJsonArray &list) { list.removeLast(); }) << kNoPatch << none;
    // There are still two requirements, as many as there are mods, so counting them is not enough
    // to notice that beta is missing.
    QTest::newRow("candidate: requires a mod twice")
        << requirements([](QJsonArray &list) { list.replace(1, list.at(0)); }) << kNoPatch << none;
    QTest::newRow("candidate: requires a mod outside the set")
        << requirements([](QJsonArray &list) { list.replace(1, requirement("gamma", sha("gamma"))); })
        << kNoPatch << none;
    // Alpha is named correctly but with the digest of another archive; a patch is accepted only
    // for the exact archives involved.
    QTest::newRow("candidate: made for another archive of alpha")
        << requirements([](QJsonArray &list) { list.replace(0, requirement("alpha", sha("alpha 0"))); })
        << kNoPatch << none;
    // Beta's version is stated as starting with a small b, while its archive holds a capital B.
    // Alpha's input is right, so every input has to be compared.
    QTest::newRow("candidate: inputs do not match")
        << inputs({{"alpha", kAlphaNotes}, {"beta", text("b b c d e")}}) << kNoPatch << none;
    QTest::newRow("candidate: inputs list one mod") << inputs({{"alpha", kAlphaNotes}}) << kNoPatch << none;
    QTest::newRow("candidate: inputs name a third mod")
        << inputs({{"alpha", kAlphaNotes}, {"beta", kBetaNotes}, {"gamma", kBetaNotes}}) << kNoPatch << none;
    QTest::newRow("candidate: another base")
        << firstResolve([](QJsonObject &first) { first.insert("base_sha256", sha("other base")); })
        << kNoPatch << none;
    // The entry for the notes stays valid beside the extra one; one entry that does not fit rules
    // out the whole patch.
    QTest::newRow("candidate: also resolves a path no mod has") << entry([](QJsonObject &patch) {
        QJsonArray resolves = patch.value("resolves").toArray();
        resolves.append(resolve("Program/extra.txt", QString(), {{"alpha", "x"}, {"beta", "y"}}, "z"));
        patch.insert("resolves", resolves);
    }) << kNoPatch << none;
    // Everything else about the extra entry fits: the path, its base and the one version.
    QTest::newRow("candidate: also resolves a file only alpha has") << entry([](QJsonObject &patch) {
        QJsonArray resolves = patch.value("resolves").toArray();
        resolves.append(resolve("Program/alpha.txt", QString(), {{"alpha", "alpha own"}}, "z"));
        patch.insert("resolves", resolves);
    }) << kNoPatch << none;
    // The shared file both mods bring alike passes every test of a resolve entry, but the
    // conflicting path is left out.
    QTest::newRow("candidate: conflicting path not resolved") << entry([](QJsonObject &patch) {
        patch.insert("resolves",
                     QJsonArray {resolve(kCommon, QString(), {{"alpha", kCommonText}, {"beta", kCommonText}},
                                         kPatched)});
    }) << kNoPatch << none;
    QTest::newRow("candidate: no resolves")
        << entry([](QJsonObject &patch) { patch.insert("resolves", QJsonArray()); }) << kNoPatch << none;

    // The preferred candidate is damaged; the other one is not tried.
    const auto damagedChoice = [](const char *key, const QJsonValue &value) {
        // The intact candidate is listed first but is not recommended, so the damaged one is
        // preferred. Falling back to the intact one would give another message than kDamagedData.
        return Prepare([key, value](World &world) {
            QJsonObject other = world.patch.entry;
            other.insert("slug", "other-fix");
            other.insert("recommended", false);
            QJsonObject damaged = world.patch.entry;
            damaged.insert(key, value);
            world.offered = {other, damaged};
        });
    };
    QTest::newRow("chosen: file name with a folder")
        << damagedChoice("filename", "a/notes-fix.zip") << kDamagedData << none;
    // The entry's names go into request paths, so a name that means a folder is refused before the
    // download.
    QTest::newRow("chosen: manifest ..") << damagedChoice("manifest", "..") << kDamagedData << none;
    // In many pattern languages a closing $ also matches just before a final line break, so a
    // loosely written check would let this slug through.
    QTest::newRow("chosen: slug ending in a line break")
        << damagedChoice("slug", "notes-fix\n") << kDamagedData << none;
    // A SHA-256 digest has 64 hexadecimal digits; this one is a digit short.
    QTest::newRow("chosen: hash of 63 digits")
        << damagedChoice("hash", QString(63, 'a')) << kDamagedData << none;

    QTest::newRow("patch manifest 404")
        << patchRoute(true, HttpTestReply::withStatus(404)) << kDamagedManifest << none;
    // This is valid JSON but an array, so successful parsing alone does not make it a manifest.
    QTest::newRow("patch manifest not an object")
        << patchRoute(true, HttpTestReply::ok("[]")) << kDamagedManifest << none;
    // The answer keeps the original output digest, so the manifest contradicts the offer on which
    // the patch was chosen.
    QTest::newRow("patch manifest resolves another output") << manifest([](QJsonObject &m) {
        QJsonArray resolves = m.value("resolves").toArray();
        QJsonObject first = resolves.at(0).toObject();
        first.insert("output_sha256", sha("other output"));
        resolves.replace(0, first);
        m.insert("resolves", resolves);
    }) << kDamagedManifest << none;
    QTest::newRow("patch manifest without requires")
        << manifest([](QJsonObject &m) { m.remove("requires"); }) << kDamagedManifest << none;
    QTest::newRow("patch manifest of another slug")
        << manifest([](QJsonObject &m) { m.insert("mod_slug", "beta"); })
        << "Манифест не соответствует выбранному моду" << none;

    // A folder standing where the download file should go makes it impossible to create that file.
    // It is there before the install and stays after it, which is why failures() accepts leftovers
    // that the first picture already had.
    QTest::newRow("patch download file cannot be created") << Prepare([](World &world) {
        world.road.game.makeDir(".zel-mods/download-patch-" + storageName(kPatchSlug) + ".zip");
    }) << "Не удалось сохранить патч совместимости" << none;
    QTest::newRow("patch archive 500")
        << patchRoute(false, HttpTestReply::withStatus(500)) << kNotInstalled << none;
    QTest::newRow("patch archive redirect not followed") << Prepare([](World &world) {
        world.overrides.append({world.patch.archivePath(),
                                HttpTestReply::withStatus(302).header("Location", "/mirror/notes-fix.zip")});
        world.overrides.append(
            {"/mirror/notes-fix.zip", HttpTestReply::ok(world.patch.archive, "application/zip")});
    }) << kNotInstalled << none;
    // The extra byte is added after the entry's digest was calculated, so the service sends an
    // archive that does not match its own offer.
    QTest::newRow("patch archive hash differs")
        << Prepare([](World &world) { world.patch.archive.append('\0'); }) << kNotInstalled << none;
    // The connection closes after half of the bytes, so the transfer ends early instead of
    // stalling.
    QTest::newRow("patch archive cut mid-body") << Prepare([](World &world) {
        HttpTestReply cut = HttpTestReply::ok(world.patch.archive, "application/zip");
        cut.closeAfterBytes = world.patch.archive.size() / 2;
        world.overrides.append({world.patch.archivePath(), cut});
    }) << kNotInstalled << none;
    QTest::newRow("patch archive time-out") << Prepare(stalledArchive) << kNotInstalled << none;
    // Uses the same stalled transfer as the row before, but it has to be ended by the cancel and
    // not by an idle limit.
    QTest::newRow("requests cancelled during the patch archive")
        << Prepare(stalledArchive) << kNotInstalled << During::CancelRequests;
    // The body is held back until failures() has refreshed the catalog, which places the change in
    // the middle of the download every time.
    QTest::newRow("beta changed on the server during the patch download") << Prepare([](World &world) {
        HttpTestReply held = HttpTestReply::ok(world.patch.archive, "application/zip");
        held.holdBody = true;
        world.overrides.append({world.patch.archivePath(), held});
    }) << kNotInstalled << During::CatalogChanges;
    QTest::newRow("patch archive lacks its file") << Prepare([](World &world) {
        ZipFixture zip;
        zip.addFile("Program/other.txt", kPatched);
        world.patch.archive = zip.toBytes();
        // The digest is renewed to fit the new archive, so the hash check passes and the
        // comparison of the archive's contents with the manifest is what fails.
        world.patch.entry.insert("hash", sha(world.patch.archive));
    }) << "Архив не совпадает с манифестом: Program/other.txt"
                                                  << none;
    // The manifest and the answer agree, but the patch's file is not the output they name.
    QTest::newRow("patch output is not the patch file") << Prepare([](World &world) {
        // Setting both copies keeps the answer and the manifest in agreement, so the mistake comes
        // to light only when the file itself is hashed.
        QJsonArray resolves = world.patch.entry.value("resolves").toArray();
        QJsonObject first = resolves.at(0).toObject();
        first.insert("output_sha256", sha("other output"));
        resolves.replace(0, first);
        world.patch.setKey("resolves", resolves);
    }) << "Повреждён файл патча совместимости Program/Notes.txt"
                                                        << none;
}

// Every failure ends the install with one operationFinished and leaves the game folder and
// the store exactly as before it, without a download file or staging folder of the mod or
// of the patch.
void TestCompatibility::failures()
{
    QFETCH(Prepare, prepare);
    QFETCH(QString, message);
    QFETCH(During, during);

    // Short idle limits for the rows that wait for one (yet long enough that a busy machine
    // never stalls a flowing transfer that long); a cancelled download must end by the cancel
    // alone.
    World world;
    // The limits have to be in place before startWithAlpha() starts the engine.
    if (during != During::CancelRequests)
        world.road.requestTimings = ShortTimings::modEngineIdle(2000, 2000);
    // Must come before startWithAlpha(), which serves the world as it then stands.
    prepare(world);
    QVERIFY(world.startWithAlpha());
    // Taken with alpha installed and before beta is started: the state that every failing row has
    // to return to.
    const auto before = world.picture();
    const QJsonObject alphaEntry = world.road.mods->installedInfo("alpha");

    world.road.mods->install("beta");
    if (during == During::CancelRequests) {
        // Waiting until the server has seen the archive request makes sure that the cancel hits
        // the patch download and not an earlier step of the install.
        QVERIFY(
            waitUntil([&] { return !world.road.server.requestsTo(world.patch.archivePath()).isEmpty(); }));
        world.road.mods->cancelRequests();
    } else if (during == During::CatalogChanges) {
        QVERIFY(
            waitUntil([&] { return !world.road.server.requestsTo(world.patch.archivePath()).isEmpty(); }));
        // The catalog now names another digest for beta than the archive being installed, while
        // everything else in it stays the same.
        QJsonObject changed = world.road.catalog;
        QJsonObject betaEntry = world.beta.entry;
        betaEntry.insert("hash", sha("beta 2"));
        changed.insert("beta", betaEntry);
        QVERIFY(world.road.refreshCatalog(changed));
        // Released only after the refresh. The archive itself then arrives complete and correct,
        // so the install fails because of the changed catalog alone.
        world.road.server.releaseHeld();
    }
    QVERIFY(world.road.finish(2));
    // Whatever else is still to come in the event loop brings no second signal.
    runDueEvents();

    QCOMPARE(world.road.finished.size(), 2);
    QCOMPARE(world.road.finished[1].slug, QStringLiteral("beta"));
    QCOMPARE(world.road.finished[1].success, false);
    QVERIFY2(matchesPattern(world.road.finished[1].message, message),
             qPrintable(world.road.finished[1].message));
    // A failed question is not repeated: each row sees exactly one request.
    QCOMPARE(world.road.server.requestsTo("/mods/api/compatibility").size(), 1);
    QVERIFY(!world.road.mods->isBusy());
    QVERIFY(world.road.mods->isStateValid());
    QVERIFY(!world.road.mods->isInstalled("beta"));
    QCOMPARE(world.road.mods->installedInfo("alpha"), alphaEntry);
    // Only names that were there before the install are allowed, such as the folder put in the way
    // of the download file.
    for (const QString &name : world.leftovers())
        QVERIFY2(before.contains(name), qPrintable(name));
    const auto after = world.picture();
    QVERIFY2(before == after, qPrintable(describeSnapshotDifference(before, after)));
}

void TestCompatibility::choice_data()
{
    QTest::addColumn<QList<QJsonObject>>("variants"); // keys each offered copy of the patch changes
    QTest::addColumn<QString>("chosen"); // empty: none

    // The last two parameters are JSON values, not a bool and a text, so that rows can pass a
    // value of the wrong type.
    const auto variant = [](const QString &slug, const QJsonValue &recommended, const QJsonValue &edited) {
        return QJsonObject {{"slug", slug}, {"recommended", recommended}, {"date_edited", edited}};
    };
    const auto older = QStringLiteral("2023-01-01");
    const auto newer = QStringLiteral("2024-01-01");
    // The flag outweighs the date: a-fix wins although b-fix is a year newer. The next row swaps
    // the order to show that the position in the answer does not decide.
    QTest::newRow("recommended and older first")
        << QList<QJsonObject> {variant("a-fix", true, older), variant("b-fix", false, newer)} << "a-fix";
    QTest::newRow("recommended and older last")
        << QList<QJsonObject> {variant("b-fix", false, newer), variant("a-fix", true, older)} << "a-fix";
    QTest::newRow("both recommended: the newer")
        << QList<QJsonObject> {variant("a-fix", true, older), variant("b-fix", true, newer)} << "b-fix";
    QTest::newRow("neither recommended: the newer")
        << QList<QJsonObject> {variant("b-fix", false, newer), variant("a-fix", false, older)} << "b-fix";
    // Capitals come before small letters in a comparison by code unit, so B-fix is smaller than
    // a-fix. Ignoring case would choose a-fix.
    QTest::newRow("same date: the smaller slug")
        << QList<QJsonObject> {variant("b-fix", true, newer), variant("B-fix", true, newer),
                               variant("a-fix", true, newer)}
        << "B-fix";
    QTest::newRow("recommended not a bool counts as false")
        << QList<QJsonObject> {variant("a-fix", "true", newer), variant("b-fix", false, older)} << "a-fix";
    // Read as a number or turned into text, 20250101 would look newer than 2023. Treated as empty
    // it is older than any date, so b-fix wins.
    QTest::newRow("date not text reads as empty")
        << QList<QJsonObject> {variant("a-fix", true, 20250101), variant("b-fix", true, older)} << "b-fix";
    // The a-fix copy keeps the patch's own recommended flag and its date in 2024, so it would win
    // if its category did not rule it out first.
    QTest::newRow("a skipped entry before the candidate")
        << QList<QJsonObject> {QJsonObject {{"slug", "a-fix"}, {"category", "other"}},
                               variant("b-fix", false, older)}
        << "b-fix";
}

// Among several candidates the recommended one wins, then the one edited last, then the
// smaller slug, whatever their order in the answer. The manifest requested tells the choice.
void TestCompatibility::choice()
{
    QFETCH(QList<QJsonObject>, variants);
    QFETCH(QString, chosen);

    World world;
    for (const QJsonObject &keys : variants) {
        QJsonObject offered = world.patch.entry;
        for (auto it = keys.begin(); it != keys.end(); ++it)
            offered.insert(it.key(), it.value());
        // Each candidate gets a manifest name made from its slug, so the path requested from the
        // server reveals which one was chosen.
        offered.insert("manifest", keys.value("slug").toString() + ".json");
        world.offered.append(offered);
    }
    QVERIFY(world.startWithAlpha());
    world.road.mods->install("beta");
    QVERIFY(world.road.finish(2));

    QStringList requested;
    for (const HttpTestRequest &request : world.road.server.requests()) {
        // The two mods fetch manifests of their own from the same folder; they are left out so
        // that only requests for patches remain. The prefix "/mods/manifest/" is 15 characters
        // long, and mid(15) leaves the file name.
        if (request.path.startsWith("/mods/manifest/") && request.path != "/mods/manifest/alpha.json"
            && request.path != "/mods/manifest/beta.json")
            requested.append(QString::fromLatin1(request.path.mid(15)));
    }
    // The list must hold exactly one name: after the chosen manifest is not found, the next
    // candidate is not tried.
    QCOMPARE(requested, QStringList {chosen + ".json"});
    // Only the patch itself is served: a manifest of another name is not found.
    QCOMPARE(world.road.finished[1].message, kDamagedManifest);
}

void TestCompatibility::failedApply_data()
{
    QTest::addColumn<bool>("undoFails");
    QTest::newRow("undone") << false;
    QTest::newRow("undo fails, journal stays") << true;
}

// The layered change with the patch fails while writing game files: it is undone, or, when the
// undo fails too, its journal stays and nothing more may change the game in this run.
void TestCompatibility::failedApply()
{
    QFETCH(bool, undoFails);
    World world;
    QVERIFY(world.startWithAlpha());
    const auto before = world.picture();

    // Changes of game files: the first file (new) goes in, the second copy fails; with
    // undoFails, taking the first file out again fails too. The undo leaves the second file
    // alone, as the failed copy never changed it.
    FaultInjector faults;
    const FaultInjector::Filter copies = gameFileWrites(world.road.game);
    // The closing slash keeps the prefix tests to paths inside each folder; a neighbour whose name
    // merely begins the same way does not match.
    const QString gameRoot = world.road.game.path() + '/';
    const QString storage = world.road.game.filePath(".zel-mods") + '/';
    // Decides which file operations are counted. Removals inside .zel-mods are left out, so
    // clearing up in the store neither uses up the count nor fails.
    faults.setFilter([=](FileOps::Op op, const QString &path) {
        return copies(op, path)
            || (op == FileOps::Op::Remove && path.startsWith(gameRoot) && !path.startsWith(storage));
    });
    // Among the matching operations, the first copy succeeds and the second fails. failAt(2) fails
    // that one alone, so the undo can remove the first file; failFrom(2) goes on failing and
    // blocks that removal too. The faults are set after alpha's install so that only beta's
    // operations are counted.
    undoFails ? faults.failFrom(2) : faults.failAt(2);

    world.road.mods->install("beta");
    QVERIFY(world.road.finish(2));
    QCOMPARE(world.road.finished.size(), 2);
    QCOMPARE(world.road.finished[1].success, false);
    QVERIFY(!world.road.finished[1].message.isEmpty());
    // Shows that the install got as far as the patch, so the failure comes from applying it and
    // not from an earlier step.
    QVERIFY(world.road.events.contains("status:" + kStatusPatch));
    QVERIFY(world.leftovers().isEmpty());
    // The journal and the validity of the state go together: a journal that stays behind makes the
    // state invalid, and a completed undo leaves neither problem.
    QCOMPARE(world.road.game.exists(".zel-mods/journal.json"), undoFails);
    QCOMPARE(world.road.mods->isStateValid(), !undoFails);
    if (undoFails) {
        QCOMPARE(world.road.mods->stateError(), world.road.finished[1].message);
        // There is no wait here: the refusal has to be signalled before install() returns, so the
        // count is already three.
        world.road.mods->install("beta");
        QCOMPARE(world.road.finished.size(), 3);
        QCOMPARE(world.road.finished[2].message, QStringLiteral("Мод недоступен или уже установлен"));
    } else {
        const auto after = world.picture();
        QVERIFY2(before == after, qPrintable(describeSnapshotDifference(before, after)));
    }
}

void TestCompatibility::modSetSize_data()
{
    QTest::addColumn<QStringList>("owners");
    QTest::addColumn<QByteArray>("query"); // empty: no request

    // With beta, code-unit order: "-" before digits before capitals before "_" before small letters.
    const QStringList seven {"ab", "a_1", "Zeta", "a1", "aB", "_under", "a-1"};
    // Seven owners and beta make eight, and the service is still asked. The owners are listed out
    // of order, so the expected query also shows that the engine sorts them.
    QTest::newRow("8 mods in all") << seven
                                   << QByteArray(
                                          "slug=Zeta&slug=_under&slug=a-1&slug=a1&slug=aB&slug=a_1&slug=ab"
                                          "&slug=beta");
    // Eight owners and beta make nine, one more than the engine asks about, so it gives up without
    // a request.
    QTest::newRow("9 mods in all") << seven + QStringList {"zz"} << QByteArray();
}

// Mods that already share the notes identically; beta's edit clashes with all of them.
void TestCompatibility::modSetSize()
{
    QFETCH(QStringList, owners);
    QFETCH(QByteArray, query);

    // Writes the store by hand instead of installing seven or eight mods. The digests, the objects
    // and the state must agree with each other, or the engine would not accept the state.
    Road road;
    const QByteArray shared = kAlphaNotes;
    road.game.writeFile(kNotes, shared);
    // The layer refers to the base and to the current version by digest only, so the contents of
    // both are put into the store under those names.
    road.game.writeFile(".zel-mods/objects/" + sha(kBase), kBase);
    road.game.writeFile(".zel-mods/objects/" + sha(shared), shared);
    QJsonObject mods;
    for (const QString &owner : owners) {
        Mods::FileRecord record;
        record.path = kNotes;
        record.hash = sha(shared);
        record.size = shared.size();
        // The archive digests are made from the slugs, since no real archives exist; each owner
        // still gets a different one.
        mods.insert(owner,
                    QJsonObject {{"version", "1"},
                                 {"game_version", "1.5"},
                                 {"archive_hash", sha(owner.toUtf8())},
                                 {"files", ModsTestPeer::filesToJson({record})}});
    }
    const QJsonObject layer {{"path", kNotes},
                             {"base_hash", sha(kBase)},
                             {"effective_hash", sha(shared)},
                             {"slugs", QJsonArray::fromStringList(owners)},
                             {"resolution", "identical"},
                             {"patch_slug", ""}};
    // Has to be written before road.start(), so that the engine starts with these mods already
    // installed.
    road.game.writeFile(".zel-mods/state.json",
                        QJsonDocument(QJsonObject {{"format", 2},
                                                   {"mods", mods},
                                                   {"layers", QJsonObject {{kNotesKey, layer}}},
                                                   {"patches", QJsonObject()}})
                            .toJson());
    const Release beta = release("1", {{kNotes, kBetaNotes}}, "beta.zip", "beta");
    road.publish(beta, "beta");
    road.start();
    // Confirms that the handmade state was accepted; otherwise the install could fail for a reason
    // that has nothing to do with the number of mods.
    QVERIFY(road.mods->isStateValid());
    const auto before = road.game.snapshot(TestGameFolder::Everything);

    road.mods->install("beta");
    QVERIFY(road.finish());
    QCOMPARE(road.finished.size(), 1);
    QCOMPARE(road.finished[0].success, false);
    const auto asked = road.server.requestsTo("/mods/api/compatibility");
    if (query.isEmpty()) {
        QVERIFY(asked.isEmpty());
        QVERIFY(!road.events.contains("status:" + kStatusSearch));
        // Compares only the beginning, up to where the names of the clashing mods are listed.
        QVERIFY2(road.finished[0].message.startsWith(
                     "Не удалось подобрать патч совместимости. Установленные моды и файлы игры не изменены. "
                     "Правки файла Program/Notes.txt пересекаются с модами «"),
                 qPrintable(road.finished[0].message));
    } else {
        // The test provides no compatibility answer, so the request fails; what matters is the
        // exact query and that it was sent once.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().target, "/mods/api/compatibility?" + query);
        QVERIFY(road.finished[0].message.startsWith("Не удалось проверить наличие патча совместимости."));
    }
    QVERIFY(road.leftovers("beta").isEmpty());
    // The empty folder that holds the staging folders of all mods is part of the store.
    auto after = road.game.snapshot(TestGameFolder::Everything);
    // Only the bare folder is forgiven, and only if it is new. Anything left inside it has an
    // entry of its own in the snapshot and still makes the comparison fail.
    if (!before.contains(".zel-mods/staging") && after.value(".zel-mods/staging") == "<dir>")
        after.remove(".zel-mods/staging");
    QVERIFY2(before == after, qPrintable(describeSnapshotDifference(before, after)));
}

void TestCompatibility::removalDropsPatch_data()
{
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QByteArray>("notes"); // the kept mod's version
    // Each mod is removed once, so it does not matter whether the one that stays was installed
    // before or after the other.
    QTest::newRow("beta removed") << "beta"
                                  << "alpha" << kAlphaNotes;
    QTest::newRow("alpha removed") << "alpha"
                                   << "beta" << kBetaNotes;
}

// Removing one of the patched mods drops the patch made for both, and the other mod's version
// comes back.
void TestCompatibility::removalDropsPatch()
{
    QFETCH(QString, removed);
    QFETCH(QString, kept);
    QFETCH(QByteArray, notes);

    World world;
    QVERIFY(world.startWithAlpha());
    world.road.mods->install("beta");
    QVERIFY(world.road.finish(2));
    QVERIFY2(world.road.finished[1].success, qPrintable(world.road.finished[1].message));
    // The patch is reported for the mod that will stay, under its Russian name, as no other
    // language has been set.
    QCOMPARE(world.road.mods->activeCompatibilityPatches(kept), QStringList {"Исправление заметок"});

    QString error;
    // Unlike an install, a removal is finished when the call returns, so the results can be
    // checked without waiting.
    QVERIFY2(world.road.mods->remove(removed, &error), qPrintable(error));
    QVERIFY(!world.road.mods->isInstalled(removed));
    // The game held the patched text until now, so the kept mod's own version had to be put back
    // in its place.
    QCOMPARE(world.road.game.readFile(kNotes), notes);
    // The kept mod brings this file as well, so it must outlive the removal, while the removed
    // mod's own file goes.
    QCOMPARE(world.road.game.readFile(kCommon), kCommonText);
    QVERIFY(!world.road.game.exists("Program/" + removed + ".txt"));
    QCOMPARE(world.road.game.readFile("Program/" + kept + ".txt"), QByteArray(kept.toLatin1() + " own"));
    const QJsonObject state = world.road.storedState();
    QCOMPARE(state.value("patches").toObject(), QJsonObject());
    const QJsonObject layer = state.value("layers").toObject().value(kNotesKey).toObject();
    // With one mod left there is nothing to settle: the layer stays for that mod alone and no
    // longer depends on a patch.
    QCOMPARE(layer.value("resolution").toString(), QStringLiteral("single"));
    QCOMPARE(layer.value("slugs").toArray(), QJsonArray {kept});
    QCOMPARE(world.road.mods->activeCompatibilityPatches(kept), QStringList());
    // No stored patch names the patched version any more.
    QVERIFY(!world.road.game.exists(".zel-mods/objects/" + sha(kPatched)));
}

// Runs the tests with an event loop but without a display. The moc output is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCompatibility)
#include "tst_compatibility.moc"
