// Paths into the storage root (its names come from storelayout.h) and the game folder, the
// safe target and letter-case rules for game paths, the verified copy, the file digest and
// the content-addressed object store with the bookkeeping of a change that stores into it.

#include "mods/mods.h"

#include "core/errorout.h"
#include "core/digest.h"
#include "core/existingcase.h"
#include "core/fileops.h"
#include "core/pathrules.h"
#include "mods/objectstorechange.h"
#include "mods/storelayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

QString Mods::modStorageName(const QString &slug) const
{
    return StoreLayout::storageName(slug);
}

QString Mods::statePath(const QString &name) const
{
    return QDir(storageRoot).filePath(name);
}

QString Mods::gamePath(const QString &path) const
{
    return QDir(gameDir).filePath(path);
}

// The game path is appended in the record's own spelling, so keepsOriginal and planRepairPath find
// a backup again only from an unchanged record path.
QString Mods::backupPath(const QString &slug, const QString &path) const
{
    return QDir(storageRoot)
        .filePath(StoreLayout::kBackups + QLatin1Char('/') + modStorageName(slug) + QLatin1Char('/') + path);
}

QString Mods::updateSnapshotPath(const QString &slug, const QString &path) const
{
    return QDir(storageRoot)
        .filePath(StoreLayout::kUpdateOld + QLatin1Char('/') + modStorageName(slug) + QLatin1Char('/')
                  + path);
}

// An empty result means the digest names no object: uppercase hex, a short string or the "?" of
// presentDigest all end here. Callers have to test for it before they touch the disk.
QString Mods::objectPath(const QString &digest) const
{
    static const QRegularExpression digestPattern(QStringLiteral("^[0-9a-f]{64}$"));
    if (!digestPattern.match(digest).hasMatch())
        return QString();
    return QDir(storageRoot).filePath(StoreLayout::kObjects + QLatin1Char('/') + digest);
}

bool Mods::safeRelativePath(const QString &path)
{
    return isSafeRelativePath(path);
}

// Walks down from the game folder one component at a time: for "a/b/c.dat" it looks at a, then
// a/b, which must be folders if present, then a/b/c.dat, which must be a file if present. Missing
// components pass, since a mod may bring new folders and files.
bool Mods::safeGameTarget(const QString &path, QString *error) const
{
    if (!safeRelativePath(path)) {
        setError(error, tr("Недопустимый путь в моде: %1").arg(path));
        return false;
    }
    const QStringList parts = path.split(QLatin1Char('/'));
    QString current = gameDir;
    for (int i = 0; i < parts.size(); ++i) {
        current = QDir(current).filePath(parts.at(i));
        const bool last = i == parts.size() - 1;
        // Only parent folders are remembered between calls; the last component is looked up on
        // disk every time.
        if (!last && clearFolders && clearFolders->contains(current))
            continue;
        // The link test has to stand apart from exists(), which follows links and reports false
        // for a dangling one.
        const QFileInfo info(current);
        // A link anywhere on the way could carry the write outside the game folder; a file
        // where a folder belongs (or the reverse) would make the write fail half-way.
        if (info.isSymLink() || (info.exists() && (last ? !info.isFile() : !info.isDir()))) {
            setError(error, tr("Путь мода занят ссылкой или папкой: %1").arg(path));
            return false;
        }
        if (!last && clearFolders)
            clearFolders->insert(current);
    }
    return true;
}

// While this object lives, safeGameTarget skips folders it has already passed, so many files in
// one folder cost one look at it. A folder replaced during that time goes unnoticed, hence the
// scope should cover a single pass. Without the set every call checks the full path.
Mods::FolderChecks::FolderChecks(const Mods &mods)
    : m_mods(mods)
{
    m_mods.clearFolders = std::make_unique<QSet<QString>>();
}

Mods::FolderChecks::~FolderChecks()
{
    m_mods.clearFolders.reset();
}

// An empty return is a failure with the error set: either the path is unsafe or its spelling on
// disk is ambiguous.
QString Mods::gamePathWithExistingCase(const QString &path, QString *error, FolderListings *listings) const
{
    if (!safeRelativePath(path)) {
        setError(error, tr("Недопустимый путь в моде: %1").arg(path));
        return QString();
    }
    bool ambiguous = false;
    // The listings also learn the names the operation is about to make: "Dir/x.c" and then
    // "dir/y.c" of one mod must meet in one folder, as on the case-blind file system the game
    // was made for, not open two that every later mod would find ambiguous.
    const QString resolved = pathWithExistingCase(gameDir, path, &ambiguous, listings, true);
    if (ambiguous) {
        // Two spellings of one name: a case-sensitive folder we cannot map safely.
        setError(error, tr("Неоднозначный регистр пути мода: %1").arg(path));
        return QString();
    }
    return resolved;
}

QByteArray Mods::sha256File(const QString &path)
{
    return Digest::hexOfFile(Digest::Sha256, path);
}

// Three answers: empty when nothing is there, "?" when something is there but gives no digest,
// otherwise the digest. The "?" equals no real digest, so a comparison sees foreign content
// instead of a free path.
QString Mods::presentDigest(const QString &absolute)
{
    if (!FileOps::entryExists(absolute))
        return QString();
    const QByteArray digest = sha256File(absolute);
    return digest.isEmpty() ? QStringLiteral("?") : QString::fromLatin1(digest);
}

// The empty test matters: an unreadable file also yields an empty digest and would otherwise match
// an empty expectation.
bool Mods::fileHasDigest(const QString &path, const QString &digest)
{
    return !digest.isEmpty() && sha256File(path) == digest.toLatin1();
}

// A backup on disk counts even if the record's flag is unset. planRepairPath then still needs the
// record's original_hash and refuses without it.
bool Mods::keepsOriginal(const QString &slug, const FileRecord &record) const
{
    return record.original || FileOps::entryExists(backupPath(slug, record.path));
}

// For messages only: with the game in /g, /g/a/b.dat is shown as a/b.dat, while a path outside it,
// such as a stored object, stays absolute.
QString Mods::shownPath(const QString &absolute) const
{
    const QString relative = QDir(gameDir).relativeFilePath(absolute);
    return relative.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(relative) ? absolute : relative;
}

bool Mods::copyAtomically(const QString &source, const QString &target, QString *error, Sync sync) const
{
    FileOps::CopyOptions options;
    options.makeFolder = true;
    if (sync == Sync::Batched)
        options.batch = syncBatch.get();
    switch (FileOps::copyInChunks(source, target, options)) {
    case FileOps::CopyFailure::None:
        return true;
    case FileOps::CopyFailure::SourceUnreadable:
        setError(error, tr("Не удалось открыть %1").arg(shownPath(source)));
        return false;
    case FileOps::CopyFailure::NoFolder:
        setError(error, tr("Не удалось создать папку для %1").arg(shownPath(target)));
        return false;
    case FileOps::CopyFailure::TargetUnwritable:
        setError(error, tr("Не удалось записать %1").arg(shownPath(target)));
        return false;
    case FileOps::CopyFailure::WriteFailed:
        setError(error, tr("Ошибка копирования %1").arg(shownPath(target)));
        return false;
    case FileOps::CopyFailure::ReplaceFailed:
        setError(error, tr("Не удалось заменить %1").arg(shownPath(target)));
        return false;
    }
    // Reached only by a value outside the cases above, each of which returns.
    return false;
}

// Consumes the staged file. A syncBatch must exist before the call, because the target is added to
// it without a null test.
bool Mods::moveStagedFile(const QString &staged, const QString &target, bool replacing, QString *error) const
{
    if (!FileOps::makePath(QFileInfo(target).absolutePath())) {
        setError(error, tr("Не удалось создать папку для %1").arg(shownPath(target)));
        return false;
    }
    // The rename carries the staged file's own permissions along, so those of the file being
    // replaced are copied over first, while it still exists.
    if (replacing) {
        const QFileInfo replaced(target);
        if (replaced.isFile() && !QFile::setPermissions(staged, replaced.permissions())) {
            setError(error, tr("Не удалось записать %1").arg(shownPath(target)));
            return false;
        }
    }
    if (!FileOps::rename(staged, target)) {
        setError(error, tr("Не удалось записать %1").arg(shownPath(target)));
        return false;
    }
    syncBatch->add(target);
    return true;
}

// The source is hashed before anything else, so a wrong source fails even when the object is
// already stored.
bool Mods::storeObject(const QString &source, const QString &digest, QString *error) const
{
    const QString object = objectPath(digest);
    const QString objectsFolder = QDir(storageRoot).filePath(StoreLayout::kObjects);
    if (object.isEmpty() || QFileInfo(objectsFolder).isSymLink() || QFileInfo(object).isSymLink()
        || sha256File(source) != digest.toLatin1()) {
        setError(error, tr("Повреждён файл мода или резервная копия: %1").arg(shownPath(source)));
        return false;
    }
    // Objects are immutable: an existing one is verified, never replaced.
    if (QFileInfo::exists(object)) {
        if (sha256File(object) == digest.toLatin1())
            return true;
        setError(error, tr("Повреждено хранилище файлов модов: %1").arg(digest));
        return false;
    }
    if (!copyAtomically(source, object, error, Sync::OnCommit))
        return false;
    // Reads the copy back, since the source may have changed after it was hashed.
    if (sha256File(object) != digest.toLatin1()) {
        setError(error, tr("Ошибка проверки сохранённого файла мода: %1").arg(shownPath(source)));
        return false;
    }
    return true;
}

bool Mods::storeChangeObject(ObjectStoreChange &objects, const QString &source, const QString &digest,
                             QString *error) const
{
    if (!storeObject(source, digest, error))
        return false;
    objects.noteStored(digest);
    return true;
}

// Stores the present content of a path before journalling it, so an entry with a hash is appended
// only once its object is verified. A path without a file gets an entry with an empty hash and
// stores nothing.
bool Mods::recordPreImage(ObjectStoreChange &objects, QJsonArray &journalPaths, const QString &path,
                          QString *current, QString *error) const
{
    const QString target = gamePath(path);
    current->clear();
    if (QFileInfo::exists(target)) {
        *current = QString::fromLatin1(sha256File(target));
        // An existing but unreadable file must stop here: its empty digest would enter the journal
        // as "no file there".
        if (current->isEmpty()) {
            setError(error, tr("Не удалось прочитать %1").arg(path));
            return false;
        }
        if (!storeChangeObject(objects, target, *current, error))
            return false;
    }
    journalPaths.append(QJsonObject {{QStringLiteral("path"), path}, {QStringLiteral("hash"), *current}});
    return true;
}
