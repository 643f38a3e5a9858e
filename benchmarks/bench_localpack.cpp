// Installing a local pack of many small files (20,000 files of 1 KiB by default, as packs of
// scripts and texts are) with Mods::installLocalArchive, against `unzip` of the same archive
// followed by one `sync`, in the same run: the least a durable unpacking of these files costs.
// Both sides must put the same bytes in place.

#include "benchmark.h"
#include "mods/mods.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <unistd.h>

namespace {
QString packPath(int index)
{
    // Half scripts, half texts, a few hundred files to a folder, as the game's own trees.
    return index % 2 == 0 ? QStringLiteral("Program/scripts/part%1/file%2.c").arg(index % 64).arg(index)
                          : QStringLiteral("RESOURCE/INI/texts/set%1/text%2.txt").arg(index % 64).arg(index);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int fileCount = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;
    const int fileSize = argc > 2 ? QByteArray(argv[2]).toInt() : 1024;
    const int runs = argc > 3 ? QByteArray(argv[3]).toInt() : 3;

    QTemporaryDir work(QDir::currentPath() + QStringLiteral("/bench-localpack-XXXXXX"));
    const QString source = work.filePath(QStringLiteral("source"));
    const QString archive = work.filePath(QStringLiteral("pack.zip"));
    QList<Mods::FileRecord> records;
    bench::Random random(64);
    for (int i = 0; i < fileCount; ++i) {
        const QByteArray bytes = bench::generate(i % 2, fileSize, random);
        if (!bench::writeFile(source + QLatin1Char('/') + packPath(i), bytes)) {
            bench::out() << "cannot write the sample files" << Qt::endl;
            return 1;
        }
        records.append(bench::recordOf(packPath(i), bytes));
    }
    if (!bench::zipGameTrees(source, archive)) {
        bench::out() << "zip failed (scripts/bench.sh installs it)" << Qt::endl;
        return 1;
    }
    QDir(source).removeRecursively();

    double ours = 1e30;
    double reference = 1e30;
    for (int run = 0; run < runs; ++run) {
        const QString game = work.filePath(QStringLiteral("game%1").arg(run));
        const QString unzipped = work.filePath(QStringLiteral("unzipped%1").arg(run));
        QDir().mkpath(game + QStringLiteral("/Program"));
        QDir().mkpath(game + QStringLiteral("/RESOURCE"));
        Mods mods(QUrl(QStringLiteral("http://127.0.0.1:9/mods/api/catalog")), game);
        // Dirty pages of the preparation are written back outside both timings.
        ::sync();
        QString error;
        bool installed = false;
        ours = std::min(ours, bench::bestOf(1, [&] {
                            installed = mods.installLocalArchive(archive, QStringLiteral("Pack"),
                                                                 QStringLiteral("Bench"),
                                                                 QStringLiteral("Small files"), nullptr, &error);
                        }));
        if (!installed) {
            bench::out() << "install failed: " << error << Qt::endl;
            return 1;
        }
        ::sync();
        bool unpacked = false;
        reference = std::min(reference, bench::bestOf(1, [&] {
                                 unpacked = bench::runTool(QStringLiteral("unzip"),
                                                           {QStringLiteral("-q"), QStringLiteral("-o"), archive,
                                                            QStringLiteral("-d"), unzipped})
                                     && bench::runTool(QStringLiteral("sync"), {});
                             }));
        if (!unpacked) {
            bench::out() << "unzip failed (scripts/bench.sh installs it)" << Qt::endl;
            return 1;
        }
        if (!bench::foldersHold({game, unzipped}, records))
            return 1;
        QDir(game).removeRecursively();
        QDir(unzipped).removeRecursively();
    }

    bench::out() << QStringLiteral("local pack of %1 files of %2 bytes (archive %3 KiB), best of %4\n")
                        .arg(fileCount)
                        .arg(fileSize)
                        .arg(QFileInfo(archive).size() / 1024)
                        .arg(runs)
                 << QStringLiteral("  Mods::installLocalArchive  %1 s\n").arg(ours, 0, 'f', 2)
                 << QStringLiteral("  unzip + sync               %1 s\n").arg(reference, 0, 'f', 2)
                 << QStringLiteral("  install / (unzip + sync): %1 (target at most 3.00)\n")
                        .arg(ours / reference, 0, 'f', 2)
                 << Qt::flush;
    return 0;
}
