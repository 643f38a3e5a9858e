/*
 * Drives the engine's updates feed against a local HTTP server and checks what it lists, marks as
 * unread, signals and stores. The helpers build JSON answers, Fixture::refresh() serves one and
 * waits until it is dealt with, and summary() turns the resulting feed into short lines. Answers
 * within a slot build on each other: each is compared with the state left by the one before, which
 * lives in the engine and in .zel-mods/updates.json. Slots that write that file first, or build
 * the engine anew, check what the stored state alone brings back. Qt Test runs init() and
 * cleanup() around each slot and row, so nothing carries over between them.
 */
#include "core/fileops.h"
#include "mods/mods.h"
#include "tests/support/eventwait.h"
#include "tests/support/gamefolder.h"
#include "tests/support/httptestserver.h"
#include "tests/support/modstestpeer.h"

#include <QtTest>
#include <QNetworkReply>

#include <memory>

// Tells when every request of the engine went through its handler, also for answers that
// change nothing and so emit nothing.
Q_DECLARE_METATYPE(HttpTestReply)

namespace {
// The engine is given the catalog URL alone and has to work out this neighbouring path from it.
const QByteArray kUpdatesPath("/mods/api/updates");

// day(5) is 2024-01-05T10:00:00Z. The padding to two digits keeps text order and date order the
// same. Zero gives no real date, so the one caller that passes it overwrites the field.
QString day(int n)
{
    return QStringLiteral("2024-01-%1T10:00:00Z").arg(n, 2, 10, QLatin1Char('0'));
}

// The two dates decide the kind of entry when there is no earlier state. mod("1", 1) has equal
// dates and comes in as new; mod("1", 2) was edited a day after it was added and comes in as
// updated.
QJsonObject mod(const QString &version, int edited, int added = 1)
{
    return QJsonObject {{"name", "Mod"},
                        {"version", version},
                        {"game_version", "1.5"},
                        {"date_edited", day(edited)},
                        {"date_added", day(added)}};
}

// The id is a QJsonValue so that tests can pass text or fractions. The comments made here share
// one date, so their order in the feed cannot come from it: entries first met in one answer are
// added in the reverse of the answer's order.
QJsonObject comment(const QJsonValue &id, const QString &slug, const QString &body = QStringLiteral("hello"))
{
    return QJsonObject {{"id", id},
                        {"slug", slug},
                        {"body", body},
                        {"username", "sailor"},
                        {"created_at", "2024-02-01T12:00:00Z"}};
}

// Leaving comments out and passing an empty array are different answers. Without the array the
// engine keeps the comments it has; an empty one removes them.
QByteArray answer(const QJsonObject &mods, const QJsonValue &comments = QJsonValue::Undefined,
                  const QJsonObject &patches = QJsonObject())
{
    QJsonObject document {{"mods", mods}};
    if (!patches.isEmpty())
        document.insert(QStringLiteral("compatibility_patches"), patches);
    if (!comments.isUndefined())
        document.insert(QStringLiteral("comments"), comments);
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

// The feed in one line per entry: "kind:slug" or "comment:id", with "*" when it is unread.
QStringList summary(const Mods &mods)
{
    QStringList lines;
    const QJsonArray feed = mods.news();
    for (const QJsonValue &value : feed) {
        const QJsonObject entry = value.toObject();
        const QString kind = entry.value(QLatin1String("kind")).toString();
        // A comment's entry id is already in the form comment:5. The id of a mod entry is a UUID
        // that differs from run to run, so kind and slug stand for it.
        QString line = kind == QLatin1String("comment")
            ? entry.value(QLatin1String("id")).toString()
            : kind + QLatin1Char(':') + entry.value(QLatin1String("slug")).toString();
        if (mods.newsEntryUnread(entry))
            line += QLatin1Char('*');
        lines.append(line);
    }
    return lines;
}

// QSet has no fixed order, so the values are sorted before they are compared.
QStringList sorted(const QSet<QString> &set)
{
    QStringList list = set.values();
    list.sort();
    return list;
}

// Engines belong to the slots, not to this struct, so they are destroyed before cleanup() frees
// the server and the folder they work with.
struct Fixture
{
    HttpTestServer server;
    TestGameFolder game;

    QUrl catalogUrl() const { return server.url(QStringLiteral("/mods/api/catalog")); }
    std::unique_ptr<Mods> engine() const { return std::make_unique<Mods>(catalogUrl(), game.path()); }
    QByteArray stateFile() const { return game.readFile(QStringLiteral(".zel-mods/updates.json")); }
    // A missing or unreadable file gives an empty object, so the field checks fail instead of
    // crashing.
    QJsonObject state() const { return QJsonDocument::fromJson(stateFile()).object(); }
    bool writeState(const QJsonObject &state) const
    {
        return game.writeFile(QStringLiteral(".zel-mods/updates.json"), QJsonDocument(state).toJson());
    }
    // A stored state as the engine writes it, with what a test changes on top.
    QJsonObject storedState(const QJsonObject &mods, const QJsonArray &news) const
    {
        // The source must equal this fixture's catalog URL, or the engine refuses the whole state;
        // storedStateRefused() spoils such fields one at a time.
        return QJsonObject {{"format", 1},
                            {"source", QString::fromLatin1(catalogUrl().toEncoded())},
                            {"etag", "\"s\""},
                            {"mods", mods},
                            {"news", news},
                            {"comments_ready", true},
                            {"last_comment_id", 0},
                            {"comment_ids", QJsonArray()},
                            {"unread_comments", QJsonArray()},
                            {"new", QJsonArray()},
                            {"updated", QJsonArray()}};
    }

    // Serves one answer, refreshes and waits until its handler ran: how many times
    // updatesChanged came, or -1 when the handler never ran.
    int refresh(Mods &mods, const HttpTestReply &reply)
    {
        // The order matters: the answer must be queued and the spy connected before the request
        // starts, and the count taken before it can rise.
        server.enqueue(kUpdatesPath, reply);
        QSignalSpy changed(&mods, &Mods::updatesChanged);
        const int before = server.requestCount();
        mods.refreshUpdates();
        // Both halves are needed. Before the request goes out there may be no live reply, and once
        // the server has counted it the reply may still be running.
        if (!waitUntil(
                [&] { return server.requestCount() > before && ModsTestPeer::liveReplies(mods) == 0; }))
            return -1;
        return changed.count();
    }
    // An accepted answer gives exactly one updatesChanged, even when it brings nothing new. Zero
    // means ignored, and -1 means the wait ran out, so both count as a failure here.
    bool accept(Mods &mods, const QByteArray &body, const QByteArray &etag = QByteArray())
    {
        HttpTestReply reply = HttpTestReply::ok(body);
        if (!etag.isEmpty())
            reply.header("ETag", etag);
        return refresh(mods, reply) == 1;
    }
};
} // namespace

class TestUpdates : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstAnswerSeedsFeed();
    void feedKeepsNewest100();
    void cachedCatalogThenChanges();
    void unreadFollowsTheAnswers();
    void comments();
    void commentIdsIgnored_data();
    void commentIdsIgnored();
    void ignoredAnswers_data();
    void ignoredAnswers();
    void revalidation_data();
    void revalidation();
    void storedStateRefused_data();
    void storedStateRefused();
    void storedStateRepaired();
    void markSeenWhenSaveFails();
    void markSeenWithoutState();
    void oneRequestAndCancel();

private:
    // Made anew by init() for each slot and row. Slots may use it without a check, because Qt Test
    // skips the slot when init() fails.
    std::unique_ptr<Fixture> f;
};

void TestUpdates::init()
{
    f = std::make_unique<Fixture>();
    QVERIFY(f->server.listen());
    QVERIFY(f->game.isValid());
}

void TestUpdates::cleanup()
{
    // A check that fails in markSeenWhenSaveFails() returns with the hook still set. Clearing it
    // here keeps the slots after it from failing too.
    FileOps::setFaultHook(nullptr);
    f.reset();
}

void TestUpdates::firstAnswerSeedsFeed()
{
    // day(0) is not a date, so the field is emptied in the next step. An empty edit date means the
    // mod was not edited since it was added, and it sorts first.
    QJsonObject never = mod("1.0", 0);
    never.insert(QStringLiteral("date_edited"), QString());
    QJsonObject sameSecond = mod("1.0", 3, 3);
    // The first 19 characters run up to the seconds, so this becomes 2024-01-03T10:00:00.250Z. A
    // quarter of a second after date_added still counts as new, not as updated.
    sameSecond.insert(QStringLiteral("date_edited"), day(3).left(19) + QStringLiteral(".250Z"));
    const QJsonObject mods {
        {"edited", mod("2.0", 5, 2)}, {"never_edited", never}, {"same_second", sameSecond}};

    auto engine = f->engine();
    QVERIFY(f->accept(*engine, answer(mods), "\"u1\""));
    // Oldest edit first; nothing is unread on a fresh storage root.
    QCOMPARE(summary(*engine), (QStringList {"new:never_edited", "new:same_second", "updated:edited"}));
    // With no earlier state there is nothing to compare with, so the first answer must not mark
    // the whole catalog as unread.
    QVERIFY(engine->newMods().isEmpty());
    QVERIFY(engine->updatedMods().isEmpty());

    const QJsonObject updated = engine->news().at(2).toObject();
    QCOMPARE(updated.value("date").toString(), day(5));
    QCOMPARE(updated.value("mod").toObject(), mods.value("edited").toObject());
    // No earlier revision is known, so previous has the same fields as revision, but blank.
    QCOMPARE(updated.value("previous").toObject(),
             (QJsonObject {
                 {"version", ""}, {"game_version", ""}, {"date_edited", ""}, {"requires_new_game", false}}));
    QCOMPARE(updated.value("revision").toObject(),
             (QJsonObject {{"version", "2.0"},
                           {"game_version", "1.5"},
                           {"date_edited", day(5)},
                           {"requires_new_game", false}}));
    // 36 characters are 32 hex digits and four hyphens: a UUID without braces, in lower case.
    const QString id = updated.value("id").toString();
    QCOMPARE(id.size(), 36);
    QCOMPARE(id, id.toLower());
    QVERIFY(!QUuid(id).isNull());
    QCOMPARE(engine->news().at(0).toObject().value("date").toString(), day(1)); // date_added of a new one

    const QJsonObject state = f->state();
    QCOMPARE(state.value("format").toInt(), 1);
    QCOMPARE(state.value("source").toString(), QString::fromLatin1(f->catalogUrl().toEncoded()));
    QCOMPARE(state.value("etag").toString(), QStringLiteral("\"u1\""));
    // The mods are stored as they were received, because the next answer is compared with them.
    QCOMPARE(state.value("mods").toObject(), mods);
    QCOMPARE(state.value("news").toArray(), engine->news());
}

void TestUpdates::feedKeepsNewest100()
{
    QJsonObject mods;
    // Slugs run against the dates: i = 0 makes m149 with d1000, and i = 149 makes m0 with d1149.
    // An order taken from the keys would therefore not pass for one by date.
    for (int i = 0; i < 150; ++i)
        mods.insert(QStringLiteral("m%1").arg(149 - i),
                    QJsonObject {{"version", "1"}, {"date_edited", QStringLiteral("d%1").arg(i + 1000)}});
    auto engine = f->engine();
    QVERIFY(f->accept(*engine, answer(mods)));
    QCOMPARE(engine->news().size(), 100);
    // Of 150 entries the 50 oldest go, m149 to m100, which leaves m99 first and m0 last.
    QCOMPARE(engine->news().first().toObject().value("slug").toString(), QStringLiteral("m99"));
    QCOMPARE(engine->news().last().toObject().value("slug").toString(), QStringLiteral("m0"));

    // One more change drops the oldest entry.
    mods.insert(QStringLiteral("m149"), QJsonObject {{"version", "2"}, {"date_edited", "d2000"}});
    QVERIFY(f->accept(*engine, answer(mods)));
    QCOMPARE(engine->news().size(), 100);
    QCOMPARE(engine->news().first().toObject().value("slug").toString(), QStringLiteral("m98"));
    // m149 had lost its place in the feed but not in the stored mods, so its change is reported as
    // updated and not as new.
    QCOMPARE(summary(*engine).last(), QStringLiteral("updated:m149*"));
}

void TestUpdates::cachedCatalogThenChanges()
{
    // The catalog cached by an earlier run stands for the previous state.
    const QJsonObject cached {{"alpha", mod("1.0", 1)}, {"beta", mod("1.0", 2)}};
    // The catalog is written together with the URL it came from, in catalog.source.
    QVERIFY(f->game.writeFile(QStringLiteral(".zel-mods/catalog.json"), QJsonDocument(cached).toJson()));
    QVERIFY(f->game.writeFile(QStringLiteral(".zel-mods/catalog.source"), f->catalogUrl().toEncoded()));

    const QJsonObject first {{"alpha", mod("1.0", 1)}, {"beta", mod("2.0", 3)}, {"gamma", mod("1.0", 4, 4)}};
    auto engine = f->engine();
    QVERIFY(engine->isCatalogAvailable());
    QVERIFY(f->accept(*engine, answer(first, QJsonArray {comment(5, "alpha")}), "\"u1\""));
    // alpha is the same as in the cached catalog, so it is listed but read. beta went from 1.0 to
    // 2.0 and gamma is not in the cache, so both are unread. The comment is read because it comes
    // with the first comments array.
    QCOMPARE(summary(*engine), (QStringList {"new:alpha", "updated:beta*", "new:gamma*", "comment:5"}));
    QCOMPARE(sorted(engine->newMods()), QStringList {"gamma"});
    QCOMPARE(sorted(engine->updatedMods()), QStringList {"beta"});
    const QJsonObject beta = engine->news().at(1).toObject();
    // The earlier version comes from the cached catalog, the only place where 1.0 was ever seen.
    QCOMPARE(beta.value("previous").toObject().value("version").toString(), QStringLiteral("1.0"));
    QCOMPARE(beta.value("revision").toObject().value("version").toString(), QStringLiteral("2.0"));

    // A new mod, a changed mod and new comments, one with a lower id than any met before.
    QJsonObject second = first;
    second.insert(QStringLiteral("alpha"), mod("1.1", 5));
    second.insert(QStringLiteral("delta"), mod("1.0", 6, 6));
    const QJsonArray comments {comment(9, "alpha"), comment(5, "alpha", "edited"), comment(3, "delta")};
    QVERIFY(f->accept(*engine, answer(second, comments), "\"u2\""));
    // The four old entries keep their places and the new ones follow: mods by edit date, then
    // comments from the end of the answer, so 3 stands before 9. The highest id met so far was 5,
    // so 3 comes in read and 9 unread.
    const QStringList expected {"new:alpha",      "updated:beta*", "new:gamma*", "comment:5",
                                "updated:alpha*", "new:delta*",    "comment:3",  "comment:9*"};
    QCOMPARE(summary(*engine), expected);
    QCOMPARE(sorted(engine->newMods()), (QStringList {"delta", "gamma"}));
    QCOMPARE(sorted(engine->updatedMods()), (QStringList {"alpha", "beta"}));
    QCOMPARE(sorted(engine->unreadCommentIds()), QStringList {"comment:9"});
    // The edited text is put into the entry already there, which keeps its place and its read
    // state.
    QCOMPARE(engine->news().at(3).toObject().value("comment").toObject().value("body").toString(),
             QStringLiteral("edited"));

    // The marks survive a restart.
    engine.reset();
    // The old engine has to be gone by now. Assigning over it would build the new one first, while
    // the old one still held the folder.
    engine = f->engine();
    QCOMPARE(summary(*engine), expected);

    QSignalSpy changed(engine.get(), &Mods::updatesChanged);
    QVERIFY(engine->markUpdatesSeen());
    QCOMPARE(changed.count(), 1);
    QVERIFY(engine->newMods().isEmpty() && engine->updatedMods().isEmpty()
            && engine->unreadCommentIds().isEmpty());
    engine.reset();
    engine = f->engine();
    // Counts the marks after another restart, so having seen the updates must have reached the
    // file.
    QCOMPARE(summary(*engine).join(QLatin1Char(',')).count(QLatin1Char('*')), 0);
    QCOMPARE(engine->news().size(), expected.size());

    // The same answer again: nothing new, but accepted, signalled and saved.
    QVERIFY(f->accept(*engine, answer(second, comments), "\"u3\""));
    QCOMPARE(engine->news().size(), expected.size());
    QVERIFY(engine->newMods().isEmpty() && engine->updatedMods().isEmpty());
    // The tag comes from the stored state: this engine was built after u2 was saved and had sent
    // no request before.
    QCOMPARE(f->server.requestsTo(kUpdatesPath).last().header("If-None-Match"), QByteArray("\"u2\""));
    QCOMPARE(f->state().value("etag").toString(), QStringLiteral("\"u3\""));
}

void TestUpdates::unreadFollowsTheAnswers()
{
    auto engine = f->engine();
    // The whole slot follows beta, which is added, changed, dropped and brought back. alpha is
    // there to show that its own entry is left alone.
    QVERIFY(f->accept(*engine, answer({{"alpha", mod("1", 1)}})));
    QCOMPARE(summary(*engine), QStringList {"new:alpha"});

    QVERIFY(f->accept(*engine, answer({{"alpha", mod("1", 1)}, {"beta", mod("1", 2, 2)}})));
    // beta is missing from the previous answer, which makes it new and unread; alpha is unchanged
    // and gets no second entry.
    QCOMPARE(summary(*engine), (QStringList {"new:alpha", "new:beta*"}));

    // A new mod that changes again stays new; its older entry counts as read.
    QVERIFY(f->accept(*engine, answer({{"alpha", mod("1", 1)}, {"beta", mod("2", 3, 2)}})));
    QCOMPARE(summary(*engine), (QStringList {"new:alpha", "new:beta", "updated:beta*"}));
    // A slug is in one set at a time. beta was still unread as new, so its change does not move it
    // to the updated mods.
    QCOMPARE(sorted(engine->newMods()), QStringList {"beta"});
    QVERIFY(engine->updatedMods().isEmpty());

    // What makes no news: names, descriptions, sizes, hashes. beta leaves the answer.
    QJsonObject alpha = mod("1", 1);
    alpha.insert(QStringLiteral("description"), QStringLiteral("longer"));
    alpha.insert(QStringLiteral("size"), 42);
    alpha.insert(QStringLiteral("hash"), QString(64, QLatin1Char('c')));
    alpha.insert(QStringLiteral("name"), QStringLiteral("Renamed"));
    QVERIFY(f->accept(*engine, answer({{"alpha", alpha}})));
    // The entries of a mod that left stay in the feed as history, but its unread mark goes.
    QCOMPARE(summary(*engine), (QStringList {"new:alpha", "new:beta", "updated:beta"}));
    QVERIFY(engine->newMods().isEmpty());

    // beta comes back unchanged: new again, no second entry, its newest entry unread.
    QVERIFY(f->accept(*engine, answer({{"alpha", alpha}, {"beta", mod("2", 3, 2)}})));
    // The revision is the one already listed, so no line is added. The mark goes to the newest
    // entry of the slug, which is why it stands at the updated line although beta counts as new.
    QCOMPARE(summary(*engine), (QStringList {"new:alpha", "new:beta", "updated:beta*"}));
    QCOMPARE(sorted(engine->newMods()), QStringList {"beta"});

    // A compatibility patch under a mod's slug replaces the mod's entry.
    QVERIFY(f->accept(*engine,
                      answer({{"alpha", alpha}, {"beta", mod("2", 3, 2)}}, QJsonValue::Undefined,
                             {{"alpha", mod("9", 9)}})));
    // The entry under mods did not change. The patch carries version 9 where version 1 was known,
    // and that makes the change.
    QCOMPARE(summary(*engine).last(), QStringLiteral("updated:alpha*"));
    QCOMPARE(engine->news().last().toObject().value("mod").toObject().value("version").toString(),
             QStringLiteral("9"));
    QCOMPARE(sorted(engine->updatedMods()), QStringList {"alpha"});
}

void TestUpdates::comments()
{
    // beta was edited a day after it was added, so it enters the feed as updated without any
    // earlier state.
    const QJsonObject both {{"alpha", mod("1", 1)}, {"beta", mod("1", 2)}};
    auto engine = f->engine();
    // The first array only fills the feed; one listed twice makes one entry; one of a mod
    // that is not in the answer is left out.
    QVERIFY(f->accept(*engine,
                      answer(both,
                             QJsonArray {comment(5, "alpha"), comment(3, "beta"), comment(4, "ghost"),
                                         comment(5, "alpha")})));
    // ghost has no mod to belong to and is dropped. Read from its end, the array gives 5, 4, 3, 5,
    // which leaves 5 and then 3.
    QCOMPARE(summary(*engine), (QStringList {"new:alpha", "updated:beta", "comment:5", "comment:3"}));
    const QJsonObject first = engine->news().at(3).toObject();
    QCOMPARE(first.value("slug").toString(), QStringLiteral("beta"));
    QCOMPARE(first.value("date").toString(), QStringLiteral("2024-02-01T12:00:00Z"));
    // The entry carries a copy of the mod's data, so the feed can be shown without looking the
    // slug up.
    QCOMPARE(first.value("mod").toObject(), both.value("beta").toObject());

    // Later: a higher id is unread, a lower one met for the first time is read, an edited
    // one keeps its state, a deleted one leaves.
    QJsonObject noDate = comment(2, "beta");
    noDate.remove(QStringLiteral("created_at"));
    QVERIFY(f->accept(*engine,
                      answer(both, QJsonArray {comment(6, "alpha"), comment(5, "alpha", "edited"), noDate})));
    // 5 keeps its place. 3 is no longer in the array and leaves. 2 and 6 are met for the first
    // time, and only 6 is above the highest id known, which was 5.
    QCOMPARE(summary(*engine),
             (QStringList {"new:alpha", "updated:beta", "comment:5", "comment:2", "comment:6*"}));
    QCOMPARE(engine->news().at(2).toObject().value("comment").toObject().value("body").toString(),
             QStringLiteral("edited"));
    // A missing date leaves the key out, so a reader has to ask for it rather than expect empty
    // text.
    QVERIFY(!engine->news().at(3).toObject().contains(QStringLiteral("date")));

    // Without a comments array nothing about comments changes.
    QVERIFY(f->accept(*engine, answer(both)));
    QCOMPARE(summary(*engine).size(), 5);
    QCOMPARE(sorted(engine->unreadCommentIds()), QStringList {"comment:6"});

    // beta leaves: its comments leave with it.
    QVERIFY(f->accept(
        *engine, answer({{"alpha", mod("1", 1)}}, QJsonArray {comment(6, "alpha"), comment(2, "beta")})));
    // Comments have to match the answer: 5 is not listed any more, and 2 has lost its mod. The
    // entry about beta itself stays, as mod entries do.
    QCOMPARE(summary(*engine), (QStringList {"new:alpha", "updated:beta", "comment:6*"}));

    // An empty array empties the comments, but the highest id met stays known: 6 comes
    // back as a read comment.
    QVERIFY(f->accept(*engine, answer({{"alpha", mod("1", 1)}}, QJsonArray())));
    QCOMPARE(summary(*engine), (QStringList {"new:alpha", "updated:beta"}));
    // The unread mark goes with the comment, so the count of unread comments cannot stay above
    // what the feed shows.
    QVERIFY(engine->unreadCommentIds().isEmpty());
    QVERIFY(f->accept(
        *engine, answer({{"alpha", mod("1", 1)}}, QJsonArray {comment(6, "alpha"), comment(7, "alpha")})));
    // The highest id is still 6, though the feed had no comments left. 7 is above it and unread, 6
    // is not.
    QCOMPARE(summary(*engine), (QStringList {"new:alpha", "updated:beta", "comment:7*", "comment:6"}));
}

// An id has to be a whole number from 1 up to the largest int. The rows lie just outside that
// range or have another type.
void TestUpdates::commentIdsIgnored_data()
{
    QTest::addColumn<QJsonValue>("id");
    QTest::newRow("zero") << QJsonValue(0);
    QTest::newRow("negative") << QJsonValue(-4);
    QTest::newRow("fraction") << QJsonValue(1.5);
    // Text is not turned into a number, even when it holds one.
    QTest::newRow("text") << QJsonValue("7");
    // One more than 2147483647, so a careless conversion to int would overflow.
    QTest::newRow("over int") << QJsonValue(2147483648.0);
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined);
}

void TestUpdates::commentIdsIgnored()
{
    QFETCH(QJsonValue, id);
    auto engine = f->engine();
    // Comment 1 comes first, so a bad id wrongly taken as 7 or 2147483648 would lie above the
    // highest one and show up as unread.
    QVERIFY(f->accept(*engine, answer({{"alpha", mod("1", 1)}}, QJsonArray {comment(1, "alpha")})));
    QJsonObject bad = comment(id, "alpha");
    if (id.isUndefined())
        bad.remove(QStringLiteral("id"));
    // The bad comment stands beside a good one: it is left out by itself, and the answer as a
    // whole is still accepted.
    QVERIFY(f->accept(*engine, answer({{"alpha", mod("1", 1)}}, QJsonArray {bad, comment(1, "alpha")})));
    QCOMPARE(summary(*engine), (QStringList {"new:alpha", "comment:1"}));
    QVERIFY(engine->unreadCommentIds().isEmpty());
}

void TestUpdates::ignoredAnswers_data()
{
    QTest::addColumn<HttpTestReply>("reply");

    // Accepted, this body would change alpha and add beta. Rows that carry it therefore show that
    // something other than the content made the engine ignore it.
    const QByteArray changed = answer({{"alpha", mod("2", 5)}, {"beta", mod("1", 6)}});
    QTest::newRow("304") << HttpTestReply::withStatus(304);
    QTest::newRow("500") << HttpTestReply::withStatus(500, changed);
    QTest::newRow("redirect not followed") << HttpTestReply::withStatus(302).header("Location", "/elsewhere");
    QTest::newRow("not JSON") << HttpTestReply::ok("{\"mods\": {");
    // Valid JSON, but with an array at the top where an object is needed.
    QTest::newRow("array") << HttpTestReply::ok("[" + changed + "]");
    // Patches alone do not make an answer; without mods it is dropped as a whole.
    QTest::newRow("no mods") << HttpTestReply::ok("{\"compatibility_patches\": {\"beta\": {}}}");
    QTest::newRow("mods not an object") << HttpTestReply::ok("{\"mods\": [\"beta\"]}");
    // Spaces after the document are still valid JSON, so the size is the one reason to refuse this
    // body.
    QTest::newRow("over 4 MiB") << HttpTestReply::ok(changed + QByteArray(4 * 1024 * 1024, ' '));
    // 5 MiB at once, then silence: only a reader that stops at the cap is done before the
    // idle time-out, long after the test's wait.
    HttpTestReply stalled;
    stalled.generatedBodySize = 64 * 1024 * 1024;
    stalled.chunkSize = 5 * 1024 * 1024;
    stalled.chunkIntervalMs = 60000;
    QTest::newRow("stalls past the cap") << stalled;
    HttpTestReply closed = HttpTestReply::ok(changed);
    closed.closeAfterBytes = 10;
    QTest::newRow("closed mid-body") << closed;
}

void TestUpdates::ignoredAnswers()
{
    QFETCH(HttpTestReply, reply);
    // The redirect leads to an answer that would be accepted, so following it would show in the
    // feed as well as in the request count.
    f->server.route("/elsewhere", HttpTestReply::ok(answer({{"beta", mod("1", 6)}})));

    auto engine = f->engine();
    // A good answer comes first, so there is a feed, a file and a tag that the ignored one could
    // damage.
    QVERIFY(f->accept(*engine, answer({{"alpha", mod("1", 1)}}), "\"u1\""));
    const QStringList feed = summary(*engine);
    const QByteArray file = f->stateFile();

    // 0 means the handler ran and stayed silent; -1 would mean that it did not finish in time.
    QCOMPARE(f->refresh(*engine, reply), 0);
    QCOMPARE(f->server.requestsTo(kUpdatesPath).last().header("If-None-Match"), QByteArray("\"u1\""));
    QCOMPARE(summary(*engine), feed);
    QVERIFY(engine->newMods().isEmpty() && engine->updatedMods().isEmpty());
    // The file is compared byte by byte, so the new answer's tag must not have been saved either.
    QCOMPARE(f->stateFile(), file);
    QCOMPARE(f->server.requestsTo("/elsewhere").size(), 0);
}

// The stored tag is sent only together with a stored feed. A 304 brings no body, so with an empty
// feed it would leave that feed empty.
void TestUpdates::revalidation_data()
{
    QTest::addColumn<bool>("withNews");
    QTest::addColumn<QString>("etag");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("news and ETag") << true << "\"s\"" << QByteArray("\"s\"");
    QTest::newRow("no news") << false << "\"s\"" << QByteArray();
    QTest::newRow("no ETag") << true << "" << QByteArray();
}

void TestUpdates::revalidation()
{
    QFETCH(bool, withNews);
    QFETCH(QString, etag);
    QFETCH(QByteArray, expected);

    QJsonArray news;
    if (withNews)
        news.append(QJsonObject {{"id", "x"}, {"slug", "alpha"}, {"kind", "new"}});
    QJsonObject state = f->storedState({{"alpha", mod("1", 1)}}, news);
    // Replaces the default tag of storedState(); empty text stands for a state saved without one.
    state.insert(QStringLiteral("etag"), etag);
    QVERIFY(f->writeState(state));

    auto engine = f->engine();
    QCOMPARE(f->refresh(*engine, HttpTestReply::withStatus(304)), 0);
    const HttpTestRequest request = f->server.requestsTo(kUpdatesPath).first();
    // header() gives an empty value for a header that was not sent, which is what the last two
    // rows expect.
    QCOMPARE(request.header("If-None-Match"), expected);
    QCOMPARE(request.header("Accept"), QByteArray("application/json"));
}

// Each row spoils one thing in a state that would otherwise be accepted, and the engine has to
// drop all of it, not just the bad field.
void TestUpdates::storedStateRefused_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("another catalog URL") << "source";
    QTest::newRow("format 2") << "format2";
    QTest::newRow("format as text") << "formatText";
    QTest::newRow("no mods object") << "mods";
    QTest::newRow("over 4 MiB") << "large";
    QTest::newRow("not JSON") << "garbage";
}

void TestUpdates::storedStateRefused()
{
    QFETCH(QString, change);

    QJsonObject state = f->storedState(
        {{"alpha", mod("1", 1)}}, QJsonArray {QJsonObject {{"id", "x"}, {"slug", "alpha"}, {"kind", "new"}}});
    // Accepted, this mark would make alpha show up in newMods(), so the checks below notice a
    // state that was only partly refused.
    state.insert(QStringLiteral("new"), QJsonArray {"alpha"});
    if (change == QLatin1String("source"))
        state.insert(QStringLiteral("source"), QStringLiteral("http://127.0.0.1:1/mods/api/catalog"));
    else if (change == QLatin1String("format2"))
        state.insert(QStringLiteral("format"), 2);
    else if (change == QLatin1String("formatText"))
        state.insert(QStringLiteral("format"), QStringLiteral("1"));
    else if (change == QLatin1String("mods"))
        state.insert(QStringLiteral("mods"), QJsonArray {"alpha"});
    // Size and syntax are spoiled after the object has become text, because neither can be
    // expressed in a QJsonObject.
    QByteArray bytes = QJsonDocument(state).toJson();
    // The spaces keep the JSON valid and only exceed the size allowed. Chopping two bytes takes
    // the closing brace and the line break, which leaves it invalid.
    if (change == QLatin1String("large"))
        bytes.append(QByteArray(4 * 1024 * 1024, ' '));
    else if (change == QLatin1String("garbage"))
        bytes.chop(2);
    QVERIFY(f->game.writeFile(QStringLiteral(".zel-mods/updates.json"), bytes));

    auto engine = f->engine();
    QVERIFY(engine->news().isEmpty());
    QVERIFY(engine->newMods().isEmpty());
    // Without a state the next answer seeds the feed anew and marks nothing unread.
    QVERIFY(f->accept(*engine, answer({{"alpha", mod("1", 1)}, {"beta", mod("1", 2, 2)}})));
    QCOMPARE(summary(*engine), (QStringList {"new:alpha", "new:beta"}));
    // The refused file is replaced by a state for this catalog, so the refusal does not come back
    // at the next start.
    QCOMPARE(f->state().value("source").toString(), QString::fromLatin1(f->catalogUrl().toEncoded()));
}

void TestUpdates::storedStateRepaired()
{
    QJsonArray news;
    // Entries run from n0 to n149, oldest first. The limit of 100 applies on loading too and
    // leaves n50 to n149.
    for (int i = 0; i < 150; ++i)
        news.append(
            QJsonObject {{"id", QStringLiteral("n%1").arg(i)}, {"slug", "alpha"}, {"kind", "updated"}});
    QJsonObject state = f->storedState({{"alpha", mod("1", 1)}, {"beta", mod("1", 2)}}, news);
    // Marks are put in order while loading. gone is not among the mods and is dropped, 7 is not
    // text, and beta, listed as both new and updated, stays new only.
    state.insert(QStringLiteral("new"), QJsonArray {"beta", "gone"});
    state.insert(QStringLiteral("updated"), QJsonArray {"beta", "alpha", 7});
    // The ids disagree with last_comment_id on purpose: the engine has to take the highest of them
    // all, here 40.
    state.insert(QStringLiteral("comment_ids"), QJsonArray {"comment:40", "comment:12"});
    state.insert(QStringLiteral("last_comment_id"), 3);
    QVERIFY(f->writeState(state));
    // A cached catalog is of no use once an updates state exists: gamma is new against the
    // stored state, not against the catalog.
    QVERIFY(f->game.writeFile(QStringLiteral(".zel-mods/catalog.json"),
                              QJsonDocument(QJsonObject {{"gamma", mod("1", 3)}}).toJson()));
    QVERIFY(f->game.writeFile(QStringLiteral(".zel-mods/catalog.source"), f->catalogUrl().toEncoded()));

    auto engine = f->engine();
    QCOMPARE(engine->news().size(), 100);
    QCOMPARE(engine->news().first().toObject().value("id").toString(), QStringLiteral("n50"));
    QCOMPARE(sorted(engine->newMods()), QStringList {"beta"});
    QCOMPARE(sorted(engine->updatedMods()), QStringList {"alpha"});

    // The highest id met is 40, not the stored 3: comment 30 is not news, 41 is.
    const QJsonObject mods {{"alpha", mod("1", 1)}, {"beta", mod("1", 2)}, {"gamma", mod("1", 3)}};
    QVERIFY(f->accept(*engine, answer(mods, QJsonArray {comment(41, "alpha"), comment(30, "alpha")})));
    QCOMPARE(sorted(engine->unreadCommentIds()), QStringList {"comment:41"});
    // gamma was edited after it was added, which would make it updated in a first answer. Against
    // a stored state that lacks it, it is new.
    QCOMPARE(sorted(engine->newMods()), (QStringList {"beta", "gamma"}));
    // Three entries join the 100 and the three oldest drop out, so the new ones are at 97 to 99.
    QCOMPARE(summary(*engine).mid(97), (QStringList {"new:gamma*", "comment:30", "comment:41*"}));
}

void TestUpdates::markSeenWhenSaveFails()
{
    auto engine = f->engine();
    // The empty array counts as the first one. Without it, comment 8 would come with the first
    // array and be read from the start.
    QVERIFY(f->accept(*engine, answer({{"alpha", mod("1", 1)}}, QJsonArray())));
    QVERIFY(f->accept(
        *engine, answer({{"alpha", mod("2", 2)}, {"beta", mod("1", 3)}}, QJsonArray {comment(8, "beta")})));
    const QStringList feed = summary(*engine);
    QCOMPARE(feed, (QStringList {"new:alpha", "updated:alpha*", "new:beta*", "comment:8*"}));
    const QByteArray file = f->stateFile();

    // Refuses any operation on the updates file and lets others pass, so saving the state is the
    // one thing that fails.
    FileOps::setFaultHook(
        [](FileOps::Op, const QString &path) { return !path.endsWith(QLatin1String("updates.json")); });
    QSignalSpy changed(engine.get(), &Mods::updatesChanged);
    // The marks may be cleared only if that can be saved. Otherwise they would be gone on screen
    // and come back after a restart.
    QVERIFY(!engine->markUpdatesSeen());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(summary(*engine), feed);
    QCOMPARE(f->stateFile(), file);

    FileOps::setFaultHook(nullptr);
    QVERIFY(engine->markUpdatesSeen());
    // The spy has been counting since before the failed call, so this one signal belongs to the
    // second call.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(summary(*engine), (QStringList {"new:alpha", "updated:alpha", "new:beta", "comment:8"}));
}

// Before any answer there is nothing to save. The call still succeeds and signals, but must not
// create a state file, which the next start would take for an earlier state.
void TestUpdates::markSeenWithoutState()
{
    auto engine = f->engine();
    QSignalSpy changed(engine.get(), &Mods::updatesChanged);
    QVERIFY(engine->markUpdatesSeen());
    QCOMPARE(changed.count(), 1);
    QVERIFY(!f->game.exists(QStringLiteral(".zel-mods/updates.json")));
}

void TestUpdates::oneRequestAndCancel()
{
    HttpTestReply held = HttpTestReply::ok(answer({{"alpha", mod("1", 1)}}));
    // The body is held back until releaseHeld(), so the request is certain to be still running
    // during the calls below.
    held.holdBody = true;
    f->server.enqueue(kUpdatesPath, held);
    auto engine = f->engine();
    QSignalSpy changed(engine.get(), &Mods::updatesChanged);
    engine->refreshUpdates();
    // The second call comes before the request has reached the server, the one further down after
    // it. Neither may start another.
    engine->refreshUpdates();
    QVERIFY(waitUntil([&] { return f->server.requestCount() == 1; }));
    engine->refreshUpdates();
    // Gives a wrongly started request the chance to show up before the counts are read.
    runDueEvents();
    // The held request is the only one on its way.
    QCOMPARE(ModsTestPeer::liveReplies(*engine), 1);
    QCOMPARE(f->server.requestCount(), 1);

    // Aborted while running: no signal, nothing stored, and no request afterwards.
    engine->cancelRequests();
    // Both ends have to let go: the engine has no reply left, and the server has seen the
    // connection close.
    QVERIFY(waitUntil(
        [&] { return ModsTestPeer::liveReplies(*engine) == 0 && f->server.openConnections() == 0; }));
    f->server.releaseHeld();
    // After cancelRequests() the engine starts no updates request, so this call must leave the
    // server's count at one.
    engine->refreshUpdates();
    runDueEvents();
    QCOMPARE(ModsTestPeer::liveReplies(*engine), 0);
    QCOMPARE(f->server.requestCount(), 1);
    // The spy was set before the first call, so this covers the refused calls and the aborted
    // request alike.
    QCOMPARE(changed.count(), 0);
    QVERIFY(engine->news().isEmpty());
    QVERIFY(!f->game.exists(QStringLiteral(".zel-mods/updates.json")));
}

QTEST_GUILESS_MAIN(TestUpdates)
#include "tst_updates.moc"
