#include "core/lockfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

LockFile::LockFile(const QString &path)
    : m_path(path)
{
}

LockFile::~LockFile()
{
    unlock();
}

LockFile::Result LockFile::tryLock()
{
    if (m_descriptor >= 0)
        return Result::Locked;
    const int descriptor =
        ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return Result::Failed;
    // flock, not fcntl locks: those belong to the process, so a second engine of the same
    // process would be let in, and closing any descriptor of the file would drop the lock.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(descriptor);
        return busy ? Result::Busy : Result::Failed;
    }
    m_descriptor = descriptor;
    return Result::Locked;
}

void LockFile::unlock()
{
    if (m_descriptor < 0)
        return;
    // Closing the only descriptor of this open file releases the lock.
    ::close(m_descriptor);
    m_descriptor = -1;
}
