#include "app/launcherprocesses.h"
#include "app/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QStyleFactory>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // Before anything can rename the running file: a self-update moves it to "<path>.old",
    // after which neither name would lead to this file any more.
    LauncherIdentity identity = LauncherIdentity::ofFile(QStringLiteral("/proc/self/exe"));
    identity.path = QCoreApplication::applicationFilePath();
    setLauncherIdentity(identity);

    // One look on every desktop: the windows' style sheets are drawn over Fusion, never over
    // whatever theme the desktop has.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    // The player starts the launcher in the game folder: every file it reads or writes there is
    // named below this one root, decided once.
    MainWindow window(QDir::currentPath());
    window.show();
    // On the first turn of the loop, so the window is on screen before the change logs load.
    QTimer::singleShot(0, &window, [&window] {
        if (!window.isClosing())
            window.checkUpdate();
    });
    return application.exec();
}
