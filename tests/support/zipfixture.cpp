/*
 * Turns a list of entry descriptions into the bytes of a ZIP archive, including deliberately wrong
 * ones. Entries gather through add(), and nothing is produced until write() or toBytes() hands a
 * device to writeTo(). There each entry gets a provisional local header, then its data from
 * writeData(), which reports CRC and sizes in a Written record, and then the final header over the
 * first one. The same records feed the central directory, so both headers agree even where they
 * lie. The device must be seekable and start at position 0, because offsets are taken from its
 * position.
 */
#include "tests/support/zipfixture.h"

#include <QBuffer>
#include <QFile>

#include <zlib.h>

namespace {
constexpr quint16 kVersion = 20; // 2.0: deflate, folders
constexpr quint16 kUtf8NameFlag = 0x0800;
constexpr quint16 kEncryptedFlag = 0x0001;
constexpr quint16 kDosTime = 0x6000; // 12:00:00
constexpr quint16 kDosDate = 0x5821; // 2024-01-01
// Size of the deflate output buffer; longer output leaves in several rounds, so memory does not
// grow with the entry.
constexpr int kPiece = 256 * 1024;

// Appends integers low byte first whatever the host's byte order, to an array it does not own and
// that must outlive it.
class LittleEndian
{
public:
    explicit LittleEndian(QByteArray *out)
        : m_out(out)
    {
    }
    // Keeps the low 16 bits and drops the rest silently; 0x5821 becomes the bytes 21 58.
    LittleEndian &u16(quint32 value)
    {
        m_out->append(char(value & 0xff)).append(char((value >> 8) & 0xff));
        return *this;
    }
    // The low half goes first, so 0x04034b50 comes out as 50 4b 03 04, which begins with "PK".
    LittleEndian &u32(quint32 value) { return u16(value & 0xffff).u16(value >> 16); }

private:
    QByteArray *m_out;
};

// What the headers state about one entry. writeTo() sets the offset before the data is written;
// writeData() fills in the other three.
struct Written
{
    quint32 crc = 0;
    quint32 compressedSize = 0;
    quint32 size = 0;
    quint32 offset = 0;
};

// The fields that the local and the central header share, from "version needed" to the
// extra field's length.
void sharedFields(LittleEndian &out, const ZipFixture::Entry &entry, const Written &written)
{
    // A rawMethod of 0 or more replaces the method number here alone; the data is still encoded by
    // `method`.
    out.u16(kVersion)
        .u16((entry.utf8Flag ? kUtf8NameFlag : 0) | (entry.encryptedFlag ? kEncryptedFlag : 0))
        .u16(entry.rawMethod >= 0                       ? quint32(entry.rawMethod)
                 : entry.method == ZipFixture::Deflated ? 8
                                                        : 0)
        .u16(kDosTime)
        .u16(kDosDate)
        .u32(written.crc)
        .u32(written.compressedSize)
        .u32(written.size)
        .u16(quint32(entry.name.size()))
        .u16(quint32(entry.extra.size()));
}

// Its length depends on name and extra alone, not on `written`, so the second version covers the
// first exactly.
QByteArray localHeader(const ZipFixture::Entry &entry, const Written &written)
{
    QByteArray header;
    LittleEndian out(&header);
    out.u32(0x04034b50);
    sharedFields(out, entry, written);
    return header + entry.name + entry.extra;
}

QByteArray centralHeader(const ZipFixture::Entry &entry, const Written &written)
{
    // With mode 040755 and attribute 0x10 this gives 0x41ed0010: the mode above, the DOS bits
    // below.
    const quint32 external =
        entry.unixHost ? (entry.unixMode << 16) | entry.dosAttributes : entry.dosAttributes;
    QByteArray header;
    LittleEndian out(&header);
    out.u32(0x02014b50).u16((entry.unixHost ? 3u << 8 : 0u) | kVersion);
    sharedFields(out, entry, written);
    out.u16(0).u16(0).u16(0).u32(external).u32(written.offset); // comment, disk, internal attributes
    return header + entry.name + entry.extra;
}

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// Streams the entry's data (generated piece by piece) into the file, compressed as asked;
// fills in the real CRC and sizes.
bool writeData(QIODevice &file, const ZipFixture::Entry &entry, Written *written)
{
    // Zeroed allocator fields make zlib use its own allocation functions.
    z_stream stream {};
    const bool deflated = entry.method == ZipFixture::Deflated;
    // Negative window bits give raw deflate, without the zlib header and checksum that a ZIP entry
    // does not have.
    if (deflated && deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    uLong crc = crc32(0, nullptr, 0);
    qint64 size = 0;
    qint64 compressed = 0;
    bool firstByte = true;
    QByteArray out(kPiece, Qt::Uninitialized);

    // The last cutBytes bytes are held back until more follow, so the cut ones never reach the file.
    QByteArray held;
    // Works on encoded bytes, so for a deflated entry flippedByte and cutBytes count in the
    // compressed stream, not in the content.
    const auto emitBytes = [&](const char *data, qint64 length) {
        if (length <= 0)
            return true;
        QByteArray piece(data, int(length));
        if (firstByte && entry.brokenStream)
            piece[0] = char(0x07); // final block of the reserved type 3: no inflater takes it
        firstByte = false;
        // Offset within this piece: with 8 bytes emitted before it, flippedByte 10 hits index 2.
        // The default of -1 stays negative and flips nothing.
        const qint64 flipped = entry.flippedByte - (compressed + held.size());
        if (flipped >= 0 && flipped < length)
            piece[int(flipped)] = char(~piece.at(int(flipped)));
        held += piece;
        // With 10 bytes held and cutBytes 4, 6 are written and 4 wait; what still waits at the end
        // is dropped.
        const qint64 ready = held.size() - entry.cutBytes;
        if (ready <= 0)
            return true;
        compressed += ready;
        const bool written = file.write(held.constData(), ready) == ready;
        held.remove(0, int(ready));
        return written;
    };
    const auto feed = [&](const char *data, qint64 length, bool last) {
        if (!deflated)
            return emitBytes(data, length);
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        stream.avail_in = uInt(length);
        // A completely filled buffer may mean that more output is pending, so deflate runs again
        // until it leaves room.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out.data());
            stream.avail_out = uInt(out.size());
            if (deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH) == Z_STREAM_ERROR)
                return false;
            if (!emitBytes(out.constData(), out.size() - qint64(stream.avail_out)))
                return false;
        } while (stream.avail_out == 0 || (last && stream.avail_in > 0));
        return true;
    };

    bool ok = true;
    for (qint64 i = 0; ok && i < entry.repeat; ++i) {
        crc = crc32(crc, reinterpret_cast<const Bytef *>(entry.data.constData()), uInt(entry.data.size()));
        size += entry.data.size();
        ok = feed(entry.data.constData(), entry.data.size(), false);
    }
    // Ends the deflate stream; a stored entry passes through with nothing to emit.
    ok = ok && feed(nullptr, 0, true);
    if (deflated)
        deflateEnd(&stream);
    ok = ok && (entry.trailing.isEmpty() || file.write(entry.trailing) == entry.trailing.size());
    compressed += entry.trailing.size();

    // CRC and size describe the content before any flip or cut, so a reader can notice the damage.
    written->crc = entry.badCrc ? quint32(crc) ^ 0x5a5a5a5au : quint32(crc);
    written->compressedSize = quint32(compressed);
    written->size = quint32(entry.declaredSize >= 0 ? entry.declaredSize : size);
    return ok;
}
} // namespace

// The payload is a version byte, a four-byte CRC and the name, hence 5 plus its length. The CRC
// uses the name as it is now, so set the name first. A null crcOf selects that name; an empty,
// non-null one is used as given.
ZipFixture::Entry &ZipFixture::Entry::withUnicodePath(const QByteArray &utf8, const QByteArray &crcOf)
{
    const QByteArray stored = crcOf.isNull() ? name : crcOf;
    QByteArray field;
    LittleEndian(&field).u16(0x7075).u16(quint32(5 + utf8.size()));
    field.append(char(1)); // the field's version
    LittleEndian(&field).u32(
        quint32(crc32(0, reinterpret_cast<const Bytef *>(stored.constData()), uInt(stored.size()))));
    extra += field + utf8;
    return *this;
}

ZipFixture::Entry ZipFixture::file(const QByteArray &name, const QByteArray &data)
{
    Entry entry;
    entry.name = name;
    entry.data = data;
    return entry;
}

// Stored, so the empty data takes no bytes; deflate would still write an end block.
ZipFixture::Entry ZipFixture::folder(const QByteArray &name)
{
    Entry entry;
    entry.name = name;
    entry.method = Stored;
    entry.unixMode = 040755;
    entry.dosAttributes = 0x10;
    return entry;
}

ZipFixture::Entry ZipFixture::symlink(const QByteArray &name, const QByteArray &target)
{
    Entry entry;
    entry.name = name;
    entry.data = target;
    entry.method = Stored;
    entry.unixMode = 0120777;
    return entry;
}

ZipFixture &ZipFixture::add(const Entry &entry)
{
    m_entries.append(entry);
    return *this;
}

// Flushing here brings a late write error to the caller, which closing in the destructor would not
// report. A failed write can leave a partial file.
bool ZipFixture::write(const QString &path, QString *error) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(error, QStringLiteral("cannot create %1").arg(path));
    return writeTo(file, error) && (file.flush() || fail(error, QStringLiteral("cannot write %1").arg(path)));
}

QByteArray ZipFixture::toBytes() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return writeTo(buffer, nullptr) ? bytes : QByteArray();
}

bool ZipFixture::writeTo(QIODevice &file, QString *error) const
{
    QList<Written> written;
    for (const Entry &entry : m_entries) {
        Written current;
        current.offset = quint32(file.pos());
        // The header is written first with zero sizes and rewritten once the data is known.
        if (file.write(localHeader(entry, current)) < 0 || !writeData(file, entry, &current))
            return fail(error,
                        QStringLiteral("cannot write the data of %1").arg(QString::fromLatin1(entry.name)));
        // Remembered so that the next entry starts behind this data and not behind the rewritten
        // header.
        const qint64 end = file.pos();
        if (!file.seek(current.offset) || file.write(localHeader(entry, current)) < 0 || !file.seek(end))
            return fail(
                error,
                QStringLiteral("cannot rewrite the header of %1").arg(QString::fromLatin1(entry.name)));
        written.append(current);
    }

    const quint32 directoryOffset = quint32(file.pos());
    QByteArray directory;
    // Both lists run in parallel: writeTo() appended one record per entry, in order.
    for (int i = 0; i < m_entries.size(); ++i)
        directory += centralHeader(m_entries.at(i), written.at(i));
    QByteArray end;
    LittleEndian(&end)
        .u32(0x06054b50)
        .u16(0)
        .u16(0)
        .u16(quint32(m_entries.size()))
        .u16(quint32(m_entries.size()))
        .u32(quint32(directory.size()))
        .u32(directoryOffset)
        .u16(0);
    if (file.write(directory + end) != directory.size() + end.size())
        return fail(error, QStringLiteral("cannot write the central directory"));
    return true;
}
