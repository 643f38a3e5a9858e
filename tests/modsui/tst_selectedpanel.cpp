/*
 * Checks what the mods window says and offers about the selected mod: warnings, button states,
 * panel texts, detail requests, the status column, the summary line and the detail card. The usual
 * path is to fill the service's catalog, cache it, record installed or unread state on disk, and
 * only then call start(), after which the local game version is set and selectMod() picks a row.
 * Results are read from widgets by object name, or from the window's internals through Peer. Work
 * that finishes later is awaited with waitUntil(), waitForEngineIdle() or runDueEvents().
 */
#include "modsui/modswindow.h"

#include "modsui/moddetaildialog.h"
#include "modsui/modservicerequest.h"
#include "tests/support/desktopurls.h"
#include "tests/support/modswindowfixture.h"
#include "tests/support/pixels.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest>

using Peer = ModsWindowTestPeer;
using WindowEntries::installedMod;
using WindowEntries::localMod;

namespace {

const QString kSlug = QStringLiteral("a");

// The first argument is the game the mod was built for, serverGame the game the service runs. With
// the defaults, catalogMod("1.5") gives no warning when the local game is 1.5. Passing "1.1" as
// version gives what buttons() expects to be offered as an update over installedMod().
QJsonObject catalogMod(const QString &gameVersion, const QString &gameStatus = QStringLiteral("current"),
                       const QString &serverGame = QStringLiteral("1.5"),
                       const QString &version = QStringLiteral("1.0"), bool newGame = false)
{
    return QJsonObject {{"name", "Alpha"},
                        {"author", "Anna"},
                        {"version", version},
                        {"game_version", gameVersion},
                        {"game_status", gameStatus},
                        {"current_game_version", serverGame},
                        {"requires_new_game", newGame},
                        {"date_added", "2026-01-01"}};
}

// The installed mods (slug -> entry) and, when `layered`, one file that the mod shares with
// "b" through the compatibility patch "p".
void recordState(const ModsWindowFixture &world, const QJsonObject &installed, bool layered)
{
    QJsonObject entries;
    for (auto it = installed.begin(); it != installed.end(); ++it) {
        // Iterating a QJsonObject gives copies of the values, so the entry is changed and inserted
        // into a new object. Its files list is always written empty; shared files are described
        // under layers instead.
        QJsonObject entry = it.value().toObject();
        entry.insert("files", QJsonArray());
        entries.insert(it.key(), entry);
    }
    QJsonObject root {{"format", 1}, {"mods", entries}};
    if (layered) {
        // insert() replaces the format of 1 set above, since the layers and patches sections are
        // written with format 3.
        root.insert("format", 3);
        // The key is the path in lower case, while the path field keeps the original spelling.
        root.insert("layers",
                    QJsonObject {{"program/shared.txt",
                                  QJsonObject {{"path", "Program/shared.txt"},
                                               {"slugs", QJsonArray {kSlug, "b"}},
                                               {"resolution", "merged"},
                                               {"patch_slug", "p"}}}});
        // The patch's display name is taken from here: "Patch P" is what kPatch quotes, and the
        // slug "p" links the layer to it.
        root.insert("patches", QJsonObject {{"p", QJsonObject {{"name", "Patch P"}}}});
    }
    world.game.writeFile(QStringLiteral(".zel-mods/state.json"), QJsonDocument(root).toJson());
}

// The text names only "b", although the layer lists both slugs: the mod being looked at is left
// out of its own warning.
const QString kMerge = QStringLiteral("Файлы автоматически объединены с модами «b». Совместимость не "
                                      "гарантируется: моды могут работать неправильно.");
const QString kPatch = QStringLiteral("Установлен патч совместимости: Patch P");
const QString kLocal = QStringLiteral("Локальная установка из ZIP-архива. Версии мода и игры неизвестны; "
                                      "совместимость не проверена.");
const QString kGone = QStringLiteral("Установленного мода больше нет в каталоге сервера. Его можно удалить, "
                                     "но нельзя обновить или открыть его карточку на сайте.");

QTableWidget *tableOf(const ModsWindowFixture &world)
{
    return world.widget<QTableWidget>("modsTable");
}

// Rows are found by the slug kept under Qt::UserRole in column 1, because the table's order
// depends on dates and filters. Returns -1 when the current list doesn't hold the mod.
int rowOf(const QTableWidget *table, const QString &slug)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 1)->data(Qt::UserRole).toString() == slug)
            return row;
    }
    return -1;
}

// The world with the release of the ship pack installed, through the engine itself.
bool startWithShipPackInstalled(ModsWindowFixture &world)
{
    world.service.publish(ModReleases::release("1.0", {{"Program/ship.txt", "ship"}}));
    world.cacheCatalog();
    world.start();
    // The spy is set up before install() so that the finishing signal can't be missed. The signal
    // alone says that the operation ended, so isInstalled() is asked as well.
    QSignalSpy finished(world.mods.get(), &Mods::operationFinished);
    world.mods->install(ModReleases::kSlug);
    return waitUntil([&] { return finished.count() == 1; }, 20000)
        && world.mods->isInstalled(ModReleases::kSlug);
}

// The mod must be in the list of the current tab. Tests switch to tab 1 before they select a local
// mod or one that left the catalog.
void selectMod(const ModsWindowFixture &world, const QString &slug)
{
    QTableWidget *table = tableOf(world);
    table->selectRow(rowOf(table, slug));
}

} // namespace

// Slots ending in _data give the rows for the test of the same name. Each test or row builds a
// fresh world, so installed mods, unread marks and the language start over every time.
class TestSelectedPanel : public QObject
{
    Q_OBJECT

private slots:
    void warnings_data();
    void warnings();
    void buttons_data();
    void buttons();
    void newerGameBlocksUpdate();
    void panelTexts();
    void noSelection();
    void detailRequests();
    void detailRequestsStayBounded();
    void detailAnswer();
    void websiteButton();
    void summaryLine();
    void failedAcknowledgement();
    void statusColumn_data();
    void statusColumn();
    void cardMadeOnceAndReused();
    void cardAction();
    void cardActionDropped();
};

// Both the texts and their order are checked. The last row shows the full order: merge, new game,
// unread mark, local game, server status, patch, game of the installed copy, available update.
void TestSelectedPanel::warnings_data()
{
    QTest::addColumn<QJsonObject>("catalogEntry"); // empty: not in the catalog
    QTest::addColumn<QJsonObject>("installedEntry"); // empty: not installed
    QTest::addColumn<bool>("layered");
    QTest::addColumn<QString>("unread");
    QTest::addColumn<QString>("localGame");
    QTest::addColumn<QStringList>("russian");
    QTest::addColumn<QStringList>("english"); // empty: the row checks Russian only

    const QJsonObject none;
    const QString game = QStringLiteral("1.5");
    const QStringList noEnglish;
    QTest::newRow("local") << none << localMod() << false << "" << game << QStringList {kLocal}
                           << QStringList {"Local installation from a ZIP archive. The mod and game versions "
                                           "are unknown; compatibility cannot be verified."};
    // The merge line comes before the line about the local installation and the patch line after
    // it, so neither replaces the main warning.
    QTest::newRow("local, merged through a patch")
        << none << localMod() << true << "" << game << QStringList {kMerge, kLocal, kPatch} << noEnglish;
    // A local installation wins over a catalog entry with the same slug: the catalog's outdated
    // status, its game 2.0 and the unread mark add no lines.
    QTest::newRow("local, also in the catalog") << catalogMod("2.0", "outdated") << localMod() << false
                                                << "new" << game << QStringList {kLocal} << noEnglish;
    QTest::newRow("gone") << none << installedMod() << false << "" << game << QStringList {kGone}
                          << QStringList {"This installed mod is no longer in the server catalog. You can "
                                          "delete it, but cannot update or reopen its online details."};
    QTest::newRow("gone, merged") << none << installedMod() << true << "" << game
                                  << QStringList {kMerge, kGone} << noEnglish;
    // requires_new_game and the unread mark are independent of compatibility: the games match
    // here, and both lines still appear.
    QTest::newRow("new game, new") << catalogMod("1.5", "current", "1.5", "1.0", true) << none << false
                                   << "new" << game
                                   << QStringList {"Для этого мода требуется начать новую игру. Существующие "
                                                   "сохранения могут не работать.",
                                                   "Новый мод в каталоге."}
                                   << QStringList {
                                          "This mod requires a new game. Existing saves may not work.",
                                          "New mod in the catalog."};
    QTest::newRow("updated") << catalogMod("1.5") << none << false << "updated" << game
                             << QStringList {"Мод обновлён на сервере."}
                             << QStringList {"The mod was updated on the server."};
    QTest::newRow("no mod game") << catalogMod("") << none << false << "" << game
                                 << QStringList {"У мода не указана версия игры. Совместимость неизвестна."}
                                 << QStringList {"The mod does not specify a game version. Compatibility is "
                                                 "unknown."};
    // Without a local version nothing can be compared, so the text only names the game that the
    // mod targets.
    QTest::newRow("no local game")
        << catalogMod("1.5") << none << false << ""
        << ""
        << QStringList {"Лаунчер не передал локальную версию игры. Мод рассчитан на игру 1.5; совместимость "
                        "при "
                        "установке не проверена."}
        << QStringList {"The launcher has no local game version. This mod targets game 1.5; installation "
                        "compatibility is unverified."};
    // A local version that is present but can't be read as a number has its own wording, which
    // quotes it.
    QTest::newRow("local game unreadable")
        << catalogMod("1.5") << none << false << ""
        << "custom"
        << QStringList {"Не удалось сопоставить локальную версию игры custom с требованием мода 1.5. "
                        "Совместимость при установке не проверена."}
        << noEnglish;
    QTest::newRow("newer game") << catalogMod("2.0") << none << false << "" << game
                                << QStringList {"Моду нужна игра 2.0; установлена игра 1.5.0.0."}
                                << QStringList {"Mod requires game 2.0; installed game is 1.5.0.0."};
    // A mod for an older game gets the same sentence as one for a newer game. The status column
    // tells the two apart.
    QTest::newRow("older mod") << catalogMod("1.4") << none << false << "" << game
                               << QStringList {"Моду нужна игра 1.4; установлена игра 1.5.0.0."} << noEnglish;
    QTest::newRow("current") << catalogMod("1.5") << none << false << "" << game << QStringList()
                             << QStringList();
    // The server's game has blanks around it in the entry and none in the expected text, so it is
    // trimmed before it is shown.
    QTest::newRow("server outdated")
        << catalogMod("1.5", "outdated", " 1.6 ") << none << false << "" << game
        << QStringList {"Устаревший мод: на сервере игра 1.6, мод рассчитан на 1.5."}
        << QStringList {"Outdated mod: server game is 1.6; this mod targets 1.5."};
    QTest::newRow("server future")
        << catalogMod("1.5", "future", "1.4") << none << false << "" << game
        << QStringList {"Мод для будущей версии: на сервере игра 1.4, мод рассчитан на 1.5."}
        << QStringList {"Future mod: server game is 1.4; this mod targets 1.5."};
    QTest::newRow("server unknown")
        << catalogMod("1.5", "unknown", "") << none << false << "" << game
        << QStringList {"Версия игры на сервере неизвестна; совместимость не проверена."}
        << QStringList {"The server game version is unknown; compatibility cannot be "
                        "verified."};
    // An unknown status warns only together with a missing server game. Here the server game is
    // given as 1.5 and the list stays empty.
    QTest::newRow("server unknown, its game known") << catalogMod("1.5", "unknown", "1.5") << none << false
                                                    << "" << game << QStringList() << QStringList();
    // Installed and server versions are both 1.0, yet the update line appears: an installed copy
    // with no recorded game version still counts as one that can be updated.
    QTest::newRow("installed, no game recorded")
        << catalogMod("1.5") << installedMod("1.0", "") << false << "" << game
        << QStringList {"Для установленного мода не сохранена версия игры.",
                        "Установлена версия 1.0; на сервере 1.0. Обновление доступно при совместимой "
                        "локальной "
                        "игре."}
        << noEnglish;
    QTest::newRow("installed for an older game, update")
        << catalogMod("1.5", "current", "1.5", "1.1") << installedMod("1.0", "1.4") << false << "" << game
        << QStringList {"Установленный мод рассчитан на игру 1.4; локальная игра 1.5.0.0.",
                        "Установлена версия 1.0; на сервере 1.1. Обновление доступно при совместимой "
                        "локальной "
                        "игре."}
        << QStringList {
               "Installed mod was built for game 1.4; the local game is 1.5.0.0.",
               "Installed version 1.0; server version 1.1. Update is available for a compatible local "
               "game."};
    // The installed copy and the catalog agree on mod 1.0 and game 1.4, so there is no update
    // line. The line about the installed copy's game is missing too, because there is no local
    // game to compare it with.
    QTest::newRow("installed for an older game, no local game")
        << catalogMod("1.4") << installedMod("1.0", "1.4") << false << ""
        << ""
        << QStringList {"Лаунчер не передал локальную версию игры. Мод рассчитан на игру 1.4; совместимость "
                        "при "
                        "установке не проверена."}
        << noEnglish;
    QTest::newRow("installed, current")
        << catalogMod("1.5") << installedMod() << false << "" << game << QStringList() << QStringList();
    QTest::newRow("installed, merged through a patch") << catalogMod("1.5") << installedMod() << true << ""
                                                       << game << QStringList {kMerge, kPatch} << noEnglish;
    // All eight lines together. The mod targets 2.0, the local game is 1.5 and the server runs
    // 2.1, so both game lines appear, each with its own pair of numbers.
    QTest::newRow("everything at once")
        << catalogMod("2.0", "outdated", "2.1", "1.1", true) << installedMod("1.0", "1.4") << true
        << "updated" << game
        << QStringList {kMerge,
                        "Для этого мода требуется начать новую игру. Существующие сохранения могут не "
                        "работать.",
                        "Мод обновлён на сервере.",
                        "Моду нужна игра 2.0; установлена игра 1.5.0.0.",
                        "Устаревший мод: на сервере игра 2.1, мод рассчитан на 2.0.",
                        kPatch,
                        "Установленный мод рассчитан на игру 1.4; локальная игра 1.5.0.0.",
                        "Установлена версия 1.0; на сервере 1.1. Обновление доступно при совместимой "
                        "локальной "
                        "игре."}
        << noEnglish;
}

// Each step of the list over the engine's own answers for a crafted catalog, installed state,
// layers and unread marks.
void TestSelectedPanel::warnings()
{
    QFETCH(QJsonObject, catalogEntry);
    QFETCH(QJsonObject, installedEntry);
    QFETCH(bool, layered);
    QFETCH(QString, unread);
    QFETCH(QString, localGame);
    QFETCH(QStringList, russian);
    QFETCH(QStringList, english);

    ModsWindowFixture world;
    if (!catalogEntry.isEmpty())
        world.service.catalog.insert(kSlug, catalogEntry);
    world.cacheCatalog();
    // State is written only for rows with an installed mod, so the layered flag has no effect on
    // the others.
    if (!installedEntry.isEmpty())
        recordState(world, {{kSlug, installedEntry}}, layered);
    // The first list holds new mods and the second updated ones. At most one of them contains the
    // slug.
    world.recordUnread(unread == "new" ? QStringList {kSlug} : QStringList(),
                       unread == "updated" ? QStringList {kSlug} : QStringList());
    world.start();
    // Guards the hand-written state file: if the engine turned it down, a row expecting no
    // warnings could pass for the wrong reason.
    QVERIFY(world.mods->isStateValid());
    world.mods->setLocalGameVersion(localGame);
    const bool local = installedEntry.value("source") == "local";
    // A local installation is described by the engine's installed record even when the catalog
    // knows the slug. A mod that left the catalog is passed with an empty entry.
    const QJsonObject entry = local ? world.mods->installedInfo(kSlug) : catalogEntry;

    QCOMPARE(Peer::warningsForMod(*world.window, kSlug, entry), russian);
    // Mods that are missing from the catalog or installed locally are selected on the installed
    // tab; the others are found on the first tab.
    if (!world.mods->catalog().contains(kSlug) || local)
        world.widget<QTabBar>("modsTabs")->setCurrentIndex(1);
    selectMod(world, kSlug);
    QLabel *box = world.widget<QLabel>("modDetailWarning");
    QCOMPARE(box->text(), russian.join('\n'));
    // The window isn't shown in this test, so isVisible() would be false for every widget.
    // isVisibleTo() asks whether the box would show together with its window, and it must be
    // hidden when there are no warnings.
    QCOMPARE(box->isVisibleTo(world.window.get()), !russian.isEmpty());
    // An empty English list means not checked, so rows without any warning are compared in Russian
    // only.
    if (!english.isEmpty()) {
        world.window->setLanguage(QStringLiteral("en"));
        QCOMPARE(Peer::warningsForMod(*world.window, kSlug, entry), english);
    }
}

// The mod column names an entry prepared in buttons(), and an empty name stands for no selection.
// The five flags follow the order given beside the column.
void TestSelectedPanel::buttons_data()
{
    QTest::addColumn<QString>("mod"); // "", "local", "gone", "online", "update"
    QTest::addColumn<bool>("refreshing");
    QTest::addColumn<bool>("allowed");
    // site and details, install from file, action, update shown, update enabled
    QTest::addColumn<QList<bool>>("expected");
    QTest::addColumn<QString>("actionText");

    using L = QList<bool>;
    QTest::newRow("none") << "" << false << true << L {false, true, false, false, false} << "";
    QTest::newRow("none, busy") << "" << false << false << L {false, false, false, false, false} << "";
    QTest::newRow("local") << "local" << false << true << L {false, true, true, false, false} << "Удалить";
    // A running refresh leaves deletion of a local mod enabled, while the mod that left the
    // catalog, two rows further down, loses it until the refresh ends.
    QTest::newRow("local, refreshing")
        << "local" << true << true << L {false, true, true, false, false} << "Удалить";
    QTest::newRow("local, busy") << "local" << false << false << L {false, false, false, false, false}
                                 << "Удалить";
    QTest::newRow("gone") << "gone" << false << true << L {false, true, true, false, false} << "Удалить";
    QTest::newRow("gone, refreshing")
        << "gone" << true << true << L {false, true, false, false, false} << "Удалить";
    // The update button is hidden for a mod that isn't installed although its enabled flag is
    // true, so visibility and enabled state have to be checked separately.
    QTest::newRow("online") << "online" << false << true << L {true, true, true, false, true}
                            << "Установить мод";
    QTest::newRow("online, refreshing")
        << "online" << true << true << L {true, true, false, false, false} << "Установить мод";
    QTest::newRow("online, busy") << "online" << false << false << L {true, false, false, false, false}
                                  << "Установить мод";
    // An installed mod with a newer version keeps Delete as its main action, and the update gets a
    // button of its own. While refreshing or busy that button stays visible but is disabled.
    QTest::newRow("update") << "update" << false << true << L {true, true, true, true, true} << "Удалить";
    QTest::newRow("update, refreshing")
        << "update" << true << true << L {true, true, false, true, false} << "Удалить";
    QTest::newRow("update, busy") << "update" << false << false << L {true, false, false, true, false}
                                  << "Удалить";
}

void TestSelectedPanel::buttons()
{
    QFETCH(QString, mod);
    QFETCH(bool, refreshing);
    QFETCH(bool, allowed);
    QFETCH(QList<bool>, expected);
    QFETCH(QString, actionText);

    ModsWindowFixture world;
    world.service.catalog.insert("online", catalogMod("1.5"));
    world.service.catalog.insert("update", catalogMod("1.5", "current", "1.5", "1.1"));
    world.cacheCatalog();
    // "local" and "gone" have no catalog entry. "update" is installed and also in the catalog as
    // 1.1.
    world.recordInstalled({{"local", localMod()}, {"gone", installedMod()}, {"update", installedMod()}});
    world.start();
    world.mods->setLocalGameVersion(QStringLiteral("1.5"));
    world.widget<QTabBar>("modsTabs")->setCurrentIndex(mod == "local" || mod == "gone" ? 1 : 0);
    // A search that matches nothing empties the table, which leaves the window without a selected
    // mod.
    if (mod.isEmpty())
        Peer::searchField(*world.window)->setText(QStringLiteral("nothing like it"));
    else
        selectMod(world, mod);
    // Confirms the setup before any button is read, so that a wrong row isn't taken for a wrong
    // button state.
    QCOMPARE(Peer::selectedSlug(*world.window), mod);
    world.mods->setOperationsSuspended(!allowed);
    // The refresh button's enabled state is how the window knows that a catalog check is running,
    // so disabling it stands in for a real refresh.
    world.widget<QPushButton>("refreshButton")->setEnabled(!refreshing);
    // Called by hand so that the button states are worked out after both conditions have been set.
    Peer::updateSelection(*world.window);

    const auto *update = world.widget<QPushButton>("modUpdateButton");
    QCOMPARE(world.widget<QPushButton>("siteButton")->isEnabled(), expected.at(0));
    QCOMPARE(world.widget<QPushButton>("modMoreButton")->isEnabled(), expected.at(0));
    QCOMPARE(world.widget<QPushButton>("installFileButton")->isEnabled(), expected.at(1));
    QCOMPARE(world.widget<QPushButton>("modActionButton")->isEnabled(), expected.at(2));
    QCOMPARE(update->isVisibleTo(world.window.get()), expected.at(3));
    QCOMPARE(update->isEnabled(), expected.at(4));
    // The tooltip is for an update blocked by the game version. No row has that case, so it must
    // stay empty even when the button is disabled.
    QCOMPARE(update->toolTip(), QString());
    if (!actionText.isEmpty())
        QCOMPARE(world.widget<QPushButton>("modActionButton")->text(), actionText);
}

// An update the local game is too old for is offered but cannot be started; both the
// button's tooltip and the warning tell why, in their own words.
void TestSelectedPanel::newerGameBlocksUpdate()
{
    // Version 1.1 needs game 2.0, while the installed 1.0 was made for 1.5 and the local game is
    // 1.5. There is an update, and the game alone stands in its way.
    ModsWindowFixture world;
    world.service.catalog.insert(kSlug, catalogMod("2.0", "current", "2.0", "1.1"));
    world.cacheCatalog();
    world.recordInstalled({{kSlug, installedMod("1.0", "1.5")}});
    world.start();
    world.mods->setLocalGameVersion(QStringLiteral("1.5"));
    selectMod(world, kSlug);

    const auto *update = world.widget<QPushButton>("modUpdateButton");
    QVERIFY(update->isVisibleTo(world.window.get()));
    QVERIFY(!update->isEnabled());
    QCOMPARE(update->toolTip(), QStringLiteral("Моду нужна игра 2.0; установлена 1.5.0.0."));
    // The warning box holds several lines, the available update among them, so the one sentence is
    // looked for in the split text.
    QVERIFY(world.widget<QLabel>("modDetailWarning")
                ->text()
                .split('\n')
                .contains(QStringLiteral("Моду нужна игра 2.0; установлена игра 1.5.0.0.")));
    world.window->setLanguage(QStringLiteral("en"));
    // Only the Russian texts differ, by the word for game before the installed version. The
    // English tooltip is the same sentence as the English warning.
    QCOMPARE(update->toolTip(), QStringLiteral("Mod requires game 2.0; installed game is 1.5.0.0."));
}

// Title, meta, statistics and description of the three kinds of mods; service texts stay as
// typed.
void TestSelectedPanel::panelTexts()
{
    ModsWindowFixture world;
    QJsonObject online = catalogMod("1.5");
    // The author and version contain %2 and %1. If the meta line were built by chained arg()
    // calls, these would be taken for placeholders and replaced, so the test fails as soon as
    // service text is scanned again.
    online.insert("author", "<b>%2</b>");
    online.insert("version", "%1");
    online.insert("date_edited", "2026-03-04T10:00:00Z");
    // Shown with one decimal: 4.26 becomes 4.3.
    online.insert("rating_average", 4.26);
    online.insert("rating_count", 8);
    online.insert("review_count", 3);
    online.insert("downloads", 1200);
    online.insert("description", "Plain");
    // With the Russian interface this text is preferred to the plain description, which is present
    // as well.
    online.insert("description_ru", "Русское описание");
    world.service.catalog.insert(kSlug, online);
    // This entry has a date_added but no date_edited, so the modified date is shown as a dash and
    // isn't filled from the other date. The missing rating and download fields count as zero.
    world.service.catalog.insert("undated", catalogMod("1.5"));
    world.cacheCatalog();
    world.recordInstalled({{"local", localMod()}, {"gone", installedMod("0.9")}});
    world.start();
    world.mods->setLocalGameVersion(QStringLiteral("1.5"));
    const auto text = [&world](const char *name) { return world.widget<QLabel>(name)->text(); };
    const auto *description = world.widget<QTextEdit>("modDetailDescription");

    selectMod(world, kSlug);
    QCOMPARE(text("modDetailTitle"), QStringLiteral("Alpha"));
    QCOMPARE(text("modDetailMeta"),
             QStringLiteral("Автор: <b>%2</b>  ·  Версия: %1  ·  Изменён: 2026-03-04"));
    // Plain text format keeps the tags in the author's name visible instead of turning them into
    // bold type.
    QCOMPARE(world.widget<QLabel>("modDetailMeta")->textFormat(), Qt::PlainText);
    QCOMPARE(text("modDetailStats"),
             QStringLiteral("★ 4.3 / 5  ·  Оценок: 8  ·  Отзывов: 3  ·  Загрузок: 1200"));
    QCOMPARE(description->toPlainText(), QStringLiteral("Русское описание"));
    // The cursor stands at the start, so a long description opens at its top.
    QCOMPARE(description->textCursor().position(), 0);
    QCOMPARE(description->textCursor().charFormat().foreground().color(), QColor(0xea, 0xf8, 0xf6));

    selectMod(world, "undated");
    QCOMPARE(text("modDetailMeta"), QStringLiteral("Автор: Anna  ·  Версия: 1.0  ·  Изменён: —"));
    QCOMPARE(text("modDetailStats"),
             QStringLiteral("★ 0.0 / 5  ·  Оценок: 0  ·  Отзывов: 0  ·  Загрузок: 0"));

    // The local mod and the one that left the catalog are listed on tab 1, so the switch has to
    // come before selectMod().
    world.widget<QTabBar>("modsTabs")->setCurrentIndex(1);
    selectMod(world, "local");
    QCOMPARE(text("modDetailTitle"), QStringLiteral("Local"));
    QCOMPARE(text("modDetailMeta"),
             QStringLiteral("Локальная установка  ·  Автор: Me  ·  Версия неизвестна"));
    // A local installation has no ratings or downloads, so the line is emptied and doesn't keep
    // the numbers of the mod selected before.
    QCOMPARE(text("modDetailStats"), QString());
    QCOMPARE(
        description->toPlainText(),
        QStringLiteral("Установлен из локального ZIP-архива. Версия и совместимость неизвестны.\n\nMine"));

    selectMod(world, "gone");
    // The title falls back to the slug when the catalog no longer gives a name.
    QCOMPARE(text("modDetailTitle"), QStringLiteral("gone"));
    QCOMPARE(text("modDetailMeta"), QStringLiteral("Установленная версия: 0.9"));
    QCOMPARE(description->toPlainText(), QStringLiteral("Этого мода больше нет в каталоге сервера."));
    QCOMPARE(text("modDetailWarning"), kGone);

    // The panel is redrawn in the new language at once, for the mod that is still selected.
    world.window->setLanguage(QStringLiteral("en"));
    QCOMPARE(text("modDetailMeta"), QStringLiteral("Installed version: 0.9"));
    QCOMPARE(description->toPlainText(), QStringLiteral("This mod is no longer in the server catalog."));
    QCOMPARE(world.widget<QPushButton>("modActionButton")->text(), QStringLiteral("Delete"));
    selectMod(world, "local");
    QCOMPARE(text("modDetailMeta"), QStringLiteral("Local installation  ·  By Me  ·  Version unknown"));
    // Back on the first tab, to check the English texts of a mod that isn't installed.
    world.widget<QTabBar>("modsTabs")->setCurrentIndex(0);
    selectMod(world, kSlug);
    QCOMPARE(text("modDetailMeta"), QStringLiteral("By <b>%2</b>  ·  Version %1  ·  Modified: 2026-03-04"));
    QCOMPARE(text("modDetailStats"),
             QStringLiteral("★ 4.3 / 5  ·  8 ratings  ·  3 reviews  ·  1200 downloads"));
    QCOMPARE(world.widget<QPushButton>("modActionButton")->text(), QStringLiteral("Install mod"));
}

// When the last matching row disappears, the panel must go back to its empty state and keep
// nothing of the mod shown before.
void TestSelectedPanel::noSelection()
{
    ModsWindowFixture world;
    world.service.catalog.insert(kSlug, catalogMod("1.5"));
    world.cacheCatalog();
    world.start();
    selectMod(world, kSlug);
    // lastDetailKey() returns a reference, so the test can plant a marker. Without it, an already
    // empty key would pass the later check even if nothing had cleared it.
    Peer::lastDetailKey(*world.window) = QStringLiteral("key");
    Peer::searchField(*world.window)->setText(QStringLiteral("nothing like it"));

    QCOMPARE(Peer::selectedSlug(*world.window), QString());
    QCOMPARE(world.widget<QLabel>("modDetailTitle")->text(), QStringLiteral("Выберите мод"));
    QCOMPARE(world.widget<QLabel>("modDetailMeta")->text(), QString());
    QCOMPARE(world.widget<QLabel>("modDetailStats")->text(), QString());
    QVERIFY(world.widget<QLabel>("modDetailWarning")->isHidden());
    QCOMPARE(world.widget<QTextEdit>("modDetailDescription")->toPlainText(), QString());
    QCOMPARE(Peer::lastDetailKey(*world.window), QString());
    QVERIFY(!world.widget<QPushButton>("modActionButton")->isEnabled());
    QVERIFY(world.widget<QPushButton>("modUpdateButton")->isHidden());
    QVERIFY(!world.widget<QPushButton>("siteButton")->isEnabled());
    QVERIFY(!world.widget<QPushButton>("modMoreButton")->isEnabled());

    // Opening the details without a selection must return quietly and not create a card.
    world.window->openSelectedDetail();
    QVERIFY(!Peer::detailDialog(*world.window));
    world.window->setLanguage(QStringLiteral("en"));
    QCOMPARE(world.widget<QLabel>("modDetailTitle")->text(), QStringLiteral("Select a mod"));
}

// The detail is asked once per mod, language and content: not again for a search that keeps
// the row, once more for another language.
void TestSelectedPanel::detailRequests()
{
    ModsWindowFixture world;
    world.service.catalog.insert(kSlug, catalogMod("1.5"));
    world.service.details.insert(kSlug, QJsonObject {{"description", "Подробно"}});
    // The catalog isn't cached first, so the mod arrives, gets selected and has its detail
    // requested as a result of the reload below.
    world.start();
    const auto requests = [&world] { return world.service.server.requestsTo("/mods/api/detail/a"); };
    world.window->reload();
    QVERIFY(world.waitForCatalogStatuses(1));
    QVERIFY(waitUntil([&] { return requests().size() >= 1; }));
    QCOMPARE(requests().at(0).target, QByteArray("/mods/api/detail/a?lang=ru"));
    // The first answer may lead to further requests, so the baseline is taken once the engine is
    // idle. Otherwise a late request would be blamed on the search.
    QVERIFY(waitForEngineIdle(*world.mods));
    const int before = requests().size();

    // "alp" still matches Alpha, so the table is filtered again while the selected slug stays the
    // same.
    Peer::searchField(*world.window)->setText(QStringLiteral("alp"));
    QCOMPARE(Peer::selectedSlug(*world.window), kSlug);
    QVERIFY(waitForEngineIdle(*world.mods));
    QCOMPARE(requests().size(), before);

    world.window->setLanguage(QStringLiteral("en"));
    QVERIFY(waitForEngineIdle(*world.mods));
    // Exactly one more request, and it carries the new language: descriptions differ by language,
    // so the earlier answer can't be used again.
    QCOMPARE(requests().size(), before + 1);
    QCOMPARE(requests().last().target, QByteArray("/mods/api/detail/a?lang=en"));
}

// A service without ETags whose detail says another game status than its catalog: the engine
// takes the detail's status and fetches the catalog, which says the old one again. Neither
// the rebuilt table nor the engine's own catalog status asks for the detail again.
void TestSelectedPanel::detailRequestsStayBounded()
{
    ModsWindowFixture world;
    world.service.catalog.insert(kSlug, catalogMod("1.5", "current"));
    // The detail says outdated and the catalog says current. Each answer contradicts the other,
    // which is the situation that could keep requests going.
    world.service.details.insert(kSlug,
                                 QJsonObject {{"description", "Подробно"}, {"game_status", "outdated"}});
    world.start();
    const auto count = [&world](const char *path) { return world.service.server.requestsTo(path).size(); };
    // No request on its way, also once what the last answers queued has run: requests that
    // kept asking for each other would never get there, or go past the counts checked below.
    const auto settled = [&world] {
        // Requests live as child objects, ServiceRequest under the engine and ModServiceRequest
        // under the window. Nothing is on its way when neither parent has any.
        const auto quiet = [&world] {
            return world.mods->findChildren<ServiceRequest *>().isEmpty()
                && world.window->findChildren<ModServiceRequest *>().isEmpty();
        };
        // A round runs the queued events, waits for the requests to end, runs what their answers
        // queued, and looks again. A request started by an answer leads to another round. Ten
        // rounds without rest, or a wait that times out, make it return false.
        for (int round = 0; round < 10; ++round) {
            runDueEvents();
            if (!waitUntil(quiet))
                return false;
            runDueEvents();
            if (quiet())
                return true;
        }
        return false;
    };
    world.window->reload();
    QVERIFY(world.waitForCatalogStatuses(1));
    QVERIFY(settled());
    // The second request is allowed because the status may change once between the detail and the
    // catalog. A third would mean that the two answers keep setting each other off.
    QVERIFY2(count("/mods/api/detail/a") >= 1 && count("/mods/api/detail/a") <= 2,
             qPrintable(QString::number(count("/mods/api/detail/a"))));
    QVERIFY2(count("/mods/api/catalog") <= 2, qPrintable(QString::number(count("/mods/api/catalog"))));

    const int details = count("/mods/api/detail/a");
    const int catalogs = count("/mods/api/catalog");
    // A later reload may cost at most one more detail request and two more catalog requests, so
    // the cost doesn't grow from one reload to the next.
    world.window->reload();
    QVERIFY(settled());
    QVERIFY2(count("/mods/api/detail/a") <= details + 1,
             qPrintable(QString::number(count("/mods/api/detail/a"))));
    QVERIFY2(count("/mods/api/catalog") <= catalogs + 2,
             qPrintable(QString::number(count("/mods/api/catalog"))));
}

// The engine's signal is emitted by hand, which makes it possible to send answers that are late,
// foreign or empty without a server behind them.
void TestSelectedPanel::detailAnswer()
{
    ModsWindowFixture world;
    world.service.catalog.insert(kSlug, catalogMod("1.5"));
    world.service.catalog.insert("b", catalogMod("1.5"));
    world.cacheCatalog();
    world.start();
    selectMod(world, kSlug);
    const auto *description = world.widget<QTextEdit>("modDetailDescription");
    const QString before = description->toPlainText();

    // Three answers that must be ignored: one for a mod that isn't selected, one in a language
    // other than the Russian interface, and one with no text. Any of them would otherwise
    // overwrite the description on show.
    emit world.mods->detailReady("b", QJsonObject {{"description", "Other"}, {"description_lang", "ru"}});
    emit world.mods->detailReady(kSlug, QJsonObject {{"description", "English"}, {"description_lang", "en"}});
    emit world.mods->detailReady(kSlug, QJsonObject {{"description", ""}, {"description_lang", "ru"}});
    QCOMPARE(description->toPlainText(), before);
    // The right mod, language and a non-empty text: this answer replaces the description, and its
    // tags are shown as typed.
    emit world.mods->detailReady(kSlug,
                                 QJsonObject {{"description", "<b>Полное</b>"}, {"description_lang", "ru"}});
    QCOMPARE(description->toPlainText(), QStringLiteral("<b>Полное</b>"));
}

void TestSelectedPanel::websiteButton()
{
    ModsWindowFixture world;
    // The blank in the slug must be encoded as %20 in the address that is opened.
    world.service.catalog.insert("my mod", catalogMod("1.5"));
    world.cacheCatalog();
    world.start();
    DesktopUrlRecorder browser;
    selectMod(world, "my mod");
    world.widget<QPushButton>("siteButton")->click();
    QCOMPARE(browser.opened(), QList<QUrl>({world.service.server.url("/mods/detail/my%20mod")}));
}

// The parts of the summary line, hidden on the News tab, and the button for unread news.
void TestSelectedPanel::summaryLine()
{
    ModsWindowFixture world;
    // Two mods need a compatibility check: "old" targets 1.4 while the local game is 1.5, and
    // "unknown" has no known status on the server.
    world.service.catalog.insert("old", catalogMod("1.4"));
    world.service.catalog.insert("unknown", catalogMod("1.5", "unknown"));
    world.service.catalog.insert("update", catalogMod("1.5", "current", "1.5", "1.1"));
    world.service.catalog.insert("fine", catalogMod("1.5"));
    world.cacheCatalog();
    // "update" has 1.1 waiting and "gone" is missing from the catalog, so each of those counts is
    // 1. The local mod is missing from the catalog too but isn't counted as gone.
    world.recordInstalled({{"update", installedMod()}, {"gone", installedMod()}, {"local", localMod()}});
    // One new mod, one updated mod and one comment add up to the three unread news.
    world.recordUnread({"fine"}, {"old"}, {"comment:7"});
    world.start();
    world.mods->setLocalGameVersion(QStringLiteral("1.5"));
    QLabel *line = world.widget<QLabel>("modsWarning");
    auto *acknowledge = world.widget<QPushButton>("acknowledgeModsButton");

    QCOMPARE(line->text(),
             QStringLiteral("Непрочитанных новостей: 3. Откройте вкладку «Новости». Проверьте "
                            "совместимость: 2 модов имеют другую или неизвестную версию игры. Для 1 "
                            "установленных модов есть изменения на сервере. 1 установленных модов "
                            "больше нет в каталоге сервера."));
    QVERIFY(line->isVisibleTo(world.window.get()));
    QVERIFY(acknowledge->isVisibleTo(world.window.get()));
    world.window->setLanguage(QStringLiteral("en"));
    QCOMPARE(line->text(),
             QStringLiteral("Unread news: 3. Open the News tab. Version warning: 2 mods need a "
                            "compatibility check. Updates available for 1 installed mods. 1 installed "
                            "mods are no longer in the server catalog."));
    world.widget<QTabBar>("modsTabs")->setCurrentIndex(2);
    QVERIFY(!line->isVisibleTo(world.window.get()));
    // The news tab hides the line but keeps the button, since that tab is where unread news are
    // read.
    QVERIFY(acknowledge->isVisibleTo(world.window.get()));
    world.widget<QTabBar>("modsTabs")->setCurrentIndex(0);
    QVERIFY(line->isVisibleTo(world.window.get()));

    // One click clears all the unread marks, the button goes away with them, and the rest of the
    // summary line stays without its unread part.
    acknowledge->click();
    QVERIFY(world.mods->newMods().isEmpty());
    QVERIFY(!acknowledge->isVisibleTo(world.window.get()));
    QVERIFY(!line->text().contains(QStringLiteral("Unread")));
}

void TestSelectedPanel::failedAcknowledgement()
{
    ModsWindowFixture world;
    world.service.catalog.insert("fine", catalogMod("1.5"));
    world.cacheCatalog();
    world.recordUnread({"fine"}, {});
    world.start();
    // Removing the file and putting a directory in its place makes the save fail. This comes after
    // start(), so the engine has already loaded the unread mark.
    QVERIFY(QFile::remove(world.game.path() + "/.zel-mods/updates.json"));
    QVERIFY(QDir(world.game.path()).mkpath(".zel-mods/updates.json"));
    auto *acknowledge = world.widget<QPushButton>("acknowledgeModsButton");

    acknowledge->click();
    QCOMPARE(world.widget<QLabel>("modsStatus")->text(),
             QStringLiteral("Не удалось сохранить состояние уведомлений"));
    // After a failed save the mark must remain: the button can be pressed again and the tab still
    // counts one unread entry. Otherwise the window would disagree with what is stored on disk.
    QVERIFY(acknowledge->isVisibleTo(world.window.get()));
    QCOMPARE(world.widget<QTabBar>("modsTabs")->tabText(2), QStringLiteral("Новости (1)"));
}

// The warned column says whether the cell gets the warning colour and a tooltip. It is separate
// from the text, because an encouraging text can still carry a warning.
void TestSelectedPanel::statusColumn_data()
{
    QTest::addColumn<QJsonObject>("entry");
    QTest::addColumn<QString>("russian");
    QTest::addColumn<QString>("english");
    QTest::addColumn<bool>("warned");

    QTest::newRow("newer game") << catalogMod("2.0") << "Игра старее"
                                << "Newer game" << true;
    QTest::newRow("older mod") << catalogMod("1.4") << "Старый мод"
                               << "Old mod" << true;
    // With no game version on the mod the column falls back to the server's status and reads as
    // current, yet it is marked because compatibility with the local game is unknown.
    QTest::newRow("no game version") << catalogMod("", "current") << "Актуален на сервере"
                                     << "Current on server" << true;
    QTest::newRow("server outdated") << catalogMod("1.5", "outdated") << "Устарел"
                                     << "Outdated" << true;
    QTest::newRow("compatible") << catalogMod("1.5", "current") << "Совместим"
                                << "Compatible" << false;
}

void TestSelectedPanel::statusColumn()
{
    QFETCH(QJsonObject, entry);
    QFETCH(QString, russian);
    QFETCH(QString, english);
    QFETCH(bool, warned);

    ModsWindowFixture world;
    world.service.catalog.insert(kSlug, entry);
    // Newer, so that its row is the selected one and the mod's row shows its own colours.
    QJsonObject neighbour = catalogMod("1.5");
    neighbour.insert("date_added", "2026-02-01");
    world.service.catalog.insert("neighbour", neighbour);
    world.cacheCatalog();
    world.start();
    world.mods->setLocalGameVersion(QStringLiteral("1.5"));
    QTableWidget *table = tableOf(world);
    // Column 5 holds the status.
    const QTableWidgetItem *cell = table->item(rowOf(table, kSlug), 5);

    QCOMPARE(cell->text(), russian);
    // The window is made large and shown because the check below reads real pixels, for which the
    // cell must be laid out and painted.
    world.window->resize(1500, 930);
    world.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(world.window.get()));
    table->scrollToItem(cell);
    const QImage shot = table->viewport()->grab(table->visualItemRect(cell)).toImage();
    keepForReview(shot, QStringLiteral("status-") + QTest::currentDataTag());
    // Looks for at least one pixel within 24 of the warning colour, since smoothed text rarely
    // hits a colour exactly. Both loops stop at the first match.
    bool warmInk = false;
    for (int y = 0; y < shot.height() && !warmInk; ++y) {
        for (int x = 0; x < shot.width() && !warmInk; ++x)
            warmInk = near(shot.pixel(x, y), kOpaque | 0xf1d59b, 24);
    }
    QCOMPARE(warmInk, warned);
    // The tooltip is the same list as the panel's warnings, so the two places can't tell different
    // stories about one mod.
    QCOMPARE(cell->toolTip(), Peer::warningsForMod(*world.window, kSlug, entry).join('\n'));
    QCOMPARE(cell->toolTip().isEmpty(), !warned);
    // An item without a colour of its own has a brush of style NoBrush, so a mod without warnings
    // must leave the foreground unset and not set it to the normal colour.
    QCOMPARE(cell->foreground().style() != Qt::NoBrush, warned);
    if (warned)
        QCOMPARE(cell->foreground().color(), QColor(0xf1, 0xd5, 0x9b));
    world.window->setLanguage(QStringLiteral("en"));
    // The cell is looked up again instead of reusing the pointer, because the language change may
    // rebuild the table and replace its items.
    cell = table->item(rowOf(table, kSlug), 5);
    QCOMPARE(cell->text(), english);
    QCOMPARE(cell->toolTip(), Peer::warningsForMod(*world.window, kSlug, entry).join('\n'));
}

void TestSelectedPanel::cardMadeOnceAndReused()
{
    ModsWindowFixture world;
    world.service.catalog.insert(kSlug, catalogMod("1.5"));
    world.service.catalog.insert("b", catalogMod("1.5"));
    world.cacheCatalog();
    world.start();
    selectMod(world, kSlug);

    world.widget<QPushButton>("modMoreButton")->click();
    ModDetailDialog *card = Peer::detailDialog(*world.window);
    QVERIFY(card);
    // The window is the card's parent and so deletes it. Closing the card only hides it, which is
    // why the same pointer can be used below.
    QCOMPARE(card->parent(), world.window.get());
    QVERIFY(card->isVisible());
    card->close();

    QTableWidget *table = tableOf(world);
    const QTableWidgetItem *cell = table->item(rowOf(table, "b"), 2);
    selectMod(world, "b");
    // The double click is emitted by hand; the signal takes a non-const item, hence the cast. The
    // card must come back as the same object, now for the other mod.
    emit table->itemDoubleClicked(const_cast<QTableWidgetItem *>(cell));
    QCOMPARE(Peer::detailDialog(*world.window), card);
    QVERIFY(card->isVisible());
    QCOMPARE(world.window->findChildren<ModDetailDialog *>().size(), 1);
    QCOMPARE(card->findChild<QTabBar *>("modCardTabs")->currentIndex(), 0);

    // The last argument selects the tab the card opens on: true gives index 1, while the earlier
    // openings gave index 0.
    Peer::openModDetail(*world.window, kSlug, true);
    QCOMPARE(card->findChild<QTabBar *>("modCardTabs")->currentIndex(), 1);

    // The language reaches a shown card at once.
    world.window->setLanguage(QStringLiteral("en"));
    QCOMPARE(card->labelText(QStringLiteral("да"), QStringLiteral("yes")), QStringLiteral("yes"));
    card->close();
    world.window->setLanguage(QStringLiteral("ru"));
    // The window is Russian again, but the card still answers in English: a closed card isn't
    // updated by the language change.
    QCOMPARE(card->labelText(QStringLiteral("да"), QStringLiteral("yes")), QStringLiteral("yes"));
}

// The card's Delete: dropped while the catalog check runs; otherwise the card closes and the
// deletion runs on the next turn of the event loop.
void TestSelectedPanel::cardAction()
{
    ModsWindowFixture world;
    QVERIFY(startWithShipPackInstalled(world));

    Peer::openModDetail(*world.window, ModReleases::kSlug, false);
    ModDetailDialog *card = Peer::detailDialog(*world.window);
    auto *action = card->findChild<QPushButton *>("modCardAction");
    QVERIFY(action->isEnabled());

    // As in buttons(), a disabled refresh button stands for a catalog check in progress. The
    // card's own button stays enabled, so the click does arrive and has to be dropped by the
    // window.
    world.widget<QPushButton>("refreshButton")->setEnabled(false);
    action->click();
    QVERIFY(card->isVisible());
    // Past the turn of the event loop where the deletion would run.
    runDueEvents();
    QVERIFY(!world.mods->isBusy());
    QVERIFY(world.mods->isInstalled(ModReleases::kSlug));

    world.widget<QPushButton>("refreshButton")->setEnabled(true);
    // The answer is prepared before the click, so that the message shown after the deletion is
    // closed without anyone at the screen.
    world.messages.click(QMessageBox::Ok);
    action->click();
    // Right after the click the card is closed but the mod is still installed, which shows that
    // the deletion waits for the event loop and doesn't run inside the button's click handler.
    QVERIFY(!card->isVisible());
    QVERIFY(world.mods->isInstalled(ModReleases::kSlug));
    QVERIFY(waitUntil([&] { return !world.mods->isInstalled(ModReleases::kSlug); }));
    QCOMPARE(world.messages.shown().size(), 1);
    QCOMPARE(world.messages.shown().at(0).title, QStringLiteral("Мод удалён"));
    // The deletion reaches the game folder too, not just the engine's record.
    QVERIFY(!QFile::exists(world.game.path() + "/Program/ship.txt"));
}

// An installed state that changed between the click and the deferred step drops the click.
void TestSelectedPanel::cardActionDropped()
{
    ModsWindowFixture world;
    QVERIFY(startWithShipPackInstalled(world));

    Peer::openModDetail(*world.window, ModReleases::kSlug, false);
    ModDetailDialog *card = Peer::detailDialog(*world.window);
    card->findChild<QPushButton *>("modCardAction")->click();
    // Removes the mod directly through the engine while the clicked action is still waiting. The
    // event loop doesn't run between the two lines, so the order is certain.
    QVERIFY(world.mods->remove(ModReleases::kSlug));
    runDueEvents();
    // No message and no progress bar: the waiting step noticed that the mod was gone and started
    // no second deletion.
    QVERIFY(world.messages.shown().isEmpty());
    QVERIFY(!world.mods->isInstalled(ModReleases::kSlug));
    QVERIFY(world.widget<QProgressBar>("modDownloadBar")->isHidden());
}

QTEST_MAIN(TestSelectedPanel)
#include "tst_selectedpanel.moc"
