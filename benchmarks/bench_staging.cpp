// Staging a mod archive (512 MiB in 2,000 files by default) with Mods::stageArchive against
// `unzip -o` and `bsdtar -xf` of the same archive into fresh folders, in the same run (all three
// must unpack the same bytes), with the memory our staging needs above the idle process. The
// archive is made by `zip` from generated files:
// scripts that compress well, structured binaries that compress somewhat, and random data
// that does not compress at all (stored, as zip does with packed textures).

#include "benchmark.h"
#include "core/digest.h"
#include "mods/mods.h"
#include "tests/support/processmemory.h"
#include "tests/support/modstestpeer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 totalMiB = argc > 1 ? QByteArray(argv[1]).toLongLong() : 512;
    const int fileCount = argc > 2 ? QByteArray(argv[2]).toInt() : 2000;
    const int runs = 3;
    const qint64 total = totalMiB * 1024 * 1024;

    QTemporaryDir work;
    const QString source = work.filePath(QStringLiteral("source"));
    const QString gameDir = work.filePath(QStringLiteral("game"));
    const QString archive = work.filePath(QStringLiteral("mod.zip"));
    QDir().mkpath(gameDir + QStringLiteral("/Program"));
    QDir().mkpath(gameDir + QStringLiteral("/RESOURCE"));

    QJsonArray manifestFiles;
    const bool written =
        bench::forEachSampleFile(total, fileCount, [&](int, const QString &path, const QByteArray &bytes) {
            const QString target = source + QLatin1Char('/') + path;
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile file(target);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
                bench::out() << "cannot write " << target << Qt::endl;
                return false;
            }
            manifestFiles.append(
                QJsonObject {{"path", path},
                             {"hash", QString::fromLatin1(Digest::hexOf(Digest::Sha256, bytes))},
                             {"size", double(bytes.size())}});
            return true;
        });
    if (!written)
        return 1;
    if (!bench::zipGameTrees(source, archive)) {
        bench::out() << "zip failed (scripts/bench.sh installs it)" << Qt::endl;
        return 1;
    }
    QDir(source).removeRecursively();

    const QString slug = QStringLiteral("bench-mod");
    Mods mods(QUrl(QStringLiteral("http://127.0.0.1:9/mods/api/catalog")), gameDir);
    QList<Mods::FileRecord> records;
    QString error;
    const QJsonObject manifest {{"mod_slug", slug}, {"files", manifestFiles}};
    if (!ModsTestPeer::validateManifest(mods, slug, manifest, &records, &error)) {
        bench::out() << "manifest refused: " << error << Qt::endl;
        return 1;
    }
    const QString fresh = work.filePath(QStringLiteral("unzipped"));
    const QString freshBsdtar = work.filePath(QStringLiteral("bsdtar"));
    const auto runBsdtar = [&] {
        QDir().mkpath(freshBsdtar);
        return bench::runTool(QStringLiteral("bsdtar"),
                              {QStringLiteral("-xf"), archive, QStringLiteral("-C"), freshBsdtar});
    };
    const bool timeTool = QFileInfo::exists(QStringLiteral("/usr/bin/time"));
    const QString rssFile = work.filePath(QStringLiteral("unzip-rss"));
    const auto runUnzip = [&] {
        QStringList arguments {QStringLiteral("-o"), QStringLiteral("-q"), archive, QStringLiteral("-d"),
                               fresh};
        if (timeTool)
            arguments = QStringList {QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"),
                                     rssFile, QStringLiteral("unzip")}
                + arguments;
        return bench::runTool(timeTool ? QStringLiteral("/usr/bin/time") : QStringLiteral("unzip"),
                              arguments);
    };
    // The idle figure is taken before the first staging, so the peak covers every run. One
    // untimed run of each reads the archive into the page cache for both.
    const qint64 idleKiB = ProcessMemory::residentKiB();
    const bool peakKnown = ProcessMemory::resetPeak();
    if (!runUnzip() || !runBsdtar() || !ModsTestPeer::stageArchive(mods, archive, slug, records, &error)) {
        bench::out() << "warm-up failed (scripts/bench.sh installs unzip and bsdtar): " << error << Qt::endl;
        return 1;
    }

    double ours = 1e30;
    double tool = 1e30;
    double bsdtar = 1e30;
    bool ok = true;
    for (int run = 0; run < runs && ok; ++run) {
        // Clearing the previous output and writing back dirty pages stay outside both timings.
        QDir(ModsTestPeer::stagingPath(mods, slug)).removeRecursively();
        QDir(fresh).removeRecursively();
        QDir(freshBsdtar).removeRecursively();
        ::sync();
        ours = std::min(ours, bench::bestOf(1, [&] {
                            ok = ok && ModsTestPeer::stageArchive(mods, archive, slug, records, &error);
                        }));
        ::sync();
        tool = std::min(tool, bench::bestOf(1, [&] { ok = ok && runUnzip(); }));
        ::sync();
        bsdtar = std::min(bsdtar, bench::bestOf(1, [&] { ok = ok && runBsdtar(); }));
    }
    const qint64 peakKiB = ProcessMemory::peakResidentKiB();
    if (!ok) {
        bench::out() << "a run failed: " << error << Qt::endl;
        return 1;
    }
    // All three unpacked the same files: each holds the bytes its manifest entry names.
    if (!bench::foldersHold({ModsTestPeer::stagingPath(mods, slug), fresh, freshBsdtar}, records))
        return 1;
    QFile rss(rssFile);
    const qint64 unzipKiB =
        timeTool && rss.open(QIODevice::ReadOnly) ? rss.readAll().trimmed().toLongLong() : -1;
    const double mib = double(totalMiB);
    const double growthMiB = (peakKiB - idleKiB) / 1024.0;
    bench::out()
        << QStringLiteral("staging %1 MiB in %2 files (archive %3 MiB), best of %4\n")
               .arg(totalMiB)
               .arg(fileCount)
               .arg(QFileInfo(archive).size() / 1048576.0, 0, 'f', 0)
               .arg(runs)
        << QStringLiteral("  Mods::stageArchive   %1 s  %2 MiB/s\n")
               .arg(ours, 0, 'f', 2)
               .arg(mib / ours, 0, 'f', 0)
        << QStringLiteral("  unzip -o             %1 s  %2 MiB/s\n")
               .arg(tool, 0, 'f', 2)
               .arg(mib / tool, 0, 'f', 0)
        << QStringLiteral("  bsdtar -xf           %1 s  %2 MiB/s\n")
               .arg(bsdtar, 0, 'f', 2)
               .arg(mib / bsdtar, 0, 'f', 0)
        << QStringLiteral("  time ratio (ours / unzip): %1 (target at most 2.00)\n")
               .arg(ours / tool, 0, 'f', 2)
        << QStringLiteral("  time ratio (ours / bsdtar): %1 (target at most 1.00)\n")
               .arg(ours / bsdtar, 0, 'f', 2)
        << (peakKnown ? QStringLiteral("  peak RSS above idle: %1 MiB (idle %2 MiB; target under 64 MiB)\n")
                            .arg(growthMiB, 0, 'f', 1)
                            .arg(idleKiB / 1024.0, 0, 'f', 1)
                      : QStringLiteral("  peak RSS above idle: unknown (no /proc/self/clear_refs)\n"))
        << (unzipKiB >= 0
                ? QStringLiteral("  unzip's own peak RSS: %1 MiB\n").arg(unzipKiB / 1024.0, 0, 'f', 1)
                : QString())
        << Qt::flush;
    return 0;
}
