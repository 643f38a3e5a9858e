/*
 * Applies patch archives to throwaway game folders through the updater's test peer and checks what
 * is left on disk, in the log and in message boxes. Patching is the common fixture: it writes the
 * archive, runs one application and hands back the report, while the tests compare snapshots of
 * the folder taken before and after. The later tests fail or kill the application at a chosen file
 * operation, numbered from an uninterrupted run first, and then check the undo, the recovery at
 * start or the next application. Test rows share no state, since each builds its own Patching.
 */
#include "updater/updater.h"

#include "core/fileops.h"
#include "tests/support/fakeupdateservice.h"
#include "tests/support/faultinjector.h"
#include "tests/support/gamefolder.h"
#include "tests/support/reportrecorder.h"
#include "tests/support/updatertestpeer.h"
#include "tests/support/zipfixture.h"
#include "updater/startuprecovery.h"

#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <memory>

using Peer = UpdaterTestPeer;
using Headers = QMap<QByteArray, QByteArray>;
using Files = QMap<QString, QByteArray>;
using Alert = UpdaterOutput::Alert;

// QTest keeps column values in QVariant, which needs these declarations. The Files alias also
// keeps the comma of the QMap type out of the macro's argument list.
Q_DECLARE_METATYPE(ZipFixture)
Q_DECLARE_METATYPE(Files)

namespace {
// Relative to the game folder, like the three names below it. The crash child receives this same
// relative path and is given the game folder separately.
const QString kArchive = QStringLiteral(".zel-mods/downloads/fix_update_0_20260101_120000.zip");
const QString kTemp = QStringLiteral("tmp_fix");
const QString kBackup = QStringLiteral("backup_prev_path");
const QString kJournal = QStringLiteral("patch_journal.json");
// First line of the change log. reportLines() cuts the log here, so everything above it counts as
// the application's report.
const QString kHeading = QStringLiteral("zelmora.ru");
const QString kUpdateError = QStringLiteral("Ошибка обновления");
const QString kEmpty = QStringLiteral("Скачанный файл пуст");
const QString kIntegrity = QStringLiteral("Ошибка целостности скачанного файла. Перезапустите программу");
const QString kCannotClear = QStringLiteral("Не удалось очистить временную папку обновления");
const QString kCannotUnpack = QStringLiteral("Не удалось распаковать файлы обновления");
// This text and the three after it that end in a colon are prefixes: the application adds the
// path, so tests either append the path or search the report for the prefix alone.
const QString kCopyError = QStringLiteral("Ошибка копирования файла: ");
const QString kBackupError = QStringLiteral("Ошибка создания резервной копии: ");
const QString kTaken = QStringLiteral("Путь занят ссылкой или папкой: ");
const QString kAmbiguous = QStringLiteral("Неоднозначный регистр пути: ");
const QString kJournalNotWritten = QStringLiteral("Не удалось записать журнал обновления игры");
const QString kJournalNotRemoved = QStringLiteral("Не удалось удалить журнал обновления игры");
const QString kStart = QStringLiteral("Обновление загружено успешно");
const QString kBackingUp = QStringLiteral("Создание резервной копии");
const QString kUpdating = QStringLiteral("Обновление...");

// The checksum is computed from the very bytes that get written, so a damaged archive built by a
// test is turned down for its contents and not for a checksum mismatch.
Headers headersFor(const QByteArray &archive)
{
    return {{"X-File-Checksum", FakeUpdateService::md5Hex(archive)}, {"X-File-Name", "update.zip"}};
}

// The mode bits, without the flags of the user running the test.
QFileDevice::Permissions modeOf(const QString &path)
{
    return QFile::permissions(path)
        & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

// Takes a list rather than a map because the order of entries matters: the report names the files
// in archive order, and versionHeaderLast() puts the header first on purpose.
ZipFixture zipOf(const QList<QPair<QByteArray, QByteArray>> &files)
{
    ZipFixture zip;
    for (const auto &file : files)
        zip.addFile(file.first, file.second);
    return zip;
}

// The game's files, without the backup the updater keeps for itself: what "the game folder as
// before" means.
Files gameFiles(const TestGameFolder &game)
{
    // Only the backup folder is left out, so a stray file or an empty folder elsewhere in the
    // snapshot still makes a comparison fail.
    return withoutFolder(game.snapshot(), kBackup);
}

// A game folder, an updater over it showing the game log and the progress, and the report
// the log showed before the change log took its place again.
struct Patching
{
    // The order of these three members is the order of construction: the updater needs the path of
    // a folder that exists, and the recorder needs the updater. Destruction runs the other way
    // round, so the folder goes last.
    TestGameFolder game;
    Updater updater {game.path()};
    ReportRecorder recorder {updater};

    Patching()
    {
        recorder.setShowsLog(Updater::Log::Launcher, false);
        game.makeDir(".zel-mods/downloads");
    }
    // Writes the archive where the driver puts it and applies it.
    bool apply(const ZipFixture &zip) { return apply(zip.toBytes()); }
    // Sends the matching checksum; tests about the checksum itself pass their own headers to the
    // overload below.
    bool apply(const QByteArray &bytes) { return apply(bytes, headersFor(bytes)); }
    bool apply(const QByteArray &bytes, const Headers &headers)
    {
        // Old lines and recorded pages are dropped first, so that a second application in the same
        // fixture reports only its own lines.
        updater.clearLog(Updater::Log::Game);
        recorder.forgetEarlierPages(Updater::Log::Game);
        // A false result can also mean that the archive was never written, which is why tests
        // expecting a failure look at the report or the boxes too.
        if (!game.writeFile(kArchive, bytes))
            return false;
        return Peer::parseFixFiles(updater, game.filePath(kArchive), headers);
    }
    // What the application reported before the change log took the log again.
    QStringList reportLines() const { return recorder.linesBefore(Updater::Log::Game, kHeading); }
    // One string for searches with contains() and for failure messages; exact lines and their
    // order are compared through reportLines().
    QString report() const { return reportLines().join('\n'); }
    // Nothing of the application is left behind.
    bool clean() const { return !game.exists(kTemp) && !game.exists(kArchive); }
};
} // namespace

// Every private slot is run by QTest as a test, except those ending in _data, which supply the
// rows for the slot of the same name.
class TestPatchApply : public QObject
{
    Q_OBJECT

private slots:
    void files_data();
    void files();
    void viewShowsTheLogAgain();
    void twoPatchesInARow();
    void checksum_data();
    void checksum();
    void failures_data();
    void failures();
    void temporaryFolderALink();
    void cancelDuringBackupScan();
    void everyOperationFailing_data();
    void everyOperationFailing();
    void killedBeforeEachOperation();
    void killedOverPlayerEdits();
    void interruptedPatchUndoneBeforeTheNext();
    void linksInTheGame_data();
    void linksInTheGame();
    void fileNameHeaderNamesNoFile();
    void existingLetterCase();
    void versionHeaderLast();
    void modes();
    void innerFolderNamedLikeTheTemporaryOne();
    void backupFolderALink();
};

// Unchanged, changed and new files: the lines, the count, the backup and the game's bytes.
void TestPatchApply::files_data()
{
    // The backup and after columns list files only. Folders in the backup are worked out in
    // files(), and after is laid over before, so a file that a row leaves out of after must stay
    // as it was.
    QTest::addColumn<Files>("before");
    QTest::addColumn<ZipFixture>("patch");
    QTest::addColumn<QStringList>("lines"); // between the backup line and the count line
    QTest::addColumn<int>("count");
    QTest::addColumn<Files>("backup");
    QTest::addColumn<Files>("after");

    // An archive that changes nothing still counts as applied: the count is 0 and nothing goes
    // into the backup.
    QTest::newRow("unchanged") << Files {{"Program/a.txt", "A0"}} << zipOf({{"Program/a.txt", "A0"}})
                               << QStringList {kUpdating, "Не изменился: Program/a.txt"} << 0 << Files()
                               << Files {{"Program/a.txt", "A0"}};
    QTest::newRow("all equal") << Files {{"Program/a.txt", "A0"}, {"RESOURCE/b.txt", "B0"}}
                               << zipOf({{"Program/a.txt", "A0"}, {"RESOURCE/b.txt", "B0"}})
                               << QStringList {kUpdating, "Не изменился: Program/a.txt",
                                               "Не изменился: RESOURCE/b.txt"}
                               << 0 << Files() << Files {{"Program/a.txt", "A0"}, {"RESOURCE/b.txt", "B0"}};
    // The path shows up twice: once before kUpdating, when the old file is backed up, and once
    // after it, when the file is replaced.
    QTest::newRow("changed") << Files {{"Program/a.txt", "A0"}} << zipOf({{"Program/a.txt", "A1"}})
                             << QStringList {"Program/a.txt", kUpdating, "Перезаписан: Program/a.txt"} << 1
                             << Files {{"Program/a.txt", "A0"}} << Files {{"Program/a.txt", "A1"}};
    // There is no old content to save, so no path stands between the backup line and kUpdating,
    // and the backup stays empty.
    QTest::newRow("new") << Files() << zipOf({{"Program/n.txt", "N1"}})
                         << QStringList {kUpdating, "Новый: Program/n.txt"} << 1 << Files()
                         << Files {{"Program/n.txt", "N1"}};
    // The folder entry gets no line of its own and is not counted: one file, count 1.
    QTest::newRow("new in a new folder, with its folder entry")
        << Files() << ZipFixture().add(ZipFixture::folder("Program/new/")).addFile("Program/new/n.txt", "N1")
        << QStringList {kUpdating, "Новый: Program/new/n.txt"} << 1 << Files()
        << Files {{"Program/new/n.txt", "N1"}};
    // Count 2 is the replaced a.txt plus the new n.txt. The unchanged u.txt has a line but is
    // neither counted nor backed up.
    QTest::newRow("all three")
        << Files {{"Program/a.txt", "A0"}, {"Program/u.txt", "U0"}}
        << zipOf({{"Program/u.txt", "U0"}, {"Program/a.txt", "A1"}, {"RESOURCE/x/n.txt", "N1"}})
        << QStringList {"Program/a.txt", kUpdating, "Не изменился: Program/u.txt",
                        "Перезаписан: Program/a.txt", "Новый: RESOURCE/x/n.txt"}
        << 2 << Files {{"Program/a.txt", "A0"}}
        << Files {{"Program/a.txt", "A1"}, {"Program/u.txt", "U0"}, {"RESOURCE/x/n.txt", "N1"}};
    QTest::newRow("backslashes stored")
        << Files {{"Program/a.txt", "A0"}} << zipOf({{"Program\\a.txt", "A1"}})
        << QStringList {"Program/a.txt", kUpdating, "Перезаписан: Program/a.txt"} << 1
        << Files {{"Program/a.txt", "A0"}} << Files {{"Program/a.txt", "A1"}};
}

void TestPatchApply::files()
{
    QFETCH(Files, before);
    QFETCH(ZipFixture, patch);
    QFETCH(QStringList, lines);
    QFETCH(int, count);
    QFETCH(Files, backup);
    QFETCH(Files, after);

    Patching run;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY(run.game.writeFile(it.key(), it.value()));
    const Files untouched = gameFiles(run.game);

    QVERIFY(run.apply(patch));

    // For the row "changed" this gives six lines: kStart, kBackingUp, Program/a.txt, kUpdating,
    // the line for the replaced file and the count line with 1.
    const QStringList expected = QStringList {kStart, kBackingUp} + lines
        + QStringList {QStringLiteral("Обновлено %1 файлов").arg(count)};
    QCOMPARE(run.reportLines(), expected);
    // The snapshot holds an entry "<dir>" for each folder, so the parents of each backed-up file
    // are added here. Program/a.txt yields Program, and the next section() call yields an empty
    // string, which ends the loop.
    QCOMPARE(run.game.snapshotOf(kBackup), [&] {
        Files withFolders;
        for (auto it = backup.cbegin(); it != backup.cend(); ++it) {
            withFolders.insert(it.key(), it.value());
            for (QString folder = it.key().section('/', 0, -2); !folder.isEmpty();
                 folder = folder.section('/', 0, -2))
                withFolders.insert(folder, "<dir>");
        }
        return withFolders;
    }());
    // Folders are dropped on both sides, because the patch may create some that the after column
    // does not list.
    Files expectedGame = filesOnly(untouched);
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        expectedGame.insert(it.key(), it.value());
    QCOMPARE(filesOnly(gameFiles(run.game)), expectedGame);
    QVERIFY(run.clean());
    QCOMPARE(run.recorder.progressFormat(), QStringLiteral("Обновление завершено"));
}

// Once the patch is in, the file lines give way to the change log.
void TestPatchApply::viewShowsTheLogAgain()
{
    Patching run;
    // Gives the updater a game version text, so that there is one to show once the file lines are
    // gone.
    Peer::gameVersionText(run.updater) = QStringLiteral("v1.0.0.5 (d)\n");
    QVERIFY(run.apply(zipOf({{"Program/a.txt", "A1"}})));
    // Program/a.txt was not in the game, so the application did log a "Новый: " line; the next
    // check shows that this line has left the view.
    QCOMPARE(run.recorder.plainText(Updater::Log::Game).split('\n').value(0), kHeading);
    QVERIFY(!run.recorder.plainText(Updater::Log::Game).contains("Новый: "));
    QCOMPARE(Peer::currentRequest(run.updater), 0);
}

// The backup belongs to the last patch alone. After the second one it holds b.txt with B0; the
// first patch's copy of a.txt is gone, and c.txt was new and had nothing to save.
void TestPatchApply::twoPatchesInARow()
{
    Patching run;
    QVERIFY(run.game.writeFile("Program/a.txt", "A0"));
    QVERIFY(run.game.writeFile("Program/b.txt", "B0"));
    QVERIFY(run.apply(zipOf({{"Program/a.txt", "A1"}})));
    QVERIFY(run.apply(zipOf({{"Program/b.txt", "B1"}, {"Program/c.txt", "C1"}})));
    QCOMPARE(run.game.snapshotOf(kBackup), Files({{"Program", "<dir>"}, {"Program/b.txt", "B0"}}));
    QCOMPARE(run.game.readFile("Program/a.txt"), QByteArray("A1"));
    QCOMPARE(run.game.readFile("Program/b.txt"), QByteArray("B1"));
    QCOMPARE(run.game.readFile("Program/c.txt"), QByteArray("C1"));
}

// The checksum is compared trimmed and in lower case, and it must be there.
void TestPatchApply::checksum_data()
{
    // The number picks the case in the switch of checksum(); the two must be changed together.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("applied");
    QTest::newRow("wrong") << 0 << false;
    QTest::newRow("absent") << 1 << false;
    QTest::newRow("empty") << 2 << false;
    QTest::newRow("upper case") << 3 << true;
    QTest::newRow("spaces around") << 4 << true;
    QTest::newRow("header name in lower case") << 5 << true;
}

void TestPatchApply::checksum()
{
    QFETCH(int, kind);
    QFETCH(bool, applied);

    Patching run;
    QVERIFY(run.game.writeFile("Program/a.txt", "A0"));
    const Files before = gameFiles(run.game);
    const QByteArray bytes = zipOf({{"Program/a.txt", "A1"}}).toBytes();
    const QByteArray md5 = FakeUpdateService::md5Hex(bytes);
    Headers headers {{"X-File-Name", "update.zip"}};
    // Kind 1 has no case, so the header stays absent, unlike kind 2, where it is present but
    // empty.
    switch (kind) {
    case 0:
        headers.insert("X-File-Checksum", FakeUpdateService::md5Hex("other"));
        break;
    case 2:
        headers.insert("X-File-Checksum", "");
        break;
    case 3:
        headers.insert("X-File-Checksum", md5.toUpper());
        break;
    case 4:
        headers.insert("X-File-Checksum", " " + md5 + " ");
        break;
    case 5:
        // QMap compares keys with their case, so an exact lookup of X-File-Checksum would not find
        // this one.
        headers.insert("x-file-checksum", md5);
        break;
    }
    QCOMPARE(run.apply(bytes, headers), applied);
    // Holds for both outcomes: a rejected archive is deleted just like an applied one.
    QVERIFY(run.clean());
    if (applied) {
        QCOMPARE(run.recorder.boxes().size(), 0);
        QCOMPARE(run.game.readFile("Program/a.txt"), QByteArray("A1"));
        return;
    }
    // A checksum mismatch is told in one message box. The missing backup folder at the end shows
    // that the refusal comes before any backup is begun.
    QCOMPARE(run.recorder.boxes().size(), 1);
    QCOMPARE(run.recorder.boxes().at(0).kind, Alert::Critical);
    QCOMPARE(run.recorder.boxes().at(0).title, kUpdateError);
    QCOMPARE(run.recorder.boxes().at(0).text, kIntegrity);
    QCOMPARE(gameFiles(run.game), before);
    QVERIFY(!run.game.exists(kBackup));
}

// Each failure leaves the game's files as they were, with nothing of the application left.
void TestPatchApply::failures_data()
{
    QTest::addColumn<Files>("before");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QString>("box"); // empty: none
    QTest::addColumn<QStringList>("lastLines"); // the report's end; empty: no line

    // Used by the row where the archive itself is good and the state of the game folder is what
    // stops the patch.
    const QByteArray changedA = zipOf({{"Program/a.txt", "A1"}}).toBytes();
    // The file standing at kTemp is not the updater's to delete: the patch is refused and the file
    // must still be there afterwards.
    QTest::newRow("tmp_fix a regular file") << Files {{"Program/a.txt", "A0"}, {kTemp, "not a folder"}}
                                            << QStringList() << changedA << QString() << QStringList {kCannotClear};
    // Program/b.txt comes first in the archive and could be replaced without trouble, yet it must
    // still read B0. The report ends with the path that is taken, with no line about an undo after
    // it.
    QTest::newRow("a non-empty folder where a changed file must go")
        << Files {{"Program/a.txt/inner.txt", "I0"}, {"Program/b.txt", "B0"}} << QStringList()
        << zipOf({{"Program/b.txt", "B1"}, {"Program/a.txt", "A1"}}).toBytes() << QString()
        << QStringList {kTaken + "Program/a.txt"};
    // Here the trouble shows only while copying, so the report ends with two lines: the copy error
    // and the notice that the old files are back. The folder Program/new must vanish too, since
    // the snapshots include folders.
    QTest::newRow("a file where a folder of the patch must go, after a changed file")
        << Files {{"Program/a.txt", "A0"}, {"Program/sub", "a file"}} << QStringList()
        << zipOf({{"Program/a.txt", "A1"}, {"Program/new/n.txt", "N1"}, {"Program/sub/b.txt", "B1"}})
               .toBytes()
        << QString()
        << QStringList {kCopyError + "Program/sub/b.txt",
                        QStringLiteral("⚠️ Патч отменён: прежние файлы игры восстановлены")};
    // program/a.TXT equals neither existing name exactly but matches both when case is ignored, so
    // there is no right file to replace. The row needs a file system that tells A.txt from a.txt;
    // otherwise the second write would hit the first file.
    QTest::newRow("a path two existing entries could stand for")
        << Files {{"Program/A.txt", "big"}, {"Program/a.txt", "small"}} << QStringList()
        << zipOf({{"Program/b.txt", "B1"}, {"program/a.TXT", "A1"}}).toBytes() << QString()
        << QStringList {kAmbiguous + "program/a.TXT"};
    // The only row here that expects a message box, and it expects no log line at all.
    QTest::newRow("zero-byte archive")
        << Files {{"Program/a.txt", "A0"}} << QStringList() << QByteArray() << kEmpty << QStringList();
    // The checksum of the whole archive is right, so only the CRC of the entry can reveal the
    // damage while unpacking.
    QTest::newRow("a damaged entry")
        << Files {{"Program/a.txt", "A0"}} << QStringList()
        << ZipFixture().add(ZipFixture::file("Program/a.txt", "A1").withBadCrc()).toBytes() << QString()
        << QStringList {kCannotUnpack};
    // The entry climbs out of the game folder with "..", and the report repeats the name as the
    // archive has it.
    QTest::newRow("a name out of the game folder")
        << Files {{"Program/a.txt", "A0"}} << QStringList() << zipOf({{"../evil.txt", "E"}}).toBytes()
        << QString() << QStringList {"Недопустимый путь в архиве обновления: ../evil.txt"};
    QTest::newRow("no ZIP archive") << Files {{"Program/a.txt", "A0"}} << QStringList()
                                    << QByteArray("not a zip") << QString()
                                    << QStringList {"Архив обновления не содержит файлов"};
}

void TestPatchApply::failures()
{
    QFETCH(Files, before);
    QFETCH(QStringList, folders);
    QFETCH(QByteArray, archive);
    QFETCH(QString, box);
    QFETCH(QStringList, lastLines);

    Patching run;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY(run.game.writeFile(it.key(), it.value()));
    for (const QString &folder : folders)
        QVERIFY(run.game.makeDir(folder));
    // Taken after the row's files are written and before the archive is, so it is the exact state
    // that a failed patch must leave.
    const Files untouched = gameFiles(run.game);
    // True only for the row that puts a regular file at kTemp. There the file must survive; in the
    // other rows no temporary folder may be left.
    const bool temporaryWasThere = run.game.exists(kTemp);

    QVERIFY(!run.apply(archive));

    const Files after = gameFiles(run.game);
    // Prints the differing entries on failure, where a bare comparison of two maps would not tell
    // which file changed.
    QVERIFY2(after == untouched, qPrintable(describeSnapshotDifference(untouched, after)));
    QVERIFY(!run.game.exists(kArchive));
    QCOMPARE(run.game.exists(kTemp), temporaryWasThere);
    QCOMPARE(run.recorder.boxes().size(), box.isEmpty() ? 0 : 1);
    if (!box.isEmpty()) {
        QCOMPARE(run.recorder.boxes().at(0).title, kUpdateError);
        QCOMPARE(run.recorder.boxes().at(0).text, box);
    }
    const QStringList lines = run.reportLines();
    // With an empty report the index is -1, for which value() returns an empty string instead of
    // reading out of range.
    if (lastLines.isEmpty())
        QCOMPARE(lines.value(lines.size() - 1), QString());
    else
        QCOMPARE(lines.mid(lines.size() - lastLines.size()), lastLines);
    // The count line stands for success, so it must not appear in any failed application, not even
    // in one that was undone half-way.
    QVERIFY(!run.report().contains("Обновлено "));
}

// A link in place of the temporary folder is refused, never followed or emptied.
void TestPatchApply::temporaryFolderALink()
{
    OutsideFolder outside;
    QVERIFY(outside.isValid());
    Patching run;
    QVERIFY(run.game.writeFile("Program/a.txt", "A0"));
    QVERIFY(run.game.makeSymlink(outside.path(), kTemp));
    // The whole snapshot, backup folder included: this refusal must not even create a backup.
    const Files before = run.game.snapshot();

    QVERIFY(!run.apply(zipOf({{"Program/a.txt", "A1"}})));

    // The refusal is the only line: kStart has not been written yet when the temporary folder is
    // checked.
    QCOMPARE(run.reportLines(), QStringList {kCannotClear});
    QCOMPARE(run.game.snapshot(), before);
    QVERIFY(outside.untouched());
    QVERIFY(!run.game.exists(kArchive));
}

void TestPatchApply::cancelDuringBackupScan()
{
    Patching run;
    QVERIFY(run.game.writeFile("Program/a.txt", "A0"));
    const Files before = gameFiles(run.game);
    // apply() is a plain synchronous call, so this timer can fire only when the application itself
    // lets events run. The report below ends at kBackingUp, which places the cancellation in the
    // backup step.
    QTimer::singleShot(0, &run.updater, [&run] { run.updater.cancelUpdate(); });

    QVERIFY(!run.apply(zipOf({{"Program/a.txt", "A1"}, {"Program/b.txt", "B1"}})));

    // A cancelled patch returns false but adds no error line after the two progress lines.
    QCOMPARE(run.reportLines(), QStringList({kStart, kBackingUp}));
    QCOMPARE(gameFiles(run.game), before);
    QVERIFY(run.clean());
}

namespace {
// A changed, a new and an unchanged file, and a new folder holding the new file.
const Files kMatrixBefore {{"Program/a.txt", "A0"}, {"Program/u.txt", "U0"}};
// The unchanged file and the folder entry are there so that the numbered operations cover those
// paths of the application too.
ZipFixture matrixPatch()
{
    return ZipFixture()
        .addFile("Program/a.txt", "A1")
        .add(ZipFixture::folder("RESOURCE/new/"))
        .addFile("RESOURCE/new/n.txt", "N1")
        .addFile("Program/u.txt", "U0");
}
// Names files only, so it has to be compared through filesOnly(); the new folders would otherwise
// count as differences.
const Files kMatrixAfter {{"Program/a.txt", "A1"}, {"Program/u.txt", "U0"}, {"RESOURCE/new/n.txt", "N1"}};

bool writeFiles(Patching &run, const Files &files)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (!run.game.writeFile(it.key(), it.value()))
            return false;
    }
    return true;
}

// Leaves the archive out, because the dry run writes it by itself and the real run leaves that to
// apply().
bool prepareMatrix(Patching &run) { return writeFiles(run, kMatrixBefore); }

// The crash child applies the patch at kArchive in the game folder and is killed at the
// file operation killAt (0: never).
bool runPatchChild(const QString &game, int killAt, QProcess &child)
{
    // The path of the child program comes from a macro set by the build. A false result means that
    // it did not start or did not end within 60 seconds; how it ended is for the caller to check.
    child.start(QStringLiteral(ZEL_UPDATE_CRASH_CHILD),
                {QStringLiteral("patch"), game, kArchive, QString::number(killAt)});
    return child.waitForFinished(60000);
}

// Works on its own copy of the map; a path present in both takes the content from changes.
Files withChanges(Files files, const Files &changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        files.insert(it.key(), it.value());
    return files;
}
} // namespace

// Every file operation of one application failed in turn: the patch is either in whole or not
// at all; only a failed clean-up at the very end leaves the patch in.
void TestPatchApply::everyOperationFailing_data()
{
    QTest::addColumn<int>("failing");
    QTest::addColumn<bool>("cleanUp");

    // A full application is run here only to learn its file operations, and each of them becomes a
    // row.
    Patching dry;
    QVERIFY(prepareMatrix(dry));
    const QByteArray bytes = matrixPatch().toBytes();
    QVERIFY(dry.game.writeFile(kArchive, bytes));
    QList<FaultInjector::Operation> operations;
    {
        // Counting begins after the archive is written. The test itself has its injector in place
        // before apply() writes the archive, so the numbers agree only while
        // TestGameFolder::writeFile() makes no counted operation. The block ends the injector
        // before the folder is used further.
        FaultInjector count;
        QVERIFY(Peer::parseFixFiles(dry.updater, dry.game.filePath(kArchive), headersFor(bytes)));
        operations = count.log();
    }
    // Guards against an empty or very short log, with which the test would pass while checking
    // next to nothing.
    QVERIFY(operations.size() > 10);
    for (int n = 1; n <= operations.size(); ++n) {
        const FaultInjector::Operation &operation = operations.at(n - 1);
        const QString relative =
            QDir(dry.game.path()).relativeFilePath(QFileInfo(operation.path).absoluteFilePath());
        // Position matters as well as kind: with 20 operations only numbers 19 and 20 can be
        // clean-up. A removal of kTemp earlier in the log gets false here, so its failure must
        // stop the patch.
        const bool cleanUp = n > operations.size() - 2
            && ((operation.op == FileOps::Op::RemoveTree && relative == kTemp)
                || (operation.op == FileOps::Op::Remove && relative == kArchive));
        QTest::addRow("%d %s %s", n, FileOps::opName(operation.op), qPrintable(relative)) << n << cleanUp;
    }
}

void TestPatchApply::everyOperationFailing()
{
    QFETCH(int, failing);
    QFETCH(bool, cleanUp);

    Patching run;
    QVERIFY(prepareMatrix(run));
    const Files before = gameFiles(run.game);
    FaultInjector faults;
    // Just this one operation fails and the later ones work, so the undo has what it needs to
    // finish.
    faults.failAt(failing);

    const bool applied = run.apply(matrixPatch());

    // Proves that the chosen operation was really reached; without it a wrong number would look
    // like a patch that simply succeeded.
    QCOMPARE(faults.failures(), 1);
    QCOMPARE(applied, cleanUp);
    const Files after = gameFiles(run.game);
    // After an undo the folders are compared too, so an empty RESOURCE/new left behind is caught.
    // After a success only files are compared, since new folders are expected.
    const Files expected = applied ? withChanges(filesOnly(before), kMatrixAfter) : before;
    const Files compared = applied ? filesOnly(after) : after;
    // The failed clean-up leaves its own folder or archive; nothing else stays.
    const Files game = withoutFolder(compared, kTemp);
    QVERIFY2(game == expected, qPrintable(describeSnapshotDifference(expected, game)));
    if (!cleanUp)
        QVERIFY(run.clean());
    // The two sides must agree both ways: a failed patch names one of these six errors, and a
    // patch that is in shows none of them even if its clean-up failed.
    QCOMPARE(run.report().contains(kCopyError) || run.report().contains(kBackupError)
                 || run.report().contains(kCannotUnpack) || run.report().contains(kCannotClear)
                 || run.report().contains(kJournalNotWritten) || run.report().contains(kJournalNotRemoved),
             !applied);
    // The journal must be gone in both outcomes; one left behind would mark the patch as
    // unfinished.
    QVERIFY(!run.game.exists(kJournal));
}

// A process killed right before any file operation of the application: the version header is
// new only when every other file of the patch is, and the next application completes it.
void TestPatchApply::killedBeforeEachOperation()
{
    // The version header is the first entry on purpose: if files were written in archive order, a
    // kill soon after the start would leave a new header beside old files.
    const QByteArray bytes = ZipFixture()
                                 .addFile("Program/_MOD_ON_OFF.h", "#define VERSION_FIX 7\n")
                                 .addFile("Program/a.txt", "A1")
                                 .addFile("RESOURCE/new/n.txt", "N1")
                                 .addFile("Program/u.txt", "U0")
                                 .toBytes();
    const Files before {{"Program/a.txt", "A0"},
                        {"Program/u.txt", "U0"},
                        {"Program/_MOD_ON_OFF.h", "#define VERSION_FIX 6\n"}};
    const Files patched {{"Program/a.txt", "A1"},
                         {"Program/u.txt", "U0"},
                         {"RESOURCE/new/n.txt", "N1"},
                         {"Program/_MOD_ON_OFF.h", "#define VERSION_FIX 7\n"}};
    const auto prepare = [&](Patching &run) {
        return writeFiles(run, before) && run.game.writeFile(kArchive, bytes);
    };

    // An uninterrupted run of the child comes first. It prints one line for each file operation,
    // and the number of lines is the range of kill points.
    int operations = 0;
    {
        Patching run;
        QVERIFY(prepare(run));
        QProcess child;
        QVERIFY(runPatchChild(run.game.path(), 0, child));
        QCOMPARE(child.exitCode(), 0);
        operations = QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).size();
        for (auto it = patched.cbegin(); it != patched.cend(); ++it)
            QCOMPARE(run.game.readFile(it.key()), it.value());
    }
    QVERIFY(operations > 10);

    for (int killAt = 1; killAt <= operations; ++killAt) {
        Patching run;
        QVERIFY(prepare(run));
        QProcess child;
        QVERIFY(runPatchChild(run.game.path(), killAt, child));
        // Makes sure that the child was really killed and did not finish or exit by itself.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // Only a new header promises anything about the other files. With the old header they may
        // be a mixture at this point, so they are not checked until the patch has been applied
        // again.
        const bool headerNew =
            run.game.readFile("Program/_MOD_ON_OFF.h") == patched.value("Program/_MOD_ON_OFF.h");
        if (headerNew) {
            for (auto it = patched.cbegin(); it != patched.cend(); ++it)
                QVERIFY2(run.game.readFile(it.key()) == it.value(),
                         qPrintable(QString::number(killAt) + " " + it.key()));
        }
        // The game still reads as the old version, or the patch is in whole; either way the
        // same patch applied again finishes it.
        QVERIFY2(run.apply(bytes), qPrintable(QString::number(killAt) + "\n" + run.report()));
        // No recovery at start runs in this test, so the next application alone has to cope with
        // whatever the killed one left.
        for (auto it = patched.cbegin(); it != patched.cend(); ++it)
            QCOMPARE(run.game.readFile(it.key()), it.value());
    }
}

// The archive's service name names no local file.
void TestPatchApply::fileNameHeaderNamesNoFile()
{
    Patching run;
    const QByteArray bytes = zipOf({{"Program/a.txt", "A1"}}).toBytes();
    Headers headers = headersFor(bytes);
    // The service's name carries a path with backslashes; the places checked below are where it
    // could end up if it were used for a file.
    headers.insert("X-File-Name", "..\\..\\evil.zip");
    QVERIFY(run.apply(bytes, headers));
    QCOMPARE(run.game.readFile("Program/a.txt"), QByteArray("A1"));
    for (const QString &place :
         {QStringLiteral("evil.zip"), QStringLiteral("../evil.zip"),
          QStringLiteral(".zel-mods/downloads/evil.zip"), QStringLiteral(".zel-mods/evil.zip")})
        QVERIFY2(!run.game.exists(place), qPrintable(place));
    // An empty folder shows that the archive was removed and that nothing was stored next to it
    // under another name.
    QCOMPARE(
        QDir(run.game.filePath(".zel-mods/downloads")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList());
}

// A path of the patch in another letter case replaces the file the game has, in its folder.
void TestPatchApply::existingLetterCase()
{
    Patching run;
    QVERIFY(run.game.writeFile("Program/Scripts/a.c", "old"));
    // Two spellings of the same folders, both unlike the one on disk. The entries must end up in
    // Program/Scripts whether the file exists there (a.c) or is new (b.c).
    QVERIFY(run.apply(ZipFixture()
                          .add(ZipFixture::folder("program/scripts/"))
                          .addFile("program/scripts/a.c", "new")
                          .addFile("PROGRAM/SCRIPTS/b.c", "added")));
    QCOMPARE(run.game.readFile("Program/Scripts/a.c"), QByteArray("new"));
    QCOMPARE(run.game.readFile("Program/Scripts/b.c"), QByteArray("added"));
    // Name filters of entryList() ignore case by default, so a second folder called program or
    // PROGRAM would be listed here as well.
    QCOMPARE(QDir(run.game.filePath("")).entryList({"program"}, QDir::Dirs), QStringList {"Program"});
    QCOMPARE(QDir(run.game.filePath("Program")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList {"Scripts"});
    // The report and the backup use the game's spelling, not the archive's.
    QVERIFY(run.reportLines().contains("Перезаписан: Program/Scripts/a.c"));
    QCOMPARE(run.game.snapshotOf(kBackup).value("Program/Scripts/a.c"), QByteArray("old"));
}

// The header is first in the archive and spelled differently from the game's file. It must still
// be recognised and written after the other two, and it keeps the name it has on disk.
void TestPatchApply::versionHeaderLast()
{
    Patching run;
    QVERIFY(run.game.writeFile("Program/_mod_on_off.h", "old"));
    QVERIFY(run.apply(
        zipOf({{"PROGRAM/_Mod_On_Off.H", "new"}, {"Program/a.txt", "A1"}, {"RESOURCE/b.txt", "B1"}})));
    const QStringList lines = run.reportLines();
    const int updating = lines.indexOf(kUpdating);
    QCOMPARE(
        lines.mid(updating + 1, 3),
        QStringList({"Новый: Program/a.txt", "Новый: RESOURCE/b.txt", "Перезаписан: Program/_mod_on_off.h"}));
    QCOMPARE(run.game.readFile("Program/_mod_on_off.h"), QByteArray("new"));
}

// A replaced file keeps its mode; a new one is 0644, whatever the archive says.
void TestPatchApply::modes()
{
    Patching run;
    QVERIFY(run.game.writeFile("tool.sh", "old"));
    // This is mode 0755, unlike the 0644 given to new files, so a replacement that lost the old
    // mode would be noticed.
    const auto executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    QVERIFY(QFile::setPermissions(run.game.filePath("tool.sh"), executable));
    // 0100777 is a regular file with all permissions for everyone; the new file must come out as
    // 0644 all the same.
    QVERIFY(run.apply(ZipFixture()
                          .addFile("tool.sh", "new")
                          .add(ZipFixture::file("Program/new.sh", "x").withMode(0100777))));
    QCOMPARE(run.game.readFile("tool.sh"), QByteArray("new"));
    QCOMPARE(modeOf(run.game.filePath("tool.sh")), executable);
    QCOMPARE(modeOf(run.game.filePath("Program/new.sh")),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                 | QFileDevice::ReadOther);
}

// Only tmp_fix at the top of the game folder is the temporary one. If the name were cut out of
// deeper paths too, x.txt would land at Program/x.txt, which is checked below.
void TestPatchApply::innerFolderNamedLikeTheTemporaryOne()
{
    Patching run;
    QVERIFY(run.apply(zipOf({{"Program/tmp_fix/x.txt", "X"}, {"Program/tmp_fix/tmp_fix/y.txt", "Y"}})));
    QCOMPARE(run.game.readFile("Program/tmp_fix/x.txt"), QByteArray("X"));
    QCOMPARE(run.game.readFile("Program/tmp_fix/tmp_fix/y.txt"), QByteArray("Y"));
    QVERIFY(!run.game.exists("Program/x.txt"));
    QVERIFY(!run.report().contains("Ошибка создания папки"));
}

// A link in place of the backup folder goes alone; the backup is made in a folder of its own.
void TestPatchApply::backupFolderALink()
{
    OutsideFolder outside;
    QVERIFY(outside.isValid());
    Patching run;
    QVERIFY(run.game.writeFile("Program/a.txt", "A0"));
    QVERIFY(run.game.makeSymlink(outside.path(), kBackup));

    // Unlike a link at kTemp, which stops the patch, a link at kBackup is replaced and the patch
    // goes on.
    QVERIFY(run.apply(zipOf({{"Program/a.txt", "A1"}})));

    QVERIFY(!QFileInfo(run.game.filePath(kBackup)).isSymLink());
    QCOMPARE(run.game.readFile(kBackup + "/Program/a.txt"), QByteArray("A0"));
    // Removing the link must neither empty its target nor let the backup be written through it.
    QVERIFY(outside.untouched());
}

namespace {
// Files the player edited, and others: the patch replaces two edited files and the version
// header, adds a file in a new folder and leaves one file as it is.
const Files kEditedGame {{"Program/a.txt", "A0, edited by the player\n"},
                         {"RESOURCE/INI/ships.ini", "frigate = 36 guns ; my own\n"},
                         {"Program/u.txt", "U0"},
                         {"Program/_mod_on_off.h", "#define VERSION_FIX 6\n"},
                         {"engine.ini", "display = 1\n"}};
// Laid over the edited game to get the expected result. engine.ini is not listed, so it must keep
// its content, and the header stands under the game's spelling, not the archive's.
const Files kPatched {{"Program/a.txt", "A1"},
                      {"RESOURCE/INI/ships.ini", "frigate = 36 guns\n"},
                      {"Program/u.txt", "U0"},
                      {"RESOURCE/new/n.txt", "N1"},
                      {"Program/_mod_on_off.h", "#define VERSION_FIX 7\n"}};
// What the backup of a patch over the edited game holds: the player's own files.
const Files kPlayersOriginals {{"Program/a.txt", "A0, edited by the player\n"},
                               {"RESOURCE/INI/ships.ini", "frigate = 36 guns ; my own\n"},
                               {"Program/_mod_on_off.h", "#define VERSION_FIX 6\n"}};

// Contains u.txt with the content the game already has, so that file is missing from
// kPlayersOriginals: an unchanged file is not backed up.
QByteArray patchOverEdits()
{
    return ZipFixture()
        .addFile("Program/_MOD_ON_OFF.h", "#define VERSION_FIX 7\n")
        .addFile("Program/a.txt", "A1")
        .addFile("RESOURCE/INI/ships.ini", "frigate = 36 guns\n")
        .add(ZipFixture::folder("RESOURCE/new/"))
        .addFile("RESOURCE/new/n.txt", "N1")
        .addFile("Program/u.txt", "U0")
        .toBytes();
}

// The game as the player sees it: no backup, nothing of the mod store.
Files playersGame(const TestGameFolder &game)
{
    return withoutFolder(game.snapshot(), kBackup);
}
} // namespace

// Killed before each file operation of a patch over files the player edited, then started
// again: the game is byte for byte as before (the edits included) or, once the last file was
// written, wholly patched; the same patch then applies and its backup holds the player's files.
void TestPatchApply::killedOverPlayerEdits()
{
    // Each turn goes through a kill, a recovery at start and a second application, and the state
    // is checked after each of the last two.
    const Files &edited = kEditedGame;
    const QByteArray bytes = patchOverEdits();
    const auto prepare = [&](Patching &run) {
        return writeFiles(run, edited) && run.game.writeFile(kArchive, bytes);
    };

    QStringList operations;
    {
        Patching run;
        QVERIFY(prepare(run));
        QProcess child;
        QVERIFY(runPatchChild(run.game.path(), 0, child));
        QCOMPARE(child.exitCode(), 0);
        operations = QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    // The last write of a game file: the version header's copy.
    const int lastWrite = operations.lastIndexOf(QStringLiteral("copy Program/_mod_on_off.h")) + 1;
    // The index counts from 0 and kill points from 1, hence the 1 added above: index 17 is
    // operation 18. If the line is not found, -1 becomes 0 and this check stops the test.
    QVERIFY(lastWrite > 1);

    Files before;
    Files after;
    int undone = 0;
    int kept = 0;
    for (int killAt = 1; killAt <= operations.size(); ++killAt) {
        const QString row = QStringLiteral("killed before %1: %2").arg(killAt).arg(operations.at(killAt - 1));
        Patching run;
        QVERIFY(prepare(run));
        before = playersGame(run.game);
        // The finished state is the player's files with the patched ones laid over them, without
        // folders, because the patch adds RESOURCE/new.
        after = filesOnly(before);
        for (auto it = kPatched.cbegin(); it != kPatched.cend(); ++it)
            after.insert(it.key(), it.value());
        QProcess child;
        QVERIFY(runPatchChild(run.game.path(), killAt, child));
        QVERIFY2(child.exitStatus() == QProcess::CrashExit, qPrintable(row));

        // Stands for the next start of the program after the kill. It must settle the interrupted
        // patch without reporting a problem.
        const QStringList problems = StartupRecovery::run(run.game.path(), QString());
        QVERIFY2(problems.isEmpty(), qPrintable(row + "\n" + problems.join('\n')));
        QVERIFY2(!run.game.exists(kJournal), qPrintable(row));
        const Files now = playersGame(run.game);
        // A kill at lastWrite itself happens before the header's copy, so that patch still counts
        // as unfinished and is undone. From the next operation on, all files are in and the patch
        // is kept.
        if (killAt <= lastWrite) {
            QVERIFY2(now == before, qPrintable(row + "\n" + describeSnapshotDifference(before, now)));
            ++undone;
        } else {
            QVERIFY2(filesOnly(now) == after,
                     qPrintable(row + "\n" + describeSnapshotDifference(after, now)));
            // The killed run's backup still holds what the player had.
            for (auto it = kPlayersOriginals.cbegin(); it != kPlayersOriginals.cend(); ++it)
                QVERIFY2(run.game.readFile(kBackup + '/' + it.key()) == it.value(), qPrintable(row));
            ++kept;
        }
        // The killed process could not clean up after itself, so the recovery has to remove its
        // temporary folder and archive.
        QVERIFY2(!run.game.exists(kTemp) && !run.game.exists(kArchive), qPrintable(row));

        QVERIFY2(run.apply(bytes), qPrintable(row + "\n" + run.report()));
        QVERIFY2(filesOnly(playersGame(run.game)) == after, qPrintable(row));
        // Checked only after an undo. If the patch was kept, the second application finds the
        // files already equal to its own, so its backup has no reason to hold the player's
        // versions.
        if (killAt <= lastWrite) {
            for (auto it = kPlayersOriginals.cbegin(); it != kPlayersOriginals.cend(); ++it)
                QVERIFY2(run.game.readFile(kBackup + '/' + it.key()) == it.value(), qPrintable(row));
        }
    }
    // Shows that the loop went through both outcomes, so neither branch passed merely by never
    // being entered.
    QVERIFY(undone > 10);
    QVERIFY(kept > 0);
}

// A patch cut short is taken back from its backup before the next one renews that backup,
// when no start came in between.
void TestPatchApply::interruptedPatchUndoneBeforeTheNext()
{
    Patching run;
    for (auto it = kEditedGame.cbegin(); it != kEditedGame.cend(); ++it)
        QVERIFY(run.game.writeFile(it.key(), it.value()));
    const Files before = playersGame(run.game);
    const QByteArray bytes = patchOverEdits();
    {
        // Every file operation from the first copy into the game on fails, as if the process
        // had died there: the patch and its own undo stop half-way.
        FaultInjector faults;
        // Counts only copies whose path lies in the game itself; backing up and unpacking work
        // normally, so the backup is complete when the trouble starts.
        faults.setFilter([](FileOps::Op op, const QString &path) {
            return op == FileOps::Op::Copy && !path.contains(kBackup) && !path.contains(kTemp);
        });
        // With 2 the first such copy goes through and every later one fails, the undo's copies
        // back into the game included. That is why the game differs from before further down.
        faults.failFrom(2);
        QVERIFY(!run.apply(bytes));
    }
    // The undo could not finish, so the journal has to stay: it is what tells the next application
    // that there is something to take back.
    QVERIFY(run.game.exists(kJournal));
    QVERIFY(playersGame(run.game) != before);

    QVERIFY2(run.apply(bytes), qPrintable(run.report()));

    // If the backup were renewed without undoing the first attempt, it would save a file that was
    // already patched in place of the player's own.
    for (auto it = kPlayersOriginals.cbegin(); it != kPlayersOriginals.cend(); ++it)
        QCOMPARE(run.game.readFile(kBackup + '/' + it.key()), it.value());
    QCOMPARE(run.game.readFile("Program/a.txt"), QByteArray("A1"));
    QCOMPARE(run.game.readFile("Program/_mod_on_off.h"), QByteArray("#define VERSION_FIX 7\n"));
}

// The report names the link itself, so taken equals link in each row, even where the patch's file
// lies deeper.
void TestPatchApply::linksInTheGame_data()
{
    QTest::addColumn<QString>("link"); // in the game folder
    QTest::addColumn<QString>("target"); // "outside", "outside file" or "nowhere"
    QTest::addColumn<QString>("taken"); // the path the report names

    QTest::newRow("a linked game file") << "Program/a.txt"
                                        << "outside file"
                                        << "Program/a.txt";
    QTest::newRow("a linked game folder") << "RESOURCE/INI"
                                          << "outside"
                                          << "RESOURCE/INI";
    // The patch's path is RESOURCE/INI/player.txt, but the link is its first part, so each folder
    // along a path has to be looked at and not just the last name.
    QTest::newRow("a linked top folder") << "RESOURCE"
                                         << "outside"
                                         << "RESOURCE";
    // A check for existence follows links and calls this path free, so the link has to be looked
    // for as such.
    QTest::newRow("a dangling link in place of a game file") << "Program/a.txt"
                                                             << "nowhere"
                                                             << "Program/a.txt";
}

// A link anywhere on a path of the patch stops it before any change, naming the path: nothing
// outside the game folder is read or written, and the game folder stays as it was.
void TestPatchApply::linksInTheGame()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(QString, taken);

    OutsideFolder outside;
    QVERIFY(outside.isValid());
    Patching run;
    QVERIFY(run.game.writeFile("Program/u.txt", "U0"));
    // Creates the parent folder of the link, then clears the link's own place; removeRecursively()
    // also returns true when there is nothing to remove.
    QVERIFY(run.game.makeDir(QFileInfo(link).path()));
    QVERIFY(QDir(run.game.filePath(link)).removeRecursively());
    // The outside file is called player.txt like the last entry of the patch, so following a
    // linked RESOURCE/INI would overwrite it.
    const QString pointsTo = target == "outside" ? outside.path()
        : target == "outside file"               ? outside.path() + "/player.txt"
                                                 : run.game.filePath("nowhere");
    QVERIFY(run.game.makeSymlink(pointsTo, link));
    const Files before = run.game.snapshot();

    // Program/u.txt comes first and has no link on its path. The snapshot must still show U0, so
    // the paths are checked before the first file is replaced.
    QVERIFY(!run.apply(ZipFixture()
                           .addFile("Program/u.txt", "U1")
                           .addFile("Program/a.txt", "A1")
                           .addFile("RESOURCE/INI/player.txt", "overwritten")));

    QCOMPARE(run.reportLines().value(run.reportLines().size() - 1), kTaken + taken);
    QVERIFY(!run.report().contains("Обновлено "));
    QVERIFY(outside.untouched());
    const Files after = run.game.snapshot();
    QVERIFY2(after == before, qPrintable(describeSnapshotDifference(before, after)));
    // The refusal comes before the backup step, so not even an empty backup folder may appear.
    QVERIFY(!run.game.exists(kBackup));
    QVERIFY(run.clean());
}

// Supplies main() with a Qt application object, which the timers and the recorded log view rely
// on. The moc file is included below because the class with Q_OBJECT is declared in this source
// file and not in a header.
QTEST_MAIN(TestPatchApply)
#include "tst_patchapply.moc"
