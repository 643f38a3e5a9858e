// The game update and the patch reinstall, over the real main window, its real engine and
// updater, the mod service and the update service on 127.0.0.1. Mods go in through the
// engine; the patches come from the update service's game log.

#include "app/mainwindow.h"
#include "mods/mods.h"
#include "settings/options.h"
#include "tests/support/eventwait.h"
#include "tests/support/faultinjector.h"
#include "tests/support/mainwindowtestpeer.h"
#include "tests/support/mainwindowworld.h"
#include "tests/support/privatemounts.h"
#include "tests/support/zipfixture.h"
#include "ui/clickablelabel.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Peer = MainWindowTestPeer;
using Service = FakeUpdateService;

// The update's closing line and the updater's refusal, in the interface language.
QString notFinished(int language)
{
    // Any language but English gets the Russian text. The tests compare it with a whole line of
    // the view, so it must match to the last character.
    return language == Translator::langEnglish
        ? QStringLiteral("The game update could not finish. Try again.")
        : QStringLiteral("Обновление игры не завершено. Повторите попытку.");
}

QString refused(int language)
{
    return language == Translator::langEnglish
        ? QStringLiteral("Game update cancelled before any file was replaced")
        : QStringLiteral("Обновление игры отменено до замены файлов");
}
// A local mod has this one name in both interface languages, so the English question is expected
// to show it in Russian too.
const QString kLocalName = QStringLiteral("Мой флот");

// Builds the header the game's version is read from; fix 5 gives 1.0.0.5. The same function makes
// the starting header and those inside the patch archives, so applying a patch is what moves the
// version on.
QByteArray gameHeader(int fix, const char *date)
{
    return QByteArray("#define VERSION_MAJOR 1\r\n"
                      "#define VERSION_MINOR 0\r\n"
                      "#define VERSION_PATH 0\r\n"
                      "#define VERSION_FIX ")
        + QByteArray::number(fix) + "\r\n#define VERSION_DATE \"" + date
        + "\"\r\n#define MOD_BETTATESTMODE \"Off\"\r\n";
}

// The window of a test: the game at 1.0.0.5 or at the version given, the game log with
// patch 10 (v1.0.0.6), which replaces the file of mod "alpha", and patch 11 (v1.0.0.7), which
// replaces the file of the local mod; each brings its version header.
class GameUpdateWorld : public MainWindowWorld
{
public:
    explicit GameUpdateWorld(Translator::availableLanguages language = Translator::langRussian,
                             const QByteArray &header = gameHeader(5, "01.01.2026"))
        : MainWindowWorld(language)
    {
        game.writeFile(QStringLiteral("Program/_mod_on_off.h"), header);
        updates.setChangeLog(Service::GameLog,
                             {FakeChangeLogEntry(5)
                                  .version(1, 0, 0, 5)
                                  .date("01.01.2026")
                                  .text("Игра 1.0.0.5")
                                  .textEn("Game 1.0.0.5"),
                              FakeChangeLogEntry(10)
                                  .version(1, 0, 0, 6)
                                  .date("06.01.2026")
                                  .text("Игра 1.0.0.6")
                                  .textEn("Game 1.0.0.6")
                                  .archiveName("fix10.zip"),
                              FakeChangeLogEntry(11)
                                  .version(1, 0, 0, 7)
                                  .date("07.01.2026")
                                  .text("Игра 1.0.0.7")
                                  .textEn("Game 1.0.0.7")
                                  .archiveName("fix11.zip")});
        // The mod file and the version header come in one archive, so a patch that went in shows
        // twice: in the text of Program/alpha.txt and in the local version.
        updates.setArchive(Service::GameLog, "10",
                           ZipFixture()
                               .addFile("Program/alpha.txt", "patched by 10\n")
                               .addFile("Program/_mod_on_off.h", gameHeader(6, "06.01.2026")));
        updates.setArchive(Service::GameLog, "11",
                           ZipFixture()
                               .addFile("Program/local.txt", "patched by 11\n")
                               .addFile("Program/_mod_on_off.h", gameHeader(7, "07.01.2026")));
    }

    // Mods "alpha" (named in both languages), "beta" (named by its slug) and a local mod, all
    // installed through the engine for the game `gameVersion`; then the start-up check.
    // Null when a step failed.
    MainWindow *startWithMods(const QString &gameVersion = QStringLiteral("1.0.0.5"))
    {
        ModReleases::Release alpha = modRelease("alpha", "Alpha", "1");
        alpha.entry.insert("name_ru", "Альфа");
        alpha.entry.insert("name_en", "Alpha");
        alpha.entry.insert("game_version", gameVersion);
        ModReleases::Release beta = modRelease("beta", "beta", "1");
        beta.entry.insert("game_version", gameVersion);
        service.publish(alpha, "alpha");
        service.publish(beta, "beta");
        MainWindow &window = startWithCatalog();
        if (!install("alpha") || !install("beta"))
            return nullptr;
        const QString archive = game.filePath("local.zip");
        // The engine picks the slug of a local mod and hands it back through the last argument;
        // until then nobody knows it, which is why the expected questions carry %1.
        if (!ZipFixture().addFile("Program/local.txt", "my fleet\n").write(archive)
            || !mods->installLocalArchive(archive, kLocalName, "Me", "A mod of my own", &localSlug))
            return nullptr;
        // The archive was written into the game folder itself; removed, it cannot turn up in the
        // snapshots taken later.
        QFile::remove(archive);
        return passStartUpCheck(window) ? &window : nullptr;
    }

    // The update button's click; returns when the update has ended.
    void clickUpdate() const { emit widget<ClickableLabel>("updateButton")->clicked(); }

    // The button is found by its object name, and the callers use the pointer unchecked, so the
    // name must stay in step with the settings dialog.
    QPushButton *reinstallButton() const
    {
        return Peer::options(*window).settingsDialog()->findChild<QPushButton *>(
            QStringLiteral("reinstallPatchesButton"));
    }

    // One list entry for each line of the log view, so that contains() and indexOf() match whole
    // lines. An empty view gives a list with one empty string, so first() and last() have
    // something to return.
    QStringList viewLines() const
    {
        return Peer::gameChangeLogView(*window)->toPlainText().split(QLatin1Char('\n'));
    }

    // Keeps only patch downloads, with repeats and in the order of the service's record. Comparing
    // with the list of 10 and 11 therefore also proves that neither was asked for twice.
    QList<QByteArray> fixRequests() const
    {
        QList<QByteArray> found;
        for (const QByteArray &target : updates.requestedTargets()) {
            if (target.startsWith("/zel/download_fix/"))
                found.append(target);
        }
        return found;
    }

    // Empty until startWithMods() has installed the local mod.
    QString localSlug;
};

// What the window showed at one moment of an update.
struct ControlState
{
    // The defaults are what a test sees if its inspector never ran: updateRunning stays false, so
    // a question that did not come cannot pass for a running update.
    bool updateRunning = false;
    bool suspended = false;
    bool reinstallEnabled = false;
    bool startVisible = false;
    bool updateVisible = false;
    bool variantVisible = false;
    bool variantEnabled = false;
    QString variantText;
};

// Copies the values out, since the controls change again once the box is closed. isHidden() tells
// what was asked of the widget itself; isVisible() would depend on its window being shown as well.
ControlState controlState(GameUpdateWorld &world)
{
    MainWindow &window = *world.window;
    const auto *variant = world.widget<ClickableLabel>("updateVariantButton");
    ControlState state;
    state.updateRunning = Peer::updateRunning(window);
    state.suspended = world.mods->operationsSuspended();
    state.reinstallEnabled = world.reinstallButton()->isEnabled();
    state.startVisible = !world.widget<QWidget>("startButton")->isHidden();
    state.updateVisible = !world.widget<QWidget>("updateButton")->isHidden();
    state.variantVisible = !variant->isHidden();
    state.variantEnabled = variant->isEnabled();
    state.variantText = variant->text();
    return state;
}

// Acts on the reinstall dialog from inside its own loop, once it shows.
class ReinstallDialogAnswer
{
public:
    using Action = std::function<void(QDialog *dialog)>;

    // The click that opens the dialog returns only after the dialog has closed, so nothing written
    // after the click could answer it. A timer runs in the dialog's own event loop instead. The
    // object must therefore exist before the click and live until it returns; the timer goes with
    // it.
    explicit ReinstallDialogAnswer(Action action)
        : m_action(std::move(action))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                // The dialog must be visible as well as present: one already built but not yet
                // shown is left for a later tick.
                if (widget->objectName() == QLatin1String("patchReinstallDialog") && widget->isVisible()) {
                    // Stopped before the action, which may run an event loop of its own; another
                    // tick would answer the same dialog twice.
                    m_timer.stop();
                    m_seen = true;
                    m_action(static_cast<QDialog *>(widget));
                    // The action normally closes the dialog, so the list of widgets is not walked
                    // any further.
                    return;
                }
            }
        });
        m_timer.start(10);
    }

    // Stays false if the dialog never came up, which is what reinstallRefused() relies on.
    bool seen() const { return m_seen; }

    // The player picks the patch with this key and confirms.
    static Action reinstallFrom(const QString &key)
    {
        // The key is the item's data, not its text: "10" picks the entry shown as v1.0.0.6. An
        // unknown key gives index -1, which leaves nothing selected when the dialog is accepted.
        return [key](QDialog *dialog) {
            auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("patchReinstallCombo"));
            combo->setCurrentIndex(combo->findData(key));
            dialog->accept();
        };
    }

private:
    Action m_action;
    QTimer m_timer;
    bool m_seen = false;
};

} // namespace

// Each test builds its own world, so rows share no game folder, service or window. The clicks that
// start an update or a reinstall return only when it has ended, so whatever must happen in between
// is set up first: answers to message boxes, an inspector, a ReinstallDialogAnswer, or a slot on
// the update service's requests. What such a hook sees is stored in locals and checked after the
// click.
class TestGameUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void modsInTheWay_data();
    void modsInTheWay();
    void noModTouchedNoQuestion();
    void refusedBeforeStart_data();
    void refusedBeforeStart();
    void failureKeepsReport_data();
    void failureKeepsReport();
    void reinstallDialog_data();
    void reinstallDialog();
    void reinstallRemovesEveryMod();
    void reinstallRefused_data();
    void reinstallRefused();
    void reinstallFailure();
    void removalFailureStopsUpdate_data();
    void removalFailureStopsUpdate();
    void secondPatchFails();
    void languageSwitchDuringUpdate();
    void readOnlyGameFolder();
};

void TestGameUpdate::initTestCase()
{
    // Worlds come and go, and with each its window. By default Qt quits the application when the
    // last window closes, which could end the event loops later tests wait in.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestGameUpdate::modsInTheWay_data()
{
    QTest::addColumn<int>("language");
    // Buttons and languages travel as int, which needs no metatype declaration, and are cast back
    // in the test.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("question"); // %1: the local mod's slug

    // A mod is listed as name and slug, but "beta", whose name is its slug, appears just once. The
    // first list holds the mods whose files the patches replace, alpha.txt and local.txt; beta.txt
    // is in neither archive.
    const QString ru = QStringLiteral("Обновление игры затрагивает файлы этих модов. Они будут удалены:\n"
                                      "• Альфа (alpha)\n• Мой флот (%1)\n\n"
                                      "Эти моды останутся установленными:\n• beta\n\n"
                                      "Продолжить обновление игры?");
    // Only the name of "alpha" changes with the language, as its catalog entry has name_en beside
    // name_ru.
    const QString en =
        QStringLiteral("This game update changes files used by these mods. They will be removed:\n"
                       "• Alpha (alpha)\n• Мой флот (%1)\n\n"
                       "These mods will remain installed:\n• beta\n\n"
                       "Continue updating the game?");
    QTest::newRow("yes") << int(Translator::langRussian) << int(QMessageBox::Yes)
                         << QStringLiteral("Обновление игры и моды") << ru;
    QTest::newRow("no") << int(Translator::langRussian) << int(QMessageBox::No)
                        << QStringLiteral("Обновление игры и моды") << ru;
    QTest::newRow("yes, english") << int(Translator::langEnglish) << int(QMessageBox::Yes)
                                  << QStringLiteral("Game update and mods") << en;
    // Closing the box without a button must count as No, so this row expects the same untouched
    // folder.
    QTest::newRow("box closed, english") << int(Translator::langEnglish) << int(QMessageBox::NoButton)
                                         << QStringLiteral("Game update and mods") << en;
}

// The patches touch two of three installed mods: the question names them and the one that
// stays; Yes removes exactly those two and the update goes on, anything else leaves the game
// folder as it was.
void TestGameUpdate::modsInTheWay()
{
    QFETCH(int, language);
    QFETCH(int, answer);
    QFETCH(QString, title);
    QFETCH(QString, question);

    GameUpdateWorld world(static_cast<Translator::availableLanguages>(language));
    MainWindow *started = world.startWithMods();
    QVERIFY(started);
    MainWindow &window = *started;
    QVERIFY(!world.widget<QWidget>("updateVariantButton")->isHidden());
    // Taken once the mods are installed, so the comparison after a refusal covers their files too.
    const QMap<QString, QByteArray> before = world.game.snapshot();

    ControlState duringQuestion;
    // The inspector runs while the question is open, the only moment at which the controls can be
    // seen held by the update.
    world.messages.setInspector([&](QMessageBox *) { duringQuestion = controlState(world); });
    // The answer is laid ready before the click: the box opens and is answered inside
    // clickUpdate().
    if (answer == QMessageBox::NoButton)
        world.messages.closeBox();
    else
        world.messages.click(static_cast<QMessageBox::StandardButton>(answer));
    world.clickUpdate();

    QCOMPARE(world.messages.shown().size(), 1);
    const MarineUi::ShownMessage &shown = world.messages.shown().first();
    QCOMPARE(shown.title, title);
    QCOMPARE(shown.text, question.arg(world.localSlug));
    QCOMPARE(shown.buttons, QMessageBox::Yes | QMessageBox::No);
    // No is the default, so a stray Enter removes no mod.
    QCOMPARE(shown.defaultButton, QMessageBox::No);
    // Both archives were in and checked before the question; the update held everything else.
    QCOMPARE(world.fixRequests(), (QList<QByteArray> {"/zel/download_fix/10", "/zel/download_fix/11"}));
    QVERIFY(duringQuestion.updateRunning);
    QVERIFY(duringQuestion.suspended);
    QVERIFY(!duringQuestion.reinstallEnabled);
    QVERIFY(!duringQuestion.startVisible);
    QVERIFY(!duringQuestion.updateVisible);
    // The variant button is the one control that stays in sight during the update: disabled and
    // with a waiting text, while launch and update are both hidden.
    QVERIFY(duringQuestion.variantVisible);
    QVERIFY(!duringQuestion.variantEnabled);
    QCOMPARE(duringQuestion.variantText,
             language == Translator::langEnglish ? QStringLiteral("Wait...") : QStringLiteral("Ожидайте..."));

    // What holds after either answer comes first: the suspension is lifted and the buttons work
    // again. Which button shows depends on the answer and is checked in the branches.
    const ControlState after = controlState(world);
    QVERIFY(!after.updateRunning);
    QVERIFY(!after.suspended);
    QVERIFY(after.reinstallEnabled);
    QVERIFY(!after.updateVisible);
    QVERIFY(after.variantEnabled);
    QVERIFY(!Peer::startVariantShown(window));

    if (answer == QMessageBox::Yes) {
        QCOMPARE(world.mods->installedSlugs(), QStringList {"beta"});
        // The text is the patch's and not the mod's: the mod was removed first, and the patch then
        // wrote its own file in the same place.
        QCOMPARE(world.game.readFile("Program/alpha.txt"), QByteArray("patched by 10\n"));
        QCOMPARE(world.game.readFile("Program/local.txt"), QByteArray("patched by 11\n"));
        QCOMPARE(world.game.readFile("Program/beta.txt"), QByteArray("beta 1\n"));
        // Both patches went in: 10 alone would have left 1.0.0.6.
        QCOMPARE(world.mods->localGameVersion(), QStringLiteral("1.0.0.7"));
        QCOMPARE(Peer::gameVersionDate(window), QStringLiteral("07.01.2026"));
        // Up to date: launch at its rest place.
        QVERIFY(after.startVisible);
        QVERIFY(!after.variantVisible);
        QCOMPARE(world.widget<QWidget>("startButton")->geometry(), QRect(820, 478, 132, 53));
        QVERIFY(!world.viewLines().contains(notFinished(language)));
    } else {
        QCOMPARE(world.mods->installedSlugs(), (QStringList {"alpha", "beta", world.localSlug}));
        const QMap<QString, QByteArray> afterFiles = world.game.snapshot();
        // The message names the paths that differ; comparing the maps alone would only say that
        // they do.
        QVERIFY2(afterFiles == before, qPrintable(describeSnapshotDifference(before, afterFiles)));
        QCOMPARE(world.mods->localGameVersion(), QStringLiteral("1.0.0.5"));
        const QStringList lines = world.viewLines();
        // The closing line comes last, after the updater's own line saying that no file was
        // replaced.
        QCOMPARE(lines.last(), notFinished(language));
        QVERIFY2(lines.indexOf(refused(language)) >= 0, qPrintable(lines.join(" | ")));
        QVERIFY(!after.startVisible);
        QVERIFY(after.variantVisible);
    }
}

// No installed mod has a file the patches replace: nothing is asked and the update goes in.
void TestGameUpdate::noModTouchedNoQuestion()
{
    GameUpdateWorld world;
    // Only "beta" is installed. Its file is Program/beta.txt, while the archives carry alpha.txt,
    // local.txt and the version header, so nothing overlaps.
    world.service.publish(world.modRelease("beta", "beta", "1"), "beta");
    MainWindow &window = world.startWithCatalog();
    QVERIFY(world.install("beta"));
    QVERIFY(GameUpdateWorld::passStartUpCheck(window));

    world.clickUpdate();
    // No box at all, not even one for the result: a plain update reports in the view.
    QVERIFY(world.messages.shown().isEmpty());
    QCOMPARE(world.mods->installedSlugs(), QStringList {"beta"});
    // No mod ever had this file here; the patch creates it.
    QCOMPARE(world.game.readFile("Program/local.txt"), QByteArray("patched by 11\n"));
    QCOMPARE(world.mods->localGameVersion(), QStringLiteral("1.0.0.7"));
    // The log shows the new version as installed; no update is offered any more.
    QVERIFY(!Peer::updater(window).isFixUpdateAviable());
    QVERIFY(!world.widget<QWidget>("startButton")->isHidden());
}

void TestGameUpdate::refusedBeforeStart_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("title");
    // The engine words its own state error, so the damaged row leaves this empty and the test
    // fills it in from stateError().
    QTest::addColumn<QString>("text"); // empty: the engine's state error

    QTest::newRow("damaged mod state") << "damaged" << int(QMessageBox::Critical)
                                       << QStringLiteral("Состояние модов повреждено") << QString();
    QTest::newRow("mod install running")
        << "busy" << int(QMessageBox::Warning) << QStringLiteral("Обновление игры")
        << QStringLiteral("Дождитесь окончания установки мода");
}

// A mod state that cannot be trusted, or a mod operation on its way: the player is told and
// nothing is downloaded.
void TestGameUpdate::refusedBeforeStart()
{
    QFETCH(QString, cause);
    QFETCH(int, icon);
    QFETCH(QString, title);
    QFETCH(QString, text);

    GameUpdateWorld world;
    // Kept in a variable because the busy row serves the same archive again, from a reply of its
    // own.
    const ModReleases::Release held = world.modRelease("held", "Held", "1");
    world.service.publish(held, "held");
    if (cause == QLatin1String("damaged")) {
        // A link stands where the engine keeps its own folder. It is made before the window
        // starts, so the engine meets it on its first look; isStateValid() below confirms that it
        // was refused.
        QVERIFY(world.game.makeDir("elsewhere"));
        QVERIFY(world.game.makeSymlink(world.game.filePath("elsewhere"), ".zel-mods"));
    }
    MainWindow &window = world.startWithCatalog();
    QVERIFY(GameUpdateWorld::passStartUpCheck(window));
    if (cause == QLatin1String("busy")) {
        HttpTestReply reply = HttpTestReply::ok(held.archive, "application/zip");
        // The reply's body is held back, so the install can neither finish nor fail until
        // releaseHeld(), and the engine stays busy for as long as the test needs.
        reply.holdBody = true;
        world.service.server.route("/mods/download/held-1.zip", reply);
        world.mods->install("held");
        // Waits until the download has reached the service, so that the update button is clicked
        // in the middle of the install and not before it.
        QVERIFY(waitUntil([&] { return world.requestsTo("/mods/download/held-1.zip") == 1; }));
        QVERIFY(world.mods->isBusy());
    } else {
        QVERIFY(!world.mods->isStateValid());
        text = world.mods->stateError();
    }
    // Compared after the click: a refusal must come before the update clears the log or writes its
    // first line.
    const QStringList viewBefore = world.viewLines();

    world.clickUpdate();
    QCOMPARE(world.messages.shown().size(), 1);
    QCOMPARE(int(world.messages.shown().first().icon), icon);
    QCOMPARE(world.messages.shown().first().title, title);
    QCOMPARE(world.messages.shown().first().text, text);
    // The refusal comes before any patch is fetched, so the list is empty and not merely short.
    QVERIFY(world.fixRequests().isEmpty());
    QCOMPARE(world.viewLines(), viewBefore);
    QVERIFY(!Peer::updateRunning(window));
    QVERIFY(world.widget<QWidget>("updateVariantButton")->isEnabled());

    if (cause == QLatin1String("busy")) {
        // The held body is let go and the install runs to its end, so that the world is not torn
        // down with an operation still under way.
        world.service.server.releaseHeld();
        QVERIFY(waitUntil([&] { return !world.mods->isBusy(); }, 20000));
    }
}

void TestGameUpdate::failureKeepsReport_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("reason");
    QTest::newRow("russian")
        << int(Translator::langRussian)
        << QStringLiteral("⚠️ Не удалось получить и проверить патч 11");
    QTest::newRow("english") << int(Translator::langEnglish)
                             << QStringLiteral("⚠️ Could not download and verify patch 11");
}

// A patch the service cannot deliver: the updater's reasons stay in the view under the
// re-rendered log, the closing line last; launch stays hidden while the update is still
// there to take, and the update can be tried again.
void TestGameUpdate::failureKeepsReport()
{
    QFETCH(int, language);
    QFETCH(QString, reason);

    GameUpdateWorld world(static_cast<Translator::availableLanguages>(language));
    // Patch 11 stays in the log but its archive is gone, while patch 10 can still be had. That
    // shows whether one missing archive keeps the other from being applied.
    world.updates.removeArchive(Service::GameLog, "11");
    world.service.publish(world.modRelease("waiting", "Waiting", "1"), "waiting");
    MainWindow &window = world.startWithCatalog();
    QVERIFY(world.install("waiting"));
    QVERIFY(GameUpdateWorld::passStartUpCheck(window));
    const QMap<QString, QByteArray> before = world.game.snapshot();
    // A catalog refresh during the update finds a new release of an installed mod: queued, and
    // held while the update runs. A failed update empties the queue.
    world.service.publish(world.modRelease("waiting", "Waiting", "2"), "waiting");
    // Filled only if the refresh during the update succeeds; otherwise it stays empty and the
    // comparison after the click fails.
    QStringList queuedDuringUpdate;
    QObject::connect(&world.updates.server(), &HttpTestServer::requestReceived, &window,
                     [&](const HttpTestRequest &request) {
                         if (request.path != Service::path(Service::FixArchive, "10"))
                             return;
                         // Put off to the next turn of the event loop, so the refresh does not run
                         // inside the server's own signal. It still falls within clickUpdate(),
                         // which is what keeps the captured locals alive.
                         QTimer::singleShot(0, &window, [&] {
                             if (world.refreshCatalog())
                                 queuedDuringUpdate = Peer::automaticUpdates(window).queued();
                         });
                     });
    // The delay keeps the update waiting for patch 10 while the catalog is refreshed.
    world.updates.setFault(
        Service::FixArchive, "10", [](HttpTestReply &reply) { reply.delayMs = 300; }, 1);

    world.clickUpdate();
    QCOMPARE(queuedDuringUpdate, QStringList {"waiting"});
    const QStringList lines = world.viewLines();
    QCOMPARE(lines.last(), notFinished(language));
    // Searched as a whole line, so the reason must stand alone in the view with exactly this
    // wording.
    QVERIFY2(lines.indexOf(reason) >= 0, qPrintable(lines.join(" | ")));
    QVERIFY(lines.indexOf(QStringLiteral("Начат процесс обновления")) >= 0
            || lines.indexOf(QStringLiteral("The update process has started")) >= 0);
    // Re-rendered above the report: the log's own entries come first.
    QVERIFY2(lines.indexOf(QStringLiteral("zelmora.ru")) == 0, qPrintable(lines.join(" | ")));
    QVERIFY(world.messages.shown().isEmpty());
    // The release queued above must not start once the suspension is lifted: the queue is empty
    // and "waiting" is still at version 1.
    QVERIFY(Peer::automaticUpdates(window).queued().isEmpty());
    QCOMPARE(world.mods->installedVersion("waiting"), QStringLiteral("1"));
    // Patch 10 arrived complete and yet changed nothing: archives are all fetched before the first
    // one is applied.
    QCOMPARE(world.game.snapshot(), before);
    QCOMPARE(world.mods->localGameVersion(), QStringLiteral("1.0.0.5"));

    const auto *variant = world.widget<ClickableLabel>("updateVariantButton");
    QVERIFY(!variant->isHidden());
    QVERIFY(variant->isEnabled());
    // The text is back from waiting to its usual one in the interface language, so the player can
    // try again with this button.
    QCOMPARE(variant->text(),
             language == Translator::langEnglish ? QStringLiteral("Update...▲")
                                                 : QStringLiteral("Обновить...▲"));
    QVERIFY(world.widget<QWidget>("startButton")->isHidden());
    QVERIFY(world.widget<QWidget>("updateButton")->isHidden());
    QVERIFY(!world.mods->operationsSuspended());
    QVERIFY(world.reinstallButton()->isEnabled());
}

void TestGameUpdate::reinstallDialog_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("windowTitle");
    QTest::newRow("russian") << int(Translator::langRussian) << QStringLiteral("Переустановить патчи");
    QTest::newRow("english") << int(Translator::langEnglish) << QStringLiteral("Reinstall patches");
}

// The dialog lists every patch with an archive, the newest selected; while it is open no mod
// may change, and Cancel leaves everything as it was.
void TestGameUpdate::reinstallDialog()
{
    QFETCH(int, language);
    QFETCH(QString, windowTitle);

    // The header is at fix 7, the newest in the log: patches can be reinstalled with no update on
    // offer.
    GameUpdateWorld world(static_cast<Translator::availableLanguages>(language), gameHeader(7, "07.01.2026"));
    MainWindow &window = world.startWithCatalog();
    QVERIFY(GameUpdateWorld::passStartUpCheck(window));
    QDialog *settings = Peer::options(window).settingsDialog();

    // The values are collected inside the dialog's loop and compared after it has closed, where a
    // failed check ends the test function itself.
    QStringList items;
    QStringList keys;
    QString selected;
    bool repairModeOpen = false;
    bool suspendedOpen = false;
    QWidget *parent = nullptr;
    QString title;
    ReinstallDialogAnswer answer([&](QDialog *dialog) {
        auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("patchReinstallCombo"));
        // A missing combo leaves the lists empty, so the comparison below fails with a message
        // instead of a crash here.
        for (int i = 0; combo && i < combo->count(); ++i) {
            items << combo->itemText(i);
            keys << combo->itemData(i).toString();
        }
        selected = combo ? combo->currentText() : QString();
        QVERIFY(dialog->findChild<QWidget *>(QStringLiteral("repairWarning")));
        // The phase changes as soon as the dialog opens, not when the player confirms; that is
        // what keeps mods from changing under an open dialog.
        repairModeOpen = Peer::phase(window) == Peer::Phase::PatchReinstall;
        suspendedOpen = world.mods->operationsSuspended();
        parent = dialog->parentWidget();
        title = dialog->windowTitle();
        dialog->reject();
    });
    world.reinstallButton()->click();

    QVERIFY(answer.seen());
    // Entry 5 is absent because it has no archive. The rest run from oldest to newest, so the
    // selected one is the last.
    QCOMPARE(
        items,
        (QStringList {QStringLiteral("v1.0.0.6 · 06.01.2026"), QStringLiteral("v1.0.0.7 · 07.01.2026")}));
    QCOMPARE(keys, (QStringList {"10", "11"}));
    QCOMPARE(selected, QStringLiteral("v1.0.0.7 · 07.01.2026"));
    QCOMPARE(title, windowTitle);
    QCOMPARE(parent, settings);
    QVERIFY(repairModeOpen);
    QVERIFY(suspendedOpen);
    // Cancel must undo both effects of opening the dialog, the phase and the suspension, or later
    // mod operations would stay blocked.
    QCOMPARE(Peer::phase(window), Peer::Phase::Idle);
    QVERIFY(!world.mods->operationsSuspended());
    QVERIFY(world.fixRequests().isEmpty());
    QVERIFY(world.messages.shown().isEmpty());
}

// A reinstall from patch 10 with a catalog mod and a local mod installed: both go without a
// question, patch 10 and then 11 are downloaded and applied, and the player is told.
void TestGameUpdate::reinstallRemovesEveryMod()
{
    GameUpdateWorld world(Translator::langRussian, gameHeader(7, "07.01.2026"));
    // Three mods go in: "alpha" and "beta" from the catalog and the local one.
    MainWindow *started = world.startWithMods(QStringLiteral("1.0.0.7"));
    QVERIFY(started);
    MainWindow &window = *started;
    QCOMPARE(world.mods->installedSlugs().size(), 3);
    // The file no longer matches what the mod installed. The removal must cope with that, and the
    // patch's text must win in the end.
    world.game.writeFile(QStringLiteral("Program/alpha.txt"), "edited by the player\n");
    Options &options = Peer::options(window);
    QDialog *settings = qobject_cast<QDialog *>(options.getOptionsWidget());
    QVERIFY(settings);
    // Shown on purpose: the check near the end that the dialog is hidden would prove nothing if it
    // had never been open.
    settings->show();

    // Starts as true so that the check fails if installedChanged never comes. The update holds mod
    // operations while it runs, yet the mods must go through that same engine, so the suspension
    // has to be lifted for the removal.
    bool suspendedAtRemoval = true;
    QObject::connect(world.mods, &Mods::installedChanged, world.mods,
                     [&] { suspendedAtRemoval = world.mods->operationsSuspended(); });
    ReinstallDialogAnswer answer(ReinstallDialogAnswer::reinstallFrom(QStringLiteral("10")));
    // Answers the one box expected here, the result at the end. No question comes first, as the
    // player has already confirmed in the dialog.
    world.messages.click(QMessageBox::Ok);
    world.reinstallButton()->click();

    QVERIFY(answer.seen());
    QCOMPARE(world.fixRequests(), (QList<QByteArray> {"/zel/download_fix/10", "/zel/download_fix/11"}));
    QVERIFY(world.mods->installedSlugs().isEmpty());
    QVERIFY(!suspendedAtRemoval);
    QCOMPARE(world.game.readFile("Program/alpha.txt"), QByteArray("patched by 10\n"));
    QCOMPARE(world.game.readFile("Program/local.txt"), QByteArray("patched by 11\n"));
    // No patch touches beta.txt, and a plain update would have left "beta" installed; a reinstall
    // removes every mod.
    QVERIFY(!world.game.exists("Program/beta.txt"));
    QCOMPARE(world.mods->localGameVersion(), QStringLiteral("1.0.0.7"));
    QCOMPARE(world.messages.shown().size(), 1);
    QCOMPARE(world.messages.shown().first().title, QStringLiteral("Переустановить патчи"));
    QCOMPARE(world.messages.shown().first().text, QStringLiteral("Патчи успешно переустановлены."));
    // The settings dialog opened above has closed by itself, so the player sees the game log
    // again.
    QVERIFY(!settings->isVisible());
    QCOMPARE(Peer::phase(window), Peer::Phase::Idle);
    QVERIFY(!world.mods->operationsSuspended());
    QVERIFY(!world.widget<QWidget>("startButton")->isHidden());
    QVERIFY(!world.viewLines().contains(notFinished(Translator::langRussian)));
}

void TestGameUpdate::reinstallRefused_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text"); // empty: the engine's state error
    // Tells which window the box must belong to: the settings dialog for a launcher that is merely
    // busy, the main window for a broken mod state or a missing patch list.
    QTest::addColumn<bool>("overSettings");

    const int ru = Translator::langRussian;
    const int en = Translator::langEnglish;
    const QString wait = QStringLiteral("Дождитесь окончания инициализации или текущего обновления.");
    QTest::newRow("automatic update running")
        << "automatic" << ru << QStringLiteral("Подождите") << wait << true;
    QTest::newRow("automatic update running, english")
        << "automatic" << en << QStringLiteral("Please wait")
        << QStringLiteral("Wait for initialization or the current update to finish.") << true;
    QTest::newRow("initializing") << "initializing" << ru << QStringLiteral("Подождите") << wait << true;
    QTest::newRow("game update running")
        << "updateRunning" << ru << QStringLiteral("Подождите") << wait << true;
    QTest::newRow("damaged mod state")
        << "damaged" << ru << QStringLiteral("Ошибка состояния модов") << QString() << false;
    QTest::newRow("no patch list") << "noPatches" << ru << QStringLiteral("Переустановить патчи")
                                   << QStringLiteral("Список патчей недоступен. Подключитесь к серверу и "
                                                     "перезапустите лаунчер.")
                                   << false;
    QTest::newRow("no patch list, english")
        << "noPatches" << en << QStringLiteral("Reinstall patches")
        << QStringLiteral("No patch list is available. Connect to the server and restart the launcher.")
        << false;
}

// Each refusal tells the player why, shows no dialog and changes nothing. The causes are
// brought about as a player or a service would: an automatic update held at its manifest, the
// change logs not yet in, the reinstall asked for while a game update waits for its patch.
void TestGameUpdate::reinstallRefused()
{
    QFETCH(QString, cause);
    QFETCH(int, language);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, overSettings);

    // This row alone needs a game behind the log, since an update must really be running; the
    // other rows start at the newest version.
    const bool duringUpdate = cause == QLatin1String("updateRunning");
    GameUpdateWorld world(static_cast<Translator::availableLanguages>(language),
                          duringUpdate ? gameHeader(5, "01.01.2026") : gameHeader(7, "07.01.2026"));
    if (cause == QLatin1String("damaged")) {
        QVERIFY(world.game.makeDir("elsewhere"));
        QVERIFY(world.game.makeSymlink(world.game.filePath("elsewhere"), ".zel-mods"));
    }
    // The log is replaced by one entry at the game's own version and without an archive, so the
    // log does arrive but there is no patch in it to offer.
    if (cause == QLatin1String("noPatches"))
        world.updates.setChangeLog(Service::GameLog,
                                   {FakeChangeLogEntry(5).version(1, 0, 0, 7).date("07.01.2026")});
    const bool automatic = cause == QLatin1String("automatic");
    if (automatic)
        world.service.publish(world.modRelease("alpha", "Alpha", "1"), "alpha");
    MainWindow &window = world.startWithCatalog();
    // Skipping this step is what makes the initializing row: the button is clicked with the
    // start-up check still unfinished.
    if (cause != QLatin1String("initializing"))
        QVERIFY(GameUpdateWorld::passStartUpCheck(window));
    if (automatic) {
        QVERIFY(world.install("alpha"));
        const ModReleases::Release next = world.modRelease("alpha", "Alpha", "2");
        world.service.publish(next, "alpha");
        // The order counts. Version 2 is published first and its manifest route then replaced by a
        // held one, so the catalog already announces the release while its manifest cannot be read
        // to the end.
        HttpTestReply held = HttpTestReply::ok(next.manifestBody());
        held.holdBody = true;
        world.service.server.route(GameUpdateWorld::manifestPath("alpha"), held);
        // Counted after the install, which may have asked for the manifest itself; only the growth
        // by one shows that the automatic update has reached the service.
        const int manifests = world.requestsTo(GameUpdateWorld::manifestPath("alpha"));
        QVERIFY(world.refreshCatalog());
        QCOMPARE(Peer::automaticUpdates(window).running(), QStringLiteral("alpha"));
        QVERIFY(waitUntil(
            [&] { return world.requestsTo(GameUpdateWorld::manifestPath("alpha")) == manifests + 1; }));
    } else if (cause == QLatin1String("damaged")) {
        text = world.mods->stateError();
    }

    QWidget *parent = nullptr;
    world.messages.setInspector([&](QMessageBox *box) { parent = box->parentWidget(); });
    // Should the dialog come up against expectation, it is closed at once, so the test fails on
    // seen() instead of waiting in the dialog for ever.
    ReinstallDialogAnswer answer([](QDialog *dialog) { dialog->reject(); });
    int fixRequestsBefore = 0;
    if (duringUpdate) {
        // The settings dialog's button is off meanwhile; its request comes all the same.
        world.updates.setFault(
            Service::FixArchive, "10", [](HttpTestReply &reply) { reply.holdBody = true; }, 1);
        // Starts at Idle, so the comparison with GameUpdate after the click also fails if the slot
        // below never ran.
        Peer::Phase phaseAtRequest = Peer::Phase::Idle;
        QObject::connect(&world.updates.server(), &HttpTestServer::requestReceived, &window,
                         [&](const HttpTestRequest &request) {
                             if (request.path != Service::path(Service::FixArchive, "10"))
                                 return;
                             // Runs on the next turn of the event loop, inside the update's wait.
                             // The signal is sent directly, and the refusal is over before the
                             // held patch is let go; without releaseHeld() here, clickUpdate()
                             // would not return.
                             QTimer::singleShot(0, &window, [&] {
                                 phaseAtRequest = Peer::phase(window);
                                 emit Peer::options(window).patchReinstallRequested();
                                 world.updates.server().releaseHeld();
                             });
                         });
        world.clickUpdate();
        QCOMPARE(phaseAtRequest, Peer::Phase::GameUpdate);
        fixRequestsBefore = world.fixRequests().size();
        // Two requests are the update's own, patches 10 and 11. A reinstall that slipped through
        // would have fetched more.
        QCOMPARE(fixRequestsBefore, 2);
    } else {
        world.reinstallButton()->click();
    }

    QVERIFY(!answer.seen());
    QCOMPARE(world.messages.shown().size(), 1);
    QCOMPARE(world.messages.shown().first().title, title);
    QCOMPARE(world.messages.shown().first().text, text);
    // The inspector noted the box's parent while it was open, as the box may be gone by now.
    QCOMPARE(parent,
             overSettings ? static_cast<QWidget *>(Peer::options(window).settingsDialog())
                          : static_cast<QWidget *>(&window));
    QVERIFY(Peer::phase(window) != Peer::Phase::PatchReinstall);
    QCOMPARE(world.fixRequests().size(), fixRequestsBefore);
    if (automatic) {
        QVERIFY(world.mods->operationsSuspended() == false);
        // The held manifest is let go and the automatic update runs out before the world is
        // destroyed.
        world.service.server.releaseHeld();
        QVERIFY(waitUntil([&] { return Peer::automaticUpdates(window).running().isEmpty(); }, 20000));
    } else {
        QCOMPARE(world.mods->operationsSuspended(), false);
    }
}

// A reinstall whose second patch cannot be had: no mod goes, no file changes, the player is
// told, and the controls are back.
void TestGameUpdate::reinstallFailure()
{
    GameUpdateWorld world(Translator::langEnglish, gameHeader(7, "07.01.2026"));
    // Patch 10 can be had and patch 11 answers with an error, so the failure comes when one
    // archive is already in.
    world.updates.setFault(Service::FixArchive, "11", Service::status(500));
    MainWindow *started = world.startWithMods(QStringLiteral("1.0.0.7"));
    QVERIFY(started);
    MainWindow &window = *started;
    const QMap<QString, QByteArray> before = world.game.snapshot();

    // Starts from 10, so both archives are needed and the faulty one cannot be passed over.
    ReinstallDialogAnswer answer(ReinstallDialogAnswer::reinstallFrom(QStringLiteral("10")));
    world.messages.click(QMessageBox::Ok);
    world.reinstallButton()->click();

    QVERIFY(answer.seen());
    QCOMPARE(world.messages.shown().size(), 1);
    QCOMPARE(world.messages.shown().first().title, QStringLiteral("Reinstall patches"));
    QCOMPARE(world.messages.shown().first().text,
             QStringLiteral("Reinstallation could not finish. See the game update log and try again."));
    // A reinstall removes every mod, but only once its archives are all in; a download that fails
    // must come before that point.
    QCOMPARE(world.mods->installedSlugs().size(), 3);
    QCOMPARE(world.game.snapshot(), before);
    QCOMPARE(world.viewLines().last(), notFinished(Translator::langEnglish));
    QCOMPARE(Peer::phase(window), Peer::Phase::Idle);
    QVERIFY(!world.mods->operationsSuspended());
    QVERIFY(world.reinstallButton()->isEnabled());
    // The game is at the log's newest version: launch is offered at its rest place.
    QVERIFY(!world.widget<QWidget>("startButton")->isHidden());
    QCOMPARE(world.widget<QWidget>("startButton")->geometry(), QRect(820, 478, 132, 53));
    QVERIFY(world.widget<QWidget>("updateVariantButton")->isHidden());
    // Hidden but enabled: the waiting state was undone although nothing is on offer, so the button
    // works when it is next shown.
    QVERIFY(world.widget<QWidget>("updateVariantButton")->isEnabled());
}

void TestGameUpdate::removalFailureStopsUpdate_data()
{
    QTest::addColumn<bool>("reinstall");

    QTest::newRow("update, the player said Yes") << false;
    QTest::newRow("patch reinstall") << true;
}

// The removal of the mods in the way fails (its journal cannot be written): the player is told,
// the update stops before any patch, and the game folder and the mods stay as they were.
void TestGameUpdate::removalFailureStopsUpdate()
{
    QFETCH(bool, reinstall);

    // Each route needs its own start: fix 7 for a reinstall with no update pending, fix 5 for an
    // update with two patches to install. The mods are made for the same version.
    GameUpdateWorld world(Translator::langRussian,
                          reinstall ? gameHeader(7, "07.01.2026") : gameHeader(5, "01.01.2026"));
    MainWindow *started =
        world.startWithMods(reinstall ? QStringLiteral("1.0.0.7") : QStringLiteral("1.0.0.5"));
    QVERIFY(started);
    MainWindow &window = *started;
    const QMap<QString, QByteArray> before = world.game.snapshot();
    const QStringList installed = world.mods->installedSlugs();
    QCOMPARE(installed.size(), 3);

    // Set up only now, after the three installs, so their own journal writes are not disturbed.
    FaultInjector faults;
    // Only writes to the journal fail. Downloads and all other file work go on as usual, so the
    // run does get as far as the removal.
    faults.setFilter([](FileOps::Op op, const QString &path) {
        return op == FileOps::Op::Write && path.endsWith(QLatin1String("journal.json"));
    });
    faults.failFrom(1);
    // Needed by one row only, but declared outside the branch so that it lives through the whole
    // click.
    std::unique_ptr<ReinstallDialogAnswer> answer;
    if (reinstall) {
        answer = std::make_unique<ReinstallDialogAnswer>(
            ReinstallDialogAnswer::reinstallFrom(QStringLiteral("10")));
        // Answers are used up in the order given. The reinstall shows the removal's failure and
        // then its own result; the update shows its question and then the failure, and ends in the
        // view without another box.
        world.messages.click(QMessageBox::Ok); // the removal's failure
        world.messages.click(QMessageBox::Ok); // the reinstall's result
        world.reinstallButton()->click();
        QVERIFY(answer->seen());
    } else {
        world.messages.click(QMessageBox::Yes); // remove the mods in the way
        world.messages.click(QMessageBox::Ok); // the removal's failure
        world.clickUpdate();
    }

    // Proves that the journal was really reached; otherwise the unchanged folder might have some
    // other cause.
    QVERIFY(faults.failures() >= 1);
    // Looked up by title because its place differs: it is the first box of a reinstall but the
    // second of an update, after the question.
    const QVector<MarineUi::ShownMessage> failures =
        world.shownTitled(QStringLiteral("Не удалось удалить моды"));
    QCOMPARE(failures.size(), 1);
    QVERIFY(!failures.first().text.isEmpty());
    // Every archive was in and checked first; nothing of them went in.
    QCOMPARE(world.fixRequests(), (QList<QByteArray> {"/zel/download_fix/10", "/zel/download_fix/11"}));
    const QMap<QString, QByteArray> after = world.game.snapshot();
    QVERIFY2(after == before, qPrintable(describeSnapshotDifference(before, after)));
    QCOMPARE(world.mods->installedSlugs(), installed);
    // A removal that could not begin must not leave the engine taking its own state for damaged.
    QVERIFY(world.mods->isStateValid());
    const QStringList lines = world.viewLines();
    QVERIFY2(lines.contains(refused(Translator::langRussian)), qPrintable(lines.join(" | ")));
    QCOMPARE(lines.last(), notFinished(Translator::langRussian));
    QCOMPARE(Peer::phase(window), Peer::Phase::Idle);
    QVERIFY(!world.mods->operationsSuspended());
    // Only a reinstall ends with a result box, and it is the last one shown; the update has
    // already said the same in its closing line.
    if (reinstall)
        QCOMPARE(world.messages.shown().constLast().text,
                 QStringLiteral(
                     "Переустановка не завершена. Посмотрите журнал обновлений игры и повторите попытку."));
}

// Two patches, the second failing after the first went in: the log once, with the version the
// first one brought, then the report of both patches, then the closing line.
void TestGameUpdate::secondPatchFails()
{
    GameUpdateWorld world;
    // Where patch 11 writes its file stands a folder: the patch stops before it replaces
    // anything, naming the path.
    QVERIFY(world.game.makeDir(QStringLiteral("Program/local.txt")));
    MainWindow &window = world.startWithCatalog();
    QVERIFY(GameUpdateWorld::passStartUpCheck(window));

    world.clickUpdate();

    // A patch that went in stays in: the failure of the second does not roll the first back, and
    // the version is the one from the header of patch 10.
    QCOMPARE(world.game.readFile("Program/alpha.txt"), QByteArray("patched by 10\n"));
    QCOMPARE(world.mods->localGameVersion(), QStringLiteral("1.0.0.6"));
    const QStringList lines = world.viewLines();
    const QString shown = lines.join(QStringLiteral(" | "));
    // The heading appears once and on the first line, so the log was drawn again over the report
    // and not added a second time.
    QCOMPARE(lines.count(QStringLiteral("zelmora.ru")), 1);
    QCOMPARE(lines.first(), QStringLiteral("zelmora.ru"));
    QStringList statusLines;
    for (const QString &line : lines) {
        if (line.contains(QStringLiteral("Текущая версия: ")))
            statusLines.append(line);
    }
    QCOMPARE(statusLines,
             QStringList {QStringLiteral("⚠️Текущая версия: v1.0.0.6 (06.01.2026)")});
    // Each entry of the log once.
    QCOMPARE(lines.count(QStringLiteral("Игра 1.0.0.7")), 1);
    QCOMPARE(lines.count(QStringLiteral("Игра 1.0.0.5")), 1);
    // The first patch's report, then the second's, below the log.
    const int logEnd = lines.lastIndexOf(QStringLiteral("====================="));
    // Reported as new because no mod had put the file there. indexOf() gives -1 for a missing
    // line, and the comparisons below rule that out: firstPatch must lie after logEnd, which is at
    // least 0, and secondPatch after firstPatch.
    const int firstPatch = lines.indexOf(QStringLiteral("Новый: Program/alpha.txt"));
    const int secondPatch =
        lines.indexOf(QStringLiteral("❌ Обновление игры остановлено из-за ошибки применения патча"));
    QVERIFY2(logEnd >= 0 && firstPatch > logEnd, qPrintable(shown));
    QVERIFY2(lines.contains(QStringLiteral("Загрузка обновления игры 1/2: v1.0.0.6")), qPrintable(shown));
    QVERIFY2(lines.contains(QStringLiteral("Загрузка обновления игры 2/2: v1.0.0.7")), qPrintable(shown));
    // The header was already in the game folder, so it is reported as overwritten where alpha.txt
    // was new.
    QVERIFY2(lines.contains(QStringLiteral("Перезаписан: Program/_mod_on_off.h")), qPrintable(shown));
    QVERIFY2(secondPatch > firstPatch, qPrintable(shown));
    QVERIFY2(
        lines.indexOf(QStringLiteral("Путь занят ссылкой или папкой: Program/local.txt")) > firstPatch,
        qPrintable(shown));
    QCOMPARE(lines.last(), notFinished(Translator::langRussian));
    // Still behind the newest patch: the update stays on offer.
    QVERIFY(!world.widget<QWidget>("updateVariantButton")->isHidden());
}

// A language switch while a game update waits for its patch: the update's report stays, the
// held button reads "wait" in the new language, and the log comes back in it at the end.
void TestGameUpdate::languageSwitchDuringUpdate()
{
    GameUpdateWorld world;
    MainWindow &window = world.startWithCatalog();
    QVERIFY(GameUpdateWorld::passStartUpCheck(window));
    // The body of patch 10 is held, which gives the switch a fixed moment: the update has begun
    // and cannot go on until the slot lets the patch go.
    world.updates.setFault(
        Service::FixArchive, "10", [](HttpTestReply &reply) { reply.holdBody = true; }, 1);
    QString variantDuring;
    QStringList viewDuring;
    QObject::connect(&world.updates.server(), &HttpTestServer::requestReceived, &window,
                     [&](const HttpTestRequest &request) {
                         if (request.path != Service::path(Service::FixArchive, "10"))
                             return;
                         // Everything here happens inside clickUpdate(): a real mouse click on the
                         // language button, a look at the controls, and then the release that lets
                         // the update finish.
                         QTimer::singleShot(0, &window, [&] {
                             QTest::mouseClick(world.widget<ClickableLabel>("languageButton"),
                                               Qt::LeftButton);
                             variantDuring = world.widget<ClickableLabel>("updateVariantButton")->text();
                             viewDuring = world.viewLines();
                             world.updates.server().releaseHeld();
                         });
                     });

    world.clickUpdate();

    QCOMPARE(variantDuring, QStringLiteral("Wait..."));
    // The report keeps the Russian in which it was written; the switch translates the controls but
    // must not wipe or redraw these lines.
    QVERIFY2(viewDuring.mid(0, 3)
                 == QStringList({QStringLiteral("Начат процесс обновления"), QStringLiteral("Загрузка..."),
                                 QStringLiteral("Найдено обновлений игры: 2")}),
             qPrintable(viewDuring.join(" | ")));
    // The log's heading is missing, so the switch did not draw the log over the report of a
    // running update.
    QVERIFY(!viewDuring.contains(QStringLiteral("zelmora.ru")));
    // Done, in English: the log again, the game at the newest version.
    const QStringList lines = world.viewLines();
    QCOMPARE(lines.first(), QStringLiteral("zelmora.ru"));
    QVERIFY2(lines.contains(QStringLiteral("✅Current version: v1.0.0.7 (07.01.2026)")),
             qPrintable(lines.join(" | ")));
    QVERIFY(lines.contains(QStringLiteral("Game 1.0.0.7")));
    // The waiting text is gone and the usual one is back in the new language, not in the one the
    // update started with.
    QCOMPARE(world.widget<ClickableLabel>("updateVariantButton")->text(), QStringLiteral("Update...▲"));
    QCOMPARE(world.widget<ClickableLabel>("startButton")->text(), QStringLiteral("Launch"));
}

// A game folder the launcher cannot write to (read-only for real, also for root): the update
// ends with its reason and its closing line in the view, and no box follows, none about the
// version header either, which is only read.
void TestGameUpdate::readOnlyGameFolder()
{
    GameUpdateWorld world;
    MainWindow &window = world.startWithCatalog();
    QVERIFY(GameUpdateWorld::passStartUpCheck(window));
    QString why;
    // Mounting needs rights that not every machine gives; the test is then skipped with the reason
    // and does not fail.
    if (!PrivateMounts::bindReadOnly(world.game.path(), &why))
        QSKIP(qPrintable(why));
    // Declared after the world, so it runs before the world is destroyed: the folder can be
    // written to again when it has to be cleaned up.
    const auto writable = qScopeGuard([&world] { PrivateMounts::unmount(world.game.path()); });
    // Shows that the mount really blocks writing, for instance for root, whom file permissions
    // alone would not stop.
    QFile probe(world.game.filePath("probe"));
    QVERIFY(!probe.open(QIODevice::WriteOnly));
    // Taken with the folder already read-only and in the mode that leaves nothing out, so a stray
    // download folder would show as well.
    const QMap<QString, QByteArray> before = world.game.snapshot(TestGameFolder::Everything);

    world.clickUpdate();
    const QStringList lines = world.viewLines();
    QCOMPARE(lines.last(), notFinished(Translator::langRussian));
    QVERIFY2(lines.contains(QStringLiteral("Не удалось подготовить папку загрузки обновлений")),
             qPrintable(lines.join(" | ")));
    // Titles and texts are collected so that a failure says which box came up, not just that there
    // was one.
    QStringList boxes;
    for (const auto &shown : world.messages.shown())
        boxes << shown.title + ": " + shown.text;
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(" | ")));
    QCOMPARE(world.game.snapshot(TestGameFolder::Everything), before);
    QCOMPARE(world.mods->localGameVersion(), QStringLiteral("1.0.0.5"));
    QVERIFY(!Peer::updateRunning(window));
}

// These tests show real widgets, so they need this main with its QApplication.
QTEST_MAIN(TestGameUpdate)
#include "tst_gameupdate.moc"
