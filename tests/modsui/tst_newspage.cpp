/*
 * Exercises the news feed of the mods window: card order and wording, the link on each card, what
 * a click on a link leads to, search, language changes and scroll position. The usual path is to
 * write a feed to disk with recordNews(), start the fixture so that the engine loads it, switch
 * tabs with openNews(), and compare the page's plain text, its anchors and the count label.
 * firstAnswerAndLater() builds the feed from service answers instead, and pageOnItsOwn() drives a
 * NewsPage that no window owns. State must be recorded before world.start().
 */
#include "modsui/modswindow.h"

#include "modsui/moddetaildialog.h"
#include "modsui/newspage.h"
#include "tests/support/desktopurls.h"
#include "tests/support/modswindowfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

using Peer = ModsWindowTestPeer;

namespace {

using Link = QPair<QString, QString>; // target, text

// The id is slug, kind and date run together, so entries that differ in any of the three get
// different ids here. Two calls with the same three values would produce the same id.
QJsonObject newsEntry(const QString &slug, const QString &kind, const QString &date,
                      const QJsonObject &mod = QJsonObject(), const QJsonObject &previous = QJsonObject())
{
    QJsonObject entry {
        {"id", slug + kind + date}, {"slug", slug}, {"kind", kind}, {"mod", mod}, {"previous", previous}};
    // A null date leaves the key out altogether, which is how the undated case in order() is made.
    // The check is isNull(), so an empty but non-null string would still be written as a date.
    if (!date.isNull())
        entry.insert("date", date);
    return entry;
}

// The feed as an earlier run stored it, oldest first.
void recordNews(const ModsWindowFixture &world, const QJsonArray &news)
{
    // The source is the catalog address of this fixture's own service, so the state can only be
    // built from an existing world. The mods object stays empty: just the feed itself is recorded.
    const QJsonObject state {{"format", 1},
                             {"source", QString::fromLatin1(world.catalogUrl.toEncoded())},
                             {"mods", QJsonObject()},
                             {"news", news}};
    // Callers write this file before world.start(), because the feed has to be on disk by the time
    // the engine loads its state.
    world.game.writeFile(QStringLiteral(".zel-mods/updates.json"), QJsonDocument(state).toJson());
}

// Finds the page by object name. pageOnItsOwn() checks that NewsPage carries this same name, so
// renaming it breaks both places.
QTextBrowser *newsOf(const ModsWindowFixture &world)
{
    return world.widget<QTextBrowser>("modsNews");
}

// The count lives in a label outside the page, so comparing it checks the window's own bookkeeping
// as well as the rendered text.
QString countOf(const ModsWindowFixture &world)
{
    return Peer::countLabel(*world.window)->text();
}

// Every link of the page with its text, in order.
QList<Link> linksOf(const QTextBrowser *browser)
{
    QList<Link> links;
    // Blocks are visited in document order and fragments in order within a block, so the result
    // can be compared with a list written from top to bottom.
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        // A fragment is a run of text with one character format. A link whose text mixed two
        // formats would therefore appear twice with the same target.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isAnchor())
                links.append({fragment.charFormat().anchorHref(), fragment.text()});
        }
    }
    return links;
}

// News is tab 2. Call this after world.start(), when the window and its tab bar exist.
void openNews(ModsWindowFixture &world)
{
    world.widget<QTabBar>("modsTabs")->setCurrentIndex(2);
}

} // namespace

// A slot ending in _data supplies the rows for the slot of the same name, which then runs once per
// row. Each test builds its own ModsWindowFixture, so no feed, catalog or language carries over
// from one test to the next.
class TestNewsPage : public QObject
{
    Q_OBJECT

private slots:
    void order_data();
    void order();
    void firstAnswerAndLater();
    void versionLines();
    void linkTable();
    void linkHandler_data();
    void linkHandler();
    void searchAndEmptyFeed();
    void scrollKept();
    void showNews();
    void pageOnItsOwn();
};

// The date at index i belongs to the mod named mod0, mod1 and so on, so the names in the expected
// lines show how the page reordered the entries.
void TestNewsPage::order_data()
{
    QTest::addColumn<QStringList>("dates"); // in the order the engine added them; "-" no date
    QTest::addColumn<QStringList>("expected"); // the cards' first lines, top down

    // With the dates equal, position in the stored feed decides: mod1 was appended after mod0 and
    // so stands above it.
    QTest::newRow("equal dates: the later added first")
        << QStringList {"2026-01-01T10:00:00Z", "2026-01-01T10:00:00Z"}
        << QStringList {"Вышел новый мод 01.01.2026 10:00 mod1", "Вышел новый мод 01.01.2026 10:00 mod0"};
    QTest::newRow("no date last") << QStringList {"-", "2026-01-01T10:00:00Z"}
                                  << QStringList {"Вышел новый мод 01.01.2026 10:00 mod1",
                                                  "Вышел новый мод Дата не указана mod0"};
    // Text that is no date is printed unchanged, and its card stands above the dated one.
    QTest::newRow("unparsable date as sent")
        << QStringList {"2026-01-01T10:00:00Z", "вчера"}
        << QStringList {"Вышел новый мод вчера mod1", "Вышел новый мод 01.01.2026 10:00 mod0"};
    // The clock time is shown as written and the offset is dropped: 23:30+03:00 is 20:30 in UTC
    // but appears as 23:30. In UTC it is still later than 12:34, so mod1 comes first either way.
    QTest::newRow("no conversion to local time")
        << QStringList {"2024-05-01T12:34:56Z", "2024-05-01T23:30:00+03:00"}
        << QStringList {"Вышел новый мод 01.05.2024 23:30 mod1", "Вышел новый мод 01.05.2024 12:34 mod0"};
}

void TestNewsPage::order()
{
    QFETCH(QStringList, dates);
    QFETCH(QStringList, expected);

    ModsWindowFixture world;
    QJsonArray news;
    // The marker "-" becomes a null QString, for which newsEntry() writes no date key.
    for (int i = 0; i < dates.size(); ++i)
        news.append(
            newsEntry(QStringLiteral("mod%1").arg(i), "new", dates.at(i) == "-" ? QString() : dates.at(i)));
    recordNews(world, news);
    world.start();
    openNews(world);

    // Title, date and name of each card, joined by the page's blanks.
    QStringList cards;
    const QStringList lines = newsOf(world)->toPlainText().split('\n', Qt::SkipEmptyParts);
    // A card puts title and date on one line and the mod name on the next. The bound is i + 1
    // because the name is read one line ahead.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        // simplified() turns each run of whitespace into one blank, so the comparison doesn't
        // depend on how the page spaces title and date.
        if (lines.at(i).startsWith(QStringLiteral("Вышел новый мод")))
            cards.append(lines.at(i).simplified() + ' ' + lines.at(i + 1).simplified());
    }
    QCOMPARE(cards, expected);
    // Each row feeds two entries, so the count is 2 whatever their dates are. An undated or
    // unparsable entry is still counted.
    QCOMPARE(countOf(world), QStringLiteral("Новостей: 2"));
}

// The feed from the service's answers: the first one is all read, the texts of players are
// shown as typed, a later answer's news carry the unread badge.
void TestNewsPage::firstAnswerAndLater()
{
    ModsWindowFixture world;
    const QJsonObject alpha {{"name", "Alpha"},
                             {"version", "1.0"},
                             {"game_version", "1.5"},
                             {"date_added", "2026-01-01T10:00:00Z"},
                             {"date_edited", "2026-01-01T10:00:00Z"}};
    world.service.catalog.insert("a", alpha);
    // The parent_id of 3 makes this comment a reply, which is titled "Новый ответ". linkTable()
    // uses parent_id 0 and gets "Новый комментарий" instead.
    world.service.updates = QJsonObject {{"mods", QJsonObject {{"a", alpha}}},
                                         {"comments",
                                          QJsonArray {QJsonObject {{"id", 5},
                                                                   {"slug", "a"},
                                                                   {"username", "<b>u</b>"},
                                                                   {"body", "x < y & z\nline2"},
                                                                   {"parent_id", 3},
                                                                   {"created_at", "2026-01-02T10:00:00Z"}}}}};
    world.start();
    // The spy has to exist before reload(), or an early updatesChanged signal would go uncounted.
    QSignalSpy updates(world.mods.get(), &Mods::updatesChanged);
    world.window->reload();
    QVERIFY(world.waitForCatalogStatuses(1));
    // The two entries are the new mod Alpha and the reply to it.
    QVERIFY(waitUntil([&] { return updates.count() >= 1 && world.mods->news().size() == 2; }));
    world.window->showNews();

    const QString text = newsOf(world)->toPlainText();
    QVERIFY2(text.contains(QStringLiteral("Новый ответ")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("<b>u</b>")));
    // The line break inside a comment may come back from the document as a newline or as the
    // Unicode line separator U+2028. Both count as keeping it.
    QVERIFY(text.contains(QStringLiteral("x < y & z\nline2"))
            || text.contains(QStringLiteral("x < y & z\u2028line2")));
    QVERIFY(text.contains(QStringLiteral("Открыть обсуждение")));
    QVERIFY(text.contains(QStringLiteral("Вышел новый мод")));
    QVERIFY(!text.contains(QStringLiteral("НОВОЕ")));
    QCOMPARE(countOf(world), QStringLiteral("Новостей: 2"));

    const QJsonObject beta {{"name", "Beta"},
                            {"version", "2.0"},
                            {"date_added", "2026-01-03T10:00:00Z"},
                            {"date_edited", "2026-01-03T10:00:00Z"}};
    world.service.catalog.insert("b", beta);
    // The answer is copied, extended and assigned back, so the same reply is sent a second time.
    // The feed must still grow from 2 to 3 and not to 4: an entry already known isn't added again.
    QJsonObject answer = world.service.updates;
    answer.insert("mods", QJsonObject {{"a", alpha}, {"b", beta}});
    world.service.updates = answer;
    world.window->reload();
    QVERIFY(world.waitForCatalogStatuses(2));
    QVERIFY(waitUntil([&] { return world.mods->news().size() == 3; }));
    // The engine's feed and the window's label are waited for separately, since the label may
    // follow the feed a little later.
    QVERIFY(waitUntil([&] { return countOf(world) == QStringLiteral("Новостей: 3"); }));
    const QStringList lines = newsOf(world)->toPlainText().split('\n', Qt::SkipEmptyParts);
    // indexOf() with a regular expression needs the whole line to match, hence the .* on both
    // sides of the badge text.
    const int badge = lines.indexOf(QRegularExpression(QStringLiteral(".*НОВОЕ.*")));
    // value() gives an empty string past the end of the list where at() would assert, so a badge
    // on the last line fails the check with a message instead of stopping the test program.
    QVERIFY2(badge >= 0 && lines.value(badge + 1) == QStringLiteral("Beta"), qPrintable(lines.join('|')));
    // Exactly one badge: the entries of the first answer stay read when a later answer arrives.
    QCOMPARE(newsOf(world)->toPlainText().count(QStringLiteral("НОВОЕ")), 1);

    // Changing the language redraws the open page without another reload, and the unread mark
    // survives it.
    world.window->setLanguage(QStringLiteral("en"));
    QVERIFY(newsOf(world)->toPlainText().contains(QStringLiteral("UNREAD")));
    QVERIFY(newsOf(world)->toPlainText().contains(QStringLiteral("New reply")));
    QCOMPARE(countOf(world), QStringLiteral("News: 3"));
}

// Compares an update card line by line with what changed, then a compatibility patch card, in
// Russian and in English.
void TestNewsPage::versionLines()
{
    ModsWindowFixture world;
    // Measured against the previous state, the version changed (1.0 → 1.1), the game version did
    // not (a single 1.5), and requires_new_game went from true to false, which gives the line
    // saying a new game is no longer required.
    const QJsonObject update {
        {"name", "Alpha"}, {"version", "1.1"}, {"game_version", "1.5"}, {"requires_new_game", false}};
    const QJsonObject before {{"version", "1.0"}, {"game_version", "1.5"}, {"requires_new_game", true}};
    // The second required mod has no name, so its slug stands in for it and the line reads "Alpha
    // + b". The name with angle brackets must come out as typed.
    const QJsonObject patch {
        {"name", "Bridge <&>"},
        {"category", "compatibility_patch"},
        {"version", "2"},
        {"requires_new_game", true},
        {"requires",
         QJsonArray {QJsonObject {{"name", "Alpha"}, {"slug", "a"}}, QJsonObject {{"slug", "b"}}}}};
    recordNews(world,
               {newsEntry("a", "updated", "2026-01-02", update, before),
                newsEntry("p", "new", "2026-01-01", patch)});
    world.service.catalog.insert("a", update);
    world.service.catalog.insert("p", patch);
    world.cacheCatalog();
    world.start();
    openNews(world);

    QStringList lines = newsOf(world)->toPlainText().split('\n', Qt::SkipEmptyParts);
    lines.removeFirst(); // the introduction
    for (QString &line : lines)
        line = line.simplified();
    QCOMPARE(
        lines.mid(1, 4),
        QStringList({"Alpha", "Версия: 1.0 → 1.1", "Версия игры: 1.5", "Новая игра больше не требуется"}));
    // The stored date has no time part, so the page prints 00:00.
    QCOMPARE(lines.at(0), QStringLiteral("Обновление мода 02.01.2026 00:00"));
    QCOMPARE(lines.at(5), QStringLiteral("Подробнее…"));
    QCOMPARE(lines.mid(6, 5),
             QStringList({"Вышел патч совместимости 01.01.2026 00:00", "Bridge <&>", "Версия: 2",
                          "Требуется новая игра", "Для модов: Alpha + b"}));
    QCOMPARE(lines.at(11), QStringLiteral("Подробнее о патче на сайте"));

    world.window->setLanguage(QStringLiteral("en"));
    const QString english = newsOf(world)->toPlainText();
    QVERIFY(english.contains(QStringLiteral("Version: 1.0 → 1.1")));
    QVERIFY(english.contains(QStringLiteral("Game version: 1.5")));
    QVERIFY(english.contains(QStringLiteral("A new game is no longer required")));
    QVERIFY(english.contains(QStringLiteral("Requires a new game")));
    QVERIFY(english.contains(QStringLiteral("For mods: Alpha + b")));
    QVERIFY(english.contains(QStringLiteral("View patch on website")));
    QVERIFY(english.contains(QStringLiteral("New compatibility patch")));
}

// Every row of the link table.
void TestNewsPage::linkTable()
{
    ModsWindowFixture world;
    const QJsonObject plain {{"name", "M"}};
    const QJsonObject patch {{"name", "P"}, {"category", "compatibility_patch"}};
    // A comment entry needs a nested comment object besides the usual fields. Its parent_id of 0
    // marks a comment that replies to nothing.
    const auto comment = [](const QString &slug, const QJsonObject &mod, const QString &date) {
        QJsonObject entry = newsEntry(slug, "comment", date, mod);
        entry.insert("comment", QJsonObject {{"username", "u"}, {"body", "b"}, {"parent_id", 0}});
        return entry;
    };
    // The dates are all different and fall from January 6 to January 1, so the page order equals
    // the order written here.
    recordNews(world,
               {comment("in cat", plain, "2026-01-06"), comment("gone", plain, "2026-01-05"),
                comment("patch", patch, "2026-01-04"), newsEntry("in cat", "updated", "2026-01-03", plain),
                newsEntry("gone", "new", "2026-01-02", plain),
                newsEntry("patch", "updated", "2026-01-01", patch)});
    // The mod "gone" is left out of the catalog on purpose. The blank in "in cat" shows that the
    // slug is percent-encoded inside the link target.
    world.service.catalog.insert("in cat", plain);
    world.service.catalog.insert("patch", patch);
    world.cacheCatalog();
    world.start();
    openNews(world);

    // A catalog mod gets an in-app link, either to its comments or to its card. A mod that left
    // the catalog gets a website link, and so does a patch even though it is in the catalog.
    QCOMPARE(linksOf(newsOf(world)),
             QList<Link>({{"comments:in%20cat", "Открыть обсуждение"},
                          {"website:gone#comments", "Открыть обсуждение"},
                          {"website:patch#comments", "Открыть обсуждение"},
                          {"mod:in%20cat", "Подробнее…"},
                          {"website:gone", "Подробнее…"},
                          {"website:patch", "Подробнее о патче на сайте"}}));
    // With both switches off the text browser does not navigate by itself. A click is only
    // reported through anchorClicked, and the handler decides what follows.
    QVERIFY(!newsOf(world)->openLinks());
    QVERIFY(!newsOf(world)->openExternalLinks());
    QVERIFY(newsOf(world)->toPlainText().contains(QStringLiteral("Новый комментарий")));
}

// Each row gives a link, the card tab it should open and the website path it should open. Rows
// with -1 and an empty path expect the click to do nothing.
void TestNewsPage::linkHandler_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("cardTab"); // -1: no card
    QTest::addColumn<QString>("opened"); // path and fragment on the service; empty: nothing

    QTest::newRow("comments") << "comments:a" << 1 << "";
    QTest::newRow("mod") << "mod:a" << 0 << "";
    // The fragment in the link is x, but the address opened ends in #comments: the handler puts in
    // its own fragment and doesn't pass the given one on.
    QTest::newRow("website with fragment")
        << "website:gone%20mod#x" << -1 << "/mods/detail/gone%20mod#comments";
    QTest::newRow("website") << "website:gone" << -1 << "/mods/detail/gone";
    QTest::newRow("website dot-dot") << "website:.." << -1 << "";
    QTest::newRow("mod not in catalog") << "mod:not-in-catalog" << -1 << "";
    QTest::newRow("script") << "javascript:alert(1)" << -1 << "";
}

void TestNewsPage::linkHandler()
{
    QFETCH(QString, link);
    QFETCH(int, cardTab);
    QFETCH(QString, opened);

    ModsWindowFixture world;
    world.service.catalog.insert("a", QJsonObject {{"name", "A"}});
    world.cacheCatalog();
    world.start();
    // The recorder must exist before the click, since it collects the addresses that would
    // otherwise go to the desktop's browser.
    DesktopUrlRecorder browser;
    openNews(world);

    // The signal is emitted by hand, so a row can use links that no rendered card contains.
    emit newsOf(world)->anchorClicked(QUrl(link));
    ModDetailDialog *card = Peer::detailDialog(*world.window);
    QCOMPARE(card != nullptr, cardTab >= 0);
    if (card) {
        QVERIFY(card->isVisible());
        QCOMPARE(card->findChild<QTabBar *>("modCardTabs")->currentIndex(), cardTab);
    }
    // url("/") ends in a slash and the expected path begins with one, so one character is chopped
    // to keep the joined address from having two in a row.
    QCOMPARE(browser.opened(),
             opened.isEmpty()
                 ? QList<QUrl>()
                 : QList<QUrl>({QUrl(world.service.server.url("/").toString().chopped(1) + opened)}));
}

void TestNewsPage::searchAndEmptyFeed()
{
    ModsWindowFixture world;
    QJsonObject comment = newsEntry("a", "comment", "2026-01-01", QJsonObject {{"name", "Alpha"}});
    comment.insert("comment", QJsonObject {{"username", "Kraken"}, {"body", "Hello"}});
    recordNews(
        world,
        {newsEntry("b", "new", "2026-01-02", QJsonObject {{"name", "Beta"}, {"author", "Olga"}}), comment});
    world.start();
    openNews(world);
    QLineEdit *search = Peer::searchField(*world.window);

    // A search without matches has its own message, different from the one for an empty feed
    // checked further down, though both count 0.
    search->setText(QStringLiteral("zzz"));
    QVERIFY(newsOf(world)->toPlainText().contains(QStringLiteral("Подходящих новостей не найдено.")));
    QCOMPARE(countOf(world), QStringLiteral("Новостей: 0"));
    // Blanks around the search text and letter case are ignored; the match is the comment's
    // username.
    search->setText(QStringLiteral(" kraKEN "));
    QCOMPARE(countOf(world), QStringLiteral("Новостей: 1"));
    // This match comes from the mod's author, which belongs to the other entry.
    search->setText(QStringLiteral("olga"));
    QCOMPARE(countOf(world), QStringLiteral("Новостей: 1"));
    QVERIFY(newsOf(world)->toPlainText().contains(QStringLiteral("Beta")));
    // The search also covers the title shown on the card: "Вышел новый мод" contains the text,
    // while the comment's title does not.
    search->setText(QStringLiteral("новый мод"));
    QCOMPARE(countOf(world), QStringLiteral("Новостей: 1"));

    // A second world with no recorded feed gives the message for having no news at all.
    ModsWindowFixture empty;
    empty.start();
    openNews(empty);
    QVERIFY(newsOf(empty)->toPlainText().contains(
        QStringLiteral("Новостей пока нет. Нажмите «Обновить», чтобы проверить сервер.")));
    QCOMPARE(countOf(empty), QStringLiteral("Новостей: 0"));
    empty.window->setLanguage(QStringLiteral("en"));
    QVERIFY(newsOf(empty)->toPlainText().contains(
        QStringLiteral("No news yet. Click Refresh to check the server.")));
}

void TestNewsPage::scrollKept()
{
    ModsWindowFixture world;
    QJsonArray news;
    // Sixty cards make the page far taller than the 700 pixel window, so that a scroll position of
    // 400 exists. The check on maximum() confirms it before the position is set.
    for (int i = 0; i < 60; ++i)
        news.append(newsEntry(QStringLiteral("mod%1").arg(i), "new", QStringLiteral("2026-01-01")));
    recordNews(world, news);
    world.start();
    world.window->resize(1000, 700);
    world.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(world.window.get()));
    openNews(world);
    QScrollBar *scroll = newsOf(world)->verticalScrollBar();
    QVERIFY(scroll->maximum() > 400);
    scroll->setValue(400);

    // Every slug from mod0 to mod59 contains "mod", so the search redraws the page without losing
    // a card and the scroll position has to survive.
    Peer::searchField(*world.window)->setText(QStringLiteral("mod"));
    QCOMPARE(scroll->value(), 400);
}

// The main window's way in: the News tab, rendered.
void TestNewsPage::showNews()
{
    // openNews() is not called here, because showNews() must switch the tab itself.
    ModsWindowFixture world;
    recordNews(world, {newsEntry("a", "new", "2026-01-01", QJsonObject {{"name", "Alpha"}})});
    world.start();
    world.window->showNews();
    QCOMPARE(world.widget<QTabBar>("modsTabs")->currentIndex(), 2);
    // Tab 2 shows page 1 of the stacked widget, so the two indexes can't be used for each other.
    QCOMPARE(Peer::pages(*world.window)->currentIndex(), 1);
    QVERIFY(newsOf(world)->toPlainText().contains(QStringLiteral("Alpha")));
    QCOMPARE(countOf(world), QStringLiteral("Новостей: 1"));
    QVERIFY(world.widget<QLabel>("modsWarning")->isHidden());
}

// The page over the engine alone, without a window: it renders and counts the feed, asks for
// a card only for a mod of the catalog, and follows no link itself.
void TestNewsPage::pageOnItsOwn()
{
    ModsWindowFixture world;
    world.service.catalog.insert("a", QJsonObject {{"name", "Alpha"}});
    world.cacheCatalog();
    recordNews(world,
               {newsEntry("a", "new", "2026-01-01", QJsonObject {{"name", "Alpha"}}),
                newsEntry("gone", "new", "2026-01-02", QJsonObject {{"name", "Gone"}})});
    world.start();
    // The page works on the engine owned by world. It is declared after world and is therefore
    // destroyed before it.
    NewsPage page(world.mods.get());
    QCOMPARE(page.objectName(), QStringLiteral("modsNews"));
    QSignalSpy requested(&page, &NewsPage::modRequested);
    DesktopUrlRecorder browser;

    // populate() draws the entries matching the search text and returns how many there are; an
    // empty text matches both.
    QCOMPARE(page.populate(QString()), 2);
    QCOMPARE(page.populate(QStringLiteral("  ALPHA ")), 1);
    QVERIFY(page.toPlainText().contains(QStringLiteral("Вышел новый мод")));
    // setLanguage() alone leaves the drawn text as it was. The English titles appear after the
    // next populate(), so an owner of the page has to call both.
    page.setLanguage(QStringLiteral("en"));
    QVERIFY(!page.toPlainText().contains(QStringLiteral("New mod")));
    QCOMPARE(page.populate(QString()), 2);
    QVERIFY(page.toPlainText().contains(QStringLiteral("New mod")));

    // Three clicks give two requests: the flag is true for a comments link and false for a mod
    // link, and "gone" is dropped because the catalog doesn't hold it.
    emit page.anchorClicked(QUrl(QStringLiteral("comments:a")));
    emit page.anchorClicked(QUrl(QStringLiteral("mod:a")));
    emit page.anchorClicked(QUrl(QStringLiteral("mod:gone")));
    QCOMPARE(requested.count(), 2);
    QCOMPARE(requested.at(0), QVariantList({QStringLiteral("a"), true}));
    QCOMPARE(requested.at(1), QVariantList({QStringLiteral("a"), false}));
    QVERIFY(browser.opened().isEmpty());
    // An empty source shows that the page loaded none of the clicked links as a document.
    QVERIFY(page.source().isEmpty());
}

// QTEST_MAIN supplies main() with an application object. The moc file included after it is needed
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestNewsPage)
#include "tst_newspage.moc"
