// Drives one journaled operation of the engine on a game folder prepared by
// tst_journalcrash, and can kill itself with SIGKILL right before its n-th file operation:
//
//     journal_crash_child <game folder> install|remove <n>
//
// n = 0 runs to the end and prints the file operations made, one per line. Exit codes:
// 0 done, 1 the operation failed, 2 bad arguments, 3 the engine refused the folder.

#include "core/fileops.h"
#include "mods/mods.h"
#include "mods/storelayout.h"
#include "tests/mods/journalfixture.h"
#include "tests/support/faultinjector.h"
#include "tests/support/modstestpeer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <csignal>

using namespace JournalFixture;

namespace {
const QString kSlug = QStringLiteral("alpha");

// The mod's files in its staging folder, written after the engine started (a start deletes
// what a stopped run left there) and outside the file operations counted.
bool stage(Mods &mods)
{
    for (const ModFile &file : alphaV1()) {
        QFile staged(ModsTestPeer::gamePath(mods, stagedOf(kSlug, file.record.path)));
        if (!QDir().mkpath(QFileInfo(staged.fileName()).absolutePath())
            || !staged.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || staged.write(file.bytes) != file.bytes.size())
            return false;
    }
    return true;
}

// A plain install in the engine's order: back up what the mod replaces, journal, copy the
// staged files in, record the mod, delete the journal, drop the staged files.
bool install(Mods &mods)
{
    const QList<Mods::FileRecord> records = recordsOf(alphaV1());
    for (const Mods::FileRecord &record : records) {
        if (record.original
            && !ModsTestPeer::copyAtomically(mods, ModsTestPeer::gamePath(mods, record.path),
                                             ModsTestPeer::backupPath(mods, kSlug, record.path)))
            return false;
    }
    if (!ModsTestPeer::writeJournal(mods, JournalKind::Install, kSlug, records))
        return false;
    const QString staging =
        QStringLiteral("staging/") + ModsTestPeer::modStorageName(mods, kSlug) + QLatin1Char('/');
    for (const Mods::FileRecord &record : records) {
        if (!ModsTestPeer::copyAtomically(mods, ModsTestPeer::statePath(mods, staging + record.path),
                                          ModsTestPeer::gamePath(mods, record.path)))
            return false;
    }
    ModsTestPeer::setInstalledEntry(mods, kSlug, entryOf(QStringLiteral("1"), alphaV1()));
    if (!ModsTestPeer::saveState(mods) || !ModsTestPeer::clearJournal(mods))
        return false;
    StoreLayout::removeManagedTree(ModsTestPeer::gamePath(mods, QStringLiteral(".zel-mods")),
                                   QStringLiteral("staging"), ModsTestPeer::modStorageName(mods, kSlug));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    bool numeric = false;
    const int killAt = arguments.value(3).toInt(&numeric);
    const QString mode = arguments.value(2);
    if (arguments.size() != 4 || !numeric
        || (mode != QLatin1String("install") && mode != QLatin1String("remove")))
        return 2;

    Mods mods(catalogUrl(), arguments.at(1));
    if (!mods.isStateValid())
        return 3;
    if (mode == QLatin1String("install") && !stage(mods))
        return 1;
    FaultInjector faults;
    if (killAt > 0)
        faults.callAt(killAt, [] { std::raise(SIGKILL); });
    const bool done = mode == QLatin1String("install") ? install(mods) : mods.remove(kSlug);
    QTextStream out(stdout);
    for (const QString &line : faults.describe())
        out << line << '\n';
    return done ? 0 : 1;
}
