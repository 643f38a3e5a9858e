// state.json loading: an engine constructed on a game folder whose state file is the input,
// then everything that trusts the loaded maps without a check on reading (the queries, the
// merge notices, the object pruning, manifest validation), the operations that act on them
// (an install that shares a file with the recorded mods, the removal of recorded mods, the
// repair removal of all), with a link on the way to a folder outside the game, and a save
// that must load back to the same state.
//
// Input: the state file.

#include "fuzz/fuzzsupport.h"
#include "core/digest.h"
#include "mods/mods.h"
#include "tests/support/modstestpeer.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>

#include <functional>
#include <memory>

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

// Runs one change of the game folder. It succeeds; or it fails with one message and the game
// files and state.json as before; or its undo failed too, and then journal.json stays and
// the state is invalid until the next start. False in that last case.
bool checkChange(Mods &mods, const QString &game, const std::function<bool(QString *)> &change)
{
    const QMap<QString, QByteArray> before = snapshot(game, false);
    const QString statePath = game + QStringLiteral("/.zel-mods/state.json");
    const QByteArray stateBefore = FuzzSupport::readFile(statePath);
    QString error;
    const bool changed = change(&error);
    const bool journal = QFileInfo::exists(game + QStringLiteral("/.zel-mods/journal.json"));
    if (changed) {
        FUZZ_CHECK(!journal && error.isEmpty());
        return true;
    }
    FUZZ_CHECK(!error.isEmpty());
    if (journal) {
        FUZZ_CHECK(!mods.isStateValid());
        return false;
    }
    FUZZ_CHECK(snapshot(game, false) == before);
    FUZZ_CHECK(FuzzSupport::readFile(statePath) == stateBefore);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTemporaryDir root;
    FUZZ_CHECK(root.isValid());
    const QString game = root.filePath(QStringLiteral("game"));
    const QString outside = root.filePath(QStringLiteral("outside"));
    const QString statePath = game + QStringLiteral("/.zel-mods/state.json");
    const QByteArray input = FuzzSupport::bytesOf(data, size);
    FuzzSupport::writeFile(statePath, input);
    FuzzSupport::writeFile(game + QStringLiteral("/Program/a.txt"), kBase);
    FuzzSupport::writeFile(game + QStringLiteral("/RESOURCE/b.ini"), "resource\n");
    FuzzSupport::writeFile(game + QStringLiteral("/.zel-mods/objects/") + hex(kBase), kBase);
    FuzzSupport::writeFile(game + QStringLiteral("/.zel-mods/objects/notes"), "not an object");
    FuzzSupport::writeFile(outside + QStringLiteral("/secret.txt"), "secret\n");
    QFile::link(outside, game + QStringLiteral("/linkdir"));
    const QMap<QString, QByteArray> outsideBefore = snapshot(outside, true);

    // Held by pointer: the engine that reads the saved state back may start only once this one
    // has let go of the folder.
    auto engine = std::make_unique<Mods>(FuzzSupport::catalogUrl(), game);
    Mods &mods = *engine;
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
        ModsTestPeer::installedFiles(mods, slug);
        mods.installedInfo(slug);
        FUZZ_CHECK(!mods.displayName(slug).isEmpty() || slug.isEmpty());
        mods.installedGameStatus(slug);
        FUZZ_CHECK(!mods.installedUpdateAvailable(slug)); // the catalog is empty
        mods.automaticMergeWarning(slug);
        mods.activeCompatibilityPatches(slug);
    }
    mods.modsOverlappingFiles(
        {QStringLiteral("Program/a.txt"), QStringLiteral("RESOURCE"), QStringLiteral("program\\a.txt/x")});

    // Pruning deletes unreferenced objects only: never a file that is no object.
    ModsTestPeer::pruneObjects(mods);
    FUZZ_CHECK(QFileInfo::exists(game + QStringLiteral("/.zel-mods/objects/notes")));

    // The operations that act on the recorded mods, layers and patches: an install that
    // shares Program/a.txt with whatever the state says owns it, the removal of recorded
    // mods, and the repair removal of all.
    bool journal = false;
    if (!mods.isInstalled(kSlug)) {
        Mods::FileRecord record;
        record.path = QStringLiteral("Program/a.txt");
        record.hash = hex(kModText);
        record.size = kModText.size();
        const QJsonObject manifest {
            {QLatin1String("mod_slug"), kSlug},
            {QLatin1String("files"), ModsTestPeer::filesToJson({record})},
        };
        QList<Mods::FileRecord> records;
        QString error;
        if (ModsTestPeer::validateManifest(mods, kSlug, manifest, &records, &error)) {
            FuzzSupport::writeFile(ModsTestPeer::stagingPath(mods, kSlug, record.path), kModText);
            journal = !checkChange(mods, game, [&](QString *message) {
                return ModsTestPeer::applyInstall(mods, kSlug, QJsonObject {{QLatin1String("name"), kSlug}},
                                                  records, message);
            });
        } else {
            FUZZ_CHECK(!error.isEmpty());
        }
    }
    for (int i = 0; !journal && i < slugs.size() && i < 2; ++i) {
        const QString &slug = slugs.at(i);
        bool removed = false;
        journal = !checkChange(mods, game, [&](QString *message) {
            removed = mods.remove(slug, message);
            return removed;
        });
        if (removed)
            FUZZ_CHECK(!mods.isInstalled(slug));
    }
    if (!journal) {
        bool repaired = false;
        journal = !checkChange(mods, game, [&](QString *message) {
            repaired = mods.removeAllForRepair(message);
            return repaired;
        });
        if (repaired)
            FUZZ_CHECK(mods.installedSlugs().isEmpty());
    }

    // Nothing outside the game folder is ever touched, whatever the state names.
    FUZZ_CHECK(snapshot(outside, true) == outsideBefore);
    FUZZ_CHECK(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
               == (QStringList {QStringLiteral("game"), QStringLiteral("outside")}));
    if (journal)
        return 0;

    // What the engine saves, it loads back as the same state.
    QString error;
    FUZZ_CHECK(ModsTestPeer::saveState(mods, &error));
    const QByteArray saved = FuzzSupport::readFile(statePath);
    const QStringList installedSlugs = mods.installedSlugs();
    engine.reset();
    Mods reloaded(FuzzSupport::catalogUrl(), game);
    FUZZ_CHECK(reloaded.isStateValid());
    FUZZ_CHECK(reloaded.installedSlugs() == installedSlugs);
    FUZZ_CHECK(ModsTestPeer::saveState(reloaded, &error));
    FUZZ_CHECK(FuzzSupport::readFile(statePath) == saved);
    return 0;
}
