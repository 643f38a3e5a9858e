// The sample game folder of the demo: what the launcher and the game's own readers find in
// it, the stand-in engine, and the command that makes it.

#include "core/customsettings.h"
#include "core/gameversion.h"
#include "tools/samplegame.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A file that cannot be opened gives the text "<missing>" instead of an empty array. A comparison
// with expected bytes then fails with a readable value, and a lost file is not mistaken for an
// empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// The tests share nothing but the two members below, which init() sets anew, so no test sees files
// that another one made. Most tests start with SampleGame::create() on a folder that does not
// exist yet.
class TestSampleGame : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void writesEveryFile();
    void engineSettingsAreReadable_data();
    void engineSettingsAreReadable();
    void versionHeaderGivesTheSampleVersion();
    void languageAndLauncherSettings();
    void engineStandInRunsAndLeavesAMarker();
    void refusesAFolderThatHoldsAnything();
    void makeGameCommand();

private:
    // Owns the folder on disk: when init() assigns a new one, the previous folder is deleted with
    // all that was written into it.
    std::unique_ptr<QTemporaryDir> temporary;
    // Path of the game inside the temporary folder. It is only a name until a test or the command
    // creates it.
    QString game;
};

// Qt Test calls this before each test function and before each data row. The rows of
// engineSettingsAreReadable() need that, since create() refuses a folder that already holds a
// game.
void TestSampleGame::init()
{
    temporary = std::make_unique<QTemporaryDir>();
    QVERIFY(temporary->isValid());
    // Neither "games" nor "sample" exists at this point, as filePath() only builds the name.
    // Making the game therefore includes making the parent folder.
    game = temporary->filePath(QStringLiteral("games/sample"));
}

void TestSampleGame::writesEveryFile()
{
    QString error;
    QVERIFY2(SampleGame::create(game, &error), qPrintable(error));
    const QMap<QString, QByteArray> files = SampleGame::files();
    // The loop further down compares the disk with files() and would not notice a name dropped
    // from that map. The files that readers depend on are therefore named here.
    for (const QString &path :
         {QStringLiteral("engine.exe"), QStringLiteral("engine.ini"), QStringLiteral("launcher.ini"),
          QStringLiteral("Program/_mod_on_off.h"), QStringLiteral("RESOURCE/INI/texts/language.ini"),
          SampleGame::kSharedTextFile, SampleGame::kPatchedScript})
        QVERIFY2(files.contains(path), qPrintable(path));
    // The keys are paths relative to the game folder, some with subfolders, and the contents must
    // match byte for byte.
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QCOMPARE(readAll(QDir(game).filePath(it.key())), it.value());

    // The engine has to be startable, which its contents alone do not show, so the permissions are
    // checked as well.
    const QFileInfo engine(QDir(game).filePath(QStringLiteral("engine.exe")));
    QVERIFY(engine.isExecutable());
    // isExecutable() answers for the current user. This asks for the permission of other users
    // too.
    QVERIFY(engine.permission(QFileDevice::ExeOther));
    // The counterpart: a plain text file must not get the executable permission along with the
    // engine.
    QVERIFY(!QFileInfo(QDir(game).filePath(SampleGame::kSharedTextFile)).isExecutable());
}

// One row for each key, so a key that cannot be read is reported by name and the other rows still
// run.
void TestSampleGame::engineSettingsAreReadable_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // The keys the settings dialog reads, each with a value it offers.
    QTest::newRow("display") << "display"
                             << "0";
    QTest::newRow("screen_x") << "screen_x"
                              << "1280";
    QTest::newRow("screen_y") << "screen_y"
                              << "720";
    QTest::newRow("msaa") << "msaa"
                          << "4";
    QTest::newRow("max_fps") << "max_fps"
                             << "60";
    QTest::newRow("vsync") << "vsync"
                           << "1";
    QTest::newRow("show_fps") << "show_fps"
                              << "0";
    QTest::newRow("full_screen") << "full_screen"
                                 << "0";
}

void TestSampleGame::engineSettingsAreReadable()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QVERIFY(SampleGame::create(game));
    const QString path = QDir(game).filePath(QStringLiteral("engine.ini"));
    // The two .ini readers in these tests pass false as the third argument, while the reads of the
    // header with its defines pass true.
    QCOMPARE(CustomSettings::getParamsValue(path, key, false, CustomSettings::CompactValue), value);
}

void TestSampleGame::versionHeaderGivesTheSampleVersion()
{
    QVERIFY(SampleGame::create(game));
    const QString header = QDir(game).filePath(QStringLiteral("Program/_mod_on_off.h"));
    // As the main window reads it: verbatim define values, quotes removed.
    const auto define = [&](const QString &key) {
        // The quotes are removed here and not by getParamsValue(): the test-mode check at the end
        // calls it directly and expects "Off" with its quotes.
        return CustomSettings::getParamsValue(header, key, true, CustomSettings::VerbatimValue)
            .remove(QLatin1Char('"'));
    };
    // The arg() overload with several strings fills all the places in one pass, so a percent sign
    // in one value could not be taken for the next place.
    const QString version =
        QStringLiteral("%1.%2.%3.%4")
            .arg(define(QStringLiteral("VERSION_MAJOR")), define(QStringLiteral("VERSION_MINOR")),
                 define(QStringLiteral("VERSION_PATH")), define(QStringLiteral("VERSION_FIX")));
    QCOMPARE(versionParts(version), versionParts(SampleGame::kVersion));
    // The line above would also pass if the header and kVersion changed together, or if both gave
    // the same useless parts. The literal 1, 0, 0, 5 rules that out.
    QCOMPARE(versionParts(version), (QVector<int> {1, 0, 0, 5}));
    QCOMPARE(define(QStringLiteral("VERSION_DATE")).trimmed(), SampleGame::kVersionDate);
    // The settings dialog's test-mode define.
    QCOMPARE(CustomSettings::getParamsValue(header, QStringLiteral("MOD_BETTATESTMODE"), true,
                                            CustomSettings::VerbatimValue),
             QStringLiteral("\"Off\""));
}

void TestSampleGame::languageAndLauncherSettings()
{
    QVERIFY(SampleGame::create(game));
    QCOMPARE(CustomSettings::getParamsValue(
                 QDir(game).filePath(QStringLiteral("RESOURCE/INI/texts/language.ini")),
                 QStringLiteral("defaultLanguage"), false, CustomSettings::CompactValue),
             QStringLiteral("russian"));

    QSettings launcher(QDir(game).filePath(QStringLiteral("launcher.ini")), QSettings::IniFormat);
    QCOMPARE(launcher.status(), QSettings::NoError);
    // A missing key would also read as 0 through toInt(), so its presence is checked first. The
    // same holds for GameRunner below, whose expected value is an empty string.
    QVERIFY(launcher.contains(QStringLiteral("ServerPriority")));
    QCOMPARE(launcher.value(QStringLiteral("ServerPriority")).toInt(), 0);
    QVERIFY(launcher.contains(QStringLiteral("GameRunner")));
    QCOMPARE(launcher.value(QStringLiteral("GameRunner")).toString(), QString());
    // The demo reaches the launcher through the environment only.
    QVERIFY(!launcher.contains(QStringLiteral("ModsCatalogUrl")));
    QVERIFY(!launcher.contains(QStringLiteral("TestUpdaterUrl")));
}

void TestSampleGame::engineStandInRunsAndLeavesAMarker()
{
    QVERIFY(SampleGame::create(game));
    const QString marker = QDir(game).filePath(SampleGame::kEngineMarker);
    // The marker must be absent before the start, or finding it later would not prove that this
    // run wrote it.
    QVERIFY(!QFileInfo::exists(marker));

    // Started from elsewhere, as a launcher may start it: the marker still lands in the game.
    QProcess engine;
    engine.setWorkingDirectory(temporary->path());
    engine.start(QDir(game).filePath(QStringLiteral("engine.exe")), {QStringLiteral("-windowed")});
    // This also returns false when the process could not be started at all, and errorString() then
    // gives the reason.
    QVERIFY2(engine.waitForFinished(30000), qPrintable(engine.errorString()));
    QCOMPARE(engine.exitStatus(), QProcess::NormalExit);
    QCOMPARE(engine.exitCode(), 0);
    QVERIFY(engine.readAllStandardOutput().contains("engine.exe started"));
    const QList<QByteArray> lines = readAll(marker).split('\n');
    // The argument is expected on the second line. value(1) gives an empty array when there are
    // fewer lines, so a missing marker, read as the single line "<missing>", fails the comparison
    // instead of reading past the end of the list.
    QCOMPARE(lines.value(1), QByteArray("-windowed"));
}

void TestSampleGame::refusesAFolderThatHoldsAnything()
{
    QVERIFY(QDir().mkpath(game));
    // A name with a leading dot is hidden on Unix and left out of a plain directory listing. The
    // refusal must therefore come from a check that counts hidden entries too.
    QFile own(QDir(game).filePath(QStringLiteral(".hidden")));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("mine");
    own.close();

    QString error;
    QVERIFY(!SampleGame::create(game, &error));
    QVERIFY(error.contains(QStringLiteral("not empty")));
    // The listing includes hidden entries and subfolders but not "." and "..". One remaining name
    // shows that the refused call neither added nor removed anything, and the next line that it
    // did not overwrite the file.
    QCOMPARE(QDir(game).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList {QStringLiteral(".hidden")});
    QCOMPARE(readAll(own.fileName()), QByteArray("mine"));

    // An empty folder is fine.
    const QString empty = temporary->filePath(QStringLiteral("empty"));
    QVERIFY(QDir().mkpath(empty));
    // Only the return value counts here, since error may still hold the message of the refusal
    // above.
    QVERIFY(SampleGame::create(empty, &error));
}

void TestSampleGame::makeGameCommand()
{
    QProcess command;
    // ZEL_DEMO_SERVICES has to expand to a string literal, the path of the program, because
    // QStringLiteral accepts nothing else.
    command.start(QStringLiteral(ZEL_DEMO_SERVICES), {QStringLiteral("--make-game"), game});
    QVERIFY(command.waitForFinished(60000));
    QCOMPARE(command.exitCode(), 0);
    QVERIFY(QFileInfo(QDir(game).filePath(QStringLiteral("engine.exe"))).isExecutable());
    QCOMPARE(readAll(QDir(game).filePath(SampleGame::kSharedTextFile)),
             SampleGame::file(SampleGame::kSharedTextFile));

    // A second run finds the folder full and leaves it alone.
    const QByteArray engineIni = readAll(QDir(game).filePath(QStringLiteral("engine.ini")));
    // A QProcess can be started again once it has finished. The exit code and the error output
    // read below belong to this second run.
    command.start(QStringLiteral(ZEL_DEMO_SERVICES), {QStringLiteral("--make-game"), game});
    QVERIFY(command.waitForFinished(60000));
    QCOMPARE(command.exitCode(), 1);
    QVERIFY(command.readAllStandardError().contains("not empty"));
    QCOMPARE(readAll(QDir(game).filePath(QStringLiteral("engine.ini"))), engineIni);
}

// The tests need an event loop for QProcess but no windows, so a QCoreApplication is enough. The
// moc file is included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestSampleGame)
#include "tst_samplegame.moc"
