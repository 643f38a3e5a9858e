// A launcher update (the executable and 300 library, plugin and data files, 160 MiB by
// default, every one of them replacing a file of the running launcher): the application of the
// downloaded archive by Updater::parseLauncherFiles, against the same work done by standard
// tools in the same run: `md5sum` of the archive, `unzip -qo` into a fresh folder, `md5sum` of
// the new and of the old files, `cp` of the old ones into a backup folder, and a few lines of
// Python that give each old file its ".old" name by a hard link and write the new one under a
// temporary name, synced, renamed over it, as our update does.

#include "benchmark.h"
#include "core/digest.h"
#include "tests/support/reportrecorder.h"
#include "tests/support/updatertestpeer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace {
const QString kArchive = QStringLiteral("launcher_update_5_20260101_120000.zip");
const QString kExecutable = QStringLiteral("zel-launcher");

// The launcher's older version of a file: the same size, other bytes.
QByteArray older(QByteArray bytes)
{
    for (int i = 0; i < bytes.size(); i += 4096)
        bytes[i] = char(bytes.at(i) ^ 0x5a);
    return bytes;
}

// The reference: the same steps by standard tools, run by bash in the work folder.
const char *const kReference = R"SH(
set -e
md5sum archive.zip >/dev/null
unzip -qo archive.zip -d fresh
(cd fresh && find . -type f -print0 | xargs -0 md5sum >/dev/null)
(cd game && find . -type f -print0 | xargs -0 md5sum >/dev/null)
mkdir -p backup
(cd game && find . -type f -print0 | xargs -0 cp --parents -t ../backup)
python3 -c "$DURABLE_COPY" fresh game --keep-old
rm -rf fresh
)SH";

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto [totalMiB, fileCount] = bench::sampleSize(argc, argv, 160, 300);
    const int runs = 3;

    const bench::UpdateWork work(kArchive);
    // A quarter of it is the executable, the rest the files beside it.
    bench::Random random(1551);
    const QByteArray executable = bench::generate(2, totalMiB * 1024 * 1024 / 4, random);
    bool written = bench::writeFile(work.source + QLatin1Char('/') + kExecutable, executable)
        && bench::writeFile(work.pristine + QLatin1Char('/') + kExecutable, older(executable));
    written = written
        && bench::forEachSampleFile(totalMiB * 1024 * 1024 * 3 / 4, fileCount,
                                    [&](int, const QString &path, const QByteArray &bytes) {
                                        return bench::writeFile(work.source + QLatin1Char('/') + path, bytes)
                                            && bench::writeFile(work.pristine + QLatin1Char('/') + path,
                                                                older(bytes));
                                    });
    if (!written) {
        bench::out() << "cannot write the sample files" << Qt::endl;
        return 1;
    }
    if (!bench::runTool(QStringLiteral("zip"),
                        {QStringLiteral("-q"), QStringLiteral("-r"), work.archive, kExecutable,
                         QStringLiteral("Program"), QStringLiteral("RESOURCE")},
                        nullptr, work.source)) {
        bench::out() << "zip failed (scripts/bench.sh installs it)" << Qt::endl;
        return 1;
    }
    QDir(work.source).removeRecursively();
    const QMap<QByteArray, QByteArray> headers {
        {QByteArrayLiteral("X-File-Checksum"), Digest::hexOfFile(Digest::Md5, work.archive)}};

    Updater updater(work.game);
    ReportRecorder report(updater);
    const auto ours = [&] { return UpdaterTestPeer::parseLauncherFiles(updater, work.gameArchive, headers); };
    const auto tools = [&] { return bench::runReference(kReference, work.path()); };
    // Before each run, untimed: the old launcher, the archive where the driver leaves it, the
    // previous output gone and dirty pages written back.
    const auto reset = [&] {
        QDir(work.filePath(QStringLiteral("backup"))).removeRecursively();
        QDir(work.game).removeRecursively();
        return bench::runTool(QStringLiteral("cp"), {QStringLiteral("-a"), work.pristine, work.game})
            && QFile::copy(work.archive, work.gameArchive) && (::sync(), true);
    };
    // Both sides end with the new launcher in place and the old one under ".old".
    const auto replaced = [&] {
        QFile now(work.game + QLatin1Char('/') + kExecutable);
        QFile old(work.game + QLatin1Char('/') + kExecutable + QStringLiteral(".old"));
        return now.open(QIODevice::ReadOnly) && old.open(QIODevice::ReadOnly) && now.readAll() == executable
            && old.readAll() == older(executable);
    };

    if (!reset() || !ours() || !replaced() || !reset() || !tools() || !replaced()) {
        bench::out() << "warm-up failed: " << report.plainText(Updater::Log::Launcher) << Qt::endl;
        return 1;
    }
    double oursBest = 1e30;
    double toolsBest = 1e30;
    bool ok = true;
    for (int run = 0; run < runs && ok; ++run) {
        ok = reset();
        oursBest = std::min(oursBest, bench::bestOf(1, [&] { ok = ok && ours(); }));
        ok = ok && replaced() && reset();
        toolsBest = std::min(toolsBest, bench::bestOf(1, [&] { ok = ok && tools(); }));
        ok = ok && replaced();
    }
    if (!ok) {
        bench::out() << "a run failed: " << report.plainText(Updater::Log::Launcher) << Qt::endl;
        return 1;
    }
    bench::out() << QStringLiteral(
                        "launcher update of %1 MiB in %2 files, every one replaced (archive %3 MiB), "
                        "best of %4\n")
                        .arg(totalMiB)
                        .arg(fileCount + 1)
                        .arg(QFileInfo(work.archive).size() / 1048576.0, 0, 'f', 0)
                        .arg(runs)
                 << QStringLiteral("  parseLauncherFiles           %1 s\n").arg(oursBest, 0, 'f', 2)
                 << QStringLiteral("  standard tools               %1 s\n").arg(toolsBest, 0, 'f', 2)
                 << QStringLiteral("  time ratio (ours / tools): %1\n").arg(oursBest / toolsBest, 0, 'f', 2)
                 << Qt::flush;
    return 0;
}
