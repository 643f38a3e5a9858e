#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QFileDevice>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class Digest;
class QFile;

// Every change the launcher makes on disk goes through these few calls, so that one seam
// can make any of them fail (or stop the process right there) in tests, the way a failing
// device would. Nothing in the shipped program installs a hook.
namespace FileOps {

enum class Op {
    Write, // a whole file written (writeBytes, NewFile)
    Copy, // a file copied in chunks (copyInChunks)
    Remove, // a file or link deleted
    Rename, // an entry moved to another name
    MakePath, // folders created
    RemoveDir, // one empty folder deleted
    RemoveTree, // a folder deleted with everything in it
    Link, // a second name made for an existing file
};

const char *opName(Op op);

// Asked before each operation with the path it is about to change (a write or a copy: with
// its new bytes in the temporary file, right before they replace the target; a NewFile:
// with its bytes written, right before commit keeps them); returning false makes that
// operation fail as if the device refused it. An empty hook restores normal behaviour.
using FaultHook = std::function<bool(Op op, const QString &path)>;
void setFaultHook(FaultHook hook);

// False when a test hook refuses the operation; true otherwise.
bool permitted(Op op, const QString &path);

// Writes the bytes as the file's whole new content through a save file, committed only when
// every byte reached the disk; otherwise the previous file stays as it was.
bool writeBytes(const QString &path, const QByteArray &bytes);
// The same for content held in pieces: the file is their concatenation, written without
// putting them together in memory first (a large file of many small parts that mostly stay
// the same between writes).
bool writePieces(const QString &path, const QByteArrayList &pieces);

// A file that did not exist before, written in pieces as its bytes arrive (an archive entry
// being inflated), for content too large to hold in memory. Nothing is ever replaced: open()
// refuses an existing entry at the path, links included. The file stays only when commit()
// succeeds, which needs every write taken whole; a failed commit, cancel() or destroying the
// object uncommitted removes it again.
// Unlike writeBytes it is not synced to disk on commit: such files are scratch copies (the
// staging folder) that the caller syncs or throws away as a whole.
class NewFile
{
public:
    explicit NewFile(const QString &path);
    ~NewFile();
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    bool open();
    bool write(const char *data, qint64 length);
    bool commit();
    void cancel();

private:
    QString m_path;
    std::unique_ptr<QFile> m_file;
    bool m_failed = false;
};

// The piece of a file held in memory at a time while it is copied.
constexpr qint64 kCopyChunk = 1024 * 1024;

enum class CopyFailure {
    None,
    SourceUnreadable,
    NoFolder, // the target's folder could not be made
    TargetUnwritable, // no save file could be opened for the target
    WriteFailed, // a read or write failed on the way, or a test hook refused the copy
    ReplaceFailed, // the finished copy could not take the target's place
};

class SyncBatch;

struct CopyOptions
{
    // Make the target's folder, with its missing ancestors, once the source is open.
    bool makeFolder = false;
    // Receives every byte copied, as it streams.
    Digest *digest = nullptr;
    // The copy's mode bits, set before it replaces the target; else those of the file it
    // replaces, or the default of a new file.
    bool setPermissions = false;
    QFileDevice::Permissions permissions;
    // Commit without waiting for the disk and leave the copy to the batch, which makes it
    // durable together with the others (on Unix; elsewhere the copy is synced as it commits).
    SyncBatch *batch = nullptr;
};

// Copies a file in pieces of kCopyChunk into a save file that replaces the target only once
// every byte reached the disk: a failed copy leaves the target as it was, a large file never
// sits in memory whole. Asks the hook (Op::Copy) with every byte written, right before the
// copy replaces the target.
CopyFailure copyInChunks(const QString &source, const QString &target,
                         const CopyOptions &options = CopyOptions());

// Durability for many files at once. A copy given a batch commits without waiting for the
// disk and notes its file here; sync() then makes every noted file durable together, with one
// syncfs() for each file system they lie on, where syncing file by file waits for the disk
// once per file (a pack of thousands of small files spends nearly all its time there). Until
// sync() returns a power cut may take any of them back: a caller syncs before it makes
// durable whatever names them (a journal, a state file). For one thread.
class SyncBatch
{
public:
    // Every noted file and the folder entries of the file systems they lie on reach the disk;
    // the batch is empty again. False when a sync reported an error.
    bool sync();
    bool isEmpty() const { return m_files.isEmpty(); }
    // Notes a file whose bytes may not be on the disk yet (one moved into place by a rename).
    void add(const QString &file);

private:

    QStringList m_files;
    QSet<QString> m_folders;
};

// Deletes a file or a link (not a folder); true when nothing is left at the path.
bool removeFile(const QString &path);
bool rename(const QString &from, const QString &to);
// Whether two existing paths lie on one file system, where a rename moves an entry between them.
bool sameFileSystem(const QString &first, const QString &second);
// Gives the file at `existing` a second name, `link`, which must not exist yet: a hard link, so
// that the file is at both names at once and neither was ever missing. False on a file system
// without hard links; the caller then copies.
bool link(const QString &existing, const QString &link);
// Creates the folder with every missing ancestor; true when it exists as a folder.
bool makePath(const QString &folder);
// Deletes one folder only when it is empty.
bool removeEmptyDir(const QString &folder);
// Deletes a folder and everything in it without following links: a link inside goes as an
// entry, and a link given in place of the folder goes alone, never what it points to. True
// when nothing is left at the path; a file that is not a link is refused.
bool removeTree(const QString &folder);

// Durability: the directory entry of a committed file.
bool syncDirectory(const QString &folder);

// The folders whose entries changed: while an object of this class exists, every folder in
// which the calls above create, replace, rename or delete an entry is noted (a NewFile's
// scratch file is not). The files themselves reach the disk as they are committed; what a
// power cut could still take back are these directory entries, and sync() makes them durable
// without waiting for anything else on the file system, other programs' writes included.
class ChangedFolders
{
public:
    ChangedFolders();
    ~ChangedFolders();
    ChangedFolders(const ChangedFolders &) = delete;
    ChangedFolders &operator=(const ChangedFolders &) = delete;

    // Syncs every noted folder that still exists, then forgets them; false when one fails.
    bool sync();
    QSet<QString> folders() const;

private:
    friend void noteChange(const QString &path);
    QSet<QString> m_folders;
};

// Whether a file operation failed for want of room on its disk (or in the player's quota)
// while an object of this class existed: of all the reasons a write fails, the one the player
// can mend, and so the one a message must name.
class NoSpaceWatch
{
public:
    NoSpaceWatch();
    ~NoSpaceWatch();
    NoSpaceWatch(const NoSpaceWatch &) = delete;
    NoSpaceWatch &operator=(const NoSpaceWatch &) = delete;

    bool ranOut() const;

private:
    friend void noteFailure();
    bool m_ranOut = false;
};

// True when anything is at the path, a dangling link included.
bool entryExists(const QString &path);

// Whether a write to the relative "/"-separated path below the root could leave the root or
// hit something other than a file: a symbolic link on the way (a folder of the path or the
// file itself, dangling or not), or, where a file is expected, a folder at its end. Returns
// the first such part of the path, from the root; empty when the path is clear. Parts that do
// not exist yet are clear.
QString linkOrFolderInTheWay(const QString &root, const QString &path, bool fileExpected);

// What a save file leaves beside its target when the process ends between linking its
// finished copy under a temporary name and renaming that over the target: "<name>." and six
// letters. Deletes every such regular file beside `target`; nothing else, and never a link or
// a folder. True when none is left.
bool removeSaveFileLeftovers(const QString &target);

} // namespace FileOps
