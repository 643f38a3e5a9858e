/*
 * Drives the settings dialog as a player would and checks what it shows, which bytes a save leaves
 * in engine.ini, launcher.ini and the game header, and which message boxes come up. The usual
 * course is to lay out a game folder, supply made-up monitors, make an Options on the folder, ask
 * it for the dialog and work the fields by object name. Files and monitors must be in place before
 * getOptionsWidget, which loads the stored values into the dialog. The fixture's script records
 * the boxes, so their titles can be compared in order afterwards.
 */
#include "settings/options.h"
#include "tests/settings/settingsfixture.h"
#include "tests/support/pixels.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QtTest>

using namespace SettingsFixture;

namespace {

// Every line a Save must keep byte for byte sits between the keys: a comment in a single-byte
// code page, a commented-out key, a longer key that contains one, an LF line, a last line
// without a line end.
const QByteArray kEngineIni = "; \xcd\xe0\xf1\xf2\xf0\xee\xe9\xea\xe8\r\n"
                              "display = 0\r\n"
                              "screen_x = 1920\r\n"
                              "screen_y = 1080\r\n"
                              "msaa = 4\r\n"
                              "max_fps = 60\r\n"
                              "vsync = 1\r\n"
                              "show_fps = 0\r\n"
                              "full_screen = 0\r\n"
                              ";display = 5\r\n"
                              "old_display = 1\r\n"
                              "texture_quality = 2\n"
                              "gamma = 1.0";

// The tab, the trailing comment, the single-byte comment line and the missing last line end are
// what a change of test mode has to leave alone; only the quoted value may differ.
const QByteArray kHeader = "#define VERSION_MAJOR 16\r\n"
                           "// \xd2\xe5\xf1\xf2\xee\xe2\xfb\xe9 \xf0\xe5\xe6\xe8\xec\r\n"
                           "#define MOD_BETTATESTMODE\t\"Off\" // test mode\r\n"
                           "#define VERSION_FIX 2";

// The two monitors share only 1920x1080, so 1600x900 can be picked only once the second is
// selected. Rows that store no screen size expect the last mode of the chosen monitor: 2560x1440
// for the first, 1920x1080 for the second.
QVector<DisplayAdapterRecord> twoMonitors()
{
    return {adapter({monitor("DEL4064")}, "1280x1024 1920x1080 2560x1440"),
            adapter({monitor("GSM5B09")}, "1600x900 1920x1080")};
}

// Ends the whole run on an unknown name, so callers use the pointer without a check. QVERIFY would
// not do here: it leaves with a bare return, and this function returns a value.
template<typename T>
T *field(QWidget *dialog, const char *name)
{
    T *found = dialog->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("the settings dialog has no %s", name);
    return found;
}

// What the dialog shows: each list's index (the resolution by its data) and the frame limit.
QString describeFields(QWidget *dialog)
{
    // An index of -1 means that nothing is selected, which is how the dialog shows a stored value
    // its list lacks. The resolution then reads as an empty text, because currentData has nothing
    // to give.
    const auto index = [dialog](const char *name) { return field<QComboBox>(dialog, name)->currentIndex(); };
    return QStringLiteral(
               "display=%1 resolution=%2 msaa=%3 vsync=%4 fps=%5 max_fps=%6 launch=%7 server=%8 test=%9")
        .arg(index("displayCombo"))
        .arg(field<QComboBox>(dialog, "resolutionCombo")->currentData().toString())
        .arg(index("msaaCombo"))
        .arg(index("vsyncCombo"))
        .arg(index("fpsCombo"))
        .arg(field<QSpinBox>(dialog, "frameLimitSpin")->value())
        .arg(index("launchModeCombo"))
        .arg(index("serverCombo"))
        .arg(field<QComboBox>(dialog, "testModeCombo")->currentText());
}

// "msaaCombo=5" picks an index, "resolutionCombo=1600x900" an item by its data,
// "frameLimitSpin=144" a value; as a player would, one after the other.
void applyChanges(QWidget *dialog, const QStringList &changes)
{
    // The order of the changes matters: displayCombo has to come before a resolution that only
    // that monitor offers.
    for (const QString &change : changes) {
        const QString name = change.section(QLatin1Char('='), 0, 0);
        const QString value = change.section(QLatin1Char('='), 1);
        if (auto *spin = dialog->findChild<QSpinBox *>(name)) {
            spin->setValue(value.toInt());
            continue;
        }
        auto *combo = dialog->findChild<QComboBox *>(name);
        // A failed check is recorded but leaves only this helper; the calling test runs on.
        QVERIFY2(combo, qPrintable(name));
        bool isIndex = false;
        // toInt accepts a text only as a whole: "5" is an index, while "1600x900" fails and is
        // looked up as item data.
        const int index = value.toInt(&isIndex);
        combo->setCurrentIndex(isIndex ? index : combo->findData(value));
        // findData gives -1 for unknown data, and an index outside the list clears the selection,
        // so a mistyped change ends here and not in a puzzling comparison later.
        QVERIFY2(combo->currentIndex() >= 0, qPrintable(change));
    }
}

// Keeps the order in which the boxes came up, so one comparison covers their number, order and
// kind.
QStringList shownTitles(const MarineUi::ScriptedMessages &script)
{
    QStringList titles;
    for (const MarineUi::ShownMessage &shown : script.shown())
        titles.append(shown.title);
    return titles;
}

// Makes a path present but unreadable: a folder of that name exists, yet cannot be opened as a
// file. That is a different case from a missing file, and it needs no change of permissions.
bool replaceWithFolder(const TestGameFolder &game, const QString &relative)
{
    return QFile::remove(game.filePath(relative)) && game.makeDir(relative);
}

// The titles as they read in Russian, so a test that compares them has to run with the Russian
// texts.
const QString kFileError = QString::fromUtf8("Ошибка файла");
const QString kAttention = QString::fromUtf8("Внимание");

} // namespace

// A slot ending in _data fills the table for the slot named before it, which then runs once per
// row. Each run makes its own folder and Options as locals, so edits and files do not carry over.
class TestOptions : public QObject
{
    Q_OBJECT

private slots:
    void openShowsStoredValues_data();
    void openShowsStoredValues();
    void saveWritesBack_data();
    void saveWritesBack();
    void debugSaveRewritesTestMode_data();
    void debugSaveRewritesTestMode();
    void closingWritesNothing_data();
    void closingWritesNothing();
    void unreadableEngineIniGivesNoDialog();
    void unreadableHeaderAtOpening();
    void missingHeaderStaysMissing_data();
    void missingHeaderStaysMissing();
    void saveRefusedWhenFileUnreadable_data();
    void saveRefusedWhenFileUnreadable();
    void fullScreenWarning();
    void noticeOverDialogStyled();
    void reopeningConnectsOnce();
    void reinstallRequest();
    void enterSaves_data();
    void enterSaves();
    void firstServer_data();
    void firstServer();
    void debugCard();
    void texts_data();
    void texts();
    void textsFit_data();
    void textsFit();
};

void TestOptions::openShowsStoredValues_data()
{
    QTest::addColumn<QByteArray>("engineIni");
    QTest::addColumn<QByteArray>("launcherIni");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("expected");

    // The file stores a number of samples, the list shows an item: msaa 4 is item 2, after "off"
    // and two samples.
    QTest::newRow("sample files")
        << kEngineIni << QByteArray() << kHeader
        << "display=0 resolution=1920x1080 msaa=2 vsync=1 fps=0 max_fps=60 launch=0 server=0 "
           "test=\"Off\"";
    // Both numbers lie outside what the controls offer and are fitted: msaa 10 shows as item 5,
    // the one for 16 samples, and max_fps 500 as 300. No screen size is stored, so the second
    // monitor's last mode is shown.
    QTest::newRow("msaa 10 and max_fps 500")
        << QByteArray("display = 1\r\nmsaa = 10\r\nmax_fps = 500\r\nfull_screen = 1\r\nshow_fps = 1\r\n")
        << QByteArray("[General]\nServerPriority=1\n") << QByteArray("#define MOD_BETTATESTMODE \"Test\"\r\n")
        << "display=1 resolution=1920x1080 msaa=5 vsync=0 fps=1 max_fps=300 launch=1 server=1 test=\"Test\"";
    QTest::newRow("msaa 16") << QByteArray("msaa = 16\r\n") << QByteArray() << kHeader
                             << "display=0 resolution=2560x1440 msaa=5 vsync=0 fps=0 max_fps=0 launch=0 "
                                "server=0 test=\"Off\"";
    // The lists end up with nothing selected, but two values behave differently: max_fps -5 is
    // raised to 0, and server 5 falls back to item 0. Monitor 3 does not exist, so the resolution
    // stays empty although 1920x1080 is stored.
    QTest::newRow("values outside the lists select nothing")
        << QByteArray("display = 3\r\nscreen_x = 1920\r\nscreen_y = 1080\r\nmsaa = 20\r\nvsync = 2\r\n"
                      "show_fps = -1\r\nfull_screen = 7\r\nmax_fps = -5\r\n")
        << QByteArray("[General]\nServerPriority=5\n") << kHeader
        << "display=-1 resolution= msaa=-1 vsync=-1 fps=-1 max_fps=0 launch=-1 server=0 test=\"Off\"";
    // Text that is not a number counts like a missing key, and a header without the define shows
    // "Off".
    QTest::newRow("missing keys and words read as 0")
        << QByteArray("display = one\r\nmsaa = x2\r\n") << QByteArray("[General]\nServerPriority=abc\n")
        << QByteArray("#define OTHER 1\r\n")
        << "display=0 resolution=2560x1440 msaa=0 vsync=0 fps=0 max_fps=0 launch=0 server=0 test=\"Off\"";
    // msaa 3 shows as item 1, the one for two samples, so it goes down where 10 goes up.
    QTest::newRow("LF line ends")
        << QByteArray("display = 1\nscreen_x = 1600\nscreen_y = 900\nvsync = 1\nmsaa = 3\n") << QByteArray("")
        << QByteArray("#define MOD_BETTATESTMODE \"On\"\n")
        << "display=1 resolution=1600x900 msaa=1 vsync=1 fps=0 max_fps=0 launch=0 server=0 test=\"On\"";
    // The commented-out line comes first and names another value, so taking the first place where
    // the name occurs would show "Test".
    QTest::newRow("commented-out define is not the value")
        << kEngineIni << QByteArray()
        << QByteArray("//#define MOD_BETTATESTMODE \"Test\"\r\n#define MOD_BETTATESTMODE \"On\" // live\r\n")
        << "display=0 resolution=1920x1080 msaa=2 vsync=1 fps=0 max_fps=60 launch=0 server=0 test=\"On\"";
}

// Opening reads every field from the files and, full screen stored or not, shows no box.
void TestOptions::openShowsStoredValues()
{
    QFETCH(QByteArray, engineIni);
    QFETCH(QByteArray, launcherIni);
    QFETCH(QByteArray, header);
    QFETCH(QString, expected);

    SettingsGame settings(engineIni, "russian", header);
    // Null and empty differ: QByteArray() leaves launcher.ini out, while QByteArray("") writes an
    // empty one.
    if (!launcherIni.isNull())
        QVERIFY(settings.game.writeFile(QStringLiteral("launcher.ini"), launcherIni));
    SuppliedDisplays displays(twoMonitors());
    Options options(settings.game.path());
    QWidget *dialog = options.getOptionsWidget();
    QVERIFY(dialog);
    QCOMPARE(describeFields(dialog), expected);
    QCOMPARE(shownTitles(settings.script), QStringList());
}

// The expected bytes are the whole of engine.ini, so each row also shows what a save leaves alone.
// expectedServer is the priority read back from launcher.ini afterwards.
void TestOptions::saveWritesBack_data()
{
    QTest::addColumn<QByteArray>("engineIni");
    QTest::addColumn<QByteArray>("launcherIni");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("expectedServer");

    QTest::newRow("nothing changed") << kEngineIni << QByteArray() << QStringList() << kEngineIni << 0;
    // The text to replace must match kEngineIni byte for byte, because replace does nothing when
    // it finds no match. The commented-out key, the longer key and the lines after them stay as
    // they were.
    QByteArray everything = kEngineIni;
    everything.replace("display = 0\r\nscreen_x = 1920\r\nscreen_y = 1080\r\nmsaa = 4\r\nmax_fps = 60\r\n"
                       "vsync = 1\r\nshow_fps = 0\r\nfull_screen = 0\r\n",
                       "display = 1\r\nscreen_x = 1600\r\nscreen_y = 900\r\nmsaa = 16\r\nmax_fps = 144\r\n"
                       "vsync = 0\r\nshow_fps = 1\r\nfull_screen = 1\r\n");
    // displayCombo comes first because 1600x900 belongs to the second monitor. The test mode is
    // changed too, although the header has to stay the same outside debug mode.
    QTest::newRow("every field changed")
        << kEngineIni << QByteArray()
        << QStringList {"displayCombo=1", "resolutionCombo=1600x900", "msaaCombo=5",       "vsyncCombo=0",
                        "fpsCombo=1",     "frameLimitSpin=144",       "launchModeCombo=1", "serverCombo=1",
                        "testModeCombo=2"}
        << everything << 1;
    // The items stand for off, 2, 4, 6, 8 and 16 samples, so item 3 is saved as 6.
    QTest::newRow("anti-aliasing index to samples")
        << QByteArray("msaa = 0\r\n") << QByteArray() << QStringList {"msaaCombo=3"}
        << QByteArray("msaa = 6\r\n") << 0;
    // Nothing is touched, yet the file changes: a save writes what the controls show, and they
    // show 10 as the item for 16 samples and 500 as 300.
    QTest::newRow("msaa 10 saves 16, max_fps 500 saves 300")
        << QByteArray("msaa = 10\r\nmax_fps = 500\r\n") << QByteArray() << QStringList()
        << QByteArray("msaa = 16\r\nmax_fps = 300\r\n") << 0;
    // The counterpart of the row above: where a list has nothing selected, the save must leave the
    // stored value and not write -1 or a default. msaa 10 has an item to stand for it, msaa 20 has
    // none.
    QTest::newRow("stored values the lists cannot show are kept")
        << QByteArray("display = 3\r\nscreen_x = 1366\r\nscreen_y = 768\r\nmsaa = 20\r\nvsync = 2\r\n"
                      "show_fps = 5\r\nfull_screen = -1\r\n")
        << QByteArray() << QStringList()
        << QByteArray("display = 3\r\nscreen_x = 1366\r\nscreen_y = 768\r\nmsaa = 20\r\nvsync = 2\r\n"
                      "show_fps = 5\r\nfull_screen = -1\r\n")
        << 0;
    // The lines of known keys get CRLF even where the value stays, as with display = 0. The line
    // "note" is no such key and keeps its LF.
    QTest::newRow("LF lines are rewritten with CRLF")
        << QByteArray("display = 0\nscreen_x = 1920\nscreen_y = 1080\nnote\n") << QByteArray()
        << QStringList {"resolutionCombo=1280x1024"}
        << QByteArray("display = 0\r\nscreen_x = 1280\r\nscreen_y = 1024\r\nnote\n") << 0;
    // A save changes values only in lines that exist. Two choices are made here and the bytes stay
    // the same, because neither key has a line.
    QTest::newRow("keys missing from the file are not added")
        << QByteArray("msaa = 2\r\n") << QByteArray() << QStringList {"vsyncCombo=1", "launchModeCombo=1"}
        << QByteArray("msaa = 2\r\n") << 0;
    // The dialog shows priority 5 as item 0, and the save then stores that 0.
    QTest::newRow("server priority out of range saves 0")
        << QByteArray("msaa = 2\r\n") << QByteArray("[General]\nServerPriority=5\n") << QStringList()
        << QByteArray("msaa = 2\r\n") << 0;
}

void TestOptions::saveWritesBack()
{
    QFETCH(QByteArray, engineIni);
    QFETCH(QByteArray, launcherIni);
    QFETCH(QStringList, changes);
    QFETCH(QByteArray, expected);
    QFETCH(int, expectedServer);

    SettingsGame settings(engineIni, "russian", kHeader);
    if (!launcherIni.isNull())
        QVERIFY(settings.game.writeFile(QStringLiteral("launcher.ini"), launcherIni));
    SuppliedDisplays displays(twoMonitors());
    Options options(settings.game.path());
    QWidget *dialog = options.getOptionsWidget();
    QVERIFY(dialog);
    // Shown first, so that the check for a hidden dialog at the end says something about the save.
    dialog->show();
    applyChanges(dialog, changes);
    field<QPushButton>(dialog, "saveButton")->click();

    QCOMPARE(settings.game.readFile(QStringLiteral("engine.ini")), expected);
    // The priority is read twice, directly through QSettings and through getFirstServer, so the
    // stored key and the launcher's own reading of it are checked apart.
    QCOMPARE(QSettings(settings.game.filePath(QStringLiteral("launcher.ini")), QSettings::IniFormat)
                 .value(QStringLiteral("ServerPriority"))
                 .toInt(),
             expectedServer);
    QCOMPARE(Options::getFirstServer(settings.game.path()), expectedServer);
    // Outside debug mode the game header is never touched.
    QCOMPARE(settings.game.readFile(QStringLiteral("Program/_mod_on_off.h")), kHeader);
    QVERIFY(!dialog->isVisible());
    // Not compared with an empty list, because the row that picks full screen rightly raises the
    // kAttention box.
    QVERIFY(!shownTitles(settings.script).contains(kFileError));
}

// shown is what the list starts with and choice what is picked before saving. Both carry their
// quotation marks, since these are part of the item texts.
void TestOptions::debugSaveRewritesTestMode_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QByteArray>("expected");

    QByteArray test = kHeader;
    test.replace("\t\"Off\" // test", "\t\"Test\" // test");
    QTest::newRow("tab, comment and line end kept") << kHeader << "\"Off\""
                                                    << "\"Test\"" << test;
    QTest::newRow("commented-out define stays as it is")
        << QByteArray("//#define MOD_BETTATESTMODE \"On\"\r\n#define MOD_BETTATESTMODE \"Off\"\r\n")
        << "\"Off\""
        << "\"On\""
        << QByteArray("//#define MOD_BETTATESTMODE \"On\"\r\n#define MOD_BETTATESTMODE \"On\"\r\n");
    QTest::newRow("comment in a single-byte code page survives")
        << QByteArray("#define MOD_BETTATESTMODE \"On\" // \xd2\xe5\xf1\xf2\r\n") << "\"On\""
        << "\"Off\"" << QByteArray("#define MOD_BETTATESTMODE \"Off\" // \xd2\xe5\xf1\xf2\r\n");
    // Only the first quoted text after the name is the value. Replacing each "Off" in the line
    // would leave a comment that lists "Test" twice.
    QTest::newRow("comment naming the old value keeps it")
        << QByteArray("#define MOD_BETTATESTMODE \"Off\" // \"Off\", \"On\" or \"Test\"\n") << "\"Off\""
        << "\"Test\"" << QByteArray("#define MOD_BETTATESTMODE \"Test\" // \"Off\", \"On\" or \"Test\"\n");
    QTest::newRow("last line without a line end")
        << QByteArray("#define A 1\n#define MOD_BETTATESTMODE \"Test\"") << "\"Test\""
        << "\"On\"" << QByteArray("#define A 1\n#define MOD_BETTATESTMODE \"On\"");
    QTest::newRow("same choice leaves the bytes") << kHeader << "\"Off\""
                                                  << "\"Off\"" << kHeader;
    // There is no quoted value to replace, so the choice is not written anywhere, and the dialog
    // shows "Off" as it does for a missing define.
    QTest::newRow("define without a value stays whole")
        << QByteArray("#define MOD_BETTATESTMODE // none\r\n") << "\"Off\""
        << "\"Test\"" << QByteArray("#define MOD_BETTATESTMODE // none\r\n");
    // Without the closing quotation mark the end of the value is unknown, so the line is left as
    // it is.
    QTest::newRow("unpaired quote stays whole")
        << QByteArray("#define MOD_BETTATESTMODE \"Off\r\n") << "\"Off\""
        << "\"On\"" << QByteArray("#define MOD_BETTATESTMODE \"Off\r\n");
    // A save does not add the define, just as it does not add missing keys to engine.ini.
    QTest::newRow("no define at all") << QByteArray("#define OTHER \"Off\"\r\n") << "\"Off\""
                                      << "\"On\"" << QByteArray("#define OTHER \"Off\"\r\n");
}

void TestOptions::debugSaveRewritesTestMode()
{
    QFETCH(QByteArray, header);
    QFETCH(QString, shown);
    QFETCH(QString, choice);
    QFETCH(QByteArray, expected);

    SettingsGame settings(kEngineIni, "russian", header);
    SuppliedDisplays displays(twoMonitors());
    Options options(settings.game.path());
    // Outside debug mode a save leaves the header alone, and the rows that expect a new value
    // would fail.
    options.setDebugMode(true);
    QWidget *dialog = options.getOptionsWidget();
    QVERIFY(dialog);
    auto *testMode = field<QComboBox>(dialog, "testModeCombo");
    QCOMPARE(testMode->currentText(), shown);
    testMode->setCurrentIndex(testMode->findText(choice));
    // findText gives -1 for an unknown text, which would clear the selection; this stops a
    // mistyped row before it saves.
    QCOMPARE(testMode->currentText(), choice);
    field<QPushButton>(dialog, "saveButton")->click();

    QCOMPARE(settings.game.readFile(QStringLiteral("Program/_mod_on_off.h")), expected);
    // No engine field was changed, so the same save has to give engine.ini back byte for byte.
    QCOMPARE(settings.game.readFile(QStringLiteral("engine.ini")), kEngineIni);
}

// Three ways out that must behave alike: the dialog's button, the window's own close and the call
// through Options.
void TestOptions::closingWritesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel button") << "cancel";
    QTest::newRow("window close") << "close";
    QTest::newRow("closeWindow") << "closeWindow";
}

// Closing without Save writes nothing, and the next opening shows the files again, not the
// abandoned editing.
void TestOptions::closingWritesNothing()
{
    QFETCH(QString, how);

    SettingsGame settings(kEngineIni, "russian", kHeader);
    SuppliedDisplays displays(twoMonitors());
    Options options(settings.game.path());
    // A save in debug mode may also write the header, so with it on the folder comparison covers
    // that file as well.
    options.setDebugMode(true);
    QWidget *dialog = options.getOptionsWidget();
    QVERIFY(dialog);
    const QString stored = describeFields(dialog);
    const auto before = settings.game.snapshot(TestGameFolder::Everything);
    dialog->show();
    applyChanges(dialog,
                 {"displayCombo=1", "resolutionCombo=1600x900", "msaaCombo=5", "vsyncCombo=0",
                  "frameLimitSpin=10", "serverCombo=1", "testModeCombo=2"});
    // Makes sure the edits took hold; otherwise the last comparison would pass even if reopening
    // did not load the files again.
    QVERIFY(describeFields(dialog) != stored);

    if (how == QLatin1String("cancel"))
        field<QPushButton>(dialog, "cancelButton")->click();
    else if (how == QLatin1String("close"))
        QVERIFY(dialog->close());
    else
        QVERIFY(options.closeWindow());

    QVERIFY(!dialog->isVisible());
    const auto after = settings.game.snapshot(TestGameFolder::Everything);
    QVERIFY2(after == before, qPrintable(describeSnapshotDifference(before, after)));
    // The same dialog object is handed out again, so abandoned edits would still be in its fields
    // if opening did not reload them.
    QCOMPARE(options.getOptionsWidget(), dialog);
    QCOMPARE(describeFields(dialog), stored);
}

// The failure is told only by the null pointer, without a box, so a caller has to check the
// result. The dialog object still exists and can be reached through settingsDialog.
void TestOptions::unreadableEngineIniGivesNoDialog()
{
    SettingsGame settings(kEngineIni);
    QVERIFY(replaceWithFolder(settings.game, QStringLiteral("engine.ini")));
    SuppliedDisplays displays(twoMonitors());
    Options options(settings.game.path());
    QCOMPARE(options.getOptionsWidget(), nullptr);
    QVERIFY(!options.settingsDialog()->isVisible());
    QCOMPARE(shownTitles(settings.script), QStringList());
}

// Unlike engine.ini, the header is not needed for opening: one box comes up and the dialog is
// still returned. The header held "Test" before the swap, so the "Off" shown at the end can only
// be the fallback.
void TestOptions::unreadableHeaderAtOpening()
{
    SettingsGame settings(kEngineIni, "russian", "#define MOD_BETTATESTMODE \"Test\"\r\n");
    QVERIFY(replaceWithFolder(settings.game, QStringLiteral("Program/_mod_on_off.h")));
    SuppliedDisplays displays(twoMonitors());
    Options options(settings.game.path());
    QWidget *dialog = options.getOptionsWidget();
    QVERIFY(dialog);
    QCOMPARE(shownTitles(settings.script), QStringList {kFileError});
    QCOMPARE(settings.script.shown().constFirst().text,
             QString::fromUtf8("Невозможно открыть файл настроек"));
    QCOMPARE(field<QComboBox>(dialog, "testModeCombo")->currentText(), QStringLiteral("\"Off\""));
}

// Saving is tried with and without debug mode, since only debug mode lets a save write the header
// at all.
void TestOptions::missingHeaderStaysMissing_data()
{
    QTest::addColumn<QString>("button"); // empty: the title bar's close
    QTest::addColumn<bool>("debug");

    QTest::newRow("cancel") << "cancelButton" << false;
    QTest::newRow("closed") << QString() << false;
    QTest::newRow("save") << "saveButton" << false;
    QTest::newRow("save in debug mode") << "saveButton" << true;
}

// A game without its version header: the dialog says so, and neither opening nor closing nor
// saving makes one, so the main window still finds it missing at the next start.
void TestOptions::missingHeaderStaysMissing()
{
    QFETCH(QString, button);
    QFETCH(bool, debug);

    SettingsGame settings(kEngineIni, "russian", kHeader);
    const QString header = QStringLiteral("Program/_mod_on_off.h");
    QVERIFY(QFile::remove(settings.game.filePath(header)));
    SuppliedDisplays displays(twoMonitors());
    Options options(settings.game.path());
    options.setDebugMode(debug);
    QWidget *dialog = options.getOptionsWidget();
    QVERIFY(dialog);
    dialog->show();
    QVERIFY(!settings.game.exists(header));
    applyChanges(dialog, {"msaaCombo=5", "testModeCombo=2"});
    // The text made by qPrintable lives until the end of its statement, which is long enough for
    // field to look up the name.
    if (button.isEmpty())
        dialog->close();
    else
        field<QPushButton>(dialog, qPrintable(button))->click();

    QVERIFY(!settings.game.exists(header));
    const bool saving = button == QLatin1String("saveButton");
    // Told at opening; a save is refused with the same notice and writes nothing at all.
    QCOMPARE(shownTitles(settings.script),
             saving ? QStringList({kFileError, kFileError}) : QStringList {kFileError});
    // The anti-aliasing was changed above, so unchanged bytes show that the refused save did not
    // reach engine.ini.
    QCOMPARE(settings.game.readFile(QStringLiteral("engine.ini")), kEngineIni);
}

// One unreadable file is enough to stop the save. For the header this holds even outside debug
// mode, where its contents would not be changed.
void TestOptions::saveRefusedWhenFileUnreadable_data()
{
    QTest::addColumn<QString>("unreadable");
    QTest::newRow("engine.ini") << "engine.ini";
    QTest::newRow("game header") << "Program/_mod_on_off.h";
}

void TestOptions::saveRefusedWhenFileUnreadable()
{
    QFETCH(QString, unreadable);

    SettingsGame settings(kEngineIni, "russian", kHeader);
    SuppliedDisplays displays(twoMonitors());
    Options options(settings.game.path());
    QWidget *dialog = options.getOptionsWidget();
    QVERIFY(dialog);
    dialog->show();
    applyChanges(dialog, {"msaaCombo=5", "serverCombo=1"});
    // Swapped only once the dialog is open: an unreadable engine.ini would give no dialog, and an
    // unreadable header would raise its box at opening. The single box counted below therefore
    // belongs to the save.
    QVERIFY(replaceWithFolder(settings.game, unreadable));
    // Taken after the swap, so a difference can come only from the save. Changes for both
    // engine.ini and launcher.ini are pending, and a save that wrote one of them before being
    // refused would show here.
    const auto before = settings.game.snapshot(TestGameFolder::Everything);
    field<QPushButton>(dialog, "saveButton")->click();

    QCOMPARE(shownTitles(settings.script), QStringList {kFileError});
    const auto after = settings.game.snapshot(TestGameFolder::Everything);
    QVERIFY2(after == before, qPrintable(describeSnapshotDifference(before, after)));
    // A refused save leaves the dialog open, whereas a successful one hides it.
    QVERIFY(dialog->isVisible());
}

// The stored full-screen value raises nothing; each change to full screen warns once.
void TestOptions::fullScreenWarning()
{
    SettingsGame settings("full_screen = 1\r\n");
    SuppliedDisplays displays(twoMonitors());
    Options options(settings.game.path());
    QWidget *dialog = options.getOptionsWidget();
    QVERIFY(dialog);
    auto *launchMode = field<QComboBox>(dialog, "launchModeCombo");
    // Item 1 is full screen. Loading has selected it, and that must not count as a change made by
    // the player.
    QCOMPARE(launchMode->currentIndex(), 1);
    QCOMPARE(settings.script.shown().size(), 0);

    // Going to a window raises nothing. The steps are 1 to 0, 0 to 1 (box), 1 to 0 and 0 to 1
    // (box), which makes the two titles expected below.
    launchMode->setCurrentIndex(0);
    QCOMPARE(settings.script.shown().size(), 0);
    launchMode->setCurrentIndex(1);
    launchMode->setCurrentIndex(0);
    launchMode->setCurrentIndex(1);
    QCOMPARE(shownTitles(settings.script), (QStringList {kAttention, kAttention}));
    QCOMPARE(settings.script.shown().constLast().text,
             QString::fromUtf8("Сворачивание окна не поддеживается в полноэкранном режиме"));
    QCOMPARE(settings.script.shown().constLast().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

// The dialog's own button rules reach the buttons of a box over it; the box's rules win.
void TestOptions::noticeOverDialogStyled()
{
    SettingsGame settings("full_screen = 0\r\n");
    SuppliedDisplays displays(twoMonitors());
    Options options(settings.game.path());
    QWidget *dialog = options.getOptionsWidget();
    QVERIFY(dialog);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Starts fully transparent, so the comparison with an opaque colour fails if the inspector did
    // not run.
    QRgb fill = 0;
    // Set before the change that raises the box, because the box comes and goes within
    // setCurrentIndex and could not be grabbed afterwards.
    settings.script.setInspector([&fill](QMessageBox *box) {
        QAbstractButton *ok = box->button(QMessageBox::Ok);
        const QImage shot = box->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // The picture is of the whole box, so the point has to be mapped from the button. Four
        // pixels in from the left at half height is meant to hit the plain fill, clear of border
        // and text.
        fill = shot.pixel(ok->mapTo(box, QPoint(4, ok->height() / 2)));
    });
    field<QComboBox>(dialog, "launchModeCombo")->setCurrentIndex(1);
    QCOMPARE(shownTitles(settings.script), QStringList {kAttention});
    // Exactly: the dialog's own buttons are #25434e, a shade apart.
    QCOMPARE(describe(fill), describe(kOpaque | 0x25424d));
}

// Every opening connects the dialog's slots anew; they must never pile up.
void TestOptions::reopeningConnectsOnce()
{
    SettingsGame settings(kEngineIni);
    SuppliedDisplays displays(twoMonitors());
    Options options(settings.game.path());
    // Opens three times in all. If each opening added its connections to the earlier ones, the
    // single change below would raise three boxes.
    QVERIFY(options.getOptionsWidget());
    QVERIFY(options.getOptionsWidget());
    QWidget *dialog = options.getOptionsWidget();
    QVERIFY(dialog);
    dialog->show();

    field<QComboBox>(dialog, "launchModeCombo")->setCurrentIndex(1);
    QCOMPARE(shownTitles(settings.script), QStringList {kAttention});
    // A Save that fails shows its notice once per connection.
    QVERIFY(replaceWithFolder(settings.game, QStringLiteral("engine.ini")));
    // engine.ini was swapped after the last opening, so this save is refused and leaves the
    // dialog's slots a second chance to show a doubled connection.
    field<QPushButton>(dialog, "saveButton")->click();
    QCOMPARE(shownTitles(settings.script), (QStringList {kAttention, kFileError}));
}

void TestOptions::reinstallRequest()
{
    SettingsGame settings(kEngineIni);
    SuppliedDisplays displays(twoMonitors());
    Options options(settings.game.path());
    QWidget *dialog = options.getOptionsWidget();
    QVERIFY(dialog);
    dialog->show();
    QSignalSpy requests(&options, &Options::patchReinstallRequested);
    auto *reinstall = field<QPushButton>(dialog, "reinstallPatchesButton");

    reinstall->click();
    QCOMPARE(requests.count(), 1);
    options.setReinstallPatchesEnabled(false);
    QVERIFY(!reinstall->isEnabled());
    // mouseClick sends mouse events, which a disabled button ignores, so the count stays at 1. The
    // same click after enabling shows that the events do reach the button.
    QTest::mouseClick(reinstall, Qt::LeftButton);
    QCOMPARE(requests.count(), 1);
    options.setReinstallPatchesEnabled(true);
    QTest::mouseClick(reinstall, Qt::LeftButton);
    QCOMPARE(requests.count(), 2);
    // Asking for a reinstall neither saves nor closes the dialog.
    QVERIFY(dialog->isVisible());
    QVERIFY(!settings.game.exists(QStringLiteral("launcher.ini")));
}

// Each row puts the focus on one widget and names the key to press there. Lists and the spin box
// handle keys themselves, so each could keep Enter from reaching the dialog.
void TestOptions::enterSaves_data()
{
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("key");

    const char *fields[] = {"displayCombo", "resolutionCombo", "msaaCombo",    "vsyncCombo",
                            "frameLimitSpin", "fpsCombo",      "launchModeCombo", "serverCombo",
                            "testModeCombo"};
    for (const char *name : fields)
        QTest::newRow(name) << QString::fromLatin1(name) << int(Qt::Key_Return);
    // The keypad key has a code of its own, apart from Return, and comes with a keypad modifier
    // that the test adds for it.
    QTest::newRow("frameLimitSpin, keypad Enter") << "frameLimitSpin" << int(Qt::Key_Enter);
    // The reinstall removes every installed mod: with the focus on it Enter still only saves.
    QTest::newRow("reinstallPatchesButton") << "reinstallPatchesButton" << int(Qt::Key_Return);
    QTest::newRow("saveButton") << "saveButton" << int(Qt::Key_Return);
}

// Enter in the dialog does what Save does, wherever the focus is, and never asks for the
// patch reinstall.
void TestOptions::enterSaves()
{
    QFETCH(QString, focused);
    QFETCH(int, key);

    SettingsGame settings("msaa = 4\r\n", "russian", kHeader);
    SuppliedDisplays displays(twoMonitors());
    Options options(settings.game.path());
    // Debug mode shows the card with testModeCombo; a hidden widget could not take the focus, and
    // its row would fail.
    options.setDebugMode(true);
    QSignalSpy requests(&options, &Options::patchReinstallRequested);
    QWidget *dialog = options.getOptionsWidget();
    QVERIFY(dialog);
    auto *save = field<QPushButton>(dialog, "saveButton");
    auto *reinstall = field<QPushButton>(dialog, "reinstallPatchesButton");
    dialog->show();
    dialog->activateWindow();
    // A widget gets the focus only in the active window, so the focusWidget check below depends on
    // this wait.
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    applyChanges(dialog, {"msaaCombo=5", "serverCombo=1"});

    QWidget *target = dialog->findChild<QWidget *>(focused);
    QVERIFY(target);
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);
    // Read while the dialog is up and the target has the focus, because the key press closes the
    // dialog.
    const bool reinstallDefault = reinstall->isDefault();
    QTest::keyClick(target, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);

    QCOMPARE(requests.count(), 0);
    QVERIFY(!dialog->isVisible());
    // msaaCombo=5 is the item for 16 samples. Together with the server priority below it shows
    // that Enter saved both files.
    QCOMPARE(settings.game.readFile(QStringLiteral("engine.ini")), QByteArray("msaa = 16\r\n"));
    QCOMPARE(Options::getFirstServer(settings.game.path()), 1);
    QVERIFY(settings.script.shown().isEmpty());
    // Neither made the default when the dialog showed nor by having the focus.
    QVERIFY(!reinstallDefault);
    // A push button with autoDefault becomes the dialog's default when it takes the focus, and
    // Enter would then click it.
    QVERIFY(!reinstall->autoDefault());
    QVERIFY(save->isDefault());
}

// getFirstServer hands back the stored number unchecked: 5 comes back as 5, although the dialog
// shows such a value as item 0. A caller has to expect numbers that stand for no server. A missing
// file, a missing key and plain text give 0.
void TestOptions::firstServer_data()
{
    QTest::addColumn<QByteArray>("launcherIni");
    QTest::addColumn<int>("expected");

    QTest::newRow("absent file") << QByteArray() << 0;
    QTest::newRow("absent key") << QByteArray("[General]\nModsCatalogUrl=http://127.0.0.1/\n") << 0;
    QTest::newRow("one") << QByteArray("[General]\nServerPriority=1\n") << 1;
    QTest::newRow("five") << QByteArray("[General]\nServerPriority=5\n") << 5;
    QTest::newRow("not a number") << QByteArray("[General]\nServerPriority=abc\n") << 0;
}

void TestOptions::firstServer()
{
    QFETCH(QByteArray, launcherIni);
    QFETCH(int, expected);

    // The bare folder is enough, since getFirstServer is static and needs neither a dialog nor
    // monitors.
    TestGameFolder game;
    if (!launcherIni.isNull())
        QVERIFY(game.writeFile(QStringLiteral("launcher.ini"), launcherIni));
    QCOMPARE(Options::getFirstServer(game.path()), expected);
}

void TestOptions::debugCard()
{
    SettingsGame settings(kEngineIni);
    SuppliedDisplays displays(twoMonitors());
    Options options(settings.game.path());
    QWidget *dialog = options.getOptionsWidget();
    QVERIFY(dialog);
    // The card is reached through the list it holds; the name check makes sure that the parent is
    // the card itself and not some container in between.
    QWidget *card = field<QComboBox>(dialog, "testModeCombo")->parentWidget();
    QCOMPARE(card->objectName(), QStringLiteral("settingsCard"));
    // isVisibleTo asks whether the card would show if the dialog did. The dialog is not shown in
    // this test, so isVisible would give false in either mode.
    QVERIFY(!card->isVisibleTo(dialog));
    // The switch has to work on a dialog already handed out, without opening it again.
    options.setDebugMode(true);
    QVERIFY(card->isVisibleTo(dialog));
    options.setDebugMode(false);
    QVERIFY(!card->isVisibleTo(dialog));
}

// An entry is a kind or an object name followed by the text. Both lists are sorted before they are
// compared, so the order here is free, but a text must appear as often as the dialog holds it.
void TestOptions::texts_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QStringList>("expected");

    // The suffix entry has two blanks: one ends the prefix the test puts in front, the other
    // begins the suffix " FPS" itself.
    QTest::newRow("russian")
        << QByteArray("russian") << false
        << QStringList {
               "window: Настройки · ZEL Launcher",
               "label: Настройки игры",
               "label: Экран, графика и параметры обновлений",
               "label: Экран",
               "label: Графика и производительность",
               "label: Обновления",
               "label: Дополнительно",
               "label: Выбор монитора",
               "label: Установка разрешения",
               "label: Режим сглаживания",
               "label: Вертикальная синхронизация",
               "label: Ограничение кадров",
               "label: Отображение FPS",
               "label: Режим запуска",
               "label: Приоритет сервера",
               "button: Отмена",
               "button: Сохранить",
               "button: Переустановить патчи",
               "displayCombo tip: Выбор монитора",
               "resolutionCombo tip: Корректная работа на ⚠️ разрешениях "
               "не "
               "гарантируется",
               "msaaCombo: MSAA выкл, MSAAx2, MSAAx4, MSAAx6, MSAAx8, MSAAx16",
               "msaaCombo tip: Выберите количество семплов для сглаживания. Для лучшей "
               "картинки установите MSAAx16. Для лучшей производительности отключите "
               "сглаживание.",
               "vsyncCombo: Выключить VSync, Включить VSync",
               "vsyncCombo tip: Вертикальная синхронизация. Включите, если видите сильные "
               "разрывы экрана. Отключите, если видите задержку ввода или пропускание кадров",
               "fpsCombo: Скрыть FPS, Отображать FPS",
               "fpsCombo tip: Показывать количество кадров в игре",
               "launchModeCombo: В окне, На весь экран",
               "launchModeCombo tip: Сворачивание окна не поддеживается в полноэкранном режиме",
               "serverCombo: Россия, Нидерланды",
               "serverCombo tip: Приоритет сервера обновлений. Поменяйте сервер если не "
               "скачиваются обновления. Требуется перезапуск лаунчера для применения настроек!",
               "testModeCombo: \"Off\", \"On\", \"Test\"",
               "testModeCombo tip: MOD_BETTATESTMODE",
               "frameLimitSpin suffix:  FPS",
           };
    // The test mode entries and the suffix read as in the Russian row; the other entries change
    // with the language.
    QTest::newRow("english")
        << QByteArray("english") << true
        << QStringList {
               "window: Settings · ZEL Launcher",
               "label: Game settings",
               "label: Display, graphics and update preferences",
               "label: Display",
               "label: Graphics & performance",
               "label: Updates",
               "label: Advanced",
               "label: Monitor selection",
               "label: Resolution settings",
               "label: Anti-aliasing mode",
               "label: Vertical Sync",
               "label: Lock FPS",
               "label: Show FPS",
               "label: Launch mode",
               "label: Server priority",
               "button: Cancel",
               "button: Save",
               "button: Reinstall patches",
               "displayCombo tip: Monitor selection",
               "resolutionCombo tip: Correct operation on ⚠️ permits is not guaranteed",
               "msaaCombo: MSAA off, MSAAx2, MSAAx4, MSAAx6, MSAAx8, MSAAx16",
               "msaaCombo tip: Select the number of samples to smooth. For the best picture, "
               "install MSAAx16. For best performance, disable antialiasing.",
               "vsyncCombo: VSync off, VSync on",
               "vsyncCombo tip: Vertical synchronization. Turn it on if you see severe screen "
               "tearing. Disable if you see input lag or frame drops",
               "fpsCombo: Hide FPS, Show FPS",
               "fpsCombo tip: Show FPS in the game",
               "launchModeCombo: Windowed, Full Screen",
               "launchModeCombo tip: Minimizing the window is not supported in full screen mode",
               "serverCombo: Russia, Netherlands",
               "serverCombo tip: Update server priority. Change the server if updates fail to "
               "download.Launcher restart is required to apply the settings!",
               "testModeCombo: \"Off\", \"On\", \"Test\"",
               "testModeCombo tip: MOD_BETTATESTMODE",
               "frameLimitSpin suffix:  FPS",
           };
}

// The dialog's own texts follow the language flag; the tr() texts follow the catalogue that
// the language file selects.
void TestOptions::texts()
{
    QFETCH(QByteArray, language);
    QFETCH(bool, english);
    QFETCH(QStringList, expected);

    SettingsGame settings(kEngineIni, language, kHeader);
    SuppliedDisplays displays(twoMonitors());
    Options options(settings.game.path());
    // The language file and this flag are set separately and have to agree, or the dialog would
    // mix two languages.
    options.setLanguage(english);
    QWidget *dialog = options.getOptionsWidget();
    QVERIFY(dialog);

    QStringList shown {QStringLiteral("window: ") + dialog->windowTitle()};
    // findChildren goes through all levels and includes hidden widgets, so the test mode list is
    // among the expected texts although debug mode is off.
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        shown.append(QStringLiteral("label: ") + label->text());
    for (const QPushButton *button : dialog->findChildren<QPushButton *>())
        shown.append(QStringLiteral("button: ") + button->text());
    for (const QComboBox *combo : dialog->findChildren<QComboBox *>()) {
        // The items of these two lists depend on the supplied monitors, so only their tips are
        // compared.
        if (combo->objectName() != QLatin1String("displayCombo")
            && combo->objectName() != QLatin1String("resolutionCombo"))
            shown.append(combo->objectName() + QStringLiteral(": ")
                         + itemTexts(combo).join(QStringLiteral(", ")));
        shown.append(combo->objectName() + QStringLiteral(" tip: ") + combo->toolTip());
    }
    shown.append(QStringLiteral("frameLimitSpin suffix: ")
                 + field<QSpinBox>(dialog, "frameLimitSpin")->suffix());
    // Sorting makes the result independent of the order in which the widgets were created.
    // expected is the local copy that QFETCH makes, so the row itself is not changed.
    shown.sort();
    expected.sort();
    QCOMPARE(shown, expected);
}

void TestOptions::textsFit_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<bool>("english");
    QTest::newRow("russian") << QByteArray("russian") << false;
    QTest::newRow("english") << QByteArray("english") << true;
}

// No text of the dialog is cut: every label, button and list gets at least the size its text
// asks for, and the scrolled cards fit the width (there is no horizontal scroll bar). With
// ZEL_SETTINGS_PNG_DIR set, the dialog is also kept as pictures, scrolled to the top and to
// the bottom, for a person to look at.
void TestOptions::textsFit()
{
    QFETCH(QByteArray, language);
    QFETCH(bool, english);

    SettingsGame settings(kEngineIni, language, kHeader);
    SuppliedDisplays displays({adapter({monitor("DEL4064")}, "3840x2160 1920x1200 1920x1080")});
    Options options(settings.game.path());
    // Shows the debug card; while hidden, its widgets would be skipped by the visibility check
    // below.
    options.setDebugMode(true);
    options.setLanguage(english);
    QWidget *dialog = options.getOptionsWidget();
    QVERIFY(dialog);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // The width decides where labels wrap and how much room the cards get, so the measurements
    // below hold for this size.
    QCOMPARE(dialog->size(), QSize(880, 480));

    auto *scroll = field<QScrollArea>(dialog, "settingsScroll");
    // Kept before the checks, so that a cut text can be seen.
    const QString folder = qEnvironmentVariable("ZEL_SETTINGS_PNG_DIR");
    if (!folder.isEmpty()) {
        QVERIFY(QDir().mkpath(folder));
        const QString name = QStringLiteral("settings-%1").arg(QString::fromLatin1(language));
        QVERIFY(dialog->grab().save(QDir(folder).filePath(name + QStringLiteral("-top.png"))));
        // The second picture needs the lower cards in view. The bar goes back to 0 afterwards, so
        // the checks meet the same state with and without pictures.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QVERIFY(dialog->grab().save(QDir(folder).filePath(name + QStringLiteral("-bottom.png"))));
        scroll->verticalScrollBar()->setValue(0);
    }
    QVERIFY(scroll->widget()->width() <= scroll->viewport()->width());
    // Collects all cut texts before failing, so one run names them together.
    QStringList cut;
    for (QWidget *widget : dialog->findChildren<QWidget *>()) {
        // Widgets scrolled out of view still count as visible and are measured; hidden ones are
        // left out. Only the four kinds that carry text are of interest.
        if (!widget->isVisible()
            || !(qobject_cast<QLabel *>(widget) || qobject_cast<QPushButton *>(widget)
                 || qobject_cast<QComboBox *>(widget) || qobject_cast<QSpinBox *>(widget)))
            continue;
        QSize wanted = widget->sizeHint();
        // A wrapping label asks for the height of its lines at the width it got.
        const auto *label = qobject_cast<QLabel *>(widget);
        // The wanted width of 0 switches off the width check, since a wrapping label adapts to its
        // width. A label that needs two lines of 20 pixels at the width it got must then be at
        // least 40 high.
        if (label && label->wordWrap())
            wanted = QSize(0, label->heightForWidth(label->width()));
        // An entry ending in 100x20 < 120x20 is a text that lacks 20 pixels in width. QComboBox
        // has no property named text, so a list is told by its object name alone.
        if (widget->width() < wanted.width() || widget->height() < wanted.height())
            cut.append(QStringLiteral("%1 \"%2\": %3x%4 < %5x%6")
                           .arg(widget->objectName(), widget->property("text").toString())
                           .arg(widget->width())
                           .arg(widget->height())
                           .arg(wanted.width())
                           .arg(wanted.height()));
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n"))));
}

// Widgets need a full QApplication, which this main provides. The moc include belongs here because
// the Q_OBJECT class stands in this source file.
QTEST_MAIN(TestOptions)
#include "tst_options.moc"
