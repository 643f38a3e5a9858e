// Both interface languages as a player meets them: the main window and the mod library window
// driven through a local mod installation, a refused archive and a failed game update, every
// text read off the screen, the boxes and the update's report; and a switch of language with
// the progress bar's text and the library window's status line on show.

#include "app/mainwindow.h"
#include "modsui/filedialogs.h"
#include "modsui/modswindow.h"
#include "tests/support/eventwait.h"
#include "tests/support/localmodeditorhand.h"
#include "tests/support/mainwindowtestpeer.h"
#include "tests/support/mainwindowworld.h"
#include "tests/support/showntexts.h"
#include "tests/support/zipfixture.h"
#include "ui/clickablelabel.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace {

using Peer = MainWindowTestPeer;

// The game at 1.0.0.5 with patch 10 (v1.0.0.6) offered, whose archive the service has lost:
// the update fails. One catalog mod, named and described in both languages.
class LanguageWorld : public MainWindowWorld
{
public:
    explicit LanguageWorld(Translator::availableLanguages language)
        : MainWindowWorld(language)
        , english(language == Translator::langEnglish)
    {
        updates.setChangeLog(FakeUpdateService::GameLog,
                             {FakeChangeLogEntry(5)
                                  .version(1, 0, 0, 5)
                                  .date("01.01.2026")
                                  .text("Игра 1.0.0.5")
                                  .textEn("Game 1.0.0.5"),
                              FakeChangeLogEntry(10)
                                  .version(1, 0, 0, 6)
                                  .date("06.01.2026")
                                  .text("Новые паруса")
                                  .textEn("New sails")
                                  .archiveName("fix10.zip")});
        ModReleases::Release lights = modRelease("harbour-lights", "Harbour lights", "1");
        lights.entry.insert("name_ru", "Огни гавани");
        lights.entry.insert("name_en", "Harbour lights");
        lights.entry.insert("description_ru", "Фонари на каждом причале.");
        lights.entry.insert("description_en", "Lanterns on every pier.");
        lights.entry.insert("author", "old_salt");
        service.publish(lights, "harbour-lights");

        // Every box as it showed: title, text and buttons.
        messages.setInspector([this](QMessageBox *box) {
            QStringList buttons;
            for (const QAbstractButton *button : box->buttons())
                buttons.append(button->text());
            boxButtons.append(buttons);
            seen.append(shownTexts(box));
        });
    }

    // A local installation of the archive as the player makes it: Yes to the disclaimer, the
    // file chosen, the editor filled, the result box acknowledged.
    void installLocal(const QString &archive)
    {
        ScriptedFileDialogs files;
        files.choose(archive);
        messages.click(QMessageBox::Yes);
        messages.click(QMessageBox::Ok);
        EditorHand hand(english ? QStringLiteral("My fleet") : QStringLiteral("Мой флот"), QStringLiteral("me"),
                        english ? QStringLiteral("Ships of my own.") : QStringLiteral("Свои корабли."), true);
        library()->findChild<QPushButton *>(QStringLiteral("installFileButton"))->click();
        look();
    }

    // What the two windows show now, and the update's report line by line.
    void look()
    {
        seen.append(shownTexts(window.get()));
        if (library() && library()->isVisible())
            seen.append(shownTexts(library()));
        for (const QString &line : Peer::gameChangeLogView(*window)->toPlainText().split(QLatin1Char('\n')))
            seen.append(QStringLiteral("report: ") + line);
    }

    const bool english;
    QStringList seen;
    QList<QStringList> boxButtons;
};

} // namespace

class TestInterfaceLanguage : public QObject
{
    Q_OBJECT

private slots:
    void everyTextInTheLanguage_data();
    void everyTextInTheLanguage();
    void progressBarFollowsASwitch_data();
    void progressBarFollowsASwitch();
    void statusLineFollowsASwitch_data();
    void statusLineFollowsASwitch();
};

void TestInterfaceLanguage::everyTextInTheLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("yesNo");
    QTest::newRow("english") << int(Translator::langEnglish) << QStringList {"&Yes", "&No"};
    QTest::newRow("russian") << int(Translator::langRussian) << QStringList {"&Да", "&Нет"};
}

// In English no Cyrillic anywhere; in Russian no text in Latin letters alone, but for the
// names that read the same in both languages: the launcher's, its web site's, and Qt's "OK",
// which Qt's Russian catalogue keeps.
void TestInterfaceLanguage::everyTextInTheLanguage()
{
    QFETCH(int, language);
    QFETCH(QStringList, yesNo);

    LanguageWorld world(static_cast<Translator::availableLanguages>(language));
    MainWindow &window = world.startWithCatalog();
    QVERIFY(MainWindowWorld::passStartUpCheck(window));
    world.look();
    QVERIFY(world.openLibrary());
    world.look();

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString good = folder.filePath(QStringLiteral("fleet.zip"));
    QVERIFY(ZipFixture().addFile("MyFleet/Program/fleet.txt", "my fleet\n").write(good));
    world.installLocal(good);
    QCOMPARE(world.mods->installedSlugs().size(), 1);

    const QString refused = folder.filePath(QStringLiteral("notes.zip"));
    QVERIFY(ZipFixture().addFile("notes/readme.txt", "no game folders here\n").write(refused));
    world.installLocal(refused);
    QCOMPARE(world.mods->installedSlugs().size(), 1);

    emit world.widget<ClickableLabel>("updateButton")->clicked();
    QVERIFY(!Peer::updateRunning(window));
    world.look();
    const QString report = Peer::gameChangeLogView(window)->toPlainText();
    QVERIFY2(report.contains(QStringLiteral("10")), qPrintable(report));

    // The four boxes: disclaimer, installed, disclaimer, refused.
    QCOMPARE(world.boxButtons.size(), 4);
    QCOMPARE(world.boxButtons.at(0), yesNo);
    QCOMPARE(world.boxButtons.at(2), yesNo);
    QCOMPARE(world.boxButtons.at(1), QStringList {"OK"});

    const bool english = language == Translator::langEnglish;
    const QStringList names {QStringLiteral("ZEL Launcher"), QStringLiteral("zelmora.ru"), QStringLiteral("OK")};
    QStringList wrong;
    for (const QString &text : qAsConst(world.seen)) {
        const QString shown = text.section(QStringLiteral(": "), 1);
        if (english ? hasCyrillic(shown) : latinOnly(shown) && !names.contains(shown))
            wrong.append(text);
    }
    wrong.removeDuplicates();
    if (qEnvironmentVariableIsSet("ZEL_SHOW_TEXTS"))
        qInfo().noquote() << world.seen.join(QLatin1Char('\n'));
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("\n  ") + wrong.join(QStringLiteral("\n  "))));
    // The check saw the windows at all: the texts of each step are there.
    QVERIFY(world.seen.size() > 100);
}

void TestInterfaceLanguage::progressBarFollowsASwitch_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("from russian") << int(Translator::langRussian);
    QTest::newRow("from english") << int(Translator::langEnglish);
}

// The bar's text on show when the flag is clicked, the start-up gate's and then the
// updater's, is worded again in the new language, and back.
void TestInterfaceLanguage::progressBarFollowsASwitch()
{
    QFETCH(int, language);

    LanguageWorld world(static_cast<Translator::availableLanguages>(language));
    MainWindow &window = world.startWithCatalog();
    QVERIFY(MainWindowWorld::passStartUpCheck(window));
    auto *bar = world.widget<QProgressBar>("updateProgressBar");
    auto *flag = world.widget<ClickableLabel>("languageButton");
    const QString gateOpen[] = {QStringLiteral("Инициализация завершена"), QStringLiteral("Initialization complete")};
    QCOMPARE(bar->text(), gateOpen[language]);
    emit flag->clicked();
    QCOMPARE(bar->text(), gateOpen[1 - language]);
    emit flag->clicked();
    QCOMPARE(bar->text(), gateOpen[language]);

    emit world.widget<ClickableLabel>("updateButton")->clicked();
    // The road's end: the patch's archive could not be had.
    const QString failed[] = {QStringLiteral("Обновление не завершено"), QStringLiteral("Update not completed")};
    QCOMPARE(bar->text(), failed[language]);
    emit flag->clicked();
    QCOMPARE(bar->text(), failed[1 - language]);
    emit flag->clicked();
    QCOMPARE(bar->text(), failed[language]);
}

void TestInterfaceLanguage::statusLineFollowsASwitch_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("russian");
    QTest::addColumn<QString>("english");

    const struct
    {
        const char *step;
        const char *russian;
        const char *english;
    } steps[] = {
        // The engine's progress, left by the refusal.
        {"refused archive", "Проверка локального архива…", "Checking local archive…"},
        // The window's own.
        {"mod deleted", "Мод удалён", "Mod deleted"},
        // The engine's catalog status.
        {"cached catalog", "Сервер недоступен — показан сохранённый каталог",
         "Server unavailable — showing the cached catalog"},
    };
    for (const auto &step : steps) {
        for (const int language : {int(Translator::langRussian), int(Translator::langEnglish)}) {
            QTest::addRow("%s, from %s", step.step, language == Translator::langRussian ? "russian" : "english")
                << language << QString::fromUtf8(step.step) << QString::fromUtf8(step.russian)
                << QString::fromUtf8(step.english);
        }
    }
}

// The library window's status line on show when the flag is clicked, whoever worded it, is
// worded again in the new language, and back; its tooltip with it.
void TestInterfaceLanguage::statusLineFollowsASwitch()
{
    QFETCH(int, language);
    QFETCH(QString, step);
    QFETCH(QString, russian);
    QFETCH(QString, english);

    LanguageWorld world(static_cast<Translator::availableLanguages>(language));
    MainWindow &window = world.startWithCatalog();
    QVERIFY(MainWindowWorld::passStartUpCheck(window));
    QVERIFY(world.openLibrary());
    ModsWindow *library = world.library();
    QTemporaryDir folder;
    if (step == QLatin1String("refused archive")) {
        const QString archive = folder.filePath(QStringLiteral("notes.zip"));
        QVERIFY(ZipFixture().addFile("notes/readme.txt", "no game folders here\n").write(archive));
        world.installLocal(archive);
    } else if (step == QLatin1String("mod deleted")) {
        const QString archive = folder.filePath(QStringLiteral("fleet.zip"));
        QVERIFY(ZipFixture().addFile("Program/fleet.txt", "my fleet\n").write(archive));
        world.installLocal(archive);
        QCOMPARE(world.mods->installedSlugs().size(), 1);
        world.messages.click(QMessageBox::Ok);
        library->findChild<QPushButton *>(QStringLiteral("modActionButton"))->click();
        QVERIFY(world.mods->installedSlugs().isEmpty());
    } else {
        world.service.catalogStatus = 503;
        auto *refresh = library->findChild<QPushButton *>(QStringLiteral("refreshButton"));
        refresh->click();
        QVERIFY(waitUntil([refresh] { return refresh->isEnabled(); }));
    }
    auto *status = library->findChild<QLabel *>(QStringLiteral("modsStatus"));
    const QString forms[] = {russian, english};
    QCOMPARE(status->text(), forms[language]);
    const bool tooltip = !status->toolTip().isEmpty();
    if (tooltip)
        QCOMPARE(status->toolTip(), forms[language]);

    auto *flag = world.widget<ClickableLabel>("languageButton");
    emit flag->clicked();
    QCOMPARE(status->text(), forms[1 - language]);
    if (tooltip)
        QCOMPARE(status->toolTip(), forms[1 - language]);
    emit flag->clicked();
    QCOMPARE(status->text(), forms[language]);
}

QTEST_MAIN(TestInterfaceLanguage)
#include "tst_interfacelanguage.moc"
