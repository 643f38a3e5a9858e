/*
 * Checks which patches the updater picks from a change log held in memory, given the installed
 * version and, for a reinstall, the key to start from. Through UpdaterTestPeer the tests set the
 * log and the version straight in an Updater, then call selectFixPatches and availableFixPatches,
 * while a ReportRecorder captures what is shown. The logs are built by patch() and
 * FakeUpdateService::document. The last test also compares the offer drawn on the page with the
 * selection, and runs the launcher update against a local service to count its requests.
 */
#include "updater/updater.h"

#include "tests/support/fakeupdateservice.h"
#include "tests/support/reportrecorder.h"
#include "tests/support/updatertestpeer.h"

#include <QTemporaryDir>
#include <QtTest>

using Peer = UpdaterTestPeer;
using Entry = FakeChangeLogEntry;

// Needed for the installed column of the selection table, whose cells are QVariants.
Q_DECLARE_METATYPE(UpdaterTestPeer::Version)

namespace {
// The version as the game log shows it. selection() sets it apart from the version numbers, so the
// messages carry this text even in rows where another version is installed.
const QString kVersionText = QStringLiteral("v1.0.0.5 (01.02.2026)\n");

// The date is fixed; rows differ in the four numbers alone.
Peer::Version version(int major, int minor, int path, int fix)
{
    return Peer::version(major, minor, path, fix, QStringLiteral("01.02.2026"));
}

// Date and archive name are derived: key "11" with fix 6 gets 06.01.2026 and fix_11.zip. The date
// pattern puts one zero before the fix number, so it gives a two-digit day only for fixes 0 to 9.
Entry patch(const QString &key, int major, int minor, int path, int fix)
{
    return Entry(key)
        .version(major, minor, path, fix)
        .date(QStringLiteral("0%1.01.2026").arg(fix))
        .archiveName(QStringLiteral("fix_%1.zip").arg(key));
}

// The log of the issue: 10 and 13 are incompatible bases, 12 has no archive.
QByteArray mixedLog()
{
    return FakeUpdateService::document({
        patch("9", 1, 0, 0, 4),
        patch("10", 1, 0, 0, 5).breakDown(),
        patch("11", 1, 0, 0, 6),
        Entry(12).version(1, 0, 0, 7),
        patch("13", 1, 1, 0, 0).breakDown(),
        patch("14", 1, 1, 0, 1),
    });
}

} // namespace

// Which patches a game update downloads and which may be reinstalled, from the game change log
// and the installed version alone.
class TestPatchSelection : public QObject
{
    Q_OBJECT

private slots:
    void selection_data();
    void selection();
    void selectedVersions();
    void availablePatchFields();
    void offeredExactlyWhenSelected_data();
    void offeredExactlyWhenSelected();

private:
    // Selecting patches reads and writes nothing of the game folder.
    QTemporaryDir emptyGame;
};

// An empty fromKey means a normal update, any other a reinstall from that key on. The available
// column does not depend on fromKey, so rows sharing a log and an installed version repeat it.
void TestPatchSelection::selection_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<Peer::Version>("installed");
    QTest::addColumn<QString>("fromKey");
    QTest::addColumn<QStringList>("available");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("line"); // empty: nothing in the game log

    const QString incompatible =
        QStringLiteral("❌ Обновление невозможно: обнаружена несовместимая новая версия игры.");
    const QString notOffered = QStringLiteral("Выбранный патч недоступен для переустановки");
    const QString noUpdates = QStringLiteral("✅ Обновлений игры не найдено. Текущая версия: ") + kVersionText;
    const Peer::Version installed = version(1, 0, 0, 5);

    // 11 is newer and compatible, yet nothing is selected: in normal mode one newer incompatible
    // entry, here 13, refuses the whole update.
    QTest::newRow("mixed log, normal mode")
        << mixedLog() << installed << QString() << QStringList {"10", "11"} << false << QStringList()
        << incompatible;
    // The walk takes 11, then meets 12 without an archive. The result is empty, not a list that
    // ends at 11.
    QTest::newRow("mixed log, reinstall from 11")
        << mixedLog() << installed << "11" << QStringList {"10", "11"} << false << QStringList()
        << "Архив патча 12 недоступен. Переустановка остановлена.";
    QTest::newRow("mixed log, reinstall from the base 10")
        << mixedLog() << installed << "10" << QStringList {"10", "11"} << false << QStringList()
        << "Архив патча 12 недоступен. Переустановка остановлена.";
    // 9 has an archive but lies before the reached base 10, so it is not offered and the start key
    // is refused before any walk.
    QTest::newRow("mixed log, reinstall from 9 below the base")
        << mixedLog() << installed << "9" << QStringList {"10", "11"} << false << QStringList() << notOffered;
    QTest::newRow("mixed log, reinstall from 14 past the incompatible 13")
        << mixedLog() << installed << "14" << QStringList {"10", "11"} << false << QStringList()
        << notOffered;

    // Fixes 4 to 7 under keys 1 to 4, with no base among them. Against installed fix 5, normal
    // mode takes the strictly newer keys 3 and 4.
    const QByteArray plain = FakeUpdateService::document(
        {patch("1", 1, 0, 0, 4), patch("2", 1, 0, 0, 5), patch("3", 1, 0, 0, 6), patch("4", 1, 0, 0, 7)});
    QTest::newRow("no break_down, normal mode")
        << plain << installed << QString() << QStringList {"1", "2", "3", "4"} << true
        << QStringList {"3", "4"} << QString();
    // Without a base a reinstall may begin below the installed version, here at fix 4 while 5 is
    // installed.
    QTest::newRow("no break_down, reinstall from the oldest")
        << plain << installed << "1" << QStringList {"1", "2", "3", "4"} << true
        << QStringList {"1", "2", "3", "4"} << QString();
    QTest::newRow("no break_down, reinstall from the installed one")
        << plain << installed << "2" << QStringList {"1", "2", "3", "4"} << true
        << QStringList {"2", "3", "4"} << QString();
    QTest::newRow("reinstall from a key not in the log")
        << plain << installed << "7" << QStringList {"1", "2", "3", "4"} << false << QStringList()
        << notOffered;
    // The start key is matched as text: "02" is not "2", though both are the same number.
    QTest::newRow("reinstall from a key spelled otherwise")
        << plain << installed << "02" << QStringList {"1", "2", "3", "4"} << false << QStringList()
        << notOffered;

    QTest::newRow("installed newer than every entry")
        << plain << version(2, 0, 0, 0) << QString() << QStringList {"1", "2", "3", "4"} << true
        << QStringList() << noUpdates;
    // An equal version is not newer, so there is nothing to do, and that counts as success.
    QTest::newRow("installed equal to the newest entry")
        << plain << version(1, 0, 0, 7) << QString() << QStringList {"1", "2", "3", "4"} << true
        << QStringList() << noUpdates;
    // No bytes at all means the log was not obtained, and the selection fails. The empty object
    // below is a log without entries, and there a normal update succeeds with nothing selected.
    QTest::newRow("zero-byte log") << QByteArray() << installed << QString() << QStringList() << false
                                   << QStringList()
                                   << "⚠️ Нет данных об обновлениях игры";
    QTest::newRow("zero-byte log, reinstall")
        << QByteArray() << installed << "1" << QStringList() << false << QStringList()
        << "⚠️ Нет данных об обновлениях игры";
    QTest::newRow("empty object") << QByteArray("{}") << installed << QString() << QStringList() << true
                                  << QStringList() << "⚠️Текущая версия: " + kVersionText;
    // A reinstall needs its start key in the list. An empty log offers none, so this fails where
    // normal mode succeeds.
    QTest::newRow("empty object, reinstall")
        << QByteArray("{}") << installed << "1" << QStringList() << false << QStringList() << notOffered;
    // Text that does not parse, and in the next row JSON whose root is no object, are treated like
    // an empty object and give the same line.
    QTest::newRow("not JSON") << QByteArray("<html>404</html>") << installed << QString() << QStringList()
                              << true << QStringList()
                              << "⚠️Текущая версия: " + kVersionText;
    QTest::newRow("a JSON array") << QByteArray("[1, 2]") << installed << QString() << QStringList() << true
                                  << QStringList() << "⚠️Текущая версия: " + kVersionText;

    // Keys are ordered as numbers. Ordered as text, or left as the document has them, 10 would
    // come before 9.
    QTest::newRow("key 9 before key 10")
        << FakeUpdateService::document({patch("10", 1, 0, 0, 7), patch("9", 1, 0, 0, 6)}) << installed
        << QString() << QStringList {"9", "10"} << true << QStringList {"9", "10"} << QString();
    // Key 3 has fix 8 and key 20 has fix 6. Both are newer than 5, and they are taken by key, so
    // the higher version comes first.
    QTest::newRow("key order over version order")
        << FakeUpdateService::document({patch("20", 1, 0, 0, 6), patch("3", 1, 0, 0, 8)}) << installed
        << QString() << QStringList {"3", "20"} << true << QStringList {"3", "20"} << QString();

    // Keys that are no version (they could not name a download): selected, listed and shown
    // never.
    const QByteArray oddKeys = FakeUpdateService::document({
        patch("abc", 1, 0, 0, 6),
        patch("../x", 1, 0, 0, 6),
        patch("1?y", 1, 0, 0, 6),
        patch("+5", 1, 0, 0, 6),
        patch(" 6", 1, 0, 0, 6),
        patch("1234567890", 1, 0, 0, 6),
        patch("١٢", 1, 0, 0, 6), // Arabic-Indic digits
        patch("7", 1, 0, 0, 8),
        patch("123456789", 1, 0, 0, 9),
    });
    // Nine digits is the longest key accepted: 123456789 is selected while the ten digits of
    // 1234567890 are passed over.
    QTest::newRow("keys that are no number are passed over")
        << oddKeys << installed << QString() << QStringList {"7", "123456789"} << true
        << QStringList {"7", "123456789"} << QString();
    // The log has entries, so the line says that no updates were found, unlike the one for an
    // empty object, although no key is usable.
    QTest::newRow("only keys that are no number")
        << FakeUpdateService::document({patch("abc", 1, 0, 0, 6), patch("x1", 1, 0, 0, 7)}) << installed
        << QString() << QStringList() << true << QStringList() << noUpdates;

    // An incompatible version the game has reached is the base, and listed itself.
    const QByteArray reachedBase = FakeUpdateService::document({
        patch("1", 1, 0, 0, 1),
        patch("2", 1, 0, 0, 2).breakDown(),
        patch("3", 1, 0, 0, 3),
        patch("4", 1, 0, 0, 4).breakDown(),
        patch("5", 1, 0, 0, 6),
    });
    // Installed fix 5 has reached both bases, 2 and 4. The later one cuts off keys 1 to 3, and
    // only key 5, with fix 6, is newer than what is installed.
    QTest::newRow("newest reached base wins")
        << reachedBase << installed << QString() << QStringList {"4", "5"} << true << QStringList {"5"}
        << QString();
    // The base can itself be reinstalled, so the list of offers and the selection both begin with
    // it.
    QTest::newRow("reinstall from the reached base")
        << reachedBase << installed << "4" << QStringList {"4", "5"} << true << QStringList {"4", "5"}
        << QString();
    QTest::newRow("reinstall below the reached base")
        << reachedBase << installed << "3" << QStringList {"4", "5"} << false << QStringList() << notOffered;

    // A newer incompatible version stops everything from it on.
    const QByteArray newerBase = FakeUpdateService::document({
        patch("1", 1, 0, 0, 4),
        patch("2", 1, 0, 0, 6),
        patch("3", 2, 0, 0, 0).breakDown(),
        patch("4", 2, 0, 0, 1),
    });
    // The offers end before base 3, and normal mode is refused although fix 6 under key 2 could be
    // had.
    QTest::newRow("newer incompatible, normal mode")
        << newerBase << installed << QString() << QStringList {"1", "2"} << false << QStringList()
        << incompatible;
    // A reinstall does not fail on the incompatible version ahead. It takes 1 and 2, stops there
    // and writes nothing to the game log.
    QTest::newRow("newer incompatible, reinstall stops before it")
        << newerBase << installed << "1" << QStringList {"1", "2"} << true << QStringList {"1", "2"}
        << QString();

    // Normal mode looks at the version only; reinstall mode needs the archive of every entry.
    const QByteArray noArchive = FakeUpdateService::document({
        patch("1", 1, 0, 0, 5),
        Entry(2).version(1, 0, 0, 6),
        patch("3", 1, 0, 0, 7),
        patch("4", 0, 0, 0, 0).member(QStringLiteral("version"), QJsonValue(QJsonValue::Undefined)),
    });
    // Key 2 is selected by its version despite having no archive. Key 4 has no version, which
    // reads as zeros and so is not newer than what is installed.
    QTest::newRow("entry without archive, normal mode")
        << noArchive << installed << QString() << QStringList {"1", "3"} << true << QStringList {"2", "3"}
        << QString();
    // Key 4 is not offered as a starting point, as it lacks a version, but it has an archive, so a
    // reinstall that starts at 3 runs on through it.
    QTest::newRow("entry without archive, reinstall from after it")
        << noArchive << installed << "3" << QStringList {"1", "3"} << true << QStringList {"3", "4"}
        << QString();
    // The start key 1 is offered, but the walk from it reaches 2, which has no archive, and the
    // whole selection is dropped.
    QTest::newRow("entry without archive, reinstall from before it")
        << noArchive << installed << "1" << QStringList {"1", "3"} << false << QStringList()
        << "Архив патча 2 недоступен. Переустановка остановлена.";

    QTest::newRow("members of other types read as zero") << FakeUpdateService::document({
        Entry(1)
            .member(QStringLiteral("version"),
                    QJsonObject {{"major", "1"}, {"minor", true}, {"path", 1.5}, {"fix", 9}})
            .member(QStringLiteral("break_down"), QStringLiteral("true"))
            .archiveName(QStringLiteral("a.zip")),
    }) << version(0, 0, 0, 8) << QString() << QStringList {"1"}
                                                         << true << QStringList {"1"} << QString();
}

void TestPatchSelection::selection()
{
    QFETCH(QByteArray, log);
    QFETCH(Peer::Version, installed);
    QFETCH(QString, fromKey);
    QFETCH(QStringList, available);
    QFETCH(bool, result);
    QFETCH(QStringList, selected);
    QFETCH(QString, line);

    // A new updater for each row, so no log or version carries over from the row before.
    Updater updater(emptyGame.path());
    ReportRecorder report(updater);
    report.setShowsLog(Updater::Log::Launcher, false);
    // The peer gives references into the updater, so these assignments stand in for a fetched log
    // and a detected version. They must come before any selection.
    Peer::gameChangeLog(updater) = log;
    Peer::currentGameVersion(updater) = installed;
    Peer::gameVersionText(updater) = kVersionText;

    QStringList availableKeys;
    for (const Updater::FixPatch &patch : updater.availableFixPatches())
        availableKeys << patch.key;
    QCOMPARE(availableKeys, available);

    // Starts with a leftover entry. Rows that expect an empty selection thereby check that a
    // failure clears the list too.
    Peer::FixSelection selection {{QStringLiteral("stale"), Peer::Version()}};
    QCOMPARE(Peer::selectFixPatches(updater, fromKey, selection), result);
    QCOMPARE(Peer::keysOf(selection), selected);
    // The line must be the only paragraph in the game log, or the log must be empty when the row
    // gives none.
    QCOMPARE(report.plainText(Updater::Log::Game), line.isEmpty() ? QString() : Peer::paragraphs({line}));

    // Where no log is shown the outcome is the same, only unseen.
    report.setShowsLog(Updater::Log::Game, false);
    report.setShowsProgress(false);
    // The selection still holds the result of the first call, so equal keys afterwards show that
    // it is replaced and not appended to.
    QCOMPARE(Peer::selectFixPatches(updater, fromKey, selection), result);
    QCOMPARE(Peer::keysOf(selection), selected);
}

// Each selected patch carries the version and date of its entry.
void TestPatchSelection::selectedVersions()
{
    Updater updater(emptyGame.path());
    Peer::currentGameVersion(updater) = version(1, 0, 0, 5);
    Peer::FixSelection selection;
    // Key 12 has four different numbers, so a mix-up of two version fields would show in the
    // comparison below.
    Peer::gameChangeLog(updater) = FakeUpdateService::document(
        {patch("11", 1, 0, 0, 6), patch("12", 1, 2, 3, 7).date(QStringLiteral("31.12.2026"))});
    QVERIFY(Peer::selectFixPatches(updater, QString(), selection));
    QCOMPARE(selection.size(), 2);
    const Peer::Version second = selection.at(1).second;
    QCOMPARE(selection.at(1).first, QStringLiteral("12"));
    QCOMPARE(QList<int>({second.major, second.minor, second.path, second.fix}), QList<int>({1, 2, 3, 7}));
    QCOMPARE(second.date, QStringLiteral("31.12.2026"));
    // The date patch() derives from fix 6, which tells it apart from the date given explicitly for
    // key 12.
    QCOMPARE(selection.at(0).second.date, QStringLiteral("06.01.2026"));
}

// No installed version is set. It narrows the offers only through a reached or newer break_down
// entry, and this log has none.
void TestPatchSelection::availablePatchFields()
{
    Updater updater(emptyGame.path());
    // Again four different numbers per version, so that swapped fields cannot go unnoticed.
    Peer::gameChangeLog(updater) = FakeUpdateService::document(
        {patch("0042", 3, 4, 5, 6).date(QStringLiteral("07.08.2026")), patch("43", 3, 4, 5, 7)});
    const QList<Updater::FixPatch> patches = updater.availableFixPatches();
    QCOMPARE(patches.size(), 2);
    const Updater::FixPatch first = patches.first();
    QCOMPARE(first.key, QStringLiteral("0042")); // the key text as the log spells it
    QCOMPARE(QList<int>({first.major, first.minor, first.path, first.fix}), QList<int>({3, 4, 5, 6}));
    QCOMPARE(first.date, QStringLiteral("07.08.2026"));
}

// The rendering offers an update ("Обновить") exactly when the update would find one, for
// the game and for the launcher, whatever the log's keys look like: a key that is no version
// is read by neither.
void TestPatchSelection::offeredExactlyWhenSelected_data()
{
    // The same key is put into the game log and the launcher log, so both readers of keys are held
    // to one rule.
    QTest::addColumn<QString>("key"); // of the one entry newer than what runs
    QTest::addColumn<bool>("offered");
    QTest::addColumn<QString>("otherKey"); // of a newer entry breaking compatibility; empty: none

    QTest::newRow("13") << "13" << true << QString();
    // Leading zeros do not disqualify a key, and the selection returns it as written, 0013.
    QTest::newRow("leading zeros, 0013") << "0013" << true << QString();
    QTest::newRow("a blank before, \" 13\"") << " 13" << false << QString();
    QTest::newRow("a blank after, \"13 \"") << "13 " << false << QString();
    QTest::newRow("ten digits") << "1234567890" << false << QString();
    QTest::newRow("an exponent, 1e3") << "1e3" << false << QString();
    // The entry under " 14" is newer and incompatible, but its key is unusable, so it must not
    // block 13. Under "14" it would refuse the game update in normal mode.
    QTest::newRow("an incompatible version under a key that is none")
        << "13" << true << " 14";
}

void TestPatchSelection::offeredExactlyWhenSelected()
{
    QFETCH(QString, key);
    QFETCH(bool, offered);
    QFETCH(QString, otherKey);

    QList<Entry> gameEntries {patch("5", 1, 0, 0, 5), patch(key, 1, 0, 0, 6)};
    QList<Entry> launcherEntries {Entry(4).version(1, 5, 5, 1), Entry(key).version(1, 5, 6, 0)};
    if (!otherKey.isEmpty()) {
        gameEntries << patch(otherKey, 2, 0, 0, 0).breakDown();
        launcherEntries << Entry(otherKey).version(2, 0, 0, 0).breakDown();
    }
    FakeUpdateService service; // holds no archive: an update found is tried and skipped
    QVERIFY(service.listen());

    Updater updater(emptyGame.path());
    ReportRecorder report(updater);
    // The progress is shown only for the update itself.
    report.setShowsProgress(false);
    // Sends the downloads of the launcher update to the local service, where its requests can be
    // counted.
    updater.setServerBases({service.baseUrl()});
    // Versions and logs have to be in place before the refresh calls below, which work out from
    // them whether an update is offered.
    updater.setCurVersionFix(version(1, 0, 0, 5));
    updater.setCurVersionLaunch(version(1, 5, 5, 1));
    Peer::gameChangeLog(updater) = FakeUpdateService::document(gameEntries);
    Peer::launcherChangeLog(updater) = FakeUpdateService::document(launcherEntries);

    updater.refreshCLFix();
    updater.refreshCLLauncher();
    QCOMPARE(updater.isFixUpdateAviable(), offered);
    QCOMPARE(updater.isLaunchUpdateAviable(), offered);
    // An unusable key is passed over quietly, without a message box.
    QCOMPARE(report.boxTexts(), QStringList());

    Peer::FixSelection selection;
    // The call succeeds in either case. With no usable newer key it reports success and an empty
    // selection.
    QVERIFY(Peer::selectFixPatches(updater, QString(), selection));
    QCOMPARE(Peer::keysOf(selection), offered ? QStringList {key} : QStringList());

    report.setShowsProgress(true);
    // The refresh has already written to the launcher log. Clearing it and dropping the recorded
    // pages makes the first line read below belong to the update itself.
    updater.clearLog(Updater::Log::Launcher);
    report.forgetEarlierPages(Updater::Log::Launcher);
    updater.startUpdateLaunchProcess();
    // value(0) gives an empty string when no line was written, so the comparison fails with a
    // message instead of reading past the end.
    QCOMPARE(report.lines(Updater::Log::Launcher).value(0),
             offered
                 ? QStringLiteral("Найдено обновлений лаунчера: 1")
                 : QStringLiteral("✅ Обновлений лаунчера не найдено. Текущая версия: v1.5.5.1 (01.02.2026)"));
    // An update that was found asks for its archive once, even though the service has none to
    // give; with nothing found, no request goes out.
    QCOMPARE(service.requestCount(FakeUpdateService::LauncherArchive), offered ? 1 : 0);
}

QTEST_MAIN(TestPatchSelection)
#include "tst_patchselection.moc"
