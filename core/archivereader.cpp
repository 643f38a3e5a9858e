#include "core/archivereader.h"

#include "core/digest.h"
#include "core/fileops.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>
#include <zlib.h>

#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace {
constexpr quint32 kTypeMask = 0170000;
constexpr quint32 kTypeFolder = 0040000;
constexpr quint32 kTypeFile = 0100000;
constexpr quint32 kTypeLink = 0120000;
constexpr quint32 kPermissionMask = 07777;
constexpr quint32 kDosFolderAttribute = 0x10;

// The entry's kind and, for an entry made on Unix, its permission bits.
void readAttributes(zip *archive, qint64 index, ArchiveReader::Entry &entry)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    entry.kind = ArchiveReader::Kind::Other;
    entry.permissions = 0;
    if (zip_file_get_external_attributes(archive, zip_uint64_t(index), 0, &system, &attributes) != 0)
        return;
    if (system == ZIP_OPSYS_UNIX) {
        const quint32 mode = attributes >> 16;
        entry.permissions = mode & kPermissionMask;
        switch (mode & kTypeMask) {
        case 0:
            break; // no type recorded: decide as for other systems
        case kTypeFolder:
            entry.kind = ArchiveReader::Kind::Folder;
            return;
        case kTypeFile:
            entry.kind = ArchiveReader::Kind::File;
            return;
        case kTypeLink:
            entry.kind = ArchiveReader::Kind::SymbolicLink;
            return;
        default:
            return;
        }
    }
    const bool folder = (attributes & kDosFolderAttribute) || entry.rawName.endsWith('/');
    entry.kind = folder ? ArchiveReader::Kind::Folder : ArchiveReader::Kind::File;
}

qint64 declaredSize(zip *archive, qint64 index)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, zip_uint64_t(index), ZIP_FL_ENC_RAW, &stat) != 0
        || !(stat.valid & ZIP_STAT_SIZE))
        return 0;
    // Kept below the largest qint64 so that "one byte past the end" stays representable.
    constexpr qint64 largest = std::numeric_limits<qint64>::max() - 1;
    return stat.size > zip_uint64_t(largest) ? largest : qint64(stat.size);
}

struct ZipFileCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

struct InflateEnder
{
    void operator()(z_stream *stream) const { inflateEnd(stream); }
};

// The pieces of an entry hashed on the side: each is hashed while the next one inflates, and
// only the last one's hashing is waited for, so smaller pieces hide more of it.
constexpr qint64 kOverlapPiece = 256 * 1024;

// Compressed bytes read from the archive at a time for a deflated entry.
constexpr qint64 kCompressedChunk = 64 * 1024;

// What the central directory says about a deflated, unencrypted entry; false for any other.
bool plainDeflate(zip *archive, qint64 index, qint64 *compressedSize, quint32 *crc)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    constexpr zip_uint64_t needed =
        ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    if (zip_stat_index(archive, zip_uint64_t(index), ZIP_FL_ENC_RAW, &stat) != 0
        || (stat.valid & needed) != needed || stat.comp_method != ZIP_CM_DEFLATE
        || stat.encryption_method != ZIP_EM_NONE
        || stat.comp_size > zip_uint64_t(std::numeric_limits<qint64>::max()))
        return false;
    *compressedSize = qint64(stat.comp_size);
    *crc = stat.crc;
    return true;
}

// The entry's compression and encryption methods; false when the directory does not say.
bool methods(zip *archive, qint64 index, quint16 *compression, quint16 *encryption)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    constexpr zip_uint64_t needed = ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    if (zip_stat_index(archive, zip_uint64_t(index), ZIP_FL_ENC_RAW, &stat) != 0
        || (stat.valid & needed) != needed)
        return false;
    *compression = stat.comp_method;
    *encryption = stat.encryption_method;
    return true;
}
} // namespace

// The SHA-256 of an entry's pieces on a thread of its own: piece k is hashed while the next one
// inflates, so the digest no longer adds to the time of an extraction. The piece is not copied;
// the reader keeps it untouched until the next piece has been handed on (see readPieces).
class ArchiveReader::Hasher
{
public:
    Hasher()
        : m_thread([this] { run(); })
    {
    }

    ~Hasher()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    // Waits for the piece before, then hands this one to the thread.
    void add(Digest *digest, const char *data, qint64 length)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait(lock, [this] { return !m_digest; });
        m_digest = digest;
        m_data = data;
        m_length = length;
        lock.unlock();
        m_wake.notify_one();
    }

    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait(lock, [this] { return !m_digest; });
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_digest || m_stopping; });
            if (!m_digest)
                return;
            lock.unlock();
            m_digest->addData(m_data, m_length);
            lock.lock();
            m_digest = nullptr;
            m_idle.notify_one();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    Digest *m_digest = nullptr; // the piece being hashed; null while idle
    const char *m_data = nullptr;
    qint64 m_length = 0;
    bool m_stopping = false;
    std::thread m_thread; // last: started once the members it uses exist
};

bool ArchiveReader::canUnpack(quint16 method)
{
    // What libzip inflates itself (stored, Deflate, bzip2 in Debian's build) and nothing else.
    return zip_compression_method_supported(zip_int32_t(method), 0) != 0;
}

QString ArchiveReader::methodName(quint16 method)
{
    switch (method) {
    case ZIP_CM_STORE:
        return QStringLiteral("Store");
    case ZIP_CM_SHRINK:
        return QStringLiteral("Shrink");
    case ZIP_CM_REDUCE_1:
    case ZIP_CM_REDUCE_2:
    case ZIP_CM_REDUCE_3:
    case ZIP_CM_REDUCE_4:
        return QStringLiteral("Reduce");
    case ZIP_CM_IMPLODE:
        return QStringLiteral("Implode");
    case ZIP_CM_DEFLATE:
        return QStringLiteral("Deflate");
    case ZIP_CM_DEFLATE64:
        return QStringLiteral("Deflate64");
    case ZIP_CM_BZIP2:
        return QStringLiteral("BZip2");
    case ZIP_CM_LZMA:
        return QStringLiteral("LZMA");
    case ZIP_CM_LZMA2:
        return QStringLiteral("LZMA2");
    case 93:
        return QStringLiteral("Zstandard");
    case ZIP_CM_XZ:
        return QStringLiteral("XZ");
    case ZIP_CM_JPEG:
        return QStringLiteral("JPEG");
    case ZIP_CM_WAVPACK:
        return QStringLiteral("WavPack");
    case ZIP_CM_PPMD:
        return QStringLiteral("PPMd");
    default:
        return QStringLiteral("№ %1").arg(method);
    }
}

ArchiveReader::ArchiveReader() = default;

ArchiveReader::~ArchiveReader()
{
    close();
}

bool ArchiveReader::fail(Failure failure, const QString &detail)
{
    m_failure = failure;
    m_errorString = detail;
    return false;
}

bool ArchiveReader::open(const QString &path)
{
    close();
    m_failure = Failure::None;
    m_errorString.clear();
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return fail(Failure::CannotOpen, QStringLiteral("%1: not a readable file").arg(path));
    int code = ZIP_ER_OK;
    m_archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!m_archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString detail =
            QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(zip_error_strerror(&error)));
        zip_error_fini(&error);
        const bool unreadable =
            code == ZIP_ER_NOENT || code == ZIP_ER_OPEN || code == ZIP_ER_READ || code == ZIP_ER_MEMORY;
        if (unreadable)
            return fail(Failure::CannotOpen, detail);
        return fail(code == ZIP_ER_INCONS ? Failure::Inconsistent : Failure::NotAnArchive, detail);
    }
    return true;
}

void ArchiveReader::close()
{
    if (m_archive)
        zip_discard(m_archive);
    m_archive = nullptr;
    m_buffer = QByteArray();
    m_input = QByteArray();
    m_codePageKnown = false;
}

ArchiveNames::CodePage ArchiveReader::legacyCodePage() const
{
    if (!m_codePageKnown) {
        QByteArrayList legacy;
        for (qint64 i = 0; i < count(); ++i) {
            const QByteArray raw(zip_get_name(m_archive, zip_uint64_t(i), ZIP_FL_ENC_RAW));
            if (!ArchiveNames::isUtf8(raw))
                legacy.append(raw);
        }
        m_codePage = ArchiveNames::legacyCodePage(legacy);
        m_codePageKnown = true;
    }
    return m_codePage;
}

qint64 ArchiveReader::count() const
{
    return m_archive ? qint64(zip_get_num_entries(m_archive, 0)) : 0;
}

ArchiveReader::Entry ArchiveReader::entry(qint64 index) const
{
    Entry entry;
    if (!m_archive || index < 0 || index >= count())
        return entry;
    // Raw: not libzip's guess of the encoding (CP437 for every name that is not UTF-8); a
    // name from a Unicode path field has already taken the stored bytes' place.
    entry.rawName = QByteArray(zip_get_name(m_archive, zip_uint64_t(index), ZIP_FL_ENC_RAW));
    // The archive's code page is only looked for once a name needs it.
    const bool utf8 = ArchiveNames::isUtf8(entry.rawName);
    entry.name = ArchiveNames::decode(entry.rawName, utf8 ? m_codePage : legacyCodePage());
    readAttributes(m_archive, index, entry);
    entry.size = declaredSize(m_archive, index);
    quint16 encryption = ZIP_EM_NONE;
    methods(m_archive, index, &entry.method, &encryption);
    entry.encrypted = encryption != ZIP_EM_NONE;
    return entry;
}

bool ArchiveReader::read(qint64 index, const Sink &sink)
{
    return readPieces(index, sink, false);
}

bool ArchiveReader::readPieces(qint64 index, const Sink &sink, bool alternating)
{
    m_failure = Failure::None;
    m_errorString.clear();
    if (!m_archive || index < 0 || index >= count())
        return fail(Failure::NoSuchEntry, QStringLiteral("no entry %1").arg(index));
    quint16 method = ZIP_CM_STORE;
    quint16 encryption = ZIP_EM_NONE;
    if (methods(m_archive, index, &method, &encryption)) {
        if (encryption != ZIP_EM_NONE)
            return fail(Failure::Encrypted, QStringLiteral("entry %1 is encrypted").arg(index));
        if (!canUnpack(method))
            return fail(Failure::UnsupportedMethod,
                        QStringLiteral("entry %1 is compressed with %2").arg(index).arg(methodName(method)));
    }
    if (m_buffer.isEmpty())
        m_buffer = QByteArray(int(kChunk), Qt::Uninitialized);
    const qint64 declared = declaredSize(m_archive, index);
    qint64 compressedSize = 0;
    quint32 crc = 0;
    if (plainDeflate(m_archive, index, &compressedSize, &crc))
        return inflateRaw(index, declared, compressedSize, crc, sink, alternating);
    return readThroughLibzip(index, declared, sink, alternating);
}

// Nearly every entry is deflated. libzip would inflate it through its layered sources, 8 KiB
// of compressed input at a time; taking the raw stream in large reads and inflating it straight
// into the output buffer costs less. The checks stay those libzip made: a stream that does not
// inflate is refused, what comes out must have the entry's CRC, and what follows the stream's
// end inside the entry is ignored, as libzip ignores it.
bool ArchiveReader::inflateRaw(qint64 index, qint64 declared, qint64 compressedSize, quint32 crc,
                               const Sink &sink, bool alternating)
{
    std::unique_ptr<zip_file_t, ZipFileCloser> file(
        zip_fopen_index(m_archive, zip_uint64_t(index), ZIP_FL_COMPRESSED));
    if (!file)
        return fail(Failure::UnreadableEntry, QString::fromLocal8Bit(zip_strerror(m_archive)));
    z_stream stream {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return fail(Failure::Damaged, QStringLiteral("cannot start inflating"));
    const std::unique_ptr<z_stream, InflateEnder> ender(&stream);
    if (m_input.isEmpty())
        m_input = QByteArray(int(kCompressedChunk), Qt::Uninitialized);

    qint64 compressedLeft = compressedSize;
    qint64 total = 0;
    uLong computedCrc = crc32(0, nullptr, 0);
    const qint64 pieceSize = alternating ? kOverlapPiece : kChunk;
    bool ended = false;
    for (qint64 piece = 0; !ended; ++piece) {
        char *const out = m_buffer.data() + (alternating ? piece % 2 * pieceSize : 0);
        // Room for one byte past the declared end shows a longer stream at once, before a
        // single byte too many is handed on.
        const qint64 room = qMin(pieceSize, declared - total + 1);
        stream.next_out = reinterpret_cast<Bytef *>(out);
        stream.avail_out = uInt(room);
        while (stream.avail_out > 0 && !ended) {
            if (stream.avail_in == 0 && compressedLeft > 0) {
                const zip_int64_t got = zip_fread(file.get(), m_input.data(),
                                                  zip_uint64_t(qMin(kCompressedChunk, compressedLeft)));
                if (got <= 0)
                    return fail(Failure::Damaged,
                                got < 0 ? QString::fromLocal8Bit(zip_file_strerror(file.get()))
                                        : QStringLiteral("the archive ends inside the entry"));
                compressedLeft -= got;
                stream.next_in = reinterpret_cast<Bytef *>(m_input.data());
                stream.avail_in = uInt(got);
            }
            const int result = inflate(&stream, Z_NO_FLUSH);
            // With room for output, Z_BUF_ERROR means the input is spent and nothing more
            // comes out of what was read. Such a stream cut short ends the data where it
            // stops, and the CRC and the size decide, as with libzip (whose inflate has
            // always taken an entry that lacks only its end-of-block code).
            ended = result == Z_STREAM_END || (result == Z_BUF_ERROR && compressedLeft == 0);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                return fail(Failure::Damaged,
                            QStringLiteral("inflate: %1")
                                .arg(QString::fromLatin1(stream.msg ? stream.msg : "error")));
        }
        const qint64 got = room - qint64(stream.avail_out);
        total += got;
        if (total > declared)
            return fail(Failure::LongerThanDeclared,
                        QStringLiteral("more than the declared %1 bytes").arg(declared));
        computedCrc = crc32(computedCrc, reinterpret_cast<const Bytef *>(out), uInt(got));
        if (got > 0 && !sink(out, got))
            return fail(Failure::Refused, QStringLiteral("stopped by the reader's consumer"));
    }
    if (computedCrc != crc)
        return fail(Failure::Damaged, QStringLiteral("CRC error"));
    if (total < declared)
        return fail(Failure::ShorterThanDeclared,
                    QStringLiteral("%1 of the declared %2 bytes").arg(total).arg(declared));
    return true;
}

bool ArchiveReader::readThroughLibzip(qint64 index, qint64 declared, const Sink &sink, bool alternating)
{
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(m_archive, zip_uint64_t(index), 0));
    if (!file)
        return fail(Failure::UnreadableEntry, QString::fromLocal8Bit(zip_strerror(m_archive)));

    qint64 total = 0;
    const qint64 pieceSize = alternating ? kOverlapPiece : kChunk;
    for (qint64 piece = 0;; ++piece) {
        char *const out = m_buffer.data() + (alternating ? piece % 2 * pieceSize : 0);
        // Asking for one byte past the declared end shows a longer stream at once, before
        // a single byte too many is inflated into memory or handed on.
        const qint64 wanted = qMin(pieceSize, declared - total + 1);
        const zip_int64_t got = zip_fread(file.get(), out, zip_uint64_t(wanted));
        if (got < 0)
            return fail(Failure::Damaged, QString::fromLocal8Bit(zip_file_strerror(file.get())));
        // libzip checks the CRC when the stream ends, which is why the loop reads to the end.
        if (got == 0)
            break;
        total += got;
        if (total > declared)
            return fail(Failure::LongerThanDeclared,
                        QStringLiteral("more than the declared %1 bytes").arg(declared));
        if (!sink(out, got))
            return fail(Failure::Refused, QStringLiteral("stopped by the reader's consumer"));
    }
    if (total < declared)
        return fail(Failure::ShorterThanDeclared,
                    QStringLiteral("%1 of the declared %2 bytes").arg(total).arg(declared));
    return true;
}

bool ArchiveReader::extract(qint64 index, const QString &path, QByteArray *sha256,
                            const QByteArray &expectedSha256)
{
    FileOps::NewFile file(path);
    if (!file.open())
        return fail(Failure::WriteFailed, QStringLiteral("cannot create %1").arg(path));
    // Hashed only for a caller that asks: a plain extraction should cost what inflating costs.
    const bool hashing = sha256 || !expectedSha256.isEmpty();
    // An entry of one piece has no next piece to inflate while it is hashed.
    const bool overlapping = hashing && isOpen() && index >= 0 && index < count()
        && declaredSize(m_archive, index) > kOverlapPiece;
    if (overlapping && !m_hasher)
        m_hasher = std::make_unique<Hasher>();
    Digest digest(Digest::Sha256);
    bool writeFailed = false;
    const bool read = readPieces(
        index,
        [&](const char *data, qint64 length) {
            if (overlapping)
                m_hasher->add(&digest, data, length);
            else if (hashing)
                digest.addData(data, length);
            writeFailed = !file.write(data, length);
            return !writeFailed;
        },
        overlapping);
    if (overlapping)
        m_hasher->wait(); // the digest and the piece it reads must outlive the hashing
    if (!read) {
        if (writeFailed)
            fail(Failure::WriteFailed, QStringLiteral("cannot write %1").arg(path));
        return false; // the uncommitted file goes with `file`
    }
    const QByteArray digestHex = hashing ? digest.hexResult() : QByteArray();
    if (!expectedSha256.isEmpty() && digestHex != expectedSha256)
        return fail(Failure::DigestMismatch,
                    QStringLiteral("SHA-256 %1, expected %2")
                        .arg(QString::fromLatin1(digestHex), QString::fromLatin1(expectedSha256)));
    if (!file.commit())
        return fail(Failure::WriteFailed, QStringLiteral("cannot write %1").arg(path));
    if (sha256)
        *sha256 = digestHex;
    return true;
}
