#pragma once

// The journaled operations of the engine as the crash matrix drives them, shared by
// tst_crashmatrix and its child program: each scenario builds the game folder as it stands
// before its operation (through the engine's own operations), and runs the operation on an
// engine constructed on such a folder. Both halves work on plain paths, so that a child
// process can run an operation on a folder the test prepared.

#include "core/fileops.h"
#include "mods/mods.h"
#include "mods/storelayout.h"
#include "tests/mods/journalfixture.h"
#include "tests/support/zipfixture.h"
#include "tests/support/modstestpeer.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace CrashScenarios {

using namespace JournalFixture;

// "a b c" -> "a\nb\nc\n": text files the line merge can work on.
inline QByteArray text(const char *words)
{
    QByteArray result;
    for (const QByteArray &word : QByteArray(words).split(' '))
        result += word + '\n';
    return result;
}

inline const QByteArray kBase = text("a b c d e");
inline const QByteArray kClashGamma = text("a X c d e");
inline const QByteArray kClashDelta = text("a Y c d e");
inline const QByteArray kPatched = text("a XY c d e");

inline bool writeAt(const QString &game, const QString &relative, const QByteArray &bytes)
{
    const QString target = QDir(game).filePath(relative);
    QFile file(target);
    return QDir().mkpath(QFileInfo(target).absolutePath())
        && file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
        && file.flush();
}

// The files of a mod in its staging folder, as staging leaves them; the records it hands on.
inline QList<Mods::FileRecord> stage(const QString &game, const QString &slug, const QList<ModFile> &files)
{
    for (const ModFile &file : files) {
        if (!writeAt(game, stagedOf(slug, file.record.path), file.bytes))
            return {};
    }
    return recordsOf(files);
}

inline QJsonObject catalogEntry(const QString &name, const QString &version)
{
    return {{"name", name},
            {"version", version},
            {"game_version", "1.5.0.0"},
            {"hash", hex((name + version).toUtf8())}};
}

// alpha: a plain mod that replaces two game files and adds files in folders it creates; its
// second version keeps one path, adds one in alpha 1's folders, replaces another game file
// and makes a folder of its own.
inline QList<ModFile> alpha1()
{
    return {modFile("Program/orig.txt", "alpha orig\n"), modFile("Program/new.txt", "alpha new\n"),
            modFile("Deep/A/b.txt", "alpha deep\n"), modFile("RESOURCE/tex.dds", "alpha tex\n")};
}
inline QList<ModFile> alpha2()
{
    return {modFile("Program/orig.txt", "alpha 2 orig\n"), modFile("Deep/A/c.txt", "alpha 2 c\n"),
            modFile("Program/extra.txt", "alpha 2 extra\n"), modFile("Fresh/x.txt", "alpha 2 fresh\n")};
}
// ann and bob edit different lines of one game file: their layer is merged.
inline QList<ModFile> ann()
{
    return {modFile("Program/Notes.txt", text("A b c d e")), modFile("Mods/Ann/own.txt", "ann\n")};
}
inline QList<ModFile> bob()
{
    return {modFile("program/notes.txt", text("a b c d E")), modFile("Mods/Bob/own.txt", "bob\n")};
}
// gamma and delta edit the same line: only the compatibility patch "fix" resolves them.
inline QList<ModFile> gamma()
{
    return {modFile("Program/Clash.txt", kClashGamma)};
}
inline QList<ModFile> delta()
{
    return {modFile("Program/Clash.txt", kClashDelta), modFile("Mods/Delta/d.txt", "delta\n")};
}
inline QList<ModFile> fixFiles()
{
    return {modFile("Program/Clash.txt", kPatched)};
}
inline QJsonObject fixPatch()
{
    const QJsonArray requirements {QJsonObject {{"slug", "gamma"}, {"archive_sha256", hex("Gamma1")}},
                                   QJsonObject {{"slug", "delta"}, {"archive_sha256", hex("Delta1")}}};
    const QJsonArray inputs {QJsonObject {{"slug", "gamma"}, {"sha256", hex(kClashGamma)}},
                             QJsonObject {{"slug", "delta"}, {"sha256", hex(kClashDelta)}}};
    const QJsonObject resolve {{"path", "Program/Clash.txt"},
                               {"base_sha256", hex(kBase)},
                               {"inputs", inputs},
                               {"output_sha256", hex(kPatched)}};
    return {{"slug", "fix"},
            {"category", "compatibility_patch"},
            {"name", "Fix"},
            {"requires", requirements},
            {"resolves", QJsonArray {resolve}}};
}

inline QString localArchive(const QString &resources)
{
    return QDir(resources).filePath(QStringLiteral("local.zip"));
}

// One step of building a folder: an operation of the engine; false stops the build.
using Step = std::function<bool(Mods &mods, const QString &game, QString *error)>;

// As the install road ends an apply whatever its outcome: the staged files go.
inline bool discardStaging(Mods &mods, const QStringList &slugs, bool applied)
{
    for (const QString &slug : slugs)
        StoreLayout::removeManagedTree(ModsTestPeer::gamePath(mods, QStringLiteral(".zel-mods")),
                                       QStringLiteral("staging"), ModsTestPeer::modStorageName(mods, slug));
    return applied;
}

inline Step installs(const QString &slug, const QString &name, const QList<ModFile> &files)
{
    return [=](Mods &mods, const QString &game, QString *error) {
        return discardStaging(
            mods, {slug},
            ModsTestPeer::applyInstall(mods, slug, catalogEntry(name, "1"), stage(game, slug, files), error));
    };
}
inline Step updates(const QString &slug, const QString &name, const QList<ModFile> &files)
{
    return [=](Mods &mods, const QString &game, QString *error) {
        return discardStaging(
            mods, {slug},
            ModsTestPeer::applyUpdate(mods, slug, catalogEntry(name, "2"), stage(game, slug, files), error));
    };
}
// delta over gamma, as the compatibility-patch road installs it with the patch "fix".
inline Step installsPatched()
{
    return [](Mods &mods, const QString &game, QString *error) {
        const bool applied = ModsTestPeer::applyLayeredChange(
            mods, "delta", catalogEntry("Delta", "1"), stage(game, "delta", delta()), ModOperation::Install,
            error, fixPatch(), stage(game, "fix", fixFiles()));
        return discardStaging(mods, {"delta", "fix"}, applied);
    };
}
inline Step removes(const QString &slug)
{
    return [=](Mods &mods, const QString &, QString *error) { return mods.remove(slug, error); };
}
inline Step installsLocal(const QString &resources)
{
    return [=](Mods &mods, const QString &, QString *error) {
        return mods.installLocalArchive(localArchive(resources), "Local", "Me", "Mine", nullptr, error);
    };
}
inline Step repairs()
{
    return [](Mods &mods, const QString &, QString *error) { return mods.removeAllForRepair(error); };
}

struct Scenario
{
    QString name;
    QList<Step> setup; // the mods installed before the operation, in order
    Step operation;
};

// The game before any mod: files that mods replace or merge and one that none touches; the local
// archive replaces a game file and adds files in a folder of its own.
inline bool prepareGame(const QString &game, const QString &resources)
{
    const ZipFixture local = ZipFixture()
                                 .addFile("Local/RESOURCE/keep.ini", "local keep\n")
                                 .addFile("Local/Program/local/l.txt", "local\n")
                                 .addFile("Local/RESOURCE/INI/new.ini", "local ini\n");
    return writeAt(game, "Program/orig.txt", "game orig\n")
        && writeAt(game, "Program/extra.txt", "game extra\n")
        && writeAt(game, "RESOURCE/tex.dds", "game tex\n")
        && writeAt(game, "RESOURCE/keep.ini", "game keep\n")
        && writeAt(game, "RESOURCE/untouched.ini", "untouched\n") && writeAt(game, "Program/Notes.txt", kBase)
        && writeAt(game, "Program/Clash.txt", kBase) && local.write(localArchive(resources));
}

// Every scenario starts from the plain mod "other", so that each operation also has to leave
// an unrelated mod alone.
inline QList<Scenario> scenarios(const QString &resources)
{
    const Step other = installs("other", "Other", {modFile("Program/other.txt", "other\n")});
    const Step alpha = installs("alpha", "Alpha", alpha1());
    const Step withAnn = installs("ann", "Ann", ann());
    const Step withBob = installs("bob", "Bob", bob());
    const Step withGamma = installs("gamma", "Gamma", gamma());
    return {
        {"install", {other}, alpha},
        {"update", {other, alpha}, updates("alpha", "Alpha", alpha2())},
        {"remove", {other, alpha}, removes("alpha")},
        {"layered install merged", {other, withAnn}, withBob},
        {"layered remove merged", {other, withAnn, withBob}, removes("bob")},
        {"layered install patched", {other, withGamma}, installsPatched()},
        {"layered remove patched", {other, withGamma, installsPatched()}, removes("delta")},
        {"local install", {other}, installsLocal(resources)},
        {"repair",
         {other, alpha, updates("alpha", "Alpha", alpha2()), withAnn, withBob, withGamma, installsPatched(),
          installsLocal(resources)},
         repairs()},
    };
}

inline bool findScenario(const QString &name, const QString &resources, Scenario *found)
{
    for (const Scenario &scenario : scenarios(resources)) {
        if (scenario.name == name) {
            *found = scenario;
            return true;
        }
    }
    return false;
}

// The folder as it stands before the scenario's operation, each mod set up by an engine of
// its own, as separate runs of the program would.
inline bool prepare(const Scenario &scenario, const QString &game, const QString &resources)
{
    if (!prepareGame(game, resources))
        return false;
    for (int i = 0; i < scenario.setup.size(); ++i) {
        Mods mods(catalogUrl(), game);
        QString error;
        if (!mods.isStateValid() || !scenario.setup.at(i)(mods, game, &error)) {
            qWarning() << scenario.name << "setup step" << i << "failed:" << error << mods.stateError();
            return false;
        }
    }
    return true;
}

} // namespace CrashScenarios
