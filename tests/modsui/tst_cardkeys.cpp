// The keyboard in the mod card as the library window opens it: no key installs, updates or
// removes a mod. The card's action removes an installed mod without a question, so Enter
// pressing it would lose the player's mod.

#include "modsui/moddetaildialog.h"
#include "modsui/modswindow.h"
#include "tests/support/eventwait.h"
#include "tests/support/modswindowfixture.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QPushButton>
#include <QTabBar>
#include <QTextEdit>
#include <QtTest>

using Peer = ModsWindowTestPeer;
using ModReleases::kSlug;

namespace {

QByteArray png(QColor color)
{
    QImage image(QSize(320, 200), QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A published mod with two screenshots, so that the gallery has its arrows and thumbnails.
void publishWithPictures(ModsWindowFixture &world)
{
    ModReleases::Release release = ModReleases::release("1.0", {{"Program/ship.txt", "one"}});
    release.entry.insert("images", QJsonArray {"first.png", "second.png"});
    world.service.publish(release);
    world.service.server.route("/mods/images/first.png", HttpTestReply::ok(png(Qt::darkCyan), "image/png"));
    world.service.server.route("/mods/images/second.png", HttpTestReply::ok(png(Qt::darkBlue), "image/png"));
}

bool install(ModsWindowFixture &world)
{
    QSignalSpy finished(world.mods.get(), &Mods::operationFinished);
    world.mods->install(kSlug);
    return waitUntil([&] { return finished.count() == 1; }, 20000) && finished.at(0).at(1).toBool();
}

// Where the focus is put before the keys: a widget of the card by object name, or the card.
QWidget *focusTarget(ModDetailDialog *card, const QString &name)
{
    if (name.isEmpty())
        return card;
    return card->findChild<QWidget *>(name);
}

} // namespace

class TestCardKeys : public QObject
{
    Q_OBJECT

private slots:
    void enterChangesNothing_data();
    void enterChangesNothing();
};

void TestCardKeys::enterChangesNothing_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("focus");

    for (const bool installed : {true, false}) {
        const char *mod = installed ? "installed" : "not installed";
        QTest::addRow("%s, the card", mod) << installed << 0 << QString();
        QTest::addRow("%s, the action button", mod) << installed << 0 << "modCardAction";
        QTest::addRow("%s, the tabs", mod) << installed << 0 << "modCardTabs";
        QTest::addRow("%s, the gallery's picture", mod) << installed << 0 << "modCardStage";
        QTest::addRow("%s, a thumbnail", mod) << installed << 0 << "modCardThumbnail_1";
        QTest::addRow("%s, the description", mod) << installed << 0 << "modCardDescriptionText";
        QTest::addRow("%s, the comments page", mod) << installed << 1 << "commentsRefreshButton";
    }
}

void TestCardKeys::enterChangesNothing()
{
    QFETCH(bool, installed);
    QFETCH(int, tab);
    QFETCH(QString, focus);

    ModsWindowFixture world;
    publishWithPictures(world);
    world.cacheCatalog();
    world.start();
    if (installed)
        QVERIFY(install(world));
    const QByteArray stateBefore = world.game.readFile(QStringLiteral(".zel-mods/state.json"));
    world.window->show();
    QVERIFY(QTest::qWaitForWindowActive(world.window.get()));

    // As a double click on the mod's row opens it.
    Peer::openModDetail(*world.window, kSlug, tab == 1);
    ModDetailDialog *card = Peer::detailDialog(*world.window);
    QVERIFY(card && card->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(card));
    QVERIFY(waitUntil([card] { return card->findChild<QPushButton *>("modCardThumbnail_1"); }));
    // The player's keys go to the card, on top of the library, as a window manager makes it.
    card->activateWindow();
    QVERIFY(waitUntil([card] { return card->isActiveWindow(); }));

    QWidget *target = focusTarget(card, focus);
    QVERIFY2(target, qPrintable(focus));
    // The comments page's buttons wait for its first page.
    QVERIFY(waitUntil([target] { return target->isVisible() && target->isEnabled(); }));
    target->setFocus(Qt::TabFocusReason);
    if (target != card)
        QCOMPARE(QApplication::focusWidget(), target);

    QWidget *receiver = QApplication::focusWidget() ? QApplication::focusWidget() : card;
    QTest::keyClick(receiver, Qt::Key_Return);
    QTest::keyClick(receiver, Qt::Key_Enter, Qt::KeypadModifier);
    // The card's action runs one turn after the card has closed.
    runDueEvents();

    QCOMPARE(world.mods->isInstalled(kSlug), installed);
    QCOMPARE(world.game.readFile(QStringLiteral(".zel-mods/state.json")), stateBefore);
    QCOMPARE(world.game.exists(QStringLiteral("Program/ship.txt")), installed);
    QVERIFY(world.messages.shown().isEmpty());
    QVERIFY(card->isVisible());

    // Nor any other button of the card, thumbnails and comment buttons included.
    for (const QPushButton *button : card->findChildren<QPushButton *>())
        QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->objectName()));
}

QTEST_MAIN(TestCardKeys)
#include "tst_cardkeys.moc"
