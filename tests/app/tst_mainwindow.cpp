/*
 * Drives the launcher's main window through Qt Test and checks both what a player sees and the
 * state behind it. A window test first prepares its fixture, meaning the game folder, settings,
 * environment or answers to message boxes, because world.start() builds the window from them.
 * After that it finds controls by object name and reads inner state through the test peers. Rows
 * filled in by a _data function reach the test of the same name through QFETCH. Network traffic
 * ends at local test servers, and whatever arrives through the event loop is awaited with
 * waitUntil or runDueEvents before it is compared.
 */
#include "app/mainwindow.h"
#include "mods/mods.h"
#include "modsui/modswindow.h"
#include "tests/support/eventwait.h"
#include "tests/support/httptestserver.h"
#include "tests/support/mainwindowfixture.h"
#include "tests/support/mainwindowtestpeer.h"
#include "tests/support/modstestpeer.h"
#include "tests/support/modswindowtestpeer.h"
#include "tests/support/textfit.h"
#include "ui/clickablelabel.h"

#include <QFrame>
#include <QGridLayout>
#include <QNetworkProxy>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextEdit>
#include <QtTest>

namespace {

using Peer = MainWindowTestPeer;

// startState looks for this path on the fixture's own server, while catalogUrl routes it on two
// servers of its own and builds their addresses from it, so route, address and request check
// cannot drift apart.
const QByteArray kCatalogPath = QByteArrayLiteral("/mods/api/catalog");

// Leaves out the file suffix: 3 gives ":/Assets/background/main_background_3". backgroundShown
// adds ".png" itself where it wants the exact file, and uses the bare path where the image loader
// has to find it.
QString backgroundPath(int number)
{
    return QStringLiteral(":/Assets/background/main_background_%1").arg(number);
}

// The picture number a window's central widget shows; 0 when its style sheet names none.
int shownBackground(const MainWindow &window)
{
    // A window without a central widget gives a null pointer here. The match then runs on an empty
    // string, finds nothing, and the result is 0, a number that no picture has.
    const QWidget *central = window.centralWidget();
    // The digits must run right up to the closing quote, so the style sheet has to name the
    // picture without its suffix: a path ending in "_3.png" would not match and would count as no
    // picture.
    const QRegularExpression picture(
        QStringLiteral("url\\(\":/Assets/background/main_background_(\\d+)\"\\)"));
    const QRegularExpressionMatch match = picture.match(central ? central->styleSheet() : QString());
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// Fills a change-log view with enough lines to scroll.
void fillView(QTextEdit *view, const QString &prefix)
{
    // The lines are joined and set in one call, which replaces whatever the view held. The callers
    // check that the scroll bar's maximum is above 0, so 300 lines have to be more than the view
    // can show at once.
    QStringList lines;
    for (int line = 0; line < 300; ++line)
        lines << QStringLiteral("%1 %2").arg(prefix).arg(line);
    view->setPlainText(lines.join(QLatin1Char('\n')));
}

} // namespace

// Qt Test calls the private slots in the order they are declared, with initTestCase before all
// others. A slot whose name ends in _data is no test of its own: it fills the table for the slot
// without that ending, which then runs once per row.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startState();
    void controlsAtTheirPlaces_data();
    void controlsAtTheirPlaces();
    void changeLogPanel();
    void interfaceTexts_data();
    void interfaceTexts();
    void languageSwitch();
    void noTextCutOff_data();
    void noTextCutOff();
    void catalogUrl_data();
    void catalogUrl();
    void versionDefines_data();
    void versionDefines();
    void missingVersionHeader_data();
    void missingVersionHeader();
    void leftoverCleanup();
    void changeLogTabsKeepScrollPositions();
    void pressFeedback_data();
    void pressFeedback();
    void backgroundNumbers_data();
    void backgroundNumbers();
    void backgroundShown();
};

// Runs once before the first test. Both settings belong to the application, so they hold for every
// window built later, and the font has to be in place before then because noTextCutOff measures
// text widths.
void TestMainWindow::initTestCase()
{
    // The close button really closes its window; the test run goes on.
    QApplication::setQuitOnLastWindowClosed(false);
    // The font the launcher gets from an X11 desktop, as the screenshot tool has it.
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
}

// What every handler starts from: the phase, the gate, the members and no box.
void TestMainWindow::startState()
{
    MainWindowFixture world;
    MainWindow &window = world.start();

    QCOMPARE(window.objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(window.windowTitle(), QStringLiteral("ZEL Launcher"));
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    // Equal minimum and maximum sizes make the window impossible to resize. The fixed rectangles
    // in controlsAtTheirPlaces and the 960 by 540 background pictures rely on exactly this size.
    QCOMPARE(window.minimumSize(), QSize(960, 540));
    QCOMPARE(window.maximumSize(), QSize(960, 540));
    QVERIFY(world.messages.shown().isEmpty());

    // checkUpdate has not been called here, so the gate is still shut and waits for both the
    // catalog and the change logs. languageSwitch calls it and then sees the gate open.
    QCOMPARE(Peer::phase(window), Peer::Phase::Starting);
    QVERIFY(!Peer::startupGate(window).isOpen());
    QVERIFY(Peer::startupGate(window).waitingForCatalog());
    QVERIFY(Peer::startupGate(window).waitingForChangeLogs());
    const AutomaticModUpdates &automatic = Peer::automaticUpdates(window);
    QVERIFY(!automatic.isCatalogReady());
    QVERIFY(!automatic.isAllowed());
    QVERIFY(automatic.queued().isEmpty());
    QVERIFY(automatic.attemptedRevisions().isEmpty());
    QVERIFY(automatic.running().isEmpty());
    QVERIFY(!Peer::startVariantShown(window));
    QCOMPARE(Peer::lastGlobalPos(window), QPoint(0, 0));
    // The starting value is the middle of the window: half of 960 by 540 is 480 by 270.
    QCOMPARE(Peer::lastLocalPos(window), QPoint(480, 270));
    QCOMPARE(Peer::modOnOffPath(window), QStringLiteral("Program/_mod_on_off.h"));
    // Only the scheme is compared, so a link may move to another address without a change here,
    // but not to plain http.
    for (const QString &link : {Peer::chatLink(window), Peer::socialLink(window), Peer::siteLink(window)})
        QCOMPARE(QUrl(link).scheme(), QStringLiteral("https"));

    // The engine is the window's child over the game folder; the library window comes later.
    Mods *mods = Peer::mods(window);
    QVERIFY(mods);
    // As a QObject child the engine is deleted together with the window, so no test may delete it
    // or use the pointer after the window is gone.
    QCOMPARE(mods->parent(), &window);
    QCOMPARE(mods->catalogUrl(), world.service.catalogUrl());
    QVERIFY(!Peer::modLibraryWindow(window));
    // Both requests of the start are on their way.
    QVERIFY(waitUntil([&] {
        // Requests leave and arrive through the event loop, so a check straight after start()
        // could come too early. The wait ends when both have been seen, in whichever order they
        // come.
        return !world.service.server.requestsTo("/mods/api/updates").isEmpty()
            && !world.service.server.requestsTo(kCatalogPath).isEmpty();
    }));

    // The CPU-features dialog waits, empty and hidden, as a window of its own.
    QDialog *cpuDialog = Peer::cpuDialog(window);
    QVERIFY(cpuDialog);
    QCOMPARE(cpuDialog->objectName(), QStringLiteral("cpuDialog"));
    // Without a parent the dialog is a top-level window, and Qt's parent-child ownership does not
    // delete it along with the main window.
    QVERIFY(!cpuDialog->parent());
    QVERIFY(!cpuDialog->isVisible());
    QCOMPARE(Peer::cpuLabel(window)->objectName(), QStringLiteral("cpuLabel"));
    QVERIFY(Peer::cpuLabel(window)->text().isEmpty());
    QCOMPARE(Peer::cpuLayout(window)->count(), 0);
}

void TestMainWindow::controlsAtTheirPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("language") << "languageButton" << QRect(9, 9, 42, 42) << true << true;
    QTest::newRow("close") << "closeButton" << QRect(925, 9, 26, 26) << true << true;
    QTest::newRow("settings") << "settingsButton" << QRect(9, 478, 52, 52) << true << true;
    QTest::newRow("mods") << "modsButton" << QRect(69, 478, 52, 52) << true << true;
    // The badge covers the top right corner of the mods button: it begins at x 106 and y 469,
    // while the button reaches from 69 to 120 across and starts at y 478. Once visible it would
    // catch clicks meant for the button, which is why changeLogPanel checks that the mouse passes
    // through it. Here it is hidden but not disabled.
    QTest::newRow("mods badge") << "modsBadge" << QRect(106, 469, 27, 23) << false << true;
    QTest::newRow("chat") << "chatLinkButton" << QRect(131, 483, 44, 44) << true << true;
    QTest::newRow("social") << "socialLinkButton" << QRect(182, 483, 44, 44) << true << true;
    QTest::newRow("site") << "siteLinkButton" << QRect(233, 483, 44, 44) << true << true;
    QTest::newRow("progress bar") << "updateProgressBar" << QRect(285, 478, 525, 53) << true << true;
    // Three buttons share this one rectangle, so no more than one of them may be visible at a
    // time. At the start that is the launch button, still disabled.
    QTest::newRow("start") << "startButton" << QRect(820, 478, 132, 53) << true << false;
    QTest::newRow("update variant") << "updateVariantButton" << QRect(820, 478, 132, 53) << false << false;
    QTest::newRow("update") << "updateButton" << QRect(820, 478, 132, 53) << false << false;
    QTest::newRow("change-log panel") << "changeLogPanel" << QRect(602, 47, 332, 420) << true << true;
}

// Every control is a child of the window at its fixed place, found by its name.
void TestMainWindow::controlsAtTheirPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(bool, visible);
    QFETCH(bool, enabled);

    MainWindowFixture world;
    MainWindow &window = world.start();
    // isVisible() is true for a child only while its window is shown as well, so without show()
    // each row that expects a visible control would fail.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto *control = window.findChild<QWidget *>(name);
    QVERIFY(control);
    // geometry() counts from the parent's corner. Only because the parent is the window itself can
    // the rectangles of the table be read as window coordinates.
    QCOMPARE(control->parentWidget(), &window);
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->isVisible(), visible);
    QCOMPARE(control->isEnabled(), enabled);
    // Controls of another class skip this check, and so do buttons that carry text, since their
    // pixmap is null. Pixmap and control must match in size because a smaller or larger picture
    // would not fill the button exactly.
    if (auto *button = qobject_cast<ClickableLabel *>(control)) {
        // The round ones wear a picture of exactly their size.
        if (!button->pixmap(Qt::ReturnByValue).isNull())
            QCOMPARE(button->pixmap(Qt::ReturnByValue).size(), geometry.size());
    }
}

// The window is never shown here, so what is checked is how the panel was built, not how it looks
// after a layout pass on screen.
void TestMainWindow::changeLogPanel()
{
    MainWindowFixture world;
    MainWindow &window = world.start();

    QCOMPARE(window.centralWidget(), window.findChild<QWidget *>(QStringLiteral("centralwidget")));
    QVERIFY(window.findChild<QGridLayout *>(QStringLiteral("gridLayout")));
    // The layout exists but manages no widget. An item added to it would be positioned by the
    // layout and no longer by a fixed rectangle.
    QCOMPARE(window.findChild<QGridLayout *>(QStringLiteral("gridLayout"))->count(), 0);

    auto *panel = world.widget<QFrame>("changeLogPanel");
    auto *tabs = world.widget<QTabBar>("changeLogTabs");
    auto *pages = world.widget<QStackedWidget>("changeLogPages");
    QVERIFY(panel && tabs && pages);
    QCOMPARE(tabs->parentWidget(), panel);
    QCOMPARE(pages->parentWidget(), panel);
    QCOMPARE(tabs->count(), 2);
    QVERIFY(tabs->expanding());
    QCOMPARE(pages->count(), 2);
    // Page 0 is the game's log and page 1 the launcher's, the same order as the tabs. Switching
    // works by index alone, so a swap in just one of the two would show the wrong log under a tab.
    QCOMPARE(pages->widget(0), Peer::gameChangeLogView(window));
    QCOMPARE(pages->widget(1), Peer::launcherChangeLogView(window));
    QCOMPARE(pages->currentIndex(), 0);
    // Both views carry the same object name, so a lookup by name could not tell them apart. Tests
    // that need a particular one ask the peer for it.
    QCOMPARE(panel->findChildren<QTextEdit *>(QStringLiteral("changeLogText")).size(), 2);
    for (QTextEdit *view : {Peer::gameChangeLogView(window), Peer::launcherChangeLogView(window)}) {
        QVERIFY(view->isReadOnly());
        // With undo off the document keeps no history of the text put into it, which would
        // otherwise cost memory for a long log that nobody can edit anyway.
        QVERIFY(!view->isUndoRedoEnabled());
        QCOMPARE(view->lineWrapMode(), QTextEdit::WidgetWidth);
        QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(view->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QCOMPARE(view->document()->documentMargin(), 10.0);
        QCOMPARE(view->font().pointSize(), 10);
    }

    // The busy bar runs endlessly under its label until the start-up gate opens.
    auto *bar = world.widget<QProgressBar>("updateProgressBar");
    auto *busy = world.widget<QLabel>("busyLabel");
    QVERIFY(bar && busy);
    // QProgressBar shows its busy animation only while minimum and maximum are both 0. With any
    // other range it would draw a share of progress instead.
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 0);
    QCOMPARE(busy->parentWidget(), bar);
    // The label is a child of the bar, so its geometry is compared with rect(), which starts at 0,
    // 0, and not with the bar's own place in the window. Covering the whole bar, it must let the
    // mouse through to it.
    QCOMPARE(busy->geometry(), bar->rect());
    QVERIFY(busy->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(world.widget<QLabel>("modsBadge")->testAttribute(Qt::WA_TransparentForMouseEvents));
}

void TestMainWindow::interfaceTexts_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("texts"); // start, update variant, update, tab 0, tab 1, busy
    QTest::addColumn<QStringList>("tooltips"); // language, settings, site
    QTest::addColumn<QString>("modsName");

    // interfaceTexts compares whole lists, so the order of the entries counts: a correct text in
    // the wrong position fails just like a wrong text.
    QTest::newRow("russian") << int(Translator::langRussian) << "ru"
                             << QStringList {"Запуск",       "Обновить...▲",     "Обновить",
                                             "Новости игры", "Новости лаунчера", "Инициализация…"}
                             << QStringList {"Язык: русский", "Настройки", "Сайт"} << "Моды";
    QTest::newRow("english") << int(Translator::langEnglish) << "en"
                             << QStringList {"Launch",    "Update...▲",    "Update",
                                             "Game news", "Launcher news", "Initializing…"}
                             << QStringList {"Language: English", "Settings", "Website"} << "Mods";
}

// The window starts in the language stored in the game's language file.
void TestMainWindow::interfaceTexts()
{
    QFETCH(int, language);
    QFETCH(QString, code);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, tooltips);
    QFETCH(QString, modsName);

    MainWindowFixture world(static_cast<Translator::availableLanguages>(language));
    MainWindow &window = world.start();

    const auto text = [&](const char *name) { return world.widget<QLabel>(name)->text(); };
    const auto tooltip = [&](const char *name) { return world.widget<QWidget>(name)->toolTip(); };
    auto *tabs = world.widget<QTabBar>("changeLogTabs");
    // The extra parentheses are needed because QCOMPARE is a macro: the preprocessor would take
    // the commas inside the braces for separators between macro arguments.
    QCOMPARE((QStringList {text("startButton"), text("updateVariantButton"), text("updateButton"),
                           tabs->tabText(0), tabs->tabText(1), text("busyLabel")}),
             texts);
    QCOMPARE((QStringList {tooltip("languageButton"), tooltip("settingsButton"), tooltip("siteLinkButton")}),
             tooltips);
    QCOMPARE(tooltip("chatLinkButton"), QStringLiteral("Discord"));
    QCOMPARE(tooltip("socialLinkButton"), QStringLiteral("VK"));
    QCOMPARE(world.widget<QWidget>("modsButton")->accessibleName(), modsName);
    // The window works with the translator's enum, the mod engine with a short code. The row
    // carries both, so a wrong mapping from one to the other shows up here.
    QCOMPARE(ModsTestPeer::language(*Peer::mods(window)), code);
    // The flag of the language, painted for the button's rest size.
    auto *languageButton = world.widget<ClickableLabel>("languageButton");
    // QPixmap has no comparison of its contents, so both sides are turned into images, whose
    // equality looks at the pixels.
    QCOMPARE(languageButton->pixmap(Qt::ReturnByValue).toImage(),
             MarineUi::languageIcon(language == Translator::langEnglish, QSize(42, 42)).toImage());
}

// A switch of the language re-labels the window, the engine and an open library window;
// what was translated once at the start stays.
void TestMainWindow::languageSwitch()
{
    MainWindowFixture world(Translator::langRussian);
    MainWindow &window = world.start();
    Mods *mods = Peer::mods(window);
    // The library window does not exist until showMods() is called, as startState checks. It has
    // to be open before the switch, or the test could not tell whether an open one follows the
    // language.
    window.showMods();
    ModsWindow *library = Peer::modLibraryWindow(window);
    QVERIFY(library);
    QCOMPARE(ModsWindowTestPeer::language(*library), QStringLiteral("ru"));

    // Each call moves on by one language: the first goes from Russian to English, and the second,
    // further down, comes back to Russian.
    Peer::translator(window).incrementCurrentLang();
    QCOMPARE(world.widget<QLabel>("startButton")->text(), QStringLiteral("Launch"));
    QCOMPARE(world.widget<QTabBar>("changeLogTabs")->tabText(1), QStringLiteral("Launcher news"));
    QCOMPARE(world.widget<QLabel>("busyLabel")->text(), QStringLiteral("Initializing…"));
    QCOMPARE(world.widget<QWidget>("languageButton")->toolTip(), QStringLiteral("Language: English"));
    QCOMPARE(ModsTestPeer::language(*mods), QStringLiteral("en"));
    QCOMPARE(ModsWindowTestPeer::language(*library), QStringLiteral("en"));
    QCOMPARE(Peer::fileErrorTitle(window), QStringLiteral("Ошибка файла"));

    // Once the start-up gate is open, the busy label keeps whatever it shows.
    window.checkUpdate();
    QVERIFY(waitUntil([&] { return Peer::startupGate(window).isOpen(); }));
    // The empty text is a marker. If the next switch still re-labelled the busy label, the Russian
    // "Инициализация…" would appear in it and the comparison below would fail.
    world.widget<QLabel>("busyLabel")->setText(QString());
    Peer::translator(window).incrementCurrentLang();
    QCOMPARE(world.widget<QLabel>("startButton")->text(), QStringLiteral("Запуск"));
    QCOMPARE(world.widget<QWidget>("siteLinkButton")->toolTip(), QStringLiteral("Сайт"));
    QCOMPARE(world.widget<QLabel>("busyLabel")->text(), QString());
    QCOMPARE(ModsTestPeer::language(*mods), QStringLiteral("ru"));
    QCOMPARE(ModsWindowTestPeer::language(*library), QStringLiteral("ru"));
}

void TestMainWindow::noTextCutOff_data()
{
    QTest::addColumn<int>("language");

    QTest::newRow("russian") << int(Translator::langRussian);
    QTest::newRow("english") << int(Translator::langEnglish);
}

// Every text fits its control, the launch and update buttons' too, whichever font the
// toolkit falls back to for theirs.
void TestMainWindow::noTextCutOff()
{
    QFETCH(int, language);

    MainWindowFixture world(static_cast<Translator::availableLanguages>(language));
    MainWindow &window = world.start();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QStringList launchButtons {"startButton", "updateVariantButton", "updateButton"};
    for (const QString &name : launchButtons) {
        auto *button = window.findChild<ClickableLabel *>(name);
        // One at a time: they share their place.
        for (const QString &other : launchButtons)
            window.findChild<QWidget *>(other)->setVisible(other == name);
        QVERIFY2(clippedTexts(&window).isEmpty(), qPrintable(clippedTexts(&window).join(QLatin1Char('\n'))));
        // The label's size hint leaves out the style sheet's border: the text's own width,
        // with the 2-pixel border and a little room on each side, must fit.
        const int needed = QFontMetrics(button->font()).horizontalAdvance(button->text()) + 2 * (2 + 4);
        QVERIFY2(needed <= button->width(),
                 qPrintable(QStringLiteral("%1: %2 of %3 pixels at %4 points")
                                .arg(button->text())
                                .arg(needed)
                                .arg(button->width())
                                .arg(button->font().pointSizeF())));
        QVERIFY(button->font().bold());
        // 12 points is an upper limit, not the expected size: a wide font may end up smaller, as
        // long as the text stays bold and passes the width check above.
        QVERIFY(button->font().pointSizeF() <= 12);
    }
}

void TestMainWindow::catalogUrl_data()
{
    QTest::addColumn<QString>("variable"); // "set", "empty" or "unset"
    QTest::addColumn<bool>("inSettings"); // launcher.ini names the other server
    QTest::addColumn<QString>("asked"); // "variable", "settings" or "default"

    // The six rows are the three states of the variable, each with and without a settings entry.
    // This first one proves the precedence, since both sources name a server and only the
    // variable's may be asked.
    QTest::newRow("variable set, settings too") << "set" << true << "variable";
    QTest::newRow("variable set, no settings") << "set" << false << "variable";
    QTest::newRow("variable empty, settings") << "empty" << true << "settings";
    QTest::newRow("variable empty, no settings") << "empty" << false << "default";
    QTest::newRow("variable unset, settings") << "unset" << true << "settings";
    QTest::newRow("variable unset, no settings") << "unset" << false << "default";
}

// The environment speaks over launcher.ini, an empty variable counts as none, and without
// either the engine asks the built-in mod service.
void TestMainWindow::catalogUrl()
{
    QFETCH(QString, variable);
    QFETCH(bool, inSettings);
    QFETCH(QString, asked);

    MainWindowFixture world;
    // Each source names a server of its own, so the server that receives the request tells which
    // source the engine followed.
    HttpTestServer fromVariable;
    HttpTestServer fromSettings;
    QVERIFY(fromVariable.listen());
    QVERIFY(fromSettings.listen());
    for (HttpTestServer *server : {&fromVariable, &fromSettings})
        server->route(kCatalogPath, HttpTestReply::ok("{}"));

    // The environment has to be ready before world.start(), where the engine gets its address. On
    // Unix an empty variable and an unset one are different states; on Windows setting an empty
    // value removes the variable, so there both kinds of row test the same thing.
    if (variable == QLatin1String("set"))
        qputenv(MainWindowFixture::kCatalogUrlVariable, fromVariable.url(kCatalogPath).toEncoded());
    else if (variable == QLatin1String("empty"))
        qputenv(MainWindowFixture::kCatalogUrlVariable, QByteArray());
    else
        qunsetenv(MainWindowFixture::kCatalogUrlVariable);
    if (inSettings)
        QVERIFY(
            world.game.writeFile(QStringLiteral("launcher.ini"),
                                 "[General]\r\nModsCatalogUrl=" + fromSettings.url(kCatalogPath).toEncoded()
                                     + "\r\nServerPriority=0\r\n"));

    // The built-in service is never reached from a test: every request goes to a proxy of
    // ours on 127.0.0.1, which answers nothing but records where the engine wanted to go.
    HttpTestServer proxy;
    QVERIFY(proxy.listen());
    // The proxy setting belongs to the whole application, and a failing QVERIFY returns from the
    // function at once. The guard resets the proxy on that way out too, so later tests do not send
    // their requests to a server that is gone.
    const auto restoreProxy = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });
    // Only the rows for the built-in address use the proxy. In the others it would swallow the
    // requests that the two local servers wait for.
    if (asked == QLatin1String("default"))
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));

    MainWindow &window = world.start();
    Mods *mods = Peer::mods(window);
    if (asked == QLatin1String("variable")) {
        QCOMPARE(mods->catalogUrl(), fromVariable.url(kCatalogPath));
        QVERIFY(waitUntil([&] { return !fromVariable.requestsTo(kCatalogPath).isEmpty(); }));
        // Compared only after the expected server has been asked, when the engine has already made
        // its choice. Checked earlier, a count of 0 would prove nothing.
        QCOMPARE(fromSettings.requestCount(), 0);
    } else if (asked == QLatin1String("settings")) {
        QCOMPARE(mods->catalogUrl(), fromSettings.url(kCatalogPath));
        QVERIFY(waitUntil([&] { return !fromSettings.requestsTo(kCatalogPath).isEmpty(); }));
        QCOMPARE(fromVariable.requestCount(), 0);
    } else {
        QCOMPARE(mods->catalogUrl(), Mods::defaultCatalogUrl());
        // For an https address the client first asks an HTTP proxy for a tunnel, with the method
        // CONNECT and "host:port" as its target. 443 is the standard https port, and the catalog's
        // path does not appear because it would only travel inside the tunnel.
        const QByteArray tunnel = Mods::defaultCatalogUrl().host().toUtf8() + ":443";
        QVERIFY(waitUntil([&] {
            const QList<HttpTestRequest> requests = proxy.requests();
            // One matching request is enough, as the proxy serves the whole application and may
            // record other requests as well.
            return std::any_of(requests.cbegin(), requests.cend(), [&](const HttpTestRequest &request) {
                return request.method == "CONNECT" && request.target == tunnel;
            });
        }));
        QCOMPARE(fromVariable.requestCount(), 0);
        QCOMPARE(fromSettings.requestCount(), 0);
    }
    // startState sees both requests of the start arrive at the fixture's server. Here another
    // address is in force in each row, so neither of them may come to it.
    QCOMPARE(world.service.server.requestCount(), 0);
}

void TestMainWindow::versionDefines_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("date");

    // With an unquoted value the blank in front of the date is kept, hence the leading space in
    // the expected text. The rows with tabs and with quotes expect the date without it.
    QTest::newRow("unquoted, blanks") << QByteArray("#define VERSION_MAJOR 1\r\n"
                                                    "#define VERSION_MINOR 0\r\n"
                                                    "#define VERSION_PATH 0\r\n"
                                                    "#define VERSION_FIX 5\r\n"
                                                    "#define VERSION_DATE 11.10.2026\r\n")
                                      << " 11.10.2026";
    QTest::newRow("unquoted, tabs") << QByteArray("#define\tVERSION_MAJOR\t1\n"
                                                  "#define\tVERSION_MINOR\t0\n"
                                                  "#define\tVERSION_PATH\t0\n"
                                                  "#define\tVERSION_FIX\t5\n"
                                                  "#define\tVERSION_DATE\t11.10.2026\n")
                                    << "11.10.2026";
    QTest::newRow("quoted, comments") << QByteArray("// the game's version\r\n"
                                                    "#define VERSION_MAJOR \"1\" // major\r\n"
                                                    "#define VERSION_MINOR \"0\"\r\n"
                                                    "#define VERSION_PATH\t\"0\"\r\n"
                                                    "#define VERSION_FIX \"5\" // fix\r\n"
                                                    "#define VERSION_DATE \"11.10.2026\" // date\r\n")
                                      << "11.10.2026";
}

// The defines reach the engine as one version, every quote removed.
void TestMainWindow::versionDefines()
{
    QFETCH(QByteArray, header);
    QFETCH(QString, date);

    MainWindowFixture world;
    QVERIFY(world.game.writeFile(QStringLiteral("Program/_mod_on_off.h"), header));
    MainWindow &window = world.start();

    QVERIFY(world.messages.shown().isEmpty());
    QCOMPARE(Peer::mods(window)->localGameVersion(), QStringLiteral("1.0.0.5"));
    for (const QString &value : {Peer::gameVersionMajor(window), Peer::gameVersionMinor(window),
                                 Peer::gameVersionPath(window), Peer::gameVersionFix(window)})
        QVERIFY2(!value.contains(QLatin1Char('"')), qPrintable(value));
    // A part of the version may still carry a blank as the date does, so it is trimmed before the
    // comparison. The engine's version above has to come out without any blanks.
    QCOMPARE(Peer::gameVersionFix(window).trimmed(), QStringLiteral("5"));
    QCOMPARE(Peer::gameVersionDate(window), date);
    // Compared byte for byte, line ends included: starting the window reads the header but must
    // not rewrite it.
    QCOMPARE(world.game.readFile(QStringLiteral("Program/_mod_on_off.h")), header);
}

void TestMainWindow::missingVersionHeader_data()
{
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    QTest::newRow("Program/") << "Program" << int(Translator::langRussian) << "Ошибка файла"
                              << "Невозможно открыть файл настроек";
    // Where the file system tells upper from lower case, this folder is not the one named in
    // "Program/_mod_on_off.h". The outcome must be the same as with the right folder lacking its
    // header.
    QTest::newRow("program/ in another case") << "program" << int(Translator::langRussian) << "Ошибка файла"
                                              << "Невозможно открыть файл настроек";
    QTest::newRow("Program/, English") << "Program" << int(Translator::langEnglish) << "File error"
                                       << "Cannot open settings file";
}

// One critical box in the start-up language, the window is built all the same, and the
// game gets no empty header that would hide the fault at the next start.
void TestMainWindow::missingVersionHeader()
{
    QFETCH(QString, programFolder);
    QFETCH(int, language);
    QFETCH(QString, title);
    QFETCH(QString, text);

    MainWindowFixture world(static_cast<Translator::availableLanguages>(language));
    // Removes the fixture's folder with everything in it. The folder made afterwards is empty, so
    // the header is missing although a program folder is there.
    QVERIFY(QDir(world.game.filePath(QStringLiteral("Program"))).removeRecursively());
    QVERIFY(world.game.makeDir(programFolder));
    // The answer has to be laid in beforehand: the box appears while world.start() is still
    // running, before the test gets control back.
    world.messages.click(QMessageBox::Ok);
    // Taken after all preparations and right before the start, so any difference found at the end
    // comes from the launcher itself.
    const auto before = world.game.snapshot();

    MainWindow &window = world.start();

    // Major, minor, path, fix and date all come from the one missing file, yet the player gets a
    // single box and not one per value.
    QCOMPARE(world.messages.shown().size(), 1);
    const MarineUi::ShownMessage &box = world.messages.shown().constFirst();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(box.answered);

    QVERIFY(world.widget<QLabel>("startButton"));
    QVERIFY(world.widget<QTabBar>("changeLogTabs"));
    // Every define reads empty: a version the engine cannot parse.
    QCOMPARE(Peer::mods(window)->localGameVersion(), QStringLiteral("..."));
    const auto after = world.game.snapshot();
    QVERIFY2(after == before, qPrintable(describeSnapshotDifference(before, after)));
}

// What an earlier self-update left behind goes; everything else stays.
void TestMainWindow::leftoverCleanup()
{
    MainWindowFixture world;
    const QStringList leftovers {QStringLiteral("old_launcher.exe"), QStringLiteral("launcher_old.exe"),
                                 QStringLiteral("launcher.exe.old")};
    // These mark the limits of the cleanup: an ".old" file that is not the launcher's, the
    // launcher itself, and a leftover's name in a subfolder. Their contents are compared later, so
    // replacing one would be noticed too.
    const QStringList kept {QStringLiteral("other.txt.old"), QStringLiteral("launcher.exe"),
                            QStringLiteral("Program/launcher.exe.old")};
    for (const QString &name : leftovers + kept)
        QVERIFY(world.game.writeFile(name, "bytes"));
    // The running executable's own ".old", beside it.
    const QString ownOld = QCoreApplication::applicationFilePath() + QStringLiteral(".old");
    // If the cleanup fails or the test stops early, this still removes the file, so nothing stays
    // behind next to the test program for the next run.
    const auto removeOwnOld = qScopeGuard([&] { QFile::remove(ownOld); });
    {
        // The file is closed at the end of this block, before the window starts. Windows would
        // normally refuse to delete a file that is still open.
        QFile file(ownOld);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    world.start();

    for (const QString &name : leftovers)
        QVERIFY2(!world.game.exists(name), qPrintable(name));
    QVERIFY(!QFileInfo::exists(ownOld));
    for (const QString &name : kept)
        QCOMPARE(world.game.readFile(name), QByteArray("bytes"));
    QVERIFY(QFileInfo::exists(QCoreApplication::applicationFilePath()));
}

// Switching the change-log tabs back and forth leaves each log where the player left it.
void TestMainWindow::changeLogTabsKeepScrollPositions()
{
    MainWindowFixture world;
    MainWindow &window = world.start();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTextEdit *game = Peer::gameChangeLogView(window);
    QTextEdit *launcher = Peer::launcherChangeLogView(window);
    fillView(game, QStringLiteral("game"));
    fillView(launcher, QStringLiteral("launcher"));
    auto *tabs = world.widget<QTabBar>("changeLogTabs");
    auto *pages = world.widget<QStackedWidget>("changeLogPages");
    // The scroll position comes back only when the events queued by a switch have run, so every
    // switch is followed by one such turn before a bar is compared.
    const auto turn = [] { runDueEvents(); };

    QScrollBar *gameBar = game->verticalScrollBar();
    QVERIFY(gameBar->maximum() > 0);
    // The two logs get different fractions so that a mix-up would show: with a maximum of 1000 the
    // game log stands at 400 and the launcher log at 700.
    const int gamePosition = gameBar->maximum() * 2 / 5;
    gameBar->setValue(gamePosition);

    tabs->setCurrentIndex(1);
    turn();
    QCOMPARE(pages->currentIndex(), 1);
    QScrollBar *launcherBar = launcher->verticalScrollBar();
    // The range is read only now, with page 1 in view and a turn of the loop behind it, because
    // the scroll range depends on the size at which the page is laid out.
    QVERIFY(launcherBar->maximum() > 0);
    const int launcherPosition = launcherBar->maximum() * 7 / 10;
    launcherBar->setValue(launcherPosition);

    // Several rounds, since a position that shifts a little with each switch adds up and becomes
    // visible.
    for (int round = 0; round < 3; ++round) {
        tabs->setCurrentIndex(0);
        turn();
        QCOMPARE(pages->currentIndex(), 0);
        QCOMPARE(gameBar->value(), gamePosition);
        tabs->setCurrentIndex(1);
        turn();
        QCOMPARE(pages->currentIndex(), 1);
        QCOMPARE(launcherBar->value(), launcherPosition);
    }

    // A page whose scroll bar moves as it comes into view (a layout pass over a reflowed
    // log) still shows the position it had once the switch has settled.
    const QMetaObject::Connection jump =
        connect(pages, &QStackedWidget::currentChanged, this,
                [&](int index) { (index == 0 ? gameBar : launcherBar)->setValue(0); });
    tabs->setCurrentIndex(0);
    // The 0 proves that the jump took place: currentChanged is delivered inside setCurrentIndex(),
    // before the queued restoring. Without this check the test would also pass if the bar had
    // never moved.
    QCOMPARE(gameBar->value(), 0);
    turn();
    QCOMPARE(gameBar->value(), gamePosition);
    tabs->setCurrentIndex(1);
    turn();
    QCOMPARE(launcherBar->value(), launcherPosition);
    // The slot would go on setting the bars to 0 at each page change, and it refers to local
    // variables of this test, so it must not outlive this part.
    disconnect(jump);

    // Indexes without a page change nothing.
    Peer::showChangeLogTab(window, 2);
    // With two pages, 2 is the first index past the end, and -1 is what QTabBar reports when no
    // tab is current.
    Peer::showChangeLogTab(window, -1);
    turn();
    QCOMPARE(pages->currentIndex(), 1);
    QCOMPARE(launcherBar->value(), launcherPosition);
}

void TestMainWindow::pressFeedback_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("moves");

    QTest::newRow("language") << "languageButton" << false;
    QTest::newRow("close") << "closeButton" << true;
    QTest::newRow("settings") << "settingsButton" << true;
    QTest::newRow("mods") << "modsButton" << true;
    QTest::newRow("chat") << "chatLinkButton" << true;
    QTest::newRow("social") << "socialLinkButton" << true;
    QTest::newRow("site") << "siteLinkButton" << true;
}

// Every round button jumps 5 pixels down and right for a moment when pressed, but the
// language flag stays where it is.
void TestMainWindow::pressFeedback()
{
    QFETCH(QString, name);
    QFETCH(bool, moves);

    MainWindowFixture world;
    MainWindow &window = world.start();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *button = window.findChild<ClickableLabel *>(name);
    QVERIFY(button);
    const QRect rest = button->geometry();

    QRect pressed;
    // The geometry is stored inside the lambda, right after the press. For the close button
    // applicationQuits() runs the lambda, and by the time it returns the button could already be
    // back in place.
    const auto press = [&] {
        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        pressed = button->geometry();
    };
    // The close button also closes the window, which quits the application.
    if (name == QLatin1String("closeButton"))
        QVERIFY(applicationQuits(press));
    else
        press();
    // Only the position changes, not the size: the close button goes from 925, 9 to 930, 14 and
    // stays 26 by 26.
    QCOMPARE(pressed, moves ? rest.translated(5, 5) : rest);
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // The button may need some turns of the event loop to get back, so its rest place is waited
    // for and not compared at once.
    QVERIFY(waitUntil([&] { return button->geometry() == rest; }));
}

void TestMainWindow::backgroundNumbers_data()
{
    QTest::addColumn<bool>("freshGeneratorEachStart");

    // The first row takes just the first number of 14000 generators seeded 0 to 13999, as separate
    // starts would; the second takes one long sequence. Fixed seeds make both repeatable, so a
    // pass or a failure is no matter of luck.
    QTest::newRow("one draw per start") << true;
    QTest::newRow("many draws of one generator") << false;
}

// Pictures 1 to 7 come equally often; the eighth never does.
void TestMainWindow::backgroundNumbers()
{
    QFETCH(bool, freshGeneratorEachStart);

    // Divisible by 7 and by 70: each picture is expected 14000 / 7 = 2000 times and must stay less
    // than 14000 / 70 = 200 away from that, so counts from 1801 to 2199 pass.
    constexpr int kDraws = 14000;
    // Nine places let a picture's number serve as the index directly; place 0 stays unused. In the
    // loop the range check comes before the count, so a number outside 1 to 7 ends the test before
    // it is used as an index.
    QVector<int> counts(9, 0);
    QRandomGenerator shared(20261011);
    for (int draw = 0; draw < kDraws; ++draw) {
        QRandomGenerator fresh(static_cast<quint32>(draw));
        const int number = MainWindow::backgroundNumber(freshGeneratorEachStart ? &fresh : &shared);
        QVERIFY2(number >= 1 && number <= 7, qPrintable(QString::number(number)));
        ++counts[number];
    }
    QCOMPARE(counts.at(8), 0);
    // 2000 expected each; a fair draw stays within 10 % (more than four standard deviations).
    for (int number = 1; number <= 7; ++number)
        QVERIFY2(qAbs(counts.at(number) - kDraws / 7) < kDraws / 70,
                 qPrintable(QStringLiteral("picture %1 drawn %2 times").arg(number).arg(counts.at(number))));
}

// The central widget shows the chosen picture, which the image loader finds without its
// suffix; all eight pictures are embedded.
void TestMainWindow::backgroundShown()
{
    MainWindowFixture world;
    MainWindow &window = world.start();

    for (int number = 1; number <= 8; ++number) {
        const QImage picture(backgroundPath(number) + QStringLiteral(".png"));
        QCOMPARE(picture.size(), QSize(960, 540));
        // When no file has exactly this name, Qt's image loader tries the suffixes of the formats
        // it knows. The style sheet depends on that, as it names the picture without ".png".
        QCOMPARE(QImage(backgroundPath(number)).size(), QSize(960, 540));
    }

    const int number = shownBackground(window);
    QVERIFY2(number >= 1 && number <= 7, qPrintable(window.centralWidget()->styleSheet()));
    QVERIFY(window.centralWidget()->styleSheet().contains(QLatin1String("background-position: center")));
    // Picture and screenshot may differ in pixel format, for instance in how they store
    // transparency. Bringing both to RGB32 makes equal colours give equal pixel values.
    const QImage expected = QImage(backgroundPath(number)).convertToFormat(QImage::Format_RGB32);
    // The grab holds the central widget and its children only. The controls are children of the
    // window, so they do not cover the picture: the point 950, 20 lies within the close button's
    // rectangle and still shows the background.
    const QImage shown = window.centralWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(960, 540));
    for (const QPoint &point : {QPoint(10, 300), QPoint(480, 100), QPoint(500, 400), QPoint(950, 20)})
        QCOMPARE(shown.pixel(point), expected.pixel(point));
}

// Supplies main() with the application object and runs the slots. Because the class with Q_OBJECT
// is defined in a .cpp file, the code that moc generates for it has to be included after the
// class.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
