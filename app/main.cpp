#include "app/mainwindow.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // One look on every desktop: the windows' style sheets are drawn over Fusion, never over
    // whatever theme the desktop has.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    MainWindow window;
    window.show();
    return application.exec();
}
