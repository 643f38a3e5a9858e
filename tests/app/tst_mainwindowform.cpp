#include "app/ui_mainwindow.h"

#include <QGridLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTranslator>
#include <QtTest>

namespace {
// A catalogue that words the form's title alone, so that a test sees the context the title is
// looked up in.
class TitleCatalogue : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "MainWindow") == 0 && qstrcmp(sourceText, "ZEL Launcher") == 0)
            return QStringLiteral("Лаунчер ZEL");
        return QString();
    }
    bool isEmpty() const override { return false; }
};
} // namespace

// The main window's form (app/mainwindow.ui): a central widget with an empty grid and the
// title, nothing else; MainWindow places every control itself.
class TestMainWindowForm : public QObject
{
    Q_OBJECT

private slots:
    void form();
    void keepsTheWindowsName();
    void titleInContextMainWindow();
};

void TestMainWindowForm::form()
{
    QMainWindow window;
    Ui::MainWindow ui;
    ui.setupUi(&window);

    QCOMPARE(window.objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(window.windowTitle(), QStringLiteral("ZEL Launcher"));
    QVERIFY(ui.centralwidget);
    QCOMPARE(window.centralWidget(), ui.centralwidget);
    QCOMPARE(ui.centralwidget->objectName(), QStringLiteral("centralwidget"));
    QVERIFY(ui.gridLayout);
    QCOMPARE(ui.centralwidget->layout(), ui.gridLayout);
    QCOMPARE(ui.gridLayout->objectName(), QStringLiteral("gridLayout"));
    QCOMPARE(ui.gridLayout->count(), 0);
    // No bar a form editor adds by default, and no size: the window is frameless and sizes itself.
    QVERIFY(!window.findChild<QMenuBar *>());
    QVERIFY(!window.findChild<QStatusBar *>());
    QVERIFY(!window.testAttribute(Qt::WA_Resized));
    QCOMPARE(window.findChildren<QWidget *>(), QList<QWidget *> {ui.centralwidget});
}

void TestMainWindowForm::keepsTheWindowsName()
{
    QMainWindow window;
    window.setObjectName(QStringLiteral("launcherWindow"));
    Ui_MainWindow ui;
    ui.setupUi(&window);
    QCOMPARE(window.objectName(), QStringLiteral("launcherWindow"));
    QCOMPARE(ui.centralwidget->objectName(), QStringLiteral("centralwidget"));
}

void TestMainWindowForm::titleInContextMainWindow()
{
    QMainWindow window;
    Ui::MainWindow ui;
    TitleCatalogue catalogue;
    QCoreApplication::installTranslator(&catalogue);
    ui.setupUi(&window);
    QCOMPARE(window.windowTitle(), QStringLiteral("Лаунчер ZEL"));

    QCoreApplication::removeTranslator(&catalogue);
    ui.retranslateUi(&window);
    QCOMPARE(window.windowTitle(), QStringLiteral("ZEL Launcher"));
}

QTEST_MAIN(TestMainWindowForm)
#include "tst_mainwindowform.moc"
