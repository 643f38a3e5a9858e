/*
 * Checks how the launch command is made from a game folder's launcher.ini, and what starting it
 * really does. The table slots hand each row to the test of the same name, which builds a fresh
 * game folder for it. Building a command is checked by its parts alone; a start runs script files
 * that record their working folder and arguments in a marker file, and the test polls for that
 * marker. Failed starts are read from standard error, taken over at descriptor level for as long
 * as a capture object lives.
 */
#include "app/gamerunner.h"
#include "tests/support/eventwait.h"
#include "tests/support/gamefolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

// Stands in for standard error while it lives; what was written is read afterwards.
class StandardErrorCapture
{
public:
    // The order matters: text still buffered is flushed to the real standard error first, and the
    // file must be open before its handle is used. The duplicate in m_saved is the only way back
    // once descriptor 2 points at the file.
    StandardErrorCapture()
    {
        std::fflush(stderr);
        m_file.open();
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture() { restore(); }

    // Ends the capture: whatever is written after this call goes to the real standard error. A
    // second call reads the same text again, since the restore does nothing then.
    QString text()
    {
        restore();
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    // Runs from text() and again from the destructor; the -1 in m_saved makes the second run
    // harmless, so the descriptor is not closed twice.
    void restore()
    {
        if (m_saved < 0)
            return;
        // Flushed while descriptor 2 still points at the file, or the last buffered words would
        // miss the capture.
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

// A process reports its working folder with symbolic links resolved, while a temporary path may go
// through one, so the expected side is resolved too. A path that does not exist gives an empty
// string.
QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

class TestGameRunner : public QObject
{
    Q_OBJECT

private slots:
    void command_data();
    void command();
    void engineInItsLetterCase();
    void startsTheGameItself();
    void startsThroughTheRunner();
    void failedStarts_data();
    void failedStarts();
    void neverLooksTheGameUpOnPath();
};

void TestGameRunner::command_data()
{
    QTest::addColumn<QByteArray>("settings"); // launcher.ini as written; null: no file
    QTest::addColumn<QString>("program"); // "<engine>": the game's absolute path
    QTest::addColumn<QStringList>("arguments");

    const QString engine = QStringLiteral("<engine>");
    // A null array, unlike an empty one, makes command() write no launcher.ini at all.
    QTest::newRow("no launcher.ini: wine") << QByteArray() << "wine" << QStringList {engine};
    QTest::newRow("key absent: wine")
        << QByteArray("[General]\nServerPriority=1\n") << "wine" << QStringList {engine};
    // An absent key falls back to wine, but a key that is present and empty means no runner: the
    // game becomes the program and the arguments are empty.
    QTest::newRow("key empty: the game itself")
        << QByteArray("[General]\nGameRunner=\n") << engine << QStringList();
    QTest::newRow("key blank: the game itself") << QByteArray("GameRunner=   \n") << engine << QStringList();
    QTest::newRow("another runner") << QByteArray("GameRunner=wine64\n") << "wine64" << QStringList {engine};
    QTest::newRow("runner with words") << QByteArray("GameRunner=env WINEDEBUG=-all wine\n") << "env"
                                       << QStringList {"WINEDEBUG=-all", "wine", engine};
    // QSettings takes an unquoted comma in an INI value for a list separator, so reading this
    // value as a plain string would not give "LIST=a,b" back.
    QTest::newRow("a comma stays in its word")
        << QByteArray("GameRunner=env LIST=a,b wine\n") << "env" << QStringList {"LIST=a,b", "wine", engine};
    // As QSettings writes a value with quotes in it.
    QTest::newRow("quoted words") << QByteArray(
        "GameRunner=\"\\\"/opt/my runner/run.sh\\\" --windowed \\\"two words\\\"\"\n")
                                  << "/opt/my runner/run.sh"
                                  << QStringList {"--windowed", "two words", engine};
}

// The runner's words as a shell would split them, then the game by its absolute path.
void TestGameRunner::command()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);

    TestGameFolder game;
    if (!settings.isNull())
        QVERIFY(game.writeFile(QStringLiteral("launcher.ini"), settings));
    const QString engine = game.filePath(QStringLiteral("engine.exe"));
    // Only known now, as each row gets its own folder. For "env WINEDEBUG=-all wine" the list
    // becomes "WINEDEBUG=-all", "wine" and the engine's absolute path.
    arguments.replaceInStrings(QStringLiteral("<engine>"), engine);

    const GameRunner::Command command = GameRunner::command(game.path());
    QCOMPARE(command.program, program == QLatin1String("<engine>") ? engine : program);
    QCOMPARE(command.arguments, arguments);
    QCOMPARE(command.workingFolder, game.path());
}

// A game folder copied from Windows may spell the game's name otherwise.
void TestGameRunner::engineInItsLetterCase()
{
    TestGameFolder game;
    QVERIFY(QFile::rename(game.filePath(QStringLiteral("engine.exe")),
                          game.filePath(QStringLiteral("ENGINE.Exe"))));

    const GameRunner::Command command = GameRunner::command(game.path());
    // Without a launcher.ini the program is wine, so the engine is the single argument, spelled as
    // on disk.
    QCOMPARE(command.arguments, QStringList {game.filePath(QStringLiteral("ENGINE.Exe"))});

    // Missing altogether: named as the game ships it.
    QVERIFY(QFile::remove(game.filePath(QStringLiteral("ENGINE.Exe"))));
    QCOMPARE(GameRunner::command(game.path()).arguments,
             QStringList {game.filePath(QStringLiteral("engine.exe"))});
}

void TestGameRunner::startsTheGameItself()
{
    TestGameFolder game;
    QVERIFY(game.makeEngineScript());
    QVERIFY(game.writeFile(QStringLiteral("launcher.ini"), "GameRunner=\n"));

    StandardErrorCapture errors;
    QVERIFY(GameRunner::start(game.path()));
    // start() returns before the script has written its marker, so the record is polled for and
    // not read at once.
    QVERIFY(waitUntil([&] { return !recordedStart(game.engineMarker()).isEmpty(); }));
    // The working folder, and no argument.
    QCOMPARE(recordedStart(game.engineMarker()), QStringList {canonical(game.path())});
    QCOMPARE(errors.text(), QString());
}

void TestGameRunner::startsThroughTheRunner()
{
    TestGameFolder game;
    QTemporaryDir elsewhere;
    // The space in the folder name makes the quotes in the setting necessary: unquoted, the path
    // would split into two words.
    const QString runner = elsewhere.filePath(QStringLiteral("my runner/run.sh"));
    const QString marker = elsewhere.filePath(QStringLiteral("runner-started.txt"));
    QVERIFY(writeStartRecorder(runner, marker));
    {
        // The inner scope matters: QSettings writes the file at the latest when it is destroyed,
        // and start() must find it on disk.
        QSettings settings(game.filePath(QStringLiteral("launcher.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("GameRunner"),
                          QStringLiteral("\"%1\" --windowed \"two words\"").arg(runner));
    }

    QVERIFY(GameRunner::start(game.path()));
    QVERIFY(waitUntil([&] { return !recordedStart(marker).isEmpty(); }));
    QCOMPARE(recordedStart(marker),
             QStringList({canonical(game.path()), "--windowed", "two words", game.filePath("engine.exe")}));
    // The recorder script does not run its arguments, so an engine marker could come only from the
    // launcher starting the game past its runner.
    QVERIFY(!QFile::exists(game.engineMarker()));
}

void TestGameRunner::failedStarts_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("withGame");
    QTest::addColumn<QString>("named"); // in the error line; "<engine>": the game's path

    QTest::newRow("runner missing") << QByteArray("GameRunner=/nonexistent/zel-runner --fast\n") << true
                                    << "/nonexistent/zel-runner --fast <engine>";
    QTest::newRow("game missing") << QByteArray("GameRunner=\n") << false << "<engine>";
    // The folder's engine.exe cannot be run until makeEngineScript() is called, which this test
    // does not do.
    QTest::newRow("game not executable") << QByteArray("GameRunner=\n") << true << "<engine>";
}

// Nothing came up: one line on standard error says which command failed.
void TestGameRunner::failedStarts()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, withGame);
    QFETCH(QString, named);

    TestGameFolder game;
    QVERIFY(game.writeFile(QStringLiteral("launcher.ini"), settings));
    if (!withGame)
        QVERIFY(QFile::remove(game.filePath(QStringLiteral("engine.exe"))));
    named.replace(QStringLiteral("<engine>"), game.filePath(QStringLiteral("engine.exe")));

    StandardErrorCapture errors;
    QVERIFY(!GameRunner::start(game.path()));
    // The whole capture is compared, so a second line or a missing line end fails too. A runner's
    // words are named with the game last.
    QCOMPARE(errors.text(), QStringLiteral("zel-launcher: the game did not start: %1\n").arg(named));
}

// The game in the folder, or nothing: never a program of that name somewhere on PATH.
void TestGameRunner::neverLooksTheGameUpOnPath()
{
    TestGameFolder game;
    QVERIFY(QFile::remove(game.filePath(QStringLiteral("engine.exe"))));
    QVERIFY(game.writeFile(QStringLiteral("launcher.ini"), "GameRunner=\n"));
    QTemporaryDir onPath;
    const QString impostorMarker = onPath.filePath(QStringLiteral("impostor-started.txt"));
    QVERIFY(writeStartRecorder(onPath.filePath(QStringLiteral("engine.exe")), impostorMarker));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(onPath.path()) + ':' + path);
    // A failed QVERIFY returns early; the guard still puts PATH back for whatever runs later in
    // this process.
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });

    StandardErrorCapture errors;
    QVERIFY(!GameRunner::start(game.path()));
    // A game that does start, started after the refused one: once it has run, a program the
    // runner had started for the refused game would have run too.
    TestGameFolder later;
    QVERIFY(later.makeEngineScript());
    QVERIFY(later.writeFile(QStringLiteral("launcher.ini"), "GameRunner=\n"));
    QVERIFY(GameRunner::start(later.path()));
    QVERIFY(waitUntil([&] { return !recordedStart(later.engineMarker()).isEmpty(); }));
    QVERIFY(!QFile::exists(impostorMarker));
}

QTEST_GUILESS_MAIN(TestGameRunner)
#include "tst_gamerunner.moc"
