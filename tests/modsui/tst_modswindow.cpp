#include "modsui/modswindow.h"

#include "modsui/plaintooltip.h"
#include "tests/support/modswindowfixture.h"
#include "tests/support/pixels.h"
#include "tests/support/textfit.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolTip>
#include <QtTest>

#include <limits>

using Peer = ModsWindowTestPeer;

namespace {

const QString kStoreError = QStringLiteral("Недоступна папка хранения модов");

QStringList headerTexts(const QTableWidget *table)
{
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column)
        texts.append(table->horizontalHeaderItem(column) ? table->horizontalHeaderItem(column)->text()
                                                         : QString());
    return texts;
}

QStringList tabTexts(const QTabBar *tabs)
{
    QStringList texts;
    for (int tab = 0; tab < tabs->count(); ++tab)
        texts.append(tabs->tabText(tab));
    return texts;
}

QJsonObject shipPack()
{
    return QJsonObject {{"name", "Ship pack"},       {"name_en", "Ship pack"}, {"name_ru", "Корабли"},
                        {"author", "Anna"},          {"version", "1.0"},       {"game_version", "1.5"},
                        {"date_added", "2026-01-02"}};
}

} // namespace

class TestModsWindow : public QObject
{
    Q_OBJECT

private slots:
    void windowSizeFor_data();
    void windowSizeFor();
    void offscreenWindow();
    void widgetTree();
    void tableConfiguration();
    void look();
    void setLanguage_data();
    void setLanguage();
    void noModsLoaded();
    void catalogStatusHandler_data();
    void catalogStatusHandler();
    void catalogStatusFromService();
    void storeErrorOutweighsCatalogStatus();
    void refreshEnabledByEveryStatus();
    void operationStatusShownAsText();
    void statusToolTipHoldsWholeText_data();
    void statusToolTipHoldsWholeText();
    void toolTipsShownAsText();
    void progressHandler_data();
    void progressHandler();
    void hidingKeepsEverything();
    void enterOnlyFilters_data();
    void enterOnlyFilters();
    void openingAsksOnce_data();
    void openingAsksOnce();
    void fitsAtScreenSizes_data();
    void fitsAtScreenSizes();
    void lockedOutWindowFollowsTakeover();
    void boxOverWindowStyled();
};

void TestModsWindow::windowSizeFor_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("size");

    QTest::newRow("800x600") << QSize(800, 600) << QSize(780, 560);
    QTest::newRow("1280x1000") << QSize(1280, 1000) << QSize(1240, 930);
    QTest::newRow("full HD") << QSize(1920, 1080) << QSize(1500, 930);
    QTest::newRow("just the largest") << QSize(1540, 970) << QSize(1500, 930);
    QTest::newRow("just below the largest") << QSize(1539, 969) << QSize(1499, 929);
    QTest::newRow("just the smallest") << QSize(820, 540) << QSize(780, 500);
    QTest::newRow("small screen") << QSize(640, 480) << QSize(780, 500);
    QTest::newRow("no area") << QSize(0, 0) << QSize(780, 500);
    QTest::newRow("tall and narrow") << QSize(600, 2000) << QSize(780, 930);
}

void TestModsWindow::windowSizeFor()
{
    QFETCH(QSize, available);
    QFETCH(QSize, size);
    QCOMPARE(ModsWindow::windowSizeFor(available), size);
}

// The offscreen screen offers 800x600, so the real window takes the smallest height step.
void TestModsWindow::offscreenWindow()
{
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(800, 600));
    ModsWindowFixture world;
    world.start();
    ModsWindow &window = *world.window;
    QCOMPARE(window.size(), QSize(780, 560));
    QCOMPARE(window.minimumSize(), QSize(780, 500));
    QCOMPARE(window.objectName(), QStringLiteral("modsWindow"));
    QVERIFY(!(window.windowFlags() & Qt::WindowContextHelpButtonHint));

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), QSize(780, 560));
}

void TestModsWindow::widgetTree()
{
    ModsWindowFixture world;
    world.start();
    ModsWindow &window = *world.window;

    const char *labels[] = {"modsTitle",      "modsWarning",      "modDetailTitle", "modDetailMeta",
                            "modDetailStats", "modDetailWarning", "modsStatus"};
    for (const char *name : labels)
        QVERIFY2(world.widget<QLabel>(name), name);
    const char *buttons[] = {"installFileButton", "acknowledgeModsButton", "refreshButton", "modMoreButton",
                             "modActionButton",   "modUpdateButton",       "siteButton"};
    for (const char *name : buttons)
        QVERIFY2(world.widget<QPushButton>(name), name);
    QVERIFY(world.widget<QTabBar>("modsTabs"));
    QVERIFY(world.widget<QTableWidget>("modsTable"));
    QVERIFY(world.widget<QFrame>("modsDetails"));
    QVERIFY(world.widget<QTextEdit>("modDetailDescription"));
    QVERIFY(world.widget<QProgressBar>("modDownloadBar"));
    QVERIFY(world.widget<QTextBrowser>("modsNews"));

    // The search field and the row count have no object name.
    QLineEdit *search = Peer::searchField(window);
    QVERIFY(search->objectName().isEmpty());
    QVERIFY(search->isClearButtonEnabled());
    QCOMPARE(search->minimumWidth(), 200);
    QVERIFY(Peer::countLabel(window)->objectName().isEmpty());

    // What is hidden or disabled until a mod is selected or news arrive.
    QVERIFY(world.widget<QPushButton>("acknowledgeModsButton")->isHidden());
    QVERIFY(world.widget<QLabel>("modsWarning")->isHidden());
    QVERIFY(world.widget<QLabel>("modDetailWarning")->isHidden());
    QVERIFY(world.widget<QProgressBar>("modDownloadBar")->isHidden());
    QVERIFY(world.widget<QPushButton>("modUpdateButton")->isHidden());
    QVERIFY(!world.widget<QPushButton>("modMoreButton")->isEnabled());
    QVERIFY(!world.widget<QPushButton>("modActionButton")->isEnabled());
    QVERIFY(!world.widget<QPushButton>("siteButton")->isEnabled());
    QVERIFY(world.widget<QPushButton>("refreshButton")->isEnabled());
    QCOMPARE(world.widget<QPushButton>("refreshButton")->minimumWidth(), 110);
    QVERIFY(world.widget<QLabel>("modsWarning")->wordWrap());
    QVERIFY(world.widget<QLabel>("modDetailWarning")->wordWrap());
    QVERIFY(!world.widget<QProgressBar>("modDownloadBar")->isTextVisible());
    QVERIFY(world.widget<QTextEdit>("modDetailDescription")->isReadOnly());
    QCOMPARE(world.widget<QFrame>("modsDetails")->minimumWidth(), 260);
    QCOMPARE(world.widget<QLabel>("modsStatus")->textFormat(), Qt::PlainText);

    QTabBar *tabs = world.widget<QTabBar>("modsTabs");
    QCOMPARE(tabs->count(), 3);
    QVERIFY(!tabs->expanding());
    QVERIFY(!tabs->drawBase());
    QCOMPARE(tabs->currentIndex(), 0);

    // Page 0 the table beside the panel, page 1 the News page, which opens no link itself.
    QStackedWidget *pages = Peer::pages(window);
    QCOMPARE(pages->count(), 2);
    QCOMPARE(pages->currentIndex(), 0);
    auto *splitter = qobject_cast<QSplitter *>(pages->widget(0));
    QVERIFY(splitter);
    QCOMPARE(splitter->widget(0), world.widget<QTableWidget>("modsTable"));
    QCOMPARE(splitter->widget(1), world.widget<QFrame>("modsDetails"));
    QCOMPARE(pages->widget(1), world.widget<QTextBrowser>("modsNews"));
    QVERIFY(!world.widget<QTextBrowser>("modsNews")->openLinks());
    QVERIFY(!world.widget<QTextBrowser>("modsNews")->openExternalLinks());

    // The members' start values.
    QCOMPARE(Peer::language(window), QStringLiteral("ru"));
    QVERIFY(Peer::lastDetailKey(window).isEmpty());
    QVERIFY(Peer::pendingSlug(window).isEmpty());
    QVERIFY(!Peer::pendingIsUpdate(window));
    QVERIFY(Peer::iconCache(window).isEmpty());
    QCOMPARE(Peer::sortColumn(window), -1);
    QCOMPARE(Peer::sortOrder(window), Qt::AscendingOrder);
    QVERIFY(!Peer::hasDetailDialog(window));
    QCOMPARE(Peer::network(window)->parent(), &window);

    // Top to bottom: title, toolbar, tabs, pages, footer; the panel to the right of the table.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto top = [&window](QWidget *widget) { return widget->mapTo(&window, QPoint(0, 0)).y(); };
    QVERIFY(top(world.widget<QLabel>("modsTitle")) < top(search));
    QVERIFY(top(search) < top(tabs));
    QVERIFY(top(tabs) < top(pages));
    QVERIFY(top(pages) + pages->height() <= top(world.widget<QLabel>("modsStatus")));
    QCOMPARE(top(world.widget<QLabel>("modsStatus")), top(Peer::countLabel(window)));
    QVERIFY(world.widget<QFrame>("modsDetails")->x() > world.widget<QTableWidget>("modsTable")->x());
    const int refreshTop = top(world.widget<QPushButton>("refreshButton"));
    QVERIFY(refreshTop >= top(search) - 5 && refreshTop <= top(search) + search->height());
    const int left = world.widget<QLabel>("modsTitle")->mapTo(&window, QPoint(0, 0)).x();
    QCOMPARE(left, 22);
    QCOMPARE(top(world.widget<QLabel>("modsTitle")), 20);
}

void TestModsWindow::tableConfiguration()
{
    ModsWindowFixture world;
    world.start();
    QTableWidget *table = world.widget<QTableWidget>("modsTable");

    QCOMPARE(table->columnCount(), 7);
    QCOMPARE(table->rowCount(), 0);
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(table->alternatingRowColors());
    QVERIFY(!table->showGrid());
    QVERIFY(!table->wordWrap());
    QVERIFY(!table->isSortingEnabled());
    QCOMPARE(table->iconSize(), QSize(52, 52));
    QVERIFY(table->verticalHeader()->isHidden());
    QCOMPARE(table->verticalHeader()->defaultSectionSize(), 68);
    QHeaderView *header = table->horizontalHeader();
    QVERIFY(header->sectionsClickable());
    QVERIFY(!header->isSortIndicatorShown());
    const int widths[] = {68, 170, 135, 75, 90, 170};
    for (int column = 0; column < 6; ++column) {
        QCOMPARE(header->sectionResizeMode(column), QHeaderView::Fixed);
        QCOMPARE(header->sectionSize(column), widths[column]);
    }
    QCOMPARE(header->sectionResizeMode(6), QHeaderView::Stretch);

    // The ink of the bold 9 pt labels fits their fixed columns inside the 7-pixel padding, in both
    // languages.
    QFont labelFont = header->font();
    labelFont.setPointSize(9);
    labelFont.setBold(true);
    const QFontMetrics metrics(labelFont);
    for (const QString &language : {QStringLiteral("ru"), QStringLiteral("en")}) {
        world.window->setLanguage(language);
        for (int column = 0; column < 6; ++column) {
            const QString label = table->horizontalHeaderItem(column)->text();
            QVERIFY2(metrics.boundingRect(label).width() + 2 * 7 <= header->sectionSize(column),
                     qPrintable(label));
        }
    }

    // The palette of the table and its viewport, the same in every colour group.
    for (QWidget *widget : {static_cast<QWidget *>(table), table->viewport()}) {
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            const QPalette palette = widget->palette();
            QCOMPARE(palette.color(group, QPalette::Base), QColor(0x1a303a));
            QCOMPARE(palette.color(group, QPalette::AlternateBase), QColor(0x203a44));
            QCOMPARE(palette.color(group, QPalette::Text), QColor(0xeaf8f6));
            QCOMPARE(palette.color(group, QPalette::Highlight), QColor(0x336a76));
            QCOMPARE(palette.color(group, QPalette::HighlightedText), QColor(Qt::white));
        }
    }
    QVERIFY(table->viewport()->autoFillBackground());
    world.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(world.window.get()));
    QVERIFY(table->viewport()->autoFillBackground());
}

// What a player sees of the look: each surface in its colour of the palette.
void TestModsWindow::look()
{
    ModsWindowFixture world;
    world.start();
    ModsWindow &window = *world.window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    keepForReview(shot, QStringLiteral("mods-window-ru"));

    const auto at = [&window](QWidget *widget, QPoint point) { return widget->mapTo(&window, point); };
    const auto expect = [&shot](QPoint point, QRgb color, const char *what) {
        QVERIFY2(near(shot.pixel(point), kOpaque | color),
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(what), describe(shot.pixel(point)))));
    };
    expect(QPoint(5, 5), 0x14242d, "window");
    QFrame *panel = world.widget<QFrame>("modsDetails");
    expect(at(panel, QPoint(5, panel->height() / 2)), 0x1b323d, "panel");
    expect(at(panel, QPoint(0, panel->height() / 2)), 0x567982, "panel border");
    QTableWidget *table = world.widget<QTableWidget>("modsTable");
    expect(at(table->viewport(), QPoint(20, table->viewport()->height() - 20)), 0x1a303a, "empty table");
    QHeaderView *header = table->horizontalHeader();
    expect(at(header, QPoint(3, 3)), 0x284d59, "column header");
    expect(at(header, QPoint(3, header->height() - 1)), 0x74b8bb, "column header rule");
    QPushButton *refresh = world.widget<QPushButton>("refreshButton");
    expect(at(refresh, QPoint(4, refresh->height() / 2)), 0x25434e, "button");
    QTextEdit *description = world.widget<QTextEdit>("modDetailDescription");
    // Near its top: in a small window the panel's texts scroll, and its lower part is below.
    expect(at(description, QPoint(description->width() / 2, 20)), 0x162c36, "description");
    QTabBar *tabs = world.widget<QTabBar>("modsTabs");
    expect(at(tabs, tabs->tabRect(0).center() + QPoint(0, tabs->tabRect(0).height() / 2 - 3)), 0x326775,
           "selected tab");
    expect(at(tabs, tabs->tabRect(1).center() + QPoint(0, tabs->tabRect(1).height() / 2 - 3)), 0x213e49,
           "tab");

    // The six labels' text colours, palette and sheet alike.
    const QList<QPair<QLabel *, QRgb>> labels = {{world.widget<QLabel>("modsTitle"), 0xa9eae6},
                                                 {world.widget<QLabel>("modDetailTitle"), 0xeafaf8},
                                                 {world.widget<QLabel>("modDetailMeta"), 0xb4d0d1},
                                                 {world.widget<QLabel>("modDetailStats"), 0xa9eae6},
                                                 {Peer::countLabel(window), 0xe7f4f3},
                                                 {world.widget<QLabel>("modsStatus"), 0xb4d0d1}};
    for (const auto &label : labels) {
        QCOMPARE(label.first->palette().color(QPalette::Inactive, QPalette::WindowText),
                 QColor(label.second));
        QVERIFY(label.first->styleSheet().contains(QColor(label.second).name()));
    }
    QCOMPARE(world.widget<QLabel>("modsTitle")->font().pointSize(), 21);
    QVERIFY(world.widget<QLabel>("modsTitle")->font().bold());
    QCOMPARE(world.widget<QLabel>("modsStatus")->font().pointSize(), 10);
    QCOMPARE(refresh->font().pointSize(), 10);
    QVERIFY(refresh->font().bold());

    window.setLanguage(QStringLiteral("en"));
    keepForReview(window.grab().toImage(), QStringLiteral("mods-window-en"));
}

void TestModsWindow::setLanguage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("english");

    QTest::newRow("en") << "en" << true;
    QTest::newRow("ru") << "ru" << false;
    QTest::newRow("de") << "de" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("EN in capitals") << "EN" << false;
}

void TestModsWindow::setLanguage()
{
    QFETCH(QString, code);
    QFETCH(bool, english);

    ModsWindowFixture world;
    world.service.catalog.insert("ship-pack", shipPack());
    world.cacheCatalog();
    world.start();
    ModsWindow &window = *world.window;
    // From the other language, so that every text must change.
    window.setLanguage(english ? QStringLiteral("ru") : QStringLiteral("en"));
    window.setLanguage(code);

    const auto pick = [english](const char *inEnglish, const char *russian) {
        return QString::fromUtf8(english ? inEnglish : russian);
    };
    QCOMPARE(Peer::language(window), english ? QStringLiteral("en") : QStringLiteral("ru"));
    QCOMPARE(window.windowTitle(), pick("Mods · ZEL Launcher", "Моды · ZEL Launcher"));
    QCOMPARE(world.widget<QLabel>("modsTitle")->text(), pick("Mod library", "Каталог модов"));
    QCOMPARE(Peer::searchField(window)->placeholderText(),
             pick("Search by name, author or description", "Поиск по названию, автору и описанию"));
    QCOMPARE(world.widget<QPushButton>("refreshButton")->text(), pick("Refresh", "Обновить"));
    QCOMPARE(world.widget<QPushButton>("installFileButton")->text(),
             pick("Install mod from file", "Установить мод из файла"));
    QCOMPARE(world.widget<QPushButton>("acknowledgeModsButton")->text(), pick("Mark as seen", "Просмотрено"));
    QCOMPARE(world.widget<QPushButton>("modUpdateButton")->text(), pick("Update mod", "Обновить мод"));
    QCOMPARE(world.widget<QPushButton>("modMoreButton")->text(), pick("Details…", "Подробнее…"));
    QCOMPARE(world.widget<QPushButton>("siteButton")->text(), pick("View on website", "Открыть на сайте"));
    QCOMPARE(tabTexts(world.widget<QTabBar>("modsTabs")),
             QStringList({pick("All mods", "Все моды"), pick("Installed (0)", "Установленные (0)"),
                          pick("News", "Новости")}));
    QCOMPARE(headerTexts(world.widget<QTableWidget>("modsTable")),
             QStringList({pick("Icon", "Иконка"), pick("Mod", "Мод"), pick("Author", "Автор"),
                          pick("Version", "Версия"), pick("Rating", "Оценка"), pick("Status", "Статус"),
                          pick("Description", "Описание")}));
    // The engine names mods in the same language.
    QCOMPARE(world.mods->displayName("ship-pack"), pick("Ship pack", "Корабли"));
}

// The service down and nothing installed: the table stays empty and says so.
void TestModsWindow::noModsLoaded()
{
    ModsWindowFixture world;
    world.service.server.stopListening();
    world.start();
    ModsWindow &window = *world.window;
    QTableWidget *table = world.widget<QTableWidget>("modsTable");
    QCOMPARE(Peer::countLabel(window)->text(), QStringLiteral("Моды не загружены"));
    QCOMPARE(table->rowCount(), 0);

    window.reload();
    QVERIFY(world.waitForCatalogStatuses(1));
    QVERIFY2(world.catalogStatuses.at(0).startsWith(QStringLiteral("Каталог модов недоступен: ")),
             qPrintable(world.catalogStatuses.at(0)));
    QCOMPARE(world.widget<QLabel>("modsStatus")->text(), world.catalogStatuses.at(0));
    QCOMPARE(table->rowCount(), 0);
    QCOMPARE(Peer::countLabel(window)->text(), QStringLiteral("Моды не загружены"));

    window.setLanguage(QStringLiteral("en"));
    QCOMPARE(Peer::countLabel(window)->text(), QStringLiteral("No mods loaded"));
    QCOMPARE(table->rowCount(), 0);
}

void TestModsWindow::catalogStatusHandler_data()
{
    QTest::addColumn<bool>("storeBroken");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    const QString offline = QStringLiteral("Сервер недоступен — показан сохранённый каталог");
    const QString markup = QStringLiteral("Каталог модов недоступен: <img src=\"/etc/passwd\"><b>x</b>");
    QTest::newRow("empty message") << false << QString() << QString();
    QTest::newRow("message") << false << offline << offline;
    QTest::newRow("markup as it stands") << false << markup << markup;
    QTest::newRow("broken store, message") << true << offline << kStoreError;
    QTest::newRow("broken store, empty message") << true << QString() << kStoreError;
}

void TestModsWindow::catalogStatusHandler()
{
    QFETCH(bool, storeBroken);
    QFETCH(QString, message);
    QFETCH(QString, shown);

    ModsWindowFixture world;
    if (storeBroken) {
        QVERIFY(world.game.makeDir(QStringLiteral("elsewhere")));
        QVERIFY(world.game.makeSymlink(world.game.filePath(QStringLiteral("elsewhere")),
                                       QStringLiteral(".zel-mods")));
    }
    world.start();
    ModsWindow &window = *world.window;
    QLabel *status = world.widget<QLabel>("modsStatus");
    QPushButton *refresh = world.widget<QPushButton>("refreshButton");
    status->setText(QStringLiteral("earlier"));
    status->setToolTip(QStringLiteral("earlier"));
    refresh->setEnabled(false);
    Peer::lastDetailKey(window) = QStringLiteral("ship-pack\x1fru");

    emit world.mods->catalogStatus(message);

    QCOMPARE(status->text(), shown);
    QCOMPARE(status->toolTip(), shown);
    QVERIFY(refresh->isEnabled());
    QVERIFY(Peer::lastDetailKey(window).isEmpty());
}

// The round trip: a current catalog empties the line, a failure over a cached catalog is
// shown as the engine words it.
void TestModsWindow::catalogStatusFromService()
{
    ModsWindowFixture world;
    world.service.catalog.insert("ship-pack", shipPack());
    world.cacheCatalog();
    world.start();
    ModsWindow &window = *world.window;
    QLabel *status = world.widget<QLabel>("modsStatus");
    QPushButton *refresh = world.widget<QPushButton>("refreshButton");

    window.reload();
    QCOMPARE(status->text(), QStringLiteral("Проверка каталога…"));
    QVERIFY(!refresh->isEnabled());
    QVERIFY(world.waitForCatalogStatuses(1));
    QCOMPARE(world.catalogStatuses.at(0), QString());
    QCOMPARE(status->text(), QString());
    QCOMPARE(status->toolTip(), QString());
    QVERIFY(refresh->isEnabled());
    QCOMPARE(world.service.server.requestsTo("/mods/api/updates").size(), 1);

    world.service.server.stopListening();
    window.setLanguage(QStringLiteral("en"));
    QTest::mouseClick(refresh, Qt::LeftButton);
    QCOMPARE(status->text(), QStringLiteral("Checking catalog…"));
    QVERIFY(!refresh->isEnabled());
    QVERIFY(world.waitForCatalogStatuses(2));
    QCOMPARE(status->text(), QStringLiteral("Сервер недоступен — показан сохранённый каталог"));
    QCOMPARE(status->toolTip(), status->text());
    QVERIFY(refresh->isEnabled());
}

// A storage root that is a link: the state error from the start, and after every catalog
// answer whatever it said.
void TestModsWindow::storeErrorOutweighsCatalogStatus()
{
    ModsWindowFixture world;
    QVERIFY(world.game.makeDir(QStringLiteral("elsewhere")));
    QVERIFY(world.game.makeSymlink(world.game.filePath(QStringLiteral("elsewhere")),
                                   QStringLiteral(".zel-mods")));
    world.start();
    QVERIFY(!world.mods->isStateValid());
    QLabel *status = world.widget<QLabel>("modsStatus");
    QCOMPARE(status->text(), kStoreError);

    world.window->reload();
    QVERIFY(world.waitForCatalogStatuses(1));
    QCOMPARE(world.catalogStatuses.at(0), QString());
    QCOMPARE(status->text(), kStoreError);
    QCOMPARE(status->toolTip(), kStoreError);
    QVERIFY(world.widget<QPushButton>("refreshButton")->isEnabled());
}

// A second click while the catalog request runs starts none; its one answer enables the
// button again, and so does every later answer.
void TestModsWindow::refreshEnabledByEveryStatus()
{
    ModsWindowFixture world;
    world.service.catalog.insert("ship-pack", shipPack());
    world.start();
    QPushButton *refresh = world.widget<QPushButton>("refreshButton");

    world.window->reload();
    world.window->reload();
    QVERIFY(!refresh->isEnabled());
    QVERIFY(world.waitForCatalogStatuses(1));
    QVERIFY(refresh->isEnabled());
    // The panel's detail request for the mod may still run; no second catalog request does.
    QVERIFY(waitForEngineIdle(*world.mods));
    QCOMPARE(world.service.server.requestsTo("/mods/api/catalog").size(), 1);
    QCOMPARE(world.catalogStatuses.size(), 1);

    for (int round = 2; round <= 3; ++round) {
        world.window->reload();
        QVERIFY(!refresh->isEnabled());
        QVERIFY(world.waitForCatalogStatuses(round));
        QVERIFY(refresh->isEnabled());
    }
}

void TestModsWindow::operationStatusShownAsText()
{
    ModsWindowFixture world;
    world.start();
    QLabel *status = world.widget<QLabel>("modsStatus");
    const QString message = QStringLiteral("Не удалось записать <b>Program/a.txt</b>");
    emit world.mods->operationStatus(message);
    QCOMPARE(status->text(), message);
    QCOMPARE(status->textFormat(), Qt::PlainText);
}

void TestModsWindow::statusToolTipHoldsWholeText_data()
{
    QTest::addColumn<QString>("writer");
    QTest::newRow("operation status") << "operationStatus";
    QTest::newRow("operation succeeded") << "success";
    QTest::newRow("operation failed") << "failure";
    QTest::newRow("catalog status") << "catalogStatus";
    QTest::newRow("catalog check started") << "reload";
}

// The line is cut at the window's edge; whatever wrote it, its tooltip holds the whole text.
void TestModsWindow::statusToolTipHoldsWholeText()
{
    QFETCH(QString, writer);

    ModsWindowFixture world;
    world.start();
    ModsWindow &window = *world.window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLabel *status = world.widget<QLabel>("modsStatus");
    status->setToolTip(QStringLiteral("earlier"));
    const QString result = QStringLiteral("«Тяжёлые фрегаты» обновлён до версии 2.0: ")
        + QStringLiteral("файлы проверены, слияние строк выполнено, резервные копии сохранены. ").repeated(4);

    if (writer == QLatin1String("operationStatus"))
        emit world.mods->operationStatus(result);
    else if (writer == QLatin1String("success"))
        emit world.mods->operationFinished(QStringLiteral("heavy-frigates"), true, result);
    else if (writer == QLatin1String("failure"))
        emit world.mods->operationFinished(QStringLiteral("heavy-frigates"), false, result);
    else if (writer == QLatin1String("catalogStatus"))
        emit world.mods->catalogStatus(result);
    else
        window.reload();

    const QString shown = writer == QLatin1String("reload") ? QStringLiteral("Проверка каталога…") : result;
    QCOMPARE(status->text(), shown);
    QCOMPARE(status->toolTip(), shown);
    if (shown == result) {
        QCoreApplication::sendPostedEvents();
        QVERIFY2(status->width() < status->sizeHint().width(), "the line is not cut: the test shows nothing");
    }
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), status->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(status, &help);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), PlainToolTip::shownText(shown));
    QToolTip::hideText();
}

// Service and engine text in the status line's tooltip and in the table's cells is never
// read as markup.
void TestModsWindow::toolTipsShownAsText()
{
    ModsWindowFixture world;
    world.start();
    ModsWindow &window = *world.window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString message = QStringLiteral("Каталог модов недоступен: <img src=\"/etc/hostname\">");
    emit world.mods->catalogStatus(message);

    QLabel *status = world.widget<QLabel>("modsStatus");
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), status->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(status, &help);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), PlainToolTip::shownText(message));
    QToolTip::hideText();

    QTableWidget *table = world.widget<QTableWidget>("modsTable");
    QVERIFY(dynamic_cast<PlainToolTipDelegate *>(table->itemDelegate()));
}

void TestModsWindow::progressHandler_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");

    const int largest = std::numeric_limits<int>::max();
    // Rows that leave the bar at its earlier 0…100, value 42.
    QTest::newRow("size unknown") << qint64(5000) << qint64(-1) << 100 << 42;
    QTest::newRow("total 0") << qint64(0) << qint64(0) << 100 << 42;
    QTest::newRow("total past the int range") << qint64(5000) << qint64(largest) + 1 << 100 << 42;
    QTest::newRow("total far past the int range") << qint64(1) << (qint64(1) << 40) << 100 << 42;
    QTest::newRow("one byte") << qint64(1) << qint64(1) << 1 << 1;
    QTest::newRow("first byte") << qint64(0) << qint64(5000) << 5000 << 0;
    QTest::newRow("halfway") << qint64(2500) << qint64(5000) << 5000 << 2500;
    QTest::newRow("received above total") << qint64(7000) << qint64(5000) << 5000 << 5000;
    QTest::newRow("largest total") << qint64(largest) - 1 << qint64(largest) << largest << largest - 1;
}

void TestModsWindow::progressHandler()
{
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(int, maximum);
    QFETCH(int, value);

    ModsWindowFixture world;
    world.start();
    QProgressBar *bar = world.widget<QProgressBar>("modDownloadBar");
    bar->setRange(0, 100);
    bar->setValue(42);

    emit world.mods->downloadProgress(received, total);

    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), maximum);
    QCOMPARE(bar->value(), value);
    QVERIFY(bar->isHidden()); // showing the bar is the mod actions' business
}

// Closing only hides: language, tab, members and the window itself survive until the next
// showing.
void TestModsWindow::hidingKeepsEverything()
{
    ModsWindowFixture world;
    world.start();
    ModsWindow &window = *world.window;
    QPointer<ModsWindow> alive(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.setLanguage(QStringLiteral("en"));
    QTabBar *tabs = world.widget<QTabBar>("modsTabs");
    tabs->setCurrentIndex(1);
    // The search runs the panel, which empties the key while no mod is selected.
    Peer::searchField(window)->setText(QStringLiteral("ship"));
    Peer::lastDetailKey(window) = QStringLiteral("key");
    Peer::pendingSlug(window) = QStringLiteral("ship-pack");
    Peer::pendingIsUpdate(window) = true;
    Peer::iconCache(window).insert(QStringLiteral("icon.png"), QPixmap(52, 52));
    Peer::sortColumn(window) = 3;
    Peer::sortOrder(window) = Qt::DescendingOrder;

    QVERIFY(window.close());
    QVERIFY(alive);
    QVERIFY(window.isHidden());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(alive);
    QVERIFY(window.isHidden());
    window.show();

    QCOMPARE(Peer::language(window), QStringLiteral("en"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Mods · ZEL Launcher"));
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(Peer::lastDetailKey(window), QStringLiteral("key"));
    QCOMPARE(Peer::pendingSlug(window), QStringLiteral("ship-pack"));
    QVERIFY(Peer::pendingIsUpdate(window));
    QVERIFY(Peer::iconCache(window).contains(QStringLiteral("icon.png")));
    QCOMPARE(Peer::sortColumn(window), 3);
    QCOMPARE(Peer::sortOrder(window), Qt::DescendingOrder);
    QCOMPARE(Peer::searchField(window)->text(), QStringLiteral("ship"));
}

void TestModsWindow::enterOnlyFilters_data()
{
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("key");

    QTest::newRow("search field, Return") << "search" << int(Qt::Key_Return);
    QTest::newRow("search field, keypad Enter") << "search" << int(Qt::Key_Enter);
    QTest::newRow("table") << "modsTable" << int(Qt::Key_Return);
    QTest::newRow("tab bar") << "modsTabs" << int(Qt::Key_Return);
}

// Enter presses no button of the window: no question about a file, an installation or a
// deletion comes up, and the search only filters.
void TestModsWindow::enterOnlyFilters()
{
    QFETCH(QString, focused);
    QFETCH(int, key);

    ModsWindowFixture world;
    world.service.catalog.insert("ship-pack", shipPack());
    QJsonObject other = shipPack();
    other.insert("name", "Sails");
    other.insert("name_ru", "Паруса");
    other.insert("author", "Boris");
    world.service.catalog.insert("sails", other);
    world.cacheCatalog();
    world.recordInstalled({{"sails", WindowEntries::installedMod()}});
    world.start();
    ModsWindow &window = *world.window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QLineEdit *search = Peer::searchField(window);
    QWidget *target = focused == QLatin1String("search") ? search : window.findChild<QWidget *>(focused);
    QVERIFY(target);
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);
    if (target == search)
        QTest::keyClicks(search, QStringLiteral("ann"));
    QTest::keyClick(target, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);

    QVERIFY2(world.messages.shown().isEmpty(), qPrintable(world.messages.shown().value(0).title));
    QVERIFY(window.isVisible());
    QVERIFY(!world.mods->isBusy());
    QVERIFY(world.mods->isInstalled("sails"));
    if (target == search)
        QCOMPARE(Peer::countLabel(window)->text(), QStringLiteral("Модов: 1"));
    for (const QPushButton *button : window.findChildren<QPushButton *>())
        QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->objectName()));
}

void TestModsWindow::openingAsksOnce_data()
{
    QTest::addColumn<bool>("cached");
    QTest::addColumn<bool>("detailChangesStatus");

    QTest::newRow("catalog cached by an earlier run") << true << false;
    QTest::newRow("first start, nothing cached") << false << false;
    QTest::newRow("detail moves the game status") << true << true;
}

// The window opened as the launcher opens it, closed and opened again: the selected mod's
// detail is asked for once for its selection, and each icon once in the window's life.
void TestModsWindow::openingAsksOnce()
{
    QFETCH(bool, cached);
    QFETCH(bool, detailChangesStatus);

    ModsWindowFixture world;
    QJsonObject pack = shipPack();
    pack.insert("icon", "pack.png");
    pack.insert("game_status", "current");
    world.service.catalog.insert("ship-pack", pack);
    QJsonObject sails = shipPack();
    sails.insert("date_added", "2025-01-01");
    sails.insert("icon", "sails.png");
    world.service.catalog.insert("sails", sails);
    world.service.details.insert("ship-pack",
                                 QJsonObject {{"description", "Подробно"},
                                              {"game_status", detailChangesStatus ? "outdated" : "current"}});
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(picture.save(&buffer, "PNG"));
    for (const char *icon : {"/mods/images/pack.png", "/mods/images/sails.png"})
        world.service.server.route(icon, HttpTestReply::ok(png, "image/png"));
    if (cached)
        world.cacheCatalog();
    world.start();
    ModsWindow &window = *world.window;
    const auto settled = [&] {
        return waitUntil([&] {
            return world.mods->findChildren<ServiceRequest *>().isEmpty()
                && window.findChildren<ServiceRequest *>().isEmpty();
        });
    };
    const auto openAsLauncher = [&] {
        window.setLanguage(QStringLiteral("ru"));
        window.show();
        world.mods->refreshUpdates();
        window.reload();
    };
    const auto requests = [&](const char *path) { return world.service.server.requestsTo(path).size(); };

    openAsLauncher();
    QVERIFY(world.waitForCatalogStatuses(1));
    QVERIFY(settled());
    QCOMPARE(Peer::selectedSlug(window), QStringLiteral("ship-pack"));
    QCOMPARE(requests("/mods/api/detail/ship-pack"), 1);
    QCOMPARE(requests("/mods/api/detail/sails"), 0);
    QCOMPARE(requests("/mods/images/pack.png"), 1);
    QCOMPARE(requests("/mods/images/sails.png"), 1);

    window.close();
    openAsLauncher();
    QVERIFY(world.waitForCatalogStatuses(2));
    QVERIFY(settled());
    QCOMPARE(requests("/mods/api/detail/ship-pack"), 1);
    QCOMPARE(requests("/mods/images/pack.png"), 1);
    QCOMPARE(requests("/mods/images/sails.png"), 1);

    // Another mod selected, then the first again: one request for each selection.
    QTableWidget *table = world.widget<QTableWidget>("modsTable");
    table->selectRow(1);
    QCOMPARE(Peer::selectedSlug(window), QStringLiteral("sails"));
    table->selectRow(0);
    QVERIFY(settled());
    QCOMPARE(requests("/mods/api/detail/sails"), 1);
    QCOMPARE(requests("/mods/api/detail/ship-pack"), 2);
}

void TestModsWindow::fitsAtScreenSizes_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("name");

    const QList<QPair<const char *, QSize>> sizes = {
        {"780x500, the smallest", QSize(780, 500)},
        {"780x560, an 800x600 screen", ModsWindow::windowSizeFor(QSize(800, 600))},
        {"984x520, a 1024x600 screen", ModsWindow::windowSizeFor(QSize(1024, 560))},
        {"1326x688, a 1366x768 screen", ModsWindow::windowSizeFor(QSize(1366, 728))},
    };
    for (const auto &size : sizes) {
        for (const char *language : {"ru", "en"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(size.first), QLatin1String(language))))
                << size.second << language << "Тяжёлые фрегаты";
        }
    }
    QTest::newRow("780x560, a name without blanks")
        << QSize(780, 560) << "en" << "Realistic_Ship_Textures_And_Sails_HD_Remaster_Pack_v2";
}

// At every size the window may take, in both languages, with a mod whose two warnings make
// the side panel tall: no label or button is below the height its text needs, the panel's
// texts scroll over their whole content, never sideways, and its buttons stay in view.
void TestModsWindow::fitsAtScreenSizes()
{
    QFETCH(QSize, size);
    QFETCH(QString, language);
    QFETCH(QString, name);

    ModsWindowFixture world;
    QJsonObject frigates {{"name", name},
                          {"author", "Капитан Джек Воробей"},
                          {"version", "2.0.1"},
                          {"game_version", "1.5"},
                          {"game_status", "current"},
                          {"current_game_version", "1.5"},
                          {"requires_new_game", true},
                          {"date_added", "2026-02-01T10:00:00Z"},
                          {"date_edited", "2026-02-03T10:00:00Z"},
                          {"rating_count", 128},
                          {"rating_average", 4.6},
                          {"review_count", 31},
                          {"downloads", 10532},
                          {"description", QStringLiteral("Новые фрегаты с тяжёлыми пушками. ").repeated(12)}};
    world.service.catalog.insert("heavy-frigates", frigates);
    world.service.catalog.insert("ship-pack", shipPack());
    world.cacheCatalog();
    world.recordUnread({"heavy-frigates"}, {});
    world.start();
    world.mods->setLocalGameVersion(QStringLiteral("1.5"));
    ModsWindow &window = *world.window;
    window.setLanguage(language);
    window.resize(size);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), size);
    QCOMPARE(Peer::selectedSlug(window), QStringLiteral("heavy-frigates"));
    auto *warning = world.widget<QLabel>("modDetailWarning");
    QCOMPARE(warning->text().count(QLatin1Char('\n')), 1);
    QVERIFY(world.widget<QPushButton>("acknowledgeModsButton")->isVisible());
    QVERIFY(world.widget<QLabel>("modsWarning")->isVisible());
    QCoreApplication::sendPostedEvents();

    const QStringList clipped = clippedTexts(&window);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));

    auto *scroll = window.findChild<QScrollArea *>(QStringLiteral("modDetailsScroll"));
    QVERIFY(scroll);
    QWidget *content = scroll->widget();
    QCOMPARE(content->width(), scroll->viewport()->width());
    QVERIFY(content->height() >= content->layout()->totalHeightForWidth(content->width()));
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    // Every button of the panel is in view below the texts, whatever they scroll.
    auto *panel = world.widget<QWidget>("modsDetails");
    for (const char *name : {"modMoreButton", "modActionButton", "siteButton"}) {
        auto *button = world.widget<QPushButton>(name);
        QVERIFY2(!scroll->isAncestorOf(button), name);
        QCOMPARE(button->visibleRegion().boundingRect(), button->rect());
        QVERIFY2(panel->rect().contains(QRect(button->mapTo(panel, QPoint(0, 0)), button->size())), name);
    }
    keepForReview(window.grab().toImage(),
                  QStringLiteral("mods-window-%1x%2-%3").arg(size.width()).arg(size.height()).arg(language)
                      + (name.contains(QLatin1Char('_')) ? QStringLiteral("-long-name") : QString()));
}

// A second launcher's window while the first holds the mod store: it shows the mods the first
// has installed, offers no action, and comes alive once the first has gone.
void TestModsWindow::lockedOutWindowFollowsTakeover()
{
    ModsWindowFixture world;
    world.service.catalog.insert("ship-pack", shipPack());
    world.cacheCatalog();
    world.recordInstalled({{"ship-pack", WindowEntries::installedMod()}, {"local_1", WindowEntries::localMod()}});
    auto holder = std::make_unique<Mods>(world.catalogUrl, world.game.path());
    QVERIFY(holder->isStateValid());
    world.start();
    ModsWindow &window = *world.window;
    const QString inUse = QStringLiteral("Папка модов используется другим окном лаунчера");
    QVERIFY(!world.mods->isStateValid());
    QTabBar *tabs = world.widget<QTabBar>("modsTabs");
    QLabel *status = world.widget<QLabel>("modsStatus");
    QPushButton *installFile = world.widget<QPushButton>("installFileButton");

    QCOMPARE(tabs->tabText(1), QStringLiteral("Установленные (2)"));
    tabs->setCurrentIndex(1);
    QCOMPARE(Peer::countLabel(window)->text(), QStringLiteral("Установлено: 2"));
    QCOMPARE(status->text(), inUse);
    QCOMPARE(status->toolTip(), inUse);
    QVERIFY(!installFile->isEnabled());
    QVERIFY(!world.widget<QPushButton>("modActionButton")->isEnabled());
    // Worded again in the other language, the error still gives way at the takeover.
    window.setLanguage(QStringLiteral("en"));
    QVERIFY2(status->text() != inUse && !status->text().isEmpty(), qPrintable(status->text()));

    holder.reset();
    QVERIFY(waitUntil([&] { return world.mods->isStateValid(); }, 30000));
    QCOMPARE(status->text(), QString());
    QCOMPARE(status->toolTip(), QString());
    QVERIFY(installFile->isEnabled());
    QVERIFY(world.widget<QPushButton>("modActionButton")->isEnabled());
    QCOMPARE(tabs->tabText(1), QStringLiteral("Installed (2)"));
}

// The window's button rules reach the buttons of a box over it (the result of a deletion, a
// question before an installation); the box's own rules win.
void TestModsWindow::boxOverWindowStyled()
{
    ModsWindowFixture world;
    world.start();
    ModsWindow &window = *world.window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList fills;
    world.messages.setInspector([&fills](QMessageBox *box) {
        const QImage shot = box->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        for (QAbstractButton *button : box->buttons())
            fills.append(describe(shot.pixel(button->mapTo(box, QPoint(4, button->height() / 2)))));
    });
    world.messages.click(QMessageBox::No);
    MarineUi::message(&window, QStringLiteral("Установка мода"), QStringLiteral("Установить этот мод?"),
                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    QCOMPARE(fills, QStringList({describe(kOpaque | 0x25424d), describe(kOpaque | 0x25424d)}));
}

QTEST_MAIN(TestModsWindow)
#include "tst_modswindow.moc"
