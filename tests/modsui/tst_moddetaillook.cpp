/*
 * Runs the mod card against demo services and checks it by widget text and geometry. The demo
 * content is built once. For each data row, init() makes a new game folder, services, Mods, window
 * and card, and cleanup() takes them down in reverse. A test sets the stage first (a card size or
 * two installs), then calls showMod(), which has to succeed before review() grabs the card or any
 * position is read.
 */
#include "modsui/moddetaildialog.h"

#include "mods/mods.h"
#include "modsui/modswindow.h"
#include "tests/support/eventwait.h"
#include "tests/support/modswindowfixture.h"
#include "tests/support/pixels.h"
#include "tests/support/textfit.h"
#include "tools/democontent.h"
#include "tools/demoservices.h"
#include "tools/samplegame.h"
#include "ui/marineui.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <memory>

// The mod card over the demo's content, as a player first meets it: the texts fit their
// places in both languages, and with ZEL_LOOK_PNG_DIR set the renders are kept for a person
// to look at (the visible card, and its whole page).
class TestModDetailLook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void newGameMod_data();
    void newGameMod();
    void mergedMod_data();
    void mergedMod();

private:
    // Shows the mod, waits for its detail document and lays the card out.
    bool showMod(const QString &slug, const QString &language);
    // Hands two renders to keepForReview(): the card as shown under the given name, and the full
    // page under that name with "-page" added.
    void review(const QString &name);

    // Shared by every row; init() only hands it to the new services.
    DemoContent content;
    std::unique_ptr<QTemporaryDir> temporary;
    std::unique_ptr<DemoServices> services;
    std::unique_ptr<Mods> mods;
    std::unique_ptr<ModsWindow> window;
    // Not deleted here: it belongs to the window it was created with.
    ModDetailDialog *card = nullptr;
};

void TestModDetailLook::initTestCase()
{
    QString error;
    QVERIFY2(content.build(&error), qPrintable(error));
}

void TestModDetailLook::init()
{
    temporary = std::make_unique<QTemporaryDir>();
    QVERIFY(temporary->isValid());
    const QString game = temporary->filePath(QStringLiteral("game"));
    QString error;
    QVERIFY2(SampleGame::create(game, &error), qPrintable(error));
    services = std::make_unique<DemoServices>();
    services->setContent(content);
    QVERIFY2(services->start(0, &error), qPrintable(error));

    mods = std::make_unique<Mods>(services->catalogUrl(), game);
    mods->setLocalGameVersion(SampleGame::kVersion);
    // Both spies have to exist before refreshCatalog(), since a spy counts only what is emitted
    // after its construction.
    QSignalSpy status(mods.get(), &Mods::catalogStatus);
    QSignalSpy changed(mods.get(), &Mods::catalogChanged);
    mods->refreshCatalog();
    // One change for the catalog, one for the statistics.
    QVERIFY(waitUntil([&] { return status.count() == 1 && changed.count() == 2; }, 20000));
    // Comparing the status text, not just testing it, puts the reported text into the failure
    // output.
    QCOMPARE(status.at(0).at(0).toString(), QString());
    window = std::make_unique<ModsWindow>(mods.get());
    QVERIFY(waitForEngineIdle(*mods));
    card = new ModDetailDialog(mods.get(), window.get());
}

void TestModDetailLook::cleanup()
{
    // Users go before what they use: the window holds a pointer to mods, and mods works with the
    // services' address and the game folder. The card pointer is cleared first because it would
    // dangle once the window is gone.
    card = nullptr;
    window.reset();
    mods.reset();
    services.reset();
    temporary.reset();
}

bool TestModDetailLook::showMod(const QString &slug, const QString &language)
{
    // A new spy on each call starts from zero, so a detailReady from earlier cannot end the wait.
    QSignalSpy ready(mods.get(), &Mods::detailReady);
    mods->setLanguage(language);
    card->showMod(slug, language);
    if (!waitUntil([&] { return ready.count() == 1; }, 20000))
        return false;
    // Visibility checks, grabs and geometry need the card to be really on screen, not just asked
    // to show.
    return QTest::qWaitForWindowExposed(card);
}

void TestModDetailLook::review(const QString &name)
{
    keepForReview(card->grab().toImage(), name);
    // The whole page, on the card's background, for what lies below the fold.
    QWidget *page = card->findChild<QScrollArea *>(QStringLiteral("modCardScroll"))->widget();
    // A new QImage has undefined pixels, and DrawChildren alone leaves out the page's own
    // background, so the fill below is what shows between the child widgets.
    QImage whole(page->size(), QImage::Format_RGB32);
    whole.fill(QColor(MarineUi::Palette::background));
    page->render(&whole, QPoint(), QRegion(), QWidget::DrawChildren);
    keepForReview(whole, name + QStringLiteral("-page"));
}

void TestModDetailLook::newGameMod_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("notice");

    const QString russian = QStringLiteral("Большая кампания");
    const QString russianNotice = QStringLiteral(
        "Для этого мода требуется начать новую игру. Существующие сохранения могут не работать.");
    const QString english = QStringLiteral("Grand campaign");
    const QString englishNotice =
        QStringLiteral("This mod requires a new game. Existing saves may not work.");
    // The card's first size on a screen of 1920x1080; the offscreen platform's own is smaller.
    const QSize first = ModDetailDialog::cardSizeFor(QSize(1920, 1040));
    QTest::newRow("ru") << "ru" << first << russian << russianNotice;
    QTest::newRow("en") << "en" << first << english << englishNotice;
    // This size has to equal the card's minimumSize(). A larger minimum would stop resize() short
    // of it, and a smaller one would drop the "-smallest" suffix, so the render would take the
    // name of the ordinary row.
    QTest::newRow("ru, smallest") << "ru" << QSize(780, 520) << russian << russianNotice;
    QTest::newRow("en, smallest") << "en" << QSize(780, 520) << english << englishNotice;
}

void TestModDetailLook::newGameMod()
{
    QFETCH(QString, language);
    QFETCH(QSize, size);
    QFETCH(QString, title);
    QFETCH(QString, notice);

    card->resize(size);
    QVERIFY(showMod(QStringLiteral("grand-campaign"), language));
    // Catches a card that refused the requested size or changed it while filling itself in.
    QCOMPARE(card->size(), size);
    // Kept before the checks, because a failed check leaves the function at once and the render is
    // most useful then. The smallest Russian row gives "mod-card-grand-campaign-ru-smallest".
    review(QStringLiteral("mod-card-grand-campaign-") + language
           + (size == card->minimumSize() ? "-smallest" : ""));

    QCOMPARE(card->findChild<QLabel *>(QStringLiteral("modCardTitle"))->text(), title);
    auto *newGame = card->findChild<QLabel *>(QStringLiteral("modCardNewGameNotice"));
    // isVisible() is true only if all the parents up to the window are shown too.
    QVERIFY(newGame->isVisible());
    QCOMPARE(newGame->text(), notice);
    const QStringList clipped = clippedTexts(card);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));

    // The header's three columns side by side, none over another.
    const auto area = [this](const char *name) {
        QWidget *widget = card->findChild<QWidget *>(QLatin1String(name));
        return QRect(widget->mapTo(card, QPoint(0, 0)), widget->size());
    };
    const QRect icon = area("modCardIcon");
    const QRect texts = area("modCardTitle").united(area("modCardMeta")).united(area("modCardEyebrow"));
    const QRect buttons = area("modCardAction").united(area("modCardWebsite"));
    // QRect::right() is the last column inside, so neighbours that touch still pass: an icon 96
    // wide at x = 0 has right() 95, less than texts starting at 96.
    QVERIFY(icon.right() < texts.left());
    QVERIFY(texts.right() < buttons.left());
    QVERIFY(area("modCardHeader").contains(texts.united(buttons).united(icon)));
    QVERIFY(area("modCardHeader").bottom() < area("modCardNewGameNotice").top());
    QVERIFY(area("modCardDescription").right() < area("modCardFacts").left());
}

void TestModDetailLook::mergedMod_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("ru") << "ru";
    QTest::newRow("en") << "en";
}

// Two installed mods share a text file: the card of the second one warns of the merge above
// its description, and offers its removal.
void TestModDetailLook::mergedMod()
{
    QFETCH(QString, language);

    // One spy covers both installs, so the count goes to 1 and then 2. The second install starts
    // only after the first has finished, which makes heavy-frigates the one merged onto an
    // existing mod.
    QSignalSpy finished(mods.get(), &Mods::operationFinished);
    mods->install(QStringLiteral("swift-sloops"));
    QVERIFY(waitUntil([&] { return finished.count() == 1; }, 20000));
    mods->install(QStringLiteral("heavy-frigates"));
    QVERIFY(waitUntil([&] { return finished.count() == 2; }, 20000));
    // Row 1 is the second install; its argument 1 is the success flag and argument 2 the message
    // printed on failure.
    QVERIFY2(finished.at(1).at(1).toBool(), qPrintable(finished.at(1).at(2).toString()));

    QVERIFY(showMod(QStringLiteral("heavy-frigates"), language));
    review(QStringLiteral("mod-card-heavy-frigates-") + language);

    // Asked for after showMod(), which has already given mods the row's language.
    const QString warning = mods->automaticMergeWarning(QStringLiteral("heavy-frigates"));
    // With an empty warning the check below would look for nothing but the two line breaks.
    QVERIFY(!warning.isEmpty());
    QVERIFY(card->findChild<QTextEdit *>(QStringLiteral("modCardDescriptionText"))
                ->toPlainText()
                .startsWith(warning + QStringLiteral("\n\n")));
    QCOMPARE(card->findChild<QPushButton *>(QStringLiteral("modCardAction"))->text(),
             language == QLatin1String("en") ? QStringLiteral("Delete") : QStringLiteral("Удалить"));
    const QStringList clipped = clippedTexts(card);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
}

// The test class is declared in a .cpp file, so its moc output has to be included after the class.
QTEST_MAIN(TestModDetailLook)
#include "tst_moddetaillook.moc"
