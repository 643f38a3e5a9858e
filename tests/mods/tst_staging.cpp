/*
 * Checks how a mod's manifest is judged and how its ZIP is then unpacked into a per-mod staging
 * folder under .zel-mods. A JSON manifest goes through validateManifest(), which turns its entries
 * into FileRecord items, and stageArchive() takes those records and accepts only an archive that
 * agrees with them. Both are reached through ModsTestPeer, and the data-driven tests compare the
 * exact user-visible message as well as the verdict. Every test body works in its own
 * TestGameFolder, so nothing on disk carries over between rows. The one piece of shared state is
 * the FileOps fault hook, which has to be cleared after a test that sets it.
 */
#include "core/digest.h"
#include "core/fileops.h"
#include "mods/mods.h"
#include "tests/support/gamefolder.h"
#include "tests/support/processmemory.h"
#include "tests/support/zipfixture.h"
#include "tests/support/modstestpeer.h"

#include <QtTest>

namespace {
// Mods needs a catalog URL to be constructed. The tests feed it manifests and archives made
// locally, so the value plays no part in the results.
const QUrl kCatalog(QStringLiteral("http://127.0.0.1:9/mods/api/catalog"));
const QString kSlug = QStringLiteral("my-mod");
// Well formed as a SHA-256 in hex (64 digits) but not the digest of any fixture here. That is
// enough for manifest checks, which look only at the form; archives that must pass verification
// need fileEntryFor() instead.
const QString kHash(64, QLatin1Char('a'));
const QByteArray kGood = "good bytes";
// Marker that travels in the "archive" column like ordinary content. writeArchive() recognises it
// and creates no file, which keeps "no archive file" apart from "empty file", whose content is
// zero bytes long.
const char *const kMissingArchive = "<no archive file>";

QString sha(const QByteArray &bytes)
{
    return QString::fromLatin1(Digest::hexOf(Digest::Sha256, bytes));
}

// The size is a QJsonValue rather than a number so that rows can pass wrong types, such as the
// string "5". With the defaults an entry is valid in size and hash, which leaves the path as the
// only thing under test.
QJsonObject fileEntry(const QString &path, const QJsonValue &size = 1, const QString &hash = kHash)
{
    return QJsonObject {{"path", path}, {"hash", hash}, {"size", size}};
}

// Entry whose size and hash really match the bytes, for tests where the archive content gets
// verified.
QJsonObject fileEntryFor(const QString &path, const QByteArray &bytes)
{
    return fileEntry(path, double(bytes.size()), sha(bytes));
}

// The slug is a parameter so that a row can supply one that differs from the slug being validated.
QJsonObject manifestOf(const QJsonArray &files, const QString &slug = kSlug)
{
    return QJsonObject {{"mod_slug", slug}, {"requires_new_game", false}, {"files", files}};
}

// Files of the given sizes under Program/, named f0, f1, ...
QJsonObject manifestOfSizes(const QList<double> &sizes)
{
    // The index in the name tells a limit row which entry was refused: f7 is the eighth size in
    // the list.
    QJsonArray files;
    for (int i = 0; i < sizes.size(); ++i)
        files.append(fileEntry(QStringLiteral("Program/f%1.bin").arg(i), sizes.at(i)));
    return manifestOf(files);
}

// Returns the path the archive has, or would have for kMissingArchive. An empty string means that
// writing the fixture itself failed, so callers must check it before blaming the code under test.
QString writeArchive(const TestGameFolder &game, const QByteArray &bytes)
{
    const QString path = game.filePath(QStringLiteral("download.zip"));
    if (bytes == kMissingArchive)
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Relative paths of the files (not folders) below a folder, sorted.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    // Hidden and System make dot files and dangling links show up too, so a leftover of an unusual
    // kind can't slip past a comparison. Links to folders are not followed. A folder that doesn't
    // exist yields an empty list, so callers needn't test for it first.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    // QDirIterator promises no order, while the expected lists are compared element by element.
    files.sort();
    return files;
}
} // namespace

// Each slot with a _data twin runs once per row of that twin. Column names and types in the twin
// must match the QFETCH lines in the test, since they are only checked at run time.
class TestStaging : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void validateManifest_data();
    void validateManifest();
    void recordsFromManifest();
    void stagesExactlyTheManifest();
    void badArchives_data();
    void badArchives();
    void stagingFolderFailures_data();
    void stagingFolderFailures();
    void recordWithoutDigestVerifiesNothing();
};

// Qt Test calls this after each test function and each data row, even a failed one. QVERIFY and
// QCOMPARE return from the test at once, so a reset at the end of a test body would be skipped and
// the hook would refuse file operations in later tests.
void TestStaging::cleanup()
{
    FileOps::setFaultHook({});
}

// Limit rows come in pairs, the largest accepted value and one byte more. A catalog file may have
// 134217728 bytes (128 MiB); seven of those plus 109051904 make 1048576000 bytes (1000 MiB), the
// total limit. Local mods get 512 MiB per file and 2 GiB in total. In "catalog total limit + 1" an
// empty f8 follows f7, yet f7 is named: the entry that crosses the limit is reported, not the last
// one.
void TestStaging::validateManifest_data()
{
    QTest::addColumn<QJsonObject>("manifest");
    // Chooses the set of size limits: false for the catalog's, true for the larger ones of a local
    // mod.
    QTest::addColumn<bool>("local");
    QTest::addColumn<QString>("language");
    // Sizes are cut towards zero before the sign is checked, so 12.9 and -0.5 are accepted while
    // -1 is not. 1e300 and 2^63 don't fit a qint64 and must be refused rather than converted.
    QTest::addColumn<QString>("message"); // empty: accepted

    // The argument is the path as the manifest spells it. An entry that is not an object has no
    // path, so its message ends after the colon.
    const QString invalid = QStringLiteral("Недопустимый файл в манифесте: %1");
    const QString mismatch = QStringLiteral("Манифест не соответствует выбранному моду");
    // Builds the array explicitly, so the entry becomes the single element of the files list.
    const auto one = [](const QJsonObject &entry) { return manifestOf(QJsonArray {entry}); };
    // newRow() returns a reference, which a lambda's deduced return type would drop, asking for a
    // copy of the row. Returning the address and dereferencing it at the call keeps the row that
    // Qt Test owns.
    const auto row = [](const char *name) { return &QTest::newRow(name); };

    *row("accepted") << one(fileEntry("Program/a.txt")) << false << "ru"
                     << "";
    *row("slug differs in case") << manifestOf({fileEntry("Program/a.txt")}, "My-Mod") << false << "ru"
                                 << mismatch;
    *row("slug missing") << QJsonObject {{"files", QJsonArray {fileEntry("a")}}} << false << "ru" << mismatch;
    *row("files not an array") << QJsonObject {{"mod_slug", kSlug}, {"files", QJsonObject {}}} << false
                               << "ru" << mismatch;
    *row("files empty") << manifestOf({}) << false << "ru"
                        << "Архив мода пуст";
    *row("entry not an object") << manifestOf({5}) << false << "ru" << invalid.arg("");

    // Size and hash are valid in all of these, so the path alone causes the refusal. The list
    // covers leaving the game folder, absolute and drive paths, backslashes, empty or dot
    // components, the launcher's own .zel-mods folder in either case, and names Windows reserves
    // or alters: CON, aux with an extension, a trailing dot or space.
    for (const char *path : {"../a", "/a", "Program/../a", "./a", "Program\\a.txt", "C:a", "Program//a",
                             ".zel-mods/state.json", ".ZEL-Mods/x", "Program/CON", "Program/aux.txt",
                             "Program/a.", "Program/a ", "Program/a?b", "Program/\ta", "Program/."})
        *row(qPrintable(QStringLiteral("unsafe path %1").arg(path)))
            << one(fileEntry(path)) << false << "ru" << invalid.arg(path);
    // Control characters beyond the path check's own range.
    *row("control character U+007F") << one(fileEntry("Program/a\u007fb")) << false << "ru"
                                     << invalid.arg(QString::fromUtf8("Program/a\u007fb"));
    *row("control character U+0085") << one(fileEntry("Program/a\u0085b")) << false << "ru"
                                     << invalid.arg(QString::fromUtf8("Program/a\u0085b"));
    *row("target is a folder") << one(fileEntry("Program/folder")) << false << "ru"
                               << "Путь мода занят ссылкой или папкой: Program/folder";
    *row("path below a file") << one(fileEntry("engine.exe/x")) << false << "ru"
                              << "Путь мода занят ссылкой или папкой: engine.exe/x";

    *row("upper-case hash") << one(fileEntry("Program/a", 1, kHash.toUpper())) << false << "ru"
                            << "";
    *row("63 hex digits") << one(fileEntry("Program/a", 1, kHash.left(63))) << false << "ru"
                          << invalid.arg("Program/a");
    *row("65 hex digits") << one(fileEntry("Program/a", 1, kHash + 'a')) << false << "ru"
                          << invalid.arg("Program/a");
    *row("not hex") << one(fileEntry("Program/a", 1, kHash.left(63) + 'g')) << false << "ru"
                    << invalid.arg("Program/a");
    *row("hash missing") << one(QJsonObject {{"path", "Program/a"}, {"size", 1}}) << false << "ru"
                         << invalid.arg("Program/a");

    *row("size 12.9") << one(fileEntry("Program/a", 12.9)) << false << "ru"
                      << "";
    *row("size -0.5") << one(fileEntry("Program/a", -0.5)) << false << "ru"
                      << "";
    *row("size -1") << one(fileEntry("Program/a", -1)) << false << "ru" << invalid.arg("Program/a");
    *row("size missing") << one(QJsonObject {{"path", "Program/a"}, {"hash", kHash}}) << false << "ru"
                         << invalid.arg("Program/a");
    *row("size as string") << one(fileEntry("Program/a", "5")) << false << "ru" << invalid.arg("Program/a");
    *row("size 1e300") << one(fileEntry("Program/a", 1e300)) << false << "ru" << invalid.arg("Program/a");
    *row("size -1e300") << one(fileEntry("Program/a", -1e300)) << false << "ru" << invalid.arg("Program/a");
    *row("size 2^63") << one(fileEntry("Program/a", 9223372036854775808.0)) << false << "ru"
                      << invalid.arg("Program/a");

    *row("catalog file limit") << manifestOfSizes({134217728}) << false << "ru"
                               << "";
    *row("catalog file limit + 1") << manifestOfSizes({134217729}) << false << "ru"
                                   << invalid.arg("Program/f0.bin");
    *row("catalog total limit") << manifestOfSizes(
        {134217728, 134217728, 134217728, 134217728, 134217728, 134217728, 134217728, 109051904})
                                << false << "ru"
                                << "";
    *row("catalog total limit + 1") << manifestOfSizes(
        {134217728, 134217728, 134217728, 134217728, 134217728, 134217728, 134217728, 109051905, 0})
                                    << false << "ru" << invalid.arg("Program/f7.bin");
    *row("local file limit") << manifestOfSizes({536870912}) << true << "ru"
                             << "";
    *row("local file limit + 1") << manifestOfSizes({536870913}) << true << "ru"
                                 << invalid.arg("Program/f0.bin");
    *row("local total limit") << manifestOfSizes({536870912, 536870912, 536870912, 536870912}) << true << "ru"
                              << "";
    *row("local total limit + 1") << manifestOfSizes({536870912, 536870912, 536870912, 536870912, 1}) << true
                                  << "ru" << invalid.arg("Program/f4.bin");

    *row("duplicate in other case") << manifestOf({fileEntry("Program/a.txt"), fileEntry("program/A.TXT")})
                                    << false << "ru"
                                    << "Повтор файла в манифесте: program/A.TXT";
    *row("file and folder") << manifestOf({fileEntry("Program/x"), fileEntry("Program/x/y.txt")}) << false
                            << "ru"
                            << "Файл и папка пересекаются: Program/x/y.txt";
    *row("folder and file, other case")
        << manifestOf({fileEntry("program/X/y.txt"), fileEntry("Program/z"), fileEntry("Program/x")}) << false
        << "ru"
        << "Файл и папка пересекаются: program/X/y.txt";

    *row("inside another mod's file") << one(fileEntry("resource/models/ship.gm")) << false << "ru"
                                      << "Файл RESOURCE/models уже занят модом Другой мод";
    *row("inside another mod's file, English") << one(fileEntry("resource/models/ship.gm")) << false << "en"
                                               << "File RESOURCE/models is already used by mod Other mod";
    *row("around another mod's file") << one(fileEntry("program/Deep")) << false << "ru"
                                      << "Файл Program/deep/file.txt уже занят модом Другой мод";
    *row("same file as another mod") << one(fileEntry("program/SHARED.txt")) << false << "ru"
                                     << "";
    *row("own installed files do not count") << one(fileEntry("Program/self/inner.txt")) << false << "ru"
                                             << "";
}

// Runs one manifest against a game folder with a known set of installed mods, then checks verdict,
// message and the absence of side effects. An empty message in the row stands for acceptance.
void TestStaging::validateManifest()
{
    QFETCH(QJsonObject, manifest);
    QFETCH(bool, local);
    QFETCH(QString, language);
    QFETCH(QString, message);

    TestGameFolder game;
    // Makes the "target is a folder" row fail: a mod file can't replace an existing folder. The
    // "path below a file" row relies in the same way on engine.exe, which TestGameFolder has to
    // provide as a file.
    QVERIFY(game.makeDir(QStringLiteral("Program/folder")));
    // Must be written before Mods is constructed, so that the state it loads has these owners. The
    // other mod's paths collide with the rows in three ways: RESOURCE/models is a file where a row
    // needs a folder, Program/deep/file.txt lies below a path a row wants as a file, and
    // Program/shared.txt is the same file in other case, which is allowed. Program/self belongs to
    // my-mod itself, so a new version may turn that file into a folder.
    QVERIFY(game.writeFile(QStringLiteral(".zel-mods/state.json"), R"({"format": 1, "mods": {
        "other": {"name_ru": "Другой мод", "name_en": "Other mod", "files": [
            {"path": "RESOURCE/models", "hash": "", "size": 1},
            {"path": "Program/shared.txt", "hash": "", "size": 1},
            {"path": "Program/deep/file.txt", "hash": "", "size": 1}]},
        "my-mod": {"files": [{"path": "Program/self", "hash": "", "size": 1}]}}})"));
    Mods mods(kCatalog, game.path());
    // A rejected state would make the ownership rows fail for the wrong reason, so the fixture is
    // checked first.
    QVERIFY2(mods.isStateValid(), qPrintable(mods.stateError()));
    mods.setLanguage(language);
    // Taken once Mods is loaded and its language set, so a difference later can come only from
    // validation. Everything is asked for because the state folder must stay unchanged too.
    const auto before = game.snapshot(TestGameFolder::Everything);

    QList<Mods::FileRecord> files;
    // A marker instead of an empty string shows that a successful call leaves the caller's error
    // text alone. An empty start value couldn't tell "not written" from "cleared".
    QString error = QStringLiteral("untouched");
    const bool accepted = ModsTestPeer::validateManifest(mods, kSlug, manifest, &files, &error, local);
    QCOMPARE(error, message.isEmpty() ? QStringLiteral("untouched") : message);
    QCOMPARE(accepted, message.isEmpty());
    if (accepted)
        QCOMPARE(files.size(), manifest.value(QLatin1String("files")).toArray().size());
    // Both output pointers are optional. Without them the verdict must be the same, and a refusal
    // must not write through a null pointer.
    QCOMPARE(ModsTestPeer::validateManifest(mods, kSlug, manifest, nullptr, nullptr, local), accepted);
    const auto after = game.snapshot(TestGameFolder::Everything);
    QVERIFY2(before == after, qPrintable(describeSnapshotDifference(before, after)));
}

// Covers what the accepted manifest becomes: records in manifest order, hashes in lower case,
// sizes cut to whole bytes.
void TestStaging::recordsFromManifest()
{
    TestGameFolder game;
    Mods mods(kCatalog, game.path());
    const QJsonObject manifest =
        manifestOf({fileEntry("RESOURCE/b.txt", 12.9, kHash.toUpper()),
                    fileEntry("Program/A.txt", -0.5, QString(64, 'b')),
                    fileEntry("Program/c", 7, QStringLiteral("0123456789abcdef").repeated(4))});
    // Validation appends to the caller's list and doesn't clear it. The record placed here has to
    // survive at index 0, and the manifest's entries start at index 1.
    Mods::FileRecord existing;
    existing.path = QStringLiteral("kept");
    QList<Mods::FileRecord> files {existing};
    QVERIFY(ModsTestPeer::validateManifest(mods, kSlug, manifest, &files));

    QCOMPARE(files.size(), 4);
    QCOMPARE(files[0].path, QStringLiteral("kept"));
    const QStringList paths {files[1].path, files[2].path, files[3].path};
    QCOMPARE(paths, (QStringList {"RESOURCE/b.txt", "Program/A.txt", "Program/c"}));
    // The manifest had this hash in upper case. Storing it in lower case matters to any later
    // comparison with a digest as plain text.
    QCOMPARE(files[1].hash, kHash);
    QCOMPARE(files[1].size, qint64(12));
    QCOMPARE(files[2].size, qint64(0));
    QCOMPARE(files[3].hash, QStringLiteral("0123456789abcdef").repeated(4));
    QCOMPARE(files[3].size, qint64(7));
    // These fields describe what an installation replaced or created. A manifest can't know that,
    // so they must be unset in new records.
    for (int i = 1; i < files.size(); ++i) {
        QVERIFY(!files[i].original);
        QVERIFY(files[i].original_hash.isEmpty());
        QVERIFY(files[i].created_dirs.isEmpty());
    }
}

// Stages a valid archive and compares the whole resulting tree, so a file too many is caught as
// surely as one missing or changed.
void TestStaging::stagesExactlyTheManifest()
{
    TestGameFolder game;
    Mods mods(kCatalog, game.path());
    // Leftover of an earlier attempt. It is absent from the expected tree, so staging has to empty
    // the mod's folder before it unpacks.
    QVERIFY(game.writeFile(QStringLiteral(".zel-mods/staging/") + ModsTestPeer::modStorageName(mods, kSlug)
                               + "/old/stale.txt",
                           "old"));

    // 2621440 bytes, large enough to need several reads with buffers of ordinary size. The pattern
    // repeats every 251 bytes, a prime, so blocks swapped or repeated at power-of-two offsets
    // would change the content.
    QByteArray large(5 * 1024 * 1024 / 2, Qt::Uninitialized);
    for (int i = 0; i < large.size(); ++i)
        large[i] = char(i % 251);
    const QByteArray script = "void main() {}\n";
    const QByteArray ini = "[a]\r\nb=1\r\n";
    const QString model = QString::fromUtf8("RESOURCE/models/мод.gm");
    const QString archive = game.filePath(QStringLiteral("download.zip"));
    // Holds more than the manifest lists: the Extras folder and the empty readme-empty file.
    // Neither may cause an error nor appear in the result, whereas an unlisted file with content
    // is refused (see "extra file" in badArchives_data()). The rest varies storage: stored and
    // default method, a UTF-8 name, an empty file and an entry marked as made on DOS.
    QVERIFY(ZipFixture()
                .add(ZipFixture::folder("Program/"))
                .add(ZipFixture::folder("Extras/"))
                .addFile("Program/scripts/main.c", script)
                .add(ZipFixture::file(model.toUtf8(), large).withMethod(ZipFixture::Stored).withUtf8Flag())
                .add(ZipFixture::file("Program/empty.txt", "").withMethod(ZipFixture::Stored))
                .addFile("Program/readme-empty", "")
                .add(ZipFixture::file("RESOURCE/ini/a.ini", ini).madeOnDos())
                .write(archive));
    // Deliberately in another order than the archive, since files are matched by path and not by
    // position.
    const QJsonObject manifest =
        manifestOf({fileEntryFor("RESOURCE/ini/a.ini", ini), fileEntryFor(model, large),
                    fileEntryFor("Program/empty.txt", ""), fileEntryFor("Program/scripts/main.c", script)});
    QList<Mods::FileRecord> files;
    QString error;
    QVERIFY2(ModsTestPeer::validateManifest(mods, kSlug, manifest, &files, &error), qPrintable(error));
    // The default snapshot must leave the staging area out, because the same comparison after a
    // successful staging has to come out equal. It therefore shows whether anything in the game
    // proper was touched.
    const auto gameBefore = game.snapshot();

    error = QStringLiteral("untouched");
    QVERIFY2(ModsTestPeer::stageArchive(mods, archive, kSlug, files, &error), qPrintable(error));
    QCOMPARE(error, QStringLiteral("untouched"));

    const QString staging = ModsTestPeer::stagingPath(mods, kSlug);
    QCOMPARE(staging,
             game.filePath(QStringLiteral(".zel-mods/staging/") + ModsTestPeer::modStorageName(mods, kSlug)));
    // Folders appear as "<dir>" in the snapshot format. Only parents of manifest files are listed,
    // so a folder made merely because the archive has an entry for it would show up as a
    // difference.
    QMap<QString, QByteArray> expected;
    expected.insert(QStringLiteral("Program"), "<dir>");
    expected.insert(QStringLiteral("Program/scripts"), "<dir>");
    expected.insert(QStringLiteral("Program/scripts/main.c"), script);
    expected.insert(QStringLiteral("Program/empty.txt"), "");
    expected.insert(QStringLiteral("RESOURCE"), "<dir>");
    expected.insert(QStringLiteral("RESOURCE/models"), "<dir>");
    expected.insert(model, large);
    expected.insert(QStringLiteral("RESOURCE/ini"), "<dir>");
    expected.insert(QStringLiteral("RESOURCE/ini/a.ini"), ini);
    const auto staged =
        game.snapshotOf(QStringLiteral(".zel-mods/staging/") + ModsTestPeer::modStorageName(mods, kSlug));
    QVERIFY2(staged == expected, qPrintable(describeSnapshotDifference(expected, staged)));
    QCOMPARE(game.snapshot(), gameBefore);
}

// Each row pairs an archive with a manifest that validation accepts, so the refusal has to come
// from staging. Where possible the manifest agrees with the bad entry in all but one respect,
// which pins down the check that must catch it.
void TestStaging::badArchives_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QJsonArray>("manifest");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("staged"); // files that stay for the caller to remove

    const QString invalidEntry = QStringLiteral("Недопустимая запись в архиве: %1");
    const QString mismatch = QStringLiteral("Архив не совпадает с манифестом: %1");
    const QString verification = QStringLiteral("Ошибка проверки файла архива: %1");
    const QString damaged = QStringLiteral("Повреждён ZIP-архив мода");
    const QString overlap = QStringLiteral("Файл и папка пересекаются: %1");
    const QJsonObject good = fileEntryFor("Program/good.txt", kGood);
    const QStringList goodStaged {"Program/good.txt"};
    // The good file first, then the entry under test.
    const auto after = [](const ZipFixture::Entry &entry) {
        return ZipFixture().addFile("Program/good.txt", kGood).add(entry).toBytes();
    };

    // None of these names is in the manifest, yet the message is the one for an invalid entry and
    // not for a mismatch. The name must therefore be judged before it is looked up.
    for (const char *name :
         {"../x", "/x", "./x", "C:x", "Program\\evil.txt", ".zel-mods/state.json", ".ZEL-MODS/x",
          "Program/CON", "Program/aux.txt", "Program/LPT1.ini", "Program/nul", "Program/a.", "Program//x"})
        QTest::addRow("entry %s", name) << after(ZipFixture::file(name, "evil")) << QJsonArray {good}
                                        << invalidEntry.arg(name) << goodStaged;
    // The manifest lists the link with the right size and hash of its target text, so only the
    // check of the entry type can refuse it.
    QTest::newRow("symbolic link") << after(ZipFixture::symlink("Program/link", "../../../etc/passwd"))
                                   << QJsonArray {good, fileEntryFor("Program/link", "../../../etc/passwd")}
                                   << invalidEntry.arg("Program/link") << goodStaged;
    // Octal 020644 is the Unix mode of a character device. The entry is empty and unlisted, which
    // for a regular file would mean skipping it, so the type has to be checked before that.
    QTest::newRow("device entry") << after(ZipFixture::file("Program/dev", "").withMode(020644))
                                  << QJsonArray {good} << invalidEntry.arg("Program/dev") << goodStaged;

    const QByteArray a = "a bytes";
    // On a file system that ignores case the second entry would overwrite the first. It counts as
    // a mismatch, and a.txt, verified before it, stays.
    QTest::newRow("duplicate in other case")
        << ZipFixture()
               .addFile("Program/good.txt", kGood)
               .addFile("Program/a.txt", a)
               .addFile("Program/A.txt", a)
               .toBytes()
        << QJsonArray {good, fileEntryFor("Program/a.txt", a)} << mismatch.arg("Program/A.txt")
        << QStringList {"Program/a.txt", "Program/good.txt"};
    // A manifest entry can be used up only once. The repeated entry is refused although its bytes
    // are right, and the first copy is left as it was.
    QTest::newRow("same file twice") << after(ZipFixture::file("Program/good.txt", kGood))
                                     << QJsonArray {good} << mismatch.arg("Program/good.txt") << goodStaged;
    QTest::newRow("other case than the manifest")
        << after(ZipFixture::file("Program/A.txt", a)) << QJsonArray {good, fileEntryFor("Program/a.txt", a)}
        << mismatch.arg("Program/A.txt") << goodStaged;
    QTest::newRow("extra file") << after(ZipFixture::file("Program/extra.txt", "x")) << QJsonArray {good}
                                << mismatch.arg("Program/extra.txt") << goodStaged;
    // The content has 11 bytes and the manifest says 5, with a hash that fits the content. The
    // mismatch message shows that the sizes are compared before the content is verified.
    QTest::newRow("size differs") << after(ZipFixture::file("Program/s.txt", "eleven byte"))
                                  << QJsonArray {good, fileEntry("Program/s.txt", 5, sha("eleven byte"))}
                                  << mismatch.arg("Program/s.txt") << goodStaged;
    // Can only be noticed after the last entry, when a record is still without its file. The
    // message names no path.
    QTest::newRow("file missing") << after(ZipFixture::folder("Program/sub/"))
                                  << QJsonArray {good, fileEntryFor("Program/missing.txt", "m")}
                                  << "Архив содержит не все файлы мода" << goodStaged;

    const QByteArray zeros(1024 * 1024, '\0');
    // Declared size, manifest size and hash all fit the first 10 zero bytes, so the comparison
    // before unpacking passes. Only counting the output while inflating reveals the rest, and
    // badArchives() checks that memory stays bounded meanwhile.
    QTest::newRow("bomb: 10 bytes declared, 50 MiB inside")
        << after(ZipFixture::file("Program/bomb.bin", zeros).repeated(50).withDeclaredSize(10))
        << QJsonArray {good, fileEntryFor("Program/bomb.bin", zeros.left(10))}
        << verification.arg("Program/bomb.bin") << goodStaged;
    // Manifest and declared size agree on 100, and the hash is that of the 5 bytes really present.
    // A matching hash must not excuse the missing length.
    QTest::newRow("shorter than declared")
        << after(ZipFixture::file("Program/short.txt", "short").withDeclaredSize(100))
        << QJsonArray {good, fileEntry("Program/short.txt", 100, sha("short"))}
        << verification.arg("Program/short.txt") << goodStaged;
    // Size and hash match the manifest, so the archive's own checksum has to be checked as well.
    QTest::newRow("CRC error") << after(ZipFixture::file("Program/crc.txt", "crc bytes").withBadCrc())
                               << QJsonArray {good, fileEntryFor("Program/crc.txt", "crc bytes")}
                               << verification.arg("Program/crc.txt") << goodStaged;
    QTest::newRow("inflate error") << after(ZipFixture::file("Program/z.txt", "zzzzzzzz").withBrokenStream())
                                   << QJsonArray {good, fileEntryFor("Program/z.txt", "zzzzzzzz")}
                                   << verification.arg("Program/z.txt") << goodStaged;
    // Named for what they are, not taken for damage: 7-Zip's methods and a password.
    QTest::newRow("LZMA") << after(ZipFixture::file("Program/l.txt", "lzma").withRawMethod(14))
                          << QJsonArray {good, fileEntryFor("Program/l.txt", "lzma")}
                          << QStringLiteral("Файл Program/l.txt упакован методом LZMA, который лаунчер не "
                                            "распаковывает. Упакуйте мод заново методом Deflate, обычным для "
                                            "ZIP-архивов (в 7-Zip: формат архива ZIP, метод Deflate).")
                          << goodStaged;
    QTest::newRow("password") << after(ZipFixture::file("Program/p.txt", "secret").withEncryptedFlag())
                              << QJsonArray {good, fileEntryFor("Program/p.txt", "secret")}
                              << QStringLiteral("Архив защищён паролем (Program/p.txt). Лаунчер не открывает "
                                                "защищённые архивы: упакуйте мод заново без пароля.")
                              << goodStaged;
    // Both texts have 4 bytes, so the size comparison passes and the digest decides.
    QTest::newRow("hash differs") << after(ZipFixture::file("Program/h.txt", "real"))
                                  << QJsonArray {good, fileEntry("Program/h.txt", 4, sha("fake"))}
                                  << verification.arg("Program/h.txt") << goodStaged;

    QTest::newRow("folder entry for a manifest file")
        << after(ZipFixture::folder("Program/dir/")) << QJsonArray {good, fileEntryFor("Program/dir", "d")}
        << overlap.arg("Program/dir") << goodStaged;
    // X/y is empty and unlisted, so on its own it would be skipped, but it needs a folder where
    // Program/x is a file once case is ignored. Program/x must not stay staged, even though the
    // clashing entry comes after it in the archive.
    QTest::newRow("file where entries need a folder")
        << ZipFixture()
               .addFile("Program/good.txt", kGood)
               .addFile("Program/x", "x")
               .addFile("Program/X/y", "")
               .toBytes()
        << QJsonArray {good, fileEntryFor("Program/x", "x")} << overlap.arg("Program/x") << goodStaged;

    // A ZIP ends with the record that locates its directory, at least 22 bytes long. Cutting 10
    // bytes breaks that record, so the archive is refused before any entry is read and nothing is
    // staged.
    const QByteArray whole = ZipFixture().addFile("Program/good.txt", kGood).toBytes();
    QTest::newRow("truncated") << whole.left(whole.size() - 10) << QJsonArray {good} << damaged
                               << QStringList();
    QTest::newRow("not a ZIP") << QByteArray("PK but no archive\n") << QJsonArray {good} << damaged
                               << QStringList();
    QTest::newRow("empty file") << QByteArray("") << QJsonArray {good} << damaged << QStringList();
    QTest::newRow("no archive file") << QByteArray(kMissingArchive) << QJsonArray {good} << damaged
                                     << QStringList();
}

// Expects a refusal and checks four things: the message, what is left in staging, an unchanged
// game folder and limited memory use.
void TestStaging::badArchives()
{
    QFETCH(QByteArray, archive);
    QFETCH(QJsonArray, manifest);
    QFETCH(QString, message);
    QFETCH(QStringList, staged);

    TestGameFolder game;
    Mods mods(kCatalog, game.path());
    // The archive lies inside the game folder, so it has to be written before the snapshot is
    // taken.
    const QString archivePath = writeArchive(game, archive);
    QVERIFY(!archivePath.isEmpty());
    QList<Mods::FileRecord> files;
    QString error;
    QVERIFY2(ModsTestPeer::validateManifest(mods, kSlug, manifestOf(manifest), &files, &error),
             qPrintable(error));
    const auto gameBefore = game.snapshot();

    // The peak is a high-water mark for the whole process. Without the reset, memory used by
    // earlier rows could hide or fake growth here.
    QVERIFY(ProcessMemory::resetPeak());
    const qint64 residentBefore = ProcessMemory::residentKiB();
    QVERIFY(!ModsTestPeer::stageArchive(mods, archivePath, kSlug, files, &error));
    const qint64 peakGrowth = ProcessMemory::peakResidentKiB() - residentBefore;

    QCOMPARE(error, message);
    // Nothing of the refused entry stays; files verified before it wait for the caller.
    QCOMPARE(filesBelow(ModsTestPeer::stagingPath(mods, kSlug)), staged);
    // The "staged" lists name only good.txt and a.txt, so two possible contents are enough. A row
    // that leaves another file staged needs its content added here.
    for (const QString &file : staged)
        QCOMPARE(game.readFile(QStringLiteral(".zel-mods/staging/")
                               + ModsTestPeer::modStorageName(mods, kSlug) + '/' + file),
                 file == QLatin1String("Program/good.txt") ? kGood : QByteArray("a bytes"));
    QCOMPARE(game.snapshot(), gameBefore);
    // In KiB, so the limit is 16 MiB. Unpacking the 50 MiB entry into memory would exceed it
    // clearly, while ordinary buffers fit.
    QVERIFY2(peakGrowth < 16 * 1024, qPrintable(QStringLiteral("peak grew by %1 KiB").arg(peakGrowth)));
}

// The setup strings are keys that stagingFolderFailures() compares. A key it doesn't know falls
// into its last branch and is treated like "no file mkpath", so a new row needs a branch of its
// own.
void TestStaging::stagingFolderFailures_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");

    QTest::newRow("staging is a link") << "staging link"
                                       << "Временная папка мода является ссылкой";
    QTest::newRow("mod's staging folder is a link") << "mod link"
                                                    << "Временная папка мода является ссылкой";
    QTest::newRow("old staging cannot be removed") << "no rmtree"
                                                   << "Не удалось очистить временную папку мода";
    QTest::newRow("staging cannot be created") << "no staging mkpath"
                                               << "Не удалось создать временную папку мода";
    QTest::newRow("file folder cannot be created") << "no file mkpath"
                                                   << "Ошибка проверки файла архива: Program/good.txt";
    QTest::newRow("file cannot be written") << "no write"
                                            << "Ошибка проверки файла архива: Program/good.txt";
}

// The archive and manifest are valid here; only the surroundings fail. Links must not be followed,
// and a failed file operation must end in its own message without a staged file.
void TestStaging::stagingFolderFailures()
{
    QFETCH(QString, setup);
    QFETCH(QString, message);

    TestGameFolder game;
    Mods mods(kCatalog, game.path());
    const QString staging = ModsTestPeer::stagingPath(mods, kSlug);
    const QString archive = game.filePath(QStringLiteral("download.zip"));
    QVERIFY(ZipFixture().addFile("Program/good.txt", kGood).write(archive));
    QList<Mods::FileRecord> files;
    QVERIFY(ModsTestPeer::validateManifest(mods, kSlug, manifestOf({fileEntryFor("Program/good.txt", kGood)}),
                                           &files));
    // Target of the links. If staging cleared or filled the folder behind a link, this file would
    // vanish or the snapshot would change.
    QVERIFY(game.writeFile(QStringLiteral("elsewhere/keep.txt"), "keep"));
    const QString elsewhere = game.filePath(QStringLiteral("elsewhere"));

    if (setup == QLatin1String("staging link")) {
        QVERIFY(QFile::link(elsewhere, ModsTestPeer::statePath(mods, QStringLiteral("staging"))));
    } else if (setup == QLatin1String("mod link")) {
        // QFile::link() doesn't create missing parent folders, so the staging folder has to exist
        // before the mod's link is put into it.
        QVERIFY(QDir().mkpath(ModsTestPeer::statePath(mods, QStringLiteral("staging"))));
        QVERIFY(QFile::link(elsewhere, staging));
    } else if (setup == QLatin1String("no rmtree")) {
        // There must be something to remove, and it has to be written before the hook is set.
        QVERIFY(game.writeFile(QStringLiteral(".zel-mods/staging/")
                                   + ModsTestPeer::modStorageName(mods, kSlug) + "/old.txt",
                               "old"));
        // The hook is asked before an operation: true lets it go ahead, false makes it fail.
        FileOps::setFaultHook([](FileOps::Op op, const QString &) { return op != FileOps::Op::RemoveTree; });
    } else {
        // Used only by the two mkpath setups. "no write" refuses every write, whatever its path.
        const QString refused = setup == QLatin1String("no staging mkpath") ? staging : staging + "/Program";
        const FileOps::Op op =
            setup == QLatin1String("no write") ? FileOps::Op::Write : FileOps::Op::MakePath;
        // Captures by copy, because the hook is called after this block's variables are gone.
        // Example for "no file mkpath": MakePath on the staging folder passes since the path
        // differs, MakePath on its Program folder is refused, and other operations pass.
        FileOps::setFaultHook([=](FileOps::Op asked, const QString &path) {
            return asked != op || (op == FileOps::Op::MakePath && path != refused);
        });
    }
    const auto before = game.snapshot();

    QString error;
    QVERIFY(!ModsTestPeer::stageArchive(mods, archive, kSlug, files, &error));
    QCOMPARE(error, message);
    QCOMPARE(game.snapshot(), before);
    QCOMPARE(game.readFile(QStringLiteral("elsewhere/keep.txt")), QByteArray("keep"));
    // exists() follows links, so in the link setups this also looks inside the elsewhere folder.
    QVERIFY(!QFileInfo::exists(staging + QStringLiteral("/Program/good.txt")));
}

// The record is built by hand because validateManifest() refuses an entry without a hash.
void TestStaging::recordWithoutDigestVerifiesNothing()
{
    TestGameFolder game;
    Mods mods(kCatalog, game.path());
    const QString archive = game.filePath(QStringLiteral("download.zip"));
    QVERIFY(ZipFixture().addFile("Program/good.txt", kGood).write(archive));
    Mods::FileRecord record;
    record.path = QStringLiteral("Program/good.txt");
    // The size is right, so the empty hash is the only flaw. It must count as a failed
    // verification and not as "nothing to compare", and the unpacked file must not remain.
    record.size = kGood.size();

    QString error;
    QVERIFY(!ModsTestPeer::stageArchive(mods, archive, kSlug, {record}, &error));
    QCOMPARE(error, QStringLiteral("Ошибка проверки файла архива: Program/good.txt"));
    QVERIFY(filesBelow(ModsTestPeer::stagingPath(mods, kSlug)).isEmpty());
}

// Runs with a QCoreApplication, so no display is needed. The moc file has to be included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStaging)
#include "tst_staging.moc"
