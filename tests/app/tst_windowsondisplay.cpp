// The mod windows as the launcher opens them (the library from the main window's button, the
// card from the library) and the main window at rest, pictured from the screen: offscreen and,
// as a second CTest test, on a real X display at 1366x768 and a scale factor of 1.25, where the
// windows inherit what the main window hands down and must fit a small screen.

#include "app/mainwindow.h"
#include "modsui/moddetaildialog.h"
#include "modsui/modswindow.h"
#include "tests/support/eventwait.h"
#include "tests/support/mainwindowworld.h"
#include "tests/support/modswindowtestpeer.h"
#include "tests/support/pixels.h"
#include "ui/clickablelabel.h"
#include "ui/marineui.h"

#include <QAbstractAnimation>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QWindow>
#include <QtTest>

#include <cmath>

namespace {

const QString kSlug = QStringLiteral("heavy-frigates");

// A mod with two warnings in the panel: it needs a new game, and it was made for an older
// game than the installed 1.0.0.5.
void publishMod(MainWindowWorld &world)
{
    ModReleases::Release release = MainWindowWorld::modRelease(kSlug, QStringLiteral("Heavy frigates"), "2.0");
    release.entry.insert("game_version", "1.0.0.4");
    release.entry.insert("requires_new_game", true);
    release.entry.insert("author", "Admiralty");
    release.entry.insert("description", QStringLiteral("Frigates with heavier guns. ").repeated(20));
    world.service.publish(release, kSlug);
}

// WCAG's relative luminance and contrast ratio.
double luminance(QRgb color)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(color)) + 0.7152 * channel(qGreen(color)) + 0.0722 * channel(qBlue(color));
}

double contrast(QRgb first, QRgb second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    return (qMax(a, b) + 0.05) / (qMin(a, b) + 0.05);
}

// The colour most pixels of the area have: what a surface is painted with behind its texts.
QRgb commonest(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | kOpaque];
    }
    QRgb best = 0;
    int bestCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    }
    return best;
}

// The pixel of the area that stands out most from the background: the core of a glyph.
QRgb strongest(const QImage &image, const QRect &area, QRgb background)
{
    QRgb best = background;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = image.pixel(x, y) | kOpaque;
            if (contrast(pixel, background) > contrast(best, background))
                best = pixel;
        }
    }
    return best;
}

// The window as the screen shows it, in device pixels, and the factor from the window's
// coordinates to them.
QImage fromScreen(QWidget *window, qreal *ratio)
{
    QScreen *screen = window->windowHandle() ? window->windowHandle()->screen() : QGuiApplication::primaryScreen();
    QPixmap picture = screen->grabWindow(window->winId());
    if (picture.isNull())
        picture = window->grab();
    *ratio = picture.width() / qreal(window->width());
    return picture.toImage().convertToFormat(QImage::Format_RGB32);
}

QRect onPicture(QWidget *widget, QWidget *window, qreal ratio)
{
    const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return QRect(QPoint(qRound(area.left() * ratio), qRound(area.top() * ratio)),
                 QSize(qFloor(area.width() * ratio), qFloor(area.height() * ratio)));
}

// The main window on the screen with the catalog in, and the library its mods button opens;
// null when a step failed.
ModsWindow *openLibraryFromMainWindow(MainWindowWorld &world)
{
    MainWindow &window = world.startWithCatalog();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) || !world.openLibrary())
        return nullptr;
    return world.library();
}

bool selectRow(ModsWindow *library, const QString &slug)
{
    auto *table = library->findChild<QTableWidget *>(QStringLiteral("modsTable"));
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 1) && table->item(row, 1)->data(Qt::UserRole).toString() == slug) {
            table->selectRow(row);
            return true;
        }
    }
    return false;
}

// Counts the paints of every widget of one window.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *window)
        : window(window)
    {
        qApp->installEventFilter(this);
    }
    ~PaintCounter() override { qApp->removeEventFilter(this); }

    QStringList painted;
    QList<const QWidget *> widgets;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == window) {
            painted.append(QString::fromLatin1(watched->metaObject()->className()) + QLatin1Char(' ')
                           + watched->objectName());
            widgets.append(static_cast<QWidget *>(watched));
        }
        return false;
    }

private:
    QWidget *window;
};

} // namespace

class TestWindowsOnDisplay : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void libraryPanelIsDark();
    void actionButtonsInView_data();
    void actionButtonsInView();
    void windowsInsideTheScreen();
    void mainWindowRestsWhenIdle();
};

void TestWindowsOnDisplay::init()
{
    qInfo("platform %s, screen %dx%d available, scale %s", qPrintable(QGuiApplication::platformName()),
          QGuiApplication::primaryScreen()->availableGeometry().width(),
          QGuiApplication::primaryScreen()->availableGeometry().height(), qgetenv("QT_SCALE_FACTOR").constData());
}

// The side panel, its title and its scroll bar in the panel's dark colour, with the library a
// child of the main window as the mods button makes it.
void TestWindowsOnDisplay::libraryPanelIsDark()
{
    MainWindowWorld world;
    publishMod(world);
    ModsWindow *library = openLibraryFromMainWindow(world);
    QVERIFY(library);
    QCOMPARE(library->parentWidget(), world.window.get());
    // The smallest size: the panel's texts scroll, so its scroll bar shows.
    library->resize(library->minimumSize());
    QVERIFY(selectRow(library, kSlug));
    QVERIFY(QTest::qWaitForWindowExposed(library));
    auto *title = library->findChild<QLabel *>(QStringLiteral("modDetailTitle"));
    QVERIFY(waitUntil([title] { return title->text() == QStringLiteral("Heavy frigates"); }));
    auto *scroll = library->findChild<QScrollArea *>(QStringLiteral("modDetailsScroll"));
    QVERIFY(waitUntil([scroll] { return scroll->verticalScrollBar()->isVisible(); }));
    runDueEvents();

    qreal ratio = 1;
    const QImage picture = fromScreen(library, &ratio);
    keepForReview(picture, QStringLiteral("library-from-main-window-") + QGuiApplication::platformName());
    auto *panel = library->findChild<QWidget *>(QStringLiteral("modsDetails"));
    const QRgb panelColor = commonest(picture, onPicture(panel, library, ratio));
    QVERIFY2(near(panelColor, MarineUi::Palette::panel | kOpaque, 4), qPrintable(describe(panelColor)));

    const QRect titleArea = onPicture(title, library, ratio);
    const QRgb behindTitle = commonest(picture, titleArea);
    QVERIFY2(near(behindTitle, MarineUi::Palette::panel | kOpaque, 4), qPrintable(describe(behindTitle)));
    const double titleContrast = contrast(strongest(picture, titleArea, behindTitle), behindTitle);
    QVERIFY2(titleContrast >= 4.5, qPrintable(QString::number(titleContrast)));

    // The scroll bar's track is the look's, not the platform's light grey.
    QScrollBar *bar = scroll->verticalScrollBar();
    const QRgb track = commonest(picture, onPicture(bar, library, ratio));
    QVERIFY2(luminance(track) < 0.1, qPrintable(describe(track)));
}

// With two warnings, the selected mod's buttons are in view, not scrolled below the panel.
void TestWindowsOnDisplay::actionButtonsInView_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::newRow("1280x800") << QSize(1280, 800);
    QTest::newRow("1366x768") << QSize(1366, 768);
}

void TestWindowsOnDisplay::actionButtonsInView()
{
    QFETCH(QSize, screen);
    MainWindowWorld world(Translator::langEnglish);
    publishMod(world);
    MainWindow &window = world.startWithCatalog();
    QVERIFY(world.openLibrary());
    ModsWindow *library = world.library();
    // Less a taskbar of 40 pixels.
    library->resize(ModsWindow::windowSizeFor(screen - QSize(0, 40)));
    QVERIFY(selectRow(library, kSlug));
    auto *warning = library->findChild<QLabel *>(QStringLiteral("modDetailWarning"));
    QVERIFY(waitUntil([warning] { return warning->isVisible(); }));
    QCOMPARE(warning->text().count(QLatin1Char('\n')), 1);
    runDueEvents();

    auto *panel = library->findChild<QWidget *>(QStringLiteral("modsDetails"));
    for (const char *name : {"modActionButton", "modMoreButton", "siteButton"}) {
        auto *button = library->findChild<QPushButton *>(QLatin1String(name));
        QVERIFY2(button->isVisible(), name);
        QCOMPARE(button->visibleRegion().boundingRect(), button->rect());
        QVERIFY2(panel->rect().contains(QRect(button->mapTo(panel, QPoint(0, 0)), button->size())), name);
    }
    Q_UNUSED(window);
}

// The library and the card open inside the screen's free area, at their smallest where the
// screen is small.
void TestWindowsOnDisplay::windowsInsideTheScreen()
{
    MainWindowWorld world;
    publishMod(world);
    ModsWindow *library = openLibraryFromMainWindow(world);
    QVERIFY(library);
    QVERIFY(QTest::qWaitForWindowExposed(library));
    QVERIFY(selectRow(library, kSlug));
    library->openSelectedDetail();
    ModDetailDialog *card = ModsWindowTestPeer::detailDialog(*library);
    QVERIFY(card);
    QVERIFY(QTest::qWaitForWindowExposed(card));
    runDueEvents();

    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The offscreen platform makes up its frames after Qt has placed a window: there only the
    // sizes are checked, the places on the real display.
    const bool realFrames = QGuiApplication::platformName() != QLatin1String("offscreen");
    for (QWidget *shown : {static_cast<QWidget *>(library), static_cast<QWidget *>(card)}) {
        const QRect frame = shown->frameGeometry();
        const QString where = QStringLiteral("%1 at %2,%3 %4x%5 on %6x%7")
                                  .arg(shown->objectName())
                                  .arg(frame.x())
                                  .arg(frame.y())
                                  .arg(frame.width())
                                  .arg(frame.height())
                                  .arg(available.width())
                                  .arg(available.height());
        if (available.width() < shown->minimumWidth() || available.height() < shown->minimumHeight())
            QSKIP(qPrintable(QStringLiteral("the screen is smaller than the window's minimum: ") + where));
        QVERIFY2(shown->width() <= available.width() && shown->height() <= available.height(), qPrintable(where));
        if (realFrames)
            QVERIFY2(available.contains(frame), qPrintable(where));
    }
}

// Once the start-up gate has opened, with a game update offered, the main window repaints
// nothing and runs no animation until something happens, the library open or not.
void TestWindowsOnDisplay::mainWindowRestsWhenIdle()
{
    MainWindowWorld world;
    world.updates.setChangeLog(FakeUpdateService::GameLog,
                               {FakeChangeLogEntry(5).version(1, 0, 0, 5).date("01.01.2026").text("Игра 1.0.0.5"),
                                FakeChangeLogEntry(10)
                                    .version(1, 0, 0, 6)
                                    .date("06.01.2026")
                                    .text("Игра 1.0.0.6")
                                    .archiveName("fix10.zip")});
    MainWindow &window = world.startWithCatalog();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(MainWindowWorld::passStartUpCheck(window));
    QVERIFY(world.widget<QWidget>("updateVariantButton")->isVisible());
    auto *bar = world.widget<QProgressBar>("updateProgressBar");
    QCOMPARE(bar->maximum(), 100);
    // What the gate's opening changed is painted, and the busy animation's next step ends it.
    QTest::qWait(200);

    PaintCounter counter(&window);
    QTest::qWait(2000);
    QVERIFY2(counter.painted.isEmpty(), qPrintable(counter.painted.mid(0, 10).join(QStringLiteral(", "))));

    // With the library open beside it, only the caret of the library's focused search field
    // blinks; the main window still rests.
    QVERIFY(world.openLibrary());
    QTest::qWait(200);
    PaintCounter stillMain(&window);
    PaintCounter library(world.library());
    QTest::qWait(2000);
    QVERIFY2(stillMain.painted.isEmpty(), qPrintable(stillMain.painted.mid(0, 10).join(QStringLiteral(", "))));
    const QWidget *focused = world.library()->focusWidget();
    for (const QWidget *painted : library.widgets)
        QVERIFY2(painted == focused || painted->isAncestorOf(focused),
                 qPrintable(QString::fromLatin1(painted->metaObject()->className()) + QLatin1Char(' ')
                            + painted->objectName()));
    for (const QAbstractAnimation *animation : window.findChildren<QAbstractAnimation *>())
        QVERIFY2(animation->state() != QAbstractAnimation::Running, animation->metaObject()->className());
}

QTEST_MAIN(TestWindowsOnDisplay)
#include "tst_windowsondisplay.moc"
