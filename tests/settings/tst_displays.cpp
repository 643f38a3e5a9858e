/*
 * Checks which monitors and resolutions the settings dialog offers, and how Linux connector
 * folders become the display records behind that choice. One table feeds made-up adapters into a
 * real dialog and reads its two combo boxes back. A second table writes connector trees to a
 * temporary folder and compares the adapters read from it, flattened to one line of text. A third
 * decodes raw EDID blocks into hardware ids. The last test runs the dialog on the devices of the
 * machine itself, so it checks the form of the result and not exact values.
 */
#include "settings/linuxdisplaydevices.h"
#include "settings/options.h"
#include "tests/settings/settingsfixture.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace SettingsFixture;

namespace {

const quint32 kActive = DisplayState::Active | DisplayState::Attached;
// Includes the trailing space, because the dialog test cuts size() characters off a warned item to
// get the plain resolution back.
const QString kWarningSign = QStringLiteral("⚠️ ");

// 128 bytes of EDID: the header, the packed manufacturer letters and the product code.
QByteArray edid(const char *manufacturer, quint16 product)
{
    QByteArray block(128, '\0');
    // The literal macro takes its length from the array, so the zero bytes inside survive; a plain
    // char pointer would end at the first one. Replacing eight bytes with eight keeps the block at
    // 128.
    block.replace(0, 8, QByteArrayLiteral("\x00\xff\xff\xff\xff\xff\xff\x00"));
    // Each letter takes five bits with A as 1. DEL is 4, 5, 12, which packs to 4096 + 160 + 12 =
    // 0x10AC.
    const uint packed = (uint(manufacturer[0] - 'A' + 1) << 10) | (uint(manufacturer[1] - 'A' + 1) << 5)
        | uint(manufacturer[2] - 'A' + 1);
    // The letters are stored high byte first and the product code low byte first: DEL with 0x4064
    // gives 10 AC 64 40.
    block[8] = char(packed >> 8);
    block[9] = char(packed & 0xff);
    block[10] = char(product & 0xff);
    block[11] = char(product >> 8);
    return block;
}

// A DRM sysfs tree: "<connector folder>/<attribute>" → content.
using SysfsTree = QMap<QString, QByteArray>;

bool writeTree(const QTemporaryDir &root, const SysfsTree &tree)
{
    // The map iterates in key order, so the order in which a row lists its files has no effect on
    // the order they are created in.
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        const QString path = root.filePath(it.key());
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // Empty content writes zero bytes and passes, leaving an empty file, as a disconnected
        // connector's mode list needs. A folder that could not be made shows up here as a failed
        // open.
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
            return false;
    }
    return true;
}

// "card0-DP-1: MONITOR\DEL4064\drm\card0-DP-1 0x3; 1920x1080 1280x720", adapters joined by " | ".
QString describe(const QVector<DisplayAdapterRecord> &adapters)
{
    // Nothing is sorted or dropped, so a comparison also checks order and repeats. An adapter
    // without monitors or modes still prints its separators, as in "card0-HDMI-A-1: ; ", and an
    // empty list gives an empty string.
    QStringList described;
    for (const DisplayAdapterRecord &adapter : adapters) {
        QStringList monitors;
        for (const DisplayMonitorRecord &monitor : adapter.monitors)
            monitors.append(monitor.deviceId + QStringLiteral(" 0x")
                            + QString::number(monitor.stateFlags, 16));
        QStringList modes;
        for (const DisplayModeRecord &mode : adapter.modes)
            modes.append(QStringLiteral("%1x%2").arg(mode.width).arg(mode.height));
        described.append(adapter.deviceName + QStringLiteral(": ") + monitors.join(QStringLiteral(", "))
                         + QStringLiteral("; ") + modes.join(QLatin1Char(' ')));
    }
    return described.join(QStringLiteral(" | "));
}

// Runs while the rows are being built, so it needs the application object to exist already, and
// the screens must stay the same until the row is tested.
QString describeQtScreens()
{
    return describe(qtScreenAdapters());
}

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data: the data slot fills the
// table first, then the test slot runs once per row. thisMachine has no table and runs once.
class TestDisplays : public QObject
{
    Q_OBJECT

private slots:
    void monitorsAndModes_data();
    void monitorsAndModes();
    void drmConnectors_data();
    void drmConnectors();
    void hardwareId_data();
    void hardwareId();
    void thisMachine();
};

void TestDisplays::monitorsAndModes_data()
{
    // Values in a row must follow the column order, and each QFETCH must name the column's exact
    // type. The adapter vector can be a column because the fixture header declares it as a
    // metatype.
    QTest::addColumn<QVector<DisplayAdapterRecord>>("adapters");
    QTest::addColumn<QByteArray>("engineIni");
    QTest::addColumn<QStringList>("monitors");
    QTest::addColumn<int>("currentMonitor");
    // Per monitor: its resolution list as shown, items joined by ", ", the selected one in [].
    QTest::addColumn<QStringList>("resolutions");

    const QByteArray fullHd = "display = 0\r\nscreen_x = 1920\r\nscreen_y = 1080\r\n";

    // Neighbouring repeats collapse to 1280, 1920, 1600, 3840, which then sort by falling width.
    // The stored 1600x900 is selected although it is not the widest.
    QTest::newRow("repeats at other refresh rates, widest first")
        << QVector<DisplayAdapterRecord> {adapter(
               {monitor("DEL4064")}, "1280x720 1280x720 1920x1080 1920x1080 1920x1080 1600x900 3840x2160")}
        << QByteArray("screen_x = 1600\r\nscreen_y = 900\r\n") << QStringList {"DEL4064"} << 0
        << QStringList {"3840x2160, 1920x1080, [1600x900], 1280x720"};
    // Active decides: BBB0002 counts without Attached, AAA0001 with Attached alone does not. The
    // mirroring flag rules a monitor out even when it is active.
    QTest::newRow("inactive and mirroring monitors do not count") << QVector<DisplayAdapterRecord> {adapter(
        {monitor("AAA0001", DisplayState::Attached),
         monitor("MIR0001", kActive | DisplayState::MirroringDriver),
         monitor("MIR0002", DisplayState::MirroringDriver), monitor("BBB0002", DisplayState::Active)},
        "1920x1080")} << fullHd << QStringList {"BBB0002"} << 0 << QStringList {"[1920x1080]"};
    // Two monitors with one hardware id share a merged list, so both show 2560x1440 from the first
    // adapter and 1920x1080 from the second.
    QTest::newRow("same model twice lists the modes of both")
        << QVector<DisplayAdapterRecord> {adapter({monitor("DEL4064")}, "2560x1440"),
                                          adapter({monitor("DEL4064")}, "1920x1080")}
        << QByteArray("display = 1\r\nscreen_x = 1920\r\nscreen_y = 1080\r\n")
        << QStringList {"DEL4064", "DEL4064"} << 1
        << QStringList {"2560x1440, [1920x1080]", "2560x1440, [1920x1080]"};
    // 800x600 comes before any counted monitor, so it has nobody to go to and vanishes. The third
    // adapter's monitor is inactive, so its two modes join AAA0001.
    QTest::newRow("adapter without a monitor lends its modes to the last one")
        << QVector<DisplayAdapterRecord> {adapter({}, "800x600"), adapter({monitor("AAA0001")}, "1920x1080"),
                                          adapter({monitor("BBB0002", DisplayState::Attached)},
                                                  "1280x1024 1024x768")}
        << fullHd << QStringList {"AAA0001"} << 0
        << QStringList {"[1920x1080], ⚠️ 1280x1024, ⚠️ 1024x768"};
    // The check for repeats carries over from one adapter to the next: BBB0002 loses its 1920x1080
    // because AAA0001 ended with it. The stored resolution is then missing from its list and the
    // widest is selected.
    QTest::newRow("first mode equal to the last kept of the adapter before is dropped")
        << QVector<DisplayAdapterRecord> {adapter({monitor("AAA0001")}, "1280x720 1920x1080"),
                                          adapter({monitor("BBB0002")}, "1920x1080 2560x1440")}
        << fullHd << QStringList {"AAA0001", "BBB0002"} << 0
        << QStringList {"[1920x1080], 1280x720", "[2560x1440]"};
    // A mode is compared with the last one kept, not with the whole list, so 1280x720 in between
    // lets the second 1920x1080 through. The first of the two equal items is selected.
    QTest::newRow("resolution enumerated again later is listed again")
        << QVector<DisplayAdapterRecord> {adapter({monitor("AAA0001")}, "1920x1080 1280x720 1920x1080")}
        << fullHd << QStringList {"AAA0001"} << 0 << QStringList {"[1920x1080], 1920x1080, 1280x720"};
    // Width is the only sort key: 1920x1080 stays ahead of the taller 1920x1200 because it was
    // enumerated first. Selection does look at the height.
    QTest::newRow("equal widths keep their order")
        << QVector<DisplayAdapterRecord> {adapter({monitor("AAA0001")}, "1920x1080 2560x1440 1920x1200")}
        << QByteArray("screen_x = 1920\r\nscreen_y = 1200\r\n") << QStringList {"AAA0001"} << 0
        << QStringList {"2560x1440, 1920x1080, [⚠️ 1920x1200]"};
    // The warned sizes in this table are the ones that are not exactly 16:9. 3620x2036 is a near
    // miss: 3620 * 9 = 32580, but 2036 * 16 = 32576.
    QTest::newRow("warned resolutions")
        << QVector<DisplayAdapterRecord> {adapter({monitor("AAA0001")},
                                                  "720x576 1920x1080 1920x1200 3620x2036 640x480")}
        << fullHd << QStringList {"AAA0001"} << 0
        << QStringList {"⚠️ 3620x2036, [1920x1080], ⚠️ 1920x1200, ⚠️ 720x576, ⚠️ 640x480"};
    QTest::newRow("no screen keys select the widest")
        << QVector<DisplayAdapterRecord> {adapter({monitor("AAA0001")}, "1280x720 1920x1080")}
        << QByteArray("display = 0\r\n") << QStringList {"AAA0001"} << 0
        << QStringList {"[1920x1080], 1280x720"};
    QTest::newRow("stored resolution not offered selects the widest")
        << QVector<DisplayAdapterRecord> {adapter({monitor("AAA0001")}, "1280x720 1920x1080")}
        << QByteArray("screen_x = 1366\r\nscreen_y = 768\r\n") << QStringList {"AAA0001"} << 0
        << QStringList {"[1920x1080], 1280x720"};
    // Built by hand because the monitor() helper appends a class and instance to every id.
    QTest::newRow("device id without class and instance")
        << QVector<DisplayAdapterRecord> {{QStringLiteral("\\\\.\\DISPLAY1"),
                                           {{QStringLiteral("MONITOR\\GSM5B09"), kActive}},
                                           {{1920, 1080}}}}
        << fullHd << QStringList {"GSM5B09"} << 0 << QStringList {"[1920x1080]"};
    // With one monitor, index 3 selects nothing and the resolution list starts empty. The list
    // expected here appears once the test itself chooses monitor 0.
    QTest::newRow("stored monitor out of range")
        << QVector<DisplayAdapterRecord> {adapter({monitor("AAA0001")}, "1920x1080")}
        << QByteArray("display = 3\r\nscreen_x = 1920\r\nscreen_y = 1080\r\n") << QStringList {"AAA0001"}
        << -1 << QStringList {"[1920x1080]"};
    QTest::newRow("no counted monitor")
        << QVector<DisplayAdapterRecord> {adapter({monitor("AAA0001", DisplayState::Attached)}, "1920x1080")}
        << fullHd << QStringList {} << -1 << QStringList {};
}

void TestDisplays::monitorsAndModes()
{
    QFETCH(QVector<DisplayAdapterRecord>, adapters);
    QFETCH(QByteArray, engineIni);
    QFETCH(QStringList, monitors);
    QFETCH(int, currentMonitor);
    QFETCH(QStringList, resolutions);

    // The folder must be written and the replacement devices set before the dialog is built from
    // them. Locals die in reverse order, so the options go first, while both still exist.
    SettingsGame settings(engineIni);
    SuppliedDisplays displays(adapters);
    Options options(settings.game.path());
    QWidget *dialog = options.getOptionsWidget();
    QVERIFY(dialog);
    auto *displayCombo = dialog->findChild<QComboBox *>(QStringLiteral("displayCombo"));
    auto *resolutionCombo = dialog->findChild<QComboBox *>(QStringLiteral("resolutionCombo"));
    QVERIFY(displayCombo && resolutionCombo);

    // Checked before the loop below, which changes the current monitor.
    QCOMPARE(itemTexts(displayCombo), monitors);
    QCOMPARE(displayCombo->currentIndex(), currentMonitor);
    if (currentMonitor < 0)
        QCOMPARE(resolutionCombo->count(), 0);

    const QString warning =
        QString::fromUtf8("Корректная работа на ⚠️ разрешениях не "
                          "гарантируется");
    // Choosing each monitor in turn refills the resolution list from its modes.
    for (int i = 0; i < monitors.size(); ++i) {
        // Setting the index that is already current emits no change signal, so with monitor 0
        // stored the first pass checks the list as the dialog opened with it.
        displayCombo->setCurrentIndex(i);
        QStringList shown;
        for (int item = 0; item < resolutionCombo->count(); ++item) {
            const QString text = resolutionCombo->itemText(item);
            const bool warned = text.startsWith(kWarningSign);
            // What the dialog saves is the plain resolution; the sign and its tooltip only show.
            QCOMPARE(resolutionCombo->itemData(item).toString(),
                     warned ? text.mid(kWarningSign.size()) : text);
            // An item without a tooltip returns an invalid variant, whose string compares equal to
            // the empty one.
            QCOMPARE(resolutionCombo->itemData(item, Qt::ToolTipRole).toString(),
                     warned ? warning : QString());
            // Brackets go by index and not by text, so of two equal resolutions just the selected
            // one is marked.
            shown.append(item == resolutionCombo->currentIndex() ? QLatin1Char('[') + text + QLatin1Char(']')
                                                                 : text);
        }
        // Each row needs one resolution string per monitor, in the order of the monitor list.
        QCOMPARE(shown.join(QStringLiteral(", ")), resolutions.at(i));
    }
}

void TestDisplays::drmConnectors_data()
{
    QTest::addColumn<SysfsTree>("tree");
    QTest::addColumn<QString>("expected");

    const QByteArray dell = edid("DEL", 0x4064);
    // The card itself, the version file and the render node are not connectors and give no
    // adapter. The disconnected output does give one, without monitors. 1280x720i loses its
    // suffix, and repeats stay, since collapsing them is left to the dialog.
    QTest::newRow("connected with EDID, disconnected, other entries")
        << SysfsTree {{"card0/dev", "226:0\n"},
                      {"version", "drm 1.1.0\n"},
                      {"renderD128/dev", "226:128\n"},
                      {"card0-DP-1/status", "connected\n"},
                      {"card0-DP-1/enabled", "enabled\n"},
                      {"card0-DP-1/connector_id", "77\n"},
                      {"card0-DP-1/edid", dell},
                      {"card0-DP-1/modes", "1920x1080\n1920x1080\n1280x720i\n3840x2160\n1920x1080\n"},
                      {"card0-HDMI-A-1/status", "disconnected\n"},
                      {"card0-HDMI-A-1/enabled", "disabled\n"},
                      {"card0-HDMI-A-1/connector_id", "80\n"},
                      {"card0-HDMI-A-1/modes", ""}}
        << "card0-DP-1: MONITOR\\DEL4064\\drm\\card0-DP-1 0x3; 1920x1080 1920x1080 1280x720 3840x2160 "
           "1920x1080"
           " | card0-HDMI-A-1: ; ";
    // Connected but disabled gives 0x2, connected and enabled 0x3. eDP-1 has no EDID file, so its
    // id uses the connector name without the card prefix. One lit output is enough to avoid the
    // fallback to Qt's screens.
    QTest::newRow("connected but not lit")
        << SysfsTree {{"card0-DP-1/status", "connected\n"},     {"card0-DP-1/enabled", "disabled\n"},
                      {"card0-DP-1/edid", edid("GSM", 0x5b09)}, {"card0-DP-1/modes", "2560x1440\n"},
                      {"card0-eDP-1/status", "connected\n"},    {"card0-eDP-1/enabled", "enabled\n"},
                      {"card0-eDP-1/modes", "1920x1200\n"}}
        << "card0-DP-1: MONITOR\\GSM5B09\\drm\\card0-DP-1 0x2; 2560x1440"
           " | card0-eDP-1: MONITOR\\eDP-1\\drm\\card0-eDP-1 0x3; 1920x1200";
    // The block has the right length but a wrong header. Of the mode lines, the one that does not
    // parse and 0x0 are both skipped.
    QTest::newRow("EDID that is not one falls back to the connector name")
        << SysfsTree {{"card0-Virtual-1/status", "connected\n"},
                      {"card0-Virtual-1/enabled", "enabled\n"},
                      {"card0-Virtual-1/edid", QByteArray(128, 'x')},
                      {"card0-Virtual-1/modes", "1024x768\nnot a mode\n0x0\n"}}
        << "card0-Virtual-1: MONITOR\\Virtual-1\\drm\\card0-Virtual-1 0x3; 1024x768";
    // Sorting names as text would put DP-10 before DP-9; the ids 85 and 90 decide instead. Ids
    // count within a card, so id 1 on card10 still comes last.
    QTest::newRow("cards in number order, connectors in id order")
        << SysfsTree {{"card1-DP-2/status", "connected\n"},  {"card1-DP-2/enabled", "enabled\n"},
                      {"card1-DP-2/connector_id", "5\n"},    {"card1-DP-2/modes", "800x600\n"},
                      {"card0-DP-10/status", "connected\n"}, {"card0-DP-10/enabled", "enabled\n"},
                      {"card0-DP-10/connector_id", "90\n"},  {"card0-DP-10/modes", "1024x768\n"},
                      {"card0-DP-9/status", "connected\n"},  {"card0-DP-9/enabled", "enabled\n"},
                      {"card0-DP-9/connector_id", "85\n"},   {"card0-DP-9/modes", "1280x1024\n"},
                      {"card10-DP-1/status", "connected\n"}, {"card10-DP-1/enabled", "enabled\n"},
                      {"card10-DP-1/connector_id", "1\n"},   {"card10-DP-1/modes", "640x480\n"}}
        << "card0-DP-9: MONITOR\\DP-9\\drm\\card0-DP-9 0x3; 1280x1024"
           " | card0-DP-10: MONITOR\\DP-10\\drm\\card0-DP-10 0x3; 1024x768"
           " | card1-DP-2: MONITOR\\DP-2\\drm\\card1-DP-2 0x3; 800x600"
           " | card10-DP-1: MONITOR\\DP-1\\drm\\card10-DP-1 0x3; 640x480";
    // Nothing lit: a virtual or remote desktop, or no DRM at all, shows the screens Qt reports.
    QTest::newRow("only an unlit monitor falls back to Qt's screens")
        << SysfsTree {{"card0-DP-1/status", "connected\n"},
                      {"card0-DP-1/enabled", "disabled\n"},
                      {"card0-DP-1/modes", "1920x1080\n"}}
        << describeQtScreens();
    QTest::newRow("no DRM falls back to Qt's screens") << SysfsTree {} << describeQtScreens();
}

void TestDisplays::drmConnectors()
{
    QFETCH(SysfsTree, tree);
    QFETCH(QString, expected);

    // A new folder for each row, removed at the end of the scope, keeps connectors of one row out
    // of the next.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(writeTree(root, tree));
    QCOMPARE(describe(LinuxDisplayDevices(root.path()).adapters()), expected);
}

void TestDisplays::hardwareId_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Dell") << edid("DEL", 0x4064) << "DEL4064";
    QTest::newRow("Goldstar") << edid("GSM", 0x5b09) << "GSM5B09";
    // The product code is written as four uppercase hex digits, so 0x00a1 becomes 00A1.
    QTest::newRow("product code padded") << edid("ACR", 0x00a1) << "ACR00A1";
    QTest::newRow("too short") << edid("DEL", 0x4064).left(127) << "";
    QTest::newRow("wrong header") << QByteArray(128, '\0') << "";
    // Header, length and product code stay valid here, so the letters alone must cause the empty
    // result: a code of 0 lies below A, which is 1.
    QByteArray zeroLetter = edid("DEL", 0x4064);
    zeroLetter[8] = 0;
    zeroLetter[9] = 0;
    QTest::newRow("letter zero") << zeroLetter << "";
}

void TestDisplays::hardwareId()
{
    QFETCH(QByteArray, block);
    QFETCH(QString, expected);
    QCOMPARE(LinuxDisplayDevices::hardwareId(block), expected);
}

// The platform's own devices on this machine, through the dialog: whatever it has, a GUI
// application always has a screen, so at least one monitor with its modes is offered.
void TestDisplays::thisMachine()
{
    // Nothing replaces the devices here, since each SuppliedDisplays clears itself when it is
    // destroyed. The list is logged because a failure depends on the machine it ran on.
    const QVector<DisplayAdapterRecord> adapters = DisplayDevices::platform().adapters();
    qInfo().noquote() << "display devices of this machine:" << describe(adapters);

    // Without screen keys the test does not depend on a particular resolution being available.
    SettingsGame settings("display = 0\r\n");
    Options options(settings.game.path());
    QWidget *dialog = options.getOptionsWidget();
    QVERIFY(dialog);
    auto *displayCombo = dialog->findChild<QComboBox *>(QStringLiteral("displayCombo"));
    auto *resolutionCombo = dialog->findChild<QComboBox *>(QStringLiteral("resolutionCombo"));
    QVERIFY(displayCombo->count() >= 1);
    QCOMPARE(displayCombo->currentIndex(), 0);
    QVERIFY(resolutionCombo->count() >= 1);
    // Matched against the item data, which carries no warning sign. The first digit of each number
    // excludes zero, so 0x0 would fail.
    static const QRegularExpression resolution(QStringLiteral("^[1-9][0-9]*x[1-9][0-9]*$"));
    for (int i = 0; i < resolutionCombo->count(); ++i)
        QVERIFY2(resolution.match(resolutionCombo->itemData(i).toString()).hasMatch(),
                 qPrintable(resolutionCombo->itemText(i)));
}

// Creates the application object before any data slot runs, which the widgets and the screen
// queries need. The moc output is included below because the class with Q_OBJECT is defined in
// this source file.
QTEST_MAIN(TestDisplays)
#include "tst_displays.moc"
