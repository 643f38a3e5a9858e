// Journal loading and recovery: an engine constructed on a game folder whose journal.json is
// the input, beside the backups, update snapshots and objects that real journals of the mod
// "alpha" refer to, a link that leads out of the game folder, and a folder outside it.
//
// Input: the journal file.

#include "fuzz/fuzzsupport.h"
#include "core/digest.h"
#include "mods/mods.h"

#include <QDirIterator>
#include <QMap>
#include <QTemporaryDir>

namespace {
// The contents the seed journals name by digest.
const QByteArray kOriginal = "game original\n";
const QByteArray kAlphaOrig = "alpha orig\n";
const QByteArray kAlphaNew = "alpha new\n";
const QByteArray kAlphaDeep = "alpha deep\n";
const QByteArray kOther = "other mod\n";

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(Digest::hexOf(Digest::Sha256, bytes));
}

QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        entries.insert(QDir(folder).relativeFilePath(path),
                       info.isSymLink()   ? "<link>" + info.symLinkTarget().toUtf8()
                           : info.isDir() ? QByteArray("<dir>")
                                          : FuzzSupport::readFile(path));
    }
    return entries;
}

void makeWorld(const QString &root)
{
    using FuzzSupport::writeFile;
    const QString game = root + QStringLiteral("/game");
    const QString store = game + QStringLiteral("/.zel-mods/");
    const QString alpha = hex("alpha");
    writeFile(root + QStringLiteral("/outside/secret.txt"), "secret\n");
    writeFile(game + QStringLiteral("/Program/orig.txt"), kAlphaOrig);
    writeFile(game + QStringLiteral("/Program/new.txt"), kAlphaNew);
    writeFile(game + QStringLiteral("/Deep/A/b.txt"), kAlphaDeep);
    writeFile(game + QStringLiteral("/Program/other.txt"), kOther);
    writeFile(store + QStringLiteral("backups/") + alpha + QStringLiteral("/Program/orig.txt"), kOriginal);
    writeFile(store + QStringLiteral("update-old/") + alpha + QStringLiteral("/Program/orig.txt"),
              kAlphaOrig);
    writeFile(store + QStringLiteral("staging/") + alpha + QStringLiteral("/Program/orig.txt"), kAlphaOrig);
    for (const QByteArray &bytes : {kOriginal, kAlphaOrig, kAlphaNew})
        writeFile(store + QStringLiteral("objects/") + hex(bytes), bytes);
    QFile::link(root + QStringLiteral("/outside"), game + QStringLiteral("/linkdir"));
    const QString state =
        QStringLiteral(
            R"({"format": 1, "layers": {}, "patches": {}, "mods": {
            "other": {"name": "Other", "files": [{"path": "Program/other.txt", "hash": "%1", "size": 10,
                "original": false, "original_hash": "", "created_dirs": []}]},
            "alpha": {"name": "Alpha", "version": "1", "files": [
                {"path": "Program/orig.txt", "hash": "%2", "size": 11, "original": true,
                 "original_hash": "%3", "created_dirs": []},
                {"path": "Program/new.txt", "hash": "%4", "size": 10, "original": false,
                 "original_hash": "", "created_dirs": []},
                {"path": "Deep/A/b.txt", "hash": "%5", "size": 11, "original": false,
                 "original_hash": "", "created_dirs": ["Deep", "Deep/A"]}]}}})")
            .arg(hex(kOther), hex(kAlphaOrig), hex(kOriginal), hex(kAlphaNew), hex(kAlphaDeep));
    writeFile(store + QStringLiteral("state.json"), state.toUtf8());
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
    makeWorld(root.path());
    const QString game = root.filePath(QStringLiteral("game"));
    const QString journal = game + QStringLiteral("/.zel-mods/journal.json");
    FuzzSupport::writeFile(journal, FuzzSupport::bytesOf(data, size));
    const QMap<QString, QByteArray> outside = snapshot(root.filePath(QStringLiteral("outside")));

    bool recovered = false;
    {
        Mods mods(FuzzSupport::catalogUrl(), game);
        recovered = mods.isStateValid();
        // A recovery ends with no journal, or fails, keeps it and says why.
        FUZZ_CHECK(recovered != QFileInfo::exists(journal));
        FUZZ_CHECK(recovered == mods.stateError().isEmpty());
    }
    // Nothing outside the game folder is ever touched, whatever a journal names.
    FUZZ_CHECK(snapshot(root.filePath(QStringLiteral("outside"))) == outside);
    FUZZ_CHECK(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
               == (QStringList {QStringLiteral("game"), QStringLiteral("outside")}));

    // The next start runs the recovery of a journal that is still there once more, and finds
    // a recovered folder consistent: valid, and left exactly as it is.
    const QMap<QString, QByteArray> after = snapshot(game);
    Mods next(FuzzSupport::catalogUrl(), game);
    FUZZ_CHECK(next.isStateValid() != QFileInfo::exists(journal));
    if (recovered) {
        FUZZ_CHECK(next.isStateValid());
        FUZZ_CHECK(snapshot(game) == after);
    }
    return 0;
}
