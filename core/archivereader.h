#pragma once

#include "core/archivenames.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

struct zip;

// The one ZIP reader of the launcher: mod and compatibility-patch archives, local mods, game
// patches and launcher updates all read their archives through it. It knows nothing of what
// the entries mean; its consumers check names and sizes against their own rules.
//
// Names are reported as stored, never cleaned: an entry called "./x" or "/x" is shown as such
// (so the consumer's path check sees it) and is still read by its index. Entry data is only
// ever streamed, in pieces of at most kChunk bytes, and never more than the size that the
// central directory declares, so memory stays bounded whatever an archive claims.
class ArchiveReader
{
public:
    // Read buffer and write size: the one piece of an entry held in memory at a time.
    static constexpr qint64 kChunk = 1024 * 1024;

    enum class Kind {
        File,
        Folder,
        SymbolicLink,
        Other, // a device, a pipe or a socket: nothing a reader should create
    };

    enum class Failure {
        None,
        CannotOpen, // the archive file is missing or unreadable
        NotAnArchive, // no ZIP directory found (truncated, cut off, not a ZIP at all)
        // A ZIP directory that contradicts itself or its entries, which is also how an entry
        // marked with a compression or encryption method the reader does not know shows
        // (method 99 without its data, say) and a name falsely flagged as UTF-8.
        Inconsistent,
        NoSuchEntry,
        Encrypted, // the entry needs a password
        UnsupportedMethod, // compressed by a method canUnpack() refuses
        UnreadableEntry, // libzip could not open the entry for another reason
        Damaged, // inflate error, CRC mismatch or a read error of the archive
        LongerThanDeclared, // more bytes than the central directory declares
        ShorterThanDeclared,
        Refused, // the consumer stopped the stream (read's sink returned false)
        WriteFailed,
        DigestMismatch,
    };

    struct Entry
    {
        // The name's bytes as the central directory holds them (libzip shows an embedded NUL
        // byte as a space; nothing else is changed).
        QByteArray rawName;
        // The name as text: UTF-8 whenever the bytes are valid UTF-8, which covers every name
        // flagged as UTF-8 (libzip refuses an archive whose flagged name is not), every name
        // an Info-ZIP Unicode path field gives (libzip puts it in place of the stored bytes
        // when its CRC matches them) and the unflagged UTF-8 names that Unix tools write;
        // otherwise the code page that ArchiveNames::legacyCodePage chooses for all such
        // names of the archive. Each decoding keeps every byte distinct.
        QString name;
        // From the Unix mode bits when the entry was made on Unix and carries a file type;
        // else a folder when the DOS folder attribute is set or the name ends with "/".
        Kind kind = Kind::Other;
        // The Unix permission bits (07777) of an entry made on Unix; 0 for any other.
        quint32 permissions = 0;
        qint64 size = 0; // uncompressed size declared by the central directory
        quint16 method = 0; // the compression method's number: 0 stored, 8 Deflate, 14 LZMA...
        bool encrypted = false; // read() refuses it: the launcher knows no password
    };

    // Whether read() can unpack entries of the method: stored, Deflate and bzip2.
    static bool canUnpack(quint16 method);
    // The method as 7-Zip and other archivers name it in their options ("LZMA", "Deflate64",
    // "PPMd"...), or "№ <number>" for a number no archiver names.
    static QString methodName(quint16 method);

    ArchiveReader();
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader &) = delete;
    ArchiveReader &operator=(const ArchiveReader &) = delete;

    bool open(const QString &path);
    void close();
    bool isOpen() const { return m_archive != nullptr; }

    // Entries in the order of the central directory; duplicates included.
    qint64 count() const;
    Entry entry(qint64 index) const;

    // Hands the entry's bytes to the sink in pieces, in order. True only when the stream
    // inflated cleanly, passed its CRC check and was exactly the declared size long; the
    // sink never sees a byte past the declared size. A sink returning false stops the read.
    using Sink = std::function<bool(const char *data, qint64 length)>;
    bool read(qint64 index, const Sink &sink);

    // Streams the entry into a new file (FileOps::NewFile: an existing path is refused),
    // hashing every byte once on the way when a digest is asked for. The file is kept only
    // when the read succeeded and, when expectedSha256 is given, the lowercase hex SHA-256
    // matched it; sha256 receives the digest.
    bool extract(qint64 index, const QString &path, QByteArray *sha256 = nullptr,
                 const QByteArray &expectedSha256 = QByteArray());

    // Why the last call failed, with libzip's own wording where it had one (not for users).
    Failure failure() const { return m_failure; }
    QString errorString() const { return m_errorString; }

private:
    class Hasher;

    bool fail(Failure failure, const QString &detail);

    // Alternating: smaller pieces, taking turns between two parts of the buffer, so that a piece
    // stays untouched until the sink has been handed the next one.
    bool readPieces(qint64 index, const Sink &sink, bool alternating);
    bool readThroughLibzip(qint64 index, qint64 declared, const Sink &sink, bool alternating);
    bool inflateRaw(qint64 index, qint64 declared, qint64 compressedSize, quint32 crc, const Sink &sink,
                    bool alternating);

    // The code page of the archive's names that are not UTF-8, chosen once from all of them
    // when the first such name is read.
    ArchiveNames::CodePage legacyCodePage() const;

    zip *m_archive = nullptr;
    mutable bool m_codePageKnown = false;
    mutable ArchiveNames::CodePage m_codePage = ArchiveNames::CodePage::Cp866;
    QByteArray m_buffer;
    QByteArray m_input; // compressed bytes of a deflated entry on their way into inflate
    std::unique_ptr<Hasher> m_hasher;
    Failure m_failure = Failure::None;
    QString m_errorString;
};
