/*
 * Drives a real mods window over a made-up service and checks what its table shows: cell texts,
 * sort keys, row order, filtering, selection, tab labels and tooltips. A window test builds its
 * own ModsWindowFixture, fills the service's catalog, stores it with cacheCatalog(), records any
 * installed or unread state and then calls start(), so the table is full without waiting for a
 * reply. Later changes to the service need reload() and a wait for the catalog status. Rows are
 * looked up by slug, since sorting moves them, while columns are fixed numbers: 0 icon, 1 name, 2
 * author, 3 version, 4 rating, 5 status, 6 description.
 */
#include "modsui/modswindow.h"

#include "modsui/plaintooltip.h"
#include "modsui/sortitem.h"
#include "tests/support/modswindowfixture.h"
#include "tests/support/zipfixture.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

using Peer = ModsWindowTestPeer;
using WindowEntries::installedMod;
using WindowEntries::localMod;

namespace {

// The roles under which the table's items hold the slug and the sort key. They repeat the window's
// own choice, so a change there must be made here too, or the lookups read empty values.
constexpr int kSlugRole = Qt::UserRole;
constexpr int kKeyRole = Qt::UserRole + 1;

// An entry that is compatible with game 1.5 when given "1.5" and the defaults. The name and date
// are the same for each such mod, so tests about order or names use named() instead.
QJsonObject catalogMod(const QString &gameVersion, const QString &gameStatus = QStringLiteral("current"),
                       const QString &version = QStringLiteral("1.0"))
{
    return QJsonObject {{"name", "A"},
                        {"version", version},
                        {"game_version", gameVersion},
                        {"game_status", gameStatus},
                        {"requires_new_game", false},
                        {"date_added", "2026-01-01"}};
}

// Works on its own copy of the entry and writes the name and date last, so they replace those
// already there: passing a catalogMod() result turns its name "A" into the given one.
QJsonObject named(const QString &name, const QString &dateAdded, QJsonObject entry = QJsonObject())
{
    entry.insert("name", name);
    entry.insert("date_added", dateAdded);
    return entry;
}

// Looks the table up by its object name, so the window must keep that name for these tests to find
// it.
QTableWidget *tableOf(const ModsWindowFixture &world)
{
    return world.widget<QTableWidget>("modsTable");
}

// The slug is read from the name column's item; the other columns are not relied on to carry it.
QString slugAt(const QTableWidget *table, int row)
{
    return table->item(row, 1)->data(kSlugRole).toString();
}

// Counts hidden rows too, so a row can be found while the search or the tab hides it. Returns -1
// when the slug has no row.
int rowOf(const QTableWidget *table, const QString &slug)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        if (slugAt(table, row) == slug)
            return row;
    }
    return -1;
}

// A missing row gives a marker text instead of reading through the null item that row -1 would
// return, so the comparison fails with a readable message rather than a crash.
QString cell(const QTableWidget *table, const QString &slug, int column, int role = Qt::DisplayRole)
{
    const int row = rowOf(table, slug);
    return row < 0 ? QStringLiteral("<no row>") : table->item(row, column)->data(role).toString();
}

// Takes hidden rows as well, so it checks the sort order alone; visibleSlugs() checks order and
// filter together.
QStringList slugsInOrder(const QTableWidget *table)
{
    QStringList slugs;
    for (int row = 0; row < table->rowCount(); ++row)
        slugs.append(slugAt(table, row));
    return slugs;
}

QStringList visibleSlugs(const QTableWidget *table)
{
    QStringList slugs;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (!table->isRowHidden(row))
            slugs.append(slugAt(table, row));
    }
    return slugs;
}

// A click in the middle of a column's header, as a player makes it.
void clickHeader(QTableWidget *table, int column)
{
    // The middle of the section keeps clear of the edges, where a press would start a column
    // resize instead of a sort. The viewport position allows for horizontal scrolling.
    QHeaderView *header = table->horizontalHeader();
    const QPoint point(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                       header->height() / 2);
    // A column outside the viewport cannot be clicked, which is why tests that click far columns
    // widen the window first. A failed check leaves this helper only: the calling test goes on,
    // already marked as failed.
    QVERIFY(header->viewport()->rect().contains(point));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, point);
}

// Every text of the window is English once the window is.
void switchToEnglish(ModsWindowFixture &world)
{
    world.window->setLanguage(QStringLiteral("en"));
}

} // namespace

// Has no fields and no shared setup: each test makes its own world, so tests can be run singly or
// moved around. Slots ending in _data supply the rows for the test before the suffix.
class TestCatalogTable : public QObject
{
    Q_OBJECT

private slots:
    void statusRules_data();
    void statusRules();
    void versionKeys_data();
    void versionKeys();
    void ratingCells_data();
    void ratingCells();
    void sortKeysIgnoreCase();
    void headerSort();
    void dateOrderIsStable();
    void goneAndLocalRows();
    void searchReadsTheWholeDescription();
    void searchIgnoresCaseAsQtDoes();
    void searchFollowsSortedRows();
    void countLine_data();
    void countLine();
    void tabLabelsCountUnread();
    void newsTabShowsNewsPage();
    void selectionKept();
    void localizedField_data();
    void localizedField();
    void cellToolTipsAsText();
    void cutCellsShowWholeText_data();
    void cutCellsShowWholeText();
};

// The number in a row's name is the rank of the rule it checks: the first rule that fits decides
// the status. Rows called "before" set up two rules at once to show which one wins.
void TestCatalogTable::statusRules_data()
{
    QTest::addColumn<QJsonObject>("catalogEntry"); // empty: not in the catalog
    QTest::addColumn<QJsonObject>("installedEntry"); // empty: not installed
    QTest::addColumn<QString>("unread"); // "new", "updated" or nothing
    QTest::addColumn<QString>("localGame");
    QTest::addColumn<QString>("russian");
    QTest::addColumn<QString>("english"); // empty: the row checks Russian only
    QTest::addColumn<bool>("marked");

    const QJsonObject none;
    const QString game = QStringLiteral("1.5");
    QTest::newRow("1 local") << none << localMod() << "" << game << "Локальная установка"
                             << "Local installation" << false;
    // The local record wins over a catalog entry under the same slug, even one that would be
    // compatible.
    QTest::newRow("1 local, also in the catalog")
        << catalogMod("1.5") << localMod() << "" << game << "Локальная установка"
        << "" << false;
    QTest::newRow("2 gone") << none << installedMod() << "" << game << "Нет на сервере"
                            << "Removed from server" << false;
    QTest::newRow("3 update") << catalogMod("1.5", "current", "1.1") << installedMod() << "" << game
                              << "Обновить"
                              << "Update" << false;
    // The status and the mark are independent: the catalog's 1.1 makes it an update, while the
    // unread mark still puts the dot before the name.
    QTest::newRow("3 update before new")
        << catalogMod("1.5", "current", "1.1") << installedMod() << "new" << game << "Обновить"
        << "Update" << true;
    QTest::newRow("4 new") << catalogMod("1.5") << none << "new" << game << "Новый"
                           << "New" << true;
    // Game 2.0 against the local 1.5 would be rule 6, but a new mod is announced first.
    QTest::newRow("4 new before newer game") << catalogMod("2.0") << none << "new" << game << "Новый"
                                             << "" << true;
    QTest::newRow("5 updated") << catalogMod("1.5") << none << "updated" << game << "Обновлён"
                               << "Updated" << true;
    QTest::newRow("6 newer game") << catalogMod("2.0") << none << "" << game << "Игра старее"
                                  << "Newer game" << false;
    // Being installed does not hide that the mod asks for a newer game; "Installed" comes only at
    // rule 13.
    QTest::newRow("6 newer game, installed")
        << catalogMod("2.0") << installedMod("1.0", "2.0") << "" << game << "Игра старее"
        << "" << false;
    QTest::newRow("7 old mod") << catalogMod("1.4") << none << "" << game << "Старый мод"
                               << "Old mod" << false;
    // In the rows of rule 8 the two game versions cannot be compared, because one is missing or
    // unreadable, so the server's own game_status decides. A "current" there reads "Current on
    // server", not "Compatible", which takes a real comparison.
    QTest::newRow("8 no game version, server outdated")
        << catalogMod("", "outdated") << none << "" << game << "Устарел"
        << "Outdated" << false;
    QTest::newRow("8 no game version, server future")
        << catalogMod("", "future") << none << "" << game << "Будущий"
        << "Future" << false;
    QTest::newRow("8 no game version, server current")
        << catalogMod("", "current") << none << "" << game << "Актуален на сервере"
        << "Current on server" << false;
    QTest::newRow("8 no game version, no server status")
        << catalogMod("", "") << none << "" << game << "Неизвестно"
        << "Unknown" << false;
    // The catalog names a game version here, but there is no local one to hold it against;
    // catalogMod() fills in the status "current".
    QTest::newRow("8 no local game") << catalogMod("1.5") << none << ""
                                     << ""
                                     << "Актуален на сервере"
                                     << "" << false;
    // "custom" has no number to compare, so it counts like a missing local version, and the
    // server's "outdated" shows.
    QTest::newRow("8 local game unreadable") << catalogMod("1.5", "outdated") << none << ""
                                             << "custom"
                                             << "Устарел"
                                             << "" << false;
    // From here the versions are equal, 1.5 on both sides, and the server's opinion is asked next:
    // anything but "current" wins over installed and compatible.
    QTest::newRow("9 server status unknown")
        << catalogMod("1.5", "unknown") << none << "" << game << "Неизвестно"
        << "Unknown" << false;
    QTest::newRow("11 server outdated") << catalogMod("1.5", "outdated") << none << "" << game << "Устарел"
                                        << "Outdated" << false;
    QTest::newRow("12 server future") << catalogMod("1.5", "future") << none << "" << game << "Будущий"
                                      << "Future" << false;
    QTest::newRow("13 installed") << catalogMod("1.5") << installedMod() << "" << game << "Установлен"
                                  << "Installed" << false;
    QTest::newRow("13 installed, game version written out")
        << catalogMod("1.5") << installedMod("1.0", "1.5.0.0") << "" << game << "Установлен"
        << "" << false;
    QTest::newRow("14 compatible") << catalogMod("1.5") << none << "" << game << "Совместим"
                                   << "Compatible" << false;
}

// Each rule over the engine's own answers for a crafted catalog, installed state and unread
// marks.
void TestCatalogTable::statusRules()
{
    QFETCH(QJsonObject, catalogEntry);
    QFETCH(QJsonObject, installedEntry);
    QFETCH(QString, unread);
    QFETCH(QString, localGame);
    QFETCH(QString, russian);
    QFETCH(QString, english);
    QFETCH(bool, marked);

    // A local mod gets a slug of the local kind, others plain "a". For an empty entry the source
    // is undefined, which does not equal "local", so it also becomes "a".
    const QString slug = installedEntry.value("source") == "local" ? QStringLiteral("local_0123") : "a";
    ModsWindowFixture world;
    if (!catalogEntry.isEmpty())
        world.service.catalog.insert(slug, catalogEntry);
    // A second mod in the same table, to show that the state recorded for the tested one does not
    // spill over to other rows.
    world.service.catalog.insert("neighbour", catalogMod("1.5"));
    world.cacheCatalog();
    if (!installedEntry.isEmpty())
        world.recordInstalled({{slug, installedEntry}});
    // The first list holds new mods and the second updated ones; with no unread value both stay
    // empty.
    world.recordUnread(unread == "new" ? QStringList {slug} : QStringList(),
                       unread == "updated" ? QStringList {slug} : QStringList());
    world.start();
    // Comes after start(), so the statuses must be worked out again for the new game version. The
    // checks follow with no wait, so that rebuild has to happen within the call.
    world.mods->setLocalGameVersion(localGame);
    QTableWidget *table = tableOf(world);

    QCOMPARE(cell(table, slug, 5), russian);
    // The sort key of a status is its shown text, so sorting by this column is alphabetical in the
    // current language and not by rule number.
    QCOMPARE(cell(table, slug, 5, kKeyRole), russian);
    QCOMPARE(cell(table, slug, 1).startsWith(QStringLiteral("● ")), marked);
    // The neighbour can be compatible only where the local version can be compared; in the two
    // other cases it falls under rule 8.
    if (localGame == QLatin1String("1.5"))
        QCOMPARE(cell(table, "neighbour", 5), QStringLiteral("Совместим"));
    if (!english.isEmpty()) {
        switchToEnglish(world);
        QCOMPARE(cell(table, slug, 5), english);
    }
}

// Keys are compared as text, so four numbers are padded to eight digits each: 1.2 gives
// ...00000002 and 1.10 gives ...00000010, which puts 1.2 first as numbers would. A version that
// does not start with a number gets "~", which comes after the digits in ASCII and so sorts last.
void TestCatalogTable::versionKeys_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("key");

    QTest::newRow("1.10") << "1.10"
                          << "00000001.00000010.00000000.00000000";
    QTest::newRow("1.2") << "1.2"
                         << "00000001.00000002.00000000.00000000";
    QTest::newRow("one number") << "7"
                                << "00000007.00000000.00000000.00000000";
    // Only four numbers go into the key: 2.0.1.7.9 sorts as equal to 2.0.1.7.
    QTest::newRow("five numbers") << "2.0.1.7.9"
                                  << "00000002.00000000.00000001.00000007";
    // Reading stops at the first character that is no part of a number, so 3.1-beta sorts together
    // with 3.1.
    QTest::newRow("letters after the numbers") << "3.1-beta"
                                               << "00000003.00000001.00000000.00000000";
    QTest::newRow("a word") << "Unknown"
                            << "~Unknown";
    // Its digits do not help: a version is a word as soon as it begins with a letter.
    QTest::newRow("a leading letter") << "v1.2"
                                      << "~v1.2";
    // An empty version is a word too, so it lands after the numbered ones, ahead of longer words.
    QTest::newRow("empty") << ""
                           << "~";
}

void TestCatalogTable::versionKeys()
{
    QFETCH(QString, version);
    QFETCH(QString, key);

    ModsWindowFixture world;
    world.service.catalog.insert("a", catalogMod("1.5", "current", version));
    world.cacheCatalog();
    world.start();
    // The cell shows the version as the catalog gave it; the padding appears in the key alone.
    QCOMPARE(cell(tableOf(world), "a", 3), version);
    QCOMPARE(cell(tableOf(world), "a", 3, kKeyRole), key);
}

// The key is the average with four digits and three decimals, then the count with eight digits.
// Compared as text it orders by average first, and the count decides only between equal averages.
void TestCatalogTable::ratingCells_data()
{
    QTest::addColumn<QJsonObject>("fields");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");

    QTest::newRow("4.5 from 12") << QJsonObject {{"rating_average", 4.5}, {"rating_count", 12}}
                                 << "★ 4.5 (12)"
                                 << "0004.500:00000012";
    QTest::newRow("no rating") << QJsonObject() << "—"
                               << "0000.000:00000000";
    // The count alone decides between the dash and the stars. The key keeps the average that came
    // with it, 4.9 here.
    QTest::newRow("count 0 beside an average")
        << QJsonObject {{"rating_average", 4.9}, {"rating_count", 0}} << "—"
        << "0004.900:00000000";
    // A count sent as text is not converted; like the fraction in the next row, it reads as 0 and
    // gives a dash.
    QTest::newRow("count as text") << QJsonObject {{"rating_average", 4.0}, {"rating_count", "12"}} << "—"
                                   << "0004.000:00000000";
    QTest::newRow("count not whole") << QJsonObject {{"rating_average", 4.0}, {"rating_count", 2.5}} << "—"
                                     << "0004.000:00000000";
    // A missing average reads as 0 but does not hide the rating, since there are votes.
    QTest::newRow("count without average") << QJsonObject {{"rating_count", 3}} << "★ 0.0 (3)"
                                           << "0000.000:00000003";
    // The text rounds to one decimal and the key keeps three, so 4.96 shows as 5.0 yet still sorts
    // below a true 5.0.
    QTest::newRow("average rounded for the text")
        << QJsonObject {{"rating_average", 4.96}, {"rating_count", 7}} << "★ 5.0 (7)"
        << "0004.960:00000007";
    QTest::newRow("many ratings") << QJsonObject {{"rating_average", 3.24}, {"rating_count", 12345}}
                                  << "★ 3.2 (12345)"
                                  << "0003.240:00012345";
}

void TestCatalogTable::ratingCells()
{
    QFETCH(QJsonObject, fields);
    QFETCH(QString, text);
    QFETCH(QString, key);

    ModsWindowFixture world;
    // The rating fields are laid over a plain entry, so a row of the table above lists just what
    // it is about.
    QJsonObject entry = catalogMod("1.5");
    for (auto it = fields.begin(); it != fields.end(); ++it)
        entry.insert(it.key(), it.value());
    world.service.catalog.insert("a", entry);
    world.cacheCatalog();
    world.start();
    QCOMPARE(cell(tableOf(world), "a", 4), text);
    QCOMPARE(cell(tableOf(world), "a", 4, kKeyRole), key);
}

// Compares items without a table. Two keys that differ in case are equal, so neither is less than
// the other; "abd" comes after both because d follows c. The visible text x, y or z plays no part.
void TestCatalogTable::sortKeysIgnoreCase()
{
    const SortItem upper(QStringLiteral("x"), QStringLiteral("ABC Fleet"));
    const SortItem lower(QStringLiteral("y"), QStringLiteral("abc fleet"));
    const SortItem later(QStringLiteral("z"), QStringLiteral("abd"));
    QVERIFY(!(upper < lower));
    QVERIFY(!(lower < upper));
    QVERIFY(upper < later);
    QVERIFY(lower < later);
    QVERIFY(!(later < upper));
    QCOMPARE(upper.text(), QStringLiteral("x"));
    QCOMPARE(upper.type(), int(QTableWidgetItem::Type));
}

// Versions in number order with words last; a second click turns the order round; ratings by
// average, then count. Every rebuild keeps the chosen order.
void TestCatalogTable::headerSort()
{
    ModsWindowFixture world;
    world.service.catalog.insert(
        "a",
        named("Alpha", "2026-01-01",
              QJsonObject {{"version", "1.2"}, {"rating_average", 4.5}, {"rating_count", 12}}));
    world.service.catalog.insert(
        "b",
        named("Beta", "2026-01-02",
              QJsonObject {{"version", "1.10"}, {"rating_average", 4.5}, {"rating_count", 30}}));
    world.service.catalog.insert(
        "c",
        named("Gamma", "2026-01-03",
              QJsonObject {{"version", "Unknown"}, {"rating_average", 3.0}, {"rating_count", 100}}));
    world.cacheCatalog();
    world.start();
    world.window->resize(1500, 930);
    world.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(world.window.get()));
    QTableWidget *table = tableOf(world);
    QHeaderView *header = table->horizontalHeader();

    // Before a header is clicked the order is by date added, newest first, and no arrow is shown
    // because no column has been chosen.
    QCOMPARE(slugsInOrder(table), QStringList({"c", "b", "a"}));
    QVERIFY(!header->isSortIndicatorShown());

    clickHeader(table, 3);
    // The keys put 1.2 before 1.10, where plain text would reverse them, and the word "Unknown"
    // after both.
    QCOMPARE(slugsInOrder(table), QStringList({"a", "b", "c"}));
    QCOMPARE(Peer::sortColumn(*world.window), 3);
    QCOMPARE(Peer::sortOrder(*world.window), Qt::AscendingOrder);
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), 3);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);

    clickHeader(table, 3);
    QCOMPARE(slugsInOrder(table), QStringList({"c", "b", "a"}));
    QCOMPARE(header->sortIndicatorSection(), 3);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // Another column starts ascending.
    clickHeader(table, 4);
    // Gamma's 3.0 stays lowest despite its 100 votes; Alpha and Beta share 4.5, so 12 votes come
    // before 30.
    QCOMPARE(slugsInOrder(table), QStringList({"c", "a", "b"}));
    clickHeader(table, 4);
    QCOMPARE(slugsInOrder(table), QStringList({"b", "a", "c"}));
    QCOMPARE(header->sortIndicatorSection(), 4);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // A rebuild in English sorts again by the same column and order.
    switchToEnglish(world);
    QCOMPARE(slugsInOrder(table), QStringList({"b", "a", "c"}));
    // Setting the game version rebuilds the table as well, and the order by rating must outlive
    // that too.
    world.mods->setLocalGameVersion(QStringLiteral("1.5"));
    QCOMPARE(slugsInOrder(table), QStringList({"b", "a", "c"}));

    // The icon column sorts by the name.
    clickHeader(table, 0);
    // The order must be Alpha, Beta, Gamma: the first click on this column starts ascending,
    // although the rating column was left descending.
    QCOMPARE(slugsInOrder(table), QStringList({"a", "b", "c"}));
}

// Mods added on the same date keep the catalog's key order, rebuild after rebuild; mods
// without a date come last.
void TestCatalogTable::dateOrderIsStable()
{
    ModsWindowFixture world;
    // The slugs go in out of order on purpose, so that a to e in the result can only come from the
    // key order.
    for (const char *slug : {"e", "b", "d", "a", "c"})
        world.service.catalog.insert(slug, named(QString::fromLatin1(slug).toUpper(), "2026-03-01"));
    world.service.catalog.insert("newest", named("Newest", "2026-04-01"));
    // By its key this mod would come before all the others; it ends last purely because it has no
    // date.
    world.service.catalog.insert("aa-undated", QJsonObject {{"name", "Undated"}});
    world.cacheCatalog();
    world.start();
    const QStringList expected {"newest", "a", "b", "c", "d", "e", "aa-undated"};
    QCOMPARE(slugsInOrder(tableOf(world)), expected);
    // An unstable sort could give the right order once by luck, so the rebuild is repeated and the
    // order compared each time.
    for (int rebuild = 0; rebuild < 3; ++rebuild) {
        Peer::populateTable(*world.window);
        QCOMPARE(slugsInOrder(tableOf(world)), expected);
    }
}

// A local mod installed from a ZIP file and a mod the catalog dropped after it was installed:
// their cells, their tab and the counts.
void TestCatalogTable::goneAndLocalRows()
{
    ModsWindowFixture world;
    // The mod has to be published and really installed before it can vanish, since a gone mod's
    // row is built from the installation record.
    const ModReleases::Release release = ModReleases::release("2.3", {{"Program/ship.txt", "ship"}});
    world.service.publish(release);
    world.service.catalog.insert("other", named("Other", "2026-02-01", QJsonObject {{"author", "Olga"}}));
    world.cacheCatalog();
    world.start();
    QSignalSpy finished(world.mods.get(), &Mods::operationFinished);
    world.mods->install(ModReleases::kSlug);
    // The finish is reported by a signal: argument 1 tells whether it worked, and argument 2 is
    // the message printed when it did not.
    QVERIFY(waitUntil([&] { return finished.count() == 1; }, 20000));
    QVERIFY2(finished.at(0).at(1).toBool(), qPrintable(finished.at(0).at(2).toString()));

    QTemporaryDir downloads;
    const QString archive = downloads.filePath(QStringLiteral("local.zip"));
    QVERIFY(ZipFixture().addFile("Program/local.txt", "local").write(archive));
    // The empty line and the run of blanks are there to tell the two texts apart: the cell
    // squeezes them to single blanks, while the tooltip and the sort key keep them.
    const QString description = QStringLiteral("Первая строка.\n\nВторая   строка.");
    QString localSlug;
    QString error;
    QVERIFY2(world.mods->installLocalArchive(archive, QStringLiteral("Мой мод"), QStringLiteral("Я"),
                                             description, &localSlug, &error),
             qPrintable(error));

    // Removing the entry from the service changes nothing in the window yet. The reload must be
    // answered first, and the empty status says that it went well.
    world.service.catalog.remove(ModReleases::kSlug);
    world.window->reload();
    QVERIFY(world.waitForCatalogStatuses(1));
    QCOMPARE(world.catalogStatuses.at(0), QString());
    QVERIFY(!world.mods->catalog().contains(ModReleases::kSlug));

    QTableWidget *table = tableOf(world);
    const QString gone = ModReleases::kSlug;
    // Neither has a date: after the catalog's mods, the local one first by its key.
    QCOMPARE(slugsInOrder(table), QStringList({"other", localSlug, gone}));

    // With the catalog entry gone there is no name or author to show, so the slug stands in for
    // the name; the version comes from what was installed.
    QCOMPARE(cell(table, gone, 1), gone);
    QCOMPARE(cell(table, gone, 2), QString());
    QCOMPARE(cell(table, gone, 3), QStringLiteral("2.3"));
    QCOMPARE(cell(table, gone, 5), QStringLiteral("Нет на сервере"));
    QCOMPARE(cell(table, gone, 6), QStringLiteral("Этого мода больше нет в каталоге сервера."));
    QCOMPARE(cell(table, gone, 0, Qt::ToolTipRole), QStringLiteral("Установлен"));

    const QString localText = QStringLiteral("Локальная установка из ZIP-архива. Версия и совместимость "
                                             "неизвестны.\n\n")
        + description;
    QCOMPARE(cell(table, localSlug, 1), QStringLiteral("Мой мод"));
    QCOMPARE(cell(table, localSlug, 2), QStringLiteral("Я"));
    QCOMPARE(cell(table, localSlug, 3), QStringLiteral("Неизвестно"));
    // The key is made from the translated word, so it gets the "~" of a word and the local mod
    // sorts after numbered versions.
    QCOMPARE(cell(table, localSlug, 3, kKeyRole), QStringLiteral("~Неизвестно"));
    QCOMPARE(cell(table, localSlug, 5), QStringLiteral("Локальная установка"));
    QCOMPARE(cell(table, localSlug, 6, Qt::ToolTipRole), localText);
    QCOMPARE(cell(table, localSlug, 6, kKeyRole), localText);
    QCOMPARE(cell(table, localSlug, 6),
             QStringLiteral("Локальная установка из ZIP-архива. Версия и совместимость неизвестны. "
                            "Первая строка. Вторая строка."));
    // The icon's tooltip tells that a mod is installed; for one that is not, it is empty.
    QCOMPARE(cell(table, "other", 0, Qt::ToolTipRole), QString());

    QTabBar *tabs = world.widget<QTabBar>("modsTabs");
    QLabel *count = Peer::countLabel(*world.window);
    // All three rows are in the table, but the first tab hides the two that are not in the
    // catalog. The counter counts shown rows, the tab label installed mods.
    QCOMPARE(visibleSlugs(table), QStringList({"other"}));
    QCOMPARE(count->text(), QStringLiteral("Модов: 1"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Установленные (2)"));
    tabs->setCurrentIndex(1);
    QCOMPARE(visibleSlugs(table), QStringList({localSlug, gone}));
    QCOMPARE(count->text(), QStringLiteral("Установлено: 2"));

    switchToEnglish(world);
    // Switching the language rebuilds the table, and the chosen tab must go on filtering the new
    // rows.
    QCOMPARE(visibleSlugs(table), QStringList({localSlug, gone}));
    QCOMPARE(count->text(), QStringLiteral("Installed: 2"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Installed (2)"));
    QCOMPARE(cell(table, gone, 5), QStringLiteral("Removed from server"));
    QCOMPARE(cell(table, gone, 6), QStringLiteral("This mod is no longer in the server catalog."));
    QCOMPARE(cell(table, gone, 0, Qt::ToolTipRole), QStringLiteral("Installed"));
    QCOMPARE(cell(table, localSlug, 3), QStringLiteral("Unknown"));
    QCOMPARE(cell(table, localSlug, 5), QStringLiteral("Local installation"));
    QCOMPARE(cell(table, localSlug, 6, Qt::ToolTipRole),
             QStringLiteral("Local installation from a ZIP archive. Version and compatibility unknown.\n\n")
                 + description);
    tabs->setCurrentIndex(0);
    QCOMPARE(count->text(), QStringLiteral("1 mod"));
}

// The cell shows the description's first 150 characters on one line; the search reads all of
// it, the name with its mark and the author, ignoring case and blanks around the words.
void TestCatalogTable::searchReadsTheWholeDescription()
{
    ModsWindowFixture world;
    // The word starts at position 165, past the 150 characters the cell shows, so a search that
    // looked at the cell's text would miss it.
    const QString longText = QString(160, QLatin1Char('x')) + QStringLiteral(" the kraken rises");
    world.service.catalog.insert("deep",
                                 named("Deep sea", "2026-01-03", QJsonObject {{"description", longText}}));
    world.service.catalog.insert(
        "shore",
        named("Shore", "2026-01-02", QJsonObject {{"description", "Sand\nand\tsun"}, {"author", "Kay"}}));
    world.service.catalog.insert("fresh", named("Fresh", "2026-01-01"));
    world.cacheCatalog();
    // Marks the mod as new, which puts the dot before its name and gives the search for "● "
    // something to find.
    world.recordUnread({"fresh"}, {});
    world.start();
    QTableWidget *table = tableOf(world);
    QLineEdit *search = Peer::searchField(*world.window);

    QCOMPARE(cell(table, "deep", 6), longText.left(150));
    QCOMPARE(cell(table, "deep", 6, Qt::ToolTipRole), longText);
    QCOMPARE(cell(table, "shore", 6), QStringLiteral("Sand and sun"));
    QCOMPARE(cell(table, "fresh", 1), QStringLiteral("● Fresh"));

    // The expected slugs are in table order, newest first. The blanks around a query are dropped,
    // so "● " looks for the dot alone; a query that is empty matches each row.
    const QList<QPair<QString, QStringList>> searches = {
        {"KRAKEN", {"deep"}},
        {"  kraken  ", {"deep"}},
        {"kay", {"shore"}},
        {"● ", {"fresh"}},
        {"e", {"deep", "shore", "fresh"}},
        {"nothing", {}},
        {"", {"deep", "shore", "fresh"}},
    };
    for (const auto &query : searches) {
        search->setText(query.first);
        QCOMPARE(visibleSlugs(table), query.second);
        // The counter follows the search, not the size of the catalog: one found mod reads as 1
        // even though there are three.
        QCOMPARE(Peer::countLabel(*world.window)->text(),
                 QStringLiteral("Модов: %1").arg(query.second.size()));
    }
}

// Letters whose cases differ in length or have several forms: the search shows exactly the
// rows whose name, author or description hold the text under Qt's comparison ignoring case.
void TestCatalogTable::searchIgnoresCaseAsQtDoes()
{
    ModsWindowFixture world;
    // Chosen for letters that do not map one to one between cases or that take two UTF-16 units.
    // The literal before "emal" is split because a hex escape swallows any hex digits after it,
    // and e is one.
    const QStringList names = {QStringLiteral("STRASSE"),
                               QStringLiteral("Straße"),
                               QStringLiteral("İSTANBUL"),
                               QStringLiteral("ΣΊΣΥΦΟΣ σίσυφος"),
                               QString::fromUtf8("\xf0\x90\x90\x80\xf0\x90\x90\x81 Deseret"),
                               QString::fromUtf8("\xc7\x85" "emal"),
                               QString::fromUtf8("\xe2\x84\xa6" "mega"),
                               QString::fromUtf8("\xef\xac\x81" "sh"),
                               QStringLiteral("Ёлка и ЕЛЬ")};
    // Each mod's author is the name at the mirrored position, m0 having the last name and m8 the
    // first, so the same hard letters are also searched in the author column.
    for (int i = 0; i < names.size(); ++i)
        world.service.catalog.insert(QStringLiteral("m%1").arg(i),
                                     named(names.at(i), QStringLiteral("2026-01-%1").arg(10 + i),
                                           QJsonObject {{"author", names.value(names.size() - 1 - i)}}));
    world.cacheCatalog();
    world.start();
    QTableWidget *table = tableOf(world);
    QLineEdit *search = Peer::searchField(*world.window);

    const QStringList queries = {QStringLiteral("ß"),
                                 QStringLiteral("SS"),
                                 QStringLiteral("i"),
                                 QString::fromUtf8("i\xcc\x87"),
                                 QStringLiteral("ς"),
                                 QStringLiteral("σίσ"),
                                 QString::fromUtf8("\xf0\x90\x90\xa8"),
                                 QString::fromUtf8("\xc7\x86"),
                                 QStringLiteral("ω"),
                                 QStringLiteral("FISH"),
                                 QStringLiteral("ёлка"),
                                 QStringLiteral("ель")};
    for (const QString &query : queries) {
        // The expected rows are computed and not listed: each row's texts are checked with
        // QString::contains. The window may search in a faster way, but it has to agree with this
        // for each query.
        QStringList expected;
        for (int row = 0; row < table->rowCount(); ++row) {
            const auto holds = [&](int column, int role) {
                return table->item(row, column)->data(role).toString().contains(query, Qt::CaseInsensitive);
            };
            // The description is read from the tooltip because the cell holds only its shortened
            // form.
            if (holds(1, Qt::DisplayRole) || holds(2, Qt::DisplayRole) || holds(6, Qt::ToolTipRole))
                expected.append(slugAt(table, row));
        }
        search->setText(query);
        // Prints the query, the rows shown and then the rows expected, since the slugs alone would
        // not tell which query failed.
        QVERIFY2(visibleSlugs(table) == expected,
                 qPrintable(query + QStringLiteral(": ") + visibleSlugs(table).join(' ') + QStringLiteral(" / ")
                            + expected.join(' ')));
    }
}

// The search reads each row's own texts wherever a header sort or a rebuild put the row.
void TestCatalogTable::searchFollowsSortedRows()
{
    ModsWindowFixture world;
    const QStringList names = {"Kraken", "Anchor", "Mast", "Keel", "Sail"};
    // Later names get later dates, so the table starts in reverse: Sail, Keel, Mast, Anchor,
    // Kraken.
    for (int i = 0; i < names.size(); ++i)
        world.service.catalog.insert(QStringLiteral("m%1").arg(i),
                                     named(names.at(i), QStringLiteral("2026-01-%1").arg(10 + i)));
    world.cacheCatalog();
    world.start();
    world.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(world.window.get()));
    QTableWidget *table = tableOf(world);
    QLineEdit *search = Peer::searchField(*world.window);
    // Reads the names from the rows that are not hidden, so it catches a hidden flag left on the
    // wrong row as well as a wrong order.
    const auto namesShown = [table] {
        QStringList shown;
        for (int row = 0; row < table->rowCount(); ++row) {
            if (!table->isRowHidden(row))
                shown.append(table->item(row, 1)->text());
        }
        return shown;
    };

    search->setText(QStringLiteral("k"));
    QCOMPARE(namesShown(), QStringList({"Keel", "Kraken"}));
    // Qt hides rows by position, while a sort moves the items between positions. The filter must
    // be applied again after the sort, or the rows now standing at the old places would show.
    clickHeader(table, 1);
    QCOMPARE(slugsInOrder(table), QStringList({"m1", "m3", "m0", "m2", "m4"}));
    QCOMPARE(namesShown(), QStringList({"Keel", "Kraken"}));
    search->setText(QStringLiteral("a"));
    QCOMPARE(namesShown(), QStringList({"Anchor", "Kraken", "Mast", "Sail"}));
    // This click only reverses the order, and the filter has to follow once more: Keel, the name
    // without an "a", stays hidden.
    clickHeader(table, 1);
    QCOMPARE(namesShown(), QStringList({"Sail", "Mast", "Kraken", "Anchor"}));
    search->setText(QStringLiteral("ee"));
    QCOMPARE(namesShown(), QStringList({"Keel"}));
    // A rebuild makes new items; the text still in the search field must be applied to them
    // without being typed again.
    Peer::populateTable(*world.window);
    QCOMPARE(namesShown(), QStringList({"Keel"}));
    search->setText(QStringLiteral("s"));
    QCOMPARE(namesShown(), QStringList({"Sail", "Mast"}));
}

// English has a form for one and a form for the rest, zero included. The Russian line puts the
// number after a colon, so its word stays the same for 1, 2 and 5.
void TestCatalogTable::countLine_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("mods");
    QTest::addColumn<QString>("line");

    QTest::newRow("en 0") << "en" << 0 << "0 mods";
    QTest::newRow("en 1") << "en" << 1 << "1 mod";
    QTest::newRow("en 2") << "en" << 2 << "2 mods";
    QTest::newRow("ru 1") << "ru" << 1 << "Модов: 1";
    QTest::newRow("ru 2") << "ru" << 2 << "Модов: 2";
    QTest::newRow("ru 5") << "ru" << 5 << "Модов: 5";
}

void TestCatalogTable::countLine()
{
    QFETCH(QString, language);
    QFETCH(int, mods);
    QFETCH(QString, line);

    ModsWindowFixture world;
    // With 0 mods the loop adds nothing, and an empty catalog is stored and shown.
    for (int mod = 0; mod < mods; ++mod)
        world.service.catalog.insert(QStringLiteral("mod-%1").arg(mod), catalogMod("1.5"));
    world.cacheCatalog();
    world.start();
    world.window->setLanguage(language);
    QCOMPARE(Peer::countLabel(*world.window)->text(), line);
}

void TestCatalogTable::tabLabelsCountUnread()
{
    ModsWindowFixture world;
    world.service.catalog.insert("a", catalogMod("1.5"));
    world.service.catalog.insert("b", catalogMod("1.5"));
    world.cacheCatalog();
    world.recordInstalled({{"b", installedMod()}});
    // One new mod, one updated mod and one unread comment: the News label adds them up to 3.
    world.recordUnread({"a"}, {"b"}, {"comment:7"});
    world.start();
    QTabBar *tabs = world.widget<QTabBar>("modsTabs");
    QCOMPARE(tabs->tabText(0), QStringLiteral("Все моды"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Установленные (1)"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Новости (3)"));
    switchToEnglish(world);
    QCOMPARE(tabs->tabText(0), QStringLiteral("All mods"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Installed (1)"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("News (3)"));

    // Seen: the engine's signal rebuilds the table and the label loses its count.
    QVERIFY(world.mods->markUpdatesSeen());
    QCOMPARE(tabs->tabText(2), QStringLiteral("News"));
    QCOMPARE(cell(tableOf(world), "a", 1), QStringLiteral("A"));
}

void TestCatalogTable::newsTabShowsNewsPage()
{
    ModsWindowFixture world;
    world.service.catalog.insert("a", catalogMod("1.5"));
    world.cacheCatalog();
    world.start();
    QStackedWidget *pages = Peer::pages(*world.window);
    QTabBar *tabs = world.widget<QTabBar>("modsTabs");
    tabs->setCurrentIndex(2);
    // Page 0 holds the table and page 1 the news. The first two tabs share page 0 and differ in
    // which rows they show.
    QCOMPARE(pages->currentIndex(), 1);
    // A rebuild can come while the news are being read, for example after a reload; it must not
    // throw the user back to the table.
    Peer::populateTable(*world.window);
    QCOMPARE(pages->currentIndex(), 1);
    tabs->setCurrentIndex(1);
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(Peer::countLabel(*world.window)->text(), QStringLiteral("Установлено: 0"));
    tabs->setCurrentIndex(0);
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(Peer::countLabel(*world.window)->text(), QStringLiteral("Модов: 1"));
}

// The selected mod stays selected through rebuilds that move its row and through header
// sorts; when it is no longer shown, the first shown row is selected instead.
void TestCatalogTable::selectionKept()
{
    ModsWindowFixture world;
    world.service.catalog.insert("a", named("Alpha", "2026-01-03"));
    world.service.catalog.insert("b", named("Beta", "2026-01-02"));
    world.service.catalog.insert("c", named("Gamma", "2026-01-01"));
    world.cacheCatalog();
    world.start();
    world.window->resize(1500, 930);
    world.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(world.window.get()));
    ModsWindow &window = *world.window;
    QTableWidget *table = tableOf(world);

    // A fresh table selects its first row.
    QCOMPARE(Peer::selectedSlug(window), QStringLiteral("a"));
    table->selectRow(rowOf(table, "b"));
    QCOMPARE(Peer::selectedSlug(window), QStringLiteral("b"));

    // A newer mod arrives at the top: every row moves down one, and the selected mod's old row
    // now holds a mod the search hides. No selection change reports another mod on the way.
    QLineEdit *search = Peer::searchField(window);
    // Of the three names only Beta has an "e". The name New, which arrives below, has one too, so
    // it will be shown above the selected row.
    search->setText(QStringLiteral("e"));
    QCOMPARE(visibleSlugs(table), QStringList({"b"}));
    // Notes the selected slug at each change signal, so a brief jump to another mod during the
    // rebuild is caught even if the selection ends up right.
    QStringList reported;
    connect(table, &QTableWidget::itemSelectionChanged, this,
            [&] { reported.append(Peer::selectedSlug(window)); });
    world.service.catalog.insert("n", named("New", "2026-01-04"));
    window.reload();
    QVERIFY(world.waitForCatalogStatuses(1));
    // Beta moves from row 1 to row 2, and its old row now holds the hidden Alpha: a selection kept
    // by row number would land there.
    QCOMPARE(slugsInOrder(table), QStringList({"n", "a", "b", "c"}));
    QCOMPARE(visibleSlugs(table), QStringList({"n", "b"}));
    QCOMPARE(Peer::selectedSlug(window), QStringLiteral("b"));
    // Signals may come, or none at all; what counts is that each of them named "b". The set folds
    // repeated reports into one.
    QVERIFY2(reported.isEmpty() || QSet<QString>(reported.begin(), reported.end()) == QSet<QString>({"b"}),
             qPrintable(reported.join(',')));
    search->clear();
    QCOMPARE(Peer::selectedSlug(window), QStringLiteral("b"));

    // Sorting by name puts New last and leaves Beta at row 1; the second click turns the order
    // round, and Beta moves to row 2.
    clickHeader(table, 1);
    QCOMPARE(slugsInOrder(table), QStringList({"a", "b", "c", "n"}));
    QCOMPARE(Peer::selectedSlug(window), QStringLiteral("b"));
    clickHeader(table, 1);
    QCOMPARE(Peer::selectedSlug(window), QStringLiteral("b"));

    // Hidden by the search: the first shown row; shown again: it stays where it is.
    search->setText(QStringLiteral("a"));
    // The order is still descending by name, so Gamma comes first; Beta also has an "a", so there
    // is no reason to leave it.
    QCOMPARE(visibleSlugs(table), QStringList({"c", "b", "a"}));
    QCOMPARE(Peer::selectedSlug(window), QStringLiteral("b"));
    search->setText(QStringLiteral("gam"));
    // Now Beta is hidden, and the selection goes to Gamma, the one row left. Clearing the search
    // below does not bring Beta back: the replacement counts as the new choice.
    QCOMPARE(Peer::selectedSlug(window), QStringLiteral("c"));
    search->clear();
    QCOMPARE(Peer::selectedSlug(window), QStringLiteral("c"));

    // Nothing to show on the Installed tab: nothing selected.
    world.widget<QTabBar>("modsTabs")->setCurrentIndex(1);
    // No mod was recorded as installed, so this tab has no row to fall back on.
    QCOMPARE(Peer::selectedSlug(window), QString());
    world.widget<QTabBar>("modsTabs")->setCurrentIndex(0);
    // Nothing was selected to return to, so the first shown row is taken: New, in the descending
    // order by name.
    QCOMPARE(Peer::selectedSlug(window), QStringLiteral("n"));

    // The selected mod leaves the catalog: the first row after the rebuild.
    table->selectRow(rowOf(table, "b"));
    // The wait below asks for status 2, the second since start(); asking for 1 would be met by the
    // earlier reload, and the table would be checked too soon.
    world.service.catalog.remove("b");
    window.reload();
    QVERIFY(world.waitForCatalogStatuses(2));
    QCOMPARE(slugsInOrder(table), QStringList({"n", "c", "a"}));
    QCOMPARE(Peer::selectedSlug(window), QStringLiteral("n"));
}

// The order of sources is the language's entry in the "descriptions" map, for descriptions only,
// then the key with the language suffix, then the plain key, and at last an empty text. Values are
// trimmed, so " English " gives "English".
void TestCatalogTable::localizedField_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QJsonObject>("object");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    const QJsonObject all {{"name", "Plain"},
                           {"name_en", " English "},
                           {"name_ru", "Русский"},
                           {"description", "Plain text"},
                           {"description_en", "English text"},
                           {"description_ru", "Русский текст"},
                           {"descriptions", QJsonObject {{"en", "From the map"}, {"ru", "Из словаря"}}}};
    QTest::newRow("en name") << "en" << all << "name"
                             << "English";
    QTest::newRow("ru name") << "ru" << all << "name"
                             << "Русский";
    QTest::newRow("en description from the map") << "en" << all << "description"
                                                 << "From the map";
    QTest::newRow("ru description from the map") << "ru" << all << "description"
                                                 << "Из словаря";

    // A source that holds only blanks counts as missing, so the search goes on to description_en.
    QJsonObject blankMap = all;
    blankMap.insert("descriptions", QJsonObject {{"en", "   "}});
    QTest::newRow("blank map entry") << "en" << blankMap << "description"
                                     << "English text";
    QJsonObject noOwn = all;
    noOwn.insert("name_en", "  ");
    QTest::newRow("blank own language") << "en" << noOwn << "name"
                                        << "Plain";
    // An empty text is preferred to one in the wrong language.
    QTest::newRow("never the other language") << "en" << QJsonObject {{"name_ru", "Русский"}} << "name"
                                              << "";
    // A "names" map is not consulted, although it looks just like the one for descriptions.
    QTest::newRow("map only for descriptions")
        << "en" << QJsonObject {{"names", QJsonObject {{"en", "X"}}}, {"name", "Plain"}} << "name"
        << "Plain";
    // A number is not turned into text, so the field reads as missing.
    QTest::newRow("not text") << "ru" << QJsonObject {{"name", 12}} << "name"
                              << "";
    // There are two sets of texts: a language other than English falls to the Russian one.
    QTest::newRow("German reads Russian") << "de" << all << "name"
                                          << "Русский";
}

void TestCatalogTable::localizedField()
{
    QFETCH(QString, language);
    QFETCH(QJsonObject, object);
    QFETCH(QString, key);
    QFETCH(QString, value);

    ModsWindowFixture world;
    world.start();
    world.window->setLanguage(language);
    QCOMPARE(Peer::localizedField(*world.window, object, key), value);
}

// Names, authors and descriptions come from the service: their tooltips show as they stand.
void TestCatalogTable::cellToolTipsAsText()
{
    ModsWindowFixture world;
    // Qt tooltips guess whether a text is HTML. Unprepared, this one would turn bold and the next
    // would ask for an image file; both must appear letter by letter.
    const QString name = QStringLiteral("<b>Bold</b> fleet");
    const QString description = QStringLiteral("<img src=\"/etc/hostname\"> sails");
    world.service.catalog.insert("a", named(name, "2026-01-01", QJsonObject {{"description", description}}));
    world.cacheCatalog();
    world.recordInstalled({{"a", installedMod()}});
    world.start();
    world.window->resize(1500, 930);
    world.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(world.window.get()));
    QTableWidget *table = tableOf(world);

    // The installed record is what gives the icon column a tooltip of its own, so three columns
    // can be checked in one row.
    const QList<QPair<int, QString>> expected = {{0, "Установлен"}, {1, name}, {6, description}};
    for (const auto &column : expected) {
        // The event is sent straight to the table's viewport, so the test does not depend on a
        // real mouse or on the hover delay. The position picks the cell, so the window must be
        // shown and wide enough.
        const QPoint point = table->visualItemRect(table->item(0, column.first)).center();
        QHelpEvent help(QEvent::ToolTip, point, table->viewport()->mapToGlobal(point));
        QCoreApplication::sendEvent(table->viewport(), &help);
        QVERIFY(QToolTip::isVisible());
        // The expected text goes through the same helper as the tooltip, because making a text
        // safe from the HTML guess may change its characters.
        QCOMPARE(QToolTip::text(), PlainToolTip::shownText(column.second));
        QToolTip::hideText();
    }
    QCOMPARE(cell(table, "a", 1), name);
}

void TestCatalogTable::cutCellsShowWholeText_data()
{
    QTest::addColumn<QString>("slug");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QString>("expected"); // "" for no tooltip; "status" for the status and its warnings

    const QString longName = QStringLiteral("Realistic_Ship_Textures_And_Sails_HD_Remaster_Pack_v2");
    // The slug "local" names the mod recorded as installed; "b" and "c" are catalog mods. A row
    // with true promises that the text does not fit, and the test measures that before it looks at
    // the tooltip.
    QTest::newRow("version of a local mod") << "local" << 3 << true << "Неизвестно";
    QTest::newRow("long author") << "local" << 2 << true << "Капитан Джек Воробей и его команда";
    QTest::newRow("long name") << "local" << 1 << true << longName;
    QTest::newRow("rating of many votes") << "b" << 4 << true << "★ 4.5 (1234567)";
    // The status column fits every status of both languages; narrowed, a cut status shows
    // itself before the warnings its tooltip holds.
    QTest::newRow("status with warnings, column narrowed") << "b" << 5 << true << "status";
    // The two rows that fit differ on purpose: an author has no tooltip of its own, while a name
    // has one, which must stay as it is.
    QTest::newRow("short author") << "c" << 2 << false << "";
    QTest::newRow("short name") << "c" << 1 << false << "C";
}

// A text its column cuts off ("Неизве…") is whole in the cell's tooltip; a text that fits
// keeps the cell's own tooltip, or none.
void TestCatalogTable::cutCellsShowWholeText()
{
    QFETCH(QString, slug);
    QFETCH(int, column);
    QFETCH(bool, cut);
    QFETCH(QString, expected);

    ModsWindowFixture world;
    QJsonObject rated = catalogMod("1.5", "current");
    // Seven digits of votes make the rating wider than its column, which fits ordinary counts.
    rated.insert("rating_count", 1234567);
    rated.insert("rating_average", 4.5);
    // The name "B" and this date replace the ones from catalogMod(); the game version and status
    // stay and give the status cell its content.
    world.service.catalog.insert("b", named("B", "2026-01-02", rated));
    world.service.catalog.insert("c", named("C", "2026-01-01", QJsonObject {{"author", "Ann"}}));
    world.cacheCatalog();
    QJsonObject local = localMod();
    local.insert("name", "Realistic_Ship_Textures_And_Sails_HD_Remaster_Pack_v2");
    local.insert("author", "Капитан Джек Воробей и его команда");
    world.recordInstalled({{"local", local}});
    world.start();
    // A small window leaves the columns narrow, so that the long texts really are cut.
    world.window->resize(780, 560);
    world.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(world.window.get()));
    QTableWidget *table = tableOf(world);
    // The local mod is shown on the Installed tab only. A hidden row has no rectangle, so without
    // the switch there would be no place to point at.
    world.widget<QTabBar>("modsTabs")->setCurrentIndex(slug == QLatin1String("local") ? 1 : 0);
    if (expected == QLatin1String("status"))
        table->horizontalHeader()->resizeSection(5, 70);
    QTableWidgetItem *item = table->item(rowOf(table, slug), column);
    // The cell may lie outside the narrow viewport, and a point out there would not reach it; its
    // rectangle is taken after the scroll, as scrolling moves it.
    table->scrollToItem(item);
    const QRect rect = table->visualItemRect(item);
    // The test's own measure of the cell: its text against the room the padding leaves.
    QCOMPARE(QFontMetrics(table->font()).horizontalAdvance(item->text()) > rect.width() - 10, cut);

    // A cut status cell shows its whole text, an empty line and then the warnings. The item's own
    // tooltip is read for them, so their wording is not repeated here.
    if (expected == QLatin1String("status"))
        expected = item->text() + QStringLiteral("\n\n") + item->toolTip();
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, rect.center(), table->viewport()->mapToGlobal(rect.center()));
    QCoreApplication::sendEvent(table->viewport(), &help);
    // An empty expectation means that no tooltip may open at all, so there is no text to compare.
    if (expected.isEmpty()) {
        QVERIFY(!QToolTip::isVisible());
        return;
    }
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), PlainToolTip::shownText(expected));
    QToolTip::hideText();
}

// Needs the full QApplication, since the tests create windows, clicks and tooltips.
QTEST_MAIN(TestCatalogTable)
#include "tst_catalogtable.moc"
