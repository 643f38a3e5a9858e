// The demo mod service: every path family answers in the shapes the engine and the windows
// parse (read by the real engine where it reads them), every demo mod installs through the
// engine's real road into the sample game, and bad requests get a 404.

#include "core/archivereader.h"
#include "core/customsettings.h"
#include "core/digest.h"
#include "core/gameversion.h"
#include "mods/mods.h"
#include "tests/support/eventwait.h"
#include "tests/support/modstestpeer.h"
#include "tools/demoservices.h"
#include "updater/filedownloader.h"
#include "updater/updater.h"
#include "updater/updateservice.h"
#include "tools/samplegame.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// One HTTP answer as the tests see it. A status of 0 means that none arrived in time; contentType
// is filled by get() and stays empty in answers from rawGet().
struct Answer
{
    int status = 0;
    QByteArray contentType;
    QByteArray body;
    // A body that is not JSON, or whose top level is not an object, gives an empty object, so a
    // test's field checks fail instead of the parse.
    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
};

// A request exactly as written, over a plain socket: no client library tidies the target.
Answer rawGet(quint16 port, const QByteArray &target, const QByteArray &method = "GET",
              const QHostAddress &address = QHostAddress::LocalHost)
{
    QTcpSocket socket;
    socket.connectToHost(address, port);
    Answer answer;
    if (!socket.waitForConnected(10000))
        return answer;
    // The target goes out byte for byte, dot segments and percent escapes included. "Connection:
    // close" asks the server to hang up after the answer, and the wait below takes that as the end
    // of the body.
    socket.write(method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray received;
    waitUntil([&] {
        received += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    });
    // Picks up bytes that are still buffered once the connection has closed.
    received += socket.readAll();
    const int end = received.indexOf("\r\n\r\n");
    // "HTTP/1.1 " is nine characters long, so the three digits of the status start at index 9. An
    // empty or shorter answer yields no number and leaves 0.
    answer.status = received.mid(9, 3).toInt();
    answer.body = end < 0 ? QByteArray() : received.mid(end + 4);
    return answer;
}

// Counts nesting levels: no comments give 0, a comment without replies gives 1, and a comment with
// one answered reply gives 3. A missing "replies" field reads as an empty array and ends the
// recursion.
int depthOf(const QJsonArray &comments)
{
    int deepest = 0;
    for (const QJsonValue &comment : comments)
        deepest = qMax(deepest, 1 + depthOf(comment.toObject().value(QStringLiteral("replies")).toArray()));
    return deepest;
}

// Flattens the threads depth first, each comment before its replies. It appends to `all`, so
// several pages can be gathered in one list.
void collectComments(const QJsonArray &comments, QList<QJsonObject> *all)
{
    for (const QJsonValue &comment : comments) {
        all->append(comment.toObject());
        collectComments(comment.toObject().value(QStringLiteral("replies")).toArray(), all);
    }
}

} // namespace

// Runs the demo service inside the test process and asks it in three ways: through the real engine
// and updater, through get(), and through rawGet() for targets that must not be tidied. The
// content is built once in initTestCase(); init() gives each test a new folder, sample game and
// service, so installs and feed progress do not carry over. Requests and their statuses are
// recorded in `answered`, where tests look for answers that cause no signal in the client. One
// test starts the service as a separate program instead.
class TestDemoServices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void boundToLoopbackOnly();
    void catalogAndStatisticsThroughTheEngine();
    void catalogCoversEveryStatus();
    void updatesFeedThroughTheEngine();
    void detailDocumentsAgreeWithTheCatalog();
    void everyModInstallsThroughTheEngine();
    void imagesDecode();
    void commentPages();
    void fileListsMatchTheArchives();
    void compatibilityAnswerIsEmpty();
    void webPagesNameTheMod();
    void badRequestsGetNotFound_data();
    void badRequestsGetNotFound();
    void commandReportsWhereItListens();
    void changeLogsOfTheUpdateService();
    void updateServiceThroughTheUpdater();
    void updateServiceArchives();

private:
    // Asks through Qt's network client, which may normalize the URL; odd targets belong in
    // rawGet(). A request that takes longer than 20 seconds comes back with status 0.
    Answer get(const QString &pathAndQuery, const QList<QPair<QByteArray, QByteArray>> &headers = {});
    // The engine on the sample game, its catalog loaded and its counters updated.
    std::unique_ptr<Mods> engineWithCatalog();
    // Counts recorded answers by exact path, without the query, and status.
    int answersTo(const QByteArray &path, int status) const;

    // Built once for the whole run and given to each new service; the tests read it as the
    // expected values.
    DemoContent content;
    // Holds the sample game and the files a test writes; it is removed with its contents in
    // cleanup().
    std::unique_ptr<QTemporaryDir> temporary;
    std::unique_ptr<DemoServices> services;
    QNetworkAccessManager network;
    QString game;
    QList<QPair<QByteArray, int>> answered; // path and status
};

// A failure here keeps QtTest from running the tests, which could not work without the content.
void TestDemoServices::initTestCase()
{
    QString error;
    QVERIFY2(content.build(&error), qPrintable(error));
}

// Runs before each test function and again before each data row, so no test sees the installs,
// feed state or request record of another.
void TestDemoServices::init()
{
    temporary = std::make_unique<QTemporaryDir>();
    QVERIFY(temporary->isValid());
    game = temporary->filePath(QStringLiteral("game"));
    QString error;
    QVERIFY2(SampleGame::create(game, &error), qPrintable(error));
    services = std::make_unique<DemoServices>();
    services->setContent(content);
    // The list belongs to the test object, which lives through the whole run, so the previous
    // test's requests have to be dropped.
    answered.clear();
    connect(services.get(), &DemoServices::answered, this,
            [this](const QByteArray &, const QByteArray &target, int status) {
                // Cuts the query off: "/mods/api/detail/x?lang=en" is recorded as
                // "/mods/api/detail/x". A target without a question mark is kept whole.
                answered.append(
                    {target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')), status});
            });
    // Port 0 lets the system choose a free port, so parallel runs do not collide; tests ask the
    // service for the number.
    QVERIFY2(services->start(0, &error), qPrintable(error));
}

// The service stops first, then the folder with the game is deleted.
void TestDemoServices::cleanup()
{
    services.reset();
    temporary.reset();
}

Answer TestDemoServices::get(const QString &pathAndQuery, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QNetworkRequest request(services->server().url(pathAndQuery));
    for (const auto &header : headers)
        request.setRawHeader(header.first, header.second);
    // Owned here, so a reply that ran into the timeout is deleted with it and does not outlive the
    // call.
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    Answer answer;
    if (!waitUntil([&] { return reply->isFinished(); }, 20000))
        return answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.contentType = reply->rawHeader("Content-Type");
    answer.body = reply->readAll();
    return answer;
}

int TestDemoServices::answersTo(const QByteArray &path, int status) const
{
    return int(std::count(answered.cbegin(), answered.cend(), qMakePair(path, status)));
}

// Gives null when the catalog does not load within 20 seconds or the status carries a message, so
// callers check the pointer first. It waits for the statistics as well, because a test that
// started between the two changes would compare old counters or count a late signal as its own.
std::unique_ptr<Mods> TestDemoServices::engineWithCatalog()
{
    auto mods = std::make_unique<Mods>(services->catalogUrl(), game);
    mods->setLocalGameVersion(SampleGame::kVersion);
    // Both spies exist before the refresh starts, so no signal can slip by uncounted.
    QSignalSpy status(mods.get(), &Mods::catalogStatus);
    QSignalSpy changed(mods.get(), &Mods::catalogChanged);
    mods->refreshCatalog();
    // One change for the catalog, one for the statistics' newer download counters.
    if (!waitUntil([&] { return status.count() == 1 && changed.count() == 2; }, 20000))
        return nullptr;
    // The first argument is the error text; a successful load leaves it empty.
    if (status.first().first().toString() != QString())
        return nullptr;
    return mods;
}

void TestDemoServices::boundToLoopbackOnly()
{
    QTcpSocket loopback;
    loopback.connectToHost(QHostAddress::LocalHost, services->port());
    QVERIFY(loopback.waitForConnected(10000));
    loopback.abort();

    // Another address of this very machine, where a server bound to every address would
    // answer as well.
    for (const QHostAddress &other :
         {QHostAddress(QStringLiteral("127.0.0.2")), QHostAddress(QHostAddress::LocalHostIPv6)}) {
        QTcpSocket socket;
        socket.connectToHost(other, services->port());
        // Passes when the connection is refused and also when the address does not exist on this
        // machine; the latter may use up the whole timeout.
        QVERIFY2(!socket.waitForConnected(10000), qPrintable(other.toString()));
    }
    QCOMPARE(services->catalogUrl(),
             QUrl(QStringLiteral("http://127.0.0.1:%1/mods/api/catalog").arg(services->port())));
}

// Follows the catalog from the service into the engine, with the statistics laid over it, and then
// checks that a second refresh costs no new catalog.
void TestDemoServices::catalogAndStatisticsThroughTheEngine()
{
    auto mods = engineWithCatalog();
    QVERIFY(mods);
    QVERIFY(mods->isCatalogAvailable());
    const QJsonObject served = services->content().catalog();
    // QJsonObject keeps its keys sorted, so the lists can be compared directly, whatever order the
    // service wrote them in.
    QCOMPARE(mods->catalog().keys(), served.keys());
    QCOMPARE(served.size(), 8);

    // The statistics answer's counters replace the published ones; the downloads moved on.
    const QJsonObject statistics = services->content().statistics();
    QCOMPARE(statistics.keys(), served.keys());
    for (const QString &slug : served.keys()) {
        const QJsonObject entry = mods->catalog().value(slug).toObject();
        const QJsonObject counters = statistics.value(slug).toObject();
        for (const QString &key : counters.keys())
            QCOMPARE(entry.value(key), counters.value(key));
        // Strictly greater, since equal numbers would also appear if the engine had ignored the
        // statistics.
        QVERIFY(entry.value(QStringLiteral("downloads")).toInt()
                > served.value(slug).toObject().value(QStringLiteral("downloads")).toInt());
    }

    // The stored ETag comes back, and the unchanged catalog is answered with a 304, which
    // the engine takes as current: a status without a change before it.
    QSignalSpy status(mods.get(), &Mods::catalogStatus);
    QSignalSpy changed(mods.get(), &Mods::catalogChanged);
    mods->refreshCatalog();
    QVERIFY(waitUntil([&] { return status.count() == 1; }, 20000));
    QCOMPARE(status.first().first().toString(), QString());
    // The service's own record shows the 304; the engine's signals alone could not tell it from a
    // full answer.
    QCOMPARE(answersTo(DemoServices::kCatalogPath, 304), 1);
    QCOMPARE(changed.count(), 0);
    // An ETag that does not match must bring the full document, which rules out a service that
    // answers 304 to whatever tag it gets.
    QCOMPARE(get(QString::fromLatin1(DemoServices::kCatalogPath), {{"If-None-Match", "\"other\""}}).status,
             200);
}

// The demo catalog has to show the launcher's four status texts against the sample game. The
// engine works each status out from the local game version, and the service's published status
// must agree with it.
void TestDemoServices::catalogCoversEveryStatus()
{
    auto mods = engineWithCatalog();
    QVERIFY(mods);
    QSet<QString> statuses;
    int newGame = 0;
    for (const QString &slug : mods->catalog().keys()) {
        const QJsonObject entry = mods->catalog().value(slug).toObject();
        const QString status = mods->localGameStatus(slug);
        statuses.insert(status);
        // The service's own status agrees with the sample game, which is its current game.
        QCOMPARE(entry.value(QStringLiteral("game_status")).toString(), status);
        QCOMPARE(entry.value(QStringLiteral("current_game_version")).toString(), SampleGame::kVersion);
        if (entry.value(QStringLiteral("requires_new_game")).toBool())
            ++newGame;

        // Russian and English texts of their own.
        const QJsonObject descriptions = entry.value(QStringLiteral("descriptions")).toObject();
        QVERIFY(!entry.value(QStringLiteral("name_ru")).toString().isEmpty());
        QVERIFY(!entry.value(QStringLiteral("name_en")).toString().isEmpty());
        QVERIFY(entry.value(QStringLiteral("name_ru")) != entry.value(QStringLiteral("name_en")));
        QVERIFY(!descriptions.value(QStringLiteral("ru")).toString().isEmpty());
        QVERIFY(descriptions.value(QStringLiteral("ru")) != descriptions.value(QStringLiteral("en")));
        // The plain "description" field repeats the Russian text.
        QCOMPARE(entry.value(QStringLiteral("description")), descriptions.value(QStringLiteral("ru")));
    }
    // Comparing whole sets fails for a missing status as well as for an unexpected fifth one.
    QCOMPARE(statuses,
             (QSet<QString> {QStringLiteral("current"), QStringLiteral("outdated"), QStringLiteral("future"),
                             QStringLiteral("unknown")}));
    QCOMPARE(newGame, 1);
}

// Refreshes the feed three times on one engine: the first answer sets the baseline, the second
// adds a reply, and the third is unchanged. The order matters, since the service moves its feed on
// between the first two answers.
void TestDemoServices::updatesFeedThroughTheEngine()
{
    Mods mods(services->catalogUrl(), game);
    QSignalSpy changed(&mods, &Mods::updatesChanged);
    mods.refreshUpdates();
    QVERIFY(waitUntil([&] { return changed.count() == 1; }, 20000));

    QSet<QString> kinds;
    bool patch = false;
    bool reply = false;
    for (const QJsonValue &value : mods.news()) {
        const QJsonObject entry = value.toObject();
        kinds.insert(entry.value(QStringLiteral("kind")).toString());
        const QJsonObject mod = entry.value(QStringLiteral("mod")).toObject();
        if (mod.value(QStringLiteral("category")).toString() == QLatin1String("compatibility_patch")) {
            patch = true;
            // A compatibility patch joins two mods, so it must name both as required.
            QCOMPARE(mod.value(QStringLiteral("requires")).toArray().size(), 2);
        }
        // A missing comment or parent_id reads as 0, so top-level comments and entries of other
        // kinds do not count as replies.
        if (entry.value(QStringLiteral("comment")).toObject().value(QStringLiteral("parent_id")).toInt() > 0)
            reply = true;
    }
    QCOMPARE(kinds,
             (QSet<QString> {QStringLiteral("new"), QStringLiteral("updated"), QStringLiteral("comment")}));
    QVERIFY(patch);
    QVERIFY(reply);
    // A first answer on a fresh store marks nothing unread ...
    QVERIFY(mods.unreadCommentIds().isEmpty());

    // ... and the next one brings the newest reply, unread.
    mods.refreshUpdates();
    QVERIFY(waitUntil([&] { return changed.count() == 2; }, 20000));
    QCOMPARE(mods.unreadCommentIds(), QSet<QString> {QStringLiteral("comment:140")});

    // From then on the feed stands still and is revalidated.
    mods.refreshUpdates();
    // An unchanged feed raises no updatesChanged, so the wait looks at the service's record for
    // the 304, and the signal count must still be 2 afterwards.
    QVERIFY(waitUntil([&] { return answersTo("/mods/api/updates", 304) == 1; }, 20000));
    QCOMPARE(changed.count(), 2);
}

// Requests each mod's detail in both languages and compares it with the catalog entry the engine
// already holds. Since the engine merges differing details into its catalog, a catalogChanged
// signal here would reveal a disagreement.
void TestDemoServices::detailDocumentsAgreeWithTheCatalog()
{
    auto mods = engineWithCatalog();
    QVERIFY(mods);
    QSignalSpy ready(mods.get(), &Mods::detailReady);
    QSignalSpy changed(mods.get(), &Mods::catalogChanged);
    const QStringList slugs = mods->catalog().keys();
    for (const QString &slug : slugs) {
        mods->requestDetail(slug, QStringLiteral("ru"));
        mods->requestDetail(slug, QStringLiteral("en"));
    }
    // Two languages for each of the eight mods make 16 answers. The requests overlap, so the loop
    // below identifies an answer by its slug and language and not by its position.
    QVERIFY(waitUntil([&] { return ready.count() == 2 * slugs.size(); }, 30000));

    QSet<QString> seen;
    for (const QList<QVariant> &signal : ready) {
        const QString slug = signal.at(0).toString();
        const QJsonObject detail = signal.at(1).toJsonObject();
        const QJsonObject entry = mods->catalog().value(slug).toObject();
        const QString language = detail.value(QStringLiteral("description_lang")).toString();
        seen.insert(slug + QLatin1Char('/') + language);
        // The language picks the catalog field: "ru" compares with "name_ru", "en" with "name_en".
        QCOMPARE(detail.value(QStringLiteral("name")), entry.value(QStringLiteral("name_") + language));
        QCOMPARE(detail.value(QStringLiteral("description")),
                 entry.value(QStringLiteral("descriptions")).toObject().value(language));
        for (const char *key : {"downloads", "date_edited", "game_version", "current_game_version",
                                "rating_average", "rating_count", "review_count", "comment_count"})
            QCOMPARE(detail.value(QLatin1String(key)), entry.value(QLatin1String(key)));
    }
    // Distinct slug and language pairs must reach the same 16, so one answer delivered twice
    // cannot hide a missing one.
    QCOMPARE(seen.size(), 2 * slugs.size());
    // Nothing in them differs from the catalog, so the engine merged nothing.
    QCOMPARE(changed.count(), 0);
}

// Installs the whole catalog into one game folder, then checks the files on disk against the
// manifests. Two of the mods edit the same text file, so this also covers the engine's automatic
// merge.
void TestDemoServices::everyModInstallsThroughTheEngine()
{
    auto mods = engineWithCatalog();
    QVERIFY(mods);
    QList<QVariantList> results;
    connect(mods.get(), &Mods::operationFinished, this,
            [&](const QString &slug, bool success, const QString &message) {
                results.append({slug, success, message});
            });
    const QStringList slugs = mods->catalog().keys();
    for (const QString &slug : slugs) {
        mods->install(slug);
        // Mods are installed one at a time: for the third slug, index 2, three results must be in.
        // This keeps results.at(i) paired with slugs.at(i), which the merge check at the end
        // relies on.
        QVERIFY2(waitUntil([&] { return results.size() == slugs.indexOf(slug) + 1; }, 30000),
                 qPrintable(slug));
        QVERIFY2(results.last().at(1).toBool(), qPrintable(slug + ": " + results.last().at(2).toString()));
    }
    QCOMPARE(mods->installedSlugs(), slugs);
    QVERIFY(mods->isStateValid());

    // Every file of every mod lies in the game folder as its manifest names it, except the
    // one text file two mods share.
    const QDir folder(game);
    for (const QString &slug : slugs) {
        for (const Mods::FileRecord &record : ModsTestPeer::installedFiles(*mods, slug)) {
            // The merged file holds lines of two mods, so its hash fits neither manifest; its
            // content is compared separately below.
            if (record.path == SampleGame::kSharedTextFile)
                continue;
            QCOMPARE(QString::fromLatin1(Digest::hexOfFile(Digest::Sha256, folder.filePath(record.path))),
                     record.hash);
        }
    }

    // The two mods that change other lines of the same file were merged automatically.
    QFile merged(folder.filePath(SampleGame::kSharedTextFile));
    QVERIFY(merged.open(QIODevice::ReadOnly));
    // Starts from the sample game's own file and applies both mods' changes by hand. The line
    // breaks in the patterns pin whole lines and their CRLF endings, so a merge that altered the
    // endings would not match.
    QByteArray expected = SampleGame::file(SampleGame::kSharedTextFile);
    expected.replace("\r\nspeed = 13.0\r\n", "\r\nspeed = 14.5\r\n")
        .replace("\r\nhull = 3200\r\n", "\r\nhull = 4000\r\n")
        .replace("\r\ncannons = 32\r\n", "\r\ncannons = 36\r\n");
    QCOMPARE(merged.readAll(), expected);
    // The mod installed second is the one that meets an already changed file and gets the merge
    // warning. Which one that is follows from the catalog's key order, so it is looked up and not
    // assumed.
    const QString later =
        slugs.indexOf(QStringLiteral("heavy-frigates")) > slugs.indexOf(QStringLiteral("swift-sloops"))
        ? QStringLiteral("heavy-frigates")
        : QStringLiteral("swift-sloops");
    QVERIFY(!mods->automaticMergeWarning(later).isEmpty());
    // The warning also has to reach the user in the message that ended the install.
    QVERIFY(results.at(slugs.indexOf(later)).at(2).toString().contains(mods->automaticMergeWarning(later)));
    QVERIFY(mods->automaticMergeWarning(QStringLiteral("sea-charts")).isEmpty());
}

// Fetches each picture the catalog names and decodes it, so a wrong name, a damaged file or a
// mismatched content type shows here.
void TestDemoServices::imagesDecode()
{
    const QJsonObject catalog = services->content().catalog();
    QSet<QByteArray> formats;
    int withoutIcon = 0;
    for (const QString &slug : catalog.keys()) {
        const QJsonObject entry = catalog.value(slug).toObject();
        QStringList names;
        for (const QJsonValue &image : entry.value(QStringLiteral("images")).toArray())
            names.append(image.toString());
        // The icon is optional; mods without one are counted, because the demo must contain at
        // least one such case.
        if (entry.contains(QStringLiteral("icon")))
            names.append(entry.value(QStringLiteral("icon")).toString());
        else
            ++withoutIcon;
        for (const QString &name : names) {
            const Answer answer = get(QStringLiteral("/mods/images/") + name);
            QCOMPARE(answer.status, 200);
            QBuffer buffer;
            buffer.setData(answer.body);
            QImageReader reader(&buffer);
            // Detected from the bytes, as the buffer has no file name to go by. It has to be asked
            // before read(), since the reader may report no format once the image has been
            // consumed.
            const QByteArray format = reader.format();
            const QImage image = reader.read();
            QVERIFY2(!image.isNull(), qPrintable(name + ": " + reader.errorString()));
            formats.insert(format);
            QCOMPARE(answer.contentType, QByteArray("image/") + format);
            // Within what the mod card accepts.
            QVERIFY(image.width() <= 8192 && image.height() <= 8192);
            // The limit is 2 MiB, or 2097152 bytes, of encoded data; the line above limits the
            // decoded sides.
            QVERIFY(answer.body.size() <= 2 * 1024 * 1024);
        }
    }
    // The demo must exercise all three formats; Qt reads WebP through an image plugin, so without
    // it the decoding above fails.
    QVERIFY(formats.contains("png"));
    QVERIFY(formats.contains("jpeg"));
    QVERIFY(formats.contains("webp"));
    QVERIFY(withoutIcon >= 1);
}

// Reads the comments of one mod across both pages and checks that the totals, the nesting and the
// catalog's counter describe the same comments. The pages divide top-level threads; replies travel
// with their thread.
void TestDemoServices::commentPages()
{
    const QJsonObject catalog = services->content().catalog();
    const QString charts = QStringLiteral("sea-charts");
    const Answer first =
        get(QStringLiteral("/mods/api/comments/%1?page=1").arg(charts), {{"Accept", "application/json"}});
    const Answer second = get(QStringLiteral("/mods/api/comments/%1?page=2").arg(charts));
    QCOMPARE(first.status, 200);
    QCOMPARE(second.status, 200);
    const QJsonArray firstThreads = first.object().value(QStringLiteral("comments")).toArray();
    const QJsonArray secondThreads = second.object().value(QStringLiteral("comments")).toArray();
    QCOMPARE(first.object().value(QStringLiteral("pages")).toInt(), 2);
    QCOMPARE(firstThreads.size(), DemoContent::kThreadsPerPage);
    QVERIFY(!secondThreads.isEmpty());
    // total_threads counts top-level threads over both pages, whereas total_comments further down
    // includes the replies.
    QCOMPARE(first.object().value(QStringLiteral("total_threads")).toInt(),
             firstThreads.size() + secondThreads.size());

    QList<QJsonObject> all;
    collectComments(firstThreads, &all);
    collectComments(secondThreads, &all);
    QCOMPARE(first.object().value(QStringLiteral("total_comments")).toInt(), all.size());
    QCOMPARE(catalog.value(charts).toObject().value(QStringLiteral("comment_count")).toInt(), all.size());
    // The first page must hold a chain six levels deep: a comment and five replies, one under
    // another.
    QCOMPARE(depthOf(firstThreads), 6);
    QSet<int> ids;
    bool markup = false;
    bool edited = false;
    for (const QJsonObject &comment : all) {
        ids.insert(comment.value(QStringLiteral("id")).toInt());
        QVERIFY(!comment.value(QStringLiteral("username")).toString().isEmpty());
        QVERIFY(QDateTime::fromString(comment.value(QStringLiteral("created_at")).toString(), Qt::ISODate)
                    .isValid());
        // At least one body must contain literal markup, and at least one comment an edit time;
        // the flags stay set once found.
        markup = markup || comment.value(QStringLiteral("body")).toString().contains(QStringLiteral("<b>"));
        edited = edited || !comment.value(QStringLiteral("updated_at")).toString().isEmpty();
    }
    // Ids must be unique across pages and levels. A missing id reads as 0, so two of them would
    // collide here too.
    QCOMPARE(ids.size(), all.size());
    QVERIFY(markup);
    QVERIFY(edited);

    // Past the last page: no threads; a mod without comments: one empty page.
    const Answer third = get(QStringLiteral("/mods/api/comments/%1?page=3").arg(charts));
    QCOMPARE(third.status, 200);
    QVERIFY(third.object().value(QStringLiteral("comments")).toArray().isEmpty());
    const Answer none = get(QStringLiteral("/mods/api/comments/ghost-fleet?page=1"));
    QCOMPARE(none.status, 200);
    // Checked apart from the count, because toArray() turns a missing field into an empty array as
    // well.
    QVERIFY(none.object().value(QStringLiteral("comments")).isArray());
    QCOMPARE(none.object().value(QStringLiteral("total_comments")).toInt(), 0);
    QCOMPARE(catalog.value(QStringLiteral("ghost-fleet"))
                 .toObject()
                 .value(QStringLiteral("comment_count"))
                 .toInt(),
             0);
}

// Compares three answers about the same mod: the archive must match the hash and size in the
// catalog, and the file list must match the manifest.
void TestDemoServices::fileListsMatchTheArchives()
{
    const QJsonObject catalog = services->content().catalog();
    for (const QString &slug : catalog.keys()) {
        const QJsonObject entry = catalog.value(slug).toObject();
        const Answer manifest =
            get(QStringLiteral("/mods/manifest/") + entry.value(QStringLiteral("manifest")).toString());
        const Answer archive =
            get(QStringLiteral("/mods/download/") + entry.value(QStringLiteral("filename")).toString());
        const Answer files = get(QStringLiteral("/mods/api/files/") + slug);
        QCOMPARE(manifest.status, 200);
        QCOMPARE(archive.status, 200);
        QCOMPARE(files.status, 200);
        // Hashes the bytes as downloaded, so this covers the transfer as well as the catalog's
        // value.
        QCOMPARE(QString::fromLatin1(Digest::hexOf(Digest::Sha256, archive.body)),
                 entry.value(QStringLiteral("hash")).toString());
        QCOMPARE(archive.body.size(), entry.value(QStringLiteral("size")).toInt());

        const QJsonArray records = manifest.object().value(QStringLiteral("files")).toArray();
        const QJsonArray listed = files.object().value(QStringLiteral("files")).toArray();
        QCOMPARE(listed.size(), records.size());
        // Compared by index: the file list must name the files in the manifest's order, not merely
        // the same set.
        for (int i = 0; i < records.size(); ++i) {
            const QJsonObject record = records.at(i).toObject();
            const QJsonObject item = listed.at(i).toObject();
            QCOMPARE(item.value(QStringLiteral("path")), record.value(QStringLiteral("path")));
            QCOMPARE(item.value(QStringLiteral("size")), record.value(QStringLiteral("size")));
            QVERIFY(!item.value(QStringLiteral("modified_at")).toString().isEmpty());
        }
    }
}

void TestDemoServices::compatibilityAnswerIsEmpty()
{
    // The slug parameter appears twice in one query, once for each mod of the pair.
    const Answer answer =
        get(QStringLiteral("/mods/api/compatibility?slug=heavy-frigates&slug=swift-sloops"));
    QCOMPARE(answer.status, 200);
    // The whole object is compared, so a missing "patches" field or an additional one fails too.
    QCOMPARE(answer.object(), (QJsonObject {{QStringLiteral("patches"), QJsonArray()}}));
}

// The page a mod links to must be HTML and contain the mod's name.
void TestDemoServices::webPagesNameTheMod()
{
    const Answer page = get(QStringLiteral("/mods/detail/trade-winds"));
    QCOMPARE(page.status, 200);
    QVERIFY(page.contentType.startsWith("text/html"));
    QVERIFY(page.body.contains("Trade winds"));
}

// Rows hold the method and the raw target. Several spell the same idea differently, because a
// check may look before or after percent decoding: %2E is a dot, %2F a slash, %5C a backslash and
// %00 a null character. The local `get` is the method's name and hides the member function of that
// name.
void TestDemoServices::badRequestsGetNotFound_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    const QByteArray get = "GET";
    QTest::newRow("root") << get << QByteArray("/");
    QTest::newRow("unknown api") << get << QByteArray("/mods/api/catalogue");
    QTest::newRow("no name") << get << QByteArray("/mods/images/");
    QTest::newRow("missing image") << get << QByteArray("/mods/images/missing.png");
    QTest::newRow("dot segments") << get << QByteArray("/mods/images/../../etc/passwd");
    QTest::newRow("encoded dot segments") << get << QByteArray("/mods/images/..%2F..%2Fetc%2Fpasswd");
    QTest::newRow("encoded dots") << get << QByteArray("/mods/download/%2E%2E");
    QTest::newRow("dots in a name") << get << QByteArray("/mods/download/sea-charts..zip");
    QTest::newRow("folder part") << get << QByteArray("/mods/manifest/sea-charts/../x.json");
    // Decodes to "sub/sea-charts-icon.png", so an escaped separator must not pass as part of a
    // plain file name.
    QTest::newRow("encoded slash") << get << QByteArray("/mods/images/sub%2Fsea-charts-icon.png");
    QTest::newRow("backslash") << get << QByteArray("/mods/images/..%5Csea-charts-icon.png");
    QTest::newRow("control character") << get << QByteArray("/mods/api/files/sea-charts%00");
    QTest::newRow("detail of no mod") << get << QByteArray("/mods/api/detail/unknown?lang=en");
    QTest::newRow("detail with dots") << get << QByteArray("/mods/api/detail/..?lang=en");
    QTest::newRow("detail in another language") << get << QByteArray("/mods/api/detail/sea-charts?lang=de");
    QTest::newRow("comments of no mod") << get << QByteArray("/mods/api/comments/unknown?page=1");
    // Pages are numbered from 1. A number past the last page is answered with 200, as
    // commentPages() checks, but 0 is a bad request.
    QTest::newRow("comment page 0") << get << QByteArray("/mods/api/comments/sea-charts?page=0");
    QTest::newRow("comment page not a number") << get << QByteArray("/mods/api/comments/sea-charts?page=x");
    QTest::newRow("update path beside the service") << get << QByteArray("/zel/changelog");
    // The path exists for GET, so the method alone causes the 404.
    QTest::newRow("POST") << QByteArray("POST") << QByteArray("/mods/api/catalog");
    QTest::newRow("patch of no entry") << get << QByteArray("/zel/download_fix/99");
    QTest::newRow("no key") << get << QByteArray("/zel/download_fix/");
    QTest::newRow("dots") << get << QByteArray("/zel/download_fix/..");
    QTest::newRow("encoded dots") << get << QByteArray("/zel/download_fix/..%2F6");
    QTest::newRow("folder part") << get << QByteArray("/zel/download_fix/6/../6");
    // Patches are addressed by the release's number, not by the name of the archive.
    QTest::newRow("patch by its file name") << get << QByteArray("/zel/download_fix/patch_1.0.0.6.zip");
    // No launcher archive: the running launcher is the newest.
    QTest::newRow("launcher archive") << get << QByteArray("/zel/download_launcher/4");
    QTest::newRow("POST to the update service") << QByteArray("POST") << QByteArray("/zel/fixcljson");
}

// Sends the row through rawGet(), since a client library could resolve ".." before the service saw
// it. The fixed body shows that nothing about the requested path is given back.
void TestDemoServices::badRequestsGetNotFound()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    const Answer answer = rawGet(services->port(), target, method);
    QCOMPARE(answer.status, 404);
    QCOMPARE(answer.body, QByteArray("not found\n"));
}

// Starts the service as its own program and reads what a script would: the port file, two
// environment lines on standard output and the request log on standard error.
void TestDemoServices::commandReportsWhereItListens()
{
    const QString portFile = temporary->filePath(QStringLiteral("port"));
    QProcess command;
    command.start(QStringLiteral(ZEL_DEMO_SERVICES), {QStringLiteral("--port-file"), portFile});
    QVERIFY(waitUntil([&] { return QFileInfo::exists(portFile); }, 60000));
    QFile file(portFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    bool number = false;
    // The flag tells a file without a number from a real value; toUInt() gives 0 in that case.
    const quint16 port = quint16(file.readAll().trimmed().toUInt(&number));
    QVERIFY(number && port > 0);
    QVERIFY(waitUntil([&] { return command.canReadLine(); }, 10000));
    // The order of the two lines is part of the contract: first the catalog address, then the
    // updater address.
    QCOMPARE(command.readLine().trimmed(),
             QStringLiteral("ZEL_MODS_CATALOG_URL=http://127.0.0.1:%1/mods/api/catalog").arg(port).toUtf8());
    QVERIFY(waitUntil([&] { return command.canReadLine(); }, 10000));
    QCOMPARE(command.readLine().trimmed(),
             QStringLiteral("ZEL_TEST_UPDATER_URL=http://127.0.0.1:%1").arg(port).toUtf8());
    // The program builds its own content, so a match with the content built here shows that both
    // come out the same.
    QCOMPARE(rawGet(port, "/zel/gamecljsonnum").body, QByteArray::number(content.gameReleases().last().key));

    const Answer catalog = rawGet(port, "/mods/api/catalog");
    QCOMPARE(catalog.status, 200);
    QCOMPARE(catalog.object().keys(), services->content().catalog().keys());
    QCOMPARE(rawGet(port, "/mods/images/..%2Fport").status, 404);
    // Each request is logged, with its status.
    QByteArray log;
    // Standard error arrives in pieces and reading removes them, so the log is collected across
    // the calls and searched as a whole.
    QVERIFY(waitUntil(
        [&] {
            log += command.readAllStandardError();
            return log.contains("GET /mods/api/catalog 200\n")
                && log.contains("GET /mods/images/..%2Fport 404\n");
        },
        10000));

    command.terminate();
    QVERIFY(command.waitForFinished(10000));
}

// Checks the release data itself, without a request: order, texts and versions first, then what
// the patch archives contain.
void TestDemoServices::changeLogsOfTheUpdateService()
{
    const QList<DemoRelease> &game = content.gameReleases();
    const QList<DemoRelease> &launcher = content.launcherReleases();
    QVERIFY(!game.isEmpty());
    QVERIFY(!launcher.isEmpty());
    for (const QList<DemoRelease> *log : {&game, &launcher}) {
        // Starting at 0 requires the first key to be positive and the following ones to rise
        // strictly, without duplicates.
        int previous = 0;
        for (const DemoRelease &entry : *log) {
            QVERIFY(entry.key > previous);
            previous = entry.key;
            QVERIFY(!entry.text.isEmpty());
            // An English text of its own: the launcher translates nothing.
            QVERIFY(!entry.textEn.isEmpty());
            QVERIFY(entry.textEn != entry.text);
            QCOMPARE(versionParts(entry.version).size(), 4);
        }
    }
    // No self-update: the newest launcher entry is the running launcher.
    QCOMPARE(launcher.last().version, DemoContent::kLauncherVersion);
    QCOMPARE(launcher.last().date, DemoContent::kLauncherDate);
    // The newest release must be ahead of the sample game and the one before it equal to the game,
    // which leaves exactly one patch to offer. This needs at least two game releases.
    QCOMPARE(gameStatusText(gameVersionStatus(game.last().version, SampleGame::kVersion)),
             QStringLiteral("future"));
    QCOMPARE(gameStatusText(gameVersionStatus(game.at(game.size() - 2).version, SampleGame::kVersion)),
             QStringLiteral("current"));

    // Every patch brings the version header of its own version; the newest one also changes
    // the script that a demo mod changes.
    QString modWithScript;
    // Looks through the mods' manifests for the script that the newest patch also changes, which
    // creates a conflict between patch and mod.
    for (const QString &slug : content.catalog().keys()) {
        const QJsonObject entry = content.catalog().value(slug).toObject();
        const DemoResource *manifest =
            content.find(DemoContent::Manifest, entry.value(QStringLiteral("manifest")).toString());
        QVERIFY(manifest);
        for (const QJsonValue &file :
             QJsonDocument::fromJson(manifest->body).object().value("files").toArray()) {
            if (file.toObject().value(QStringLiteral("path")).toString() == SampleGame::kPatchedScript)
                modWithScript = slug;
        }
    }
    QCOMPARE(modWithScript, QStringLiteral("trade-winds"));
    for (const DemoRelease &entry : game) {
        QVERIFY(entry.archiveName.endsWith(QLatin1String(".zip")));
        const QString path = temporary->filePath(entry.archiveName);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(entry.archive) == entry.archive.size());
        // Closed before the reader opens the path, so that buffered bytes are on disk.
        file.close();
        ArchiveReader reader;
        QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
        QMap<QString, QByteArray> files;
        for (qint64 i = 0; i < reader.count(); ++i) {
            QByteArray bytes;
            // The reader delivers an entry in chunks; returning true asks for the next one.
            QVERIFY(reader.read(i, [&](const char *data, qint64 length) {
                bytes.append(data, int(length));
                return true;
            }));
            files.insert(reader.entry(i).name, bytes);
        }
        const QString header = temporary->filePath(QStringLiteral("header.h"));
        QFile headerFile(header);
        // CustomSettings reads from a path, so the header is written out. The same file serves
        // each release, hence the truncation.
        QVERIFY(headerFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        headerFile.write(files.value(QStringLiteral("Program/_mod_on_off.h")));
        headerFile.close();
        QStringList parts;
        // The four numbers are joined with dots and compared as parts with the release's version.
        // If the header is missing from the archive, they cannot match.
        for (const char *key : {"VERSION_MAJOR", "VERSION_MINOR", "VERSION_PATH", "VERSION_FIX"})
            parts.append(CustomSettings::getParamsValue(header, QLatin1String(key), true,
                                                        CustomSettings::VerbatimValue));
        QCOMPARE(versionParts(parts.join(QLatin1Char('.'))), versionParts(entry.version));
        // Tests both directions: the newest patch must contain the script, and the older ones must
        // not.
        QCOMPARE(files.contains(SampleGame::kPatchedScript), entry.key == game.last().key);
    }
}

// Points a real Updater at the demo service and fetches both change logs through the addresses it
// gives out, so its URLs, number parsing and body checks are used as in the launcher.
void TestDemoServices::updateServiceThroughTheUpdater()
{
    // The launcher takes the demo's address as its loopback test server, and sends every
    // request there.
    qputenv("ZEL_TEST_UPDATER_URL", services->updaterUrl().toEncoded());
    Updater updater(game);
    // Removed straight after construction, so later tests and child programs do not inherit it.
    // The URLs are read afterwards, so the updater must have kept the address by then.
    qunsetenv("ZEL_TEST_UPDATER_URL");
    QList<QUrl> urls;
    for (int id = UpdateService::kFirstRequest; id <= UpdateService::kLastRequest; ++id)
        urls.append(updater.requestUrls(id));
    // The request ids form a continuous range, and together they must give six URLs; a further
    // request has to be added to this count.
    QCOMPARE(urls.size(), 6);
    for (const QUrl &url : urls) {
        QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(url.port(), int(services->port()));
    }

    // The numbers and the change logs, fetched as the updater fetches them.
    FileDownloader downloader {QUrl()};
    // Fetches one request with the shared downloader. The spies are made anew for each call and so
    // see this download alone; an error or a timeout gives an empty array.
    const auto fetch = [&](int id) {
        QSignalSpy done(&downloader, &FileDownloader::downloaded);
        QSignalSpy failed(&downloader, &FileDownloader::errorOccurred);
        downloader.setDownloadUrl(updater.requestUrls(id).value(0));
        downloader.downloadUrl();
        if (!waitUntil([&] { return done.count() + failed.count() > 0; }, 20000) || failed.count() > 0)
            return QByteArray();
        return downloader.downloadedData();
    };
    // Pairs each number request with its document and the releases both must describe. The lists
    // are held by reference, which works because `content` outlives the loop.
    const struct
    {
        int number;
        int document;
        const QList<DemoRelease> &releases;
    } logs[] = {
        {UpdateService::GameNumber, UpdateService::GameChangeLog, content.gameReleases()},
        {UpdateService::LauncherNumber, UpdateService::LauncherChangeLog, content.launcherReleases()}};
    for (const auto &log : logs) {
        const QByteArray number = fetch(log.number);
        QVERIFY(!UpdateService::isRejectedBody(number));
        // The number on its own is the key of the newest release, which is how a change can be
        // noticed without fetching the document.
        QCOMPARE(UpdateService::changeLogNumber(number), log.releases.last().key);

        const QByteArray body = fetch(log.document);
        QVERIFY(!UpdateService::isRejectedBody(body));
        const QJsonObject document = QJsonDocument::fromJson(body).object();
        QCOMPARE(document.size(), log.releases.size());
        for (const DemoRelease &release : log.releases) {
            // Entries are stored under their key as decimal text. A missing entry gives an empty
            // object, and the comparisons below then fail.
            const QJsonObject entry = document.value(QString::number(release.key)).toObject();
            const QJsonObject version = entry.value(QStringLiteral("version")).toObject();
            const QVector<int> parts = versionParts(release.version);
            QCOMPARE(version.value(QStringLiteral("major")).toInt(), parts.at(0));
            QCOMPARE(version.value(QStringLiteral("minor")).toInt(), parts.at(1));
            QCOMPARE(version.value(QStringLiteral("path")).toInt(), parts.at(2));
            QCOMPARE(version.value(QStringLiteral("fix")).toInt(), parts.at(3));
            // The display text may hold more than the version, so it is searched and not compared.
            QVERIFY(version.value(QStringLiteral("version_str")).toString().contains(release.version));
            QCOMPARE(entry.value(QStringLiteral("date")).toString(), release.date);
            QCOMPARE(entry.value(QStringLiteral("text")).toString(), release.text);
            QCOMPARE(entry.value(QStringLiteral("text_en")).toString(), release.textEn);
            // Checked for its type, because toBool() would read a missing field as false.
            QVERIFY(entry.value(QStringLiteral("new_game")).isBool());
            QCOMPARE(entry.value(QStringLiteral("break_down")).toBool(), release.breakDown);
            QCOMPARE(entry.value(QStringLiteral("archive_name")).toString(), release.archiveName);
        }
    }
}

// Downloads each patch to a file as the updater does and compares the headers and the bytes with
// the release.
void TestDemoServices::updateServiceArchives()
{
    for (const DemoRelease &release : content.gameReleases()) {
        // The path for archives ends where the release's key is to be appended.
        FileDownloader downloader(UpdateService::requestUrl(
            services->updaterUrl(),
            UpdateService::requestPath(UpdateService::FixArchive) + QString::number(release.key)));
        QMap<QByteArray, QByteArray> headers;
        bool done = false;
        connect(&downloader, &FileDownloader::fileDownloadedWithHeaders, this,
                [&](const QString &, const QMap<QByteArray, QByteArray> &received) {
                    // Kept beyond the signal, because the headers are compared after the wait has
                    // ended.
                    headers = received;
                    done = true;
                });
        QSignalSpy failed(&downloader, &FileDownloader::errorOccurred);
        const QString path = temporary->filePath(QStringLiteral("fix_%1.zip").arg(release.key));
        downloader.downloadToFile(path);
        // Stops at success or failure, so a failed download is reported by the next line at once
        // and not after the timeout.
        QVERIFY(waitUntil([&] { return done || failed.count() > 0; }, 20000));
        QCOMPARE(failed.count(), 0);
        // The expected checksum is computed from the file just received, so it covers both the
        // header and the transfer.
        QCOMPARE(UpdateService::headerValue(headers, "X-File-Checksum"), Updater::fileChecksum(path).toHex());
        QCOMPARE(UpdateService::headerValue(headers, "X-File-Name"), release.archiveName.toUtf8());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), release.archive);
    }
}

// Runs with a plain core application, so no display is needed; decoding pictures into QImage works
// without one.
QTEST_GUILESS_MAIN(TestDemoServices)
#include "tst_demoservices.moc"
