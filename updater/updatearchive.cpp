/*
 * Turns the names stored in an archive into relative paths that may be written, then measures and
 * unpacks the archive by those paths. The listing, the sizing and the unpacking all put entries
 * through isAcceptedEntry(), so they agree on which names count. Callers go from listFiles() to
 * spaceNeed() and unpackingCheck(), and only then to extractAll(), which checks names again but
 * neither repeated files nor space. Nothing is remembered between calls.
 */
#include "updater/updatearchive.h"

#include "core/existingcase.h"
#include "core/fileops.h"
#include "core/servicelimits.h"
#include "updater/casefolding.h"
#include "updater/updateservice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <limits>

namespace UpdateArchive {

namespace {
constexpr QFileDevice::Permissions kFileMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr QFileDevice::Permissions kFolderMode =
    kFileMode | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;

// Sizes a directory can declare add up past any integer: a sum stops at the top.
qint64 addedUp(qint64 total, qint64 more)
{
    // The room left is compared before adding, because signed overflow is undefined. With total 5
    // below the maximum and more at 10, the result is the maximum. Both arguments must be zero or
    // above.
    return more > std::numeric_limits<qint64>::max() - total ? std::numeric_limits<qint64>::max() : total + more;
}

bool insideModStore(const QString &path)
{
    // The slash in the prefix test keeps neighbours apart: with the store ".zel-mods",
    // ".ZEL-MODS/a" is inside and ".zel-mods-old/a" is not.
    const QString store = UpdateService::modStoreFolder();
    return path.compare(store, Qt::CaseInsensitive) == 0
        || path.startsWith(store + QLatin1Char('/'), Qt::CaseInsensitive);
}

// Creates the folder and its missing parents below the root one by one, each 0755; `made`
// remembers the folders done, so that the thousand files of one folder create it once.
bool makeFolders(const QString &root, const QString &relative, QSet<QString> &made)
{
    if (relative.isEmpty() || made.contains(relative))
        return true;
    // Parents come first: "a/b/c" makes "a", then "a/b", then itself, so each level gets its own
    // link check and mode.
    const int slash = relative.lastIndexOf(QLatin1Char('/'));
    if (slash > 0 && !makeFolders(root, relative.left(slash), made))
        return false;
    const QString path = root + QLatin1Char('/') + relative;
    // The link test must precede makePath(): a link to a folder would pass for the folder, and
    // files would land outside the root.
    if (QFileInfo(path).isSymLink() || !FileOps::makePath(path) || !QFile::setPermissions(path, kFolderMode))
        return false;
    made.insert(relative);
    return true;
}
} // namespace

QString normalisedPath(const QString &storedName)
{
    QString path = storedName;
    // Backslashes go first, so that "..\x" is judged as "../x" by the tests below.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Only one slash is dropped: "data//" becomes "data/", which the cleanPath() comparison then
    // refuses.
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char(':'))
        || path.contains(QChar(0)))
        return QString();
    // cleanPath() turns "a/../b" into "b", and the difference refuses it. It leaves "." and a
    // leading ".." as they are, hence the separate tests.
    if (QDir::cleanPath(path) != path || path == QLatin1String(".") || path == QLatin1String("..")
        || path.startsWith(QLatin1String("../")))
        return QString();
    if (insideModStore(path))
        return QString();
    return path;
}

bool isAcceptedEntry(const ArchiveReader::Entry &entry, QString *normalised)
{
    if (entry.kind != ArchiveReader::Kind::File && entry.kind != ArchiveReader::Kind::Folder)
        return false;
    const QString path = normalisedPath(entry.name);
    if (path.isEmpty())
        return false;
    if (normalised)
        *normalised = path;
    return true;
}

Listing listFiles(const ArchiveReader &reader)
{
    Listing listing;
    QSet<QString> folded;
    const qint64 count = reader.count();
    for (qint64 index = 0; index < count; ++index) {
        const ArchiveReader::Entry entry = reader.entry(index);
        QString path;
        if (!isAcceptedEntry(entry, &path)) {
            listing.problem = Listing::BadPath;
            listing.offendingName = entry.name;
            return listing;
        }
        if (entry.kind != ArchiveReader::Kind::File)
            continue;
        // The key is folded but the listed path keeps its own case. "Data/A.txt" followed by
        // "data/a.txt" ends the listing at the second, as both would be one file where case is
        // ignored.
        const QString key = fullCaseFolded(path);
        if (folded.contains(key)) {
            listing.problem = Listing::RepeatedFile;
            listing.offendingName = entry.name;
            return listing;
        }
        folded.insert(key);
        listing.files.append(path);
    }
    return listing;
}

qint64 SpaceNeed::total() const
{
    return addedUp(addedUp(addedUp(unpacked, backedUp), added), ServiceLimits::kUnpackFreeSpaceMargin);
}

SpaceNeed spaceNeed(const ArchiveReader &reader, const QString &folder, ReplacedFiles replaced)
{
    SpaceNeed need;
    FolderListings listings;
    const qint64 count = reader.count();
    for (qint64 index = 0; index < count; ++index) {
        const ArchiveReader::Entry entry = reader.entry(index);
        QString path;
        if (entry.kind != ArchiveReader::Kind::File || !isAcceptedEntry(entry, &path))
            continue;
        // A negative declared size counts as 0, which keeps the sums within what addedUp() can
        // take.
        const qint64 size = qMax<qint64>(0, entry.size);
        need.unpacked = addedUp(need.unpacked, size);
        bool ambiguous = false;
        const QString spelled = pathWithExistingCase(folder, path, &ambiguous, &listings);
        const QFileInfo existing(folder + QLatin1Char('/') + spelled);
        // With no single regular file to replace, nothing is backed up and the whole new size is
        // added.
        if (ambiguous || !existing.isFile() || existing.isSymLink()) {
            need.added = addedUp(need.added, size);
            continue;
        }
        need.backedUp = addedUp(need.backedUp, existing.size());
        // A 100-byte file replaced by one of 130 adds 30 when freed and 130 when kept. A new copy
        // of 80 adds 0 when freed, never -20.
        need.added = addedUp(need.added, replaced == ReplacedFiles::Kept ? size : qMax<qint64>(0, size - existing.size()));
    }
    return need;
}

Unpacking unpackingCheck(const SpaceNeed &need, qint64 archiveSize, qint64 freeBytes)
{
    using namespace ServiceLimits;
    if (freeBytes >= 0 && need.total() > freeBytes)
        return Unpacking::PastFreeSpace;
    const qint64 unpacked = need.unpacked;
    const qint64 size = qMax<qint64>(0, archiveSize);
    // The division guards the product: an archive so large that size * kUnpackRatio would overflow
    // fits any unpacked size.
    const bool ratioFits = size > std::numeric_limits<qint64>::max() / kUnpackRatio || unpacked <= size * kUnpackRatio;
    if (unpacked > kUnpackRatioFloor && !ratioFits)
        return Unpacking::PastRatio;
    return Unpacking::Fits;
}

bool extractAll(ArchiveReader &reader, const QString &folder)
{
    QSet<QString> made;
    const qint64 count = reader.count();
    for (qint64 index = 0; index < count; ++index) {
        const ArchiveReader::Entry entry = reader.entry(index);
        QString path;
        if (!isAcceptedEntry(entry, &path))
            return false;
        if (entry.kind == ArchiveReader::Kind::Folder) {
            if (!makeFolders(folder, path, made))
                return false;
            continue;
        }
        // Parents are made from the file's own path, since an archive may list a file before its
        // folder or leave the folder out. A name without a slash gives -1 and needs none.
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        const QString target = folder + QLatin1Char('/') + path;
        if ((slash > 0 && !makeFolders(folder, path.left(slash), made)) || !reader.extract(index, target)
            || !QFile::setPermissions(target, kFileMode))
            return false;
    }
    return true;
}

} // namespace UpdateArchive
