// A downloaded game patch archive through the inspection that decides whether it may be
// applied, with its trial extraction: every path it lists must pass the path rules on its
// own, and the trial must write nothing outside its inspect-* folder and leave none behind.
//
// Input: the archive file itself (its checksum header is made to match).

#include "fuzz/fuzzsupport.h"
#include "core/archivereader.h"
#include "core/digest.h"
#include "core/fileops.h"
#include "updater/updatearchive.h"
#include "updater/updater.h"

#include <QDirIterator>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

namespace {
// Bounds of the work one input may cause: the trial extraction writes every declared byte.
constexpr int kMaxEntries = 256;
constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

struct World
{
    QTemporaryDir folder;
    QString game;
    QString archive;

    World()
    {
        FUZZ_CHECK(folder.isValid());
        game = folder.filePath(QStringLiteral("game"));
        FUZZ_CHECK(QDir().mkpath(game + QStringLiteral("/.zel-mods/downloads")));
        FUZZ_CHECK(QDir().mkpath(game + QStringLiteral("/Program")));
        FuzzSupport::writeFile(game + QStringLiteral("/engine.exe"), "MZ");
        archive = game + QStringLiteral("/.zel-mods/downloads/fix_update_0_20260101_120000.zip");
    }
};

World *world = nullptr;

// Every entry of the test's folder with its size.
QMap<QString, qint64> everything()
{
    QMap<QString, qint64> entries;
    QDirIterator it(world->folder.path(),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        entries.insert(path, it.fileInfo().isDir() ? -1 : it.fileInfo().size());
    }
    return entries;
}

// Every file and folder the trial makes goes through the file operations; each must lie in
// the trial's own folder.
bool insideTrialFolder(const QString &path)
{
    return path.startsWith(world->game + QStringLiteral("/.zel-mods/downloads/inspect-"));
}

// Whether the archive stays within the bounds, judged by what its central directory declares:
// the reader never streams more than that.
bool withinBounds()
{
    ArchiveReader reader;
    if (!reader.open(world->archive))
        return true; // it lists nothing and so extracts nothing
    if (reader.count() > kMaxEntries)
        return false;
    qint64 total = 0;
    for (qint64 i = 0; i < reader.count(); ++i)
        total += reader.entry(i).size;
    return total <= kMaxBytes;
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
    const QByteArray bytes = FuzzSupport::bytesOf(data, size);
    FuzzSupport::writeFile(world->archive, bytes);
    if (!withinBounds())
        return 0;
    const QMap<QByteArray, QByteArray> headers {{"X-File-Checksum", Digest::hexOf(Digest::Md5, bytes)}};

    const QMap<QString, qint64> before = everything();
    QStringList files;
    QString message;
    QString strayPath;
    FileOps::setFaultHook([&](FileOps::Op, const QString &path) {
        if (!insideTrialFolder(path) && strayPath.isEmpty())
            strayPath = path;
        return true;
    });
    const bool accepted =
        Updater::inspectFixArchive(world->game, world->archive, headers, files, &message, true);
    FileOps::setFaultHook(nullptr);
    if (!strayPath.isEmpty())
        std::fprintf(stderr, "written outside the trial folder: %s\n", qPrintable(strayPath));
    FUZZ_CHECK(strayPath.isEmpty());
    FUZZ_CHECK(accepted == message.isEmpty());
    FUZZ_CHECK(!accepted || !files.isEmpty());

    QSet<QString> folded;
    for (const QString &path : qAsConst(files)) {
        // Each listed path passes the rules by itself, without the reader's view of its entry.
        FUZZ_CHECK(UpdateArchive::normalisedPath(path) == path);
        FUZZ_CHECK(!path.startsWith(QLatin1Char('/')) && !path.contains(QLatin1Char('\\')));
        FUZZ_CHECK(!path.split(QLatin1Char('/')).contains(QStringLiteral("..")));
        FUZZ_CHECK(
            path.section(QLatin1Char('/'), 0, 0).compare(QLatin1String(".zel-mods"), Qt::CaseInsensitive)
            != 0);
        FUZZ_CHECK(!folded.contains(path.toCaseFolded()));
        folded.insert(path.toCaseFolded());
    }

    // Nothing new or changed anywhere, no inspect-* folder left.
    FUZZ_CHECK(everything() == before);
    return 0;
}
