// The mod card's pictures against the real engine and a mod service on 127.0.0.1 that serves
// pictures drawn here: which names are asked for, what is cached at what size, the gallery's
// controls and keys, the viewer, and every way a download can fail.

#include "modsui/moddetaildialog.h"
#include "modsui/modservicerequest.h"

#include "tests/support/imagebombs.h"
#include "tests/support/modcardfixture.h"
#include "tests/support/pixels.h"
#include "tests/support/processtime.h"
#include "tests/support/shorttimings.h"
#include "tests/support/timebounds.h"

#include <QBuffer>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QtTest>

#include <functional>

using Peer = ModDetailDialogTestPeer;

namespace {

const QString kSlug = QStringLiteral("ship-pack");
// Every picture route is this prefix plus a file name, and requestedImages() cuts the same prefix
// off again. It is a byte array because the server's paths are matched in their encoded form,
// where a blank is already %20.
const QByteArray kImages = QByteArrayLiteral("/mods/images/");
// The Russian waiting text, so a comparison with it holds just for a card shown with "ru".
// galleryWidgets() checks the English wording after setLanguage().
const QString kLoading = QStringLiteral("Загрузка изображения…");
// 12 * 1024 * 1024 bytes. A body of exactly this length must be cached (bodyAtTheCap), and one
// byte more must be dropped (two rows of failedDownload).
constexpr qint64 kCap = 12582912;

// Builds a catalogue entry whose images array keeps the order of the list. That order is the
// gallery's order, so the first name is picture 0 and counts as "1 / n".
QJsonObject modWithImages(const QStringList &images, const QString &icon = QString())
{
    QJsonObject entry {{"name", "Корабли"},
                       {"name_en", "Ship pack"},
                       {"version", "1.0"},
                       {"images", QJsonArray::fromStringList(images)}};
    // An entry without an icon has no "icon" key at all, rather than a key holding an empty name.
    if (!icon.isEmpty())
        entry.insert("icon", icon);
    return entry;
}

// A PNG of one colour; `size` bytes long at least when given, padded after its end, which
// every reader of the format ignores.
QByteArray png(const QSize &size, QColor color = QColor(0x3a7bd5), qint64 paddedTo = 0)
{
    // RGB32 carries no alpha, so pixels read back later are opaque and can be compared with
    // kOpaque joined to the colour.
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The default of 0 pads nothing. With kCap + 1 the body becomes exactly 12582913 bytes, yet it
    // still decodes as the small picture, so in those tests the length alone can get it refused.
    if (paddedTo > bytes.size())
        bytes.append(QByteArray(int(paddedTo - bytes.size()), '\0'));
    return bytes;
}

HttpTestReply pngReply(const QByteArray &body)
{
    return HttpTestReply::ok(body, "image/png");
}

// The names the service was asked for, in sorted order: several requests race to the server.
QStringList requestedImages(const ModCardFixture &world)
{
    QStringList names;
    // Repeats are kept, so a name asked for twice appears twice; failedDownload() and
    // eachNameOnce() count on that. Names come back as they were sent, so "a b.png" is listed as
    // "a%20b.png".
    for (const HttpTestRequest &request : world.service.server.requests()) {
        if (request.path.startsWith(kImages))
            names.append(QString::fromLatin1(request.path.mid(kImages.size())));
    }
    names.sort();
    return names;
}

// The card's picture requests still on their way. A request the card sent is either here or
// ended, and one that ended was seen by the service: with none here, requestedImages() is all
// the card ever asked for.
QList<ModServiceRequest *> imageRequestsInFlight(const ModDetailDialog &card)
{
    // Requests are found by object name among the card's descendants, so requests of the card
    // under another name are left out. anotherModDoesNotWait() searches without the name to cover
    // those as well.
    return card.findChildren<ModServiceRequest *>(QStringLiteral("modCardImageRequest"));
}

QPushButton *button(const ModCardFixture &world, const QString &name)
{
    return world.cardWidget<QPushButton>(name);
}

// The text has the form "2 / 4", counted from 1, while Peer::currentImage() counts from 0. It is
// empty when the mod has no pictures.
QString counter(const ModCardFixture &world)
{
    return world.cardWidget<QLabel>("modCardGalleryCounter")->text();
}

// Runs `inside` once the card's modal viewer is open, then closes it; true when it opened.
bool withViewer(ModDetailDialog &card, const std::function<void(QDialog *)> &inside,
                const std::function<void()> &open)
{
    // `open` is expected to block in the modal viewer's own event loop, so `inside` has to be run
    // from a timer that ticks within that loop. If `open` returns without running a loop, the
    // timer gets no tick and the result stays false, which is how tests prove that no viewer
    // appeared.
    bool opened = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The viewer is looked up afresh on each tick, and a tick that finds it missing or not yet
        // visible leaves the timer running for another try 10 ms later.
        auto *viewer = card.findChild<QDialog *>(QStringLiteral("modImageViewer"));
        if (!viewer || !viewer->isVisible())
            return;
        // Stopped before `inside` runs, because `inside` may turn the event loop itself
        // (runDueEvents, waitUntil), and a further tick would then enter it a second time.
        watch.stop();
        opened = true;
        inside(viewer);
        // `inside` may already have closed the viewer, as the test of the close button does.
        // Rejecting just a visible one keeps that result code, and otherwise ends the modal loop
        // so that `open` can return.
        if (viewer->isVisible())
            viewer->reject();
    });
    watch.start();
    open();
    // Covers the case where no viewer came up and the timer is still running.
    watch.stop();
    return opened;
}

QImage viewerPicture(QDialog *viewer)
{
    // Draws the label into an image of the label's own size, so a point in the label's
    // coordinates, such as the centre of contentsRect(), is the same point in the image.
    auto *picture = viewer->findChild<QLabel *>(QStringLiteral("modCardFullImage"));
    QImage shot(picture->size(), QImage::Format_RGB32);
    // A new QImage has undefined contents. Black makes whatever the label leaves unpainted
    // predictable, and differs from the pure red, green and blue pictures the tests look for.
    shot.fill(Qt::black);
    picture->render(&shot);
    return shot;
}

} // namespace

// Lets a whole reply be a column of a test table, as failedDownload_data() needs for addColumn and
// QFETCH. The macro has to stand outside the unnamed namespace and before the first use of the
// type in a table.
Q_DECLARE_METATYPE(HttpTestReply)

class TestModCardGallery : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls the private slots as tests in the order declared here. A slot ending in _data
    // fills the table for the slot of the same name, which then runs once for each row.
    void galleryWidgets();
    void threeImages();
    void cachedSize_data();
    void cachedSize();
    void failedDownload_data();
    void failedDownload();
    void bodyAtTheCap();
    void namesNeverRequested_data();
    void namesNeverRequested();
    void eachNameOnce();
    void oneImage();
    void noImages();
    void arrowsAndThumbnails();
    void keys_data();
    void keys();
    void viewerKeys();
    void icon();
    void lateReplyForAnotherMod();
    void stageFollowsItsSize();
    void viewer();
    void viewerWithOneImage();
    void viewerSizeFor_data();
    void viewerSizeFor();
    void aspectImageTarget_data();
    void aspectImageTarget();
    void manyScreenshots();
    void anotherModDoesNotWait();
};

void TestModCardGallery::galleryWidgets()
{
    ModCardFixture world;
    // No route is set for either picture, since this test looks at the widgets alone; at its end
    // the stage still shows the waiting text.
    world.service.catalog.insert(kSlug, modWithImages({"a.png", "b.png"}));
    world.start();
    ModDetailDialog &card = *world.card;
    // isHidden() asks about the gallery itself. isVisible() would be false here anyway, because
    // the card around it has not been shown yet.
    QVERIFY(world.cardWidget<QFrame>("modCardGallery")->isHidden());

    card.showMod(kSlug, QStringLiteral("ru"));
    auto *gallery = world.cardWidget<QFrame>("modCardGallery");
    QVERIFY(gallery->isVisible());
    // The name is also the failure message, so a failing run tells which of the eight widgets is
    // not inside the gallery.
    for (const char *name :
         {"modCardGalleryTitle", "modCardGalleryCounter", "modCardPrevious", "modCardStage", "modCardNext",
          "modCardThumbnails", "modCardThumbnail_0", "modCardThumbnail_1"})
        QVERIFY2(gallery->isAncestorOf(world.cardWidget<QWidget>(QLatin1String(name))), name);
    // First in the left column, above the description.
    QVERIFY(gallery->y() < world.cardWidget<QFrame>("modCardDescription")->y());
    QCOMPARE(world.cardWidget<QLabel>("modCardGalleryTitle")->text(), QStringLiteral("Скриншоты"));

    auto *stage = button(world, "modCardStage");
    QCOMPARE(stage->minimumHeight(), 230);
    QCOMPARE(stage->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(stage->styleSheet().contains(QLatin1String("#101f27")));
    for (const char *name : {"modCardPrevious", "modCardNext"}) {
        auto *arrow = button(world, QLatin1String(name));
        // Equal minimum and maximum widths mean the arrow stays 36 pixels wide however the card is
        // resized.
        QCOMPARE(arrow->minimumWidth(), 36);
        QCOMPARE(arrow->maximumWidth(), 36);
        QCOMPARE(arrow->cursor().shape(), Qt::PointingHandCursor);
    }
    QCOMPARE(button(world, "modCardPrevious")->text(), QStringLiteral("‹"));
    QCOMPARE(button(world, "modCardNext")->text(), QStringLiteral("›"));
    auto *strip = world.cardWidget<QScrollArea>("modCardThumbnails");
    QCOMPARE(strip->height(), 80);
    QCOMPARE(strip->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // simplified() turns each run of blanks and line breaks into one space, so the two checks
    // below don't depend on how the style sheet is laid out.
    const QString stripSheet = strip->styleSheet().simplified();
    QVERIFY(stripSheet.contains(QLatin1String("QScrollBar:horizontal { background: #1b323d; height: 9px;")));
    QVERIFY(stripSheet.contains(QLatin1String("min-width: 28px; border-radius: 4px;")));

    QPushButton *first = button(world, "modCardThumbnail_0");
    QCOMPARE(first->size(), QSize(108, 70));
    QCOMPARE(first->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(first->toolTip(), QStringLiteral("Изображение 1"));
    // The selected thumbnail is told by its border: two light pixels for the selected one, one
    // dull pixel for the others. arrowsAndThumbnails() looks for the same string to find which one
    // is selected.
    QVERIFY(first->styleSheet().contains(QLatin1String("2px solid #a9eae6")));
    QVERIFY(button(world, "modCardThumbnail_1")->styleSheet().contains(QLatin1String("1px solid #567982")));
    // The list behind the strip must hold the very buttons that the object names lead to, in
    // gallery order.
    QCOMPARE(Peer::thumbnails(card), (QList<QPushButton *> {first, button(world, "modCardThumbnail_1")}));

    // The language reaches texts and tooltips alike.
    card.setLanguage(QStringLiteral("en"));
    // setLanguage() alone must relabel what is on show, without another showMod(). Tooltips count
    // from 1, so modCardThumbnail_1 is "Image 2".
    QCOMPARE(world.cardWidget<QLabel>("modCardGalleryTitle")->text(), QStringLiteral("Screenshots"));
    QCOMPARE(button(world, "modCardThumbnail_1")->toolTip(), QStringLiteral("Image 2"));
    QCOMPARE(stage->text(), QStringLiteral("Loading image…"));
}

// The mod: one picture to shrink, one too wide to decode, one not a bare name.
void TestModCardGallery::threeImages()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, modWithImages({"big.png", "wide.png", "x/y.png"}));
    world.service.server.route(kImages + "big.png", pngReply(png(QSize(3000, 2000))));
    // 9000 pixels is over the 8192 that cachedSize_data() gives as the widest accepted side. The
    // file is therefore asked for and received, but does not reach the cache.
    world.service.server.route(kImages + "wide.png", pngReply(png(QSize(9000, 10))));
    world.start();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));

    // Both conditions are needed: two requests at the server say that the pictures were asked for,
    // and an empty pending list says that the card has finished with the answers.
    QVERIFY(
        waitUntil([&] { return Peer::pendingImages(card).isEmpty() && requestedImages(world).size() == 2; }));
    runDueEvents();
    QVERIFY(imageRequestsInFlight(card).isEmpty());
    QCOMPARE(requestedImages(world), QStringList({"big.png", "wide.png"}));
    // Looks at the raw target of every request, because requestedImages() drops whatever lies
    // outside the pictures' prefix and would miss the name if it were asked for under another
    // path.
    for (const HttpTestRequest &request : world.service.server.requests())
        QVERIFY2(!request.target.contains("y.png"), request.target.constData());
    QCOMPARE(Peer::imageCache(card).keys(), QStringList {"big.png"});
    // The picture is fitted into 1600 x 1000 with its proportions kept. Here the height decides:
    // 2000 becomes 1000, a factor of one half, and 3000 becomes 1500.
    QCOMPARE(Peer::imageCache(card).value("big.png").size(), QSize(1500, 1000));

    QCOMPARE(counter(world), QStringLiteral("1 / 3"));
    QPushButton *first = button(world, "modCardThumbnail_0");
    QVERIFY(!first->icon().isNull());
    QVERIFY(first->text().isEmpty());
    // The button is 108 x 70, which leaves 4 pixels on each side for the border and the space
    // within it.
    QCOMPARE(first->iconSize(), QSize(100, 62));
    // A thumbnail without a picture shows its number, counted from 1. That holds both for a
    // picture that was refused and for a name that was not asked for.
    QCOMPARE(button(world, "modCardThumbnail_1")->text(), QStringLiteral("2"));
    QCOMPARE(button(world, "modCardThumbnail_2")->text(), QStringLiteral("3"));
    auto *stage = button(world, "modCardStage");
    QVERIFY(stage->text().isEmpty());
    QVERIFY(!stage->icon().isNull());

    // Two steps to the right lead from the first to the third picture, whose name is not
    // requested. The stage must drop the first picture's icon there and go back to the waiting
    // text, or the counter and the picture would disagree.
    QTest::keyClick(&card, Qt::Key_Right);
    QTest::keyClick(&card, Qt::Key_Right);
    QCOMPARE(counter(world), QStringLiteral("3 / 3"));
    QCOMPARE(stage->text(), kLoading);
    QVERIFY(stage->icon().isNull());
    QTest::keyClick(&card, Qt::Key_Right);
    QCOMPARE(counter(world), QStringLiteral("1 / 3"));
    QTest::keyClick(&card, Qt::Key_Left);
    QCOMPARE(counter(world), QStringLiteral("3 / 3"));
    QVERIFY(card.isVisible());
}

void TestModCardGallery::cachedSize_data()
{
    QTest::addColumn<QSize>("sent");
    QTest::addColumn<QSize>("cached");

    // Pictures within 1600 x 1000 are kept as they are and never enlarged; a larger one is shrunk
    // until both sides fit.
    QTest::newRow("3000x2000 shrunk") << QSize(3000, 2000) << QSize(1500, 1000);
    QTest::newRow("1000x500 as it is") << QSize(1000, 500) << QSize(1000, 500);
    QTest::newRow("1600x1000 as it is") << QSize(1600, 1000) << QSize(1600, 1000);
    // One pixel too wide is enough to shrink: the width becomes 1600 and the height 1000 * 1600 /
    // 1601 = 999.4, cut to 999.
    QTest::newRow("1601x1000 shrunk") << QSize(1601, 1000) << QSize(1600, 999);
    QTest::newRow("wide 3200x800") << QSize(3200, 800) << QSize(1600, 400);
    QTest::newRow("tall 500x2000") << QSize(500, 2000) << QSize(250, 1000);
    // 64 * 1600 / 8192 is 12.5, cut to 12. The tall row below it gives 16 * 1000 / 8192 = 1.95,
    // cut to 1, so even a very narrow picture keeps a width of one pixel.
    QTest::newRow("8192 wide, the bound") << QSize(8192, 64) << QSize(1600, 12);
    QTest::newRow("8192 tall, the bound") << QSize(16, 8192) << QSize(1, 1000);
    // An empty QSize() is invalid and stands for "nothing is cached". Each side is tested one
    // pixel past the bound, with the other side small, so the side and not the area decides.
    QTest::newRow("8193 wide") << QSize(8193, 10) << QSize();
    QTest::newRow("8193 tall") << QSize(10, 8193) << QSize();
    QTest::newRow("9000x10") << QSize(9000, 10) << QSize();
}

void TestModCardGallery::cachedSize()
{
    QFETCH(QSize, sent);
    QFETCH(QSize, cached);

    ModCardFixture world;
    world.service.catalog.insert(kSlug, modWithImages({"shot.png"}));
    world.service.server.route(kImages + "shot.png", pngReply(png(sent)));
    world.start();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    QVERIFY(
        waitUntil([&] { return requestedImages(world).size() == 1 && Peer::pendingImages(card).isEmpty(); }));

    if (cached.isValid()) {
        QCOMPARE(Peer::imageCache(card).value("shot.png").size(), cached);
        QVERIFY(button(world, "modCardStage")->text().isEmpty());
    } else {
        // Compares the whole cache and not just the one name, so a refused picture may not leave
        // an empty entry behind either.
        QVERIFY(Peer::imageCache(card).isEmpty());
        QCOMPARE(button(world, "modCardStage")->text(), kLoading);
    }
}

// However the picture fails, the stage keeps waiting, a click on it opens nothing, and the
// next render asks again.
void TestModCardGallery::failedDownload_data()
{
    QTest::addColumn<HttpTestReply>("reply");

    // The error rows send a picture that would decode, so it is the status code that must make the
    // download fail, not the body.
    const QByteArray picture = png(QSize(64, 48));
    QTest::newRow("not found") << HttpTestReply::withStatus(404, picture);
    QTest::newRow("server error") << HttpTestReply::withStatus(500, picture);
    HttpTestReply cutOff = pngReply(picture);
    // The connection closes after half of the picture's bytes, so the answer begins well and then
    // ends early.
    cutOff.closeAfterBytes = picture.size() / 2;
    QTest::newRow("cut off") << cutOff;
    HttpTestReply silent;
    silent.silent = true;
    QTest::newRow("time-out") << silent;
    // The content type still says image/png, so the bytes themselves have to be found unreadable.
    QTest::newRow("not a picture") << pngReply("<html>busy</html>");
    // Its directory states 32 x 32; its frame is a PNG of 20,000 x 20,000.
    QTest::newRow("icon bomb") << HttpTestReply::ok(
        ImageBombs::iconFile({{32, 32, ImageBombs::blackPng(QSize(20000, 20000))}}), "image/x-icon");
    QTest::newRow("12 MiB + 1, announced") << pngReply(png(QSize(64, 48), Qt::red, kCap + 1));
    HttpTestReply streamed = pngReply(png(QSize(64, 48), Qt::red, kCap + 1));
    // With no length announced, the excess can be noticed only from the bytes as they arrive,
    // whereas the row above can be turned down from its header.
    streamed.announceLength = false;
    QTest::newRow("12 MiB + 1, streamed") << streamed;
}

void TestModCardGallery::failedDownload()
{
    QFETCH(HttpTestReply, reply);

    ModCardFixture world;
    world.service.catalog.insert(kSlug, modWithImages({"shot.png"}));
    // The queued reply answers the first request, and the route below it answers the one after.
    // The same name thus fails once and then succeeds, without the test changing the server in
    // between.
    world.service.server.enqueue(kImages + "shot.png", reply);
    world.service.server.route(kImages + "shot.png", pngReply(png(QSize(64, 48))));
    // The silent row ends when the request's own time limit runs out, so the limit is cut to 500
    // ms here, and it has to be set before start().
    world.requestTimings = ShortTimings::modWindowLimit(500);
    world.start();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    // The wait is longer than usual because some rows carry 12 MiB or a frame of 20,000 x 20,000
    // pixels. A failed picture must leave the pending list too, or it would count as on its way
    // and not be asked for again.
    QVERIFY(waitUntil(
        [&] { return requestedImages(world).size() == 1 && Peer::pendingImages(card).isEmpty(); }, 20000));

    QVERIFY(Peer::imageCache(card).isEmpty());
    auto *stage = button(world, "modCardStage");
    QCOMPARE(stage->text(), kLoading);
    QVERIFY(stage->icon().isNull());
    QCOMPARE(button(world, "modCardThumbnail_0")->text(), QStringLiteral("1"));
    // With no picture on the stage the click must return at once. withViewer() then gives false,
    // as its timer had no event loop to tick in.
    QVERIFY(!withViewer(
        card, [](QDialog *) {}, [stage] { stage->click(); }));

    // The next render asks again, and this time the picture comes.
    Peer::renderMod(card);
    QVERIFY(waitUntil([&] { return Peer::imageCache(card).contains("shot.png"); }));
    // The same name twice: the failure was not remembered as an answer, so the second render sent
    // a new request.
    QCOMPARE(requestedImages(world), QStringList({"shot.png", "shot.png"}));
    QVERIFY(stage->text().isEmpty());
}

// The cap itself is allowed: one byte less than the first body that is dropped.
void TestModCardGallery::bodyAtTheCap()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, modWithImages({"shot.png"}));
    world.service.server.route(kImages + "shot.png", pngReply(png(QSize(64, 48), Qt::red, kCap)));
    world.start();
    world.card->showMod(kSlug, QStringLiteral("ru"));
    QVERIFY(waitUntil([&] { return Peer::imageCache(*world.card).contains("shot.png"); }, 20000));
}

void TestModCardGallery::namesNeverRequested_data()
{
    QTest::addColumn<QString>("name");

    // A name is requested only if it is a single plain file name. Each of these rows breaks that
    // rule in another way, and the last two hold no separator at all: "." and ".." name
    // directories, so a search for slashes alone would let them through.
    QTest::newRow("slash") << "x/y.png";
    QTest::newRow("leading slash") << "/y.png";
    QTest::newRow("trailing slash") << "shots/";
    QTest::newRow("backslash") << "x\\y.png";
    QTest::newRow("parent") << "../y.png";
    QTest::newRow("dot") << ".";
    QTest::newRow("dot dot") << "..";
}

void TestModCardGallery::namesNeverRequested()
{
    QFETCH(QString, name);

    ModCardFixture world;
    // The name is used both as the first screenshot and as the icon, so both ways of asking are
    // covered. The good picture after it shows when the card has got through the list.
    world.service.catalog.insert(kSlug, modWithImages({name, "ok.png"}, name));
    world.service.server.route(kImages + "ok.png", pngReply(png(QSize(20, 10))));
    world.startAlone();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    // Asks directly as well, so the refusal has to lie in requestImage() and not just in the code
    // that draws the mod.
    Peer::requestImage(card, name);
    QVERIFY(waitUntil([&] { return Peer::imageCache(card).contains("ok.png"); }));
    runDueEvents();
    QVERIFY(imageRequestsInFlight(card).isEmpty());
    QCOMPARE(requestedImages(world), QStringList {"ok.png"});
    // A refused name must not be left among the pending ones, where it would look like a download
    // that never ends.
    QVERIFY(Peer::pendingImages(card).isEmpty());
    // It keeps its place in the gallery all the same.
    QCOMPARE(counter(world), QStringLiteral("1 / 2"));
    QCOMPARE(button(world, "modCardStage")->text(), kLoading);
}

// A name is asked for once while it is on its way and never again once cached; a blank goes
// as %20.
void TestModCardGallery::eachNameOnce()
{
    ModCardFixture world;
    // The same file is the first screenshot and the icon, so it is wanted twice while the mod is
    // drawn and must still be requested once.
    world.service.catalog.insert(kSlug, modWithImages({"a b.png", "c.png"}, "a b.png"));
    HttpTestReply held = pngReply(png(QSize(30, 20)));
    // The server receives the request but keeps the body back until releaseHeld(), which holds the
    // name in its "on its way" state for as long as the test needs.
    held.holdBody = true;
    world.service.server.route(kImages + "a%20b.png", held);
    world.service.server.route(kImages + "c.png", pngReply(png(QSize(30, 20))));
    world.startAlone();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    QVERIFY(waitUntil([&] { return Peer::imageCache(card).contains("c.png"); }));
    QVERIFY(Peer::pendingImages(card).contains("a b.png"));
    // c.png may be cached a moment before its request object is gone, so the test waits until the
    // held one is the only one left.
    QVERIFY(waitUntil([&] { return imageRequestsInFlight(card).size() == 1; }));
    const QList<ModServiceRequest *> heldRequest = imageRequestsInFlight(card);
    // Four ways to ask again: drawing the mod, a direct request for the pending name, one for the
    // cached name, and showing the same mod once more.
    Peer::renderMod(card);
    Peer::requestImage(card, "a b.png");
    Peer::requestImage(card, "c.png");
    card.showMod(kSlug, QStringLiteral("ru"));
    runDueEvents();
    // Still the one held request on its way, and nothing sent besides.
    QCOMPARE(imageRequestsInFlight(card), heldRequest);
    QCOMPARE(requestedImages(world), QStringList({"a%20b.png", "c.png"}));

    world.service.server.releaseHeld();
    QVERIFY(waitUntil([&] { return Peer::pendingImages(card).isEmpty(); }));
    QVERIFY(Peer::imageCache(card).contains("a b.png"));
    Peer::renderMod(card);
    runDueEvents();
    QVERIFY(imageRequestsInFlight(card).isEmpty());
    QCOMPARE(requestedImages(world).size(), 2);
}

void TestModCardGallery::oneImage()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, modWithImages({"only.png"}));
    world.service.server.route(kImages + "only.png", pngReply(png(QSize(40, 30))));
    world.start();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    QVERIFY(waitUntil([&] { return Peer::imageCache(card).contains("only.png"); }));

    QCOMPARE(counter(world), QStringLiteral("1 / 1"));
    QVERIFY(button(world, "modCardPrevious")->isHidden());
    QVERIFY(button(world, "modCardNext")->isHidden());
    QVERIFY(world.cardWidget<QScrollArea>("modCardThumbnails")->isHidden());
    // With a single picture a step in either direction wraps back onto picture 0. The keys must
    // neither change the counter nor close the card.
    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Right}) {
        QTest::keyClick(&card, key);
        QCOMPARE(Peer::currentImage(card), 0);
        QCOMPARE(counter(world), QStringLiteral("1 / 1"));
    }
    QVERIFY(card.isVisible());
}

// Without screenshots the gallery is gone, the keys do what a dialog does, and nothing is
// asked of the service.
void TestModCardGallery::noImages()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, modWithImages({"a.png", "b.png"}));
    world.service.catalog.insert("bare", modWithImages({}));
    world.start();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    // Both requests of the first mod must have reached the service before the switch. The final
    // count of 2 then proves that the mod without pictures asked for nothing.
    QVERIFY(waitUntil([&] { return requestedImages(world).size() == 2; }));
    card.showMod("bare", QStringLiteral("ru"));
    QVERIFY(world.cardWidget<QFrame>("modCardGallery")->isHidden());
    QVERIFY(Peer::thumbnails(card).isEmpty());
    // The list of thumbnails being empty is not enough: the buttons of the mod shown before must
    // be gone from the strip's own widget too.
    QVERIFY(world.cardWidget<QScrollArea>("modCardThumbnails")
                ->widget()
                ->findChildren<QPushButton *>()
                .isEmpty());
    QVERIFY(counter(world).isEmpty());
    // With no pictures there is no count to wrap by, so the step has to be ignored before any
    // remainder is taken, and the index stays 0.
    Peer::showImage(card, 1);
    QCOMPARE(Peer::currentImage(card), 0);
    QTest::keyClick(&card, Qt::Key_Right);
    QCOMPARE(Peer::currentImage(card), 0);
    QVERIFY(!withViewer(
        card, [](QDialog *) {}, [&card] { Peer::openImageViewer(card); }));

    QTest::keyClick(&card, Qt::Key_Escape);
    QVERIFY(card.isHidden());
    QCOMPARE(requestedImages(world).size(), 2);
}

void TestModCardGallery::arrowsAndThumbnails()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, modWithImages({"a.png", "b.png", "c.png", "d.png"}));
    world.start();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));

    QTest::mouseClick(button(world, "modCardNext"), Qt::LeftButton);
    QCOMPARE(counter(world), QStringLiteral("2 / 4"));
    // From the second picture, one step back gives the first, and the next wraps round to the
    // fourth.
    QTest::mouseClick(button(world, "modCardPrevious"), Qt::LeftButton);
    QTest::mouseClick(button(world, "modCardPrevious"), Qt::LeftButton);
    QCOMPARE(counter(world), QStringLiteral("4 / 4"));
    QTest::mouseClick(button(world, "modCardThumbnail_2"), Qt::LeftButton);
    QCOMPARE(Peer::currentImage(card), 2);
    QCOMPARE(counter(world), QStringLiteral("3 / 4"));
    for (int index = 0; index < 4; ++index) {
        const QString sheet = button(world, QStringLiteral("modCardThumbnail_%1").arg(index))->styleSheet();
        // Compares for equality instead of checking just the selected one, so this also fails if a
        // thumbnail selected earlier keeps its bright border.
        QCOMPARE(sheet.contains(QLatin1String("2px solid #a9eae6")), index == 2);
    }
    // Far steps wrap as often as needed.
    Peer::showImage(card, -5);
    QCOMPARE(Peer::currentImage(card), 3);
    Peer::showImage(card, 9);
    QCOMPARE(Peer::currentImage(card), 1);

    // A new list starts again at the first picture, with thumbnails of its own.
    world.service.catalog.insert(kSlug, modWithImages({"e.png", "f.png"}));
    world.mods->refreshCatalog();
    QVERIFY(waitUntil([&] { return Peer::imageNames(card) == QStringList({"e.png", "f.png"}); }));
    QCOMPARE(counter(world), QStringLiteral("1 / 2"));
    QCOMPARE(Peer::thumbnails(card).size(), 2);
    // The new list has two pictures, so the third button of the old list must no longer be found
    // under its name.
    QVERIFY(!world.cardWidget<QPushButton>("modCardThumbnail_2"));
}

// Left and Right step through the screenshots: sent to the card, from the page, which would
// otherwise scroll sideways with them, and wherever the focus is in the gallery, whose
// buttons would otherwise move the focus with them.
void TestModCardGallery::keys_data()
{
    QTest::addColumn<QString>("focused");

    QTest::newRow("page") << "modCardScroll";
    QTest::newRow("thumbnail strip") << "modCardThumbnails";
    QTest::newRow("thumbnail") << "modCardThumbnail_1";
    QTest::newRow("previous") << "modCardPrevious";
    QTest::newRow("next") << "modCardNext";
    QTest::newRow("stage") << "modCardStage";
}

void TestModCardGallery::keys()
{
    QFETCH(QString, focused);

    ModCardFixture world;
    world.service.catalog.insert(kSlug, modWithImages({"a.png", "b.png", "c.png"}));
    world.start();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    // Qt reports a focus widget only while one of its windows is active, so the focus checks have
    // to wait for that.
    QVERIFY(QTest::qWaitForWindowActive(&card));
    // Where the focus is when the card opens.
    QCOMPARE(QApplication::focusWidget(), world.cardWidget<QWidget>("modCardScroll"));

    QTest::keyClick(&card, Qt::Key_Right);
    QCOMPARE(Peer::currentImage(card), 1);
    QWidget *widget = world.cardWidget<QWidget>(focused);
    widget->setFocus();
    // Makes sure that the widget accepted the focus; otherwise the row would pass without testing
    // a focused widget.
    QCOMPARE(QApplication::focusWidget(), widget);
    // The key goes to the focused widget and must still reach the gallery. From picture 1 the
    // steps run 2, then 0 by wrapping, then 2 again, then 1.
    QTest::keyClick(widget, Qt::Key_Right);
    QCOMPARE(Peer::currentImage(card), 2);
    QCOMPARE(counter(world), QStringLiteral("3 / 3"));
    QTest::keyClick(widget, Qt::Key_Right);
    QCOMPARE(Peer::currentImage(card), 0);
    QTest::keyClick(widget, Qt::Key_Left);
    QTest::keyClick(widget, Qt::Key_Left);
    QCOMPARE(Peer::currentImage(card), 1);
    // The focus stays where it was.
    QCOMPARE(QApplication::focusWidget(), widget);

    // Taking over Left and Right must not swallow the other keys: Escape, sent to the same widget,
    // still closes the card.
    QTest::keyClick(widget, Qt::Key_Escape);
    QVERIFY(card.isHidden());
}

// In the viewer the keys step as its arrows do, the picture and the card's gallery along,
// whichever of its buttons has the focus.
void TestModCardGallery::viewerKeys()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, modWithImages({"a.png", "b.png", "c.png"}));
    // Three pure colours, so a single pixel from the middle of the viewer tells which picture is
    // on show.
    world.service.server.route(kImages + "a.png", pngReply(png(QSize(40, 30), QColor(0xff0000))));
    world.service.server.route(kImages + "b.png", pngReply(png(QSize(40, 30), QColor(0x00ff00))));
    world.service.server.route(kImages + "c.png", pngReply(png(QSize(40, 30), QColor(0x0000ff))));
    world.start();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    // All three must be there first, because the viewer keeps the earlier picture on show while
    // the next one is still loading.
    QVERIFY(waitUntil([&] { return Peer::imageCache(card).size() == 3; }));

    // Steps are collected here and compared after the viewer has closed. A failed check inside the
    // lambda leaves just the lambda, and the list would then come up short.
    QStringList steps;
    QVERIFY(withViewer(
        card,
        [&](QDialog *viewer) {
            QVERIFY(QTest::qWaitForWindowActive(viewer));
            auto *picture = viewer->findChild<QLabel *>(QStringLiteral("modCardFullImage"));
            const auto shownColour = [&] {
                // Drops the alpha byte, so that the value prints as six hexadecimal digits.
                return viewerPicture(viewer).pixel(picture->contentsRect().center()) & 0xffffff;
            };
            // The position carries over from one button to the next. Starting at 1, each round
            // goes one step right and two left: 2 then 3, from there 1 then 2, and from there 3
            // then 1.
            for (const char *name : {"modImageViewerNext", "modImageViewerPrevious", "modImageViewerClose"}) {
                QWidget *focused = viewer->findChild<QWidget *>(QLatin1String(name));
                // The viewer's keys answer while it is the active window; on a busy machine
                // the window system may still be settling which window that is. So the viewer
                // is made active, and the focus is in place, before a key goes.
                viewer->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(viewer));
                focused->setFocus();
                QVERIFY(waitUntil([&] { return QApplication::focusWidget() == focused; }));
                QTest::keyClick(focused, Qt::Key_Right);
                steps.append(QStringLiteral("%1 %2 #%3")
                                 .arg(QLatin1String(name))
                                 .arg(counter(world))
                                 .arg(shownColour(), 6, 16, QLatin1Char('0')));
                QTest::keyClick(focused, Qt::Key_Left);
                QTest::keyClick(focused, Qt::Key_Left);
                steps.append(QStringLiteral("%1 %2 #%3")
                                 .arg(QLatin1String(name))
                                 .arg(counter(world))
                                 .arg(shownColour(), 6, 16, QLatin1Char('0')));
                // The arrow keys must not move the focus to a neighbouring button, which is what
                // they do among buttons by default.
                QCOMPARE(QApplication::focusWidget(), focused);
            }
        },
        [&] { Peer::openImageViewer(card); }));
    QCOMPARE(steps, QStringList({"modImageViewerNext 2 / 3 #00ff00", "modImageViewerNext 3 / 3 #0000ff",
                                 "modImageViewerPrevious 1 / 3 #ff0000", "modImageViewerPrevious 2 / 3 #00ff00",
                                 "modImageViewerClose 3 / 3 #0000ff", "modImageViewerClose 1 / 3 #ff0000"}));
}

// The icon comes with the screenshots and replaces the placeholder once it is there.
void TestModCardGallery::icon()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, modWithImages({"shot.png"}, "icon.png"));
    // The icon is twice as wide as it is high and is held back, so the placeholder can be checked
    // first and the fitting afterwards.
    HttpTestReply held = pngReply(png(QSize(172, 86), QColor(0xc83b4e)));
    held.holdBody = true;
    world.service.server.route(kImages + "icon.png", held);
    world.service.server.route(kImages + "shot.png", pngReply(png(QSize(40, 30))));
    world.startAlone();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    QVERIFY(waitUntil([&] { return Peer::imageCache(card).contains("shot.png"); }));
    auto *icon = world.cardWidget<QLabel>("modCardIcon");
    QCOMPARE(icon->pixmap(Qt::ReturnByValue).toImage(), Peer::placeholderIcon(QSize(86, 86)).toImage());

    world.service.server.releaseHeld();
    QVERIFY(waitUntil([&] { return Peer::imageCache(card).contains("icon.png"); }));
    const QImage shown = icon->pixmap(Qt::ReturnByValue).toImage();
    // 172 x 86 fitted into the 86 x 86 square gives 86 x 43: the proportions are kept and the icon
    // is not stretched to fill it.
    QCOMPARE(shown.size(), QSize(86, 43));
    QVERIFY(near(shown.pixel(40, 20), kOpaque | 0xc83b4e));
    // The icon is no screenshot.
    QCOMPARE(counter(world), QStringLiteral("1 / 1"));
    // The icon and the screenshot, one request each; the change from placeholder to icon needed no
    // further one.
    QCOMPARE(requestedImages(world).size(), 2);
}

// A picture of the mod shown before arrives after another mod was opened: it is not read, and
// the new mod's gallery stays as it is.
void TestModCardGallery::lateReplyForAnotherMod()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, modWithImages({"old.png"}, "old-icon.png"));
    world.service.catalog.insert("other", modWithImages({"new.png", "later.png"}));
    HttpTestReply held = pngReply(png(QSize(40, 30), Qt::red));
    held.holdBody = true;
    world.service.server.route(kImages + "old.png", held);
    world.service.server.route(kImages + "old-icon.png", held);
    world.service.server.route(kImages + "new.png", pngReply(png(QSize(40, 30), Qt::green)));
    world.service.server.route(kImages + "later.png", pngReply(png(QSize(40, 30), Qt::blue)));
    world.startAlone();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    // Both held replies have reached the server before the other mod is opened, so there really is
    // something of the old mod on its way.
    QVERIFY(waitUntil([&] { return world.service.server.openConnections() == 2; }));

    card.showMod("other", QStringLiteral("ru"));
    QVERIFY(waitUntil([&] { return Peer::imageCache(card).size() == 2; }));
    // Moves off the first picture, so that a late reply which reset the gallery would show in the
    // counter as well as on the stage.
    QTest::keyClick(&card, Qt::Key_Right);
    const QImage stageBefore = button(world, "modCardStage")->grab().toImage();
    const QImage iconBefore = world.cardWidget<QLabel>("modCardIcon")->pixmap(Qt::ReturnByValue).toImage();

    // The bodies are let go after the stage and the icon were recorded, so a change they caused
    // would show up in the comparisons below.
    world.service.server.releaseHeld();
    QVERIFY(waitUntil([&] { return Peer::pendingImages(card).isEmpty(); }));
    QCOMPARE(Peer::imageCache(card).keys().size(), 2);
    QVERIFY(!Peer::imageCache(card).contains("old.png"));
    QVERIFY(!Peer::imageCache(card).contains("old-icon.png"));
    QCOMPARE(counter(world), QStringLiteral("2 / 2"));
    QCOMPARE(button(world, "modCardStage")->grab().toImage(), stageBefore);
    QCOMPARE(world.cardWidget<QLabel>("modCardIcon")->pixmap(Qt::ReturnByValue).toImage(), iconBefore);
}

// The stage's picture is fitted to the stage on the next turn of the event loop after it
// changes size.
void TestModCardGallery::stageFollowsItsSize()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, modWithImages({"shot.png"}));
    // Wide enough that the stage's width decides the picture's size.
    world.service.server.route(kImages + "shot.png", pngReply(png(QSize(1600, 200))));
    world.start();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QVERIFY(waitUntil([&] { return Peer::imageCache(card).contains("shot.png"); }));
    auto *stage = button(world, "modCardStage");
    // The picture leaves 7 pixels free on each side of the stage. A stage 654 wide allows 640, and
    // at eight to one the picture is then 80 high. The size is worked out anew on each call
    // because the layout may still be moving.
    const auto fitted = [stage] {
        return QSize(1600, 200).scaled(stage->size() - QSize(14, 14), Qt::KeepAspectRatio);
    };
    QVERIFY(waitUntil([&] { return stage->iconSize() == fitted(); }));

    const QSize stageBefore = stage->size();
    const QSize iconBefore = stage->iconSize();
    card.resize(card.width() + 300, card.height());
    // The layouts alone, without the calls queued for the next turn.
    for (int round = 0; round < 5 && stage->size() == stageBefore; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QVERIFY(stage->width() > stageBefore.width());
    // The stage has already grown but the picture has not: fitting is put off to the next turn,
    // and the wait below lets that turn come.
    QCOMPARE(stage->iconSize(), iconBefore);
    QVERIFY(waitUntil([&] { return stage->iconSize() == fitted(); }));
    QVERIFY(stage->iconSize().width() > iconBefore.width());
}

void TestModCardGallery::viewer()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, modWithImages({"a.png", "b.png", "c.png"}));
    world.service.server.route(kImages + "a.png", pngReply(png(QSize(400, 200), QColor(0xff0000))));
    world.service.server.route(kImages + "b.png", pngReply(png(QSize(100, 300), QColor(0x00ff00))));
    HttpTestReply held = pngReply(png(QSize(100, 100), QColor(0x0000ff)));
    // The third picture stays on its way for the whole test, so the cache stops at two and the
    // viewer can be stepped onto a picture that is not there yet.
    held.holdBody = true;
    world.service.server.route(kImages + "c.png", held);
    world.start();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("en"));
    QVERIFY(waitUntil([&] { return Peer::imageCache(card).size() == 2; }));

    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    // Worked out from the screen the test runs on, so the expected size is right on any machine;
    // viewerSizeFor() checks the numbers themselves.
    const QSize expectedSize = ModDetailDialog::viewerSizeFor(screen);
    bool checked = false;
    const bool opened = withViewer(
        card,
        [&](QDialog *viewer) {
            QCOMPARE(viewer->parent(), &card);
            QCOMPARE(viewer->windowTitle(), QStringLiteral("Ship pack"));
            QVERIFY(!(viewer->windowFlags() & Qt::WindowContextHelpButtonHint));
            QVERIFY(viewer->isModal());
            QCOMPARE(viewer->size(), expectedSize);
            QVERIFY(viewer->styleSheet().contains(QLatin1String("#101f27")));
            auto *picture = viewer->findChild<QLabel *>(QStringLiteral("modCardFullImage"));
            QVERIFY(picture);
            // The picture gets the viewer's height less 110 pixels, but at least 180. A viewer 480
            // high gives 370, and the lower limit takes effect below a height of 290.
            QCOMPARE(picture->minimumHeight(), qMax(180, expectedSize.height() - 110));
            QCOMPARE(picture->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
            QCOMPARE(picture->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
            // The picture goes in on the viewer's first turn of the event loop.
            runDueEvents();

            // The red picture, twice as wide as high, fitted in the middle.
            QImage shot = viewerPicture(viewer);
            // The leading :: is needed because the test slot of the same name hides the free
            // function inside this class.
            const QRect target = ::aspectImageTarget(QSize(400, 200), picture->contentsRect());
            QVERIFY(near(shot.pixel(target.center()), kOpaque | 0xff0000, 8));
            // Two pixels in from the left edge must be red as well, which shows that the picture
            // fills its target and is not just a small one in the middle.
            QVERIFY(near(shot.pixel(target.left() + 2, target.center().y()), kOpaque | 0xff0000, 8));

            auto *next = viewer->findChild<QPushButton *>(QStringLiteral("modImageViewerNext"));
            auto *previous = viewer->findChild<QPushButton *>(QStringLiteral("modImageViewerPrevious"));
            QVERIFY(next && previous && next->isVisible() && previous->isVisible());
            QCOMPARE(next->width(), 42);
            QCOMPARE(next->text(), QStringLiteral("›"));
            next->click();
            QCOMPARE(Peer::currentImage(card), 1);
            QCOMPARE(counter(world), QStringLiteral("2 / 3"));
            shot = viewerPicture(viewer);
            QVERIFY(near(shot.pixel(picture->contentsRect().center()), kOpaque | 0x00ff00, 8));
            // The third is still loading: the second stays on show.
            next->click();
            // The counter moves on at once although the picture cannot, so the card's position is
            // ahead of what the viewer shows until the picture arrives.
            QCOMPARE(counter(world), QStringLiteral("3 / 3"));
            QVERIFY(
                near(viewerPicture(viewer).pixel(picture->contentsRect().center()), kOpaque | 0x00ff00, 8));
            // Two steps back, from 3 over 2 to 1, and the first picture is drawn again from the
            // cache.
            previous->click();
            previous->click();
            QCOMPARE(counter(world), QStringLiteral("1 / 3"));
            QVERIFY(
                near(viewerPicture(viewer).pixel(picture->contentsRect().center()), kOpaque | 0xff0000, 8));

            auto *close = viewer->findChild<QPushButton *>(QStringLiteral("modImageViewerClose"));
            QCOMPARE(close->text(), QStringLiteral("Close"));
            // Reached only if every check above passed. A failing check returns from the lambda
            // alone, and withViewer() would still report that the viewer had opened.
            checked = true;
        },
        [&] { QTest::mouseClick(button(world, "modCardStage"), Qt::LeftButton); });
    QVERIFY(opened);
    QVERIFY(checked);
    // Destroyed once it returns.
    runDueEvents();
    // The viewer is a child of the card, so if it were not destroyed, one would be left behind for
    // each opening, and withViewer() could find an old one by its name.
    QVERIFY(!card.findChild<QDialog *>(QStringLiteral("modImageViewer")));

    // The close button accepts.
    int result = -1;
    QVERIFY(withViewer(
        card,
        [&](QDialog *viewer) {
            connect(viewer, &QDialog::finished, [&result](int code) { result = code; });
            viewer->findChild<QPushButton *>(QStringLiteral("modImageViewerClose"))->click();
        },
        [&] { Peer::openImageViewer(card); }));
    QCOMPARE(result, int(QDialog::Accepted));
}

void TestModCardGallery::viewerWithOneImage()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, modWithImages({"a.png"}));
    world.service.server.route(kImages + "a.png", pngReply(png(QSize(40, 30))));
    world.start();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    QVERIFY(waitUntil([&] { return Peer::imageCache(card).contains("a.png"); }));
    QVERIFY(withViewer(
        card,
        [](QDialog *viewer) {
            // findChild() returns hidden widgets too: with one picture the arrows still exist and
            // are merely hidden.
            QVERIFY(viewer->findChild<QPushButton *>(QStringLiteral("modImageViewerNext"))->isHidden());
            QVERIFY(viewer->findChild<QPushButton *>(QStringLiteral("modImageViewerPrevious"))->isHidden());
            QCOMPARE(viewer->findChild<QPushButton *>(QStringLiteral("modImageViewerClose"))->text(),
                     QStringLiteral("Закрыть"));
        },
        [&] { Peer::openImageViewer(card); }));
}

void TestModCardGallery::viewerSizeFor_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("size");

    // Four fifths of each side of the screen, then at most 1400 x 900. Here 800 gives 640 and 600
    // gives 480, both below the limits.
    QTest::newRow("800x600") << QSize(800, 600) << QSize(640, 480);
    QTest::newRow("2560x1440") << QSize(2560, 1440) << QSize(1400, 900);
    // Each side is limited by itself: 1536 is cut to 1400, while 1040 gives 832 and stays. The
    // proportions of the screen are not kept.
    QTest::newRow("1920x1040") << QSize(1920, 1040) << QSize(1400, 832);
    // 800.8 and 639.2 both lose their fraction, so the viewer does not exceed four fifths of the
    // screen.
    QTest::newRow("odd, truncated") << QSize(1001, 799) << QSize(800, 639);
    QTest::newRow("the bounds themselves") << QSize(1750, 1125) << QSize(1400, 900);
}

void TestModCardGallery::viewerSizeFor()
{
    QFETCH(QSize, available);
    QFETCH(QSize, size);
    QCOMPARE(ModDetailDialog::viewerSizeFor(available), size);
}

void TestModCardGallery::aspectImageTarget_data()
{
    QTest::addColumn<QSize>("pixmap");
    QTest::addColumn<QRect>("contents");
    QTest::addColumn<QRect>("target");

    // Centre (left + right) / 2, left edge centre - (width - 1) / 2, both truncating.
    QTest::newRow("wide, even") << QSize(400, 200) << QRect(0, 0, 100, 100) << QRect(0, 25, 100, 50);
    QTest::newRow("wide, odd") << QSize(400, 200) << QRect(0, 0, 101, 101) << QRect(0, 26, 101, 50);
    QTest::newRow("tall, even") << QSize(100, 300) << QRect(0, 0, 90, 90) << QRect(30, 0, 30, 90);
    // The width is 91 * 100 / 300 = 30.3, cut to 30. The centre is 45, and 45 - 29 / 2 = 31 is the
    // left edge.
    QTest::newRow("tall, odd") << QSize(100, 300) << QRect(0, 0, 91, 91) << QRect(31, 0, 30, 91);
    // The offset of the contents is part of the centre: (20 + 69) / 2 = 44, less 24 / 2, puts the
    // top edge at 32.
    QTest::newRow("offset contents") << QSize(200, 100) << QRect(10, 20, 50, 50) << QRect(10, 32, 50, 25);
    QTest::newRow("same aspect, grown") << QSize(16, 9) << QRect(0, 0, 160, 90) << QRect(0, 0, 160, 90);
    QTest::newRow("odd picture") << QSize(3, 5) << QRect(0, 0, 10, 10) << QRect(2, 0, 6, 10);
    // A width of 20 leaves nine spare pixels beside the 11 x 11 picture. The centre is 19 / 2 = 9,
    // and 9 - 10 / 2 = 4 puts four on the left and five on the right.
    QTest::newRow("square in wide") << QSize(7, 7) << QRect(0, 0, 20, 11) << QRect(4, 0, 11, 11);
}

void TestModCardGallery::aspectImageTarget()
{
    QFETCH(QSize, pixmap);
    QFETCH(QRect, contents);
    QFETCH(QRect, target);
    QCOMPARE(::aspectImageTarget(pixmap, contents), target);
}

// Counts the events of some types that reach a thumbnail while it still waits for its
// picture.
class WaitingThumbnailEvents : public QObject
{
public:
    WaitingThumbnailEvents(QPushButton *thumbnail, const QSet<QEvent::Type> &types)
        : thumbnail(thumbnail)
        , types(types)
    {
        // The counter sees the thumbnail's events before the thumbnail does. It does not own the
        // button, which has to outlive every use of the pointer.
        thumbnail->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Once the thumbnail has its icon, nothing more is counted, since its own picture is
        // allowed to change it.
        if (types.contains(event->type()) && thumbnail->icon().isNull())
            ++count;
        // Returning false passes the event on, so watching the thumbnail does not change how it
        // behaves.
        return false;
    }

private:
    QPushButton *thumbnail;
    QSet<QEvent::Type> types;
};

// A mod with 3,000 screenshots: the card opens at once, asks for a few pictures at a time
// (the selected one first), and a picture that arrives changes its own thumbnail only.
void TestModCardGallery::manyScreenshots()
{
    // Far more than could be requested or restyled in one go, so work that grows with the square
    // of the number would show in the time measured below.
    const int count = 3000;
    const int atOnce = 4;
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("s%1.png").arg(i, 4, 10, QLatin1Char('0')));
    ModCardFixture world;
    world.service.catalog.insert(kSlug, modWithImages(names));
    HttpTestReply held = pngReply(png(QSize(40, 30)));
    // Every answer is held at first, so the card opens with no picture arriving and the first four
    // requests stay where they are.
    held.holdBody = true;
    for (const QString &name : qAsConst(names))
        world.service.server.route(kImages + name.toLatin1(), held);
    world.startAlone();
    ModDetailDialog &card = *world.card;

    StepClock clock;
    card.showMod(kSlug, QStringLiteral("ru"));
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    // Delivers what opening the card has queued up, so that this work falls within the time
    // measured and is not left for later.
    QCoreApplication::sendPostedEvents();
    // In processor time, whatever else the machine runs: far above what it takes (about half a
    // second), far below the minute the card once froze for.
    qDebug() << "shown in" << clock.cpuMilliseconds() << "ms of processor time";
    QVERIFY2(clock.cpuMilliseconds() < timeBound(2000),
             qPrintable(QStringLiteral("%1 ms").arg(clock.cpuMilliseconds())));
    QCOMPARE(Peer::thumbnails(card).size(), count);
    QCOMPARE(counter(world), QStringLiteral("1 / 3000"));

    QCOMPARE(Peer::pendingImages(card).size(), atOnce);
    // Answers on their way, as the service sees them.
    const auto inFlight = [&world] { return world.service.server.openConnections(); };
    QVERIFY(waitUntil([&] { return requestedImages(world).size() == atOnce; }));
    QVERIFY(requestedImages(world).contains(QStringLiteral("s0000.png")));
    // The selected screenshot goes first of those waiting.
    Peer::showImage(card, 1999);
    QCOMPARE(counter(world), QStringLiteral("2000 / 3000"));

    // Watches for changes of tooltip and style on the thumbnail furthest from the first pictures.
    // If each arrival refreshed the whole strip, it would be touched again and again.
    QPushButton *last = Peer::thumbnails(card).constLast();
    WaitingThumbnailEvents restyled(last, {QEvent::ToolTipChange, QEvent::StyleChange, QEvent::Polish});
    // The routes are changed before the held answers are let go, so each request that follows is
    // answered in full at once.
    for (const QString &name : qAsConst(names))
        world.service.server.route(kImages + name.toLatin1(), pngReply(png(QSize(40, 30))));
    world.service.server.releaseHeld();
    int most = 0;
    clock.restart();
    QVERIFY(waitUntil(
        [&] {
            // Sampled each time the condition is tested, while the downloads run, to see that
            // finished requests are replaced one for one and the limit of four still holds.
            most = qMax(most, inFlight());
            return Peer::imageCache(card).size() == count;
        },
        120000));
    qDebug() << "all in" << clock.wallMilliseconds() << "ms";
    QVERIFY2(most <= atOnce, qPrintable(QString::number(most)));
    // The last thumbnail was touched by none of the 2,999 pictures that came before its own.
    QCOMPARE(restyled.count, 0);
    QVERIFY(last->text().isEmpty());
    QVERIFY(!last->icon().isNull());

    // Kept in the order of arrival, which the sorted list of requestedImages() would lose; the
    // place of s1999.png in it is what counts.
    QList<HttpTestRequest> requests;
    for (const HttpTestRequest &request : world.service.server.requests()) {
        if (request.path.startsWith(kImages))
            requests.append(request);
    }
    QCOMPARE(requests.size(), count);
    int selected = -1;
    for (int i = 0; i < requests.size(); ++i) {
        if (requests.at(i).path == kImages + "s1999.png")
            selected = i;
    }
    // Among the first to go once the held four ended (requests started together may reach the
    // service in either order), not the 2,000th.
    QVERIFY2(selected >= atOnce && selected < 2 * atOnce, qPrintable(QString::number(selected)));
    QCOMPARE(button(world, "modCardStage")->text(), QString());
}

// The pictures of the mod shown before, still on their way, are stopped when another mod is
// shown: they would hold its turn, and nothing of them shows.
void TestModCardGallery::anotherModDoesNotWait()
{
    QStringList stalled;
    // Six is more than the four requests allowed at once, so two names are still waiting their
    // turn when the other mod is opened.
    for (int i = 0; i < 6; ++i)
        stalled.append(QStringLiteral("stalled-%1.png").arg(i));
    ModCardFixture world;
    world.service.catalog.insert(kSlug, modWithImages(stalled));
    world.service.catalog.insert("other", modWithImages({"a.png", "b.png"}));
    HttpTestReply silent;
    // These requests get no answer at all. Unless the card stops them, they keep all four places
    // taken and the other mod's two pictures have to wait.
    silent.silent = true;
    for (const QString &name : qAsConst(stalled))
        world.service.server.route(kImages + name.toLatin1(), silent);
    world.service.server.route(kImages + "a.png", pngReply(png(QSize(40, 30))));
    world.service.server.route(kImages + "b.png", pngReply(png(QSize(40, 30))));
    world.startAlone();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    // The four the service holds have all been asked for.
    QVERIFY(waitUntil([&] { return requestedImages(world).size() == 4; }));
    QCOMPARE(Peer::pendingImages(card).size(), 4);

    card.showMod("other", QStringLiteral("ru"));
    QVERIFY(waitUntil([&] { return Peer::imageCache(card).size() == 2; }));
    // Nothing of the first mod is on its way any more.
    QVERIFY(waitUntil([&] { return card.findChildren<ModServiceRequest *>().isEmpty(); }));
    QVERIFY(Peer::pendingImages(card).isEmpty());
    // Four of the first mod and two of the second. The two names that were still waiting must be
    // forgotten at the switch, not sent once places become free.
    QCOMPARE(requestedImages(world).size(), 6);
    QCOMPARE(counter(world), QStringLiteral("1 / 2"));
}

// Creates the QApplication that the widgets need and runs the class. The include after it brings
// in the meta-object code, which a Q_OBJECT class declared in a .cpp file needs.
QTEST_MAIN(TestModCardGallery)
#include "tst_modcardgallery.moc"
