// state.json loading: an engine constructed on a game folder whose state file is the input,
// then everything that reads the loaded maps without checking them first (the queries, the
// merge notices, the object pruning, manifest validation, an install that shares a file
// with the recorded mods), and a save that must load back to the same state.
//
// Input: the state file.

#include "fuzz/fuzzsupport.h"
#include "mods/digest.h"
#include "mods/mods.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>

namespace {
const QString kSlug = QStringLiteral("fuzzmod");
const QByteArray kBase = "base line\n";
const QByteArray kModText = "base line\nfuzz line\n";

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(Digest::hexOf(Digest::Sha256, bytes));
}

// Every file below the folder (the storage root left out unless asked for), with its bytes.
QMap<QString, QByteArray> snapshot(const QString &folder, bool withStore)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        if (withStore || !relative.startsWith(QLatin1String(".zel-mods/")))
            files.insert(relative, FuzzSupport::readFile(path));
    }
    return files;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTemporaryDir folder;
    FUZZ_CHECK(folder.isValid());
    const QString game = folder.path();
    const QString statePath = game + QStringLiteral("/.zel-mods/state.json");
    const QByteArray input = FuzzSupport::bytesOf(data, size);
    FuzzSupport::writeFile(statePath, input);
    FuzzSupport::writeFile(game + QStringLiteral("/Program/a.txt"), kBase);
    FuzzSupport::writeFile(game + QStringLiteral("/.zel-mods/objects/") + hex(kBase), kBase);
    FuzzSupport::writeFile(game + QStringLiteral("/.zel-mods/objects/notes"), "not an object");

    Mods mods(FuzzSupport::catalogUrl(), game);
    if (!mods.isStateValid()) {
        // A damaged state is shown, never repaired or overwritten, and nothing is installed.
        FUZZ_CHECK(!mods.stateError().isEmpty());
        FUZZ_CHECK(mods.installedSlugs().isEmpty());
        FUZZ_CHECK(FuzzSupport::readFile(statePath) == input);
        return 0;
    }

    const QStringList slugs = mods.installedSlugs();
    for (const QString &slug : slugs) {
        FUZZ_CHECK(mods.isInstalled(slug));
        mods.installedFiles(slug);
        mods.installedInfo(slug);
        FUZZ_CHECK(!mods.displayName(slug).isEmpty() || slug.isEmpty());
        mods.installedGameStatus(slug);
        FUZZ_CHECK(!mods.installedUpdateAvailable(slug)); // the catalog is empty
        mods.automaticMergeWarning(slug);
        mods.activeCompatibilityPatches(slug);
    }

    // Pruning deletes unreferenced objects only: never a file that is no object.
    mods.pruneObjects();
    FUZZ_CHECK(QFileInfo::exists(game + QStringLiteral("/.zel-mods/objects/notes")));

    Mods::FileRecord record;
    record.path = QStringLiteral("Program/a.txt");
    record.hash = hex(kModText);
    record.size = kModText.size();
    const QJsonObject manifest {
        {QLatin1String("mod_slug"), kSlug},
        {QLatin1String("files"), Mods::filesToJson({record})},
    };
    QList<Mods::FileRecord> records;
    QString error;
    if (mods.isInstalled(kSlug))
        return 0; // the install road never installs an installed mod
    if (!mods.validateManifest(kSlug, manifest, &records, &error)) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }

    // The install shares Program/a.txt with whatever the state says owns it: the layered
    // change reads the recorded layers and records. Failing or not, the game folder and the
    // state are as before or as after, never half-way.
    FuzzSupport::writeFile(mods.stagingPath(kSlug, record.path), kModText);
    const QMap<QString, QByteArray> before = snapshot(game, false);
    const QByteArray stateBefore = FuzzSupport::readFile(statePath);
    error.clear();
    const bool installed =
        mods.applyInstall(kSlug, QJsonObject {{QLatin1String("name"), kSlug}}, records, &error);
    const bool journal = QFileInfo::exists(game + QStringLiteral("/.zel-mods/journal.json"));
    if (installed) {
        FUZZ_CHECK(!journal && mods.isInstalled(kSlug));
    } else {
        FUZZ_CHECK(!error.isEmpty());
        if (!journal) {
            FUZZ_CHECK(snapshot(game, false) == before);
            FUZZ_CHECK(FuzzSupport::readFile(statePath) == stateBefore);
        } else {
            FUZZ_CHECK(!mods.isStateValid());
        }
    }
    if (journal)
        return 0;

    // What the engine saves, it loads back as the same state.
    FUZZ_CHECK(mods.saveState(&error));
    const QByteArray saved = FuzzSupport::readFile(statePath);
    Mods reloaded(FuzzSupport::catalogUrl(), game);
    FUZZ_CHECK(reloaded.isStateValid());
    FUZZ_CHECK(reloaded.installedSlugs() == mods.installedSlugs());
    FUZZ_CHECK(reloaded.saveState(&error));
    FUZZ_CHECK(FuzzSupport::readFile(statePath) == saved);
    return 0;
}
