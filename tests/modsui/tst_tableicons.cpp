/*
 * Checks the icons of the mods table: how a picture is fitted and badged, how it is fetched over
 * HTTP, which replies are refused and how often a file is asked for. The first two tests look at
 * drawn pixels alone; the others build a window of their own against a local test server. Those
 * set up the catalog, the replies and any time limit, call start(), let events run until the
 * requests have ended, then read the window's picture cache and the pixels of a row. Refused or
 * missing pictures are recognised by the row still equalling the placeholder, drawn here through
 * the same tableIcon() call.
 */
#include "modsui/tableicons.h"

#include "modsui/modservicerequest.h"
#include "tests/support/modswindowfixture.h"
#include "tests/support/pixels.h"
#include "tests/support/processmemory.h"
#include "tests/support/shorttimings.h"

#include <QBuffer>
#include <QHeaderView>
#include <QImageReader>
#include <QTableWidget>
#include <QtTest>

#include <algorithm>

using Peer = ModsWindowTestPeer;

namespace {

// Has to match the role under which the window stores the slug on the items of column 1; rowIcon()
// finds rows by it.
constexpr int kSlugRole = Qt::UserRole;
constexpr QRgb kRed = 0xffff0000;
const QByteArray kImages = QByteArrayLiteral("/mods/images/");

// Returns an empty array when Qt has no plugin that can write the format, since save() then leaves
// the buffer untouched. webpIcon() relies on this to tell a missing plugin from a failed test.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage filled(int width, int height, QRgb color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

QJsonObject modWithIcon(const QString &icon)
{
    // An empty icon leaves the key out altogether, so the entry looks like that of a mod without a
    // picture.
    QJsonObject entry {
        {"name", "Ship pack"}, {"version", "1.0"}, {"game_version", "1.5"}, {"date_added", "2026-01-01"}};
    if (!icon.isEmpty())
        entry.insert("icon", icon);
    return entry;
}

// QIcon hands out a pixmap no larger than asked for and does not enlarge or pad it, so a 52 x 26
// picture without a badge comes back as 52 x 26. The common pixel format lets whole images be
// compared with each other.
QImage imageOf(const QIcon &icon)
{
    return icon.pixmap(TableIcons::kSide, TableIcons::kSide).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Looks the row up by slug instead of by position, so it still finds the mod after sorting. The
// icon sits in column 0, the slug in column 1. An unknown slug gives a null image, which differs
// from every placeholder and so fails a comparison.
QImage rowIcon(const QTableWidget *table, const QString &slug)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 1)->data(kSlugRole).toString() == slug)
            return imageOf(table->item(row, 0)->data(Qt::DecorationRole).value<QIcon>());
    }
    return QImage();
}

// The expected icon goes through tableIcon() just as the tested one would, so it can be compared
// exactly, badge included. That says nothing about whether the drawing itself is right;
// placeholderPicture() and badgeOverPicture() check that against fixed points.
QImage placeholderIcon(bool installed)
{
    return imageOf(tableIcon(TableIcons::placeholder(), installed));
}

// The window with one catalog mod "a" whose icon is served as given; installed when asked.
class IconWorld : public ModsWindowFixture
{
public:
    // Fills the cached catalog before the window starts, so the table can have its row for "a" at
    // once, without waiting for a catalog answer.
    IconWorld(const QString &icon, bool installed = false)
    {
        service.catalog.insert("a", modWithIcon(icon));
        cacheCatalog();
        if (installed)
            recordInstalled({{"a", QJsonObject {{"version", "1.0"}, {"game_version", "1.5"}}}});
    }

    QTableWidget *table() const { return widget<QTableWidget>("modsTable"); }
    QHash<QString, QPixmap> &cache() { return Peer::iconCache(*window); }
    // Counts by path prefix, so catalog and detail requests to the same server are left out.
    int iconRequests() const
    {
        int count = 0;
        for (const HttpTestRequest &request : service.server.requests())
            count += request.path.startsWith(kImages);
        return count;
    }
    // Every icon request the window started has ended.
    bool waitForIconRequests(int count)
    {
        // Both conditions are needed: the count is reached as soon as the server has the request,
        // before the window has dealt with the reply, while an empty list of requests could also
        // mean that none was begun. More requests than asked for pass too, so tests that care
        // about the exact number compare iconRequests() afterwards.
        return waitUntil([this, count] {
            return iconRequests() >= count && window->findChildren<ModServiceRequest *>().isEmpty();
        });
    }
};

} // namespace

// Qt Test runs the private slots in turn. The two ending in _data are not tests themselves: they
// supply the rows for the slot of the same name, which is run once per row.
class TestTableIcons : public QObject
{
    Q_OBJECT

private slots:
    void placeholderPicture();
    void badgeOverPicture();
    void requestTarget();
    void iconShownInItsRow();
    void bodyCap_data();
    void bodyCap();
    void failedReplies_data();
    void failedReplies();
    void hugeDeclaredSizeNotDecoded();
    void stalledServerCutOff();
    void replyForReplacedIconOnlyCached();
    void webpIcon();
    void localModWithoutIcon();
    void iconsAskedOnceAFewAtATime();
};

void TestTableIcons::placeholderPicture()
{
    const QImage picture = TableIcons::placeholder().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(picture.size(), QSize(52, 52));
    const QList<QPair<QPoint, QRgb>> expected = {
        {{1, 1}, 0x00000000}, // outside the disc
        {{50, 50}, 0x00000000},
        {{26, 45}, kOpaque | MarineUi::Palette::badgeDisc}, // on the disc below the box
        {{20, 26}, kOpaque | MarineUi::Palette::iconGlyph}, // the box's middle line
        {{26, 31}, kOpaque | MarineUi::Palette::iconGlyph}, // its upright stroke
        {{26, 16}, kOpaque | MarineUi::Palette::accent}, // the upper of the two lines above
        {{26, 2}, kOpaque | MarineUi::Palette::accent}, // the rim at the top
    };
    // The tolerance of 40 leaves room for blended edges, while the message gives the point and the
    // colour found.
    for (const auto &point : expected)
        QVERIFY2(near(picture.pixel(point.first), point.second, 40),
                 qPrintable(QStringLiteral("(%1, %2): %3")
                                .arg(point.first.x())
                                .arg(point.first.y())
                                .arg(describe(picture.pixel(point.first)))));
}

// Not installed: the picture as it is. Installed: fitted into the square under the badge.
void TestTableIcons::badgeOverPicture()
{
    // Already 52 wide, so without a badge it must come back pixel for pixel, still 26 high and not
    // padded to a square.
    const QPixmap wide = QPixmap::fromImage(filled(52, 26, kRed));
    QCOMPARE(imageOf(tableIcon(wide, false)), wide.toImage().convertToFormat(QImage::Format_ARGB32));

    // 300 x 150 shrinks to 52 x 26 and is centred in the square, leaving 13 clear rows above and
    // below. Red therefore covers rows 13 to 38: y = 14 and 37 lie just inside, y = 5 and 40
    // outside.
    const QImage badged = imageOf(tableIcon(QPixmap::fromImage(filled(300, 150, kRed)), true));
    QCOMPARE(badged.size(), QSize(52, 52));
    QVERIFY2(qAlpha(badged.pixel(5, 5)) == 0, qPrintable(describe(badged.pixel(5, 5))));
    QVERIFY(near(badged.pixel(5, 14), kRed));
    QVERIFY(near(badged.pixel(5, 20), kRed));
    QVERIFY(near(badged.pixel(5, 37), kRed));
    QVERIFY2(qAlpha(badged.pixel(5, 40)) == 0, qPrintable(describe(badged.pixel(5, 40))));
    // Two points of the badge in the lower right: its ground and the white mark on it. The mark
    // gets a wider tolerance, as a thin shape blends with what is around it.
    QVERIFY2(near(badged.pixel(44, 34), kOpaque | MarineUi::Palette::installedBadge),
             qPrintable(describe(badged.pixel(44, 34))));
    QVERIFY2(near(badged.pixel(40, 44), kOpaque | MarineUi::Palette::white, 60),
             qPrintable(describe(badged.pixel(40, 44))));
}

// One path segment on the catalog's host and port, without the catalog's query.
void TestTableIcons::requestTarget()
{
    // The space and the slash are there to be escaped. Left as it is, the slash would split the
    // name into two path segments; the request must carry it as %2F.
    IconWorld world(QStringLiteral("my icon/1.png"));
    world.catalogUrl = world.service.server.url(QStringLiteral("/mods/api/catalog?channel=beta&lang=ru"));
    // The constructor cached the catalog before catalogUrl was changed, so it is cached again
    // under the new address.
    world.cacheCatalog();
    world.start();
    QVERIFY(world.waitForIconRequests(1));
    QList<HttpTestRequest> requests = world.service.server.requests();
    // Beside it only the detail request of the side panel.
    requests.erase(std::remove_if(requests.begin(), requests.end(),
                                  [](const HttpTestRequest &request) {
                                      return request.path.startsWith("/mods/api/detail/");
                                  }),
                   requests.end());
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).method, QByteArray("GET"));
    QCOMPARE(requests.at(0).target, QByteArray("/mods/images/my%20icon%2F1.png"));
}

// A wide picture fills the width of its square; the badge of an installed mod lies over it.
void TestTableIcons::iconShownInItsRow()
{
    IconWorld world(QStringLiteral("red.png"), true);
    world.service.server.route(kImages + "red.png",
                               HttpTestReply::ok(encoded(filled(300, 150, kRed), "PNG"), "image/png"));
    world.start();
    // Read straight after start(), before events are processed: the row shows the badged
    // placeholder while its picture is on the way.
    QVERIFY(rowIcon(world.table(), "a") == placeholderIcon(true));
    QVERIFY(world.waitForIconRequests(1));

    // The cache keeps the picture scaled to the width of 52 but not squared, so 300 x 150 is
    // stored as 52 x 26. The square and the badge belong to the row's icon, which is why the row
    // below has clear pixels at the top.
    QCOMPARE(world.cache().value("red.png").size(), QSize(52, 26));
    const QImage shown = rowIcon(world.table(), "a");
    QVERIFY2(qAlpha(shown.pixel(5, 5)) == 0, qPrintable(describe(shown.pixel(5, 5))));
    QVERIFY2(near(shown.pixel(5, 20), kRed), qPrintable(describe(shown.pixel(5, 20))));
    QVERIFY2(near(shown.pixel(44, 34), kOpaque | MarineUi::Palette::installedBadge),
             qPrintable(describe(shown.pixel(44, 34))));

    // A rebuild takes it from the cache and asks nothing more.
    Peer::populateTable(*world.window);
    QCOMPARE(rowIcon(world.table(), "a"), shown);
    QCOMPARE(world.iconRequests(), 1);
}

void TestTableIcons::bodyCap_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("shown");

    // 2 x 1024 x 1024 = 2097152 bytes is the last size accepted; the second row lies one past it.
    QTest::newRow("exactly 2 MiB") << 2097152 << true;
    QTest::newRow("one byte more") << 2097153 << false;
}

// A PNG padded after its end to the size: shown up to the cap, past it not asked again by a
// rebuild, only by the next Refresh.
void TestTableIcons::bodyCap()
{
    QFETCH(int, size);
    QFETCH(bool, shown);

    QByteArray body = encoded(filled(8, 8, kRed), "PNG");
    // PNG readers stop at the end chunk, so the zeros do not harm the picture. Both sizes hold the
    // same valid 8 x 8 image, and the length alone decides the outcome.
    body.append(QByteArray(size - body.size(), '\0'));
    QCOMPARE(body.size(), size);
    IconWorld world(QStringLiteral("big.png"));
    world.service.server.route(kImages + "big.png", HttpTestReply::ok(body, "image/png"));
    world.start();
    QVERIFY(world.waitForIconRequests(1));

    QCOMPARE(world.cache().contains("big.png"), shown);
    if (shown) {
        QVERIFY(near(rowIcon(world.table(), "a").pixel(26, 26), kRed));
        return;
    }
    QCOMPARE(rowIcon(world.table(), "a"), placeholderIcon(false));
    // The rebuild would start a request at once if the refused file counted as not yet asked for,
    // so the check needs no waiting. Only reload() clears the way for a second try, which the
    // server answers with the same oversized body.
    Peer::populateTable(*world.window);
    QVERIFY(world.window->findChildren<ModServiceRequest *>().isEmpty());
    world.window->reload();
    QVERIFY(world.waitForIconRequests(2));
    QCOMPARE(world.iconRequests(), 2);
    QVERIFY(!world.cache().contains("big.png"));
}

void TestTableIcons::failedReplies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    // The 404 and 500 rows carry a valid picture, so it has to be the status that gets them
    // refused.
    const QByteArray png = encoded(filled(8, 8, kRed), "PNG");
    QTest::newRow("not found") << 404 << png;
    QTest::newRow("server error") << 500 << png;
    QTest::newRow("not a picture") << 200 << QByteArray("<html>no icon</html>");
    QTest::newRow("empty") << 200 << QByteArray();
    // Half the bytes still hold an intact header with a readable size; the failure shows up only
    // when the pixels are decoded.
    QTest::newRow("truncated PNG") << 200 << png.left(png.size() / 2);
}

void TestTableIcons::failedReplies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    IconWorld world(QStringLiteral("icon.png"));
    world.service.server.route(kImages + "icon.png", HttpTestReply::withStatus(status, body));
    world.start();
    QVERIFY(world.waitForIconRequests(1));
    QVERIFY(world.cache().isEmpty());
    QCOMPARE(rowIcon(world.table(), "a"), placeholderIcon(false));
}

// A small PNG that declares 20,000 x 20,000 pixels: refused from its header. Decoded, it would
// take over a gigabyte once scaled.
void TestTableIcons::hugeDeclaredSizeNotDecoded()
{
    QByteArray body;
    {
        // One bit per pixel makes 2500 bytes a row, about 50 MB in all. The inner block frees that
        // before the memory measurements below begin.
        QImage blank(20000, 20000, QImage::Format_Mono);
        blank.fill(0);
        body = encoded(blank, "PNG");
    }
    // Keeps the body well under the 2 MiB cap, so that a refusal cannot come from its length. The
    // reader then confirms that the header really declares the huge size.
    QVERIFY2(body.size() < 1024 * 1024, qPrintable(QString::number(body.size())));
    QBuffer buffer(&body);
    QImageReader header(&buffer);
    QCOMPARE(header.size(), QSize(20000, 20000));

    IconWorld world(QStringLiteral("huge.png"));
    world.service.server.route(kImages + "huge.png", HttpTestReply::ok(body, "image/png"));
    // Order matters: the peak is reset and the current size read before start(), so that the
    // growth covers just the window's handling of the reply.
    const bool peakReset = ProcessMemory::resetPeak();
    const qint64 before = ProcessMemory::residentKiB();
    world.start();
    QVERIFY(world.waitForIconRequests(1));

    QVERIFY(world.cache().isEmpty());
    QCOMPARE(rowIcon(world.table(), "a"), placeholderIcon(false));
    // Without a reset the peak could still include the 50 MB bitmap made above, so the limit of
    // 200 MiB is checked only where resetting worked.
    if (peakReset) {
        const qint64 grown = ProcessMemory::peakResidentKiB() - before;
        QVERIFY2(grown < 200 * 1024, qPrintable(QStringLiteral("%1 KiB").arg(grown)));
    }
}

// A server that takes the request and never answers: cut off at the time limit.
void TestTableIcons::stalledServerCutOff()
{
    IconWorld world(QStringLiteral("slow.png"));
    HttpTestReply silent;
    silent.silent = true;
    world.service.server.route(kImages + "slow.png", silent);
    // Must be set before start(), so that the icon request runs under the 300 limit.
    world.requestTimings = ShortTimings::modWindowLimit(300);
    world.start();
    QVERIFY(world.waitForIconRequests(1));
    // The server notices a closed connection a little after the window has dropped its request,
    // hence a wait of its own.
    QVERIFY(waitUntil([&] { return world.service.server.openConnections() == 0; }));
    QVERIFY(world.cache().isEmpty());
    QCOMPARE(rowIcon(world.table(), "a"), placeholderIcon(false));
}

// The catalog names another icon for the mod before the first one arrives: the late picture
// goes into the cache only.
void TestTableIcons::replyForReplacedIconOnlyCached()
{
    IconWorld world(QStringLiteral("old.png"));
    HttpTestReply held = HttpTestReply::ok(encoded(filled(40, 40, kRed), "PNG"), "image/png");
    // Holds back the body until releaseHeld(), which leaves the request for old.png unfinished
    // while the catalog changes.
    held.holdBody = true;
    world.service.server.route(kImages + "old.png", held);
    world.service.server.route(kImages + "new.png", HttpTestReply::withStatus(404));
    world.start();
    QVERIFY(waitUntil([&] { return world.iconRequests() == 1; }));

    world.service.catalog.insert("a", modWithIcon(QStringLiteral("new.png")));
    world.window->reload();
    QVERIFY(world.waitForCatalogStatuses(1));
    // Until the catalog answer, other rebuilds may ask for the old icon again.
    QVERIFY(waitUntil([&] { return !world.service.server.requestsTo(kImages + "new.png").isEmpty(); }));
    // Released only once new.png has been asked for, which proves that the row already belongs to
    // the new name when the old picture arrives.
    world.service.server.releaseHeld();
    QVERIFY(world.waitForIconRequests(2));

    // 40 x 40 is enlarged to fill the square. The row stays on the placeholder because new.png is
    // answered with 404; a red row would mean that the late reply was matched by mod and not by
    // file.
    QCOMPARE(world.cache().value("old.png").size(), QSize(52, 52));
    QCOMPARE(rowIcon(world.table(), "a"), placeholderIcon(false));
}

void TestTableIcons::webpIcon()
{
    const QByteArray webp = encoded(filled(64, 32, kRed), "WEBP");
    QVERIFY2(!webp.isEmpty(), "no WebP image plugin");
    IconWorld world(QStringLiteral("icon.webp"));
    world.service.server.route(kImages + "icon.webp", HttpTestReply::ok(webp, "image/webp"));
    world.start();
    QVERIFY(world.waitForIconRequests(1));
    QCOMPARE(world.cache().value("icon.webp").size(), QSize(52, 26));
    const QImage shown = rowIcon(world.table(), "a");
    // Row 13 is the middle of the 26-high picture, as an icon without a badge is not padded to a
    // square. WebP may lose some colour in encoding, hence the tolerance of 24.
    QVERIFY2(near(shown.pixel(26, 13), kRed, 24), qPrintable(describe(shown.pixel(26, 13))));
}

void TestTableIcons::localModWithoutIcon()
{
    ModsWindowFixture world;
    world.service.catalog.insert("b", modWithIcon(QString()));
    world.cacheCatalog();
    world.recordInstalled({{"local_0123",
                            QJsonObject {{"source", "local"},
                                         {"version", "unknown"},
                                         {"game_version", "unknown"},
                                         {"name", "Mine"},
                                         {"author", "Me"},
                                         {"description", "Mine"}}}});
    world.start();
    QTableWidget *table = world.widget<QTableWidget>("modsTable");
    QCOMPARE(rowIcon(table, "local_0123"), placeholderIcon(true));
    QCOMPARE(rowIcon(table, "b"), placeholderIcon(false));
    QVERIFY(placeholderIcon(true) != placeholderIcon(false));
    // A count of zero could also mean that a request had not arrived yet; that the window holds no
    // request object rules this out.
    QCOMPARE(world.service.server.requestCount(), 0);
    QVERIFY(world.window->findChildren<ModServiceRequest *>().isEmpty());
}

// Many mods, some sharing one picture, some whose picture is missing: every file is asked for
// once however often the table is rebuilt, never more than a few at a time, and each answer
// reaches every row that shows the file, wherever sorting moved it. A Refresh asks again for
// the missing ones only.
void TestTableIcons::iconsAskedOnceAFewAtATime()
{
    int mostRunning = 0; // outlives the world, whose server reports to it
    ModsWindowFixture world;
    QStringList served;
    QJsonObject installed;
    for (int i = 0; i < 24; ++i) {
        // Slugs m00 to m23 fall into three groups: m00 to m13 have a picture each, m14 to m19
        // share one, m20 to m23 alternate between two missing files. That makes 14 + 1 + 2 = 17
        // files for 24 rows.
        const QString slug = QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0'));
        const QString icon = i < 14 ? QStringLiteral("own%1.png").arg(i)
            : i < 20                ? QStringLiteral("shared.png")
                                    : QStringLiteral("missing%1.png").arg(i % 2);
        QJsonObject entry = modWithIcon(icon);
        entry.insert("name", QStringLiteral("Mod %1").arg(23 - i));
        world.service.catalog.insert(slug, entry);
        // Every third mod is installed, which cuts across the groups: m15 and m18 show the shared
        // picture with a badge and m14 without, and m21 has a badge over the placeholder.
        if (i % 3 == 0)
            installed.insert(slug, WindowEntries::installedMod());
        if (!icon.startsWith("missing") && !served.contains(icon))
            served.append(icon);
    }
    HttpTestReply picture = HttpTestReply::ok(encoded(filled(40, 40, kRed), "PNG"), "image/png");
    // Held bodies keep the first requests open, so the number running stays put during the
    // rebuilds and the sorting below.
    picture.holdBody = true;
    for (const QString &icon : served)
        world.service.server.route(kImages + icon.toLatin1(), picture);
    HttpTestReply missing = HttpTestReply::withStatus(404);
    missing.holdBody = true;
    for (const char *icon : {"missing0.png", "missing1.png"})
        world.service.server.route(kImages + icon, missing);
    world.cacheCatalog();
    world.recordInstalled(installed);
    world.start();
    ModsWindow &window = *world.window;
    const auto running = [&window] { return window.findChildren<ModServiceRequest *>().size(); };
    // Starts from the present number, because the requests begun by start() came before the
    // connection made next.
    mostRunning = Peer::iconRequestsRunning(window);
    connect(&world.service.server, &HttpTestServer::requestReceived, &window,
            [&mostRunning, &window] { mostRunning = qMax(mostRunning, Peer::iconRequestsRunning(window)); });
    const auto iconRequests = [&world] {
        QMap<QString, int> counts;
        for (const HttpTestRequest &request : world.service.server.requests()) {
            if (request.path.startsWith(kImages))
                counts[QString::fromLatin1(request.path.mid(kImages.size()))] += 1;
        }
        return counts;
    };

    // With 17 files waiting, the limit is filled at once. The two rebuilds must neither go past it
    // nor ask again for files under way.
    QCOMPARE(running(), TableIcons::kRequestsAtOnce);
    Peer::populateTable(window);
    Peer::populateTable(window);
    QCOMPARE(running(), TableIcons::kRequestsAtOnce);
    // Sorted by name, backwards to the order of the rows as they were made.
    window.show();
    QHeaderView *header = world.widget<QTableWidget>("modsTable")->horizontalHeader();
    // Sorts while the replies are still held, so the rows have moved between request and answer.
    // The point lies 20 pixels into the section, clear of the edge where a press would resize the
    // column.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(1) + 20, 5));
    QCOMPARE(Peer::sortColumn(window), 1);

    // Each release ends the running requests and lets the next ones start, whose bodies are held
    // in turn, so it is repeated on every poll. The number of files is checked as well, since
    // running() alone could be 0 between two batches.
    QVERIFY(waitUntil([&] {
        world.service.server.releaseHeld();
        return running() == 0 && iconRequests().size() == served.size() + 2;
    }));
    QVERIFY2(mostRunning <= TableIcons::kRequestsAtOnce, qPrintable(QString::number(mostRunning)));
    const QMap<QString, int> once = iconRequests();
    for (auto it = once.cbegin(); it != once.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(it.key()));
    QTableWidget *table = world.widget<QTableWidget>("modsTable");
    for (auto it = world.service.catalog.begin(); it != world.service.catalog.end(); ++it) {
        const QString slug = it.key();
        const bool shown = !it.value().toObject().value("icon").toString().startsWith("missing");
        const QImage icon = rowIcon(table, slug);
        if (shown)
            QVERIFY2(near(icon.pixel(20, 20), kRed), qPrintable(slug));
        else
            QVERIFY2(icon == placeholderIcon(installed.contains(slug)), qPrintable(slug));
        // Compared both ways, so a badge on a mod that is not installed fails just like a missing
        // one.
        const bool badge = near(icon.pixel(44, 34), kOpaque | MarineUi::Palette::installedBadge);
        QVERIFY2(badge == installed.contains(slug), qPrintable(slug));
    }

    // Rebuilds ask for nothing more; a Refresh asks again for what did not come.
    Peer::populateTable(window);
    Peer::populateTable(window);
    QCOMPARE(running(), 0);
    window.reload();
    // Four rows show missing pictures, but they share two files, so two requests are enough.
    QCOMPARE(running(), 2);
    // The missing files are held again and need releasing. The catalog status is awaited too, so
    // that the counts below also cover what the Refresh asks for after its answer.
    QVERIFY(waitUntil([&] {
        world.service.server.releaseHeld();
        return running() == 0 && !world.catalogStatuses.isEmpty();
    }));
    const QMap<QString, int> counts = iconRequests();
    // The missing files come to two requests, one from the start and one from the Refresh;
    // pictures that arrived stay at one.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        QVERIFY2(it.value() == (it.key().startsWith("missing") ? 2 : 1), qPrintable(it.key()));
}

// Creates the QApplication that pixmaps and widgets need. The moc output is included below because
// the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestTableIcons)
#include "tst_tableicons.moc"
