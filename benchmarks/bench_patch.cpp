// Applying a game patch (2,000 files, 512 MiB by default, 500 of them replacing game files):
// the driver's inspection of the downloaded archive in verify mode followed by
// Updater::parseFixFiles, against the same work done by standard tools in the same run:
// `md5sum` of the archive, `unzip -qo` into two fresh folders, `md5sum` of the extracted files
// and of the 500 game files, `cp` of those into a backup folder, and a durable copy of the
// 2,000 files into the game folder (a few lines of Python: each file written under a temporary
// name, synced and renamed, as our save file does), with the memory our side needs above the
// idle process.

#include "benchmark.h"
#include "core/digest.h"
#include "tests/support/processmemory.h"
#include "tests/support/reportrecorder.h"
#include "tests/support/updatertestpeer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace {
const QString kArchive = QStringLiteral(".zel-mods/downloads/fix_update_0_20260101_120000.zip");
// One game file in four is replaced; the others are new.
constexpr int kReplacedEvery = 4;

bool copyTree(const QString &from, const QString &to)
{
    QDir(to).removeRecursively();
    return bench::runTool(QStringLiteral("cp"), {QStringLiteral("-a"), from, to});
}

// The reference: the same steps by standard tools, run by bash in the work folder.
const char *const kReference = R"SH(
set -e
md5sum archive.zip >/dev/null
unzip -qo archive.zip -d fresh1
unzip -qo archive.zip -d fresh2
(cd fresh1 && find . -type f -print0 | xargs -0 md5sum >/dev/null)
(cd game && xargs -a ../replaced.txt -d '\n' md5sum >/dev/null)
mkdir -p backup
(cd game && xargs -a ../replaced.txt -d '\n' cp --parents -t ../backup)
python3 -c "$DURABLE_COPY" fresh1 game
rm -rf fresh1 fresh2
)SH";
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto [totalMiB, fileCount] = bench::sampleSize(argc, argv, 512, 2000);
    const int runs = 3;

    const bench::UpdateWork work(kArchive);
    QStringList replaced;
    const bool written = bench::forEachSampleFile(
        totalMiB * 1024 * 1024, fileCount, [&](int index, const QString &path, const QByteArray &bytes) {
            if (index % kReplacedEvery == 0) {
                // The game's older version of the file: the same size, other bytes.
                QByteArray older = bytes;
                for (int i = 0; i < older.size(); i += 4096)
                    older[i] = char(older.at(i) ^ 0x5a);
                if (!bench::writeFile(work.pristine + QLatin1Char('/') + path, older))
                    return false;
                replaced << path;
            }
            return bench::writeFile(work.source + QLatin1Char('/') + path, bytes);
        });
    QDir().mkpath(work.pristine + QStringLiteral("/.zel-mods/downloads"));
    QFile list(work.filePath(QStringLiteral("replaced.txt")));
    if (!written || !list.open(QIODevice::WriteOnly)
        || list.write(replaced.join('\n').toUtf8() + '\n') <= 0) {
        bench::out() << "cannot write the sample files" << Qt::endl;
        return 1;
    }
    list.close();
    if (!bench::zipGameTrees(work.source, work.archive)) {
        bench::out() << "zip failed (scripts/bench.sh installs it)" << Qt::endl;
        return 1;
    }
    QDir(work.source).removeRecursively();
    const QMap<QByteArray, QByteArray> headers {
        {QByteArrayLiteral("X-File-Checksum"), Digest::hexOfFile(Digest::Md5, work.archive)}};

    Updater updater(work.game);
    ReportRecorder report(updater);
    report.setShowsLog(Updater::Log::Launcher, false);
    QString error;
    const auto ours = [&] {
        QStringList files;
        if (!Updater::inspectFixArchive(work.game, work.gameArchive, headers, files, &error, true))
            return false;
        if (!UpdaterTestPeer::parseFixFiles(updater, work.gameArchive, headers)) {
            error = report.plainText(Updater::Log::Game).section(QLatin1Char('\n'), -1);
            return false;
        }
        return true;
    };
    const auto tools = [&] { return bench::runReference(kReference, work.path()); };
    // Before each run, untimed: the game as it was, the archive where the driver leaves it,
    // the previous output gone and dirty pages written back. The record keeps only the log's
    // current page, as a view would, so that the runs' reports do not pile up in the peak.
    const auto reset = [&] {
        report.forgetEarlierPages(Updater::Log::Game);
        QDir(work.filePath(QStringLiteral("backup"))).removeRecursively();
        return copyTree(work.pristine, work.game) && QFile::copy(work.archive, work.gameArchive)
            && (::sync(), true);
    };

    // The idle figure is taken before the first application, so the peak covers every run.
    // One untimed run of each reads the archive into the page cache for both.
    const qint64 idleKiB = ProcessMemory::residentKiB();
    const bool peakKnown = ProcessMemory::resetPeak();
    if (!reset() || !ours() || !reset() || !tools()) {
        bench::out() << "warm-up failed: " << error << Qt::endl;
        return 1;
    }
    double oursBest = 1e30;
    double toolsBest = 1e30;
    bool ok = true;
    for (int run = 0; run < runs && ok; ++run) {
        ok = reset();
        oursBest = std::min(oursBest, bench::bestOf(1, [&] { ok = ok && ours(); }));
        ok = ok && reset();
        toolsBest = std::min(toolsBest, bench::bestOf(1, [&] { ok = ok && tools(); }));
    }
    const qint64 peakKiB = ProcessMemory::peakResidentKiB();
    if (!ok) {
        bench::out() << "a run failed: " << error << Qt::endl;
        return 1;
    }
    bench::out() << QStringLiteral(
                        "patch of %1 MiB in %2 files replacing %3 game files (archive %4 MiB), best of %5\n")
                        .arg(totalMiB)
                        .arg(fileCount)
                        .arg(replaced.size())
                        .arg(QFileInfo(work.archive).size() / 1048576.0, 0, 'f', 0)
                        .arg(runs)
                 << QStringLiteral("  inspection + parseFixFiles   %1 s\n").arg(oursBest, 0, 'f', 2)
                 << QStringLiteral("  standard tools               %1 s\n").arg(toolsBest, 0, 'f', 2)
                 << QStringLiteral("  time ratio (ours / tools): %1 (target at most 2.00)\n")
                        .arg(oursBest / toolsBest, 0, 'f', 2)
                 << (peakKnown
                         ? QStringLiteral(
                               "  peak RSS above idle: %1 MiB (idle %2 MiB; target under 64 MiB)\n")
                               .arg((peakKiB - idleKiB) / 1024.0, 0, 'f', 1)
                               .arg(idleKiB / 1024.0, 0, 'f', 1)
                         : QStringLiteral("  peak RSS above idle: unknown (no /proc/self/clear_refs)\n"))
                 << Qt::flush;
    return 0;
}
