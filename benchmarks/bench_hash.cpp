// SHA-256 of one large file: our libcrypto-backed digest against QCryptographicHash and
// against sha256sum, all on the same file in the same run.

#include "benchmark.h"
#include "core/digest.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 256;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.bin"));
    {
        // Closed at the end of this block, so the whole input is on file before the first digest
        // reads it.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        for (qint64 m = 0; m < mib; ++m) {
            // The product wraps at 32 bits, and the char keeps bits 13 to 20 of the sum: for i = 1
            // and m = 0 that is 0xBB. Adding m changes just 128 bytes from one block to the next.
            for (int i = 0; i < block.size(); ++i)
                block[i] = char((i * 2654435761u + m) >> 13);
            file.write(block);
        }
    }

    QByteArray ours, qt, tool;
    const double oursSeconds = bench::bestOf(3, [&] { ours = Digest::hexOfFile(Digest::Sha256, path); });
    const double qtSeconds = bench::bestOf(3, [&] {
        // Opened anew in each run, because addData reads to the end of the file and a second pass
        // would find nothing left.
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&file);
        qt = hash.result().toHex();
    });
    const double toolSeconds =
        bench::bestOf(3, [&] { bench::runTool(QStringLiteral("sha256sum"), {path}, &tool); });
    // sha256sum prints the file name after the digest; 32 bytes in hex are the first 64
    // characters.
    tool = tool.left(64);
    // Speeds are printed only once all three digests agree.
    if (ours != qt || ours != tool) {
        bench::out() << "digests differ: " << ours << ' ' << qt << ' ' << tool << Qt::endl;
        return 1;
    }
    const double megabytes = double(mib);
    // The two comparisons run in opposite directions: ours is ahead when the first is above 1 and
    // when the second is below 1.
    bench::out()
        << QStringLiteral("sha256 of %1 MiB\n").arg(mib)
        << QStringLiteral("  ours (libcrypto)     %1 MiB/s\n").arg(megabytes / oursSeconds, 0, 'f', 0)
        << QStringLiteral("  QCryptographicHash   %1 MiB/s\n").arg(megabytes / qtSeconds, 0, 'f', 0)
        << QStringLiteral("  sha256sum            %1 MiB/s\n").arg(megabytes / toolSeconds, 0, 'f', 0)
        << QStringLiteral("  ours vs QCryptographicHash: %1x faster\n")
               .arg(qtSeconds / oursSeconds, 0, 'f', 2)
        << QStringLiteral("  ours vs sha256sum: time ratio %1\n").arg(oursSeconds / toolSeconds, 0, 'f', 2)
        << Qt::flush;
    return 0;
}
