#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>

// File systems of a test's own: a small tmpfs to fill, a folder made read-only for real (as
// root, permission bits stop no write). The test process first moves into a mount namespace of
// its own, private from the root down, so nothing it mounts is seen by another process, and
// every mount goes when the process ends, also when a test fails half-way. Linux, as root (or
// with the right to mount); where either is missing, each call says why and the test skips.
namespace PrivateMounts {

// Once per process, from the main thread (the namespace is the calling thread's, and the
// kernel reads a path's file system through the main one). Further calls do nothing.
inline bool enter(QString *why)
{
    static int entered = -1;
    static QString reason;
    if (entered < 0) {
        entered =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        if (!entered)
            reason = QStringLiteral("no mount namespace of our own: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (why)
        *why = reason;
    return entered == 1;
}

// A tmpfs of `bytes` over the existing folder.
inline bool mountTmpfs(const QString &folder, qint64 bytes, QString *why)
{
    if (!enter(why))
        return false;
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0)
        return true;
    if (why)
        *why = QStringLiteral("cannot mount a tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

// The folder, already a mount point of ours, read-only or writable again.
inline bool remount(const QString &folder, bool readOnly, QString *why)
{
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    if (::mount(nullptr, QFile::encodeName(folder).constData(), nullptr, flags, nullptr) == 0)
        return true;
    if (why)
        *why = QStringLiteral("cannot remount: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

// The folder shows itself read-only from now on: bound over itself, then the binding made
// read-only. Its files stay as they are; unmount() makes it writable again.
inline bool bindReadOnly(const QString &folder, QString *why)
{
    if (!enter(why))
        return false;
    const QByteArray path = QFile::encodeName(folder);
    if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0
        && ::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0)
        return true;
    if (why)
        *why = QStringLiteral("cannot bind read-only: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

inline bool unmount(const QString &folder)
{
    return ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH) == 0;
}

} // namespace PrivateMounts
