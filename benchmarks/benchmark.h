#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <functional>

#include <sys/resource.h>

namespace bench {

// Best of several runs, in seconds: the least disturbed figure on a shared machine.
inline double bestOf(int runs, const std::function<void()> &work)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

// Runs an outside tool to its end; false when it could not run or failed.
inline bool runTool(const QString &program, const QStringList &arguments, QByteArray *output = nullptr,
                    const QString &workingDirectory = QString())
{
    QProcess process;
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000) || !process.waitForFinished(-1))
        return false;
    const QByteArray all = process.readAll();
    if (output)
        *output = all;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

inline long peakRssKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

inline QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

} // namespace bench
