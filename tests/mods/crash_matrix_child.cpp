// Runs one operation of the crash matrix, or only the start-up recovery, on a game folder
// that tst_crashmatrix prepared, and kills itself with SIGKILL right before its n-th file
// operation:
//
//     crash_matrix_child <game folder> <resources folder> <scenario>|recover <n>
//
// For a scenario the engine is constructed first and the operation's file operations are
// counted; for "recover" those of the constructor, which runs the recovery. n = 0 runs to the
// end and prints the file operations made, one per line. Exit codes: 0 done, 1 the operation
// failed, 2 bad arguments, 3 the engine refused the folder.

#include "mods/mods.h"
#include "tests/mods/crashscenarios.h"
#include "tests/support/faultinjector.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <memory>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    bool numeric = false;
    const int killAt = arguments.value(4).toInt(&numeric);
    if (arguments.size() != 5 || !numeric || killAt < 0)
        return 2;
    const QString game = arguments.at(1);
    const QString resources = arguments.at(2);
    const QString name = arguments.at(3);
    const bool recovery = name == QLatin1String("recover");
    CrashScenarios::Scenario scenario;
    if (!recovery && !CrashScenarios::findScenario(name, resources, &scenario))
        return 2;

    std::unique_ptr<FaultInjector> faults;
    const auto arm = [&] {
        faults = std::make_unique<FaultInjector>();
        if (killAt > 0)
            faults->callAt(killAt, [] { std::raise(SIGKILL); });
    };
    if (recovery)
        arm();
    Mods mods(JournalFixture::catalogUrl(), game);
    bool done = mods.isStateValid();
    if (!recovery) {
        if (!done)
            return 3;
        arm();
        done = scenario.operation(mods, game, nullptr);
    }
    QTextStream out(stdout);
    for (const QString &line : faults->describe())
        out << line << '\n';
    return done ? 0 : 1;
}
