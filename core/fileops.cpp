#include "core/fileops.h"

#include "core/digest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include <cstdio>

namespace FileOps {

void noteFailure();

namespace {
FaultHook &faultHook()
{
    static FaultHook hook;
    return hook;
}

// The recorders that exist now; file operations may run on more than one thread.
QMutex recordersMutex;
QList<ChangedFolders *> &recorders()
{
    static QList<ChangedFolders *> list;
    return list;
}

// A batch of at most this many files is synced file by file, as each would have been alone.
constexpr int kFilesSyncedOneByOne = 64;

// An object that notes what file operations do joins its list for its life.
template <typename Watcher>
void enlist(QList<Watcher *> &list, Watcher *watcher, bool joining)
{
    const QMutexLocker lock(&recordersMutex);
    if (joining)
        list.append(watcher);
    else
        list.removeOne(watcher);
}

QList<NoSpaceWatch *> &spaceWatches()
{
    static QList<NoSpaceWatch *> list;
    return list;
}

QString parentOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// Every byte of the pieces, in order, through as few system calls as the kernel allows.
bool writeGathered(QSaveFile &file, const QByteArrayList &pieces)
{
#ifdef Q_OS_UNIX
    std::vector<iovec> parts;
    parts.reserve(size_t(pieces.size()));
    for (const QByteArray &piece : pieces) {
        if (!piece.isEmpty())
            parts.push_back({const_cast<char *>(piece.constData()), size_t(piece.size())});
    }
    const int fd = file.handle();
    size_t first = 0;
    while (first < parts.size()) {
        const int count = int(std::min<size_t>(parts.size() - first, IOV_MAX));
        const ssize_t written = ::writev(fd, parts.data() + first, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        // A short write ends inside some piece: go on from the first byte not written.
        size_t left = size_t(written);
        while (left > 0 && left >= parts[first].iov_len)
            left -= parts[first++].iov_len;
        if (left > 0) {
            parts[first].iov_base = static_cast<char *>(parts[first].iov_base) + left;
            parts[first].iov_len -= left;
        }
    }
    return true;
#else
    for (const QByteArray &piece : pieces) {
        if (file.write(piece) != piece.size())
            return false;
    }
    return true;
#endif
}

#ifdef Q_OS_UNIX
// "<name>." and six letters: the temporary name of a save file beside its target, the form
// removeSaveFileLeftovers looks for.
QByteArray temporaryNameBeside(const QByteArray &target)
{
    QByteArray name = target + '.';
    for (int i = 0; i < 6; ++i) {
        const int letter = int(QRandomGenerator::global()->bounded(52));
        name += char(letter < 26 ? 'a' + letter : 'A' + letter - 26);
    }
    return name;
}

// A save file that commits without syncing. Its bytes go to a file of no name in the target's
// folder, which commit() names beside the target and renames over it, as QSaveFile does on
// Linux: a process stopped at any point leaves the target whole, old or new, and at most a
// "<name>.XXXXXX" that removeSaveFileLeftovers knows. Where the file system has no unnamed
// files, the file is made under such a name from the start.
class UnsyncedSaveFile
{
public:
    explicit UnsyncedSaveFile(const QString &target)
        : m_target(QFile::encodeName(target))
    {
    }
    ~UnsyncedSaveFile() { cancel(); }
    UnsyncedSaveFile(const UnsyncedSaveFile &) = delete;
    UnsyncedSaveFile &operator=(const UnsyncedSaveFile &) = delete;

    bool open()
    {
        struct stat existing {};
        const bool exists = ::stat(m_target.constData(), &existing) == 0;
        // A folder is never replaced by a file, nor written through.
        if (exists && S_ISDIR(existing.st_mode))
            return false;
        const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(m_target)).absolutePath());
#ifdef O_TMPFILE
        m_fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            noteFailure();
            return false;
        }
#endif
        for (int attempt = 0; m_fd < 0 && attempt < 100; ++attempt) {
            m_named = temporaryNameBeside(m_target);
            m_fd = ::open(m_named.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno != EEXIST) {
                noteFailure();
                m_named.clear();
                return false;
            }
        }
        if (m_fd < 0) {
            m_named.clear();
            return false;
        }
        // The replaced file's mode bits stay, as QSaveFile keeps them.
        return !exists || ::fchmod(m_fd, existing.st_mode & 07777) == 0;
    }

    bool write(const char *data, qint64 length)
    {
        while (length > 0) {
            const ssize_t written = ::write(m_fd, data, size_t(length));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                noteFailure();
                return false;
            }
            data += written;
            length -= written;
        }
        return true;
    }

    bool setPermissions(QFileDevice::Permissions permissions)
    {
        mode_t mode = 0;
        const std::pair<QFileDevice::Permission, mode_t> bits[] = {
            {QFileDevice::ReadOwner, S_IRUSR}, {QFileDevice::WriteOwner, S_IWUSR}, {QFileDevice::ExeOwner, S_IXUSR},
            {QFileDevice::ReadGroup, S_IRGRP}, {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
            {QFileDevice::ReadOther, S_IROTH}, {QFileDevice::WriteOther, S_IWOTH}, {QFileDevice::ExeOther, S_IXOTH}};
        for (const auto &[permission, bit] : bits) {
            if (permissions & permission)
                mode |= bit;
        }
        return ::fchmod(m_fd, mode) == 0;
    }

    bool commit()
    {
        if (m_named.isEmpty()) {
            // Named through /proc, as linkat's AT_EMPTY_PATH needs a privilege.
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
            for (int attempt = 0; m_named.isEmpty() && attempt < 100; ++attempt) {
                const QByteArray name = temporaryNameBeside(m_target);
                if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
                    m_named = name;
                else if (errno != EEXIST)
                    break;
            }
            if (m_named.isEmpty()) {
                noteFailure();
                return false;
            }
        }
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        if (!closed || ::rename(m_named.constData(), m_target.constData()) != 0) {
            noteFailure();
            return false; // cancel() removes the named file
        }
        m_named.clear();
        return true;
    }

    bool intact() const { return true; } // every failed write said so at once

    void cancel()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        if (!m_named.isEmpty())
            ::unlink(m_named.constData());
        m_named.clear();
    }

private:
    QByteArray m_target;
    QByteArray m_named; // the file's name beside the target, once it has one
    int m_fd = -1;
};

#endif

// QSaveFile as the copy uses it: synced as it commits. Unbuffered, so that a short write shows
// in the count at once (see writeBytes).
class SyncedSaveFile
{
public:
    explicit SyncedSaveFile(const QString &target)
        : m_file(target)
    {
    }

    bool open() { return m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || failed(); }
    bool write(const char *data, qint64 length) { return m_file.write(data, length) == length || failed(); }
    bool intact() const { return m_file.error() == QFileDevice::NoError; }
    bool setPermissions(QFileDevice::Permissions permissions) { return m_file.setPermissions(permissions); }
    bool commit() { return m_file.commit() || failed(); }
    void cancel() { m_file.cancelWriting(); }

private:
    static bool failed()
    {
        noteFailure();
        return false;
    }

    QSaveFile m_file;
};

// The one copy loop, into either kind of save file.
template <typename SaveFile>
CopyFailure copyThrough(SaveFile &output, QFile &input, const QString &target, const CopyOptions &options)
{
    if (!output.open())
        return CopyFailure::TargetUnwritable;
    QByteArray buffer(int(kCopyChunk), Qt::Uninitialized);
    for (;;) {
        const qint64 read = input.read(buffer.data(), kCopyChunk);
        if (read == 0 && input.atEnd())
            break;
        if (read <= 0 || !output.write(buffer.constData(), read)) {
            output.cancel();
            return CopyFailure::WriteFailed;
        }
        if (options.digest)
            options.digest->addData(buffer.constData(), read);
    }
    if (!output.intact() || (options.setPermissions && !output.setPermissions(options.permissions))
        || !permitted(Op::Copy, target)) {
        output.cancel();
        return CopyFailure::WriteFailed;
    }
    return output.commit() ? CopyFailure::None : CopyFailure::ReplaceFailed;
}
} // namespace

// Called right after a system call failed, while errno still tells why.
void noteFailure()
{
    const int cause = errno;
    if (cause != ENOSPC && cause != EDQUOT)
        return;
    const QMutexLocker lock(&recordersMutex);
    for (NoSpaceWatch *watch : qAsConst(spaceWatches()))
        watch->m_ranOut = true;
}

NoSpaceWatch::NoSpaceWatch()
{
    enlist(spaceWatches(), this, true);
}

NoSpaceWatch::~NoSpaceWatch()
{
    enlist(spaceWatches(), this, false);
}

bool NoSpaceWatch::ranOut() const
{
    const QMutexLocker lock(&recordersMutex);
    return m_ranOut;
}

// The folder that holds the entry at the path.
void noteChange(const QString &path)
{
    const QMutexLocker lock(&recordersMutex);
    if (recorders().isEmpty())
        return;
    const QString folder = parentOf(path);
    for (ChangedFolders *recorder : qAsConst(recorders()))
        recorder->m_folders.insert(folder);
}

ChangedFolders::ChangedFolders()
{
    enlist(recorders(), this, true);
}

ChangedFolders::~ChangedFolders()
{
    enlist(recorders(), this, false);
}

QSet<QString> ChangedFolders::folders() const
{
    const QMutexLocker lock(&recordersMutex);
    return m_folders;
}

bool ChangedFolders::sync()
{
    QSet<QString> folders;
    {
        const QMutexLocker lock(&recordersMutex);
        folders.swap(m_folders);
    }
    bool ok = true;
    for (const QString &folder : qAsConst(folders)) {
        // A folder deleted later in the operation is itself an entry of a noted folder.
        if (QFileInfo(folder).isDir() && !syncDirectory(folder))
            ok = false;
    }
    return ok;
}

void SyncBatch::add(const QString &file)
{
    m_files.append(file);
    m_folders.insert(parentOf(file));
}

bool SyncBatch::sync()
{
    bool ok = true;
#ifdef Q_OS_LINUX
    // Past a handful of files, one syncfs() for each file system: the files' data, their
    // inodes and the entries of their folders in one commit of the file system's journal. It
    // also waits for whatever else is waiting to be written there, other programs' writes
    // included, which a few files synced one by one do not.
    if (m_files.size() > kFilesSyncedOneByOne) {
        QSet<dev_t> synced;
        for (const QString &folder : qAsConst(m_folders)) {
            struct stat info {};
            const QByteArray encoded = QFile::encodeName(folder);
            if (::stat(encoded.constData(), &info) != 0 || synced.contains(info.st_dev))
                continue; // a folder deleted since: its files went with it
            const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0 || ::syncfs(fd) != 0)
                ok = false;
            else
                synced.insert(info.st_dev);
            if (fd >= 0)
                ::close(fd);
        }
        m_files.clear();
        m_folders.clear();
        return ok;
    }
#endif
    for (const QString &file : qAsConst(m_files)) {
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            ok = ok && errno == ENOENT; // replaced or deleted since: nothing of it to keep
            continue;
        }
        if (::fdatasync(fd) != 0)
            ok = false;
        ::close(fd);
    }
    for (const QString &folder : qAsConst(m_folders)) {
        if (QFileInfo(folder).isDir() && !syncDirectory(folder))
            ok = false;
    }
    m_files.clear();
    m_folders.clear();
    return ok;
}

bool entryExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

const char *opName(Op op)
{
    switch (op) {
    case Op::Write:
        return "write";
    case Op::Copy:
        return "copy";
    case Op::Remove:
        return "remove";
    case Op::Rename:
        return "rename";
    case Op::MakePath:
        return "mkpath";
    case Op::RemoveDir:
        return "rmdir";
    case Op::RemoveTree:
        return "rmtree";
    case Op::Link:
        return "link";
    }
    return "?";
}

void setFaultHook(FaultHook hook)
{
    faultHook() = std::move(hook);
}

bool permitted(Op op, const QString &path)
{
    const FaultHook &hook = faultHook();
    return !hook || hook(op, path);
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    return writePieces(path, QByteArrayList {bytes});
}

bool writePieces(const QString &path, const QByteArrayList &pieces)
{
    noteChange(path);
    QSaveFile file(path);
    // Unbuffered, so that a short write shows in the count: a buffered QSaveFile can commit
    // a truncated file when the final flush fails (disk full, file-size limit).
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        noteFailure();
        return false;
    }
    // Asked with the new bytes written but not committed, like a copy: a test that stops the
    // process here interrupts the write in its middle.
    if (!writeGathered(file, pieces) || file.error() != QFileDevice::NoError || !permitted(Op::Write, path)) {
        noteFailure();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        noteFailure();
        return false;
    }
    return true;
}

NewFile::NewFile(const QString &path)
    : m_path(path)
{
}

NewFile::~NewFile()
{
    cancel();
}

bool NewFile::open()
{
    if (m_file)
        return false;
    auto file = std::make_unique<QFile>(m_path);
    // NewOnly creates with O_EXCL, which also refuses a dangling link at the path instead of
    // writing through it. Unbuffered, so that a short write shows in the count at once.
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        noteFailure();
        return false;
    }
    m_file = std::move(file);
    m_failed = false;
    return true;
}

bool NewFile::write(const char *data, qint64 length)
{
    if (!m_file || m_failed)
        return false;
    if (length > 0 && m_file->write(data, length) != length) {
        noteFailure();
        m_failed = true;
    }
    return !m_failed;
}

bool NewFile::commit()
{
    // Asked with every byte written and nothing kept yet, like a whole-file write: a test
    // that stops the process here leaves a file that no commit vouched for.
    if (!m_file || m_failed || m_file->error() != QFileDevice::NoError || !permitted(Op::Write, m_path)) {
        cancel();
        return false;
    }
    m_file->close();
    const bool ok = m_file->error() == QFileDevice::NoError;
    if (!ok) {
        cancel();
        return false;
    }
    m_file.reset();
    return true;
}

void NewFile::cancel()
{
    if (!m_file)
        return;
    // Only a file this object created is ever removed here.
    m_file->close();
    m_file->remove();
    m_file.reset();
}

CopyFailure copyInChunks(const QString &source, const QString &target, const CopyOptions &options)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return CopyFailure::SourceUnreadable;
    if (options.makeFolder && !makePath(QFileInfo(target).absolutePath()))
        return CopyFailure::NoFolder;
    noteChange(target);
#ifdef Q_OS_UNIX
    if (options.batch) {
        UnsyncedSaveFile output(target);
        const CopyFailure result = copyThrough(output, input, target, options);
        if (result == CopyFailure::None)
            options.batch->add(target);
        return result;
    }
#endif
    SyncedSaveFile output(target);
    return copyThrough(output, input, target, options);
}

bool removeFile(const QString &path)
{
    if (!entryExists(path))
        return true;
    if (!permitted(Op::Remove, path))
        return false;
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return false;
    noteChange(path);
    return QFile::remove(path) && !entryExists(path);
}

bool rename(const QString &from, const QString &to)
{
    if (!permitted(Op::Rename, to))
        return false;
    noteChange(from);
    noteChange(to);
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool sameFileSystem(const QString &first, const QString &second)
{
    struct stat one {};
    struct stat other {};
    return ::stat(QFile::encodeName(first).constData(), &one) == 0
        && ::stat(QFile::encodeName(second).constData(), &other) == 0 && one.st_dev == other.st_dev;
}

bool link(const QString &existing, const QString &link)
{
    if (!permitted(Op::Link, link))
        return false;
    noteChange(link);
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(link).constData()) == 0;
}

bool makePath(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    if (!permitted(Op::MakePath, folder))
        return false;
    // Each folder made is a new entry of the one above it.
    for (QString missing = QFileInfo(folder).absoluteFilePath(); !entryExists(missing);
         missing = parentOf(missing)) {
        noteChange(missing);
        if (parentOf(missing) == missing)
            break;
    }
    if (!QDir().mkpath(folder)) {
        noteFailure();
        return false;
    }
    return QFileInfo(folder).isDir();
}

bool removeEmptyDir(const QString &folder)
{
    if (!permitted(Op::RemoveDir, folder))
        return false;
    noteChange(folder);
    return QDir().rmdir(folder);
}

bool removeTree(const QString &folder)
{
    if (!entryExists(folder))
        return true;
    if (!permitted(Op::RemoveTree, folder))
        return false;
    noteChange(folder);
    // QDir on a link lists the link's target: emptying that would reach whatever the link
    // points to. Inside the folder, removeRecursively deletes links as entries and never
    // descends through them.
    const QFileInfo info(folder);
    if (info.isSymLink())
        return QFile::remove(folder) && !entryExists(folder);
    return info.isDir() && QDir(folder).removeRecursively() && !entryExists(folder);
}

bool syncDirectory(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

QString linkOrFolderInTheWay(const QString &root, const QString &path, bool fileExpected)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    QString current = root;
    for (int i = 0; i < parts.size(); ++i) {
        current += QLatin1Char('/') + parts.at(i);
        const QFileInfo info(current);
        if (info.isSymLink())
            return parts.mid(0, i + 1).join(QLatin1Char('/'));
        if (!info.exists())
            return QString();
        if (fileExpected && i == parts.size() - 1 && info.isDir())
            return path;
    }
    return QString();
}

bool removeSaveFileLeftovers(const QString &target)
{
    const QFileInfo info(target);
    const QString name = info.fileName();
    if (name.isEmpty())
        return true;
    // Six letters, as the save file's temporary names are made; the name escaped, so that a
    // game file's dots and brackets match themselves.
    const QRegularExpression leftover(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(name) + QStringLiteral("\\.[A-Za-z]{6}")));
    bool ok = true;
    // Every entry of the folder is looked at by name: a name filter would read the game
    // file's own brackets or stars as wildcards.
    QDirIterator entries(info.absolutePath(), QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QFileInfo candidate = entries.fileInfo();
        if (!candidate.fileName().startsWith(name) || !leftover.match(candidate.fileName()).hasMatch()
            || candidate.isSymLink() || !candidate.isFile())
            continue;
        if (!removeFile(path))
            ok = false;
    }
    return ok;
}

} // namespace FileOps
