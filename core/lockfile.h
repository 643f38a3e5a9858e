#pragma once

#include <QString>

// An exclusive advisory lock on one file, the way two launcher processes (or two windows of
// one) agree on who may change a folder. The kernel releases it when the holder's process
// ends however it ends, so a crashed launcher never leaves the folder locked; nothing the
// holder starts (the game, a restarted launcher) inherits it.
class LockFile
{
public:
    enum class Result {
        Locked, // this object holds the lock now
        Busy, // another holder has it; try again later
        Failed, // the file cannot be opened or locked at all (a link, a read-only folder)
    };

    explicit LockFile(const QString &path);
    ~LockFile();
    LockFile(const LockFile &) = delete;
    LockFile &operator=(const LockFile &) = delete;

    // Never waits. Creates the file when it is missing; a link at the path is refused rather
    // than followed. Locked at once when this object already holds the lock.
    Result tryLock();
    bool isLocked() const { return m_descriptor >= 0; }
    void unlock();

private:
    QString m_path;
    int m_descriptor = -1;
};
