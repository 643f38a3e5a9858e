// How the engine's operations grow with the number of installed mods: N mods of 50 files of
// 4 KiB each (N = 50, 200 and 400 by default) installed one after another through the plain
// install, removed one by one, then installed again and removed all at once with removeAll, on
// a temporary folder (under /dev/shm where it exists, so that the disk's sync time does not hide
// the trend). For each N it prints the installs and removals made with few mods installed beside
// those made with N installed, and removeAll beside the removals one by one: each ratio stays
// near 1 while the cost of an operation does not grow with the installed mods.
//
//     bench_scale [N,N,...] [files per mod]

#include "benchmark.h"
#include "mods/mods.h"
#include "tests/support/modstestpeer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {
constexpr int kFileSize = 4096;

QString slugOf(int index)
{
    return QStringLiteral("mod%1").arg(index, 4, 10, QLatin1Char('0'));
}

QString pathOf(int mod, int file)
{
    return QStringLiteral("Mods/%1/part%2/file%3.bin").arg(slugOf(mod)).arg(file % 5).arg(file);
}

QByteArray bytesOf(int mod, int file)
{
    QByteArray bytes(kFileSize, Qt::Uninitialized);
    for (int i = 0; i < kFileSize; i += 8)
        *reinterpret_cast<quint64 *>(bytes.data() + i) =
            (quint64(mod) << 40 ^ quint64(file) << 20 ^ quint64(i)) * 0x9E3779B97F4A7C15ull;
    return bytes;
}

// The mod's files in its staging folder, as the archive staging leaves them; its records.
QList<Mods::FileRecord> stage(const Mods &mods, int mod, int files)
{
    QList<Mods::FileRecord> records;
    for (int file = 0; file < files; ++file) {
        const QString path = pathOf(mod, file);
        const QByteArray bytes = bytesOf(mod, file);
        const QString target = ModsTestPeer::stagingPath(mods, slugOf(mod), path);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return {};
        records.append(bench::recordOf(path, bytes));
    }
    return records;
}

double seconds(const std::function<bool()> &work, bool *ok)
{
    QElapsedTimer timer;
    timer.start();
    *ok = work() && *ok;
    return timer.nsecsElapsed() / 1e9;
}

// The median of up to ten consecutive timings from first on: one figure that a single
// disturbed run does not make.
double medianOf(std::vector<double> times, int first)
{
    first = std::clamp(first, 0, int(times.size()) - 1);
    const int last = std::min(int(times.size()), first + 10);
    std::vector<double> window(times.begin() + first, times.begin() + last);
    std::sort(window.begin(), window.end());
    return window.at(window.size() / 2);
}

// Every mod file in the game folder holds its bytes (installed), or none is left (removed). The
// folder "Mods" itself stays: only the first mod made it, and it is not empty when that one goes.
bool gameHolds(const QString &game, int mods, int files, bool installed)
{
    for (int mod = 0; mod < mods; ++mod) {
        for (int file = 0; file < files; ++file) {
            QFile in(game + QLatin1Char('/') + pathOf(mod, file));
            if (in.exists() != installed
                || (installed && (!in.open(QIODevice::ReadOnly) || in.readAll() != bytesOf(mod, file))))
                return false;
        }
    }
    return true;
}

QString ms(double value)
{
    return QStringLiteral("%1 ms").arg(value * 1000, 0, 'f', 1);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> counts {50, 200, 400};
    if (argc > 1) {
        counts.clear();
        for (const QByteArray &count : QByteArray(argv[1]).split(','))
            counts.append(qMax(1, count.toInt()));
    }
    const int files = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 50;
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    const QString base = memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath();

    for (const int count : qAsConst(counts)) {
        QTemporaryDir dir(base + QStringLiteral("/bench-scale-XXXXXX"));
        const QString game = dir.filePath(QStringLiteral("game"));
        QDir().mkpath(game + QStringLiteral("/Program"));
        // Started before anything is staged: a start deletes what it finds staged.
        Mods mods(QUrl(QStringLiteral("http://127.0.0.1:9/mods/api/catalog")), game);
        QString error;
        bool ok = mods.isStateValid();
        const QJsonObject entry {{"version", "1"}, {"game_version", "1.5.0.0"}, {"hash", QString(64, 'a')}};
        const auto installAll = [&](std::vector<double> *times) {
            for (int mod = 0; mod < count && ok; ++mod) {
                const QList<Mods::FileRecord> records = stage(mods, mod, files);
                ok = !records.isEmpty();
                const double taken = seconds(
                    [&] { return ModsTestPeer::applyInstall(mods, slugOf(mod), entry, records, &error); },
                    &ok);
                if (times)
                    times->push_back(taken);
            }
        };

        std::vector<double> installs;
        installAll(&installs);
        ok = ok && gameHolds(game, count, files, true);
        std::vector<double> removals;
        double oneByOne = 0;
        for (int mod = 0; mod < count && ok; ++mod) {
            removals.push_back(seconds([&] { return mods.remove(slugOf(mod), &error); }, &ok));
            oneByOne += removals.back();
        }
        ok = ok && gameHolds(game, count, files, false);
        installAll(nullptr);
        const double all = seconds([&] { return mods.removeAll(&error); }, &ok);
        ok = ok && gameHolds(game, count, files, false) && mods.installedSlugs().isEmpty();
        if (!ok) {
            bench::out() << "N = " << count << ": failed: " << error << Qt::endl;
            return 1;
        }

        // Few installed: the installs around the 10th and the removals around the 10th from the
        // end; N installed: the last installs and the first removals.
        const double fewInstall = medianOf(installs, 5);
        const double manyInstall = medianOf(installs, count - 10);
        const double manyRemove = medianOf(removals, 5);
        const double fewRemove = medianOf(removals, count - 15);
        bench::out()
            << QStringLiteral("N = %1 mods of %2 files of 4 KiB, in %3\n").arg(count).arg(files).arg(base)
            << QStringLiteral("  install with few installed %1, with %2 installed %3: ratio %4 "
                              "(target at most 1.5)\n")
                   .arg(ms(fewInstall))
                   .arg(count)
                   .arg(ms(manyInstall))
                   .arg(manyInstall / fewInstall, 0, 'f', 2)
            << QStringLiteral("  removal with %1 installed %2, with few installed %3: ratio %4 "
                              "(target at most 1.5)\n")
                   .arg(count)
                   .arg(ms(manyRemove))
                   .arg(ms(fewRemove))
                   .arg(manyRemove / fewRemove, 0, 'f', 2)
            << QStringLiteral("  all installs %1 s, removals one by one %2 s, removeAll %3 s: "
                              "ratio %4 (target at most 1.0)\n")
                   .arg(std::accumulate(installs.begin(), installs.end(), 0.0), 0, 'f', 2)
                   .arg(oneByOne, 0, 'f', 2)
                   .arg(all, 0, 'f', 2)
                   .arg(all / oneByOne, 0, 'f', 2)
            << Qt::flush;
    }
    return 0;
}
