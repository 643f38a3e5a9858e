#pragma once

// A small world for journal and recovery tests: a game with files that mods replace, the
// plainly installed mod "other", and the mod "alpha" in two versions, with the store entries
// (backups, snapshots, staged files, objects, state.json, journal.json) laid out exactly as
// the engine's operations leave them.

#include "core/digest.h"
#include "core/fileops.h"
#include "mods/mods.h"
#include "tests/support/faultinjector.h"
#include "tests/support/gamefolder.h"
#include "tests/support/modstestpeer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace JournalFixture {

inline const QUrl &catalogUrl()
{
    static const QUrl url(QStringLiteral("http://127.0.0.1:9/mods/api/catalog"));
    return url;
}

inline const QString kJournal = QStringLiteral(".zel-mods/journal.json");
inline const QString kState = QStringLiteral(".zel-mods/state.json");

inline QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(Digest::hexOf(Digest::Sha256, bytes));
}

inline QString managedFolder(const QString &kind, const QString &slug)
{
    return QStringLiteral(".zel-mods/%1/%2").arg(kind, hex(slug.toUtf8()));
}
inline QString backupOf(const QString &slug, const QString &path)
{
    return managedFolder(QStringLiteral("backups"), slug) + QLatin1Char('/') + path;
}
inline QString snapshotOf(const QString &slug, const QString &path)
{
    return managedFolder(QStringLiteral("update-old"), slug) + QLatin1Char('/') + path;
}
inline QString stagedOf(const QString &slug, const QString &path)
{
    return managedFolder(QStringLiteral("staging"), slug) + QLatin1Char('/') + path;
}
inline QString objectOf(const QByteArray &bytes)
{
    return QStringLiteral(".zel-mods/objects/") + hex(bytes);
}

// The file operations an injector counted, in order, as "write <path relative to the game
// folder>", and the positions (from 1) of the journal's write and deletion among them.
struct OperationLog
{
    QStringList operations;
    int journalWritten = 0;
    int journalCleared = 0;
};

inline OperationLog operationLog(const FaultInjector &faults, const TestGameFolder &game)
{
    OperationLog log;
    const QString root = game.path() + QLatin1Char('/');
    for (int i = 0; i < faults.log().size(); ++i) {
        const FaultInjector::Operation &operation = faults.log().at(i);
        const QString path = QString(operation.path).remove(root);
        log.operations << QStringLiteral("%1 %2").arg(QLatin1String(FileOps::opName(operation.op)), path);
        if (path == kJournal && operation.op == FileOps::Op::Write)
            log.journalWritten = i + 1;
        if (path == kJournal && operation.op == FileOps::Op::Remove)
            log.journalCleared = i + 1;
    }
    return log;
}

// A data table of one row per file operation of a transaction: "failing", its number, and
// "committed", whether the journal was already gone when it ran.
inline void addFaultRows(const OperationLog &log)
{
    QTest::addColumn<int>("failing");
    QTest::addColumn<bool>("committed");
    QVERIFY(log.journalWritten > 0 && log.journalCleared > log.journalWritten);
    for (int n = 1; n <= log.operations.size(); ++n)
        QTest::addRow("%d: %s", n, qPrintable(log.operations.at(n - 1))) << n << (n > log.journalCleared);
}

// One file of a mod: its record as the journal and state.json hold it, and its bytes.
struct ModFile
{
    Mods::FileRecord record;
    QByteArray bytes;
};

// original: the game file the mod's file replaces; a null array when there was none.
inline ModFile modFile(const QString &path, const QByteArray &bytes,
                       const QByteArray &original = QByteArray(), const QStringList &createdDirs = {})
{
    Mods::FileRecord record;
    record.path = path;
    record.hash = hex(bytes);
    record.size = bytes.size();
    record.original = !original.isNull();
    record.original_hash = original.isNull() ? QString() : hex(original);
    record.created_dirs = createdDirs;
    return {record, bytes};
}

inline QList<Mods::FileRecord> recordsOf(const QList<ModFile> &files)
{
    QList<Mods::FileRecord> records;
    for (const ModFile &file : files)
        records.append(file.record);
    return records;
}

inline QJsonObject entryOf(const QString &version, const QList<ModFile> &files)
{
    return QJsonObject {{"version", version},
                        {"game_version", "1.5.0.0"},
                        {"requires_new_game", false},
                        {"archive_hash", hex(version.toUtf8())},
                        {"name", "Alpha"},
                        {"files", ModsTestPeer::filesToJson(recordsOf(files))}};
}

inline bool writeJson(const TestGameFolder &game, const QString &path, const QJsonObject &object)
{
    return game.writeFile(path, QJsonDocument(object).toJson(QJsonDocument::Indented));
}

inline QJsonObject readJson(const TestGameFolder &game, const QString &path)
{
    return QJsonDocument::fromJson(game.readFile(path)).object();
}

// state.json as the engine writes it.
inline bool writeState(const TestGameFolder &game, const QJsonObject &mods, const QJsonObject &layers = {},
                       const QJsonObject &patches = {})
{
    const int format = !patches.isEmpty() ? 3 : !layers.isEmpty() ? 2 : 1;
    return writeJson(game, kState,
                     {{"format", format}, {"mods", mods}, {"layers", layers}, {"patches", patches}});
}

// A layer of state.json: base and effective are object digests, base empty when the game had
// no file at the path.
inline QJsonObject layerJson(const QString &path, const QString &base, const QString &effective,
                             const QStringList &owners, const QString &resolution,
                             const QString &patchSlug = QString())
{
    return {{"path", path},
            {"base_hash", base},
            {"effective_hash", effective},
            {"slugs", QJsonArray::fromStringList(owners)},
            {"resolution", resolution},
            {"patch_slug", patchSlug}};
}

inline bool copyFile(const TestGameFolder &game, const QString &from, const QString &to)
{
    FileOps::CopyOptions options;
    options.makeFolder = true;
    return FileOps::copyInChunks(game.filePath(from), game.filePath(to), options) == FileOps::CopyFailure::None;
}

inline bool removeFile(const TestGameFolder &game, const QString &path)
{
    return QFile::remove(game.filePath(path));
}

// The game before any mod: files that alpha replaces, one it never touches, and the mod
// "other", installed plainly with one file of its own.
inline const QByteArray kOriginal = "game original\n";
inline const QByteArray kExtra = "game extra\n";
inline const QByteArray kTexture = "game texture\n";

inline ModFile otherFile()
{
    return modFile(QStringLiteral("Program/other.txt"), "other mod\n");
}

inline QJsonObject otherOnly()
{
    return {{"other", entryOf(QStringLiteral("1"), {otherFile()})}};
}

inline bool makePristine(const TestGameFolder &game)
{
    return game.writeFile(QStringLiteral("Program/orig.txt"), kOriginal)
        && game.writeFile(QStringLiteral("Program/extra.txt"), kExtra)
        && game.writeFile(QStringLiteral("RESOURCE/tex.dds"), kTexture)
        && game.writeFile(QStringLiteral("RESOURCE/keep.ini"), "untouched\n")
        && game.writeFile(otherFile().record.path, otherFile().bytes) && writeState(game, otherOnly());
}

// Alpha 1: replaces two game files, adds one beside them and one in folders it creates.
inline QList<ModFile> alphaV1()
{
    return {modFile(QStringLiteral("Program/orig.txt"), "alpha orig\n", kOriginal),
            modFile(QStringLiteral("Program/new.txt"), "alpha new\n"),
            modFile(QStringLiteral("Deep/A/b.txt"), "alpha deep\n", QByteArray(),
                    {QStringLiteral("Deep"), QStringLiteral("Deep/A")}),
            modFile(QStringLiteral("RESOURCE/tex.dds"), "alpha texture\n", kTexture)};
}

// Alpha 2, as the update prepares its records: orig.txt keeps the old record's fields;
// c.txt lands in the folders alpha 1 created; extra.txt replaces a game file for the first
// time; Fresh/ is a folder of its own. new.txt, b.txt and tex.dds are gone.
inline QList<ModFile> alphaV2()
{
    return {
        modFile(QStringLiteral("Program/orig.txt"), "alpha 2 orig\n", kOriginal),
        modFile(QStringLiteral("Deep/A/c.txt"), "alpha 2 c\n", QByteArray(),
                {QStringLiteral("Deep"), QStringLiteral("Deep/A")}),
        modFile(QStringLiteral("Program/extra.txt"), "alpha 2 extra\n", kExtra),
        modFile(QStringLiteral("Fresh/x.txt"), "alpha 2 fresh\n", QByteArray(), {QStringLiteral("Fresh")})};
}

inline QJsonObject withAlpha(const QJsonObject &alphaEntry)
{
    QJsonObject mods = otherOnly();
    mods.insert(QStringLiteral("alpha"), alphaEntry);
    return mods;
}

// Alpha 1 installed plainly over the pristine game, as a finished install leaves it.
inline bool installAlphaV1(const TestGameFolder &game)
{
    for (const ModFile &file : alphaV1()) {
        if (file.record.original && !copyFile(game, file.record.path, backupOf("alpha", file.record.path)))
            return false;
        if (!game.writeFile(file.record.path, file.bytes))
            return false;
    }
    return writeState(game, withAlpha(entryOf(QStringLiteral("1"), alphaV1())));
}

} // namespace JournalFixture
