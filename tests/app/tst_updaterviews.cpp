// The updater's reports in the main window's widgets: each log's paragraphs in its view, line
// for line what the updater's own document holds, in the change-log colours and never read as
// markup; the bar; the boxes; and views or a bar that are null or gone.

#include "app/updaterviews.h"
#include "tests/support/fakeupdateservice.h"
#include "tests/support/gamefolder.h"
#include "tests/support/updatertestpeer.h"
#include "ui/marineui.h"
#include "ui/translator.h"
#include "updater/filedownloader.h"
#include "updater/updater.h"
#include "updater/updateservice.h"

#include <QProgressBar>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

#include <memory>

using Peer = UpdaterTestPeer;
using Service = FakeUpdateService;
using MarineUi::ScriptedMessages;

namespace {
Updater::s_game_version version(int major, int minor, int path, int fix, const QString &date = QString())
{
    return Peer::version(major, minor, path, fix, date);
}

const QString kBehind = QStringLiteral("⚠️Текущая версия: ");
const QString kSeparatorLine = QStringLiteral("=====================");

// The updater, its views and the two text views as the main window sets them up: the
// installed game 1.0.0.5, the running launcher 1.5.5.1, Russian texts.
struct Screen
{
    Updater updater;
    UpdaterViews views {updater};
    QTextEdit game;
    QTextEdit launcher;

    explicit Screen(const QString &gameRoot)
        : updater(gameRoot)
    {
        views.setGameTextWidget(&game);
        views.setLaunchTextWidget(&launcher);
        updater.setCurVersionFix(version(1, 0, 0, 5, "01.02.2026"));
        updater.setCurVersionLaunch(version(1, 5, 5, 1, "11.10.2026"));
    }
    // Through the cache file, as at a start without a connection.
    bool load(bool isGame, const QByteArray &log) { return Peer::loadChangeLog(updater, isGame, log); }
    void render(bool isGame) { Peer::renderChangeLog(updater, isGame); }
};

// One paragraph as the player sees it.
struct Paragraph
{
    QString text;
    QString colour;
    bool bold = false;
    bool centred = false;

    bool operator==(const Paragraph &other) const
    {
        return text == other.text && colour == other.colour && bold == other.bold && centred == other.centred;
    }
};

QString describe(const QList<Paragraph> &paragraphs)
{
    QStringList lines;
    for (const Paragraph &paragraph : paragraphs)
        lines << QStringLiteral("%1 %2%3%4")
                     .arg(paragraph.text, paragraph.colour, paragraph.bold ? " bold" : "",
                          paragraph.centred ? " centred" : "");
    return lines.join('\n');
}

// The paragraphs with text, each in the one look all its characters share ("mixed" when they
// do not).
QList<Paragraph> paragraphsOf(const QTextEdit &view)
{
    QList<Paragraph> paragraphs;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        if (block.text().isEmpty())
            continue;
        QStringList colours;
        QList<bool> bold;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            colours << format.foreground().color().name();
            bold << (format.fontWeight() == QFont::Bold);
        }
        colours.removeDuplicates();
        paragraphs << Paragraph {block.text(), colours.size() == 1 ? colours.first() : "mixed",
                                 !bold.contains(false), block.blockFormat().alignment() == Qt::AlignHCenter};
    }
    return paragraphs;
}

Paragraph line(const QString &text, const QString &colour)
{
    return Paragraph {text, colour, false, false};
}

QStringList blocksOf(const QTextDocument *document)
{
    QStringList blocks;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        blocks.append(block.text());
    return blocks;
}
} // namespace

Q_DECLARE_METATYPE(QList<Paragraph>)

class TestUpdaterViews : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void logAsItsViewHoldsIt_data();
    void logAsItsViewHoldsIt();
    void clearedWithItsView();
    void nullViewKeepsThePrevious();
    void nullBarKeepsThePrevious();
    void barGoneFirst();
    void viewGoneDuringABox();
    void looks_data();
    void looks();
    void shownFromTheTop();
    void serviceTextsArePlain();
    void boxes_data();
    void boxes();
    void incompatibleVersionBox();
    void unsetWhenGone();

private:
    std::unique_ptr<TestGameFolder> game;
};

void TestUpdaterViews::init()
{
    qunsetenv("ZEL_TEST_UPDATER_URL");
    Updater::err_cnt = 0;
    game = std::make_unique<TestGameFolder>();
    QVERIFY(game->isValid());
}

void TestUpdaterViews::cleanup()
{
    game.reset();
}

void TestUpdaterViews::logAsItsViewHoldsIt_data()
{
    QTest::addColumn<QStringList>("paragraphs");

    QTest::newRow("none") << QStringList();
    QTest::newRow("plain lines") << QStringList {QStringLiteral("Загрузка..."),
                                                 QStringLiteral("Обновлено 3 файлов")};
    QTest::newRow("a version's line break") << QStringList {
        QStringLiteral("zelmora.ru\n"), QStringLiteral("Текущая версия: v1.2.3.4 (01.01.2026)\n")};
    QTest::newRow("empty first paragraphs") << QStringList {QString(), QString(), QStringLiteral("first")};
    QTest::newRow("empty after text") << QStringList {QStringLiteral("first"), QString(), QString()};
    QTest::newRow("every separator") << QStringList {QStringLiteral("a\r\nb\rc\nd"),
                                                     QStringLiteral("e") + QChar(QChar::ParagraphSeparator)
                                                         + QStringLiteral("f") + QChar(QChar::LineSeparator)
                                                         + QStringLiteral("g")};
    QTest::newRow("\\r\\n at the end") << QStringList {QStringLiteral("a\r\n"), QStringLiteral("\n\n")};
    QTest::newRow("markup stays text")
        << QStringList {QStringLiteral("<b>x</b><img src=\"y\">"), QStringLiteral("&amp;")};
}

// The game update's report is read from the updater's document, not from the view: the two
// must hold the same lines.
void TestUpdaterViews::logAsItsViewHoldsIt()
{
    QFETCH(QStringList, paragraphs);
    Updater updater(game->path());
    UpdaterViews views(updater);
    QTextEdit view;
    QVERIFY(views.setGameTextWidget(&view));
    for (const QString &paragraph : qAsConst(paragraphs))
        updater.report(Updater::Log::Game, paragraph);

    const ReportDocument &log = updater.logDocument(Updater::Log::Game);
    const QStringList blocks = blocksOf(view.document());
    QCOMPARE(log.linesFrom(0), blocks);
    QCOMPARE(log.lineCount(), view.document()->blockCount());
    QCOMPARE(log.isEmpty(), view.document()->isEmpty());
    QCOMPARE(log.linesFrom(1), blocks.mid(1));
    QCOMPARE(log.paragraphs().size(), paragraphs.size());
    for (int i = 0; i < paragraphs.size(); ++i)
        QCOMPARE(log.paragraphs().at(i).text, paragraphs.at(i));
    // The other log is not written to.
    QVERIFY(updater.logDocument(Updater::Log::Launcher).paragraphs().isEmpty());
}

void TestUpdaterViews::clearedWithItsView()
{
    Updater updater(game->path());
    UpdaterViews views(updater);
    QTextEdit gameView;
    QTextEdit launcherView;
    QVERIFY(views.setGameTextWidget(&gameView));
    QVERIFY(views.setLaunchTextWidget(&launcherView));
    updater.report(Updater::Log::Game, QStringLiteral("game\nline"));
    updater.report(Updater::Log::Launcher, QStringLiteral("launcher"));

    updater.clearLog(Updater::Log::Game);
    QVERIFY(gameView.document()->isEmpty());
    QCOMPARE(launcherView.toPlainText(), QStringLiteral("launcher"));

    updater.report(Updater::Log::Game, QStringLiteral("again"));
    QCOMPARE(blocksOf(gameView.document()), QStringList {QStringLiteral("again")});
}

// A view set once stays when null is handed over later: the failure lines still land in it.
void TestUpdaterViews::nullViewKeepsThePrevious()
{
    Service service;
    QVERIFY(service.listen());
    service.setFault(Service::GameChangeLog, Service::status(500));
    service.setFault(Service::LauncherChangeLog, Service::status(500));
    Updater updater(game->path());
    UpdaterViews views(updater);
    updater.setServerBases({service.baseUrl()});
    QTextEdit gameView;
    QTextEdit launcherView;
    QVERIFY(views.setGameTextWidget(&gameView));
    QVERIFY(views.setLaunchTextWidget(&launcherView));
    QVERIFY(!views.setGameTextWidget(nullptr));
    QVERIFY(!views.setLaunchTextWidget(nullptr));

    QVERIFY(Peer::awaitRequest(updater, 3, updater.requestUrls(3).first()));
    QVERIFY(Peer::awaitRequest(updater, 4, updater.requestUrls(4).first()));
    QCOMPARE(gameView.toPlainText(), QStringLiteral("Текущая версия: "));
    QCOMPARE(launcherView.toPlainText(), QStringLiteral("Текущая версия: "));
}

// The bar set once stays when null is handed over later: it shows the download's progress
// and the connection error, a maximum above the bar's old one included.
void TestUpdaterViews::nullBarKeepsThePrevious()
{
    Service service;
    QVERIFY(service.listen());
    service.setNumberBody(Service::GameLog, QByteArray(4000, '7'));
    service.setFault(Service::GameChangeLog, Service::status(500));
    Updater updater(game->path());
    UpdaterViews views(updater);
    updater.setServerBases({service.baseUrl()});
    QProgressBar bar;
    bar.setRange(0, 100);
    bar.setValue(0);
    QVERIFY(views.setGameProgressWidget(&bar));
    QVERIFY(!views.setGameProgressWidget(nullptr));

    QVERIFY(Peer::awaitRequest(updater, 1, updater.requestUrls(1).first()));
    QCOMPARE(bar.maximum(), 4000);
    QCOMPARE(bar.value(), 4000);

    QVERIFY(Peer::awaitRequest(updater, 3, updater.requestUrls(3).first()));
    QCOMPARE(bar.format(), QStringLiteral("Ошибка подключения"));
    QCOMPARE(bar.value(), 1);
    QCOMPARE(bar.maximum(), 1);
}

// A bar that goes away while the updater lives is forgotten, not written to, while a download
// still reports its progress.
void TestUpdaterViews::barGoneFirst()
{
    Service service;
    QVERIFY(service.listen());
    service.setNumberBody(Service::GameLog, QByteArray(4000, '7'));
    Updater updater(game->path());
    UpdaterViews views(updater);
    updater.setServerBases({service.baseUrl()});
    auto *gone = new QProgressBar;
    QVERIFY(views.setGameProgressWidget(gone));
    QVERIFY(views.showsProgress());
    delete gone;
    QVERIFY(!views.showsProgress());
    QProgressBar shown;
    shown.setRange(0, 100);
    shown.setValue(0);
    FileDownloader *downloader = Peer::downloader(updater);
    QVERIFY(downloader);
    QObject::connect(downloader, &FileDownloader::progressChanged, &shown, [&shown](int value, int maximum) {
        shown.setMaximum(maximum);
        shown.setValue(value);
    });

    QVERIFY(Peer::awaitRequest(updater, 1, updater.requestUrls(1).first()));
    QCOMPARE(shown.maximum(), 4000);
    QCOMPARE(shown.value(), 4000);
}

// The window may take a view with it while a box of the rendering is up: the rendering stops
// there and writes nowhere.
void TestUpdaterViews::viewGoneDuringABox()
{
    Screen screen(game->path());
    auto *view = new QTextEdit;
    screen.views.setGameTextWidget(view);
    QVERIFY(screen.load(true,
                        Service::document({FakeChangeLogEntry(12).version(1, 0, 2, 0).breakDown(),
                                           FakeChangeLogEntry(11).version(1, 0, 1, 0).text("одиннадцать")})));
    ScriptedMessages script;
    script.setInspector([&view](QMessageBox *) {
        delete view;
        view = nullptr;
    });
    script.click(QMessageBox::Ok);

    screen.render(true);

    QCOMPARE(script.shown().size(), 1);
    QVERIFY(!view);
    QVERIFY(!screen.views.showsLog(UpdaterLog::Game));
    // The rendering stopped at the box: the status line is in the log, no entry after it.
    const QStringList logged = screen.updater.logDocument(Updater::Log::Game).linesFrom(0);
    QVERIFY(logged.contains(kBehind + "v1.0.0.5 (01.02.2026)"));
    QVERIFY(!logged.contains("одиннадцать"));
    QVERIFY(!logged.contains(kSeparatorLine));
    QVERIFY(screen.launcher.toPlainText().isEmpty());
}

void TestUpdaterViews::looks_data()
{
    QTest::addColumn<bool>("isGame");
    QTest::addColumn<QList<Paragraph>>("expected");

    const QString title = "#e4c484";
    const QString text = "#eee9de";
    const Paragraph heading {"zelmora.ru", title, true, true};
    QTest::newRow("game") << true
                          << QList<Paragraph> {heading,
                                               line(kBehind + "v1.0.0.5 (01.02.2026)", text),
                                               line("1.0.1.0 Альфа", title),
                                               line("Нужна новая игра", "#e5a0a0"),
                                               line("десять", text),
                                               line("вторая строка", text),
                                               line(kSeparatorLine, text),
                                               line("1.0.0.9", title),
                                               line("Новая игра не нужна", "#a7d8ae"),
                                               line("девять", text),
                                               line(kSeparatorLine, text)};
    QTest::newRow("launcher") << false
                              << QList<Paragraph> {heading,
                                                   line(kBehind + "v1.5.5.1 (11.10.2026)", text),
                                                   line("1.0.1.0 Альфа", title),
                                                   line("десять", text),
                                                   line("вторая строка", text),
                                                   line(kSeparatorLine, text),
                                                   line("1.0.0.9", title),
                                                   line("девять", text),
                                                   line(kSeparatorLine, text)};
}

// The heading, the colours of each line, the separators, and the entries in numeric order of
// their keys (10 before 9), every text its own paragraph.
void TestUpdaterViews::looks()
{
    QFETCH(bool, isGame);
    QFETCH(QList<Paragraph>, expected);

    Screen screen(game->path());
    QVERIFY(screen.load(isGame,
                        Service::document({FakeChangeLogEntry(9).version(1, 0, 0, 9).text("девять"),
                                           FakeChangeLogEntry(10)
                                               .version(1, 0, 1, 0, "1.0.1.0 Альфа")
                                               .text("десять\nвторая строка")
                                               .textCn("十")
                                               .newGame()})));
    QTextEdit &view = isGame ? screen.game : screen.launcher;
    // Earlier lines of the view give way to the log.
    view.append("an earlier report line");

    screen.render(isGame);

    const QList<Paragraph> shown = paragraphsOf(view);
    QVERIFY2(shown == expected,
             qPrintable("shown:\n" + describe(shown) + "\nexpected:\n" + describe(expected)));
    // The heading and the separators end in a line break of their own.
    const QStringList lines = view.toPlainText().split('\n');
    QCOMPARE(lines.mid(0, 4), QStringList({"zelmora.ru", "", lines.at(2), ""}));
    QCOMPARE(lines.count(kSeparatorLine), 2);
    QCOMPARE(lines.at(lines.indexOf(kSeparatorLine) + 1), QString());
    QCOMPARE(lines.last(), QString());
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        // An empty paragraph is the line break that ends the one before it.
        if (!block.text().isEmpty() && block.text() != "zelmora.ru")
            QCOMPARE(block.blockFormat().alignment(), Qt::AlignLeft);
    }
}

// However long the log, the view shows its top when the rendering ends, and paints again.
void TestUpdaterViews::shownFromTheTop()
{
    QList<FakeChangeLogEntry> entries;
    for (int key = 1; key <= 30; ++key)
        entries << FakeChangeLogEntry(key).version(1, 0, 1, key).text("текст");
    Screen screen(game->path());
    for (QTextEdit *view : {&screen.game, &screen.launcher}) {
        view->resize(300, 150);
        view->show();
    }
    QVERIFY(screen.load(true, Service::document(entries)));
    QVERIFY(screen.load(false, Service::document(entries)));

    for (bool isGame : {true, false}) {
        screen.render(isGame);
        QTextEdit &view = isGame ? screen.game : screen.launcher;
        QVERIFY(view.updatesEnabled());
        QVERIFY(view.verticalScrollBar()->maximum() > 0);
        QCOMPARE(view.verticalScrollBar()->value(), 0);
        QCOMPARE(view.textCursor().position(), 0);
    }
}

// The service's texts are shown as written, never read as markup: no picture fetched, no link.
void TestUpdaterViews::serviceTextsArePlain()
{
    const QString picture = QStringLiteral("<img src=\"http://127.0.0.1:9/track.png\">");
    const QString link = QStringLiteral("<a href=\"http://127.0.0.1:9/\">сюда</a>");
    const QString bold = QStringLiteral("<b>1.0.0.6</b>");
    Screen screen(game->path());
    QVERIFY(screen.load(
        true,
        Service::document({FakeChangeLogEntry(2).version(1, 0, 0, 6, bold).text(picture).textEn(picture),
                           FakeChangeLogEntry(1).version(1, 0, 0, 5).text(link).textEn(link)})));

    screen.render(true);
    screen.updater.setCurrentLang(Translator::langEnglish);
    QTextEdit english;
    screen.views.setGameTextWidget(&english);
    screen.render(true);

    for (QTextEdit *view : {&screen.game, &english}) {
        const QStringList lines = view->toPlainText().split('\n');
        QVERIFY(lines.contains(bold));
        QVERIFY(lines.contains(picture));
        QVERIFY(lines.contains(link));
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                QVERIFY(!it.fragment().charFormat().isImageFormat());
                QVERIFY(!it.fragment().charFormat().isAnchor());
                QVERIFY(it.fragment().charFormat().fontWeight() != QFont::Bold
                        || block.text() == "zelmora.ru");
            }
        }
    }
}

void TestUpdaterViews::boxes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("title");

    QTest::newRow("information") << int(UpdaterOutput::Alert::Information) << int(QMessageBox::Information)
                                 << QStringLiteral("Системная ошибка");
    QTest::newRow("critical") << int(UpdaterOutput::Alert::Critical) << int(QMessageBox::Critical)
                              << QStringLiteral("Ошибка обновления");
    QTest::newRow("critical, no title")
        << int(UpdaterOutput::Alert::Critical) << int(QMessageBox::Critical) << QString();
}

// Every box of the updater is a plain box of its own, with its icon, its title and OK alone,
// and no parent, whatever window is up.
void TestUpdaterViews::boxes()
{
    QFETCH(int, kind);
    QFETCH(int, icon);
    QFETCH(QString, title);
    Updater updater(game->path());
    UpdaterViews views(updater);
    ScriptedMessages script;
    QList<QWidget *> parents;
    script.setInspector([&](QMessageBox *box) { parents << box->parentWidget(); });
    script.click(QMessageBox::Ok);

    views.alert(UpdaterOutput::Alert(kind), title, QStringLiteral("<b>текст</b>"));

    QCOMPARE(script.shown().size(), 1);
    const MarineUi::ShownMessage &box = script.shown().first();
    QCOMPARE(int(box.icon), icon);
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, QStringLiteral("<b>текст</b>"));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(box.answered);
    QCOMPARE(parents, QList<QWidget *>({nullptr}));
}

// The updater's own box, shown while a rendering runs: the incompatible game version.
void TestUpdaterViews::incompatibleVersionBox()
{
    Screen screen(game->path());
    QVERIFY(screen.load(true,
                        Service::document({FakeChangeLogEntry(11).version(1, 0, 1, 0).breakDown(),
                                           FakeChangeLogEntry(10).version(1, 0, 0, 5)})));
    ScriptedMessages script;
    script.click(QMessageBox::Ok);

    screen.render(true);

    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown().first().icon, QMessageBox::Critical);
    QCOMPARE(script.shown().first().title, QString());
    QVERIFY(script.shown().first().text.startsWith(
        QStringLiteral("Обнаружена новая версия игры, которая несовместима с текущей.")));
    // The rendering went on after the box.
    QVERIFY(screen.game.toPlainText().split('\n').contains(kSeparatorLine));
}

// Views that go before the updater take their reports with them: the updater reports into
// nothing afterwards, and a later rendering shows nothing anywhere.
void TestUpdaterViews::unsetWhenGone()
{
    Updater updater(game->path());
    QTextEdit view;
    {
        UpdaterViews views(updater);
        views.setGameTextWidget(&view);
        updater.report(Updater::Log::Game, QStringLiteral("shown"));
    }
    updater.report(Updater::Log::Game, QStringLiteral("after"));
    updater.refreshCLFix();

    QCOMPARE(view.toPlainText(), QStringLiteral("shown"));
    QCOMPARE(updater.logDocument(Updater::Log::Game).linesFrom(0),
             QStringList({QStringLiteral("shown"), QStringLiteral("after")}));
}

QTEST_MAIN(TestUpdaterViews)
#include "tst_updaterviews.moc"
