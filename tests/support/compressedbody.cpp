/*
 * Compresses runs of zero bytes with zlib, as gzip or zlib streams. zeros() looks in its cache
 * first and calls compress() only for a size and coding it has not met. headerValue() gives the
 * matching Content-Encoding name.
 */
#include "tests/support/compressedbody.h"

#include <QHash>
#include <QPair>

#include <zlib.h>

namespace CompressedBody {

namespace {
QByteArray compress(qint64 inflated, Coding coding)
{
    z_stream stream {};
    // 15 window bits give a zlib stream; 16 more a gzip one.
    const int windowBits = coding == Coding::Gzip ? 15 + 16 : 15;
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    // The same block is fed in each round, so the input takes 1 MiB whatever the size: 2.5 MiB
    // goes in as 1, 1 and 0.5 MiB.
    static const QByteArray block(1024 * 1024, '\0');
    QByteArray out;
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    qint64 left = inflated;
    int result = Z_OK;
    do {
        const uInt take = uInt(qMin<qint64>(left, block.size()));
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(block.constData()));
        stream.avail_in = take;
        left -= take;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        // A full output piece may mean that more is waiting, so deflate() runs again before
        // next_in is reset.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(piece.data());
            stream.avail_out = uInt(piece.size());
            result = deflate(&stream, flush);
            out.append(piece.constData(), piece.size() - int(stream.avail_out));
        } while (stream.avail_out == 0);
    } while (left > 0 && result == Z_OK);
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}
} // namespace

QByteArray zeros(qint64 inflated, Coding coding)
{
    static QHash<QPair<qint64, int>, QByteArray> made;
    const QPair<qint64, int> key(inflated, int(coding));
    auto found = made.find(key);
    if (found == made.end())
        found = made.insert(key, compress(inflated, coding));
    return found.value();
}

QByteArray headerValue(Coding coding)
{
    return coding == Coding::Gzip ? QByteArrayLiteral("gzip") : QByteArrayLiteral("deflate");
}

} // namespace CompressedBody
