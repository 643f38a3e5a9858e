#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;

// Writes ZIP archives structure by structure (local headers, data, central directory, end
// record) with zlib's raw deflate, so that a test can hold exactly the archive it needs:
// names as raw bytes, any Unix mode, sizes and CRCs that lie, streams that do not inflate.
// Tools and libraries that write ZIP files refuse most of these; readers meet them anyway.
// Entry data is generated in pieces while it is written, so a fixture can inflate to far
// more than the test process ever holds.
// No Zip64: every entry and the archive itself stay below 4 GiB.
class ZipFixture
{
public:
    enum Method { Stored, Deflated };

    struct Entry
    {
        QByteArray name; // the stored name, byte for byte
        QByteArray data; // the content, written `repeat` times in a row
        qint64 repeat = 1;
        Method method = Deflated;
        bool unixHost = true; // made on Unix: the mode sits in the upper external bits
        quint32 unixMode = 0100644; // st_mode: type and permission bits
        quint32 dosAttributes = 0; // the lower external bits (0x10 marks a folder)
        bool utf8Flag = false; // general-purpose bit 11: the name is UTF-8
        bool encryptedFlag = false; // general-purpose bit 0: the data needs a password
        qint64 declaredSize = -1; // uncompressed size in both headers; -1 for the real one
        bool badCrc = false; // both headers carry a CRC the data does not have
        bool brokenStream = false; // the deflate stream starts with an invalid block type
        qint64 flippedByte = -1; // the data's byte at this offset is inverted; -1 for none
        qint64 cutBytes = 0; // the data's last bytes are left out (a stream cut short)
        QByteArray trailing; // written after the data and counted in its compressed size
        int rawMethod = -1; // the method number both headers carry; -1 for the one `method` writes
        QByteArray extra; // extra fields, as stored, in both headers

        Entry &withMethod(Method value)
        {
            method = value;
            return *this;
        }
        Entry &withMode(quint32 value)
        {
            unixMode = value;
            return *this;
        }
        Entry &withDeclaredSize(qint64 value)
        {
            declaredSize = value;
            return *this;
        }
        Entry &withUtf8Flag(bool value = true)
        {
            utf8Flag = value;
            return *this;
        }
        // Marked as encrypted the traditional PKWARE way; the data itself stays as written.
        Entry &withEncryptedFlag()
        {
            encryptedFlag = true;
            return *this;
        }
        // Any compression method number, such as one no reader supports; the data stays
        // encoded as `method` says.
        Entry &withRawMethod(quint16 value)
        {
            rawMethod = value;
            return *this;
        }
        Entry &withBadCrc()
        {
            badCrc = true;
            return *this;
        }
        Entry &withBrokenStream()
        {
            brokenStream = true;
            return *this;
        }
        Entry &withFlippedByte(qint64 offset)
        {
            flippedByte = offset;
            return *this;
        }
        Entry &cutShortBy(qint64 bytes)
        {
            cutBytes = bytes;
            return *this;
        }
        // Info-ZIP's Unicode path field (0x7075): the name in UTF-8 beside the stored bytes,
        // tied to them by the CRC-32 of the stored name; `crcOf` stands in for the stored
        // name in that CRC (a stale field, left behind by a tool that renamed the entry).
        Entry &withUnicodePath(const QByteArray &utf8, const QByteArray &crcOf = QByteArray());
        Entry &withTrailing(const QByteArray &bytes)
        {
            trailing = bytes;
            return *this;
        }
        Entry &repeated(qint64 times)
        {
            repeat = times;
            return *this;
        }
        Entry &madeOnDos(quint32 attributes = 0)
        {
            unixHost = false;
            dosAttributes = attributes;
            return *this;
        }
    };

    static Entry file(const QByteArray &name, const QByteArray &data);
    // A folder entry: the name as given (add the trailing "/" where the test wants one).
    static Entry folder(const QByteArray &name);
    // A symbolic link: the target is the entry's data, as Info-ZIP stores it.
    static Entry symlink(const QByteArray &name, const QByteArray &target);

    ZipFixture &add(const Entry &entry);
    ZipFixture &addFile(const QByteArray &name, const QByteArray &data) { return add(file(name, data)); }

    // Writes the archive; false (with a reason) when the file cannot be written.
    bool write(const QString &path, QString *error = nullptr) const;
    // The archive's bytes, for fixtures small enough to pass around in test data tables.
    QByteArray toBytes() const;

private:
    bool writeTo(QIODevice &device, QString *error) const;

    QList<Entry> m_entries;
};
