#pragma once

#include <QByteArray>
#include <QtGlobal>

// Bodies as a server sends them with a Content-Encoding: a few hundred kilobytes that inflate
// to hundreds of megabytes of zeros. Made by streaming the zeros through the compressor, so
// making one never holds what it inflates to.
namespace CompressedBody {

enum class Coding {
    Gzip, // Content-Encoding: gzip
    Deflate, // Content-Encoding: deflate, which HTTP means as a zlib stream
};

// `inflated` zero bytes compressed in the coding; the same call gives the same bytes, made
// once per process.
QByteArray zeros(qint64 inflated, Coding coding);

// The header value that names the coding.
QByteArray headerValue(Coding coding);

} // namespace CompressedBody
