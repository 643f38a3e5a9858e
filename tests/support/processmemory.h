#pragma once

#include <QByteArray>
#include <QFile>

// This process's resident memory from the kernel (Linux): the current size and the peak
// since the last reset. Header-only, so that benchmarks use it without the test library.
namespace ProcessMemory {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when it cannot be read.
inline qint64 statusKiB(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

inline qint64 residentKiB()
{
    return statusKiB("VmRSS");
}
inline qint64 peakResidentKiB()
{
    return statusKiB("VmHWM");
}

// Sets the peak back to the current size; false where the kernel offers no reset.
inline bool resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

} // namespace ProcessMemory
