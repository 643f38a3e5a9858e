// Holds an engine on a game folder, as a second launcher process would, until it is told to
// go or is killed:
//
//     store_holder_child <game folder>
//
// Prints "valid" or the state error once the engine stands, then waits for a line on its
// standard input (or its end) and exits, destroying the engine. Exit codes: 0 done, 2 bad
// arguments.

#include "mods/mods.h"
#include "tests/mods/journalfixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 2)
        return 2;
    {
        Mods mods(JournalFixture::catalogUrl(), arguments.at(1));
        QTextStream out(stdout);
        out << (mods.isStateValid() ? QStringLiteral("valid") : mods.stateError()) << '\n';
        out.flush();
        QFile input;
        if (input.open(stdin, QIODevice::ReadOnly))
            input.readLine();
    }
    return 0;
}
