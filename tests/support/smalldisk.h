#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/mount.h>

// A disk of a few megabytes for a test that fills it: a tmpfs mounted on a temporary folder.
// The test process first takes a mount namespace of its own, so that the mount is seen by
// nothing else and goes with the process whatever way it ends. Mounting needs root, as the
// developers' machines and CI run the tests; elsewhere isMounted() is false and the test
// skips what needs the disk.
class SmallDisk
{
public:
    // First thing in main(), while the process has one thread: unshare() gives a namespace to
    // the calling thread alone. False when the process may not have one.
    static bool enterOwnMountNamespace()
    {
        ownNamespace() = ::unshare(CLONE_NEWNS) == 0
            && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        return ownNamespace();
    }

    explicit SmallDisk(qint64 bytes)
    {
        if (!ownNamespace() || !m_folder.isValid())
            return;
        const QByteArray options = "size=" + QByteArray::number(bytes);
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_folder.path()).constData(), "tmpfs", 0,
                            options.constData())
            == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }

    // Writes zeros into a file on the disk until the disk is full: every later write fails
    // for want of room.
    bool fill() const
    {
        QFile filler(filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray zeros(64 * 1024, '\0');
        while (filler.write(zeros) == zeros.size()) {
        }
        // tmpfs takes the last partial page as well, one byte at a time.
        while (filler.write(zeros.constData(), 1) == 1) {
        }
        return true;
    }

private:
    static bool &ownNamespace()
    {
        static bool entered = false;
        return entered;
    }

    QTemporaryDir m_folder;
    bool m_mounted = false;
};
