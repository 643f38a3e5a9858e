// The mod card at the sizes a player meets it (its smallest, its first size, and maximized on
// a 1366x768 screen), with none to three screenshots and with the long words a mod service
// may send: the page never grows wider than the view, nothing scrolls sideways, the buttons
// stay in sight, no text is cut off, and once everything has arrived the card lies still.

#include "modsui/moddetaildialog.h"

#include "tests/support/modcardfixture.h"
#include "tests/support/pixels.h"
#include "tests/support/textfit.h"

#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTabBar>
#include <QTextEdit>
#include <QtTest>

using Peer = ModDetailDialogTestPeer;

namespace {

// The one mod every row shows; it also ends the route of its comments.
const QString kSlug = QStringLiteral("ship-pack");
// This prefix and the next end in a slash, because a file name or the slug is appended to them as
// it stands.
const QByteArray kImages = QByteArrayLiteral("/mods/images/");
const QByteArray kComments = QByteArrayLiteral("/mods/api/comments/");

// 54 characters without a blank, as mod authors name their packs.
const QString kLongName = QStringLiteral("Realistic_Ship_Textures_And_Sails_HD_Remaster_Pack_v2");
// Underscores in place of blanks: a label that breaks lines at blanks alone finds no place to
// break this.
const QString kLongAuthor = QStringLiteral("Boatswain_Grey_Of_The_Northern_Fleet_And_Keeper_Of_All_Charts");
const QString kLongVersion = QStringLiteral("2.0.0-beta.20260714.build-with-an-uncommonly-long-tag");
// 280 characters without a blank: 20 of the address and 260 letters.
const QString kLongWord = QStringLiteral("https://example.org/") + QString(260, QLatin1Char('w'));

// Encodes a one-colour picture in memory for the test server to send; the layout checks depend on
// its size alone.
QByteArray png(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x3a7bd5));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer must be open for writing before save(), and the format is named there because a
    // buffer has no file name to take it from.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The names must match the routes set in fitsTheView(): 3 screenshots give shot-0.png to
// shot-2.png. With 0 the `images` key is still there, holding an empty array.
QJsonObject entry(int screenshots)
{
    QJsonArray images;
    for (int i = 0; i < screenshots; ++i)
        images.append(QStringLiteral("shot-%1.png").arg(i));
    return QJsonObject {{"name", "Корабли"},
                        {"name_en", "Ship pack"},
                        {"description", "Новые корабли для флота."},
                        {"author", "Anna"},
                        {"version", "1.0"},
                        {"game_version", "1.0.0.5"},
                        {"date_added", "2026-01-02T08:00:00"},
                        {"rating_average", 4.26},
                        {"rating_count", 3},
                        {"review_count", 1},
                        {"comment_count", 2},
                        {"icon", "icon.png"},
                        {"images", images}};
}

// Works on its own copy, so the caller's object stays as it was. A key in both takes the value
// from `changes`; a new key is added.
QJsonObject with(QJsonObject object, const QJsonObject &changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// Built from the inside out: a reply, the thread holding it, then five threads wrapped around
// that. This makes 1 + 1 + 5 = 7 comments, the number of rows fitsTheView() expects.
QByteArray commentPage(const QString &username, const QString &body)
{
    const QJsonObject reply {{"username", username}, {"created_at", "2026-05-01T12:34:56Z"}, {"body", body}};
    QJsonObject thread {{"username", username},
                        {"created_at", "2026-05-01T12:00:00Z"},
                        {"body", body},
                        {"updated_at", "2026-05-02T08:09:10Z"},
                        {"replies", QJsonArray {reply}}};
    // Five levels down, where replies stop stepping in.
    for (int level = 0; level < 5; ++level)
        thread = QJsonObject {{"username", username},
                              {"created_at", "2026-05-01T11:00:00Z"},
                              {"body", body},
                              {"replies", QJsonArray {thread}}};
    // Two pages are announced and one thread is sent, so more is left to load and the button for
    // it has a reason to be there.
    return QJsonDocument(QJsonObject {{"comments", QJsonArray {thread}},
                                      {"pages", 2},
                                      {"total_threads", 2},
                                      {"total_comments", 7}})
        .toJson(QJsonDocument::Compact);
}

// Counts the layout requests that reach widgets of one window.
class LayoutRequestCounter : public QObject
{
public:
    explicit LayoutRequestCounter(QWidget *window)
        : window(window)
    {
        // Installed on the application, the filter also sees events of widgets created after the
        // counter.
        qApp->installEventFilter(this);
    }
    ~LayoutRequestCounter() override { qApp->removeEventFilter(this); }

    // Open to the test, which sets it back to zero before each stretch it measures.
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window is compared separately because isAncestorOf() is false for the widget itself.
        // The cast is valid only after isWidgetType().
        if (event->type() == QEvent::LayoutRequest && watched->isWidgetType()
            && (watched == window || window->isAncestorOf(static_cast<QWidget *>(watched))))
            ++count;
        // The event has to go on to its widget: swallowing it would stop the very layout being
        // watched.
        return false;
    }

private:
    // Not owned; it must outlive the counter.
    QWidget *window;
};

// A few turns of the event loop, with the calls queued for the next turn and the layouts
// they ask for.
void turnEventLoop(int turns)
{
    // A layout may post further requests, so each turn ends by delivering what the handled events
    // have posted.
    for (int turn = 0; turn < turns; ++turn) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
}

// What is drawn of `widget` lies inside the scroll area's view, left to right.
bool insideView(const QScrollArea *scroll, const QWidget *widget)
{
    // The widget must be a descendant of the viewport for mapTo(). QRect::right() is left + width
    // - 1, so a widget of 780 pixels at 0 in a view of 780 ends at 779 and still fits. Height is
    // not checked, as the page may scroll down.
    const QRect area(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
    return area.left() >= 0 && area.right() < scroll->viewport()->width();
}

} // namespace

class TestModCardLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fitsTheView_data();
    void fitsTheView();
};

// The look players have: the launcher's style, and the 9-point font their desktops give it.
void TestModCardLayout::initTestCase()
{
    // Both are set before the first card exists, so every row is laid out with the same style and
    // font.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
}

// Each language gives 3 sizes x (4 + 2) plain rows and 2 sizes x (3 + 1) rows of long words: 26,
// so 52 in all.
void TestModCardLayout::fitsTheView_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("screenshots");
    // Laid over entry() by with(); an empty object leaves the entry alone.
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<bool>("comments");
    // The size of each screenshot the server sends.
    QTest::addColumn<QSize>("picture");

    const QSize smallest(780, 520);
    const QSize first(980, 680);
    // Maximized on a 1366x768 screen with a taskbar of 40 pixels.
    const QSize laptop(1366, 728);
    for (const QString language : {"ru", "en"}) {
        for (const QSize &size : {smallest, first, laptop}) {
            for (int screenshots = 0; screenshots <= 3; ++screenshots) {
                const QString name = QStringLiteral("%1, %2x%3, %4 screenshots")
                                         .arg(language)
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(screenshots);
                QTest::newRow(qPrintable(name)) << language << size << screenshots << QJsonObject() << false
                                                 << QSize(960, 540);
            }
            // A panorama, whose width decides how large the stage shows it.
            for (int screenshots : {1, 3}) {
                const QString name = QStringLiteral("%1, %2x%3, %4 panoramas")
                                         .arg(language)
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(screenshots);
                QTest::newRow(qPrintable(name)) << language << size << screenshots << QJsonObject() << false
                                                 << QSize(1600, 240);
            }
        }
        // Both names are long so that either language shows one. `downloads` is not in entry() and
        // is added here. 9007199254740991 is 2^53 - 1, up to which a JSON number held as a double
        // keeps every whole number exact.
        const QJsonObject longWords {{"name", kLongName},
                                     {"name_en", kLongName},
                                     {"author", kLongAuthor},
                                     {"version", kLongVersion},
                                     {"game_version", kLongVersion},
                                     {"description", QStringLiteral("Корабли ") + kLongWord},
                                     // The longest line whole numbers can give.
                                     {"rating_count", 9007199254740991.0},
                                     {"review_count", 9007199254740991.0},
                                     {"downloads", 9007199254740991.0}};
        for (const QSize &size : {smallest, first}) {
            for (int screenshots : {0, 1, 3}) {
                const QString name = QStringLiteral("%1, %2x%3, long words, %4 screenshots")
                                         .arg(language)
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(screenshots);
                QTest::newRow(qPrintable(name)) << language << size << screenshots << longWords << false
                                                 << QSize(960, 540);
            }
            const QString name =
                QStringLiteral("%1, %2x%3, long comment words").arg(language).arg(size.width()).arg(size.height());
            // The one kind of row that opens the comments page.
            QTest::newRow(qPrintable(name)) << language << size << 1 << longWords << true << QSize(960, 540);
        }
    }
}

// Fills the service, shows the card at the row's size, waits for all pictures and comments, lets
// the layout settle, and only then measures.
void TestModCardLayout::fitsTheView()
{
    QFETCH(QString, language);
    QFETCH(QSize, size);
    QFETCH(int, screenshots);
    QFETCH(QJsonObject, changes);
    QFETCH(bool, comments);
    QFETCH(QSize, picture);

    ModCardFixture world;
    world.service.catalog.insert(kSlug, with(entry(screenshots), changes));
    world.service.server.route(kImages + "icon.png", HttpTestReply::ok(png(QSize(64, 64)), "image/png"));
    for (int i = 0; i < screenshots; ++i)
        world.service.server.route(kImages + QByteArray("shot-") + QByteArray::number(i) + ".png",
                                   HttpTestReply::ok(png(picture), "image/png"));
    // The user name is the pack name twice, 108 characters without a blank.
    world.service.server.route(kComments + kSlug.toUtf8(),
                               HttpTestReply::ok(commentPage(kLongName + kLongName, kLongWord)));
    world.start();
    ModDetailDialog &card = *world.card;
    card.resize(size);
    card.showMod(kSlug, language);
    if (comments)
        card.showComments();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    // A minimum width that outgrew the row's size would have enlarged the window.
    QCOMPARE(card.size(), size);
    // The cache holds the icon besides the screenshots: with 3 of them it must reach 4 entries.
    QVERIFY(waitUntil([&] {
        return Peer::imageCache(card).size() == screenshots + 1 && Peer::pendingImages(card).isEmpty()
            && (!comments || Peer::commentsLoaded(card));
    }));

    // Everything has arrived: what the arrivals set off settles within a few turns, and then
    // nothing more is laid out.
    LayoutRequestCounter requests(&card);
    // At most 20 x 5 turns to settle. Running out of rounds is no failure here; the count over the
    // next ten turns decides.
    for (int round = 0; round < 20; ++round) {
        requests.count = 0;
        turnEventLoop(5);
        if (requests.count == 0)
            break;
    }
    requests.count = 0;
    turnEventLoop(10);
    QCOMPARE(requests.count, 0);

    // Taken before the checks below, since the first that fails ends the row.
    keepForReview(card.grab().toImage(),
                  QStringLiteral("mod-card-layout-") + QString::fromUtf8(QTest::currentDataTag()));
    auto *scroll = world.cardWidget<QScrollArea>("modCardScroll");
    QWidget *content = scroll->widget();
    QVERIFY2(content->width() <= scroll->viewport()->width(),
             qPrintable(QStringLiteral("content %1 wide in a view of %2")
                            .arg(content->width())
                            .arg(scroll->viewport()->width())));
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    for (const char *name : {"modCardAction", "modCardFiles", "modCardWebsite", "modCardTabs"})
        QVERIFY2(insideView(scroll, world.cardWidget<QWidget>(QLatin1String(name))), name);
    const QStringList clipped = clippedTexts(&card);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    // The text field scrolls on its own, so the page's scroll bar tells nothing about a long word
    // in it.
    QVERIFY(!world.cardWidget<QTextEdit>("modCardDescriptionText")->horizontalScrollBar()->isVisible());

    // On the comments page the stage is hidden along with the description view.
    if (screenshots > 0 && !comments) {
        // The picture is on the stage, inside its border.
        auto *stage = world.cardWidget<QPushButton>("modCardStage");
        QVERIFY(insideView(scroll, stage));
        QVERIFY(stage->text().isEmpty());
        QVERIFY(!stage->icon().isNull());
        QVERIFY(stage->iconSize().width() <= stage->width() - 14);
        QVERIFY(stage->iconSize().height() <= stage->height() - 14);
        // An empty icon size would pass both limits above.
        QVERIFY(stage->iconSize().width() > 0);
    }
    if (comments) {
        const QList<QFrame *> rows = content->findChildren<QFrame *>(QStringLiteral("modCommentCard"));
        // findChildren() searches at every depth, so nested replies count too.
        QCOMPARE(rows.size(), 7);
        for (QFrame *row : rows)
            QVERIFY(insideView(scroll, row));
        QVERIFY(insideView(scroll, world.cardWidget<QWidget>("commentsMoreButton")));
    }
}

// The class is declared in this .cpp, so its moc output has to be included here.
QTEST_MAIN(TestModCardLayout)
#include "tst_modcardlayout.moc"
