#pragma once

// Picture files that are small on the wire and huge once decoded, built byte by byte: a PNG of
// any size whose pixels are all black, and the icon containers that carry one while their
// directory states another size. Nothing here needs the memory of the pictures it describes.

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QtEndian>

namespace ImageBombs {

inline QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline QByteArray littleEndian16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

inline QByteArray littleEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

inline quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Bits as deflate packs them: values from the lowest bit, Huffman codes from the highest.
class BitWriter
{
public:
    void bits(quint32 value, int count)
    {
        for (int i = 0; i < count; ++i)
            bit((value >> i) & 1u);
    }
    void code(quint32 value, int length)
    {
        for (int i = length - 1; i >= 0; --i)
            bit((value >> i) & 1u);
    }
    QByteArray finish()
    {
        if (used > 0)
            bytes.append(char(current));
        return bytes;
    }

private:
    void bit(quint32 value)
    {
        current |= quint8(value << used);
        if (++used == 8) {
            bytes.append(char(current));
            current = 0;
            used = 0;
        }
    }
    QByteArray bytes;
    quint8 current = 0;
    int used = 0;
};

// A zlib stream of `count` zero bytes: one literal, then copies of 258 bytes from one back,
// 13 bits each, in one block of the fixed codes.
inline QByteArray zlibZeros(qint64 count)
{
    BitWriter out;
    out.bits(1, 1); // the last block
    out.bits(1, 2); // fixed codes
    const auto literalZero = [&out] { out.code(0x30, 8); };
    qint64 left = count;
    if (left > 0) {
        literalZero();
        --left;
    }
    for (; left >= 258; left -= 258) {
        out.code(0xc5, 8); // length 258
        out.code(0, 5); // distance 1
    }
    for (; left > 0; --left)
        literalZero();
    out.code(0, 7); // end of block
    const quint32 adler = quint32(count % 65521) << 16 | 1u;
    return QByteArray("\x78\x01", 2) + out.finish() + bigEndian32(adler);
}

inline QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    return bigEndian32(quint32(data.size())) + type + data + bigEndian32(crc32(type + data));
}

// An 8-bit grey PNG of `size`, every pixel black.
inline QByteArray blackPng(const QSize &size)
{
    const QByteArray header = bigEndian32(quint32(size.width())) + bigEndian32(quint32(size.height()))
        + QByteArray("\x08\x00\x00\x00\x00", 5);
    // Each row: the filter byte, then the pixels.
    const qint64 raw = qint64(size.height()) * (qint64(size.width()) + 1);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", zlibZeros(raw))
        + pngChunk("IEND", QByteArray());
}

// One frame of an icon file: the size its directory entry states (0 stands for 256) and the
// frame's own data.
struct IconFrame
{
    int statedWidth;
    int statedHeight;
    QByteArray data;
};

// An icon file (type 1) or a cursor file (type 2) of these frames.
inline QByteArray iconFile(const QList<IconFrame> &frames, quint16 type = 1)
{
    QByteArray directory = littleEndian16(0) + littleEndian16(type) + littleEndian16(quint16(frames.size()));
    QByteArray data;
    quint32 offset = quint32(6 + 16 * frames.size());
    for (const IconFrame &frame : frames) {
        directory += char(frame.statedWidth & 0xff);
        directory += char(frame.statedHeight & 0xff);
        directory += QByteArray(2, '\0'); // colours, reserved
        // Planes and bits per pixel for an icon, the hot spot for a cursor.
        directory += littleEndian16(type == 1 ? 1 : 0) + littleEndian16(type == 1 ? 32 : 0);
        directory += littleEndian32(quint32(frame.data.size())) + littleEndian32(offset);
        offset += quint32(frame.data.size());
        data += frame.data;
    }
    return directory + data;
}

// A Mac icon file with one element of `type` (such as "ic07", a PNG of 128 x 128).
inline QByteArray macIconFile(const QByteArray &type, const QByteArray &data)
{
    const QByteArray element = type + bigEndian32(quint32(data.size() + 8)) + data;
    return QByteArray("icns") + bigEndian32(quint32(element.size() + 8)) + element;
}

// A GIF whose screen is `screen` and whose one frame is `frame`, with a few bytes of data.
inline QByteArray gif(const QSize &screen, const QSize &frame)
{
    QByteArray bytes("GIF89a");
    bytes += littleEndian16(quint16(screen.width())) + littleEndian16(quint16(screen.height()));
    bytes += QByteArray("\x80\x00\x00", 3) + QByteArray("\x00\x00\x00\xff\xff\xff", 6);
    bytes += QByteArray("\x2c", 1) + littleEndian16(0) + littleEndian16(0);
    bytes += littleEndian16(quint16(frame.width())) + littleEndian16(quint16(frame.height()));
    bytes += QByteArray("\x00\x02\x02\x4c\x01\x00\x3b", 7);
    return bytes;
}

} // namespace ImageBombs
