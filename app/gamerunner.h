#pragma once

#include <QString>
#include <QStringList>

// Starts the game. engine.exe is a Windows program, which this desktop runs through a runner:
// the command line under the key GameRunner of launcher.ini in the game folder, wine when the
// key is absent. Present but empty, the key starts engine.exe itself (a native build). The
// game is always named by its absolute path, so no runner and no start ever looks it up on
// PATH.
class GameRunner
{
public:
    struct Command
    {
        QString program;
        QStringList arguments;
        QString workingFolder;
    };

    // How the game of `gameFolder` starts: the runner's words as a shell would split them
    // (without a shell), then the absolute path of engine.exe in the letter case the folder
    // has; the game folder is the working folder.
    static Command command(const QString &gameFolder);

    // Starts the game detached. When it does not start, one line naming the command goes to
    // standard error, `failedCommand` (may be null) receives the command as describe() writes
    // it, and the result is false: a player on this desktop learns why nothing came up.
    static bool start(const QString &gameFolder, QString *failedCommand = nullptr);

    // The command as one line, each word that holds a blank or a quote in double quotes.
    static QString describe(const Command &command);
};
