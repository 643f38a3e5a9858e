// zel-demo-services: the demo's mod and update services on 127.0.0.1, for a launcher run against
// sample data on one machine; also makes the sample game folder.
//
//   zel-demo-services [--port N] [--port-file FILE]   serve until stopped
//   zel-demo-services --make-game FOLDER              make the sample game folder and exit
//
// When it serves, its first lines on standard output are the environment settings that
// point the launcher at it; each request is logged on standard error.

#include "tools/demoservices.h"
#include "tools/samplegame.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSaveFile>

#include <cstdio>

namespace {

void printLine(FILE *stream, const QString &line)
{
    // fputs takes the text as it is, so a percent sign in a logged request target is not read as a
    // format.
    std::fputs(qPrintable(line + QLatin1Char('\n')), stream);
    // Flushing each line lets a program that reads the output through a pipe see it at once, not
    // when a buffer fills.
    std::fflush(stream);
}

bool writePortFile(const QString &path, quint16 port, QString *error)
{
    // QSaveFile writes to a temporary file and renames it on commit, so a script waiting for the
    // port file never reads half a number.
    QSaveFile file(path);
    const QByteArray text = QByteArray::number(port) + '\n';
    // The commit runs only after a complete write. A short write or a failed open leaves a file
    // already at that path as it was.
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(text) == text.size()
        && file.commit())
        return true;
    file.cancelWriting();
    *error = QStringLiteral("Cannot write the port file %1").arg(path);
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zel-demo-services"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Demo mod and update services of the ZEL Launcher, on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(
        QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1; 0 (the default) takes a free one."),
        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption portFileOption(QStringLiteral("port-file"),
                                            QStringLiteral("Write the port, once listening, to this file."),
                                            QStringLiteral("FILE"));
    const QCommandLineOption makeGameOption(
        QStringLiteral("make-game"),
        QStringLiteral("Make the sample game in FOLDER (missing or empty) and exit."),
        QStringLiteral("FOLDER"));
    parser.addOptions({portOption, portFileOption, makeGameOption});
    // process() ends the program itself for --help and for unknown options, so the code below sees
    // only options it knows.
    parser.process(app);

    QString error;
    // This mode returns before the port is parsed, so the port options have no effect together
    // with --make-game.
    if (parser.isSet(makeGameOption)) {
        if (!SampleGame::create(parser.value(makeGameOption), &error)) {
            printLine(stderr, QStringLiteral("zel-demo-services: ") + error);
            return 1;
        }
        printLine(stdout,
                  QStringLiteral("Sample game %1 made in %2")
                      .arg(SampleGame::kVersion, parser.value(makeGameOption)));
        return 0;
    }

    bool number = false;
    const uint port = parser.value(portOption).toUInt(&number);
    // The range is checked before the cast to quint16, which would silently turn 70000 into 4464.
    // A negative number already fails in toUInt(). Wrong usage exits with 2, failed work with 1.
    if (!number || port > 65535) {
        printLine(stderr, QStringLiteral("zel-demo-services: --port takes a number from 0 to 65535"));
        return 2;
    }

    DemoServices services;
    // Connected before start(), so no request can be answered without being logged.
    QObject::connect(&services, &DemoServices::answered,
                     [](const QByteArray &method, const QByteArray &target, int status) {
                         // The form of arg() with several texts fills all places in one pass.
                         // Chained calls could take the "%20" of an encoded target for a place to
                         // fill.
                         printLine(stderr,
                                   QStringLiteral("%1 %2 %3")
                                       .arg(QString::fromLatin1(method), QString::fromLatin1(target),
                                            QString::number(status)));
                     });
    if (!services.start(quint16(port), &error)) {
        printLine(stderr, QStringLiteral("zel-demo-services: ") + error);
        return 1;
    }
    // The port is asked from the service, not taken from the option, because with port 0 the
    // number is known only once the server listens. If the file cannot be written, the program
    // ends before it prints any setting.
    if (parser.isSet(portFileOption)
        && !writePortFile(parser.value(portFileOption), services.port(), &error)) {
        printLine(stderr, QStringLiteral("zel-demo-services: ") + error);
        return 1;
    }
    printLine(stdout, QStringLiteral("ZEL_MODS_CATALOG_URL=") + services.catalogUrl().toString());
    printLine(stdout, QStringLiteral("ZEL_TEST_UPDATER_URL=") + services.updaterUrl().toString());
    return app.exec();
}
