// Manifest validation for the mod "alpha", with two other mods installed and a game folder
// holding links and files where folders belong.
//
// Input: one flag byte (bit 0: line form, bit 1: the limits of local mods), then either a
// JSON document, or lines: the first is mod_slug, every other one "path<TAB>hash<TAB>size"
// (a size that is no number is left out).

#include "fuzz/fuzzsupport.h"
#include "mods/mods.h"
#include "tests/support/modstestpeer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

namespace {
const QString kSlug = QStringLiteral("alpha");

// Built once and shared by every input, so a validation must leave both the folder and the engine
// as it found them; otherwise a result would depend on the inputs run before it.
struct World
{
    QTemporaryDir folder;
    Mods *mods = nullptr;
    QStringList otherPaths; // case-folded files of the other installed mods

    World()
    {
        FUZZ_CHECK(folder.isValid());
        const QString game = folder.path();
        FuzzSupport::writeFile(game + QStringLiteral("/Program/a.txt"), "a");
        FuzzSupport::writeFile(game + QStringLiteral("/Program/shared.txt"), "shared");
        QDir(game).mkpath(QStringLiteral("RESOURCE/models"));
        QFile::link(game + QStringLiteral("/Program"), game + QStringLiteral("/linkdir"));
        // RESOURCE/models is recorded as a file but is a directory on disk, and the third mod's
        // file is recorded without existing at all.
        const QByteArray state = R"({"format": 1, "mods": {
            "other": {"name": "Other", "files": [
                {"path": "RESOURCE/models", "hash": "", "size": 0},
                {"path": "Program/shared.txt", "hash": "", "size": 6}]},
            "third": {"files": [{"path": "Program/Sub/x.c", "hash": "", "size": 1}]},
            "alpha": {"files": [{"path": "Program/alpha.txt", "hash": "", "size": 1}]}}})";
        FuzzSupport::writeFile(game + QStringLiteral("/.zel-mods/state.json"), state);
        // The state file has to be written before this, because the engine is checked for a valid
        // state right after its construction.
        mods = new Mods(FuzzSupport::catalogUrl(), game);
        FUZZ_CHECK(mods->isStateValid());
        // The mod under test is left out: its own installed file is no conflict for its new
        // manifest.
        for (const QString &slug : {QStringLiteral("other"), QStringLiteral("third")}) {
            for (const Mods::FileRecord &record : ModsTestPeer::installedFiles(*mods, slug))
                otherPaths.append(record.path.toCaseFolded());
        }
    }
};

World *world = nullptr;

// Empty text still splits into one empty line, so first() is valid and gives an empty mod_slug. A
// trailing line feed adds an entry with an empty path and hash and no size.
QJsonObject lineManifest(const QByteArray &text)
{
    const QList<QByteArray> lines = text.split('\n');
    QJsonObject manifest {{QLatin1String("mod_slug"), QString::fromUtf8(lines.first())}};
    QJsonArray files;
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).split('\t');
        // value() gives an empty array for a missing field, so a line without tabs becomes a path
        // with an empty hash.
        QJsonObject entry {{QLatin1String("path"), QString::fromUtf8(fields.value(0))},
                           {QLatin1String("hash"), QString::fromLatin1(fields.value(1))}};
        bool number = false;
        // Negative, fractional and exponent forms count as numbers too, so "-1" or "1e3" (1000)
        // reaches the validation as a size.
        const double size = fields.value(2).toDouble(&number);
        if (number)
            entry.insert(QLatin1String("size"), size);
        files.append(entry);
    }
    manifest.insert(QLatin1String("files"), files);
    return manifest;
}

// The added slash keeps "program/a" from counting as the parent of "program/ab". A path is not its
// own parent, and case matters, so callers pass case-folded paths.
bool isParentOf(const QString &folder, const QString &path)
{
    return path.startsWith(folder + QLatin1Char('/'));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    // Must follow initialize(), which may set TMPDIR: the temporary folder is placed when World is
    // constructed.
    world = new World;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool lineForm = data[0] & 1;
    const bool local = data[0] & 2;
    const QByteArray body = FuzzSupport::bytesOf(data + 1, size - 1);
    // A body that is no JSON object gives an empty manifest, which the checks below require to be
    // refused.
    const QJsonObject manifest = lineForm ? lineManifest(body) : QJsonDocument::fromJson(body).object();

    QList<Mods::FileRecord> records;
    QString error;
    const bool accepted =
        ModsTestPeer::validateManifest(*world->mods, kSlug, manifest, &records, &error, local);
    FUZZ_CHECK(accepted == error.isEmpty());
    if (!accepted)
        return 0;

    // 512 MiB a file and 2 GiB in total for local mods, otherwise 128 MiB and 1000 MiB.
    const qint64 fileLimit = local ? 536870912 : 134217728;
    const qint64 totalLimit = local ? 2147483648LL : 1048576000LL;
    static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{64}$"));
    FUZZ_CHECK(manifest.value(QLatin1String("mod_slug")).toString() == kSlug);
    FUZZ_CHECK(records.size() == manifest.value(QLatin1String("files")).toArray().size());
    FUZZ_CHECK(!records.isEmpty());
    QSet<QString> folded;
    qint64 total = 0;
    for (const Mods::FileRecord &record : qAsConst(records)) {
        FUZZ_CHECK(ModsTestPeer::safeRelativePath(record.path));
        FUZZ_CHECK(ModsTestPeer::safeGameTarget(*world->mods, record.path));
        FUZZ_CHECK(digest.match(record.hash).hasMatch());
        FUZZ_CHECK(record.size >= 0 && record.size <= fileLimit);
        FUZZ_CHECK(!record.original && record.original_hash.isEmpty() && record.created_dirs.isEmpty());
        total += record.size;
        // Paths differing only in case, such as Program/A.txt and program/a.txt, count as
        // duplicates.
        FUZZ_CHECK(!folded.contains(record.path.toCaseFolded()));
        folded.insert(record.path.toCaseFolded());
    }
    FUZZ_CHECK(total <= totalLimit);
    // No file of the manifest is a folder of another one, or of another mod's file, or lies
    // below another mod's file.
    for (const QString &path : qAsConst(folded)) {
        // Both loops run over the whole set, so each pair is tested in both directions.
        for (const QString &other : qAsConst(folded))
            FUZZ_CHECK(!isParentOf(path, other));
        // Program/Sub would fail here as a folder of the third mod's Program/Sub/x.c, but a path
        // equal to another mod's file passes.
        for (const QString &other : qAsConst(world->otherPaths))
            FUZZ_CHECK(!isParentOf(path, other) && !isParentOf(other, path));
    }
    return 0;
}
