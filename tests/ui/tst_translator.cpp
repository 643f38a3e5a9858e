/*
 * Checks what a Translator reads from, installs for and writes back to a game folder's language
 * file. Each test that builds one prepares the folder first, because the constructor already picks
 * the language and installs its catalogues. A switch is then judged from several sides: the
 * current language, the langChanged signal, the texts the application hands out and the exact
 * bytes of the file. Installed catalogues belong to the one application object, so a Translator's
 * lifetime matters, and inner scopes end it where a test looks at what remains. Error boxes are
 * answered by a script that is renewed for every test.
 */
#include "ui/translator.h"
#include "ui/marineui.h"
#include "tests/support/gamefolder.h"

#include <QtTest>

// Reaches the catalogue table, so a test can make one catalogue unloadable.
class TranslatorTestPeer
{
public:
    // Only the table entry is written here; the tests follow it with a switch, which is when the
    // new resource name counts. The language is used as the index unchecked, so pass one of
    // Translator's own values.
    static void setCatalogue(Translator &translator, int language, const QString &resource)
    {
        translator.catalogues[language] = resource;
    }
};

namespace {
// Relative to the game folder. startLanguage() also compares rows against it to tell whether the
// standard folder must go first.
const QString kLanguageFile = QStringLiteral("RESOURCE/INI/texts/language.ini");
const QString kRussianTitle = QString::fromUtf8("Ошибка файла");

// What the installed catalogues make of a Translator text: "File error" when English is
// installed, the Russian source otherwise.
QString shownTitle()
{
    // translate() hands back its source text when no installed catalogue knows it, so a Russian
    // title alone cannot tell "Russian installed" from "nothing installed". Tests that need the
    // difference look at a text with an English source or count language changes.
    return QCoreApplication::translate("Translator", "Ошибка файла");
}

// Every value but langEnglish gives the Russian title, matching the fallback of the start.
QString expectedTitle(int language)
{
    return language == Translator::langEnglish ? QStringLiteral("File error") : kRussianTitle;
}

// Counts the language changes that installing or removing a translation sends the program.
class LanguageChanges : public QObject
{
public:
    // Needs a living application object. Qt drops the filter by itself when this object is
    // destroyed, so a local variable is enough to end the counting.
    LanguageChanges() { qApp->installEventFilter(this); }
    // Counts from construction on, so where a test declares the object decides which installs are
    // included.
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A filter on the application sees the events of other objects too. Without the comparison
        // with qApp, the copies that widgets receive would be counted as well.
        if (watched == qApp && event->type() == QEvent::LanguageChange)
            ++count;
        // Returning false passes the event on, so counting does not keep the application from
        // retranslating its widgets.
        return false;
    }
};

} // namespace

// Qt Test runs the private slots as tests, calls init() and cleanup() around each data row, and
// takes the rows from the slot of the same name ending in _data.
class TestTranslator : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startLanguage_data();
    void startLanguage();
    void switchRoundTrip_data();
    void switchRoundTrip();
    void signalBeforeFileChanges();
    void fileWithoutKey();
    void missingFolder();
    void unloadableCatalogueKeepsLanguage();
    void qtTextsFollow_data();
    void qtTextsFollow();
    void qtTextsOfTheLastSwitch();
    void retranslated_data();
    void retranslated();

private:
    // Answers every error box and keeps what it showed.
    std::unique_ptr<MarineUi::ScriptedMessages> script;
};

void TestTranslator::init()
{
    // Language changes an earlier test left posted would otherwise arrive inside the next
    // modal box and be counted there.
    QCoreApplication::sendPostedEvents();
    // A new object for each row means that shown() starts empty, so the tests can compare absolute
    // numbers of boxes.
    script.reset(new MarineUi::ScriptedMessages);
    // The answers must be queued before a Translator exists, since its constructor can already
    // open a box, as in missingFolder().
    script->click(QMessageBox::Ok, 5);
}

// Runs after the test function has returned, also when a failed check left it early, so the test's
// local Translators are gone before the script is.
void TestTranslator::cleanup()
{
    script.reset();
}

// Only the exact lower-case value "english" under the exact key selects English; anything else
// falls back to Russian without an error box.
void TestTranslator::startLanguage_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("language");

    const int ru = Translator::langRussian;
    const int en = Translator::langEnglish;
    QTest::newRow("english CRLF") << kLanguageFile << QByteArray("x = 1\r\ndefaultLanguage = english\r\n")
                                  << en;
    QTest::newRow("english LF") << kLanguageFile << QByteArray("x = 1\ndefaultLanguage = english\n") << en;
    // Neither spaces around the equals sign nor a line end after the value may be required.
    QTest::newRow("english last line") << kLanguageFile << QByteArray("defaultLanguage=english") << en;
    QTest::newRow("russian") << kLanguageFile << QByteArray("defaultLanguage = russian\r\n") << ru;
    // The value is compared with its letter case, unlike the path of the file, which the last row
    // covers.
    QTest::newRow("capital English") << kLanguageFile << QByteArray("defaultLanguage = English\r\n") << ru;
    QTest::newRow("other word") << kLanguageFile << QByteArray("defaultLanguage = german\r\n") << ru;
    QTest::newRow("no key") << kLanguageFile << QByteArray("language = english\r\n") << ru;
    // Finding the key as part of a longer word must not count, so a plain substring search would
    // fail this row.
    QTest::newRow("longer key only") << kLanguageFile << QByteArray("old_defaultLanguage = english\r\n")
                                     << ru;
    QTest::newRow("commented only") << kLanguageFile << QByteArray(";defaultLanguage = english\r\n") << ru;
    QTest::newRow("empty file") << kLanguageFile << QByteArray("") << ru;
    // The path differs from kLanguageFile, so the test removes the RESOURCE folder before it
    // writes this one.
    QTest::newRow("other letter case on disk")
        << "Resource/ini/TEXTS/Language.ini" << QByteArray("defaultLanguage = english\r\n") << en;
}

void TestTranslator::startLanguage()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(int, language);

    TestGameFolder game;
    // Leaves the differently spelled path as the only one. Otherwise a file system that respects
    // letter case would hold both folders, and one that ignores it would write into the old one.
    if (file != kLanguageFile)
        QVERIFY(QDir(game.filePath(QStringLiteral("RESOURCE"))).removeRecursively());
    QVERIFY(game.writeFile(file, content));
    // Taken after the file is written and compared at the end: starting and ending a Translator
    // must leave the folder as it was.
    const auto before = game.snapshot();

    // Has to exist before the Translator, whose constructor does the installing.
    LanguageChanges changes;
    {
        Translator translator(game.path());
        // Attached after construction, so it covers signals from here on; the constructor's own
        // work shows in the count of language changes.
        QSignalSpy switched(&translator, &Translator::langChanged);
        QCOMPARE(translator.getCurrentLang(), language);
        QCOMPARE(shownTitle(), expectedTitle(language));
        // Only a lower bound, because each catalogue installed sends a language change of its own.
        QVERIFY(changes.count > 0);
        QCOMPARE(switched.count(), 0);
    }
    QCOMPARE(shownTitle(), kRussianTitle); // uninstalled with the object
    QVERIFY(script->shown().isEmpty());
    QCOMPARE(game.snapshot(), before);
}

void TestTranslator::switchRoundTrip_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<int>("language");

    // These bytes are not valid UTF-8, and the line ends differ from those further down. A switch
    // that decoded and re-encoded the whole file, or unified its line ends, would change them.
    const QByteArray head("; \xd1\xe7\xfb\xea cp1251\r\n[texts]\n");
    // Ends without a line break and holds a byte that never occurs in UTF-8, so the rest of the
    // file must be copied byte for byte too.
    const QByteArray tail("fontScale = 1\n"
                          "\xff end");
    QTest::newRow("from english") << head << QByteArray("defaultLanguage = english\n") << tail
                                  << int(Translator::langEnglish);
    QTest::newRow("from russian") << head << QByteArray("defaultLanguage=russian\r\n") << tail
                                  << int(Translator::langRussian);
}

void TestTranslator::switchRoundTrip()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, tail);
    QFETCH(int, language);

    TestGameFolder game;
    QVERIFY(game.writeFile(kLanguageFile, head + line + tail));
    Translator translator(game.path());
    QSignalSpy switched(&translator, &Translator::langChanged);
    // Indexed by language, which relies on langRussian being 0 and langEnglish 1. These are the
    // lines as a switch writes them: spaces around the equals sign and CRLF, whatever the old line
    // looked like.
    const QByteArray stored[] = {"defaultLanguage = russian\r\n", "defaultLanguage = english\r\n"};

    // With the two values 0 and 1 this gives the other language: 1 - 1 = 0 and 1 - 0 = 1.
    const int other = 1 - language;
    translator.incrementCurrentLang();
    QCOMPARE(translator.getCurrentLang(), other);
    QCOMPARE(switched.count(), 1);
    QCOMPARE(shownTitle(), expectedTitle(other));
    // Only the key's line is replaced. In the Russian row "defaultLanguage=russian" becomes
    // "defaultLanguage = english", with head and tail untouched around it.
    QCOMPARE(game.readFile(kLanguageFile), head + stored[other] + tail);
    QCOMPARE(translator.getCurrentPathLangPix(),
             other == Translator::langEnglish ? QStringLiteral(":/Assets/buttons/lang_button_eng.png")
                                              : QStringLiteral(":/Assets/buttons/lang_button_ru.png"));

    // With two languages the second step wraps around to the first.
    translator.incrementCurrentLang();
    QCOMPARE(translator.getCurrentLang(), language);
    QCOMPARE(switched.count(), 2);
    QCOMPARE(shownTitle(), expectedTitle(language));
    // The language returns but not the old spelling of the line: the English row began with a bare
    // LF and now ends in CRLF.
    QCOMPARE(game.readFile(kLanguageFile), head + stored[language] + tail);
    QVERIFY(script->shown().isEmpty());

    // The next start picks up the choice.
    Translator restarted(game.path());
    QCOMPARE(restarted.getCurrentLang(), language);
}

void TestTranslator::signalBeforeFileChanges()
{
    TestGameFolder game;
    QVERIFY(game.writeFile(kLanguageFile, "defaultLanguage = russian\r\n"));
    Translator translator(game.path());

    QByteArray fileSeen;
    // No language has this value, so the check below also fails if the signal never arrives.
    int languageSeen = -1;
    QString titleSeen;
    // Sender and receiver live in one thread, so the lambda runs inside the emit, before
    // incrementCurrentLang() returns. That is what lets it catch the state halfway through the
    // switch.
    connect(&translator, &Translator::langChanged, this, [&] {
        fileSeen = game.readFile(kLanguageFile);
        languageSeen = translator.getCurrentLang();
        titleSeen = shownTitle();
    });
    translator.incrementCurrentLang();

    // Listeners see the new language installed while the file still holds the old one.
    QCOMPARE(fileSeen, QByteArray("defaultLanguage = russian\r\n"));
    QCOMPARE(languageSeen, int(Translator::langEnglish));
    QCOMPARE(titleSeen, QStringLiteral("File error"));
    QCOMPARE(game.readFile(kLanguageFile), QByteArray("defaultLanguage = english\r\n"));
}

void TestTranslator::fileWithoutKey()
{
    TestGameFolder game;
    const QByteArray content("; no language here\r\nfontScale = 1\r\n");
    QVERIFY(game.writeFile(kLanguageFile, content));
    {
        Translator translator(game.path());
        QSignalSpy switched(&translator, &Translator::langChanged);
        // Without the key the start falls back to Russian, so the switch below leads to English.
        QCOMPARE(translator.getCurrentLang(), int(Translator::langRussian));
        translator.incrementCurrentLang();
        QCOMPARE(translator.getCurrentLang(), int(Translator::langEnglish));
        QCOMPARE(switched.count(), 1);
        QCOMPARE(shownTitle(), QStringLiteral("File error"));
    }
    // The switch worked but is not remembered: no key is ever appended.
    QCOMPARE(game.readFile(kLanguageFile), content);
    // The first Translator has left its scope, so this one can learn the language only from the
    // unchanged file.
    Translator restarted(game.path());
    QCOMPARE(restarted.getCurrentLang(), int(Translator::langRussian));
    QVERIFY(script->shown().isEmpty());
}

void TestTranslator::missingFolder()
{
    TestGameFolder game;
    QVERIFY(QDir(game.filePath(QStringLiteral("RESOURCE"))).removeRecursively());
    // Taken after the removal, so the comparison at the end shows that neither the start nor the
    // switch creates the folder or the file again.
    const auto before = game.snapshot();

    LanguageChanges changes;
    Translator translator(game.path());
    QSignalSpy switched(&translator, &Translator::langChanged);
    // One box, in the source language, before any catalogue is installed.
    QCOMPARE(script->shown().size(), 1);
    QCOMPARE(script->shown().at(0).title, kRussianTitle);
    QCOMPARE(script->shown().at(0).text, QString::fromUtf8("Невозможно открыть файл настроек"));
    QCOMPARE(translator.getCurrentLang(), int(Translator::langRussian));
    // Then the interface is Russian throughout: the texts whose source is English and Qt's own
    // buttons too.
    QVERIFY(changes.count > 0);
    // The source of this text is English, so a Russian result proves that a Russian catalogue is
    // installed and not merely that none is.
    QCOMPARE(QCoreApplication::translate("FileDownloader", "Unexpected HTTP status %1"),
             QString::fromUtf8("Неожиданный HTTP-статус %1"));
    // The context Qt uses for its standard buttons, which the launcher's own texts do not share.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QString::fromUtf8("&Да"));

    // A switch still works in memory, announces itself, and reports the file once more,
    // now in the switched language.
    translator.incrementCurrentLang();
    QCOMPARE(translator.getCurrentLang(), int(Translator::langEnglish));
    QCOMPARE(switched.count(), 1);
    // shown() keeps adding up: one box from the start, one from the switch.
    QCOMPARE(script->shown().size(), 2);
    QCOMPARE(script->shown().at(1).title, QStringLiteral("File error"));
    QCOMPARE(script->shown().at(1).text, QStringLiteral("Cannot open settings file"));
    QCOMPARE(game.snapshot(), before);
}

void TestTranslator::unloadableCatalogueKeepsLanguage()
{
    TestGameFolder game;
    QVERIFY(game.writeFile(kLanguageFile, "defaultLanguage = english\r\n"));
    Translator translator(game.path());
    QSignalSpy switched(&translator, &Translator::langChanged);
    // Declared after the Translator, so the installs of the start are not counted and the zero
    // below belongs to the failed switch alone.
    LanguageChanges changes;

    TranslatorTestPeer::setCatalogue(translator, Translator::langRussian,
                                     QStringLiteral(":/translations/absent"));
    translator.incrementCurrentLang();
    QCOMPARE(translator.getCurrentLang(), int(Translator::langEnglish));
    QCOMPARE(shownTitle(), QStringLiteral("File error"));
    QCOMPARE(switched.count(), 0);
    // Zero also rules out that English was removed and put back, as either step would send an
    // event. The new catalogue has to load before the old one is touched.
    QCOMPARE(changes.count, 0);
    QCOMPARE(game.readFile(kLanguageFile), QByteArray("defaultLanguage = english\r\n"));
    // The direct call reports the failure through its return value.
    QVERIFY(!translator.setCurrentLang(Translator::langRussian));
    QCOMPARE(shownTitle(), QStringLiteral("File error"));

    // Once the catalogue is back, the next switch goes through as usual.
    TranslatorTestPeer::setCatalogue(translator, Translator::langRussian,
                                     QStringLiteral(":/translations/ZELLauncher_ru_RU"));
    // The failed attempt left English current, so this step leads to Russian again and does not
    // skip it.
    translator.incrementCurrentLang();
    QCOMPARE(translator.getCurrentLang(), int(Translator::langRussian));
    QCOMPARE(shownTitle(), kRussianTitle);
    QCOMPARE(switched.count(), 1);
    QCOMPARE(game.readFile(kLanguageFile), QByteArray("defaultLanguage = russian\r\n"));
}

// Qt's own texts: the standard buttons every box and dialog shows, in the interface language
// from the start and after every switch, and Qt's source language once no language manager is
// left.
void TestTranslator::qtTextsFollow_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("language");
    QTest::newRow("start russian") << QByteArray("defaultLanguage = russian\r\n") << int(Translator::langRussian);
    QTest::newRow("start english") << QByteArray("defaultLanguage = english\r\n") << int(Translator::langEnglish);
}

void TestTranslator::qtTextsFollow()
{
    QFETCH(QByteArray, content);
    QFETCH(int, language);

    struct Button
    {
        const char *source;
        const char *russian;
    };
    // The English source doubles as the expected English text, so only the Russian needs a column.
    const Button buttons[] = {{"&Yes", "&Да"}, {"&No", "&Нет"}, {"Cancel", "Отмена"}, {"Open", "Открыть"}};
    // Returns the mismatches as text, such as "&No shows &Нет", and an empty string when all
    // buttons are right. Comparing that with QString() makes a failure name the button. QCOMPARE
    // itself cannot stand in here, because it leaves with a bare return.
    const auto shownIn = [&](int expected) {
        QStringList wrong;
        for (const Button &button : buttons) {
            const QString shown = QCoreApplication::translate("QPlatformTheme", button.source);
            const QString wanted = QString::fromUtf8(expected == Translator::langRussian ? button.russian : button.source);
            if (shown != wanted)
                wrong.append(QStringLiteral("%1 shows %2").arg(QLatin1String(button.source), shown));
        }
        return wrong.join(QStringLiteral(", "));
    };

    TestGameFolder game;
    QVERIFY(game.writeFile(kLanguageFile, content));
    {
        Translator translator(game.path());
        QCOMPARE(shownIn(language), QString());
        translator.incrementCurrentLang();
        QCOMPARE(shownIn(1 - language), QString());
        translator.incrementCurrentLang();
        QCOMPARE(shownIn(language), QString());
    }
    // With the Translator gone, "English" here means Qt's untranslated source texts.
    QCOMPARE(shownIn(Translator::langEnglish), QString());
}

// The settings dialog's instance applies its language once, at construction; a later switch
// of the main window's decides Qt's texts for both, as it does for the launcher's own.
void TestTranslator::qtTextsOfTheLastSwitch()
{
    TestGameFolder game;
    QVERIFY(game.writeFile(kLanguageFile, "defaultLanguage = russian\r\n"));
    Translator mainWindows(game.path());
    // Held by pointer so that the test can destroy it while the other instance lives on.
    auto settingsDialogs = std::make_unique<Translator>(game.path());
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&No"), QString::fromUtf8("&Нет"));

    mainWindows.incrementCurrentLang();
    // The latest switch decides, although the other instance was built later and was never
    // switched itself.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&No"), QStringLiteral("&No"));
    QCOMPARE(shownTitle(), QStringLiteral("File error"));

    // One instance gone, the other still holds the language.
    settingsDialogs.reset();
    mainWindows.incrementCurrentLang();
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&No"), QString::fromUtf8("&Нет"));
}

// Each row gives a finished text, the language it is in, and the same text in the other language.
void TestTranslator::retranslated_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("expected");

    const int ru = Translator::langRussian;
    const int en = Translator::langEnglish;
    QTest::newRow("plain") << "Мод обновлён" << ru << "Mod updated";
    QTest::newRow("plain back") << "Mod updated" << en << "Мод обновлён";
    QTest::newRow("the longer message wins") << "Инициализация завершена" << ru << "Initialization complete";
    // The numbers were filled into the message, so they must be recognised as fillings and carried
    // over.
    QTest::newRow("filled") << "Загрузка 2/3" << ru << "Downloading 2/3";
    // A filling that is no message of the launcher stays as it is; only the text around it
    // changes.
    QTest::newRow("filled with a service text")
        << "Каталог модов недоступен: Connection refused" << ru << "Mod catalog unavailable: Connection refused";
    // Here the filling is itself a filled message, so the translation has to go inside: 503
    // survives both levels.
    QTest::newRow("filled with a message")
        << "Каталог модов недоступен: Неожиданный HTTP-статус 503" << ru
        << "Mod catalog unavailable: Unexpected HTTP status 503";
    // The file name holds a full stop of its own, so the end of the first filling cannot be taken
    // from the first full stop. Both paths must come through unchanged.
    QTest::newRow("two fillings, one a message")
        << "Обновление не удалось: Не удалось распаковать файл: Program/a.txt. Не удалось восстановить "
           "прежний мод: Повреждена резервная копия файла Program/b.txt"
        << ru
        << "Update failed: Could not unpack file: Program/a.txt. Could not restore the previous mod: "
           "Backup of file Program/b.txt is damaged";
    QTest::newRow("english source") << "Unexpected HTTP status 404" << en << "Неожиданный HTTP-статус 404";
    QTest::newRow("english source back") << "Неожиданный HTTP-статус 404" << ru << "Unexpected HTTP status 404";
    // A text of several messages joined by line breaks is translated line by line, here a filled
    // message and a plain one.
    QTest::newRow("lines")
        << "Не удалось открыть Program/a.txt\nДля этой версии модов пока нет патча совместимости. "
           "Установленные моды и файлы игры не изменены."
        << ru
        << "Could not open Program/a.txt\nNo compatibility patch is available for these mod versions yet. "
           "Installed mods and game files were not changed.";
    // Text that matches no message, such as a name the user chose, comes back unchanged.
    QTest::newRow("a name") << "Мой флот" << ru << "Мой флот";
    QTest::newRow("a service text") << "Connection refused" << en << "Connection refused";
    QTest::newRow("empty") << "" << ru << "";
    // A progress bar's format contains percent signs but is no message with a filling.
    QTest::newRow("Qt's own format") << "%p%" << ru << "%p%";
}

void TestTranslator::retranslated()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(QString, expected);

    // The column stores the language as int, so it is cast back to the enum that retranslated()
    // takes.
    const auto source = static_cast<Translator::availableLanguages>(from);
    const auto target = static_cast<Translator::availableLanguages>(1 - from);
    QCOMPARE(Translator::retranslated(text, source, target), expected);
    // With equal languages the text must come back as it was, for every row.
    QCOMPARE(Translator::retranslated(text, source, source), text);
}

QTEST_MAIN(TestTranslator)
#include "tst_translator.moc"
