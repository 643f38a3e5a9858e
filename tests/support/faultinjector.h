#pragma once

#include "core/fileops.h"

#include <QList>
#include <QString>

#include <functional>

// Drives the engine's file-operation seam for one test, the way a failing device would:
// counts the operations the engine is about to make (write, copy, remove, rename, mkpath,
// rmdir, tree removal), makes chosen ones fail, or runs an action right before one of them
// (raising SIGKILL in a child process, say). The hook is installed for the life of the
// object; only one injector may exist at a time.
//
// A crash matrix runs an operation once to count its file operations, then once per
// operation number with the folder prepared afresh, e.g. failFrom(n) to leave the files as
// a process that died right before its n-th operation would.
class FaultInjector
{
public:
    struct Operation
    {
        FileOps::Op op;
        QString path;
    };
    using Filter = std::function<bool(FileOps::Op op, const QString &path)>;

    FaultInjector();
    ~FaultInjector();
    FaultInjector(const FaultInjector &) = delete;
    FaultInjector &operator=(const FaultInjector &) = delete;

    // Only operations the filter accepts are counted, logged and can be hit; all by default.
    void setFilter(Filter filter);
    // The n-th counted operation (1-based, counted from construction or reset) fails; 0: none.
    void failAt(int n);
    // Every counted operation from the n-th on fails; 0: none.
    void failFrom(int n);
    // Runs the action right before the n-th counted operation, which then proceeds unless it
    // is also planned to fail.
    void callAt(int n, std::function<void()> action);

    int count() const { return m_log.size(); }
    int failures() const { return m_failures; }
    // Every counted operation in order, whether it was allowed or not.
    const QList<Operation> &log() const { return m_log; }
    // "write /path" lines of the log, for failure messages and for a child to report.
    QStringList describe() const;
    // The same with the paths below `root` named relative to it ("write game_cl"), as the game
    // folder names its files.
    QStringList describe(const QString &root) const;
    // Forgets counts, log and plans; the filter stays.
    void reset();

private:
    bool decide(FileOps::Op op, const QString &path);

    Filter m_filter;
    QList<Operation> m_log;
    int m_failAt = 0;
    int m_failFrom = 0;
    int m_callAt = 0;
    std::function<void()> m_action;
    int m_failures = 0;
};
