// zel-screenshots: pictures of the launcher's windows in Russian and English, each built
// against the demo services and a fresh sample game, taken once its data has arrived, for a
// look at clipped, overlapping or missing texts before a window is called done.
//
//   zel-screenshots [--output FOLDER] [--only NAME,...] [--wait SECONDS]
//   zel-screenshots --list
//
// Writes FOLDER/<name>-ru.png and FOLDER/<name>-en.png for every registered picture
// (tools/screenshots/); FOLDER is the build tree's screenshots/ unless chosen. Exits with 1
// when any picture could not be taken, after trying every other one.

#include "tests/support/eventwait.h"
#include "tools/democontent.h"
#include "tools/screenshots.h"
#include "tools/screenshotworld.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QPixmap>
#include <QStyleFactory>
#include <QWidget>

#include <cstdio>

namespace {

const QStringList kLanguages = {QStringLiteral("ru"), QStringLiteral("en")};

void printLine(FILE *stream, const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stream);
    std::fflush(stream);
}

// The look the launcher has where players run it. The launcher sets no font of its own: on
// Windows the system gives it Segoe UI at 9 points, and under X11 without a desktop theme
// (the demo's Xvfb) Qt's generic theme gives "Sans Serif" at 9 points. The offscreen platform
// has no theme and would fall back to 12 points, which no player sees, so the tool names the
// X11 font itself. The style is Fusion, the launcher's own on every platform.
void applyLauncherLook()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
}

// Takes one picture into folder; false, with a reason, when it cannot.
bool takePicture(const Screenshot &shot, const QString &language, const DemoContent &content,
                 const QString &folder, int waitMs, QString *error)
{
    const QString file = QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(shot.name, language));
    // A picture of an earlier run must not pass for this one's.
    QFile::remove(file);
    ScreenshotWorld world(content, language);
    if (!world.isValid()) {
        *error = world.error();
        return false;
    }
    QWidget *built = shot.build(world, language);
    if (!built || !world.isValid()) {
        *error = world.isValid() ? QStringLiteral("the window was not built") : world.error();
        return false;
    }
    if (shot.ready && !waitUntil([&] { return shot.ready(built, world); }, waitMs)) {
        *error = QStringLiteral("%1 did not arrive within %2 s").arg(shot.waitsFor).arg(waitMs / 1000);
        return false;
    }

    if (shot.arrange) {
        ScreenshotWorld::settle();
        shot.arrange(built);
    }

    QPixmap picture;
    const int boxesBefore = world.boxes().size();
    if (shot.showBox) {
        shot.showBox(built, world);
        if (!waitUntil([&] { return world.boxes().size() > boxesBefore; }, waitMs)) {
            *error = QStringLiteral("no box was shown within %1 s").arg(waitMs / 1000);
            return false;
        }
        picture = world.boxes().at(boxesBefore).picture;
    } else {
        ScreenshotWorld::settle();
        picture = built->grab();
    }
    // A box the picture does not show is worth a look: it may be an error the window met.
    for (int i = 0; i < world.boxes().size(); ++i) {
        if (i == boxesBefore && shot.showBox)
            continue;
        const ScreenshotWorld::ShownBox &box = world.boxes().at(i);
        printLine(stderr,
                  QStringLiteral("zel-screenshots: %1-%2: a box was shown and closed: %3: %4")
                      .arg(shot.name, language, box.title, box.text));
    }
    if (picture.isNull() || !picture.save(file, "PNG")) {
        *error = QStringLiteral("cannot write %1").arg(file);
        return false;
    }
    printLine(stdout, QStringLiteral("%1 (%2x%3)").arg(file).arg(picture.width()).arg(picture.height()));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // The pictures never depend on the display of whoever takes them.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zel-screenshots"));
    applyLauncherLook();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Pictures of the ZEL Launcher's windows in Russian and English, against the demo services."));
    parser.addHelpOption();
    const QCommandLineOption outputOption(QStringLiteral("output"),
                                          QStringLiteral("Folder for the pictures (made when missing)."),
                                          QStringLiteral("FOLDER"), QStringLiteral(ZEL_SCREENSHOT_FOLDER));
    const QCommandLineOption onlyOption(QStringLiteral("only"),
                                        QStringLiteral("Only these pictures, by name, separated by commas."),
                                        QStringLiteral("NAMES"));
    const QCommandLineOption waitOption(
        QStringLiteral("wait"), QStringLiteral("Longest wait for a window's data, in seconds (default 60)."),
        QStringLiteral("SECONDS"), QStringLiteral("60"));
    const QCommandLineOption listOption(QStringLiteral("list"),
                                        QStringLiteral("List the pictures' names and exit."));
    parser.addOptions({outputOption, onlyOption, waitOption, listOption});
    parser.process(app);

    QList<Screenshot> shots = registeredScreenshots();
    if (parser.isSet(listOption)) {
        for (const Screenshot &shot : qAsConst(shots))
            printLine(stdout, shot.name);
        return 0;
    }
    if (parser.isSet(onlyOption)) {
        QStringList wanted = parser.value(onlyOption).split(QLatin1Char(','), Qt::SkipEmptyParts);
        QList<Screenshot> chosen;
        for (const Screenshot &shot : qAsConst(shots)) {
            if (wanted.removeAll(shot.name) > 0)
                chosen.append(shot);
        }
        if (!wanted.isEmpty()) {
            printLine(
                stderr,
                QStringLiteral("zel-screenshots: no picture named %1").arg(wanted.join(QLatin1String(", "))));
            return 2;
        }
        shots = chosen;
    }
    bool number = false;
    const int waitSeconds = parser.value(waitOption).toInt(&number);
    if (!number || waitSeconds < 1) {
        printLine(stderr,
                  QStringLiteral("zel-screenshots: --wait takes a whole number of seconds, at least 1"));
        return 2;
    }
    const QString folder = QDir(parser.value(outputOption)).absolutePath();
    if (!QDir().mkpath(folder)) {
        printLine(stderr, QStringLiteral("zel-screenshots: cannot make the folder %1").arg(folder));
        return 1;
    }

    DemoContent content;
    QString error;
    if (!content.build(&error)) {
        printLine(stderr, QStringLiteral("zel-screenshots: ") + error);
        return 1;
    }

    int failed = 0;
    for (const Screenshot &shot : qAsConst(shots)) {
        for (const QString &language : kLanguages) {
            if (!takePicture(shot, language, content, folder, waitSeconds * 1000, &error)) {
                printLine(stderr,
                          QStringLiteral("zel-screenshots: %1-%2: %3").arg(shot.name, language, error));
                ++failed;
            }
        }
    }
    return failed == 0 ? 0 : 1;
}
