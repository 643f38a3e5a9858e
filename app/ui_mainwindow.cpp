/*
 * Builds a bare window; the window owns the widgets, and the form only keeps pointers to them.
 */
#include "app/ui_mainwindow.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QMainWindow>
#include <QWidget>

void Ui_MainWindow::setupUi(QMainWindow *window)
{
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("MainWindow"));
    centralwidget = new QWidget(window);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    gridLayout = new QGridLayout(centralwidget);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    window->setCentralWidget(centralwidget);
    retranslateUi(window);
}

void Ui_MainWindow::retranslateUi(QMainWindow *window)
{
    // Separate from setupUi, so the title can be set again without building a second central
    // widget.
    window->setWindowTitle(QCoreApplication::translate("MainWindow", "ZEL Launcher"));
}
