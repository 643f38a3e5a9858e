// The updates answers without the network: updates.json (and a cached catalog) read by the
// constructor, then two answers taken by the reply handler's own accepting step, with the
// invariants of the unread state after each, and a save that must load back to the same
// state.
//
// Input: updates.json, first answer, second answer and catalog.json, separated by NUL.

#include "fuzz/fuzzsupport.h"
#include "mods/mods.h"
#include "tests/support/modstestpeer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {
constexpr int kNewsLimit = 100;
constexpr qint64 kFileCap = 4 * 1024 * 1024;

void checkState(const Mods &mods)
{
    const QJsonObject &answerMods = ModsTestPeer::updatesMods(mods);
    FUZZ_CHECK(!mods.newMods().intersects(mods.updatedMods()));
    for (const QString &slug : mods.newMods())
        FUZZ_CHECK(answerMods.contains(slug));
    for (const QString &slug : mods.updatedMods())
        FUZZ_CHECK(answerMods.contains(slug));
    FUZZ_CHECK(mods.news().size() <= kNewsLimit);
    for (const QJsonValue &entry : mods.news())
        mods.newsEntryUnread(entry.toObject());
}

void checkSameState(const Mods &a, const Mods &b)
{
    FUZZ_CHECK(FuzzSupport::sameJson(a.news(), b.news()));
    FUZZ_CHECK(a.newMods() == b.newMods());
    FUZZ_CHECK(a.updatedMods() == b.updatedMods());
    FUZZ_CHECK(a.unreadCommentIds() == b.unreadCommentIds());
    FUZZ_CHECK(FuzzSupport::sameJson(ModsTestPeer::updatesMods(a), ModsTestPeer::updatesMods(b)));
    FUZZ_CHECK(ModsTestPeer::commentIds(a) == ModsTestPeer::commentIds(b));
    FUZZ_CHECK(ModsTestPeer::lastCommentId(a) == ModsTestPeer::lastCommentId(b));
    FUZZ_CHECK(ModsTestPeer::commentsReady(a) == ModsTestPeer::commentsReady(b));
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
    const QString updatesFile = store + QStringLiteral("updates.json");
    FuzzSupport::writeFile(store + QStringLiteral("catalog.source"),
                           FuzzSupport::catalogUrl().toEncoded(QUrl::FullyEncoded));
    FuzzSupport::writeFile(store + QStringLiteral("catalog.json"), parts.value(3));
    FuzzSupport::writeFile(updatesFile, parts.value(0));

    Mods mods(FuzzSupport::catalogUrl(), game.path());
    FUZZ_CHECK(mods.isStateValid());
    checkState(mods);

    for (int i = 1; i <= 2; ++i) {
        const QJsonDocument answer = QJsonDocument::fromJson(parts.value(i));
        if (!answer.isObject())
            continue;
        const bool accepted = ModsTestPeer::acceptUpdates(mods, answer.object(), "\"fuzz\"");
        FUZZ_CHECK(accepted == answer.object().value(QLatin1String("mods")).isObject());
        if (!accepted)
            continue;
        checkState(mods);
        // A processed comments array leaves unread only comments it holds.
        if (answer.object().value(QLatin1String("comments")).isArray()) {
            for (const QString &id : mods.unreadCommentIds())
                FUZZ_CHECK(ModsTestPeer::commentIds(mods).contains(id));
        }

        // What an accepted answer saved, the next start reads back as the same state.
        if (QFileInfo(updatesFile).size() <= kFileCap) {
            Mods reloaded(FuzzSupport::catalogUrl(), game.path());
            checkSameState(mods, reloaded);
        }
    }

    // Acknowledging clears every unread mark, for this run and the next.
    FUZZ_CHECK(mods.markUpdatesSeen());
    FUZZ_CHECK(mods.newMods().isEmpty() && mods.updatedMods().isEmpty() && mods.unreadCommentIds().isEmpty());
    for (const QJsonValue &entry : mods.news())
        FUZZ_CHECK(!mods.newsEntryUnread(entry.toObject()));
    if (QFileInfo(updatesFile).size() <= kFileCap) {
        Mods reloaded(FuzzSupport::catalogUrl(), game.path());
        FUZZ_CHECK(reloaded.newMods().isEmpty() && reloaded.updatedMods().isEmpty()
                   && reloaded.unreadCommentIds().isEmpty());
    }
    return 0;
}
