#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

#include <sys/resource.h>

// The processor time this process has used so far (user and system, all threads), in
// milliseconds: what a step costs, whatever else the machine runs meanwhile. Header-only.
inline qint64 processCpuMilliseconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// Wall time and processor time of one step, from its start.
class StepClock
{
public:
    StepClock() { restart(); }
    void restart()
    {
        wall.start();
        cpuAtStart = processCpuMilliseconds();
    }
    qint64 wallMilliseconds() const { return wall.elapsed(); }
    qint64 cpuMilliseconds() const { return processCpuMilliseconds() - cpuAtStart; }

private:
    QElapsedTimer wall;
    qint64 cpuAtStart = 0;
};
