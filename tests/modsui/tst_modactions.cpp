/*
 * Drives the mods window as a player would and checks its message boxes, status line, progress bar
 * and the game folder after each action. A test usually publishes releases to a test service,
 * caches the catalog and starts the window, then queues answers for the boxes and clicks a button.
 * The answers must be queued before the click, because the boxes open and close inside it. Catalog
 * operations then end through the engine's operationFinished signal, which the tests wait for.
 * Deletions and local archives are checked straight after the click. ModsWindowTestPeer reaches
 * window state and actions that have no widget of their own.
 */
#include "modsui/modswindow.h"

#include "modsui/filedialogs.h"
#include "modsui/localmodeditor.h"
#include "tests/support/localmodeditorhand.h"
#include "tests/support/modswindowfixture.h"
#include "tests/support/zipfixture.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using Peer = ModsWindowTestPeer;
using ModReleases::kSlug;

namespace {

// Both disclaimers are spelled out here rather than taken from the window, so a changed word in
// the window's text fails the comparisons. The questions before a catalog installation and before
// a local one both begin with it.
const QString kDisclaimerRu =
    QStringLiteral("Разработчики не несут ответственности за установленные модификации. "
                   "Баг репорты с установленными модами не будут обрабатываться");
const QString kDisclaimerEn =
    QStringLiteral("The developers are not responsible for installed modifications. Bug "
                   "reports with mods installed will not be processed.");

QTableWidget *tableOf(const ModsWindowFixture &world)
{
    return world.widget<QTableWidget>("modsTable");
}

// The slug is kept as user data on the item in column 1, so the search does not depend on the
// displayed name or the sort order. With no matching row the selection stays as it was.
void selectMod(const ModsWindowFixture &world, const QString &slug)
{
    QTableWidget *table = tableOf(world);
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 1)->data(Qt::UserRole).toString() == slug)
            table->selectRow(row);
    }
}

QProgressBar *barOf(const ModsWindowFixture &world)
{
    return world.widget<QProgressBar>("modDownloadBar");
}

QLabel *statusOf(const ModsWindowFixture &world)
{
    return world.widget<QLabel>("modsStatus");
}

// Installs through the engine and so passes by the window's question and its pending slug. The spy
// is made before install() so that even an early result is counted. Returns false when no result
// comes within 20 seconds or when argument 1 of the signal, the success flag, is false.
bool installDirectly(ModsWindowFixture &world, const QString &slug = kSlug)
{
    QSignalSpy finished(world.mods.get(), &Mods::operationFinished);
    world.mods->install(slug);
    return waitUntil([&] { return finished.count() == 1; }, 20000) && finished.at(0).at(1).toBool();
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot with the _data suffix first to get
// its rows. The class has no members, so nothing passes from one test or row to the next.
class TestModActions : public QObject
{
    Q_OBJECT

private slots:
    void installQuestion_data();
    void installQuestion();
    void refusedAtOnce();
    void installAndUpdate();
    void resultForAnotherSlug();
    void hiddenWindowShowsNoBox();
    void recheckAfterYes();
    void deletion();
    void deletionRefused();
    void editorBoundaries_data();
    void editorBoundaries();
    void editorEnterInstallsNothing();
    void localArchiveRefused();
    void localArchiveInstalled();
    void localInstallAnswers_data();
    void localInstallAnswers();
};

// Each row gives the catalog entry's demands, the window language and the exact box expected. The
// installed game is always 1.5, so a row with game_version 1.5 and no new-game demand gets the
// plain question, and anything else gets the warning form.
void TestModActions::installQuestion_data()
{
    QTest::addColumn<QString>("gameVersion");
    QTest::addColumn<bool>("newGame");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("close"); // the box closed rather than answered No

    QTest::newRow("plain") << "1.5" << false << "ru"
                           << "Установка мода" << kDisclaimerRu + "\n\nУстановить этот мод?" << false;
    QTest::newRow("plain, closed") << "1.5" << false << "ru"
                                   << "Установка мода" << kDisclaimerRu + "\n\nУстановить этот мод?" << true;
    QTest::newRow("plain, English") << "1.5" << false << "en"
                                    << "Install mod" << kDisclaimerEn + "\n\nInstall this mod?" << false;
    // The entry asks for 2.0 against an installed 1.5, which the box prints in four parts as
    // 1.5.0.0. The catalog notice is listed before the version line.
    QTest::newRow("newer game") << "2.0" << false << "ru"
                                << "Предупреждение об установке"
                                << kDisclaimerRu
            + "\n\nНовый мод в каталоге.\nМоду нужна игра 2.0; установлена игра 1.5.0.0.\n\nВсё равно "
              "установить мод?" << false;
    // The version fits here, so the new-game demand alone turns the question into a warning. Its
    // line comes first, followed by the catalog notice, which appears only because there is
    // already a warning to show.
    QTest::newRow("new game, English") << "1.5" << true << "en"
                                       << "Installation warning"
                                       << kDisclaimerEn
            + "\n\nThis mod requires a new game. Existing saves may not work.\nNew mod in the "
              "catalog.\n\nInstall "
              "this mod anyway?" << true;
}

// The question before an installation in its two forms; No or a closed box starts nothing.
void TestModActions::installQuestion()
{
    QFETCH(QString, gameVersion);
    QFETCH(bool, newGame);
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, close);

    ModsWindowFixture world;
    ModReleases::Release release = ModReleases::release("1.0", {{"Program/ship.txt", "ship"}});
    // The entry has to be changed before publish() and cacheCatalog(), since the window is asked
    // about it right after start() with no wait for a newer catalog.
    release.entry.insert("game_version", gameVersion);
    release.entry.insert("requires_new_game", newGame);
    world.service.publish(release);
    world.cacheCatalog();
    // New in the catalog: a plain installation lists no warning even so.
    world.recordUnread({kSlug}, {});
    world.start();
    world.mods->setLocalGameVersion(QStringLiteral("1.5"));
    world.window->setLanguage(language);
    // Taken after the window has started, so that files written by the start itself do not count
    // as changes made by the refused installation.
    const auto before = world.game.snapshot(TestGameFolder::Everything);
    if (close)
        world.messages.closeBox();
    else
        world.messages.click(QMessageBox::No);

    // The click returns only after the scripted answer has closed the box, which is why the box
    // can be examined on the next line without waiting.
    world.widget<QPushButton>("modActionButton")->click();
    QCOMPARE(world.messages.shown().size(), 1);
    const MarineUi::ShownMessage &box = world.messages.shown().at(0);
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
    // No is the default, so a stray Enter on the question does not install anything.
    QCOMPARE(box.defaultButton, QMessageBox::No);
    // Nothing started, also once what the answer queued has run; and once no request of the
    // engine is on its way (the window's own reads end too), the service has seen all it sent.
    runDueEvents();
    QVERIFY(!world.mods->isBusy());
    QVERIFY(waitForEngineIdle(*world.mods));
    QVERIFY(barOf(world)->isHidden());
    // An empty pending slug means the window is waiting for no result. Had it been left set, a
    // later result for this mod would be taken as the answer to this click.
    QCOMPARE(Peer::pendingSlug(*world.window), QString());
    QVERIFY(world.service.server.requestsTo("/mods/manifest/" + ModReleases::encoded(release.manifestName()))
                .isEmpty());
    QCOMPARE(world.game.snapshot(TestGameFolder::Everything), before);
}

// A catalog entry the engine cannot use: refused at once, the player told why, nothing fetched
// and nothing changed.
void TestModActions::refusedAtOnce()
{
    ModsWindowFixture world;
    ModReleases::Release release = ModReleases::release("1.0", {{"Program/ship.txt", "ship"}});
    // Cuts the hash to 63 characters at most and leaves the rest of the entry intact, so the
    // refusal can be traced to this one field.
    release.entry.insert("hash", release.entry.value("hash").toString().left(63));
    world.service.publish(release);
    world.cacheCatalog();
    world.start();
    world.mods->setLocalGameVersion(QStringLiteral("1.5"));
    world.window->show();
    const auto before = world.game.snapshot();
    // Two answers are needed: Yes to the installation question, which is still asked for such an
    // entry, and Ok to the refusal that follows it.
    world.messages.click(QMessageBox::Yes);
    world.messages.click(QMessageBox::Ok);

    world.widget<QPushButton>("modActionButton")->click();
    const QString refusal = QStringLiteral("В каталоге нет корректных данных архива или манифеста");
    QCOMPARE(world.messages.shown().size(), 2);
    QCOMPARE(world.messages.shown().at(1).title, QStringLiteral("Не удалось выполнить операцию с модом"));
    QCOMPARE(world.messages.shown().at(1).text, refusal);
    // The refusal is also left in the status line, with the full text as its tooltip, so it can
    // still be read after the box is closed.
    QCOMPARE(statusOf(world)->text(), refusal);
    QCOMPARE(statusOf(world)->toolTip(), refusal);
    QVERIFY(barOf(world)->isHidden());
    QCOMPARE(Peer::pendingSlug(*world.window), QString());
    runDueEvents();
    QVERIFY(!world.mods->isBusy());
    QVERIFY(waitForEngineIdle(*world.mods));
    // Looks at every request by prefix rather than for one manifest name, so a manifest fetched
    // under any name would be noticed.
    for (const HttpTestRequest &request : world.service.server.requests())
        QVERIFY2(!request.path.startsWith("/mods/manifest/"), request.path.constData());
    QCOMPARE(world.game.snapshot(), before);
}

// An installation and then an update through the window, against the service: the bar follows
// the download, and the result box names the mod above the engine's message.
void TestModActions::installAndUpdate()
{
    ModsWindowFixture world;
    const ModReleases::Release first = ModReleases::release("1.0", {{"Program/ship.txt", "ship one"}});
    world.service.publish(first);
    world.cacheCatalog();
    world.start();
    world.mods->setLocalGameVersion(QStringLiteral("1.5"));
    world.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(world.window.get()));
    // The bar is hidden again by the time the result arrives, so its greatest maximum is recorded
    // while the download reports progress and compared afterwards.
    int largestBar = 0;
    connect(world.mods.get(), &Mods::downloadProgress, this,
            [&] { largestBar = qMax(largestBar, barOf(world)->maximum()); });
    QSignalSpy finished(world.mods.get(), &Mods::operationFinished);
    world.messages.click(QMessageBox::Yes);
    world.messages.click(QMessageBox::Ok);

    world.widget<QPushButton>("modActionButton")->click();
    QVERIFY(barOf(world)->isVisible());
    // A maximum of 0 makes Qt draw a moving busy bar. It stands until the first progress report
    // brings the size of the archive.
    QCOMPARE(barOf(world)->maximum(), 0);
    // From the Yes until the result the window remembers which mod it asked for. This is how it
    // later tells its own result from one started elsewhere.
    QCOMPARE(Peer::pendingSlug(*world.window), kSlug);
    QVERIFY(waitUntil([&] { return finished.count() == 1; }, 20000));
    QVERIFY(world.mods->isInstalled(kSlug));
    // The bar counts bytes of the archive: its maximum reached the archive's exact size, without
    // the manifest added to it.
    QCOMPARE(largestBar, first.archive.size());
    QVERIFY(barOf(world)->isHidden());
    QCOMPARE(world.messages.shown().size(), 2);
    QCOMPARE(world.messages.shown().at(1).title, QStringLiteral("Мод установлен"));
    // Argument 2 of operationFinished is the engine's message. The box puts the mod's name above
    // it, while the status line shows the message alone.
    QCOMPARE(world.messages.shown().at(1).text,
             QStringLiteral("Ship pack\n\n") + finished.at(0).at(2).toString());
    QCOMPARE(statusOf(world)->text(), finished.at(0).at(2).toString());
    QCOMPARE(statusOf(world)->toolTip(), statusOf(world)->text());
    QCOMPARE(Peer::pendingSlug(*world.window), QString());
    QCOMPARE(world.widget<QPushButton>("modActionButton")->text(), QStringLiteral("Удалить"));

    // The same mod with a higher version, other file contents and another archive name, so the
    // update has something to fetch and a visible result on disk.
    const ModReleases::Release second =
        ModReleases::release("1.1", {{"Program/ship.txt", "ship two"}}, QStringLiteral("ship-pack-1.1.zip"));
    world.service.publish(second);
    world.window->reload();
    // The update button depends on the catalog fetched by reload(), so the test waits for that
    // answer before looking at the button.
    QVERIFY(world.waitForCatalogStatuses(1));
    auto *update = world.widget<QPushButton>("modUpdateButton");
    QVERIFY(update->isVisible() && update->isEnabled());
    world.messages.click(QMessageBox::Yes);
    world.messages.click(QMessageBox::Ok);
    update->click();
    // shown() keeps the boxes of the whole test. Indexes 0 and 1 are the question and result of
    // the installation, so the update's question is 2 and its result 3.
    QCOMPARE(world.messages.shown().at(2).title, QStringLiteral("Обновление мода"));
    QCOMPARE(world.messages.shown().at(2).text,
             QStringLiteral("На сервере есть изменения. Установлен мод 1.0; на сервере 1.1; версия игры 1.5. "
                            "Обновить?"));
    // Checked before the wait below, while the window still holds the request. The flag is what
    // lets the result box say updated rather than installed.
    QVERIFY(Peer::pendingIsUpdate(*world.window));
    QVERIFY(waitUntil([&] { return finished.count() == 2; }, 20000));
    QVERIFY2(finished.at(1).at(1).toBool(), qPrintable(finished.at(1).at(2).toString()));
    QCOMPARE(world.messages.shown().size(), 4);
    QCOMPARE(world.messages.shown().at(3).title, QStringLiteral("Мод обновлён"));
    QCOMPARE(world.messages.shown().at(3).text,
             QStringLiteral("Ship pack\n\n") + finished.at(1).at(2).toString());
    QCOMPARE(world.game.readFile("Program/ship.txt"), QByteArray("ship two"));
}

// A result the window did not ask for (an update started elsewhere) only reaches the status
// line.
void TestModActions::resultForAnotherSlug()
{
    ModsWindowFixture world;
    world.service.publish(ModReleases::release("1.0", {{"Program/ship.txt", "one"}}));
    world.cacheCatalog();
    world.start();
    world.window->show();
    QVERIFY(installDirectly(world));
    world.service.publish(ModReleases::release("1.1", {{"Program/ship.txt", "two"}}, "ship-pack-1.1.zip"));
    world.window->reload();
    QVERIFY(world.waitForCatalogStatuses(1));
    // The peer hands out the window's own field, so this plants a request for another mod. The
    // result for kSlug then does not match what the window waits for.
    Peer::pendingSlug(*world.window) = QStringLiteral("other");
    QSignalSpy finished(world.mods.get(), &Mods::operationFinished);

    world.mods->update(kSlug);
    QVERIFY(waitUntil([&] { return finished.count() == 1; }, 20000));
    QCOMPARE(statusOf(world)->text(), finished.at(0).at(2).toString());
    QVERIFY(world.messages.shown().isEmpty());
    // The foreign result must not clear the planted slug, or the window would miss the result it
    // is really waiting for.
    QCOMPARE(Peer::pendingSlug(*world.window), QStringLiteral("other"));
    QVERIFY(barOf(world)->isHidden());
}

// The window is never shown here. The question still opens, as it belongs to the action itself,
// but the result goes only to the status line. That is why a single answer is queued and a single
// box expected.
void TestModActions::hiddenWindowShowsNoBox()
{
    ModsWindowFixture world;
    world.service.publish(ModReleases::release("1.0", {{"Program/ship.txt", "one"}}));
    world.cacheCatalog();
    world.start();
    world.mods->setLocalGameVersion(QStringLiteral("1.5"));
    QSignalSpy finished(world.mods.get(), &Mods::operationFinished);
    world.messages.click(QMessageBox::Yes);
    Peer::performModAction(*world.window, kSlug);
    QVERIFY(waitUntil([&] { return finished.count() == 1; }, 20000));
    QCOMPARE(world.messages.shown().size(), 1);
    QCOMPARE(statusOf(world)->text(), finished.at(0).at(2).toString());
    QCOMPARE(Peer::pendingSlug(*world.window), QString());
}

// The question's own loop let an installation start elsewhere: the Yes then starts nothing and
// the player is told.
void TestModActions::recheckAfterYes()
{
    ModsWindowFixture world;
    world.service.publish(ModReleases::release("1.0", {{"Program/ship.txt", "one"}}));
    world.cacheCatalog();
    world.start();
    world.mods->setLocalGameVersion(QStringLiteral("1.5"));
    world.window->show();
    QSignalSpy finished(world.mods.get(), &Mods::operationFinished);
    QSignalSpy status(world.mods.get(), &Mods::operationStatus);
    // The inspector runs while a box is open and can see the notice as well as the question. The
    // busy check makes it start the installation at the first one only.
    world.messages.setInspector([&world](QMessageBox *) {
        if (!world.mods->isBusy())
            world.mods->install(kSlug);
    });
    world.messages.click(QMessageBox::Yes);
    world.messages.click(QMessageBox::Ok);

    world.widget<QPushButton>("modActionButton")->click();
    // The engine is busy with the installation begun by the inspector, not with one of the
    // window's, so the bar stays hidden and the pending slug empty.
    QVERIFY(world.mods->isBusy());
    QVERIFY(barOf(world)->isHidden());
    QCOMPARE(Peer::pendingSlug(*world.window), QString());
    const QString notice = QStringLiteral("Операции с модами сейчас недоступны");
    QCOMPARE(world.messages.shown().size(), 2);
    QCOMPARE(world.messages.shown().at(1).title, QStringLiteral("Не удалось выполнить операцию с модом"));
    QCOMPARE(world.messages.shown().at(1).text, notice);
    QCOMPARE(statusOf(world)->text(), notice);

    // Lets the other installation run to its end. One result proves that the Yes started no second
    // operation, and the box count still at 2 proves that the window did not claim the result as
    // its own.
    QVERIFY(waitUntil([&] { return finished.count() == 1; }, 20000));
    runDueEvents();
    QVERIFY(!world.mods->isBusy());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(world.messages.shown().size(), 2);
}

// Deletion asks nothing first, so the only box is the result. It is also complete when the click
// returns: the mod, its file and the button's label are checked without any wait.
void TestModActions::deletion()
{
    ModsWindowFixture world;
    world.service.publish(ModReleases::release("1.0", {{"Program/ship.txt", "one"}}));
    world.cacheCatalog();
    world.start();
    QVERIFY(installDirectly(world));
    world.window->show();
    // The action button works on the selected row, and its label follows the state of that mod:
    // delete while it is installed, install once it is gone.
    selectMod(world, kSlug);
    world.messages.click(QMessageBox::Ok);

    world.widget<QPushButton>("modActionButton")->click();
    QVERIFY(!world.mods->isInstalled(kSlug));
    QVERIFY(!world.game.exists("Program/ship.txt"));
    QCOMPARE(world.messages.shown().size(), 1);
    QCOMPARE(world.messages.shown().at(0).title, QStringLiteral("Мод удалён"));
    QCOMPARE(world.messages.shown().at(0).text, QStringLiteral("Мод «Ship pack» успешно удалён."));
    QCOMPARE(world.messages.shown().at(0).buttons, QMessageBox::Ok);
    QCOMPARE(statusOf(world)->text(), QStringLiteral("Мод удалён"));
    QCOMPARE(world.widget<QPushButton>("modActionButton")->text(), QStringLiteral("Установить мод"));
}

// A file changed by the player after the installation stops the deletion; the file and the
// mod stay.
void TestModActions::deletionRefused()
{
    ModsWindowFixture world;
    world.service.publish(ModReleases::release("1.0", {{"Program/test.txt", "mod\n"}}));
    world.cacheCatalog();
    world.start();
    QVERIFY(installDirectly(world));
    // The installation wrote "mod\n". Any other contents count as the player's own work, which the
    // deletion must not overwrite or remove.
    world.game.writeFile("Program/test.txt", "edited\n");
    world.window->setLanguage("en");
    world.messages.click(QMessageBox::Ok);

    // The window has not been shown in this test either, yet the failed deletion opens its box,
    // unlike the result of an installation in a hidden window. The title follows the window's
    // language, while the engine's message below it stays Russian.
    Peer::performModAction(*world.window, kSlug);
    const QString refusal =
        QStringLiteral("Файл Program/test.txt изменён после установки. Восстановление остановлено");
    QCOMPARE(world.messages.shown().size(), 1);
    QCOMPARE(world.messages.shown().at(0).title, QStringLiteral("Could not delete mod"));
    QCOMPARE(world.messages.shown().at(0).text, refusal);
    QCOMPARE(statusOf(world)->text(), refusal);
    QCOMPARE(statusOf(world)->toolTip(), refusal);
    QCOMPARE(world.game.readFile("Program/test.txt"), QByteArray("edited\n"));
    QVERIFY(world.mods->isInstalled(kSlug));
}

// The limits differ in kind. A name is cut at 120 characters as it is entered, while a description
// may run past 1000 and then turns the counter to the other colour and disables the install
// button.
void TestModActions::editorBoundaries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("shownNameLength");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("counterColour");
    QTest::addColumn<bool>("installable");

    const QString longName(130, QLatin1Char('n'));
    QTest::newRow("1000") << "Mod" << QString(1000, 'd') << 3 << "1000 / 1000"
                          << "#b4d0d1" << true;
    QTest::newRow("1001") << "Mod" << QString(1001, 'd') << 3 << "1001 / 1000"
                          << "#f1b49b" << false;
    // Spaces are counted, giving 5 / 1000 in the normal colour, but a description of nothing else
    // is treated as empty and blocks the installation. The next row does the same with the name.
    QTest::newRow("spaces") << "Mod" << QString(5, ' ') << 3 << "5 / 1000"
                            << "#b4d0d1" << false;
    QTest::newRow("no name") << "  "
                             << "d" << 2 << "1 / 1000"
                             << "#b4d0d1" << false;
    // 130 characters go in and 120 remain. The shortened name is valid, so the form can still be
    // installed.
    QTest::newRow("long name") << longName << "d" << 120 << "1 / 1000"
                               << "#b4d0d1" << true;
}

void TestModActions::editorBoundaries()
{
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(int, shownNameLength);
    QFETCH(QString, counter);
    QFETCH(QString, counterColour);
    QFETCH(bool, installable);

    ModsWindowFixture world;
    world.start();
    QTemporaryDir folder;
    const QString archive = folder.filePath("mod.zip");
    QVERIFY(ZipFixture().addFile("Program/a.txt", "a").write(archive));
    ScriptedFileDialogs files;
    files.choose(archive);
    world.messages.click(QMessageBox::Yes);

    // A failed QCOMPARE inside the lambda returns from the lambda only, not from the test. The
    // flag is set after the last comparison, so checking it outside shows that the editor appeared
    // and all of them passed.
    bool checked = false;
    QTimer poll;
    // The click below does not return while the modal editor is open, so the checks have to run
    // from a timer inside the editor's own event loop. It polls because the question and the file
    // choice come first.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *editor = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!editor || editor->objectName() != "localModEditor")
            return;
        poll.stop();
        auto *nameEdit = editor->findChild<QLineEdit *>("localModName");
        nameEdit->setText(name);
        // One character over the limit, so 120 must remain, the same as for the name.
        editor->findChild<QLineEdit *>("localModAuthor")->setText(QString(121, 'a'));
        editor->findChild<QPlainTextEdit *>("localModDescription")->setPlainText(description);
        QCOMPARE(nameEdit->text().size(), shownNameLength);
        QCOMPARE(editor->findChild<QLineEdit *>("localModAuthor")->text().size(), 120);
        QLabel *count = nullptr;
        // The counter has no object name to look for and is recognised by the ending of its text.
        for (QLabel *label : editor->findChildren<QLabel *>()) {
            if (label->text().endsWith(" / 1000"))
                count = label;
        }
        QVERIFY(count);
        QCOMPARE(count->text(), counter);
        QCOMPARE(count->styleSheet(), QStringLiteral("color: %1;").arg(counterColour));
        QPushButton *install = nullptr;
        for (QPushButton *button : editor->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("Установить"))
                install = button;
        }
        QVERIFY(install);
        QCOMPARE(install->isEnabled(), installable);
        checked = true;
        // Closes the editor without installing, which ends its event loop and lets the click
        // return.
        editor->reject();
    });
    poll.start(10);
    world.widget<QPushButton>("installFileButton")->click();
    QVERIFY(checked);
    QCOMPARE(files.shown().size(), 1);
    QCOMPARE(files.shown().at(0).caption, QStringLiteral("Выберите архив мода"));
    QCOMPARE(files.shown().at(0).filter, QStringLiteral("ZIP (*.zip)"));
    QVERIFY(world.mods->installedSlugs().isEmpty());
    // Only the question was shown: cancelling the editor is the player's choice and brings no
    // result box.
    QCOMPARE(world.messages.shown().size(), 1);
}

// Enter in a field of a complete form neither installs nor closes the form.
void TestModActions::editorEnterInstallsNothing()
{
    // The form is tested by itself, without the window or the engine, because only its handling of
    // keys matters here.
    LocalModEditor editor(QStringLiteral("ru"));
    QSignalSpy accepted(&editor, &QDialog::accepted);
    editor.show();
    // Qt reports a focus widget only while the application has an active window, so the window
    // must be active before the fields are given focus.
    editor.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    auto *name = editor.findChild<QLineEdit *>("localModName");
    auto *author = editor.findChild<QLineEdit *>("localModAuthor");
    name->setText(QStringLiteral("Мой мод"));
    author->setText(QStringLiteral("Я"));
    editor.findChild<QPlainTextEdit *>("localModDescription")->setPlainText(QStringLiteral("Описание"));

    for (QLineEdit *field : {name, author}) {
        field->setFocus();
        QCOMPARE(QApplication::focusWidget(), field);
        QTest::keyClick(field, Qt::Key_Return);
        // The keypad's Enter is a separate key in Qt from Return, so each field gets both.
        QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(accepted.count(), 0);
        QVERIFY(editor.isVisible());
    }
    for (const QPushButton *button : editor.findChildren<QPushButton *>()) {
        // The install button must be enabled here. Otherwise Enter would do nothing simply because
        // the form was incomplete, and the checks above would prove little.
        QVERIFY2(button->isEnabled() || button->text() != QStringLiteral("Установить"), "the form is complete");
        // In a QDialog push buttons are autoDefault unless told otherwise, and Enter in a field
        // would then press one of them. This applies to every button of the form, Cancel included.
        QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->text()));
    }
}

// An archive with an entry outside the game folder: refused with the entry's name, nothing
// left behind, cursor and bar as they were.
void TestModActions::localArchiveRefused()
{
    ModsWindowFixture world;
    world.start();
    QTemporaryDir folder;
    const QString archive = folder.filePath("evil.zip");
    // The valid entry comes first on purpose. The bad one must stop the whole archive, so
    // Program/a.txt may not reach the game folder either.
    QVERIFY(ZipFixture().addFile("Program/a.txt", "a").addFile("../evil.txt", "evil").write(archive));
    const auto before = world.game.snapshot();
    ScriptedFileDialogs files;
    files.choose(archive);
    world.messages.click(QMessageBox::Yes);
    world.messages.click(QMessageBox::Ok);
    // Fills in the editor when it opens and, with true as the last argument, confirms it. It must
    // exist before the click, which blocks until the editor is closed.
    EditorHand hand("Мой мод", "Я", "Описание", true);

    world.widget<QPushButton>("installFileButton")->click();
    QVERIFY(hand.seen);
    QCOMPARE(world.messages.shown().size(), 2);
    QCOMPARE(world.messages.shown().at(0).title, QStringLiteral("Установка локального мода"));
    QCOMPARE(world.messages.shown().at(1).title, QStringLiteral("Не удалось установить мод"));
    QCOMPARE(world.messages.shown().at(1).text, QStringLiteral("Недопустимая запись в архиве: ../evil.txt"));
    // Null means that no wait cursor is left over the application after the failure.
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(barOf(world)->isHidden());
    QVERIFY(world.mods->installedSlugs().isEmpty());
    QVERIFY(!world.game.exists("Program/a.txt"));
    // The staging folder may remain, but only empty. It is checked by itself, ahead of the
    // comparison of the whole game folder.
    QVERIFY(!world.game.exists(".zel-mods/staging")
            || QDir(world.game.path() + "/.zel-mods/staging")
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                   .isEmpty());
    QVERIFY(!QFile::exists(folder.filePath("evil.txt")));
    QCOMPARE(world.game.snapshot(), before);
}

// A local archive sharing a file with an installed mod: installed, shown on the Installed tab
// and selected, the merge warning in the box.
void TestModActions::localArchiveInstalled()
{
    ModsWindowFixture world;
    // The game's own file, changed by each mod in another line.
    world.game.writeFile("Program/shared.txt", "one\ntwo\nthree\n");
    world.service.publish(ModReleases::release("1.0", {{"Program/shared.txt", "ONE\ntwo\nthree\n"}}));
    world.cacheCatalog();
    world.start();
    QVERIFY(installDirectly(world));
    QTemporaryDir folder;
    const QString archive = folder.filePath("mine.zip");
    QVERIFY(ZipFixture().addFile("Program/shared.txt", "one\ntwo\nTHREE\n").write(archive));
    ScriptedFileDialogs files;
    files.choose(archive);
    world.messages.click(QMessageBox::Yes);
    world.messages.click(QMessageBox::Ok);
    // The spaces around the name are intended: the result box must show it trimmed, as «Мой мод».
    EditorHand hand("  Мой мод ", "Я", "Описание", true);

    world.widget<QPushButton>("installFileButton")->click();
    QVERIFY(hand.seen);
    const QStringList installed = world.mods->installedSlugs();
    QVERIFY2(installed.size() == 2, qPrintable(world.messages.shown().last().text));
    // The slug of a local mod is not known beforehand, so it is taken as the one of the two that
    // is not kSlug, whatever their order.
    const QString slug = installed.at(0) == kSlug ? installed.at(1) : installed.at(0);
    QVERIFY(world.mods->isLocalInstalled(slug));
    QCOMPARE(world.widget<QTabBar>("modsTabs")->currentIndex(), 1);
    QCOMPARE(Peer::selectedSlug(*world.window), slug);
    QCOMPARE(statusOf(world)->text(), QStringLiteral("Локальный мод установлен"));
    // The warning is read from the engine, so the test checks that the box carries it in full
    // below the success line without fixing its wording here.
    const QString merge = world.mods->automaticMergeWarning(slug);
    QVERIFY(!merge.isEmpty());
    QCOMPARE(world.messages.shown().size(), 2);
    QCOMPARE(world.messages.shown().at(1).title, QStringLiteral("Мод установлен"));
    QCOMPARE(world.messages.shown().at(1).text,
             QStringLiteral("Мод «Мой мод» успешно установлен.\n\n") + merge);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(barOf(world)->isHidden());
    QCOMPARE(world.game.readFile("Program/shared.txt"), QByteArray("ONE\ntwo\nTHREE\n"));
}

// The stages follow the order of the local installation: question, file choice, editor. Each row
// stops it at a later point, except the last, where it may not begin at all.
void TestModActions::localInstallAnswers_data()
{
    QTest::addColumn<int>("stage"); // 0 question No, 1 no file, 2 editor cancelled, 3 busy
    QTest::newRow("question answered No") << 0;
    QTest::newRow("no file chosen") << 1;
    QTest::newRow("editor cancelled") << 2;
    QTest::newRow("operations suspended") << 3;
}

void TestModActions::localInstallAnswers()
{
    QFETCH(int, stage);
    ModsWindowFixture world;
    world.start();
    world.window->setLanguage("en");
    QTemporaryDir folder;
    const QString archive = folder.filePath("mod.zip");
    QVERIFY(ZipFixture().addFile("Program/a.txt", "a").write(archive));
    ScriptedFileDialogs files;
    world.messages.click(stage == 0 ? QMessageBox::No : QMessageBox::Yes);
    if (stage == 1)
        files.cancel();
    else
        files.choose(archive);
    EditorHand hand("Mod", "Me", "Text", false);
    // Suspended operations are checked before the question, so in stage 3 no box, file dialog or
    // editor appears and the answers queued above stay unused.
    world.mods->setOperationsSuspended(stage == 3);

    Peer::installFromFile(*world.window);
    QCOMPARE(world.messages.shown().size(), stage == 3 ? 0 : 1);
    if (stage < 3) {
        QCOMPARE(world.messages.shown().at(0).text,
                 kDisclaimerEn + QStringLiteral("\n\nContinue with a local ZIP archive?"));
        QCOMPARE(world.messages.shown().at(0).defaultButton, QMessageBox::No);
    }
    // The file dialog opens only after a Yes: never in stage 0 or 3, once in stages 1 and 2. The
    // editor in turn needs a chosen file, so it is seen in stage 2 alone.
    QCOMPARE(files.shown().size(), stage == 1 || stage == 2 ? 1 : 0);
    if (!files.shown().isEmpty())
        QCOMPARE(files.shown().at(0).caption, QStringLiteral("Choose mod archive"));
    QCOMPARE(hand.seen, stage == 2);
    QVERIFY(world.mods->installedSlugs().isEmpty());
    QVERIFY(!world.game.exists("Program/a.txt"));
}

// Supplies main() with a QApplication, which the widgets need. The moc file has to be included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestModActions)
#include "tst_modactions.moc"
