/*
 * Drives the mod card against a local test service and checks what it shows, what it asks for and
 * how it reacts to the engine. A typical case puts an entry into the fixture's catalog, starts the
 * world, calls showMod() and reads labels by object name; the test peer reaches state that no
 * widget shows. The values come from the catalog entry, from a detail document laid over it until
 * the next render, and from the engine. Entries are put in before start(); later edits reach the
 * card through refreshCatalog(). Answers arrive through the event loop, so a case waits for a
 * signal or a request count before it judges them, and what it checks without waiting is the
 * card's immediate work.
 */
#include "modsui/moddetaildialog.h"
#include "modsui/modservicerequest.h"

#include "tests/support/desktopurls.h"
#include "tests/support/modcardfixture.h"
#include "tests/support/pixels.h"
#include "tests/support/zipfixture.h"

#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

using Peer = ModDetailDialogTestPeer;

namespace {

// Used for entries that are shown but not installed; actionButton() and descriptionAfterMerge()
// install a release under ModReleases::kSlug.
const QString kSlug = QStringLiteral("ship-pack");
// What the card writes for a fact without text and for a date it cannot read.
const QString kDash = QStringLiteral("—");

// A catalog entry with every key the card reads.
QJsonObject shipPack()
{
    // The values tell their sources apart: `description` differs from the texts in `descriptions`,
    // both dates carry a time the card cuts off, and 4.26 has to be rounded. There is no `icon`
    // and no `images`; cases that need pictures add them through with().
    return QJsonObject {
        {"name", "Корабли"},
        {"name_ru", "Корабли"},
        {"name_en", "Ship pack"},
        {"description", "Новые корабли"},
        {"descriptions", QJsonObject {{"ru", "Новые корабли для флота"}, {"en", "New ships for the fleet"}}},
        {"author", "Anna"},
        {"version", "1.0"},
        {"game_version", "1.5"},
        {"current_game_version", "1.6"},
        {"game_status", "outdated"},
        {"requires_new_game", false},
        {"date_added", "2026-01-02T08:00:00"},
        {"date_edited", "2026-02-03T10:00:00"},
        {"downloads", 1520},
        {"rating_average", 4.26},
        {"rating_count", 3},
        {"review_count", 1},
        {"comment_count", 7},
    };
}

// Takes the object by value, so shipPack() or a shared base stays unchanged. A key in both gets
// the value from `changes`, and a new key is added, which lets one helper both alter and extend an
// entry.
QJsonObject with(QJsonObject object, const QJsonObject &changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// The counterpart of with() for missing keys, which the card treats differently from empty or null
// ones. Removing a key that is not there does nothing.
QJsonObject without(QJsonObject object, const QStringList &keys)
{
    for (const QString &key : keys)
        object.remove(key);
    return object;
}

using ModReleases::lines;

// The label's pixmap as an image, so that cases can read single pixels and compare whole pictures
// with ==. A label without a pixmap gives a null image.
QImage shownIcon(const ModCardFixture &world)
{
    return world.cardWidget<QLabel>(QStringLiteral("modCardIcon"))->pixmap(Qt::ReturnByValue).toImage();
}

// The text without formatting. It includes whatever the card puts above the description, such as a
// merge warning.
QString plainDescription(const ModCardFixture &world)
{
    return world.cardWidget<QTextEdit>(QStringLiteral("modCardDescriptionText"))->toPlainText();
}

// Neither the card, its window nor the engine has a request on its way: whatever they sent,
// the service has seen.
bool nothingOnItsWay(const ModCardFixture &world)
{
    // Works because a request is a child object of whoever sent it for as long as it runs. A
    // request still queued for the next turn is not seen, so cases that expect silence call
    // runDueEvents() first.
    return world.card->findChildren<ModServiceRequest *>().isEmpty()
        && (!world.window || world.window->findChildren<ModServiceRequest *>().isEmpty())
        && world.mods->findChildren<ServiceRequest *>().isEmpty();
}

} // namespace

// Each slot that needs a card builds its own ModCardFixture, so no catalog, server or card state
// passes from one case to the next. A slot ending in _data fills the rows for the slot of the same
// name, which then runs once per row with a fresh fixture.
class TestModDetailDialog : public QObject
{
    Q_OBJECT

private slots:
    void widgetTree();
    void cardSizeFor_data();
    void cardSizeFor();
    void startValues();
    void look();
    void placeholderIcon();
    void cachedIcon();
    void notInCatalog();
    void showModLanguage_data();
    void showModLanguage();
    void showSameModAgain();
    void showAnotherMod();
    void setLanguage();
    void hiddenCardIgnoresCatalogChanges();
    void visibleCardFollowsTheEngine();
    void detailForAnotherSlugOrLanguage();
    void detailOverlay();
    void applyDetail_data();
    void applyDetail();
    void commentTotal();
    void metaLine_data();
    void metaLine();
    void newGame_data();
    void newGame();
    void gameStatus_data();
    void gameStatus();
    void ratingLine_data();
    void ratingLine();
    void facts();
    void setFact_data();
    void setFact();
    void localized_data();
    void localized();
    void titles_data();
    void titles();
    void actionButton_data();
    void actionButton();
    void actionSlot();
    void websiteButton();
    void screenshotList();
    void tabs();
    void descriptionAfterMerge();
    void descriptionWithCompatibilityPatch();
    void descriptionShowsTheTop();
};

// Checks the card as built, before any mod is shown. The object names are the contract the other
// cases rely on: renaming a widget breaks every lookup by cardWidget().
void TestModDetailDialog::widgetTree()
{
    ModCardFixture world;
    world.start();
    ModDetailDialog &card = *world.card;

    QCOMPARE(card.objectName(), QStringLiteral("modDetailDialog"));
    QCOMPARE(card.parent(), world.window.get());
    QVERIFY(!(card.windowFlags() & Qt::WindowContextHelpButtonHint));
    QVERIFY(card.isModal());
    QCOMPARE(card.minimumSize(), QSize(780, 520));
    // The expected size is computed from the screen the test runs on, so the case holds on a small
    // display as well.
    QCOMPARE(card.size(), ModDetailDialog::cardSizeFor(QGuiApplication::primaryScreen()->availableGeometry().size()));
    QVERIFY(card.isHidden());
    // No meta-object of its own: every connection goes to a function object.
    QCOMPARE(QByteArray(card.metaObject()->className()), QByteArray("QDialog"));

    // Looks up by name alone and checks the type afterwards, so a widget of the right name but the
    // wrong class fails just like a missing one.
    const auto exists = [&world](const char *type, const QString &name) {
        QObject *found = world.card->findChild<QObject *>(name);
        return found && found->inherits(type);
    };
    const QList<QPair<const char *, const char *>> tree = {
        {"QScrollArea", "modCardScroll"},
        {"QWidget", "modCardContent"},
        {"QFrame", "modCardHeader"},
        {"QLabel", "modCardIcon"},
        {"QLabel", "modCardEyebrow"},
        {"QLabel", "modCardTitle"},
        {"QLabel", "modCardMeta"},
        {"QPushButton", "modCardAction"},
        {"QPushButton", "modCardFiles"},
        {"QPushButton", "modCardWebsite"},
        {"QLabel", "modCardNewGameNotice"},
        {"QTabBar", "modCardTabs"},
        {"QFrame", "modCardDescription"},
        {"QLabel", "modCardDescriptionTitle"},
        {"QTextEdit", "modCardDescriptionText"},
        {"QFrame", "modCardFacts"},
        {"QLabel", "modCardFactsTitle"},
        {"QFrame", "modCardRating"},
        {"QLabel", "modCardRatingTitle"},
        {"QLabel", "modCardRatingSummary"},
    };
    for (const auto &widget : tree)
        QVERIFY2(exists(widget.first, QLatin1String(widget.second)), widget.second);

    // In the order the card shows them; the loop below depends on it.
    const QStringList keys = {"version",          "gameVersion", "newGame", "currentGameVersion",
                              "localGameVersion", "gameStatus",  "author",  "date",
                              "dateEdited",       "downloads"};
    auto *facts = world.cardWidget<QFrame>("modCardFacts");
    QCOMPARE(Peer::factCaptions(card).size(), keys.size());
    QCOMPARE(Peer::factValues(card).size(), keys.size());
    // Below zero, so that a first caption at y = 0 still passes.
    int previousTop = -1;
    // The card has not been shown, so nothing has laid out this frame yet. Without a size of its
    // own the y() values below would say nothing about the order.
    facts->adjustSize();
    for (const QString &key : keys) {
        QLabel *caption = world.cardWidget<QLabel>("modCardFactCaption_" + key);
        QLabel *value = world.cardWidget<QLabel>("modCardFactValue_" + key);
        QVERIFY2(caption && value, qPrintable(key));
        QCOMPARE(Peer::factCaptions(card).value(key), caption);
        QCOMPARE(Peer::factValues(card).value(key), value);
        QVERIFY(facts->isAncestorOf(caption));
        QVERIFY(value->wordWrap());
        // In card order, each caption right above its value.
        QVERIFY2(caption->y() > previousTop, qPrintable(key));
        QVERIFY(value->y() > caption->y());
        // The next caption has to start below the top of this value, which keeps the pairs from
        // overlapping in order.
        previousTop = value->y();
    }

    // The header holds icon, texts and buttons; the pages sit under the tab bar.
    auto *header = world.cardWidget<QFrame>("modCardHeader");
    for (const char *name : {"modCardIcon", "modCardEyebrow", "modCardTitle", "modCardMeta", "modCardAction",
                             "modCardFiles", "modCardWebsite"})
        QVERIFY2(header->isAncestorOf(world.cardWidget<QWidget>(QLatin1String(name))), name);
    auto *scroll = world.cardWidget<QScrollArea>("modCardScroll");
    QCOMPARE(scroll->widget(), world.cardWidget<QWidget>("modCardContent"));
    // The content takes the width of the view as long as its minimum width allows it. The checks
    // for sideways scrolling in the layout test rest on this.
    QVERIFY(scroll->widgetResizable());
    QCOMPARE(scroll->frameShape(), QFrame::NoFrame);
    // Description, facts and rating share one parent view, so hiding that view when the comments
    // open hides all three.
    QVERIFY(Peer::descriptionView(card)->isAncestorOf(world.cardWidget<QFrame>("modCardDescription")));
    QVERIFY(Peer::descriptionView(card)->isAncestorOf(facts));
    QVERIFY(Peer::descriptionView(card)->isAncestorOf(world.cardWidget<QFrame>("modCardRating")));

    auto *icon = world.cardWidget<QLabel>("modCardIcon");
    // Equal minimum and maximum fix the label at 86x86. The icon sizes expected in
    // placeholderIcon() and cachedIcon() follow from this.
    QCOMPARE(icon->minimumSize(), QSize(86, 86));
    QCOMPARE(icon->maximumSize(), QSize(86, 86));
    QCOMPARE(icon->alignment(), Qt::AlignCenter);
    QCOMPARE(facts->minimumWidth(), 252);
    QCOMPARE(facts->maximumWidth(), 252);
    auto *description = world.cardWidget<QTextEdit>("modCardDescriptionText");
    QVERIFY(description->isReadOnly());
    QCOMPARE(description->minimumHeight(), 170);
    QVERIFY(world.cardWidget<QLabel>("modCardTitle")->wordWrap());
    QVERIFY(world.cardWidget<QLabel>("modCardMeta")->wordWrap());
    QVERIFY(world.cardWidget<QLabel>("modCardNewGameNotice")->wordWrap());
    // isHidden() reads the widget's own flag. isVisible() would be false for every child here,
    // because the card itself is not shown.
    QVERIFY(world.cardWidget<QLabel>("modCardNewGameNotice")->isHidden());
    QVERIFY(Peer::commentsView(card)->isHidden());
    QVERIFY(!Peer::descriptionView(card)->isHidden());

    auto *tabs = world.cardWidget<QTabBar>("modCardTabs");
    QCOMPARE(tabs->count(), 2);
    QVERIFY(!tabs->expanding());
    QVERIFY(!tabs->drawBase());
    QCOMPARE(tabs->currentIndex(), 0);

    for (const char *name : {"modCardAction", "modCardFiles", "modCardWebsite"})
        QCOMPARE(world.cardWidget<QPushButton>(QLatin1String(name))->cursor().shape(),
                 Qt::PointingHandCursor);

    // Texts of the service are shown as they stand.
    QStringList serviceLabels = {"modCardTitle", "modCardMeta", "modCardRatingSummary"};
    // Adds the ten fact values to the three labels above. With Qt's automatic text format a name
    // such as <b>x</b> would be drawn as markup instead of being shown letter by letter.
    for (const QString &key : keys)
        serviceLabels.append("modCardFactValue_" + key);
    for (const QString &name : serviceLabels)
        QCOMPARE(world.cardWidget<QLabel>(name)->textFormat(), Qt::PlainText);
}

// The state after start() with no mod shown. notInCatalog() and setLanguage() build on it: an
// empty slug is how the card knows that there is nothing to render or to ask for.
void TestModDetailDialog::startValues()
{
    ModCardFixture world;
    world.start();
    ModDetailDialog &card = *world.card;

    QVERIFY(Peer::slug(card).isEmpty());
    QCOMPARE(Peer::language(card), QStringLiteral("ru"));
    // As a child of the card, the network object is destroyed along with it.
    QCOMPARE(Peer::network(card)->parent(), &card);
    QVERIFY(Peer::imageNames(card).isEmpty());
    QCOMPARE(Peer::currentImage(card), 0);
    QVERIFY(Peer::imageCache(card).isEmpty());
    QVERIFY(Peer::pendingImages(card).isEmpty());
    QVERIFY(Peer::thumbnails(card).isEmpty());
    QVERIFY(Peer::loadedComments(card).isEmpty());
    // No comments are asked for until a mod is shown.
    QVERIFY(!Peer::commentsReply(card));
    QCOMPARE(Peer::commentsPage(card), 0);
    QCOMPARE(Peer::commentsPages(card), 0);
    QCOMPARE(Peer::commentsTotalThreads(card), 0);
    QCOMPARE(Peer::commentsTotalComments(card), 0);
    QVERIFY(!Peer::commentsLoaded(card));
    QVERIFY(!Peer::commentsFailed(card));
    QVERIFY(!Peer::hasActionHandler(card));
}

// What a player sees of the look: each surface in its colour.
void TestModDetailDialog::look()
{
    ModCardFixture world;
    // The notice is hidden unless a new game is required, and a hidden widget has no pixels to
    // sample.
    world.service.catalog.insert(kSlug, with(shipPack(), {{"requires_new_game", true}}));
    world.start();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    // RGB32 carries no alpha, so pixel() reports every pixel as opaque, like the expected colours.
    const QImage shot = card.grab().toImage().convertToFormat(QImage::Format_RGB32);
    keepForReview(shot, QStringLiteral("mod-card-ru"));

    // The picture shows the whole card, so each point is mapped from its widget to the card. Image
    // pixels and widget coordinates agree at a device pixel ratio of 1.
    const auto at = [&card](QWidget *widget, QPoint point) { return widget->mapTo(&card, point); };
    // The message names the surface and the colour found, because a failing line number alone
    // would point into this lambda for every surface.
    const auto expect = [&shot](QPoint point, QRgb color, const char *what) {
        QVERIFY2(near(shot.pixel(point), kOpaque | color),
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(what), describe(shot.pixel(point)))));
    };
    expect(QPoint(5, 5), 0x14242d, "dialog");
    auto *header = world.cardWidget<QFrame>("modCardHeader");
    // Half way along the top edge: three pixels down is the surface, row 0 on the next line is the
    // border. Both points stay clear of the header's contents.
    expect(at(header, QPoint(header->width() / 2, 3)), 0x1b323d, "card");
    expect(at(header, QPoint(header->width() / 2, 0)), 0x567982, "card border");
    auto *notice = world.cardWidget<QLabel>("modCardNewGameNotice");
    // Close to the right edge, away from where the text begins.
    expect(at(notice, QPoint(notice->width() - 4, notice->height() / 2)), 0x3b352d, "new-game notice");
    expect(at(notice, QPoint(notice->width() / 2, 0)), 0xa78b5c, "new-game notice border");
    auto *description = world.cardWidget<QTextEdit>("modCardDescriptionText");
    expect(at(description, QPoint(description->width() - 6, 6)), 0x162c36, "description");
    auto *tabs = world.cardWidget<QTabBar>("modCardTabs");
    // Three pixels above the lower edge, below the caption. In a tab 40 pixels high at y = 0 the
    // centre is 19, and 19 + 20 - 3 gives row 36 of 0 to 39.
    expect(at(tabs, tabs->tabRect(0).center() + QPoint(0, tabs->tabRect(0).height() / 2 - 3)), 0x326775,
           "selected tab");
    expect(at(tabs, tabs->tabRect(1).center() + QPoint(0, tabs->tabRect(1).height() / 2 - 3)), 0x213e49,
           "tab");
    auto *action = world.cardWidget<QPushButton>("modCardAction");
    expect(at(action, QPoint(4, action->height() / 2)), 0x25434e, "button");
    auto *icon = world.cardWidget<QLabel>("modCardIcon");
    // Outside the placeholder's disc, where the label's own background shows. The disc begins near
    // x = 4 of 86, a radius of about 39 around (43, 43), while (8, 8) lies about 49 away.
    expect(at(icon, QPoint(8, 8)), 0x102832, "icon well");

    const QList<QPair<const char *, QRgb>> labels = {{"modCardEyebrow", 0xa9eae6},
                                                     {"modCardTitle", 0xeffaf8},
                                                     {"modCardMeta", 0xb4d0d1},
                                                     {"modCardDescriptionTitle", 0xa9eae6},
                                                     {"modCardFactsTitle", 0xa9eae6},
                                                     {"modCardFactCaption_version", 0x9dbabe},
                                                     {"modCardFactValue_version", 0xeaf8f6},
                                                     {"modCardRatingTitle", 0xa9eae6},
                                                     {"modCardRatingSummary", 0xeaf8f6}};
    // Each colour is checked twice: as the palette the label ends up with, and as the #rrggbb text
    // in the label's own style sheet, which a colour inherited from a parent would not satisfy.
    for (const auto &label : labels) {
        QLabel *widget = world.cardWidget<QLabel>(QLatin1String(label.first));
        QCOMPARE(widget->palette().color(QPalette::Inactive, QPalette::WindowText), QColor(label.second));
        QVERIFY2(widget->styleSheet().contains(QColor(label.second).name()), label.first);
    }
    QCOMPARE(world.cardWidget<QLabel>("modCardTitle")->font().pointSize(), 23);
    QVERIFY(world.cardWidget<QLabel>("modCardTitle")->font().bold());
    QCOMPARE(world.cardWidget<QLabel>("modCardMeta")->font().pointSize(), 10);
    QCOMPARE(world.cardWidget<QLabel>("modCardFactsTitle")->font().pointSize(), 16);
    QCOMPARE(world.cardWidget<QLabel>("modCardFactCaption_version")->font().pointSize(), 9);
    QCOMPARE(world.cardWidget<QLabel>("modCardRatingSummary")->font().pointSize(), 11);
    QCOMPARE(notice->font().pointSize(), 11);
    QCOMPARE(action->font().pointSize(), 10);
    QVERIFY(action->font().bold());
    // The description's text in its colour, set on the document itself.
    QTextCursor cursor(description->document());
    // charFormat() describes the character before the cursor, so the cursor first steps over one.
    cursor.movePosition(QTextCursor::NextCharacter);
    QCOMPARE(cursor.charFormat().foreground().color(), QColor(0xeaf8f6));

    // The English card is only kept as a picture; no colour is checked on it.
    card.showMod(kSlug, QStringLiteral("en"));
    keepForReview(card.grab().toImage(), QStringLiteral("mod-card-en"));
}

// Samples single points of the drawn icon instead of comparing it with a stored picture, so the
// same table of points serves both sizes.
void TestModDetailDialog::placeholderIcon()
{
    for (const int side : {64, 86}) {
        const QImage icon = Peer::placeholderIcon(QSize(side, side)).toImage();
        QCOMPARE(icon.size(), QSize(side, side));
        // The points are given on a grid of 64. At side 86 a unit is 1.34375 pixels, so (3, 32) is
        // read at int(4.03) = 4 and int(43.0) = 43.
        const double unit = side / 64.0;
        const auto pixel = [&icon, unit](double x, double y) {
            return icon.pixel(int(x * unit), int(y * unit));
        };
        QCOMPARE(qAlpha(pixel(0.5, 0.5)), 0); // outside the disc
        // Thin lines get wide tolerances, 60 and 30, because their pixels can blend with what lies
        // beside them; points on flat areas get 8.
        QVERIFY2(near(pixel(3, 32), kOpaque | 0x6bc7cb, 60), qPrintable(describe(pixel(3, 32)))); // rim
        QVERIFY2(near(pixel(5, 32), kOpaque | 0x102832, 8), qPrintable(describe(pixel(5, 32)))); // disc
        QVERIFY2(near(pixel(12, 32), kOpaque | 0x102832, 8),
                 qPrintable(describe(pixel(12, 32)))); // in the ring
        QVERIFY2(near(pixel(24, 38), kOpaque | 0x102832, 8),
                 qPrintable(describe(pixel(24, 38)))); // in the box
        QVERIFY2(near(pixel(24, 32), kOpaque | 0xe5f6f4, 30),
                 qPrintable(describe(pixel(24, 32)))); // lid line
        QVERIFY2(near(pixel(32, 37), kOpaque | 0xe5f6f4, 30), qPrintable(describe(pixel(32, 37)))); // clasp
        QVERIFY2(near(pixel(32, 20), kOpaque | 0x6bc7cb, 30), qPrintable(describe(pixel(32, 20)))); // stroke
    }
    // An empty size gives a null pixmap, which a caller can test for.
    QVERIFY(Peer::placeholderIcon(QSize(0, 0)).isNull());

    // A mod without an icon shows it at the label's size.
    ModCardFixture world;
    // shipPack() names no icon, so the placeholder stands in and no picture is asked for.
    world.service.catalog.insert(kSlug, shipPack());
    world.start();
    world.card->showMod(kSlug, QStringLiteral("ru"));
    // Compared pixel for pixel with a fresh drawing at the label's size; a smaller icon scaled up
    // would differ.
    QCOMPARE(shownIcon(world), Peer::placeholderIcon(QSize(86, 86)).toImage());
    QVERIFY(world.service.server.requestsTo("/mods/images/").isEmpty());
}

// A cached icon is shown scaled into the label, its aspect kept.
void TestModDetailDialog::cachedIcon()
{
    ModCardFixture world;
    // The service has no picture under this name, so what shows up later can only come from the
    // cache.
    world.service.catalog.insert(kSlug, with(shipPack(), {{"icon", "ship.png"}}));
    world.start();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    // Named but not yet cached: the placeholder stands in until the picture is there.
    QCOMPARE(shownIcon(world), Peer::placeholderIcon(QSize(86, 86)).toImage());

    QPixmap wide(200, 100);
    wide.fill(QColor(0xc83b4e));
    // Putting a picture into the cache changes no label by itself; renderMod() has to look it up
    // again.
    Peer::imageCache(card).insert(QStringLiteral("ship.png"), wide);
    Peer::renderMod(card);
    const QImage shown = shownIcon(world);
    // 200x100 shrinks by 86 / 200 = 0.43, which gives 86x43. Filling the whole label would have
    // given 86x86.
    QCOMPARE(shown.size(), QSize(86, 43));
    QCOMPARE(shown.pixel(40, 20), QColor(0xc83b4e).rgb());
}

// A slug that is not in the catalog: the card is neither shown nor changed, and nothing is
// asked of the service.
void TestModDetailDialog::notInCatalog()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, shipPack());
    world.start();
    ModDetailDialog &card = *world.card;
    const QString title = card.windowTitle();

    card.showMod(QStringLiteral("missing"), QStringLiteral("en"));
    // An empty slug is turned down like an unknown one.
    card.showMod(QString(), QStringLiteral("en"));
    // Lets calls queued for the next turn run; without this an unsent request would pass as no
    // request.
    runDueEvents();
    QVERIFY(nothingOnItsWay(world));
    QVERIFY(card.isHidden());
    QVERIFY(Peer::slug(card).isEmpty());
    // The calls above passed "en", yet the language is still the starting one: the slug is checked
    // before anything is taken over.
    QCOMPARE(Peer::language(card), QStringLiteral("ru"));
    QCOMPARE(card.windowTitle(), title);
    QCOMPARE(world.requestsSinceStart().size(), 0);

    // Shown before: it keeps its mod and stays open.
    card.showMod(kSlug, QStringLiteral("ru"));
    // The detail request of this showMod() must have arrived first, so that a second one could be
    // told apart below.
    QVERIFY(waitUntil([&] { return world.detailRequests(kSlug).size() == 1; }));
    card.showMod(QStringLiteral("missing"), QStringLiteral("en"));
    QVERIFY(card.isVisible());
    QCOMPARE(Peer::slug(card), kSlug);
    QCOMPARE(world.cardWidget<QLabel>("modCardTitle")->text(), QStringLiteral("Корабли"));
    QVERIFY(waitUntil([&] { return nothingOnItsWay(world); }));
    // Finishing a request can queue further calls, so they are run and the check is repeated
    // before the count is final.
    runDueEvents();
    QVERIFY(nothingOnItsWay(world));
    // The single request is the one of the successful showMod().
    QCOMPARE(world.requestsSinceStart().size(), 1);
}

// Only "en" selects English. Any other code, known or not, falls back to Russian, as does an empty
// one.
void TestModDetailDialog::showModLanguage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("english");

    QTest::newRow("en") << "en" << true;
    QTest::newRow("ru") << "ru" << false;
    QTest::newRow("de") << "de" << false;
    QTest::newRow("empty") << "" << false;
}

void TestModDetailDialog::showModLanguage()
{
    QFETCH(QString, code);
    QFETCH(bool, english);

    ModCardFixture world;
    world.service.catalog.insert(kSlug, shipPack());
    world.start();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, code);

    const QString language = english ? QStringLiteral("en") : QStringLiteral("ru");
    // The card keeps the language it settled on, not the code it was given.
    QCOMPARE(Peer::language(card), language);
    QCOMPARE(Peer::slug(card), kSlug);
    QVERIFY(card.isVisible());
    // labelText() takes the Russian text first and the English second.
    QCOMPARE(card.labelText(QStringLiteral("да"), QStringLiteral("yes")),
             english ? QStringLiteral("yes") : QStringLiteral("да"));
    QCOMPARE(world.cardWidget<QLabel>("modCardEyebrow")->text(),
             english ? QStringLiteral("ZELMORA MOD") : QStringLiteral("МОДИФИКАЦИЯ ZELMORA"));
    QCOMPARE(world.cardWidget<QLabel>("modCardTitle")->text(),
             english ? QStringLiteral("Ship pack") : QStringLiteral("Корабли"));

    QVERIFY(waitUntil([&] { return world.detailRequests(kSlug).size() == 1; }));
    // The request carries the settled language too: for "de" the service is asked with lang=ru.
    QCOMPARE(world.detailRequests(kSlug).at(0).target,
             QByteArray("/mods/api/detail/ship-pack?lang=") + language.toLatin1());
}

// The same mod again: its pictures stay, the description page comes back and the detail is
// asked for again.
void TestModDetailDialog::showSameModAgain()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, shipPack());
    world.start();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    QPixmap picture(10, 10);
    picture.fill(Qt::red);
    // No entry names this picture, so it can stay in the cache only if the second showMod() leaves
    // the cache alone.
    Peer::imageCache(card).insert(QStringLiteral("one.png"), picture);
    // Moves to the second tab, so that the return to the first can be seen.
    card.showComments();
    // Closing only hides the card; its slug and cache live on, and the next showMod() finds them.
    card.close();
    QVERIFY(card.isHidden());

    card.showMod(kSlug, QStringLiteral("ru"));
    QVERIFY(card.isVisible());
    QCOMPARE(Peer::imageCache(card).keys(), QStringList {"one.png"});
    QCOMPARE(world.cardWidget<QTabBar>("modCardTabs")->currentIndex(), 0);
    QVERIFY(!Peer::descriptionView(card)->isHidden());
    QVERIFY(Peer::commentsView(card)->isHidden());
    // One request for each showMod(), although mod and language are the same: the detail may have
    // changed in the meantime.
    QVERIFY(waitUntil([&] { return world.detailRequests(kSlug).size() == 2; }));
}

// Another mod: the cache is emptied before it renders, so the first mod's icon never shows,
// even under the same file name.
void TestModDetailDialog::showAnotherMod()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, with(shipPack(), {{"icon", "icon.png"}}));
    // Both mods use the same icon name. Cache keys are bare file names, so a cache kept across
    // mods would show the first mod's picture here.
    world.service.catalog.insert("other", with(shipPack(), {{"icon", "icon.png"}, {"name_ru", "Другой"}}));
    world.start();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    QPixmap picture(86, 86);
    picture.fill(Qt::red);
    Peer::imageCache(card).insert(QStringLiteral("icon.png"), picture);
    Peer::renderMod(card);
    QCOMPARE(shownIcon(world).pixel(40, 40), QColor(Qt::red).rgb());

    card.showMod(QStringLiteral("other"), QStringLiteral("ru"));
    // Checked before the event loop runs again, so nothing could have been downloaded in between.
    QVERIFY(Peer::imageCache(card).isEmpty());
    QCOMPARE(shownIcon(world), Peer::placeholderIcon(QSize(86, 86)).toImage());
    QCOMPARE(world.cardWidget<QLabel>("modCardTitle")->text(), QStringLiteral("Другой"));
    QVERIFY(waitUntil([&] { return world.detailRequests("other").size() == 1; }));
}

void TestModDetailDialog::setLanguage()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, shipPack());
    world.start();
    ModDetailDialog &card = *world.card;

    // Nothing shown yet: only the language is kept.
    card.setLanguage(QStringLiteral("en"));
    // The language is taken over before any mod is shown, and showMod() later replaces it with its
    // own.
    QCOMPARE(Peer::language(card), QStringLiteral("en"));
    QVERIFY(world.cardWidget<QLabel>("modCardTitle")->text().isEmpty());
    // Gives a wrongly queued detail request the chance to go out before its absence is checked.
    runDueEvents();
    QVERIFY(nothingOnItsWay(world));
    QCOMPARE(world.requestsSinceStart().size(), 0);
    card.setLanguage(QStringLiteral("de"));
    QCOMPARE(Peer::language(card), QStringLiteral("ru"));

    card.showMod(kSlug, QStringLiteral("ru"));
    // Waiting here fixes the order of arrival, so that index 1 below is surely the request made by
    // the switch.
    QVERIFY(waitUntil([&] { return world.detailRequests(kSlug).size() == 1; }));
    card.setLanguage(QStringLiteral("en"));
    QCOMPARE(Peer::language(card), QStringLiteral("en"));
    // Labels, buttons and description change within the call; only the fresh detail has to be
    // waited for.
    QCOMPARE(world.cardWidget<QLabel>("modCardTitle")->text(), QStringLiteral("Ship pack"));
    QCOMPARE(world.cardWidget<QPushButton>("modCardAction")->text(), QStringLiteral("Install mod"));
    QCOMPARE(plainDescription(world), QStringLiteral("New ships for the fleet"));
    QVERIFY(waitUntil([&] { return world.detailRequests(kSlug).size() == 2; }));
    QCOMPARE(world.detailRequests(kSlug).at(1).target, QByteArray("/mods/api/detail/ship-pack?lang=en"));

    // Hidden with a mod: rendered and asked again all the same.
    card.close();
    // The empty code means Russian again, and the request that follows says so.
    card.setLanguage(QStringLiteral(""));
    QCOMPARE(world.cardWidget<QLabel>("modCardTitle")->text(), QStringLiteral("Корабли"));
    QVERIFY(waitUntil([&] { return world.detailRequests(kSlug).size() == 3; }));
    QCOMPARE(world.detailRequests(kSlug).at(2).target, QByteArray("/mods/api/detail/ship-pack?lang=ru"));
    // Rendering a hidden card must not bring it back onto the screen.
    QVERIFY(card.isHidden());
}

// A hidden card does not follow the catalog; the next showMod renders anyway.
void TestModDetailDialog::hiddenCardIgnoresCatalogChanges()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, shipPack());
    world.start();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    card.close();

    // Changing the service's catalog alone is not noticed; refreshCatalog() below fetches it.
    world.service.catalog.insert(kSlug, with(shipPack(), {{"name_ru", "Новые корабли"}}));
    // The spy must exist before the refresh, or the signal could be missed.
    QSignalSpy changed(world.mods.get(), &Mods::catalogChanged);
    world.mods->refreshCatalog();
    QVERIFY(waitUntil([&] { return changed.count() >= 1; }));
    // Proves that the engine already has the new name, so the old title on the next line is the
    // card's choice and not a late answer.
    QCOMPARE(world.mods->displayName(kSlug), QStringLiteral("Новые корабли"));
    QCOMPARE(world.cardWidget<QLabel>("modCardTitle")->text(), QStringLiteral("Корабли"));

    // Showing the mod renders from the engine's present catalog, even though slug and language
    // have not changed.
    card.showMod(kSlug, QStringLiteral("ru"));
    QCOMPARE(world.cardWidget<QLabel>("modCardTitle")->text(), QStringLiteral("Новые корабли"));
}

// A visible card renders again on every change of the catalog or of the installed mods.
void TestModDetailDialog::visibleCardFollowsTheEngine()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, shipPack());
    world.start();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    auto *action = world.cardWidget<QPushButton>("modCardAction");
    QVERIFY(action->isEnabled());

    // No waiting here: the engine's signal reaches the card within the call.
    world.mods->setOperationsSuspended(true);
    QVERIFY(!action->isEnabled());
    world.mods->setOperationsSuspended(false);
    QVERIFY(action->isEnabled());

    world.service.catalog.insert(kSlug, with(shipPack(), {{"version", "2.0"}}));
    QSignalSpy changed(world.mods.get(), &Mods::catalogChanged);
    // Unlike the suspension, a new catalog has to travel through the event loop.
    world.mods->refreshCatalog();
    QVERIFY(waitUntil([&] { return changed.count() >= 1; }));
    QCOMPARE(world.factValue("version"), QStringLiteral("2.0"));

    // The installed game's version is known to the engine and not to the catalog, yet it renders
    // the card all the same.
    world.mods->setLocalGameVersion(QStringLiteral("1.6.0.1"));
    QCOMPARE(world.factValue("localGameVersion"), QStringLiteral("1.6.0.1"));
}

// Detail documents count only for the shown mod in the card's language.
void TestModDetailDialog::detailForAnotherSlugOrLanguage()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, shipPack());
    world.service.catalog.insert("other", shipPack());
    // The same document serves both mods, so whichever answer was wrongly accepted would show this
    // name.
    const QJsonObject detail {{"name", "Из документа"}, {"description", "Описание из документа"}};
    world.service.details.insert(kSlug, detail);
    world.service.details.insert("other", detail);
    world.start();
    ModDetailDialog &card = *world.card;
    QSignalSpy ready(world.mods.get(), &Mods::detailReady);
    card.showMod(kSlug, QStringLiteral("ru"));
    QVERIFY(waitUntil([&] { return ready.count() == 1; }));
    QCOMPARE(world.cardWidget<QLabel>("modCardTitle")->text(), QStringLiteral("Из документа"));
    // A render goes back to the catalog's values and wipes the document from the card. From here
    // on any document that is applied would show in the title.
    Peer::renderMod(card);
    QCOMPARE(world.cardWidget<QLabel>("modCardTitle")->text(), QStringLiteral("Корабли"));

    // The right mod in the wrong language, then the wrong mod in the right language. Both are
    // asked for directly at the engine, so the card hears of answers it did not request.
    world.mods->requestDetail(kSlug, QStringLiteral("en"));
    world.mods->requestDetail(QStringLiteral("other"), QStringLiteral("ru"));
    QVERIFY(waitUntil([&] { return ready.count() == 3; }));
    // The two answers may come in either order, so they are noted as slug/language and sorted
    // before comparing.
    QStringList arrived;
    // Signal 0 belongs to the card's own request and was used above.
    for (int i = 1; i < 3; ++i)
        arrived.append(ready.at(i).at(0).toString() + "/"
                       + ready.at(i).at(1).toJsonObject().value("description_lang").toString());
    arrived.sort();
    QCOMPARE(arrived, QStringList({"other/ru", "ship-pack/en"}));
    QCOMPARE(world.cardWidget<QLabel>("modCardTitle")->text(), QStringLiteral("Корабли"));
    // The description stays the catalog's as well, so neither document was applied in part.
    QCOMPARE(plainDescription(world), QStringLiteral("Новые корабли для флота"));
}

// The detail document's fresher values over the catalog's, until the next render.
void TestModDetailDialog::detailOverlay()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, shipPack());
    // Every value differs from shipPack() except the two game versions, so each label shows which
    // source it was written from. The blanks around the name have to go.
    world.service.details.insert(kSlug,
                                 QJsonObject {{"name", "  Корабли 2  "},
                                              {"description", "Свежее описание"},
                                              {"downloads", 1600},
                                              {"date_edited", "2026-03-04T05:06:07"},
                                              {"game_version", "1.5"},
                                              {"current_game_version", "1.6"},
                                              {"rating_average", 4.5},
                                              {"rating_count", 10},
                                              {"review_count", 4},
                                              {"comment_count", 12}});
    world.start();
    ModDetailDialog &card = *world.card;
    QSignalSpy ready(world.mods.get(), &Mods::detailReady);
    card.showMod(kSlug, QStringLiteral("ru"));
    // Still the catalog's 7, since the document cannot arrive before the event loop runs.
    QCOMPARE(Peer::commentsTotalComments(card), 7);
    QVERIFY(waitUntil([&] { return ready.count() == 1; }));

    QCOMPARE(world.cardWidget<QLabel>("modCardTitle")->text(), QStringLiteral("Корабли 2"));
    // The document changes the title on the card but not the window's title, which keeps the
    // catalog name.
    QCOMPARE(card.windowTitle(), QStringLiteral("Корабли · ZEL Launcher"));
    QCOMPARE(plainDescription(world), QStringLiteral("Свежее описание"));
    QCOMPARE(world.factValue("downloads"), QStringLiteral("1600"));
    // Only the date is shown: the first ten characters of 2026-03-04T05:06:07.
    QCOMPARE(world.factValue("dateEdited"), QStringLiteral("2026-03-04"));
    QCOMPARE(world.cardWidget<QLabel>("modCardRatingSummary")->text(),
             QStringLiteral("★ 4.5 / 5   ·   Оценок: 10   ·   Отзывов: 4"));
    QCOMPARE(Peer::commentsTotalComments(card), 12);
    // The meta line stays the catalog's.
    QVERIFY(world.cardWidget<QLabel>("modCardMeta")->text().contains(QStringLiteral("Изменён: 2026-02-03")));

    // A change of the installed mods renders the catalog's values again.
    world.mods->setOperationsSuspended(false);
    // Operations were not suspended, but the call still renders the card. The document is not kept
    // for that: 1600 downloads go back to 1520 until another detail arrives.
    QCOMPARE(world.cardWidget<QLabel>("modCardTitle")->text(), QStringLiteral("Корабли"));
    QCOMPARE(plainDescription(world), QStringLiteral("Новые корабли для флота"));
    QCOMPARE(world.factValue("downloads"), QStringLiteral("1520"));
    QCOMPARE(world.factValue("dateEdited"), QStringLiteral("2026-02-03"));
    QCOMPARE(world.cardWidget<QLabel>("modCardRatingSummary")->text(),
             QStringLiteral("★ 4.3 / 5   ·   Оценок: 3   ·   Отзывов: 1"));
    QCOMPARE(Peer::commentsTotalComments(card), 7);
}

// Each row tells three cases apart for a key of the document: missing, which leaves the card's
// value; usable, which replaces it; and present but unusable, which mostly gives 0 or a dash.
void TestModDetailDialog::applyDetail_data()
{
    QTest::addColumn<QJsonObject>("detail");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("facts"); // downloads, dateEdited, gameVersion, currentGameVersion
    QTest::addColumn<QString>("rating");

    // What the card shows from the catalog alone; a row that repeats these expects the document to
    // change nothing there.
    const QString title = QStringLiteral("Корабли");
    const QString description = QStringLiteral("Новые корабли для флота");
    const QStringList facts = {"1520", "2026-02-03", "1.5", "1.6"};
    const QString rating = QStringLiteral("★ 4.3 / 5   ·   Оценок: 3   ·   Отзывов: 1");

    QTest::newRow("empty document") << QJsonObject() << title << description << facts << rating;
    // Blank names and empty descriptions are the exception: they do not wipe the catalog's text.
    QTest::newRow("blank name, empty description")
        << QJsonObject {{"name", "   "}, {"description", ""}} << title << description << facts << rating;
    QTest::newRow("name of markup") << QJsonObject {{"name", "<b>Жирный</b>"}} << "<b>Жирный</b>"
                                    << description << facts << rating;
    // A name is trimmed, but a description keeps its blanks and line breaks.
    QTest::newRow("description kept as sent")
        << QJsonObject {{"description", "  Текст \n"}} << title << "  Текст \n"
        << facts << rating;
    QTest::newRow("every fact") << QJsonObject {{"downloads", 99},
                                                {"date_edited", "2027-01-01T00:00:00Z"},
                                                {"game_version", "1.7"},
                                                {"current_game_version", "1.8"}}
                                << title << description << QStringList {"99", "2027-01-01", "1.7", "1.8"}
                                << rating;
    // Present but unusable values do replace the catalog's: 2.5 is no whole number and becomes 0,
    // while the number 15 is no text and becomes a dash, like the empty and the blank string.
    QTest::newRow("facts blank or not numbers")
        << QJsonObject {{"downloads", 2.5},
                        {"date_edited", ""},
                        {"game_version", 15},
                        {"current_game_version", " "}}
        << title << description << QStringList {"0", kDash, kDash, kDash} << rating;
    // Null counts as present, so downloads fall to 0 and the game version to a dash. The two facts
    // that are missing keep their values.
    QTest::newRow("null facts") << QJsonObject {{"downloads", QJsonValue()}, {"game_version", QJsonValue()}}
                                << title << description << QStringList {"0", "2026-02-03", kDash, "1.6"}
                                << rating;
    // The average decides whether the line is written anew. Once it is, counts missing from the
    // document read 0 instead of keeping the catalog's 3 and 1.
    QTest::newRow("rating average alone")
        << QJsonObject {{"rating_average", 2}} << title << description << facts
        << QStringLiteral("★ 2.0 / 5   ·   Оценок: 0   ·   Отзывов: 0");
    // Without an average the counts 8 and 5 are ignored and the catalog's line stays.
    QTest::newRow("rating counts without average")
        << QJsonObject {{"rating_count", 8}, {"review_count", 5}} << title << description << facts << rating;
}

void TestModDetailDialog::applyDetail()
{
    QFETCH(QJsonObject, detail);
    QFETCH(QString, title);
    QFETCH(QString, description);
    QFETCH(QStringList, facts);
    QFETCH(QString, rating);

    ModCardFixture world;
    world.service.catalog.insert(kSlug, shipPack());
    world.start();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    // Applied directly, without the service. The detail request of showMod() cannot interfere,
    // because the event loop does not run between here and the checks.
    Peer::applyDetail(card, detail);

    QCOMPARE(world.cardWidget<QLabel>("modCardTitle")->text(), title);
    QCOMPARE(card.windowTitle(), QStringLiteral("Корабли · ZEL Launcher"));
    QCOMPARE(plainDescription(world), description);
    // Same order as the `facts` column: downloads, dateEdited, gameVersion, currentGameVersion.
    QCOMPARE(QStringList({world.factValue("downloads"), world.factValue("dateEdited"),
                          world.factValue("gameVersion"), world.factValue("currentGameVersion")}),
             facts);
    QCOMPARE(world.cardWidget<QLabel>("modCardRatingSummary")->text(), rating);
}

// The comment total follows the catalog and the detail document until comments are loaded
// or on their way.
void TestModDetailDialog::commentTotal()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, shipPack());
    world.start();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    QCOMPARE(Peer::commentsTotalComments(card), 7);
    Peer::applyDetail(card, QJsonObject {{"comment_count", 9}});
    QCOMPARE(Peer::commentsTotalComments(card), 9);
    // A number sent as text is present but unusable, so the total becomes 0 and does not stay 9.
    Peer::applyDetail(card, QJsonObject {{"comment_count", "11"}});
    QCOMPARE(Peer::commentsTotalComments(card), 0);
    // Without the key the total is left as the step before set it.
    Peer::applyDetail(card, QJsonObject {{"name", "x"}});
    QCOMPARE(Peer::commentsTotalComments(card), 0);
    // 3e9 is above 2147483647, the largest value of a 32-bit int. It gives 0, neither cut down nor
    // wrapped around.
    Peer::applyDetail(card, QJsonObject {{"comment_count", 3e9}});
    QCOMPARE(Peer::commentsTotalComments(card), 0);
    // The largest int itself is still taken.
    Peer::applyDetail(card, QJsonObject {{"comment_count", 2147483647}});
    QCOMPARE(Peer::commentsTotalComments(card), 2147483647);

    // The peer hands out references, so the case can put the card into the state after loading
    // without a comments answer.
    Peer::commentsLoaded(card) = true;
    Peer::commentsTotalComments(card) = 10;
    // Neither the catalog's 7 nor the document's 9 may replace the 10 counted with loaded
    // comments.
    Peer::renderMod(card);
    Peer::applyDetail(card, QJsonObject {{"comment_count", 9}});
    QCOMPARE(Peer::commentsTotalComments(card), 10);
}

void TestModDetailDialog::metaLine_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<QString>("meta");

    // The author contains "%2". Filled in by one arg() after the other, such a value would be
    // taken for a marker and swallow the next one; the line has to be filled in a single pass.
    const QJsonObject tricky {
        {"author", "%2 <b>"}, {"date_added", ""}, {"date_edited", "2024-02-03T10:00:00"}};
    QTest::newRow("author with a marker, no added date")
        << "ru" << tricky << "Версия: 1.0   ·   Добавлен: —   ·   Изменён: 2024-02-03   ·   Автор: %2 <b>";
    QTest::newRow("in English")
        << "en" << tricky << "Version: 1.0   ·   Added: —   ·   Modified: 2024-02-03   ·   Author: %2 <b>";
    QTest::newRow("every value")
        << "ru" << QJsonObject()
        << "Версия: 1.0   ·   Добавлен: 2026-01-02   ·   Изменён: 2026-02-03   ·   Автор: Anna";
    // Version and author stay empty here, unlike dates in this line and facts in the list, which
    // turn into a dash.
    QTest::newRow("empty version and author")
        << "en" << QJsonObject {{"version", ""}, {"author", QJsonValue()}}
        << "Version:    ·   Added: 2026-01-02   ·   Modified: 2026-02-03   ·   Author: ";
    // Each value is a marker that could belong to another place, so any second pass over the
    // finished line would mix them up.
    QTest::newRow("markers in every value")
        << "ru"
        << QJsonObject {{"version", "%4"}, {"date_added", "%3"}, {"date_edited", "%1"}, {"author", "%%1"}}
        << "Версия: %4   ·   Добавлен: %3   ·   Изменён: %1   ·   Автор: %%1";
    // A date shorter than ten characters is shown whole. A number is no text, even one that reads
    // like a date, and gives a dash.
    QTest::newRow("short dates and dates that are no text")
        << "ru" << QJsonObject {{"date_added", "2024"}, {"date_edited", 20240203}}
        << "Версия: 1.0   ·   Добавлен: 2024   ·   Изменён: —   ·   Автор: Anna";
}

void TestModDetailDialog::metaLine()
{
    QFETCH(QString, language);
    QFETCH(QJsonObject, changes);
    QFETCH(QString, meta);

    ModCardFixture world;
    world.service.catalog.insert(kSlug, with(shipPack(), changes));
    world.start();
    world.card->showMod(kSlug, language);
    QLabel *label = world.cardWidget<QLabel>("modCardMeta");
    QCOMPARE(label->text(), meta);
    QCOMPARE(label->textFormat(), Qt::PlainText);
}

// Only the JSON value true counts. The number 1 and the text "true" are not converted, and a
// missing key means not required.
void TestModDetailDialog::newGame_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("required");

    QTest::newRow("true") << "ru" << QJsonValue(true) << true;
    QTest::newRow("true, English") << "en" << QJsonValue(true) << true;
    QTest::newRow("false") << "ru" << QJsonValue(false) << false;
    QTest::newRow("number 1") << "ru" << QJsonValue(1) << false;
    QTest::newRow("text true") << "en" << QJsonValue("true") << false;
    QTest::newRow("missing") << "ru" << QJsonValue(QJsonValue::Undefined) << false;
}

void TestModDetailDialog::newGame()
{
    QFETCH(QString, language);
    QFETCH(QJsonValue, value);
    QFETCH(bool, required);

    ModCardFixture world;
    QJsonObject entry = without(shipPack(), {"requires_new_game"});
    // The undefined value stands for the "missing" row, so the key is left out.
    if (!value.isUndefined())
        entry.insert("requires_new_game", value);
    world.service.catalog.insert(kSlug, entry);
    world.start();
    world.card->showMod(kSlug, language);

    const bool english = language == QLatin1String("en");
    QLabel *notice = world.cardWidget<QLabel>("modCardNewGameNotice");
    // isVisible() can be used here because the card is on the screen.
    QCOMPARE(notice->isVisible(), required);
    // The text is set whether or not the notice is shown, so it is checked in every row.
    QCOMPARE(notice->text(),
             english
                 ? QStringLiteral("This mod requires a new game. Existing saves may not work.")
                 : QStringLiteral("Для этого мода требуется начать новую игру. Существующие сохранения могут "
                                  "не работать."));
    const QString fact =
        required ? (english ? "Required" : "Требуется") : (english ? "Not required" : "Не требуется");
    QCOMPARE(world.factValue("newGame"), fact);
}

// Three statuses have a text of their own, compared with their exact lower-case spelling.
// Everything else reads as unknown: other words, "Current" with a capital, a number, or no key.
void TestModDetailDialog::gameStatus_data()
{
    QTest::addColumn<QJsonValue>("status");
    QTest::addColumn<QString>("russian");
    QTest::addColumn<QString>("english");

    QTest::newRow("current") << QJsonValue("current") << "Актуален"
                             << "Current";
    QTest::newRow("outdated") << QJsonValue("outdated") << "Устарел"
                              << "Outdated";
    QTest::newRow("future") << QJsonValue("future") << "Для будущей версии"
                            << "For a future game version";
    QTest::newRow("unknown") << QJsonValue("unknown") << "Совместимость неизвестна"
                             << "Compatibility unknown";
    QTest::newRow("weird") << QJsonValue("weird") << "Совместимость неизвестна"
                           << "Compatibility unknown";
    QTest::newRow("capitals") << QJsonValue("Current") << "Совместимость неизвестна"
                              << "Compatibility unknown";
    QTest::newRow("not text") << QJsonValue(1) << "Совместимость неизвестна"
                              << "Compatibility unknown";
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "Совместимость неизвестна"
                             << "Compatibility unknown";
}

void TestModDetailDialog::gameStatus()
{
    QFETCH(QJsonValue, status);
    QFETCH(QString, russian);
    QFETCH(QString, english);

    ModCardFixture world;
    QJsonObject entry = without(shipPack(), {"game_status"});
    if (!status.isUndefined())
        entry.insert("game_status", status);
    world.service.catalog.insert(kSlug, entry);
    world.start();
    world.card->showMod(kSlug, QStringLiteral("ru"));
    QCOMPARE(world.factValue("gameStatus"), russian);
    // The same entry rendered again in the other language; the status is translated at rendering,
    // not stored as text.
    world.card->setLanguage(QStringLiteral("en"));
    QCOMPARE(world.factValue("gameStatus"), english);
}

void TestModDetailDialog::ratingLine_data()
{
    QTest::addColumn<QJsonObject>("counters");
    QTest::addColumn<QString>("russian");
    QTest::addColumn<QString>("english");

    // One decimal, rounded: 4.26 becomes 4.3. The English words do not change with the number, so
    // a count of 1 still reads "reviews".
    QTest::newRow("4.26, 3, 1") << QJsonObject {{"rating_average", 4.26},
                                                {"rating_count", 3},
                                                {"review_count", 1}}
                                << "★ 4.3 / 5   ·   Оценок: 3   ·   Отзывов: 1"
                                << "★ 4.3 / 5   ·   3 ratings   ·   1 reviews";
    QTest::newRow("missing keys") << QJsonObject() << "★ 0.0 / 5   ·   Оценок: 0   ·   Отзывов: 0"
                                  << "★ 0.0 / 5   ·   0 ratings   ·   0 reviews";
    // Large counts are written without separators, and a whole average still gets its decimal.
    QTest::newRow("whole average, large counts")
        << QJsonObject {{"rating_average", 5}, {"rating_count", 123456789}, {"review_count", 0}}
        << "★ 5.0 / 5   ·   Оценок: 123456789   ·   Отзывов: 0"
        << "★ 5.0 / 5   ·   123456789 ratings   ·   0 reviews";
    // Text is not converted to a number, and 2.5 is no whole number, so all three read as zero.
    QTest::newRow("counts that are no whole numbers")
        << QJsonObject {{"rating_average", "4.5"}, {"rating_count", 2.5}, {"review_count", "7"}}
        << "★ 0.0 / 5   ·   Оценок: 0   ·   Отзывов: 0"
        << "★ 0.0 / 5   ·   0 ratings   ·   0 reviews";
    // 1e300 fits no integer and gives 0. A negative whole number is shown as it is, and 0.04
    // rounds to 0.0.
    QTest::newRow("counts past any integer")
        << QJsonObject {{"rating_average", 0.04}, {"rating_count", 1e300}, {"review_count", -2}}
        << "★ 0.0 / 5   ·   Оценок: 0   ·   Отзывов: -2"
        << "★ 0.0 / 5   ·   0 ratings   ·   -2 reviews";
}

void TestModDetailDialog::ratingLine()
{
    QFETCH(QJsonObject, counters);
    QFETCH(QString, russian);
    QFETCH(QString, english);

    ModCardFixture world;
    // The three counters are taken out first, so that a row which leaves one out really tests a
    // missing key and not the value of shipPack().
    world.service.catalog.insert(
        kSlug, with(without(shipPack(), {"rating_average", "rating_count", "review_count"}), counters));
    world.start();
    world.card->showMod(kSlug, QStringLiteral("ru"));
    QLabel *rating = world.cardWidget<QLabel>("modCardRatingSummary");
    QCOMPARE(rating->text(), russian);
    world.card->setLanguage(QStringLiteral("en"));
    QCOMPARE(rating->text(), english);

    // The detail document's line is written the same way.
    if (counters.contains("rating_average")) {
        // Another line is written first; otherwise the comparison below could pass on the text
        // left from the catalog. Rows without an average are skipped because such a document does
        // not touch the line.
        Peer::applyDetail(*world.card,
                          QJsonObject {{"rating_average", 1}, {"rating_count", 1}, {"review_count", 1}});
        QCOMPARE(rating->text(), QStringLiteral("★ 1.0 / 5   ·   1 ratings   ·   1 reviews"));
        Peer::applyDetail(*world.card, counters);
        QCOMPARE(rating->text(), english);
    }
}

// Every fact from the catalog entry and the engine, with its caption, in both languages.
void TestModDetailDialog::facts()
{
    ModCardFixture world;
    // The version keeps the blanks around it, while an author of blanks alone counts as empty and
    // gives a dash.
    world.service.catalog.insert(kSlug, with(shipPack(), {{"version", " 1.0 "}, {"author", "   "}}));
    world.start();
    // Set before the card is shown, so the first render already has it.
    world.mods->setLocalGameVersion(QStringLiteral("1.5.2.0"));
    ModDetailDialog &card = *world.card;

    // For each key: the Russian caption, the English caption, and the value in Russian.
    const QList<QPair<QString, QStringList>> expected = {
        {"version", {"Версия", "Version", " 1.0 "}},
        {"gameVersion", {"Версия игры", "Game version", "1.5"}},
        {"newGame", {"Новая игра", "New game", "Не требуется"}},
        {"currentGameVersion", {"Актуальная версия игры", "Current game version", "1.6"}},
        {"localGameVersion", {"Установленная игра", "Installed game", "1.5.2.0"}},
        {"gameStatus", {"Совместимость", "Compatibility", "Устарел"}},
        {"author", {"Автор", "Author", kDash}},
        {"date", {"Добавлен", "Added", "2026-01-02"}},
        {"dateEdited", {"Изменён", "Modified", "2026-02-03"}},
        {"downloads", {"Скачиваний", "Downloads", "1520"}}};
    card.showMod(kSlug, QStringLiteral("ru"));
    for (const auto &fact : expected) {
        QCOMPARE(world.cardWidget<QLabel>("modCardFactCaption_" + fact.first)->text(), fact.second.at(0));
        QCOMPARE(world.factValue(fact.first), fact.second.at(2));
    }
    // Only captions are compared in English, because the table's values for the new game and the
    // compatibility are Russian.
    card.setLanguage(QStringLiteral("en"));
    for (const auto &fact : expected)
        QCOMPARE(world.cardWidget<QLabel>("modCardFactCaption_" + fact.first)->text(), fact.second.at(1));

    QCOMPARE(world.cardWidget<QLabel>("modCardFactsTitle")->text(), QStringLiteral("Mod details"));
    QCOMPARE(world.cardWidget<QLabel>("modCardDescriptionTitle")->text(), QStringLiteral("Description"));
    QCOMPARE(world.cardWidget<QLabel>("modCardRatingTitle")->text(), QStringLiteral("Ratings and reviews"));
    // And back, so that the headings are seen to change in both directions.
    card.setLanguage(QStringLiteral("ru"));
    QCOMPARE(world.cardWidget<QLabel>("modCardFactsTitle")->text(), QStringLiteral("Сведения о моде"));
    QCOMPARE(world.cardWidget<QLabel>("modCardDescriptionTitle")->text(), QStringLiteral("Описание"));
    QCOMPARE(world.cardWidget<QLabel>("modCardRatingTitle")->text(), QStringLiteral("Оценки и отзывы"));
}

// Blanks decide only whether the value counts as empty. A value with any other character is shown
// with its blanks, so "  1.0" is not trimmed.
void TestModDetailDialog::setFact_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");

    QTest::newRow("text") << "1.0"
                          << "1.0";
    QTest::newRow("blanks around kept") << "  1.0\t"
                                        << "  1.0\t";
    QTest::newRow("empty") << "" << kDash;
    QTest::newRow("blanks only") << " \t\n " << kDash;
    QTest::newRow("markup as it stands") << "<b>1</b>"
                                         << "<b>1</b>";
}

void TestModDetailDialog::setFact()
{
    QFETCH(QString, value);
    QFETCH(QString, shown);

    ModCardFixture world;
    world.start();
    ModDetailDialog &card = *world.card;
    Peer::setFact(card, QStringLiteral("author"), value);
    QCOMPARE(world.factValue("author"), shown);
    // A key without a label changes nothing.
    Peer::setFact(card, QStringLiteral("nothing"), value);
    // No mod is shown, so every other value must still be empty. That also covers the call with
    // the unknown key, which must not end up in some other label.
    for (QLabel *label : Peer::factValues(card))
        QCOMPARE(label->text(), label->objectName().endsWith("_author") ? shown : QString());
}

// The order of the lookup: for the description first `descriptions` under the language, then the
// key with the language's suffix, then the bare key. Each candidate is trimmed, and one that is
// blank or no text passes the turn on.
void TestModDetailDialog::localized_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QJsonObject>("object");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");

    const QJsonObject names {{"name", " Общее "}, {"name_ru", " Русское "}, {"name_en", " English "}};
    QTest::newRow("own language, ru") << "ru" << names << "name"
                                      << "Русское";
    QTest::newRow("own language, en") << "en" << names << "name"
                                      << "English";
    QTest::newRow("blank own, the key") << "en" << with(names, {{"name_en", "  "}}) << "name"
                                        << "Общее";
    QTest::newRow("own not text, the key") << "ru" << with(names, {{"name_ru", 5}}) << "name"
                                           << "Общее";
    // A Russian name is not used for an English card; the result is empty, and the caller decides
    // what stands in, as the slug does in titles().
    QTest::newRow("never the other language")
        << "en" << QJsonObject {{"name_ru", "Русское"}, {"name", " "}} << "name" << QString();
    QTest::newRow("nothing") << "ru" << QJsonObject() << "name" << QString();

    const QJsonObject described {{"description", "Общее"},
                                 {"description_en", "English key"},
                                 {"descriptions", QJsonObject {{"ru", " Русский "}, {"en", "English"}}}};
    QTest::newRow("descriptions, ru") << "ru" << described << "description"
                                      << "Русский";
    QTest::newRow("descriptions, en") << "en" << described << "description"
                                      << "English";
    // The blank text under `descriptions` is passed over, and the suffixed key comes before the
    // general one.
    QTest::newRow("descriptions blank, the suffixed key")
        << "en" << with(described, {{"descriptions", QJsonObject {{"en", " "}}}}) << "description"
        << "English key";
    // A plain text under `descriptions` is ignored, and without `description_ru` the general text
    // is left.
    QTest::newRow("descriptions not an object")
        << "ru" << with(described, {{"descriptions", "Русский"}}) << "description"
        << "Общее";
    // For any other key `descriptions` is not looked at, so the name comes from its own key.
    QTest::newRow("descriptions only for the description")
        << "en" << QJsonObject {{"descriptions", QJsonObject {{"en", "English"}}}, {"name", "Имя"}} << "name"
        << "Имя";
}

void TestModDetailDialog::localized()
{
    QFETCH(QString, language);
    QFETCH(QJsonObject, object);
    QFETCH(QString, key);
    QFETCH(QString, text);

    ModCardFixture world;
    world.start();
    // With no mod shown this only stores the language, which localized() then reads.
    world.card->setLanguage(language);
    QCOMPARE(Peer::localized(*world.card, object, key), text);
}

void TestModDetailDialog::titles_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QJsonObject>("entry");
    QTest::addColumn<QString>("title");

    QTest::newRow("Russian name") << "ru" << shipPack() << "Корабли";
    QTest::newRow("English name") << "en" << shipPack() << "Ship pack";
    // With all three names gone the slug is the last resort, so the title is never empty.
    QTest::newRow("no name: the slug")
        << "en" << without(shipPack(), {"name", "name_ru", "name_en"}) << kSlug;
    QTest::newRow("markup as it stands")
        << "ru" << with(shipPack(), {{"name_ru", "<i>Корабли</i>"}}) << "<i>Корабли</i>";
}

void TestModDetailDialog::titles()
{
    QFETCH(QString, language);
    QFETCH(QJsonObject, entry);
    QFETCH(QString, title);

    ModCardFixture world;
    world.service.catalog.insert(kSlug, entry);
    world.start();
    world.card->showMod(kSlug, language);
    QCOMPARE(world.cardWidget<QLabel>("modCardTitle")->text(), title);
    // Title and window title come from the same name here; only a detail document makes them
    // differ, as detailOverlay() shows.
    QCOMPARE(world.card->windowTitle(), title + QStringLiteral(" · ZEL Launcher"));
    const bool english = language == QLatin1String("en");
    QCOMPARE(world.cardWidget<QPushButton>("modCardFiles")->text(),
             english ? QStringLiteral("Show file list") : QStringLiteral("Показать список файлов"));
    QCOMPARE(world.cardWidget<QPushButton>("modCardWebsite")->text(),
             english ? QStringLiteral("View on website") : QStringLiteral("Открыть на сайте"));
}

// The caption depends only on whether the mod is installed. Whether the button can be pressed
// depends on the engine: suspended operations or an unusable store disable it without changing the
// caption.
void TestModDetailDialog::actionButton_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("state"); // "free", "suspended" or "broken"
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("not installed") << "ru" << false << "free"
                                   << "Установить мод" << true;
    QTest::newRow("not installed, English") << "en" << false << "free"
                                            << "Install mod" << true;
    QTest::newRow("installed") << "ru" << true << "free"
                               << "Удалить" << true;
    QTest::newRow("installed, English") << "en" << true << "free"
                                        << "Delete" << true;
    QTest::newRow("suspended") << "ru" << true << "suspended"
                               << "Удалить" << false;
    QTest::newRow("store broken") << "ru" << false << "broken"
                                  << "Установить мод" << false;
}

void TestModDetailDialog::actionButton()
{
    QFETCH(QString, language);
    QFETCH(bool, installed);
    QFETCH(QString, state);
    QFETCH(QString, text);
    QFETCH(bool, enabled);

    ModCardFixture world;
    // A real release with an archive, since the installed rows go through the engine's whole
    // installation.
    const ModReleases::Release release = ModReleases::release("1.0", {{"Program/a.txt", "mod a"}});
    world.service.publish(release);
    // The link has to be in place before start(), because the engine looks at its store when it
    // starts.
    if (state == "broken") {
        QVERIFY(world.game.makeDir(QStringLiteral("elsewhere")));
        QVERIFY(world.game.makeSymlink(world.game.filePath(QStringLiteral("elsewhere")),
                                       QStringLiteral(".zel-mods")));
        // The catalog cache cannot be written through the link: the engine starts without
        // one, so the card is given the mod's entry the way a fresh catalog would.
    }
    world.start();
    if (state == "broken") {
        QVERIFY(!world.mods->isStateValid());
        QSignalSpy statuses(world.mods.get(), &Mods::catalogStatus);
        // One refresh brings the entry; waiting for its status makes sure that showMod() finds the
        // mod.
        world.mods->refreshCatalog();
        QVERIFY(waitUntil([&] { return statuses.count() == 1; }));
    }
    if (installed) {
        QSignalSpy finished(world.mods.get(), &Mods::operationFinished);
        world.mods->install(ModReleases::kSlug);
        // Installing takes longer than an answer, hence the limit of 20 seconds. The signal's
        // second argument is the success and the third the message.
        QVERIFY(waitUntil([&] { return finished.count() == 1; }, 20000));
        QVERIFY2(finished.at(0).at(1).toBool(), qPrintable(finished.at(0).at(2).toString()));
    }
    world.card->showMod(ModReleases::kSlug, language);
    // Suspended only after the card is shown, so the button has to follow a change and not just
    // the first render.
    if (state == "suspended")
        world.mods->setOperationsSuspended(true);

    QPushButton *action = world.cardWidget<QPushButton>("modCardAction");
    QCOMPARE(action->text(), text);
    QCOMPARE(action->isEnabled(), enabled);
}

// 980x680 where the screen's free area holds it with room for a title bar, less on a smaller
// or scaled screen, never below the card's minimum.
void TestModDetailDialog::cardSizeFor_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("size");
    // The heights follow from the free height less 40, held between 520 and 680: 728 - 40 = 688 is
    // cut to 680, 614 - 40 = 574 and 600 - 40 = 560 stay, and 480 - 40 = 440 is raised to 520.
    QTest::newRow("1920x1080 less a taskbar") << QSize(1920, 1040) << QSize(980, 680);
    QTest::newRow("1366x768 less a taskbar") << QSize(1366, 728) << QSize(980, 680);
    QTest::newRow("1366x768 at 125 %") << QSize(1093, 614) << QSize(980, 574);
    QTest::newRow("800x600") << QSize(800, 600) << QSize(780, 560);
    QTest::newRow("640x480, below the minimum") << QSize(640, 480) << QSize(780, 520);
}

void TestModDetailDialog::cardSizeFor()
{
    QFETCH(QSize, available);
    QFETCH(QSize, size);
    // A static function of the size alone, so every screen can be tried without a card or a
    // display of that size.
    QCOMPARE(ModDetailDialog::cardSizeFor(available), size);
}

void TestModDetailDialog::actionSlot()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, shipPack());
    world.service.catalog.insert("other", shipPack());
    world.start();
    ModDetailDialog &card = *world.card;
    // Notes which handler ran and with which slug, in order.
    QStringList ran;
    QPushButton *action = world.cardWidget<QPushButton>("modCardAction");

    // No mod shown: no call.
    card.setActionHandler([&ran](const QString &slug) { ran.append("first:" + slug); });
    QVERIFY(Peer::hasActionHandler(card));
    // Called directly, so it is the missing mod that stops it and not the state of the button.
    Peer::runAction(card);
    QVERIFY(ran.isEmpty());

    card.showMod(kSlug, QStringLiteral("ru"));
    QTest::mouseClick(action, Qt::LeftButton);
    QCOMPARE(ran, QStringList {"first:ship-pack"});

    // The handler is replaced, not added to.
    card.setActionHandler([&ran](const QString &slug) { ran.append("second:" + slug); });
    // One more entry, not two: the first handler is gone.
    QTest::mouseClick(action, Qt::LeftButton);
    QCOMPARE(ran, QStringList({"first:ship-pack", "second:ship-pack"}));

    // A click that reaches a disabled button does nothing.
    world.mods->setOperationsSuspended(true);
    QVERIFY(!action->isEnabled());
    // A mouse click would not get past a disabled button, so the slot is called itself to show
    // that it checks the button too.
    Peer::runAction(card);
    QCOMPARE(ran.size(), 2);
    world.mods->setOperationsSuspended(false);

    // A handler that shows another mod and replaces itself while it runs still gets the slug
    // it was called for.
    card.setActionHandler([&](const QString &slug) {
        // Replacing the handler from inside it would destroy the function object that is still
        // running, unless the card calls a copy. The captures used in the next two lines depend on
        // that copy.
        card.setActionHandler([&ran](const QString &next) { ran.append("third:" + next); });
        // This changes the card's own slug, so `slug` must refer to a separate copy for the line
        // below to note "ship-pack".
        card.showMod(QStringLiteral("other"), QStringLiteral("ru"));
        ran.append("switching:" + slug);
    });
    QTest::mouseClick(action, Qt::LeftButton);
    QCOMPARE(ran.last(), QStringLiteral("switching:ship-pack"));
    QCOMPARE(Peer::slug(card), QStringLiteral("other"));
    QTest::mouseClick(action, Qt::LeftButton);
    QCOMPARE(ran.last(), QStringLiteral("third:other"));
    // Back to the first two entries, so that the last check can count from 2 again.
    ran = ran.mid(0, 2);

    // Without a handler nothing happens.
    card.setActionHandler(nullptr);
    QVERIFY(!Peer::hasActionHandler(card));
    // The button is still enabled, so the click does reach the slot and finds an empty handler.
    QTest::mouseClick(action, Qt::LeftButton);
    QCOMPARE(ran.size(), 2);
}

void TestModDetailDialog::websiteButton()
{
    ModCardFixture world;
    // A slug with a blank, to show that it is encoded when the address is built.
    world.service.catalog.insert(QStringLiteral("a b"), shipPack());
    world.start();
    ModDetailDialog &card = *world.card;
    DesktopUrlRecorder browser;

    // Without a mod there is no page to open, and nothing is handed to the browser.
    Peer::openWebsite(card);
    QVERIFY(browser.opened().isEmpty());

    card.showMod(QStringLiteral("a b"), QStringLiteral("ru"));
    QTest::mouseClick(world.cardWidget<QPushButton>("modCardWebsite"), Qt::LeftButton);
    // Built from the service's own address, since the test server's port differs from run to run.
    QUrl expected = world.service.catalogUrl();
    expected.setPath(QStringLiteral("/mods/detail/a b"));
    QCOMPARE(browser.opened(), QList<QUrl> {expected});
    // The encoded form is checked as well: the blank must leave as %20.
    QCOMPARE(browser.opened().at(0).toEncoded(),
             QByteArray("http://127.0.0.1:") + QByteArray::number(world.service.server.port())
                 + "/mods/detail/a%20b");
}

// The screenshot list follows the entry; an unchanged list keeps the selected screenshot.
void TestModDetailDialog::screenshotList()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug,
                                 with(shipPack(), {{"images", QJsonArray {"one.png", "", 7, "two.png"}}}));
    world.start();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    // The empty name and the number are dropped, so four entries give two screenshots and indexes
    // count only the usable ones.
    QCOMPARE(Peer::imageNames(card), QStringList({"one.png", "two.png"}));
    QCOMPARE(Peer::currentImage(card), 0);

    // Selects the second screenshot without a click; the peer returns a reference.
    Peer::currentImage(card) = 1;
    Peer::renderMod(card);
    QCOMPARE(Peer::currentImage(card), 1);

    // Each catalog answer renders the shown card again.
    world.service.catalog.insert(kSlug, with(shipPack(), {{"images", QJsonArray {"one.png", "three.png"}}}));
    world.mods->refreshCatalog();
    QVERIFY(waitUntil([&] { return Peer::imageNames(card) == QStringList({"one.png", "three.png"}); }));
    // Index 1 would still be valid in the new list, but the list has changed, so the selection
    // starts over.
    QCOMPARE(Peer::currentImage(card), 0);

    // Without the key the list is emptied; the old names do not linger.
    world.service.catalog.insert(kSlug, without(shipPack(), {"images"}));
    world.mods->refreshCatalog();
    QVERIFY(waitUntil([&] { return Peer::imageNames(card).isEmpty(); }));
}

// The pages follow the tab bar, and every switch starts at the top.
void TestModDetailDialog::tabs()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, with(shipPack(), {{"description", QString(4000, QLatin1Char('x'))}}));
    world.start();
    ModDetailDialog &card = *world.card;
    // The smallest size leaves the least room, so the content has to scroll.
    card.resize(card.minimumSize());
    card.showMod(kSlug, QStringLiteral("ru"));
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QTabBar *tabs = world.cardWidget<QTabBar>("modCardTabs");
    QScrollBar *bar = world.cardWidget<QScrollArea>("modCardScroll")->verticalScrollBar();
    // Without a scroll range the bar would always be at 0, and the checks for starting at the top
    // would prove nothing.
    QVERIFY2(bar->maximum() > 0, "the content must be taller than the card");

    bar->setValue(bar->maximum());
    card.showComments();
    QCOMPARE(tabs->currentIndex(), 1);
    QVERIFY(Peer::descriptionView(card)->isHidden());
    QVERIFY(!Peer::commentsView(card)->isHidden());
    // The bar stood at its maximum, so 0 shows that the switch moved it.
    QCOMPARE(bar->value(), 0);

    // Switched through the tab bar this time; the pages must follow its index, whoever changes it.
    tabs->setCurrentIndex(0);
    QVERIFY(!Peer::descriptionView(card)->isHidden());
    QVERIFY(Peer::commentsView(card)->isHidden());
    bar->setValue(bar->maximum());
    // Makes sure there is again a position to lose before the click.
    QVERIFY(bar->value() > 0);
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(bar->value(), 0);
    QVERIFY(!Peer::commentsView(card)->isHidden());

    // A new showMod comes back to the description.
    card.showMod(kSlug, QStringLiteral("ru"));
    // The card was on the comments and stayed open, so showMod() itself has to switch back.
    QCOMPARE(tabs->currentIndex(), 0);
    QVERIFY(!Peer::descriptionView(card)->isHidden());
}

// The engine merged the mod's file with a local mod's change of it: the warning stands above
// the description.
void TestModDetailDialog::descriptionAfterMerge()
{
    ModCardFixture world;
    // The common base of the merge. The local mod will change the first line and the release the
    // last, so the two changes do not meet.
    world.game.writeFile("Program/notes.txt", lines("a b c d e"));
    ModReleases::Release release = ModReleases::release("1.0", {{"Program/notes.txt", lines("a b c d E")}});
    release.entry.insert("descriptions", QJsonObject {{"ru", "Заметки капитана"}, {"en", "Captain's notes"}});
    world.service.publish(release);
    world.start();

    QTemporaryDir folder;
    ZipFixture zip;
    zip.addFile("Program/notes.txt", lines("A b c d e"));
    // The archive is built in memory but has to be written out, because the engine takes a path.
    const QString zipPath = folder.filePath("local.zip");
    QFile file(zipPath);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(zip.toBytes()) > 0);
    // Closed before it is installed, so that everything written is on the disk when the engine
    // reads it.
    file.close();
    QString error;
    QVERIFY2(world.mods->installLocalArchive(zipPath, "Мои заметки", "Я", "Своё", nullptr, &error),
             qPrintable(error));
    QSignalSpy finished(world.mods.get(), &Mods::operationFinished);
    // The release comes second and meets the local mod's version of the file, which is what sets
    // off the merge.
    world.mods->install(ModReleases::kSlug);
    QVERIFY(waitUntil([&] { return finished.count() == 1; }, 20000));
    QVERIFY2(finished.at(0).at(1).toBool(), qPrintable(finished.at(0).at(2).toString()));
    // Both changes are in the file: A from the local mod, E from the release.
    QCOMPARE(world.game.readFile("Program/notes.txt"), lines("A b c d E"));

    const QString warning = world.mods->automaticMergeWarning(ModReleases::kSlug);
    // The warning names the other mod, here the local one by the name given at installation.
    QVERIFY(warning.contains(QStringLiteral("«Мои заметки»")));
    // No patch is in force, so no patch line is expected above the warning.
    QVERIFY(world.mods->activeCompatibilityPatches(ModReleases::kSlug).isEmpty());
    world.card->showMod(ModReleases::kSlug, QStringLiteral("ru"));
    QCOMPARE(plainDescription(world), warning + QStringLiteral("\n\nЗаметки капитана"));
    // The warning is added by setDescription() itself. It stays, with its blank line, even when
    // the description is empty.
    Peer::setDescription(*world.card, QString());
    QCOMPARE(plainDescription(world), warning + QStringLiteral("\n\n"));
}

// A compatibility patch in force: its line stands first, then the merge warning, then the
// description.
void TestModDetailDialog::descriptionWithCompatibilityPatch()
{
    ModCardFixture world;
    const QString notes = QStringLiteral("Program/Notes.txt");
    const QString common = QStringLiteral("Program/common.txt");
    world.game.writeFile(notes, lines("a b c d e"));
    world.game.writeFile(common, lines("f g h i j"));
    // Alpha and beta clash on the notes, which the patch resolves, and change different
    // lines of the common file, which the engine merges.
    ModReleases::Release alpha = ModReleases::release(
        "1", {{notes, lines("A b c d e")}, {common, lines("F g h i j")}}, "alpha.zip", "alpha");
    alpha.entry.insert("name", "Alpha");
    ModReleases::Release beta = ModReleases::release(
        "1", {{notes, lines("B b c d e")}, {common, lines("f g h i J")}}, "beta.zip", "beta");
    beta.entry.insert("name", "Beta");
    beta.entry.insert("description", "Бета меняет заметки");
    world.service.publish(alpha, "alpha");
    world.service.publish(beta, "beta");

    // Neither mod's first line but a third one, so the file shows whether the patch was used.
    const QByteArray patched = lines("AB b c d e");
    const ModReleases::Release made = ModReleases::release("1", {{notes, patched}}, "fix.zip", "notes-fix");
    // The patch is tied to exact archives: each mod it needs is named together with the hash of
    // its release.
    const QJsonArray requires {QJsonObject {{"slug", "alpha"}, {"archive_sha256", alpha.entry.value("hash")}},
                               QJsonObject {{"slug", "beta"}, {"archive_sha256", beta.entry.value("hash")}}};
    // For each file the patch settles: the hash of the original, of each mod's version and of the
    // result. They are computed from the same texts the releases use, so changing a text in one
    // place only breaks the match.
    const QJsonArray resolves {QJsonObject {
        {"path", notes},
        {"base_sha256", ModReleases::sha(lines("a b c d e"))},
        {"inputs",
         QJsonArray {QJsonObject {{"slug", "alpha"}, {"sha256", ModReleases::sha(lines("A b c d e"))}},
                     QJsonObject {{"slug", "beta"}, {"sha256", ModReleases::sha(lines("B b c d e"))}}}},
        {"output_sha256", ModReleases::sha(patched)}}};
    // The manifest must carry the same conditions as the listing, so both are filled from the same
    // two arrays.
    QJsonObject manifest = made.manifest;
    manifest.insert("requires", requires);
    manifest.insert("resolves", resolves);
    const QJsonObject patch {{"slug", "notes-fix"},   {"category", "compatibility_patch"},
                             {"requires", requires},  {"resolves", resolves},
                             {"recommended", true},   {"manifest", "notes-fix.json"},
                             {"filename", "fix.zip"}, {"hash", made.entry.value("hash")},
                             {"name", "Notes fix"},   {"name_ru", "Исправление заметок"}};
    // The service needs three answers for a patch: the list, its manifest and its archive. All are
    // in place before start().
    HttpTestServer &server = world.service.server;
    server.route("/mods/api/compatibility",
                 HttpTestReply::ok(QJsonDocument(QJsonObject {{"patches", QJsonArray {patch}}}).toJson()));
    server.route("/mods/manifest/notes-fix.json", HttpTestReply::ok(QJsonDocument(manifest).toJson()));
    server.route("/mods/download/fix.zip", HttpTestReply::ok(made.archive, "application/zip"));
    world.start();

    QSignalSpy finished(world.mods.get(), &Mods::operationFinished);
    world.mods->install("alpha");
    QVERIFY(waitUntil([&] { return finished.count() == 1; }, 20000));
    // The clash arises only now, with alpha already installed; this installation has to bring in
    // the patch.
    world.mods->install("beta");
    QVERIFY(waitUntil([&] { return finished.count() == 2; }, 20000));
    QVERIFY2(finished.at(1).at(1).toBool(), qPrintable(finished.at(1).at(2).toString()));
    // The notes come from the patch, the common file from the merge with F and J both kept.
    QCOMPARE(world.game.readFile(notes), patched);
    QCOMPARE(world.game.readFile(common), lines("F g h i J"));

    const QString warning = world.mods->automaticMergeWarning("beta");
    QVERIFY(warning.contains(QStringLiteral("«Alpha»")));
    // The engine gives the patch's name in its own language, here from `name_ru`.
    QCOMPARE(world.mods->activeCompatibilityPatches("beta"), QStringList {"Исправление заметок"});
    world.card->showMod("beta", QStringLiteral("ru"));
    QCOMPARE(plainDescription(world),
             QStringLiteral("Установлен патч совместимости: Исправление заметок\n\n") + warning
                 + QStringLiteral("\n\nБета меняет заметки"));

    // Engine and card each keep a language. The engine goes first, because the card asks it for
    // the patch's name while rendering its own sentence around it.
    world.mods->setLanguage(QStringLiteral("en"));
    world.card->setLanguage(QStringLiteral("en"));
    QVERIFY(
        plainDescription(world).startsWith(QStringLiteral("Compatibility patch installed: Notes fix\n\n")));
}

// The description starts at its top with nothing selected, however long it is.
void TestModDetailDialog::descriptionShowsTheTop()
{
    ModCardFixture world;
    QStringList paragraphs;
    // Far more lines than the field can show, so it has a range to scroll.
    for (int i = 0; i < 200; ++i)
        paragraphs.append(QStringLiteral("Строка %1").arg(i));
    world.service.catalog.insert(
        kSlug, with(shipPack(), {{"descriptions", QJsonObject {{"ru", paragraphs.join('\n')}}}}));
    world.start();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    auto *text = world.cardWidget<QTextEdit>("modCardDescriptionText");
    QTextCursor end = text->textCursor();
    // Keeping the anchor at the start selects the whole text, and setting the cursor scrolls the
    // field down to its end.
    end.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    text->setTextCursor(end);
    // The field must really have left the top, or the checks below would hold without
    // setDescription() doing anything.
    QVERIFY(text->verticalScrollBar()->value() > 0);

    // The same text again: even then cursor, selection and scroll position must be reset.
    Peer::setDescription(card, paragraphs.join('\n'));
    QVERIFY(!text->textCursor().hasSelection());
    QCOMPARE(text->textCursor().position(), 0);
    QCOMPARE(text->verticalScrollBar()->value(), 0);
}

// Supplies main() with a QApplication, which the widgets need before the first card is built.
QTEST_MAIN(TestModDetailDialog)
#include "tst_moddetaildialog.moc"
