// The layer check (check_layers.sh) run over small source trees: each row adds the files that
// hold one include it must refuse or let be, and states the lines it must print.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Tree = QMap<QString, QByteArray>;

// A tree that keeps every rule: each folder includes from itself, from the folders below it
// and from Qt, and app/ from all the others.
Tree layeredTree()
{
    // Many of the included headers, such as mods/mods.h and ui/marineui.h, have no entry here, so
    // the check has to judge an include by its spelled path and not by finding the file.
    return {
        {"core/pathrules.h", "#pragma once\n#include <QString>\n#include \"core/digest.h\"\n"},
        {"core/digest.cpp", "#include \"digest.h\"\n#include <QCryptographicHash>\n"},
        {"mods/mods.cpp", "#include \"mods/mods.h\"\n#include \"core/pathrules.h\"\n#include <QNetworkReply>\n"},
        {"translate/webtranslator.cpp", "#include \"core/servicerequest.h\"\n#include <QJsonDocument>\n"},
        {"ui/marineui.cpp", "#include \"core/pathrules.h\"\n#include <QWidget>\n#include <QPainter>\n"},
        {"settings/options.cpp", "#include \"ui/marineui.h\"\n#include <QComboBox>\n"},
        {"updater/updater.cpp",
         "#include \"settings/options.h\"\n#include \"ui/marineui.h\"\n#include \"translate/webtranslator.h\"\n"
         "#include <QNetworkReply>\n#include <QImage>\n#include <QtNetwork/QNetworkRequest>\n"},
        {"modsui/modswindow.cpp", "#include \"mods/mods.h\"\n#include \"ui/marineui.h\"\n#include <QTableWidget>\n"},
        {"app/mainwindow.cpp",
         "#include \"updater/updater.h\"\n#include \"modsui/modswindow.h\"\n#include \"settings/options.h\"\n"
         "#include <QMainWindow>\n"},
        // Files that are not C++ sources are not read.
        {"core/notes.txt", "#include \"app/mainwindow.h\"\n#include <QWidget>\n"},
    };
}

// Rows start from the clean tree, so the lines a row expects come from the files it adds. A path
// that layeredTree() already holds would have its contents replaced, since insert() overwrites an
// equal key.
Tree with(const QString &path, const QByteArray &contents)
{
    Tree tree = layeredTree();
    tree.insert(path, contents);
    return tree;
}

// Takes the list by value and sorts that copy. Comparing two sorted lists ignores print order but
// still notices a missing, extra or repeated line.
QStringList sorted(QStringList lines)
{
    lines.sort();
    return lines;
}

} // namespace

// Qt Test pairs the two slots by name: verdicts_data() fills the table once, then verdicts() runs
// for each row with a folder and a process of its own.
class TestCheckLayers : public QObject
{
    Q_OBJECT

private slots:
    void verdicts_data();
    void verdicts();
};

void TestCheckLayers::verdicts_data()
{
    QTest::addColumn<Tree>("tree");
    QTest::addColumn<QString>("updaterWithoutWidgets"); // the switch; empty: left unset
    // Null and empty differ in verdicts(): a null QString() selects the build's folder, while ""
    // leaves the variable unset.
    QTest::addColumn<QString>("widgetsHeaders");        // Qt's QtWidgets folder; empty: the build's
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines");             // standard output, in any order

    const QString widgetsMissing = QStringLiteral("/nonexistent/QtWidgets");

    QTest::newRow("layered tree") << layeredTree() << QString() << QString() << 0 << QStringList();
    QTest::newRow("layered tree, updater without widgets")
        << layeredTree() << "on" << QString() << 0 << QStringList();

    // The file's include of its own core header passes; only the mods one is printed.
    QTest::newRow("core from mods")
        << with("core/fileops.cpp", "#include \"core/fileops.h\"\n#include \"mods/storelayout.h\"\n")
        << QString() << QString() << 1
        << QStringList {"core/fileops.cpp includes mods/storelayout.h: core may not include from mods"};
    // One line is expected for each refused include, so modsui/card.cpp appears twice.
    // settings/nested/deep.h is judged by its top folder, settings, however deep it lies.
    QTest::newRow("sideways and upwards, each reported")
        << [] {
               Tree tree = with("translate/engine.h", "#include \"mods/mods.h\"\n");
               tree.insert("modsui/card.cpp", "#include \"updater/updater.h\"\n#include \"app/mainwindow.h\"\n");
               tree.insert("settings/nested/deep.h", "#include \"modsui/card.h\"\n");
               return tree;
           }()
        << QString() << QString() << 1
        << QStringList {"translate/engine.h includes mods/mods.h: translate may not include from mods",
                        "modsui/card.cpp includes updater/updater.h: modsui may not include from updater",
                        "modsui/card.cpp includes app/mainwindow.h: modsui may not include from app",
                        "settings/nested/deep.h includes modsui/card.h: settings may not include from modsui"};
    QTest::newRow("a folder of tests is not below any layer")
        << with("mods/state.cpp", "#include \"tests/support/modstestpeer.h\"\n") << QString() << QString() << 1
        << QStringList {"mods/state.cpp includes tests/support/modstestpeer.h: mods may not include from tests"};
    // Leading blanks, blanks around the directive and a trailing comment must not hide an include,
    // and the printed line carries just the path between the quotes.
    QTest::newRow("directive spelled loosely")
        << with("ui/look.cpp", "  #  include   \"settings/options.h\"  // for the palette\n") << QString()
        << QString() << 1
        << QStringList {"ui/look.cpp includes settings/options.h: ui may not include from settings"};
    // None of these may be reported: zip/ is no folder of the tree, and the other two names have
    // no folder part to judge.
    QTest::newRow("outside the project or beside the file")
        << with("core/zip.cpp", "#include \"zip/zip.h\"\n#include \"zip.h\"\n#include \"fileops.h\"\n")
        << QString() << QString() << 0 << QStringList();
    QTest::newRow("commented out")
        << with("core/old.cpp", "// #include \"app/mainwindow.h\"\n") << QString() << QString() << 0
        << QStringList();

    QTest::newRow("core with a Gui header")
        << with("core/image.cpp", "#include <QtCore>\n#include <QImageReader>\n") << QString() << QString() << 1
        << QStringList {"core/image.cpp:2:#include <QImageReader>", "core links no Gui or Widgets"};
    QTest::newRow("mods and translate with Widgets headers")
        << [] {
               Tree tree = with("mods/box.cpp", "#include <QWidget>\n");
               tree.insert("translate/colour.h", "#pragma once\n\n#include <QtGui/QColor>\n");
               return tree;
           }()
        << QString() << QString() << 1
        << QStringList {"mods/box.cpp:1:#include <QWidget>", "mods links no Gui or Widgets",
                        "translate/colour.h:3:#include <QtGui/QColor>", "translate links no Gui or Widgets"};

    // Four spellings of a widget include: plain class name, module prefix, whole module and
    // lower-case header file. The rows below share this tree and vary the switch or the headers
    // folder.
    const Tree updaterWidgets = [] {
        Tree tree = with("updater/report.cpp",
                         "#include \"updater/report.h\"\n#include <QTextEdit>\n#include <QtWidgets/QProgressBar>\n");
        tree.insert("updater/all.h", "#pragma once\n#include <QtWidgets>\n");
        tree.insert("updater/lower.cpp", "#include <qmessagebox.h>\n");
        return tree;
    }();
    const QStringList updaterWidgetLines {
        "updater/report.cpp includes QTextEdit: updater includes no Qt Widgets header",
        "updater/report.cpp includes QtWidgets/QProgressBar: updater includes no Qt Widgets header",
        "updater/all.h includes QtWidgets: updater includes no Qt Widgets header",
        "updater/lower.cpp includes qmessagebox.h: updater includes no Qt Widgets header"};
    // Expects the same lines as the row with "on": leaving the switch unset keeps the rule in
    // force.
    QTest::newRow("updater with widgets, switch left unset")
        << updaterWidgets << QString() << QString() << 1 << updaterWidgetLines;
    QTest::newRow("updater with widgets, switched off by name")
        << updaterWidgets << "off" << QString() << 0 << QStringList();
    QTest::newRow("updater with widgets, switched on")
        << updaterWidgets << "on" << QString() << 1 << updaterWidgetLines;
    QTest::newRow("updater with widgets, Qt's headers asked of qmake")
        << updaterWidgets << "on" << "" << 1 << updaterWidgetLines;
    // Without the list of Qt's widget headers the check would let everything through.
    QTest::newRow("updater check without Qt's headers")
        << layeredTree() << "on" << widgetsMissing << 2 << QStringList();
    // A value that is neither "on" nor "off" must stop the check with exit code 2, even on a clean
    // tree, and print nothing to standard output.
    QTest::newRow("switch misspelt") << layeredTree() << "yes" << QString() << 2 << QStringList();
}

void TestCheckLayers::verdicts()
{
    QFETCH(Tree, tree);
    QFETCH(QString, updaterWithoutWidgets);
    QFETCH(QString, widgetsHeaders);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);

    // The folder is deleted when this goes out of scope, also when a failed check returns early.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    for (auto file = tree.cbegin(); file != tree.cend(); ++file) {
        const QString path = root.filePath(file.key());
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        // Closed and flushed at the end of each pass, so the script finds complete files when it
        // starts.
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(file.value()), qint64(file.value().size()));
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both variables are dropped first, or values inherited from the shell running the tests would
    // decide rows that mean to leave them unset.
    environment.remove(QStringLiteral("ZEL_LAYERS_UPDATER_WITHOUT_WIDGETS"));
    environment.remove(QStringLiteral("ZEL_QT_WIDGETS_HEADERS"));
    if (!updaterWithoutWidgets.isEmpty())
        environment.insert(QStringLiteral("ZEL_LAYERS_UPDATER_WITHOUT_WIDGETS"), updaterWithoutWidgets);
    // The build's folder by default; the row of qmake sets it neither way.
    if (widgetsHeaders.isNull())
        environment.insert(QStringLiteral("ZEL_QT_WIDGETS_HEADERS"), QStringLiteral(ZEL_QT_WIDGETS_HEADERS));
    else if (!widgetsHeaders.isEmpty())
        environment.insert(QStringLiteral("ZEL_QT_WIDGETS_HEADERS"), widgetsHeaders);

    QProcess check;
    check.setProcessEnvironment(environment);
    check.start(QStringLiteral(ZEL_CHECK_LAYERS), {root.path()});
    // False also when the script could not be started, not only after the 60 seconds.
    QVERIFY(check.waitForFinished(60000));
    // Read before the exit code is checked, so that a mismatch can show what the script complained
    // about.
    const QString errors = QString::fromUtf8(check.readAllStandardError());
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    QCOMPARE(check.exitStatus(), QProcess::NormalExit);
    QVERIFY2(check.exitCode() == exitCode,
             qPrintable(QStringLiteral("exit code %1, standard error:\n%2").arg(check.exitCode()).arg(errors)));
    // Skipping empty parts drops the piece after the last newline, so "a\nb\n" gives two lines and
    // no output gives an empty list, equal to the QStringList() of the clean rows.
    const QStringList printed =
        QString::fromUtf8(check.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(sorted(printed), sorted(lines));
    // A refusal to check says why.
    QCOMPARE(errors.isEmpty(), exitCode != 2);
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCheckLayers)
#include "tst_checklayers.moc"
