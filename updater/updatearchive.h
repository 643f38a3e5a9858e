#pragma once

#include "core/archivereader.h"

#include <QString>
#include <QStringList>

// The rules an archive from the update service (a game patch or a launcher update) must meet
// before any of it reaches the disk, and the one way it is unpacked. Names are judged exactly
// as stored; nothing here knows the game folder.
namespace UpdateArchive {

// The path an entry writes to: the stored name with backslashes made "/" and one final "/"
// dropped. Empty when the name breaks a rule: it must be relative, already clean (no "//",
// "." or ".." part), free of ":" and NUL, and never name the mod store ".zel-mods" or
// anything in it, whatever the letter case.
QString normalisedPath(const QString &storedName);

// An entry the rules accept: a folder or a regular file (never a link, a device or a pipe)
// with a valid path.
bool isAcceptedEntry(const ArchiveReader::Entry &entry, QString *normalised = nullptr);

struct Listing
{
    enum Problem {
        None,
        BadPath, // an entry breaks a rule
        RepeatedFile, // a file entry names an earlier file again, letter case ignored
    };
    Problem problem = None;
    // The entry that ended the listing, its name as stored.
    QString offendingName;
    // The normalised paths of the file entries in archive order, up to the offending entry.
    QStringList files;
};

// Walks every entry of an open archive in order; stops at the first that breaks a rule.
// Folder entries are checked but not listed. A reader that holds no archive lists nothing.
Listing listFiles(const ArchiveReader &reader);

// What applying an archive over a folder takes from the folder's disk at its peak, besides
// the archive itself, which is there already: every file unpacked into the temporary folder,
// a backup copy of every file of the folder that an entry replaces, and what the new copies
// add to the folder while the temporary folder still stands. By the sizes the archive's
// central directory declares: the reader never inflates an entry past its declared size, so
// no extraction writes more.
struct SpaceNeed
{
    qint64 unpacked = 0;
    qint64 backedUp = 0;
    qint64 added = 0;
    // All three and kUnpackFreeSpaceMargin; never wraps around.
    qint64 total() const;
};

// What a replaced file leaves on the disk once its new copy is in place.
enum class ReplacedFiles {
    Freed, // the new copy is saved over it (a game patch): the folder grows by the difference
    Kept, // it stays beside under another name (a launcher update): the folder grows by the copy
};
// The need of an archive that listFiles() accepted, its files going to their normalised paths
// below `folder` in the letter case the folder already uses.
SpaceNeed spaceNeed(const ArchiveReader &reader, const QString &folder, ReplacedFiles replaced);

enum class Unpacking {
    Fits,
    PastFreeSpace, // the need is more than the free space of the file system
    PastRatio, // more than kUnpackRatio times the archive's size, beyond kUnpackRatioFloor
};
// Whether an archive of `archiveSize` bytes with this need may be applied on a file system
// with `freeBytes` available (-1: not known, which is not held against it); the limits are
// those of core/servicelimits.h. A zip bomb is refused by it before a byte is inflated.
Unpacking unpackingCheck(const SpaceNeed &need, qint64 archiveSize, qint64 freeBytes);

// Streams every entry of an archive that listFiles() accepted into the folder, each at its
// normalised path, parent folders made as needed. Files are created new (never over an
// existing entry, never through a link) with mode 0644, folders get 0755, whatever the
// archive says. False at the first entry that breaks a rule or that does not inflate
// cleanly to exactly its declared size with a matching CRC; what was written stays for the
// caller to remove with the folder.
bool extractAll(ArchiveReader &reader, const QString &folder);

} // namespace UpdateArchive
