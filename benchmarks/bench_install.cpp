// Installing a staged mod (2,000 files, 512 MiB by default, 500 of them replacing game files)
// with Mods::applyInstall, against a durable copy of the same files by a few lines of Python
// (each file written under a temporary name, synced and renamed, as our whole-file writer
// does) and against a plain `cp -r` that syncs nothing, in the same run. The install also
// backs up the 500 replaced files, hashes them and writes its journal and state.

#include "benchmark.h"
#include "core/digest.h"
#include "mods/mods.h"
#include "tests/support/modstestpeer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
QString relativePath(int index)
{
    return QStringLiteral("RESOURCE/Models/set%1/file%2.bin").arg(index % 40).arg(index);
}

// Fills the staging folder of the slug and 500 game files; returns the records.
QList<Mods::FileRecord> prepare(const QString &game, const QString &slug, int files, qint64 totalBytes)
{
    const QString staging = game + QStringLiteral("/.zel-mods/staging/")
        + QString::fromLatin1(Digest::hexOf(Digest::Sha256, slug.toUtf8()));
    const qint64 size = totalBytes / files;
    QList<Mods::FileRecord> records;
    QByteArray bytes(int(size), Qt::Uninitialized);
    for (int i = 0; i < files; ++i) {
        for (int j = 0; j < bytes.size(); j += 8)
            *reinterpret_cast<quint64 *>(bytes.data() + j) = quint64(i) * 0x9E3779B97F4A7C15ull + quint64(j);
        const QString path = relativePath(i);
        bench::writeFile(staging + QLatin1Char('/') + path, bytes);
        if (i % 4 == 0)
            bench::writeFile(game + QLatin1Char('/') + path, bytes.left(4096));
        records.append(bench::recordOf(path, bytes));
    }
    return records;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? QByteArray(argv[1]).toInt() : 2000;
    const qint64 totalBytes = (argc > 2 ? QByteArray(argv[2]).toLongLong() : 512) * 1024 * 1024;
    const int runs = 3;

    double installBest = 1e30, durableBest = 1e30, plainBest = 1e30;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-install-XXXXXX"));
        const QString game = dir.filePath(QStringLiteral("game"));
        QDir().mkpath(game);
        // Started before the staged files exist: a start deletes what it finds staged, as the
        // leftover of a run that stopped.
        Mods mods(QUrl(QStringLiteral("http://127.0.0.1:9/mods/api/catalog")), game);
        const QList<Mods::FileRecord> records = prepare(game, QStringLiteral("bench"), files, totalBytes);
        const QString staging = game + QStringLiteral("/.zel-mods/staging/")
            + QString::fromLatin1(Digest::hexOf(Digest::Sha256, QByteArrayLiteral("bench")));
        bench::runTool(QStringLiteral("sync"), {});

        // The references copy the same staged files into fresh folders.
        durableBest =
            std::min(durableBest, bench::bestOf(1, [&] {
                         bench::runTool(QStringLiteral("python3"),
                                        {QStringLiteral("-c"), QString::fromLatin1(bench::kDurableCopy),
                                         staging, dir.filePath(QStringLiteral("durable"))});
                     }));
        plainBest = std::min(plainBest, bench::bestOf(1, [&] {
                                 bench::runTool(
                                     QStringLiteral("cp"),
                                     {QStringLiteral("-r"), staging, dir.filePath(QStringLiteral("plain"))});
                             }));
        bench::runTool(QStringLiteral("sync"), {});

        QString error;
        bool installed = false;
        installBest = std::min(
            installBest, bench::bestOf(1, [&] {
                installed = ModsTestPeer::applyInstall(
                    mods, QStringLiteral("bench"),
                    QJsonObject {{"version", "1"}, {"hash", QString(64, QLatin1Char('a'))}}, records, &error);
            }));
        if (!installed) {
            bench::out() << "install failed: " << error << Qt::endl;
            return 1;
        }
        // The install and the durable copy put the same bytes in place.
        if (!bench::foldersHold({game, dir.filePath(QStringLiteral("durable"))}, records))
            return 1;
    }

    const double megabytes = double(totalBytes) / (1024 * 1024);
    bench::out() << QStringLiteral("install of %1 files, %2 MiB, %3 replacing game files (best of %4)\n")
                        .arg(files)
                        .arg(megabytes)
                        .arg((files + 3) / 4)
                        .arg(runs)
                 << QStringLiteral("  Mods::applyInstall        %1 s\n").arg(installBest, 0, 'f', 2)
                 << QStringLiteral("  durable copy (python3)    %1 s\n").arg(durableBest, 0, 'f', 2)
                 << QStringLiteral("  cp -r (no sync)           %1 s\n").arg(plainBest, 0, 'f', 2)
                 << QStringLiteral("  install / durable copy: %1\n").arg(installBest / durableBest, 0, 'f', 2)
                 << QStringLiteral("  install / cp -r: %1\n").arg(installBest / plainBest, 0, 'f', 2)
                 << Qt::flush;
    return 0;
}
