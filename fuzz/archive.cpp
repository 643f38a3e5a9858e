// The archive reader on arbitrary bytes, and both stagings on what it reads: the local ZIP
// road on the archive as it is; then every entry is streamed, the streamable files become
// the records of a manifest, and the archive staging must put exactly those files, byte for
// byte, into the mod's staging folder.
//
// Input: the archive file itself.

#include "fuzz/fuzzsupport.h"
#include "core/archivereader.h"
#include "core/digest.h"
#include "mods/mods.h"
#include "tests/support/modstestpeer.h"

#include <QDirIterator>
#include <QHash>
#include <QTemporaryDir>

namespace {
const QString kSlug = QStringLiteral("alpha");
// Bounds of the work one input may cause: an archive of a few kilobytes can declare
// thousands of entries that all inflate the same megabytes.
constexpr int kMaxEntries = 256;
constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

struct World
{
    QTemporaryDir folder;
    QString archive;
    QString scratch;
    Mods *mods = nullptr;

    World()
    {
        FUZZ_CHECK(folder.isValid());
        archive = folder.filePath(QStringLiteral("input.zip"));
        scratch = folder.filePath(QStringLiteral("scratch"));
        QDir(folder.path()).mkpath(QStringLiteral("game/Program"));
        QDir(folder.path()).mkpath(QStringLiteral("game/RESOURCE"));
        mods = new Mods(FuzzSupport::catalogUrl(), folder.filePath(QStringLiteral("game")));
        FUZZ_CHECK(mods->isStateValid());
        ModsTestPeer::setLocalLimits(*mods, kMaxBytes, 2 * kMaxBytes);
    }
};

World *world = nullptr;

struct ReadEntry
{
    ArchiveReader::Entry entry;
    bool read = false;
    QByteArray sha256;
};
// The local ZIP road on the same archive: the files below its one game root, each staged
// with the bytes and digest of its record and spelled as the game folder spells Program and
// RESOURCE.
void checkLocalStaging()
{
    const QString slug = QStringLiteral("local_fuzz");
    QList<Mods::FileRecord> records;
    QString error;
    const bool staged = ModsTestPeer::stageLocalArchive(*world->mods, world->archive, slug, &records, &error);
    FUZZ_CHECK(staged == error.isEmpty());
    const QString folder = ModsTestPeer::stagingPath(*world->mods, slug);
    if (staged) {
        FUZZ_CHECK(!records.isEmpty());
        for (const Mods::FileRecord &record : qAsConst(records)) {
            FUZZ_CHECK(ModsTestPeer::safeRelativePath(record.path));
            const QString first = record.path.section(QLatin1Char('/'), 0, 0);
            FUZZ_CHECK(first == QLatin1String("Program") || first == QLatin1String("RESOURCE"));
            const QString path = ModsTestPeer::stagingPath(*world->mods, slug, record.path);
            FUZZ_CHECK(QFileInfo(path).size() == record.size);
            FUZZ_CHECK(ModsTestPeer::sha256File(path) == record.hash.toLatin1());
        }
        int files = 0;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        for (; it.hasNext(); it.next())
            ++files;
        FUZZ_CHECK(files == records.size());
    }
    QDir(folder).removeRecursively();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    world = new World;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::writeFile(world->archive, FuzzSupport::bytesOf(data, size));
    ArchiveReader reader;
    if (!reader.open(world->archive)) {
        FUZZ_CHECK(reader.failure() != ArchiveReader::Failure::None);
        return 0;
    }
    checkLocalStaging();
    const qint64 count = qMin<qint64>(reader.count(), kMaxEntries);
    FUZZ_CHECK(count >= 0);

    qint64 budget = kMaxBytes;
    QList<ReadEntry> entries;
    for (qint64 i = 0; i < count; ++i) {
        ReadEntry item;
        item.entry = reader.entry(i);
        FUZZ_CHECK(item.entry.size >= 0);
        qint64 total = 0;
        Digest digest(Digest::Sha256);
        item.read = reader.read(i, [&](const char *bytes, qint64 length) {
            FUZZ_CHECK(length > 0 && length <= ArchiveReader::kChunk);
            total += length;
            // The reader never hands on a byte past the declared size.
            FUZZ_CHECK(total <= item.entry.size);
            budget -= length;
            digest.addData(bytes, length);
            return budget >= 0;
        });
        // What needs a password or a method the reader lacks is refused before a byte.
        if (item.entry.encrypted || !ArchiveReader::canUnpack(item.entry.method))
            FUZZ_CHECK(!item.read && total == 0);
        if (item.read) {
            FUZZ_CHECK(total == item.entry.size);
            FUZZ_CHECK(reader.failure() == ArchiveReader::Failure::None);
            item.sha256 = digest.hexResult();
        } else {
            FUZZ_CHECK(reader.failure() != ArchiveReader::Failure::None);
        }
        entries.append(item);
        if (budget < 0)
            return 0;
    }

    // Extraction of a read entry gives the same bytes and keeps nothing of a failed one.
    QDir(world->scratch).removeRecursively();
    QDir().mkpath(world->scratch);
    for (int i = 0; i < entries.size() && i < 8; ++i) {
        const QString path = world->scratch + QStringLiteral("/entry") + QString::number(i);
        QByteArray sha256;
        const bool extracted = reader.extract(i, path, &sha256, entries.at(i).sha256);
        FUZZ_CHECK(extracted == entries.at(i).read);
        FUZZ_CHECK(QFileInfo::exists(path) == extracted);
        if (extracted)
            FUZZ_CHECK(sha256 == entries.at(i).sha256 && ModsTestPeer::sha256File(path) == sha256);
    }

    // A manifest of the file entries that streamed whole, the first of each name only.
    QList<Mods::FileRecord> records;
    QHash<QString, QByteArray> expected;
    for (const ReadEntry &item : qAsConst(entries)) {
        const QString name = item.entry.name;
        if (!item.read || item.entry.kind != ArchiveReader::Kind::File
            || !ModsTestPeer::safeRelativePath(name) || expected.contains(name.toCaseFolded()))
            continue;
        Mods::FileRecord record;
        record.path = name;
        record.hash = QString::fromLatin1(item.sha256);
        record.size = item.entry.size;
        records.append(record);
        expected.insert(name.toCaseFolded(), item.sha256);
    }
    if (records.isEmpty())
        return 0;

    QString error;
    const bool staged = ModsTestPeer::stageArchive(*world->mods, world->archive, kSlug, records, &error);
    FUZZ_CHECK(staged == error.isEmpty());
    const QString stagingFolder = ModsTestPeer::stagingPath(*world->mods, kSlug);
    if (staged) {
        // Exactly the records' files, each with its recorded bytes, and nothing else.
        int files = 0;
        QDirIterator it(stagingFolder, QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(stagingFolder).relativeFilePath(path);
            FUZZ_CHECK(expected.contains(relative.toCaseFolded()));
            FUZZ_CHECK(ModsTestPeer::sha256File(path) == expected.value(relative.toCaseFolded()));
            ++files;
        }
        FUZZ_CHECK(files == records.size());
    }
    QDir(stagingFolder).removeRecursively();
    return 0;
}
