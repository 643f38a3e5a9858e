/*
 * Turns the configured runner line and the game folder into a program with arguments, then
 * launches it detached. The settings are read again for each command, and the split words go to
 * the process directly, without a shell. The one-line form is built only when the launch fails,
 * for the error report.
 */
#include "app/gamerunner.h"

#include "core/existingcase.h"
#include "core/gamelayout.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QVariant>

#include <cstdio>

namespace {

const char kRunnerKey[] = "GameRunner";
const char kDefaultRunner[] = "wine";

// The runner's command line as written. QSettings reads an unquoted value with a comma as a
// list; joined again, "env A=1,2 wine" stays the command it was.
QString runnerLine(const QString &gameFolder, bool *present)
{
    const QSettings settings(GameLayout::path(gameFolder, GameLayout::kLauncherSettings),
                             QSettings::IniFormat);
    const QVariant value = settings.value(QLatin1String(kRunnerKey));
    *present = value.isValid();
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

QString enginePath(const QString &gameFolder)
{
    bool ambiguous = false;
    QString name = pathWithExistingCase(gameFolder, GameLayout::kEngine, &ambiguous);
    // Two spellings of the name side by side: the one the game ships with.
    if (name.isEmpty())
        name = GameLayout::kEngine;
    return QDir(gameFolder).absoluteFilePath(name);
}

} // namespace

GameRunner::Command GameRunner::command(const QString &gameFolder)
{
    Command command;
    command.workingFolder = QDir(gameFolder).absolutePath();
    const QString engine = enginePath(gameFolder);

    bool present = false;
    const QString line = runnerLine(gameFolder, &present);
    // Presence decides, not emptiness: an absent key gives wine, while an empty value splits into
    // no words and takes the branch below.
    QStringList words = present ? QProcess::splitCommand(line) : QStringList {QLatin1String(kDefaultRunner)};
    if (words.isEmpty()) {
        command.program = engine;
        return command;
    }
    // The first word must leave the list before the rest become arguments: "env A=1 wine" gives
    // program env and arguments A=1, wine, engine path.
    command.program = words.takeFirst();
    command.arguments = words;
    command.arguments.append(engine);
    return command;
}

bool GameRunner::start(const QString &gameFolder, QString *failedCommand)
{
    const Command game = command(gameFolder);
    // True means only that the process was launched; a runner that starts and then fails by itself
    // is not noticed here.
    if (QProcess::startDetached(game.program, game.arguments, game.workingFolder))
        return true;
    const QString described = describe(game);
    std::fprintf(stderr, "zel-launcher: the game did not start: %s\n", qUtf8Printable(described));
    std::fflush(stderr);
    if (failedCommand)
        *failedCommand = described;
    return false;
}

QString GameRunner::describe(const Command &command)
{
    QStringList words;
    for (const QString &word : QStringList(command.program) + command.arguments) {
        // An empty word is quoted too, or it would vanish between two blanks.
        const bool quote =
            word.isEmpty() || word.contains(QLatin1Char(' ')) || word.contains(QLatin1Char('"'));
        // Works on a copy, as replace() edits in place and the word is const.
        words << (quote ? QLatin1Char('"') + QString(word).replace(QLatin1Char('"'), QLatin1String("\\\""))
                          + QLatin1Char('"')
                        : word);
    }
    return words.join(QLatin1Char(' '));
}
