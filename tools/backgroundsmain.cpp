/*
 * A command-line tool that saves the pictures of BackgroundArt::paint() as PNG files, returning 2
 * for a wrong number of arguments and 1 at the first failure.
 */
#include "tools/backgroundart.h"

#include <QCoreApplication>
#include <QDir>
#include <QImageWriter>
#include <QTextStream>

// Writes the main window's background pictures, main_background_1.png to
// main_background_8.png, into the folder given (resources/Assets/background when the
// pictures change).
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream errors(stderr);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        errors << "usage: zel-backgrounds FOLDER\n";
        return 2;
    }
    const QDir folder(arguments.at(1));
    // mkpath() also succeeds when the folder exists already, so the tool can be run again on the
    // same one.
    if (!QDir().mkpath(folder.path())) {
        errors << "cannot make " << folder.path() << "\n";
        return 1;
    }
    for (int number = 1; number <= BackgroundArt::kCount; ++number) {
        const QString path = folder.filePath(QStringLiteral("main_background_%1.png").arg(number));
        QImageWriter writer(path, "png");
        // Pictures written before a failure stay in the folder.
        if (!writer.write(BackgroundArt::paint(number))) {
            errors << path << ": " << writer.errorString() << "\n";
            return 1;
        }
    }
    return 0;
}
