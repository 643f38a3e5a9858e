#include "app/launcherprocesses.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QVector>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

LauncherIdentity recorded;

// The process's real user from /proc/<pid>/status: the owner of the /proc entry is not it,
// since a process that changed its user may have its entry owned by root.
bool realUserOf(pid_t pid, uid_t *user)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // Read whole: /proc files report a size of 0, so QFile sees their end at once.
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("Uid:")) {
            const QList<QByteArray> fields = line.mid(4).simplified().split(' ');
            bool number = false;
            const qulonglong value = fields.value(0).toULongLong(&number);
            if (!number)
                return false;
            *user = uid_t(value);
            return true;
        }
    }
    return false;
}

// Whether pid is, right now, a process of our real user running the identity's file.
bool runsLauncher(pid_t pid, const LauncherIdentity &identity)
{
    uid_t user = 0;
    if (!realUserOf(pid, &user) || user != getuid())
        return false;
    struct stat file;
    if (::stat(QStringLiteral("/proc/%1/exe").arg(pid).toLocal8Bit().constData(), &file) != 0)
        return false; // gone, a kernel thread, or not ours to look at
    return quint64(file.st_dev) == identity.device && quint64(file.st_ino) == identity.inode;
}

QVector<pid_t> matchingProcesses(const LauncherIdentity &identity)
{
    QVector<pid_t> found;
    const pid_t self = getpid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (number && pid > 0 && pid != self && runsLauncher(pid, identity))
            found.append(pid);
    }
    return found;
}

#if defined(SYS_pidfd_open) && defined(SYS_pidfd_send_signal)
constexpr bool kPidfds = true;
int openPidfd(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}
bool signalPidfd(int pidfd, int signal)
{
    return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
}
#else
constexpr bool kPidfds = false;
int openPidfd(pid_t)
{
    errno = ENOSYS;
    return -1;
}
bool signalPidfd(int, int)
{
    return false;
}
#endif

// One process being stopped. With a pidfd the handle names that very process, so a pid that
// is reused meanwhile is never hit; without one the identity is checked right before each
// signal.
struct Target
{
    pid_t pid = 0;
    int pidfd = -1;
    bool ended = false;
};

bool sendSignal(Target &target, int signal, const LauncherIdentity &identity)
{
    if (target.pidfd >= 0)
        return signalPidfd(target.pidfd, signal);
    return runsLauncher(target.pid, identity) && ::kill(target.pid, signal) == 0;
}

bool hasEnded(Target &target, const LauncherIdentity &identity)
{
    if (target.ended)
        return true;
    if (target.pidfd >= 0) {
        // A pidfd reads as ready once its process has exited, reaped or not.
        pollfd ready {target.pidfd, POLLIN, 0};
        target.ended = ::poll(&ready, 1, 0) > 0;
    } else {
        // A zombie's exe link no longer resolves, so an ended child counts as ended.
        target.ended = !runsLauncher(target.pid, identity);
    }
    return target.ended;
}

// Waits until every target has ended or the time is up; true when all have.
bool waitForEnd(QVector<Target> &targets, const LauncherIdentity &identity, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        bool all = true;
        for (Target &target : targets)
            all = hasEnded(target, identity) && all;
        if (all)
            return true;
        if (clock.elapsed() >= milliseconds)
            return false;
        QThread::msleep(20);
    }
}

} // namespace

LauncherIdentity LauncherIdentity::ofFile(const QString &path)
{
    LauncherIdentity identity;
    identity.path = path;
    struct stat file;
    if (!path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &file) == 0) {
        identity.device = quint64(file.st_dev);
        identity.inode = quint64(file.st_ino);
    }
    return identity;
}

void setLauncherIdentity(const LauncherIdentity &identity)
{
    recorded = identity;
}

const LauncherIdentity &launcherIdentity()
{
    return recorded;
}

int stopLauncherProcesses(const LauncherIdentity &identity, int graceMilliseconds)
{
    if (!identity.isKnown())
        return 0;

    QVector<Target> targets;
    for (const pid_t pid : matchingProcesses(identity)) {
        Target target;
        target.pid = pid;
        if (kPidfds) {
            target.pidfd = openPidfd(pid);
            if (target.pidfd < 0 && errno != ENOSYS)
                continue; // gone already
            // The pid might have been handed to another process before the handle was
            // taken: the handle is used only when the process behind it is still ours.
            if (target.pidfd >= 0 && !runsLauncher(pid, identity)) {
                ::close(target.pidfd);
                continue;
            }
        }
        if (sendSignal(target, SIGTERM, identity))
            targets.append(target);
        else if (target.pidfd >= 0)
            ::close(target.pidfd);
    }

    if (!waitForEnd(targets, identity, graceMilliseconds)) {
        for (Target &target : targets) {
            if (!hasEnded(target, identity))
                sendSignal(target, SIGKILL, identity);
        }
        // SIGKILL cannot be refused; the wait only lets the kernel finish the exits.
        waitForEnd(targets, identity, 1000);
    }

    for (const Target &target : targets) {
        if (target.pidfd >= 0)
            ::close(target.pidfd);
    }
    return targets.size();
}
