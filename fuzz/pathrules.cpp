// The path check, the safe target and the existing-case mapping on any relative path, in a
// game folder with links, files where folders belong and two spellings of one folder.
//
// Input: one mode byte (0 UTF-8, 1 UTF-16, 2 Latin-1), then the path.

#include "fuzz/fuzzsupport.h"
#include "mods/mods.h"
#include "core/pathrules.h"
#include "tests/support/modstestpeer.h"

#include <QTemporaryDir>

namespace {
// Checks one relative path per input against three engine functions: the plain path check, the
// safe target test and the mapping to existing spelling. The folder tree is built once and shared
// by every input, so a result depends on the input only as long as these calls leave the tree
// unchanged. The bytes are decoded to a path, and each function's answer is then tested against
// rules worked out here independently. Acceptance by either later function must imply acceptance
// by the first.
struct World
{
    QTemporaryDir folder;
    QString game;
    QString canonicalGame;
    Mods *mods = nullptr;

    World()
    {
        FUZZ_CHECK(folder.isValid());
        game = folder.filePath(QStringLiteral("game"));
        FuzzSupport::writeFile(game + QStringLiteral("/engine.exe"), "exe");
        FuzzSupport::writeFile(game + QStringLiteral("/Program/a.txt"), "a");
        FuzzSupport::writeFile(game + QStringLiteral("/RESOURCE/INI/b.ini"), "b");
        FuzzSupport::writeFile(folder.filePath(QStringLiteral("outside/secret.txt")), "secret");
        QDir(game).mkpath(QStringLiteral("twin/Case"));
        QDir(game).mkpath(QStringLiteral("twin/CASE"));
        // The link target comes first, the link's own path second. This link resolves inside the
        // game folder, while escape below resolves outside it.
        QFile::link(game + QStringLiteral("/Program"), game + QStringLiteral("/linkdir"));
        QFile::link(game + QStringLiteral("/Program/a.txt"), game + QStringLiteral("/Program/link.txt"));
        QFile::link(folder.filePath(QStringLiteral("outside")), game + QStringLiteral("/escape"));
        // The temporary folder may itself be reached through a link, so resolved paths are
        // compared with this form and not with game.
        canonicalGame = QFileInfo(game).canonicalFilePath();
        mods = new Mods(FuzzSupport::catalogUrl(), game);
        FUZZ_CHECK(mods->isStateValid());
    }
};

World *world = nullptr;

// The deepest part of the path that exists, resolved: the place a write would really reach
// first. It must lie inside the game folder.
QString resolvedExistingPrefix(const QString &game, const QString &path)
{
    QString current = game;
    QString resolved = QFileInfo(game).canonicalFilePath();
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        current += QLatin1Char('/') + part;
        const QFileInfo info(current);
        // exists() follows links and is false for a dangling one, so isSymLink() keeps such a link
        // from passing as a missing part. Its canonical path is empty, which fails the caller's
        // check.
        if (!info.exists() && !info.isSymLink())
            break;
        resolved = info.canonicalFilePath();
    }
    return resolved;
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
    if (size == 0)
        return 0;
    const char *text = reinterpret_cast<const char *>(data + 1);
    const int length = int(size - 1);
    QString path;
    switch (data[0] % 3) {
    case 0:
        path = QString::fromUtf8(text, length);
        break;
    case 1:
        // An odd last byte is dropped: 5 bytes give 2 UTF-16 units.
        path = QString(reinterpret_cast<const QChar *>(text), length / 2);
        break;
    default:
        path = QString::fromLatin1(text, length);
        break;
    }

    const bool safe = isSafeRelativePath(path);
    FUZZ_CHECK(safe == ModsTestPeer::safeRelativePath(path));
    if (safe) {
        FUZZ_CHECK(!QDir::isAbsolutePath(path));
        FUZZ_CHECK(!path.contains(QLatin1Char('\\')) && !path.contains(QLatin1Char(':')));
        // Empty parts are kept, so "a//b" gives "a", "", "b", and leading, doubled or trailing
        // slashes fail the check below.
        const QStringList parts = path.split(QLatin1Char('/'));
        FUZZ_CHECK(parts.first().compare(QLatin1String(".zel-mods"), Qt::CaseInsensitive) != 0);
        for (const QString &part : parts)
            FUZZ_CHECK(!part.isEmpty() && part != QLatin1String(".") && part != QLatin1String(".."));
        // Joined and cleaned, the path stays below the game folder and names the same place.
        const QString joined = QDir::cleanPath(world->game + QLatin1Char('/') + path);
        FUZZ_CHECK(joined == ModsTestPeer::gamePath(*world->mods, path));
        FUZZ_CHECK(joined.startsWith(world->game + QLatin1Char('/')));
    }

    QString error;
    const bool target = ModsTestPeer::safeGameTarget(*world->mods, path, &error);
    FUZZ_CHECK(target == error.isEmpty());
    if (target) {
        // The reverse need not hold: escape/x is well formed but resolves outside the game folder.
        FUZZ_CHECK(safe);
        const QString reached = resolvedExistingPrefix(world->game, path);
        // Equality covers a path whose first part does not exist yet. The added slash keeps a
        // sibling such as game2 from matching.
        FUZZ_CHECK(reached == world->canonicalGame
                   || reached.startsWith(world->canonicalGame + QLatin1Char('/')));
        const QFileInfo info(ModsTestPeer::gamePath(*world->mods, path));
        FUZZ_CHECK(!info.isSymLink() && (!info.exists() || info.isFile()));
    }

    // A message left by the target test would break the exactly-one check below.
    error.clear();
    const QString existing = ModsTestPeer::gamePathWithExistingCase(*world->mods, path, &error);
    FUZZ_CHECK(existing.isEmpty() != error.isEmpty());
    if (!existing.isEmpty()) {
        FUZZ_CHECK(safe);
        // Only letter case may differ from the input.
        FUZZ_CHECK(existing.compare(path, Qt::CaseInsensitive) == 0);
        FUZZ_CHECK(isSafeRelativePath(existing));
    }
    return 0;
}
