// Applies one game patch or launcher update archive to a game folder that a test prepared, and
// kills itself with SIGKILL right before its n-th file operation:
//
//     update_crash_child <patch|launcher> <game folder> <archive path relative to it> <n>
//
// The archive's checksum header is its own MD5. n = 0 runs to the end and prints the file
// operations made, one per line. Exit codes: 0 applied, 1 the application failed, 2 bad
// arguments.

#include "core/digest.h"
#include "tests/support/faultinjector.h"
#include "tests/support/reportrecorder.h"
#include "tests/support/updatertestpeer.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <csignal>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    bool numeric = false;
    const int killAt = arguments.value(4).toInt(&numeric);
    const QString kind = arguments.value(1);
    if (arguments.size() != 5 || (kind != QLatin1String("patch") && kind != QLatin1String("launcher"))
        || !numeric || killAt < 0)
        return 2;
    const QString game = arguments.at(2);
    const QString archive = QDir(game).filePath(arguments.at(3));

    Updater updater(game);
    ReportRecorder report(updater);
    const QMap<QByteArray, QByteArray> headers {
        {QByteArrayLiteral("X-File-Checksum"), Digest::hexOfFile(Digest::Md5, archive)}};

    FaultInjector faults;
    if (killAt > 0)
        faults.callAt(killAt, [] { std::raise(SIGKILL); });
    const bool applied = kind == QLatin1String("patch")
        ? UpdaterTestPeer::parseFixFiles(updater, archive, headers)
        : UpdaterTestPeer::parseLauncherFiles(updater, archive, headers);
    QTextStream out(stdout);
    for (const QString &line : faults.describe(game))
        out << line << '\n';
    return applied ? 0 : 1;
}
