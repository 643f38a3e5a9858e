// The catalog answers without the network: the cached catalog (the body of a catalog answer
// as catalog.json keeps it) read by the constructor, then a statistics answer and a detail
// answer merged by the handlers' own merge steps, the game-version status of every entry,
// and the re-serialised catalog read back as the same catalog.
//
// Input: catalog.json, statistics answer, detail answer and catalog.etag, separated by NUL.

#include "fuzz/fuzzsupport.h"
#include "mods/mods.h"
#include "tests/support/modstestpeer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {
const char *const kCounters[] = {"downloads", "rating_count", "rating_average", "review_count"};
const char *const kDetailKeys[] = {"game_version", "current_game_version", "game_status", "is_current"};
const QStringList kStatuses = {QStringLiteral("current"), QStringLiteral("outdated"),
                               QStringLiteral("future"), QStringLiteral("unknown")};

QJsonDocument parsed(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = FuzzSupport::split(data, size, '\0', 4);
    QTemporaryDir game;
    FUZZ_CHECK(game.isValid());
    const QString store = game.filePath(QStringLiteral(".zel-mods/"));
    FuzzSupport::writeFile(store + QStringLiteral("catalog.source"),
                           FuzzSupport::catalogUrl().toEncoded(QUrl::FullyEncoded) + '\n');
    FuzzSupport::writeFile(store + QStringLiteral("catalog.json"), parts.value(0));
    if (parts.size() > 3)
        FuzzSupport::writeFile(store + QStringLiteral("catalog.etag"), parts.value(3));

    Mods mods(FuzzSupport::catalogUrl(), game.path());
    FUZZ_CHECK(mods.isStateValid());
    const QJsonDocument cached = parsed(parts.value(0));
    FUZZ_CHECK(mods.isCatalogAvailable() == cached.isObject());
    if (!mods.isCatalogAvailable()) {
        FUZZ_CHECK(mods.catalog().isEmpty());
        return 0;
    }
    FUZZ_CHECK(mods.catalog() == cached.object());

    // Statistics: afterwards every entry holds the four counters, each the answer's number
    // or 0.
    const QJsonDocument stats = parsed(parts.value(1));
    if (stats.isObject()) {
        ModsTestPeer::mergeStats(mods, stats.object());
        const QJsonObject catalog = mods.catalog();
        for (auto it = catalog.begin(); it != catalog.end(); ++it) {
            const QJsonObject entry = it.value().toObject();
            const QJsonObject counters = stats.object().value(it.key()).toObject();
            for (const char *key : kCounters) {
                const QJsonValue sent = counters.value(QLatin1String(key));
                FUZZ_CHECK(entry.value(QLatin1String(key)) == (sent.isDouble() ? sent : QJsonValue(0)));
            }
        }
    }

    // A detail answer: its compatibility keys replace the entry's, unchanged.
    const QJsonDocument detailDocument = parsed(parts.value(2));
    const QJsonObject detail = detailDocument.object();
    const QStringList slugs = mods.catalog().keys();
    for (int i = 0; i < slugs.size() && i < 8; ++i) {
        const QString &slug = slugs.at(i);
        const QJsonObject before = mods.catalog().value(slug).toObject();
        const bool changed = ModsTestPeer::mergeDetail(mods, slug, detail);
        const QJsonObject after = mods.catalog().value(slug).toObject();
        FUZZ_CHECK(changed == (before != after));
        for (const char *key : kDetailKeys) {
            const QLatin1String name(key);
            FUZZ_CHECK(after.value(name)
                       == (detail.contains(name) ? detail.value(name) : before.value(name)));
        }
        const QLatin1String requiresNewGame("requires_new_game");
        FUZZ_CHECK(after.value(requiresNewGame).toBool()
                   == (detail.contains(requiresNewGame) ? detail.value(requiresNewGame).toBool()
                                                        : before.value(requiresNewGame).toBool()));

        mods.setLocalGameVersion(detail.value(QLatin1String("current_game_version")).toString());
        FUZZ_CHECK(kStatuses.contains(mods.localGameStatus(slug)));
        FUZZ_CHECK(!mods.installedUpdateAvailable(slug)); // nothing is installed
        FUZZ_CHECK(!mods.displayName(slug).isEmpty() || slug.isEmpty());
    }

    // The catalog as the statistics handler re-serialises it is read back unchanged.
    FuzzSupport::writeFile(store + QStringLiteral("catalog.json"),
                           QJsonDocument(mods.catalog()).toJson(QJsonDocument::Indented));
    Mods reloaded(FuzzSupport::catalogUrl(), game.path());
    FUZZ_CHECK(reloaded.isCatalogAvailable());
    FUZZ_CHECK(FuzzSupport::sameJson(reloaded.catalog(), mods.catalog()));
    return 0;
}
