// The mod card's comments page against the real engine and a mod service on 127.0.0.1: the
// requests it sends, the pages and their counters, the reply tree with its indents, the
// texts in both languages, and every way a page can fail or come too late.

#include "modsui/moddetaildialog.h"
#include "modsui/wrappinglabel.h"

#include "tests/support/modcardfixture.h"
#include "tests/support/processmemory.h"
#include "tests/support/processtime.h"
#include "tests/support/shorttimings.h"
#include "tests/support/timebounds.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QtTest>

using Peer = ModDetailDialogTestPeer;

namespace {

// A plain ASCII letter, so percent-encoding leaves it unchanged; firstRequest relies on this when
// it appends a bare "a" to kComments.
const QString kSlug = QStringLiteral("a");
// Serves both to build the expected targets and to pick the comment requests out of everything the
// service received, so it must keep its trailing slash.
const QByteArray kComments = QByteArrayLiteral("/mods/api/comments/");
// The one text expected for every kind of failure, whether a bad status, malformed JSON, an
// oversized body, a broken connection or a time-out.
const QString kFailed = QStringLiteral("Не удалось загрузить комментарии. Попробуйте обновить.");
// The largest body accepted, in bytes: 4 × 1024 × 1024. The limit is inclusive: bodyAtTheCap loads
// a page of exactly this length, and failures expects one byte more to be refused.
constexpr qint64 kCap = 4194304;

// A catalog entry. Its comment_count is what the card shows until page 1 is in, so most tests give
// it a number different from the page's total to tell which source a label was filled from.
QJsonObject mod(int commentCount = 12)
{
    return QJsonObject {{"name", "Корабли"}, {"name_en", "Ship pack"}, {"comment_count", commentCount}};
}

// A comment that was never edited: it has no updated_at, and tests that want the edit line insert
// one. Replies are whole comments themselves, so nesting calls builds a thread.
QJsonObject comment(const QString &username, const QJsonArray &replies = QJsonArray(),
                    const QString &body = QStringLiteral("Текст"))
{
    return QJsonObject {
        {"username", username}, {"created_at", "2024-05-01T12:34:56Z"}, {"body", body}, {"replies", replies}};
}

// The counters are passed separately and not derived from the array, so a test can announce 3
// pages and 5 threads while sending only 2 comments.
QByteArray page(const QJsonArray &comments, int pages, int threads, int total)
{
    return QJsonDocument(QJsonObject {{"comments", comments},
                                      {"pages", pages},
                                      {"total_threads", threads},
                                      {"total_comments", total}})
        .toJson(QJsonDocument::Compact);
}

// The path and query as sent on the wire, for example /mods/api/comments/a?page=1. It is both the
// key a reply is routed under and the value the recorded requests are compared with, so the two
// cannot drift apart.
QByteArray pageTarget(const QString &slug, int number)
{
    return kComments + QUrl::toPercentEncoding(slug) + "?page=" + QByteArray::number(number);
}

// The comment requests the service has seen, each as its path and query.
QList<QByteArray> commentRequests(const ModCardFixture &world)
{
    // Requests are matched by path but collected by target, which keeps the page number in the
    // result. The order of arrival is kept, so comparing the whole list also catches repeated and
    // unexpected requests.
    QList<QByteArray> targets;
    for (const HttpTestRequest &request : world.requestsSinceStart()) {
        if (request.path.startsWith(kComments))
            targets.append(request.target);
    }
    return targets;
}

// The comment rows in order: the row widget that carries the indent and its comment frame.
// The list holds them in blocks of rows made at a time.
QList<QWidget *> rows(const ModDetailDialog &card)
{
    QList<QWidget *> found;
    // Every item of the list has to be a widget: a spacer or a nested layout would give a null
    // block below.
    QVBoxLayout *list = Peer::commentsList(card);
    for (int i = 0; i < list->count(); ++i) {
        QWidget *block = list->itemAt(i)->widget();
        // A QVERIFY returns without a value and so cannot be used in a helper that has a result;
        // qFatal ends the run instead.
        if (block->objectName() != QLatin1String("modCommentRows"))
            qFatal("a comment row outside a block");
        for (int j = 0; j < block->layout()->count(); ++j)
            found.append(block->layout()->itemAt(j)->widget());
    }
    return found;
}

// Searches the row's descendants by object name and gives null when there is no such frame.
// textsOf uses the result unchecked, so it must be given a real comment row.
QFrame *frameOf(QWidget *row)
{
    return row->findChild<QFrame *>(QStringLiteral("modCommentCard"));
}

// Author, date, text and, for an edited comment, the edit line.
QStringList textsOf(QWidget *row)
{
    // The tests read this list by position: 0 is the author, 1 the date, 2 the text, 3 the edit
    // line. The positions follow the order of the labels as children of the frame, so creating
    // them in another order breaks the tests.
    QStringList texts;
    for (const QLabel *label : frameOf(row)->findChildren<QLabel *>())
        texts.append(label->text());
    return texts;
}

QStringList authors(const ModDetailDialog &card)
{
    // For a row without labels, value(0) gives an empty name, so the comparison fails with a
    // readable list where an index out of range would stop the run.
    QStringList names;
    for (QWidget *row : rows(card))
        names.append(textsOf(row).value(0));
    return names;
}

// Index 0 is the description tab and index 1 the comments tab, whose text carries the total in
// brackets.
QString tabText(const ModCardFixture &world, int index)
{
    return world.cardWidget<QTabBar>("modCardTabs")->tabText(index);
}

QString status(const ModCardFixture &world)
{
    return world.cardWidget<QLabel>("commentsStatus")->text();
}

QPushButton *button(const ModCardFixture &world, const char *name)
{
    return world.cardWidget<QPushButton>(QLatin1String(name));
}

// No comment request is under way. This also holds before the first request and after a failed
// one, so it says nothing about whether a page was loaded; pageIn adds that. The cast is there
// because the peer takes a card that is not const.
bool idle(const ModDetailDialog &card)
{
    return !Peer::commentsReply(const_cast<ModDetailDialog &>(card));
}

// A page has come in and nothing more is on its way.
bool pageIn(const ModDetailDialog &card)
{
    // Fits page 1 only. The loaded flag stays set while further pages are fetched, and even when
    // one fails, so tests that click "Load more" wait for the page number to change as well.
    // Refresh clears the flag at once, which makes this usable again right after it.
    return waitUntil(
        [&card] { return Peer::commentsLoaded(const_cast<ModDetailDialog &>(card)) && idle(card); });
}

// The card made alone, showing the mod on its comments page, with page 1 in.
bool openComments(ModCardFixture &world, const QString &language = QStringLiteral("ru"),
                  const QString &slug = kSlug)
{
    // The order matters: startAlone makes the card, showMod chooses the mod, and showComments
    // sends the request. Catalog entries and routes must therefore be in place before this is
    // called. The result has to be checked by the caller.
    world.startAlone();
    world.card->showMod(slug, language);
    world.card->showComments();
    return pageIn(*world.card);
}

} // namespace

// Lets failures_data use the reply type as a table column and failures fetch it. The macro has to
// stand at global scope, after the anonymous namespace has closed.
Q_DECLARE_METATYPE(HttpTestReply)

class TestModCardComments : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test, except that a slot ending in _data fills the table
    // for the slot of the same name and runs before it. Each test builds its own world, so none
    // depends on another having run.
    void commentsCard();
    void firstRequest();
    void pages();
    void failedPageKeepsTheEarlierOnes();
    void refreshStartsOver();
    void totalAfterLoading();
    void replyTree();
    void deepThread();
    void editLine();
    void noComments();
    void failures_data();
    void failures();
    void bodyAtTheCap();
    void anotherModWhileLoading();
    void languageSwitch();
    void slugPercentEncoded();
    void manySmallComments_data();
    void manySmallComments();
};

void TestModCardComments::commentsCard()
{
    ModCardFixture world;
    world.start();
    ModDetailDialog &card = *world.card;

    auto *frame = world.cardWidget<QFrame>("modCardComments");
    QVERIFY(frame);
    QVERIFY(Peer::commentsView(card)->isAncestorOf(frame));
    // The name is passed as the failure message, since the loop would otherwise not tell which
    // widget is misplaced.
    for (const char *name : {"commentsTitle", "commentsStatus"})
        QVERIFY2(frame->isAncestorOf(world.cardWidget<QLabel>(QLatin1String(name))), name);
    for (const char *name : {"commentsRefreshButton", "commentsMoreButton"})
        QVERIFY2(frame->isAncestorOf(button(world, name)), name);
    QVERIFY(world.cardWidget<QLabel>("commentsStatus")->wordWrap());
    QCOMPARE(world.cardWidget<QLabel>("commentsTitle")->textFormat(), Qt::PlainText);
    QCOMPARE(Peer::commentsList(card)->spacing(), 10);
    QCOMPARE(frame->layout()->contentsMargins(), QMargins(18, 16, 18, 18));
    QCOMPARE(frame->layout()->spacing(), 12);
    // Title and Refresh at the top, the status, the rows, "Load more" at the bottom.
    frame->adjustSize();
    // The frame was sized just before so that its layout has run; until then the children's
    // positions mean nothing. The coordinates are relative to each widget's parent, so the
    // comparison holds only while the compared widgets share one.
    QVERIFY(world.cardWidget<QLabel>("commentsTitle")->y() < world.cardWidget<QLabel>("commentsStatus")->y());
    QVERIFY(button(world, "commentsRefreshButton")->x() > world.cardWidget<QLabel>("commentsTitle")->x());
}

// The comments tab loads page 1 once, with the Accept header; the counts come from the
// catalog until then.
void TestModCardComments::firstRequest()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, mod(12));
    HttpTestReply held = HttpTestReply::ok(page({comment("T1"), comment("T2")}, 2, 3, 10));
    // The body stays back until releaseHeld is called, which keeps the card in its loading state
    // for as long as the checks below need it.
    held.holdBody = true;
    world.service.server.route(pageTarget(kSlug, 1), held);
    world.startAlone();
    ModDetailDialog &card = *world.card;

    card.showMod(kSlug, QStringLiteral("ru"));
    QCOMPARE(tabText(world, 0), QStringLiteral("Описание"));
    QCOMPARE(tabText(world, 1), QStringLiteral("Комментарии (12)"));
    QCOMPARE(world.cardWidget<QLabel>("commentsTitle")->text(), QStringLiteral("Комментарии: 12"));
    QVERIFY(status(world).isEmpty());
    // Showing a mod sends no comment request by itself; only opening the comments page does.
    QVERIFY(commentRequests(world).isEmpty());

    card.showComments();
    QCOMPARE(status(world), QStringLiteral("Загрузка комментариев…"));
    QVERIFY(!button(world, "commentsRefreshButton")->isEnabled());
    QVERIFY(button(world, "commentsMoreButton")->isHidden());
    // The request must have reached the service before the tabs are switched, so that the
    // switching really happens during a load.
    QVERIFY(waitUntil([&] { return commentRequests(world).size() == 1; }));
    // Back and forth while it loads asks nothing more.
    world.cardWidget<QTabBar>("modCardTabs")->setCurrentIndex(0);
    card.showComments();
    world.service.server.releaseHeld();
    QVERIFY(waitUntil([&] { return idle(card); }));

    // Comparing the whole list proves both the target and that the switching back and forth added
    // no second request.
    QCOMPARE(commentRequests(world), QList<QByteArray>({pageTarget(kSlug, 1)}));
    // Looked up by path, without the query. With no match, value(0) gives an empty request and the
    // comparisons below fail in the ordinary way.
    const HttpTestRequest request = world.service.server.requestsTo(kComments + "a").value(0);
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.header("Accept"), QByteArray("application/json"));
    QCOMPARE(authors(card), QStringList({"T1", "T2"}));
    QVERIFY(button(world, "commentsRefreshButton")->isEnabled());

    // Once loaded, the tab asks no more: no request on its way, none sent.
    world.cardWidget<QTabBar>("modCardTabs")->setCurrentIndex(0);
    card.showComments();
    // Gives a request that was wrongly queued the chance to start; without this the two checks
    // below could pass too early.
    runDueEvents();
    QVERIFY(idle(card));
    QCOMPARE(commentRequests(world).size(), 1);
}

// Three pages, each appended below the earlier ones; "Load more" while there are more.
void TestModCardComments::pages()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, mod(12));
    world.service.server.route(pageTarget(kSlug, 1),
                               HttpTestReply::ok(page({comment("T1"), comment("T2")}, 3, 5, 10)));
    // Each page reports another total, 10, 11 and then 12, so the tab text shows that the newest
    // page's total replaces the earlier one.
    world.service.server.route(pageTarget(kSlug, 2),
                               HttpTestReply::ok(page({comment("T3", {comment("R3")})}, 3, 5, 11)));
    world.service.server.route(pageTarget(kSlug, 3),
                               HttpTestReply::ok(page({comment("T4"), comment("T5")}, 3, 5, 12)));
    QVERIFY(openComments(world));
    ModDetailDialog &card = *world.card;

    QCOMPARE(tabText(world, 1), QStringLiteral("Комментарии (10)"));
    QCOMPARE(world.cardWidget<QLabel>("commentsTitle")->text(), QStringLiteral("Комментарии: 10"));
    QCOMPARE(status(world), QStringLiteral("Показано обсуждений: 2 из 5"));
    // The same button is used throughout: it is hidden and shown again, not replaced, so the
    // pointer stays good while pages arrive.
    QPushButton *more = button(world, "commentsMoreButton");
    QCOMPARE(more->text(), QStringLiteral("Показать ещё"));
    QVERIFY(!more->isHidden());
    QCOMPARE(Peer::commentsPage(card), 1);
    QCOMPARE(Peer::commentsPages(card), 3);

    more->click();
    // Checked before any events run: the click itself disables the button, so a second click
    // cannot ask for the same page twice.
    QVERIFY(!more->isEnabled());
    // The loaded flag has been set since page 1, so pageIn would not wait for page 2; the page
    // number is what shows that it has arrived.
    QVERIFY(waitUntil([&] { return Peer::commentsPage(card) == 2 && idle(card); }));
    QCOMPARE(authors(card), QStringList({"T1", "T2", "T3", "R3"}));
    // Page 2 added two rows but only one thread, so the count goes from 2 to 3. Replies such as R3
    // are not counted here.
    QCOMPARE(status(world), QStringLiteral("Показано обсуждений: 3 из 5"));
    QCOMPARE(tabText(world, 1), QStringLiteral("Комментарии (11)"));
    QVERIFY(!more->isHidden());

    more->click();
    QVERIFY(waitUntil([&] { return Peer::commentsPage(card) == 3 && idle(card); }));
    QCOMPARE(authors(card), QStringList({"T1", "T2", "T3", "R3", "T4", "T5"}));
    // Page 3 of 3 is in, so there is nothing left to ask for.
    QVERIFY(more->isHidden());
    QCOMPARE(commentRequests(world),
             QList<QByteArray>({pageTarget(kSlug, 1), pageTarget(kSlug, 2), pageTarget(kSlug, 3)}));
}

void TestModCardComments::failedPageKeepsTheEarlierOnes()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, mod(12));
    world.service.server.route(pageTarget(kSlug, 1),
                               HttpTestReply::ok(page({comment("T1"), comment("T2")}, 2, 3, 10)));
    // The queued reply answers the first request for page 2 and is then used up; the standing
    // route below answers the second attempt.
    world.service.server.enqueue(pageTarget(kSlug, 2), HttpTestReply::withStatus(500, "{}"));
    world.service.server.route(pageTarget(kSlug, 2), HttpTestReply::ok(page({comment("T3")}, 2, 3, 10)));
    QVERIFY(openComments(world));
    ModDetailDialog &card = *world.card;

    QPushButton *more = button(world, "commentsMoreButton");
    more->click();
    QVERIFY(waitUntil([&] { return Peer::commentsFailed(card); }));
    QCOMPARE(status(world), kFailed);
    QCOMPARE(authors(card), QStringList({"T1", "T2"}));
    QVERIFY(Peer::commentsLoaded(card));
    // The page number moves on only when a page succeeds. Since it is still 1, the next click asks
    // for page 2 again and not for page 3, as the list of requests at the end confirms.
    QCOMPARE(Peer::commentsPage(card), 1);
    QVERIFY(!more->isHidden());
    QVERIFY(more->isEnabled());
    QVERIFY(button(world, "commentsRefreshButton")->isEnabled());

    more->click();
    QVERIFY(waitUntil([&] { return Peer::commentsPage(card) == 2 && idle(card); }));
    QCOMPARE(authors(card), QStringList({"T1", "T2", "T3"}));
    // A page that succeeds clears the failure, and the status goes back to the thread count.
    QVERIFY(!Peer::commentsFailed(card));
    QCOMPARE(status(world), QStringLiteral("Показано обсуждений: 3 из 3"));
    QVERIFY(more->isHidden());
    QCOMPARE(commentRequests(world),
             QList<QByteArray>({pageTarget(kSlug, 1), pageTarget(kSlug, 2), pageTarget(kSlug, 2)}));
}

// Refresh empties the list and loads page 1 again.
void TestModCardComments::refreshStartsOver()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, mod(12));
    // The first request for page 1 takes this queued reply; the one made by Refresh falls through
    // to the held route set below.
    world.service.server.enqueue(pageTarget(kSlug, 1), HttpTestReply::ok(page({comment("T1")}, 2, 2, 2)));
    world.service.server.route(pageTarget(kSlug, 2), HttpTestReply::ok(page({comment("T2")}, 2, 2, 2)));
    HttpTestReply second = HttpTestReply::ok(page({comment("N1")}, 1, 1, 1));
    second.holdBody = true;
    world.service.server.route(pageTarget(kSlug, 1), second);
    QVERIFY(openComments(world));
    ModDetailDialog &card = *world.card;
    button(world, "commentsMoreButton")->click();
    QVERIFY(waitUntil([&] { return Peer::commentsPage(card) == 2 && idle(card); }));
    QCOMPARE(authors(card), QStringList({"T1", "T2"}));

    // The checks that follow run before any reply can come in, so they show that the click itself
    // empties the list, clears the loaded flag and hides "Load more".
    button(world, "commentsRefreshButton")->click();
    QVERIFY(rows(card).isEmpty());
    QVERIFY(!Peer::commentsLoaded(card));
    QVERIFY(button(world, "commentsMoreButton")->isHidden());
    QCOMPARE(status(world), QStringLiteral("Загрузка комментариев…"));
    // A second request while one runs is refused.
    Peer::requestComments(card, 2);
    // The three are page 1, page 2 and the refreshed page 1. Had the refused request gone out, it
    // would appear in the full list compared at the end.
    QVERIFY(waitUntil([&] { return commentRequests(world).size() == 3; }));
    world.service.server.releaseHeld();
    QVERIFY(pageIn(card));
    QCOMPARE(authors(card), QStringList({"N1"}));
    QCOMPARE(Peer::commentsPage(card), 1);
    QCOMPARE(commentRequests(world),
             QList<QByteArray>({pageTarget(kSlug, 1), pageTarget(kSlug, 2), pageTarget(kSlug, 1)}));
}

// Once page 1 is in, neither a re-render nor a detail document changes the total.
void TestModCardComments::totalAfterLoading()
{
    // Every source has its own number, so the label tells which one won: 12 from the catalog, 30
    // from the detail document, 10 from the comments page and 40 from the detail applied by hand.
    ModCardFixture world;
    world.service.catalog.insert(kSlug, mod(12));
    world.service.details.insert(kSlug, QJsonObject {{"comment_count", 30}});
    world.service.server.route(pageTarget(kSlug, 1), HttpTestReply::ok(page({comment("T1")}, 1, 1, 10)));
    world.startAlone();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    // Waits until the detail document has been applied. Up to this point it does overrule the
    // catalog's count; only a loaded comments page ends that.
    QVERIFY(waitUntil([&] { return tabText(world, 1) == QStringLiteral("Комментарии (30)"); }));
    card.showComments();
    QVERIFY(pageIn(card));
    QCOMPARE(tabText(world, 1), QStringLiteral("Комментарии (10)"));

    Peer::renderMod(card);
    Peer::applyDetail(card, QJsonObject {{"comment_count", 40}});
    card.setLanguage(QStringLiteral("ru"));
    // The detail document the language switch asks for again has come and gone.
    QVERIFY(waitUntil([&] { return world.detailRequests(kSlug).size() == 2; }));
    // Seeing the second detail request is not enough, since its reply with the count of 30 could
    // still be on its way. The total is checked only once the engine has nothing left to do.
    QVERIFY(waitForEngineIdle(*world.mods));
    QCOMPARE(Peer::commentsTotalComments(card), 10);
    QCOMPARE(tabText(world, 1), QStringLiteral("Комментарии (10)"));
    QCOMPARE(world.cardWidget<QLabel>("commentsTitle")->text(), QStringLiteral("Комментарии: 10"));
}

// A thread nested eight levels: nine rows in reading order, indented 18 pixels a level down
// to the fifth; markup shown as typed.
void TestModCardComments::replyTree()
{
    // Built from the inside out: L8 is made first, then wrapped by L7 and so on up to L0, the only
    // comment at the top level.
    QJsonObject deepest = comment("L8", {}, "<b>x</b>");
    for (int level = 7; level >= 0; --level)
        deepest = comment(QStringLiteral("L%1").arg(level), {deepest}, "<b>x</b>");
    ModCardFixture world;
    world.service.catalog.insert(kSlug, mod(9));
    world.service.server.route(pageTarget(kSlug, 1), HttpTestReply::ok(page({deepest}, 1, 1, 9)));
    QVERIFY(openComments(world));
    ModDetailDialog &card = *world.card;

    const QList<QWidget *> shown = rows(card);
    QCOMPARE(shown.size(), 9);
    // The indent is 18 pixels times the level, with the level held at 5: level 3 gives 54, level 5
    // gives 90, and levels 6 to 8 stay at 90.
    const QList<int> margins = {0, 18, 36, 54, 72, 90, 90, 90, 90};
    for (int i = 0; i < shown.size(); ++i) {
        QCOMPARE(shown.at(i)->layout()->contentsMargins(), QMargins(margins.at(i), 0, 0, 0));
        QWidget *row = shown.at(i);
        QVERIFY(world.cardWidget<QFrame>("modCardComments")->isAncestorOf(row));
        QFrame *frame = frameOf(row);
        QVERIFY(frame);
        QCOMPARE(frame->layout()->contentsMargins(), QMargins(14, 11, 14, 12));
        QCOMPARE(frame->layout()->spacing(), 7);
        const QList<QLabel *> labels = frame->findChildren<QLabel *>();
        // Author, date and text. There is no fourth label because comment() sets no updated_at.
        QCOMPARE(labels.size(), 3);
        QCOMPARE(labels.at(0)->text(), QStringLiteral("L%1").arg(i));
        QCOMPARE(labels.at(1)->text(), QStringLiteral("2024-05-01 12:34"));
        QCOMPARE(labels.at(2)->text(), QStringLiteral("<b>x</b>"));
        for (QLabel *label : labels)
            QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(labels.at(2)->wordWrap());
        // Selectable with the mouse (tests/modsui/tst_wrappinglabel.cpp shows how).
        const auto *body = dynamic_cast<const WrappingLabel *>(labels.at(2));
        QVERIFY(body && body->isSelectable());
    }
    // Nine rows but one thread: only comments at the top level count.
    QCOMPARE(status(world), QStringLiteral("Показано обсуждений: 1 из 1"));
}

// A thread hundreds of levels deep, as deep as the service's JSON may nest: every level a
// row at 90 pixels past the fifth.
void TestModCardComments::deepThread()
{
    // The total of 301 in the body below is written out by hand and must be changed together with
    // this number, since levels 0 to 300 make 301 comments.
    const int depth = 300;
    QByteArray body = "{\"pages\":1,\"total_threads\":1,\"total_comments\":301,\"comments\":[";
    // Each level opens an object and a replies array that stay open, so with the outer object and
    // its comments array the JSON nests 604 deep. These comments have no date or text, and must
    // still get a row each.
    for (int level = 0; level <= depth; ++level)
        body += "{\"username\":\"u" + QByteArray::number(level) + "\",\"replies\":[";
    // Closes as many levels as were opened; the line after the loop closes the comments array and
    // the outer object.
    for (int level = 0; level <= depth; ++level)
        body += "]}";
    body += "]}";
    ModCardFixture world;
    world.service.catalog.insert(kSlug, mod(1));
    world.service.server.route(pageTarget(kSlug, 1), HttpTestReply::ok(body));
    QVERIFY(openComments(world));
    ModDetailDialog &card = *world.card;
    const QList<QWidget *> shown = rows(card);
    QCOMPARE(shown.size(), depth + 1);
    QCOMPARE(textsOf(shown.last()).value(0), QStringLiteral("u%1").arg(depth));
    QCOMPARE(shown.last()->layout()->contentsMargins().left(), 90);
    QCOMPARE(tabText(world, 1), QStringLiteral("Комментарии (301)"));
}

void TestModCardComments::editLine()
{
    // Three cases side by side: a real edit date, an empty one and none at all. Only the first may
    // add a fourth label.
    QJsonObject edited = comment("E");
    edited.insert("updated_at", "2024-06-02T08:09:10Z");
    QJsonObject blank = comment("B");
    blank.insert("updated_at", "");
    ModCardFixture world;
    world.service.catalog.insert(kSlug, mod(3));
    world.service.server.route(pageTarget(kSlug, 1),
                               HttpTestReply::ok(page({edited, blank, comment("N")}, 1, 3, 3)));
    QVERIFY(openComments(world));
    ModDetailDialog &card = *world.card;
    const QList<QWidget *> shown = rows(card);
    QCOMPARE(shown.size(), 3);
    // Seconds are dropped and the hour is shown as the service sent it, not moved to the local
    // time zone, so the expected text is the same on every machine.
    QCOMPARE(textsOf(shown.at(0)),
             QStringList({"E", "2024-05-01 12:34", "Текст", "Изменён: 2024-06-02 08:09"}));
    QCOMPARE(textsOf(shown.at(1)).size(), 3);
    QCOMPARE(textsOf(shown.at(2)).size(), 3);
}

void TestModCardComments::noComments()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, mod(0));
    // Zero pages is a successful answer: the card counts as loaded and says that there are no
    // comments, where a thread count would read 0 of 0.
    world.service.server.route(pageTarget(kSlug, 1), HttpTestReply::ok(page({}, 0, 0, 0)));
    QVERIFY(openComments(world, QStringLiteral("en")));
    ModDetailDialog &card = *world.card;
    QCOMPARE(status(world), QStringLiteral("No comments yet."));
    QCOMPARE(tabText(world, 1), QStringLiteral("Comments (0)"));
    QVERIFY(rows(card).isEmpty());
    QVERIFY(button(world, "commentsMoreButton")->isHidden());
}

void TestModCardComments::failures_data()
{
    QTest::addColumn<HttpTestReply>("reply");
    // A limit of 0 leaves the fixture's request timings as they are.
    QTest::addColumn<int>("timeLimit");

    // A page that would load on its own. The rows built on it therefore fail for the one thing
    // they change: the status, the length or the broken connection.
    const QByteArray good = page({comment("T1")}, 1, 1, 1);
    QTest::newRow("HTTP 500") << HttpTestReply::withStatus(500, good) << 0;
    QTest::newRow("HTTP 404") << HttpTestReply::withStatus(404, good) << 0;
    QTest::newRow("invalid JSON") << HttpTestReply::ok("{\"comments\":[") << 0;
    QTest::newRow("not an object") << HttpTestReply::ok("[{\"comments\":[]}]") << 0;
    QTest::newRow("no comments array") << HttpTestReply::ok("{\"comments\":{}}") << 0;
    // JSON allows spaces after the document, so the padded body of 4194305 bytes is still valid
    // and only its length can make it fail.
    QTest::newRow("over the cap") << HttpTestReply::ok(good + QByteArray(int(kCap + 1 - good.size()), ' '))
                                  << 0;
    HttpTestReply unannounced = HttpTestReply::ok(good + QByteArray(int(kCap + 1 - good.size()), ' '));
    // Without an announced length the card cannot refuse the page up front; the excess shows only
    // as the bytes come in.
    unannounced.announceLength = false;
    QTest::newRow("over the cap, unannounced") << unannounced << 0;
    HttpTestReply cut = HttpTestReply::ok(good + QByteArray(1000, ' '));
    // The connection closes halfway through the JSON, well before the length of the whole reply,
    // padding included, is reached.
    cut.closeAfterBytes = good.size() / 2;
    QTest::newRow("cut off") << cut << 0;
    HttpTestReply silent;
    silent.silent = true;
    QTest::newRow("time-out") << silent << 300;
}

void TestModCardComments::failures()
{
    QFETCH(HttpTestReply, reply);
    QFETCH(int, timeLimit);
    ModCardFixture world;
    // Set before startAlone, so that the very first comment request already runs under the short
    // limit.
    if (timeLimit > 0)
        world.requestTimings = ShortTimings::modWindowLimit(timeLimit);
    world.service.catalog.insert(kSlug, mod(12));
    world.service.server.route(pageTarget(kSlug, 1), reply);
    world.startAlone();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    card.showComments();
    // pageIn would not do here, since it waits for a loaded page and a failed first page leaves
    // none.
    QVERIFY(waitUntil([&] { return Peer::commentsFailed(card); }));
    QVERIFY(idle(card));
    QCOMPARE(status(world), kFailed);
    QVERIFY(rows(card).isEmpty());
    QVERIFY(!Peer::commentsLoaded(card));
    QVERIFY(button(world, "commentsRefreshButton")->isEnabled());
    QVERIFY(button(world, "commentsMoreButton")->isHidden());
    // No page came in, so the catalog's count still stands.
    QCOMPARE(tabText(world, 1), QStringLiteral("Комментарии (12)"));

    // Refresh tries again.
    world.mods->setRequestTimings(ServiceRequest::Timings());
    world.service.server.route(pageTarget(kSlug, 1), HttpTestReply::ok(page({comment("T1")}, 1, 1, 1)));
    button(world, "commentsRefreshButton")->click();
    QVERIFY(pageIn(card));
    QCOMPARE(authors(card), QStringList({"T1"}));
}

void TestModCardComments::bodyAtTheCap()
{
    // The counterpart of the "over the cap" rows: the same page padded to exactly 4194304 bytes
    // has to load.
    const QByteArray good = page({comment("T1")}, 1, 1, 1);
    ModCardFixture world;
    world.service.catalog.insert(kSlug, mod(1));
    world.service.server.route(pageTarget(kSlug, 1),
                               HttpTestReply::ok(good + QByteArray(int(kCap - good.size()), ' ')));
    world.startAlone();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    card.showComments();
    // The condition of pageIn, written out to allow a longer wait for the four-megabyte body.
    QVERIFY(waitUntil([&] { return Peer::commentsLoaded(card) && idle(card); }, 20000));
    QCOMPARE(authors(card), QStringList({"T1"}));
}

// Another mod shown while page 1 loads: the request is stopped and nothing of it shows.
void TestModCardComments::anotherModWhileLoading()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, mod(12));
    world.service.catalog.insert("b", mod(4));
    HttpTestReply held = HttpTestReply::ok(page({comment("T1")}, 1, 1, 10));
    held.holdBody = true;
    world.service.server.route(pageTarget(kSlug, 1), held);
    world.startAlone();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    card.showComments();
    // Once the engine's own requests are gone, the one open connection left must be the held
    // comment page. Without that, the later wait for zero connections could not be tied to the
    // comment request.
    QVERIFY(waitUntil([&] {
        return commentRequests(world).size() == 1 && world.service.server.openConnections() == 1
            && world.mods->findChildren<ServiceRequest *>().isEmpty();
    }));

    card.showMod("b", QStringLiteral("ru"));
    // Checked without running events: showing another mod drops the running request within the
    // call itself.
    QVERIFY(idle(card));
    QVERIFY(waitUntil([&] { return world.service.server.openConnections() == 0; }));
    // Released after the connection closed, the page can reach nobody.
    world.service.server.releaseHeld();
    runDueEvents();
    QVERIFY(idle(card));
    QVERIFY(rows(card).isEmpty());
    QVERIFY(!Peer::commentsLoaded(card));
    // A request stopped by the card is not a failure, so neither the flag nor the error text may
    // appear for the new mod.
    QVERIFY(!Peer::commentsFailed(card));
    QVERIFY(status(world).isEmpty());
    QCOMPARE(tabText(world, 1), QStringLiteral("Комментарии (4)"));
    QCOMPARE(commentRequests(world).size(), 1);
}

// The loaded comments change language with the card, without a request.
void TestModCardComments::languageSwitch()
{
    QJsonObject edited = comment("E");
    edited.insert("updated_at", "2024-06-02T08:09:10Z");
    ModCardFixture world;
    world.service.catalog.insert(kSlug, mod(12));
    world.service.server.route(pageTarget(kSlug, 1), HttpTestReply::ok(page({edited}, 2, 2, 10)));
    QVERIFY(openComments(world));
    ModDetailDialog &card = *world.card;
    QCOMPARE(textsOf(rows(card).at(0)).value(3), QStringLiteral("Изменён: 2024-06-02 08:09"));

    card.setLanguage(QStringLiteral("en"));
    // The rows are fetched anew after each switch, because the old row widgets may be gone. No
    // wait is needed: the texts have changed by the time setLanguage returns.
    QCOMPARE(textsOf(rows(card).at(0)).value(3), QStringLiteral("Edited: 2024-06-02 08:09"));
    QCOMPARE(tabText(world, 0), QStringLiteral("Description"));
    QCOMPARE(tabText(world, 1), QStringLiteral("Comments (10)"));
    QCOMPARE(world.cardWidget<QLabel>("commentsTitle")->text(), QStringLiteral("Comments: 10"));
    QCOMPARE(status(world), QStringLiteral("Threads shown: 1 of 2"));
    QCOMPARE(button(world, "commentsRefreshButton")->text(), QStringLiteral("Refresh"));
    QCOMPARE(button(world, "commentsMoreButton")->text(), QStringLiteral("Load more"));
    QVERIFY(idle(card));
    QCOMPARE(commentRequests(world).size(), 1);

    // A language the card has no texts for falls back to Russian.
    card.setLanguage(QStringLiteral("de"));
    QCOMPARE(textsOf(rows(card).at(0)).value(3), QStringLiteral("Изменён: 2024-06-02 08:09"));
    QCOMPARE(button(world, "commentsRefreshButton")->text(), QStringLiteral("Обновить"));
    QCOMPARE(commentRequests(world).size(), 1);
}

// The slug goes into the path as one percent-encoded segment.
void TestModCardComments::slugPercentEncoded()
{
    // Holds the three things that need encoding: letters outside ASCII, a space, and a slash that
    // would otherwise split the path in two.
    const QString slug = QStringLiteral("мод a/b");
    ModCardFixture world;
    world.service.catalog.insert(slug, mod(1));
    world.service.server.route(pageTarget(slug, 1), HttpTestReply::ok(page({comment("T1")}, 1, 1, 1)));
    QVERIFY(openComments(world, QStringLiteral("ru"), slug));
    // Written out in full, not built with pageTarget, which uses the same encoding and would hide
    // a mistake in it. The space becomes %20 and the slash %2F.
    QCOMPARE(commentRequests(world),
             QList<QByteArray>({"/mods/api/comments/%D0%BC%D0%BE%D0%B4%20a%2Fb?page=1"}));
}

// A page of many small comments, far under the cap: shown within a second with a bounded
// number of rows, the rest a screenful at a time as the player scrolls on; a language switch
// as quick.
void TestModCardComments::manySmallComments_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("20,000") << 20000;
    QTest::newRow("100,000") << 100000;
}

void TestModCardComments::manySmallComments()
{
    QFETCH(int, count);

    QByteArray body = "{\"pages\":1,\"total_threads\":" + QByteArray::number(count)
        + ",\"total_comments\":" + QByteArray::number(count) + ",\"comments\":[";
    for (int i = 0; i < count; ++i)
        body += (i ? ",{\"username\":\"u" : "{\"username\":\"u") + QByteArray::number(i) + "\",\"body\":\"ok\"}";
    body += "]}";
    // Guards the test itself: a body over the cap would be refused for its length. At 100,000
    // comments of up to 34 bytes it comes to about 3.4 million bytes.
    QVERIFY(body.size() < kCap);
    ModCardFixture world;
    world.service.catalog.insert(kSlug, mod(count));
    world.service.server.route(pageTarget(kSlug, 1), HttpTestReply::ok(body));
    world.startAlone();
    ModDetailDialog &card = *world.card;
    // A fixed size keeps the height of a screenful, and with it the number of rows made at a time,
    // from depending on the desktop.
    card.resize(980, 680);
    card.showMod(kSlug, QStringLiteral("ru"));
    // Done before the clock starts, so that the cost of opening the window is not charged to the
    // comments.
    QVERIFY(QTest::qWaitForWindowExposed(&card));

    // What each step costs the launcher, in processor time: the machine running the tests may
    // be busy with other work, which wall time would count too.
    const auto within = [](const StepClock &clock, const char *step) {
        qDebug().nospace() << step << ": " << clock.cpuMilliseconds() << " ms of processor time, "
                           << clock.wallMilliseconds() << " ms in all";
        return clock.cpuMilliseconds() < timeBound(1000);
    };
    // Where the peak cannot be reset, it would include memory used by earlier tests, so the memory
    // check below is skipped.
    const bool peakReset = ProcessMemory::resetPeak();
    const qint64 before = ProcessMemory::residentKiB();
    StepClock clock;
    card.showComments();
    QVERIFY(pageIn(card));
    // Work the card has posted for later, such as laying out the new rows, belongs to the step and
    // has to run before the clock is read.
    QCoreApplication::sendPostedEvents();
    QVERIFY(within(clock, "page shown"));
    if (peakReset) {
        // The peak is compared, not the final size, so memory held only while the page is parsed
        // counts too. The bound is 200 MiB.
        const qint64 grown = ProcessMemory::peakResidentKiB() - before;
        QVERIFY2(grown < 200 * 1024, qPrintable(QStringLiteral("%1 KiB").arg(grown)));
    }
    // The status counts all the threads received, although only the first rows exist as widgets so
    // far.
    QCOMPARE(status(world), QStringLiteral("Показано обсуждений: %1 из %1").arg(count));
    const int first = rows(card).size();
    QVERIFY(first > 0);
    QVERIFY2(first <= 500, qPrintable(QString::number(first)));
    QCOMPARE(authors(card).constFirst(), QStringLiteral("u0"));
    QCOMPARE(authors(card).constLast(), QStringLiteral("u%1").arg(first - 1));

    // Scrolled to the end, the next rows follow in order.
    QScrollBar *bar = world.cardWidget<QScrollArea>("modCardScroll")->verticalScrollBar();
    // The scroll range appears only after the rows are laid out; with a maximum of 0 there would
    // be nowhere to scroll to.
    QVERIFY(waitUntil([&] { return bar->maximum() > 0; }));
    for (int step = 0; step < 3; ++step) {
        const int before = rows(card).size();
        // Taken before scrolling, since the maximum grows as rows are added and the wait below
        // needs the old value to compare with.
        const int end = bar->maximum();
        clock.restart();
        bar->setValue(end);
        // The new rows laid out: the page is longer.
        QVERIFY(waitUntil([&] { return rows(card).size() > before && bar->maximum() > end; }));
        QVERIFY(within(clock, "more rows"));
        QVERIFY2(rows(card).size() - before <= 500, qPrintable(QString::number(rows(card).size())));
        const QStringList names = authors(card);
        // Only the new rows are checked. With 200 rows already there, the next must be u200, so a
        // gap or a repeated row between two batches shows up.
        for (int i = before; i < names.size(); ++i)
            QCOMPARE(names.at(i), QStringLiteral("u%1").arg(i));
    }

    clock.restart();
    // The rows are made again in the new language, but only a first batch of them, which keeps the
    // switch as cheap as the first showing.
    card.setLanguage(QStringLiteral("en"));
    QCoreApplication::sendPostedEvents();
    QVERIFY(within(clock, "language switched"));
    QCOMPARE(status(world), QStringLiteral("Threads shown: %1 of %1").arg(count));
    // The rows start again from the first.
    QVERIFY(rows(card).size() <= 500);
}

// Supplies main with the application object that widgets need. The generated file is included
// below because the test class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestModCardComments)
#include "tst_modcardcomments.moc"
