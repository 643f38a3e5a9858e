/*
 * Builds small ZIP archives in a temporary folder and checks what ArchiveReader makes of them:
 * names, kinds, methods, contents and failures. Each test takes its cases from a slot of the same
 * name ending in _data, writes one archive through ZipFixture, opens it and then works by entry
 * index. Contents come back in two ways, through a sink that streamEntry() records and through
 * extract() into a file. Failures are checked as a false result together with the reader's
 * failure() value, which the next call on the reader may replace, so it is compared directly after
 * the call it belongs to.
 */
#include "core/archivereader.h"
#include "core/digest.h"
#include "core/fileops.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/zipfixture.h"

#include <QTextCodec>
#include <QtTest>

// Qt Test carries row values in QVariant, so the types used with addColumn() and QFETCH need a
// metatype declaration, which has to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(ZipFixture::Entry)
Q_DECLARE_METATYPE(QList<ZipFixture::Entry>)
Q_DECLARE_METATYPE(ArchiveReader::Kind)
Q_DECLARE_METATYPE(ArchiveReader::Failure)

namespace {
// Test sizes derive from the reader's own piece size, so 3 * kChunk + 17 stays three full pieces
// and a short last one if the constant changes.
constexpr qint64 kChunk = ArchiveReader::kChunk;

// Reads an entry through the sink, recording what it was handed.
struct Streamed
{
    // What read() returned. A false here can go with a handed count above zero, because an error
    // may show up only after some pieces went out.
    bool ok = false;
    QByteArray bytes;
    // Counted even when the bytes are not kept, so the limit on what reaches a consumer can be
    // checked without holding the data.
    qint64 handed = 0;
    qint64 largestPiece = 0;
};

// The sink accepts each piece by returning true, so a false result comes from the reader and not
// from the sink. With keepBytes off, bytes stays empty and only the counters mean anything.
Streamed streamEntry(ArchiveReader &reader, qint64 index, bool keepBytes = true)
{
    Streamed result;
    result.ok = reader.read(index, [&](const char *data, qint64 length) {
        result.handed += length;
        result.largestPiece = qMax(result.largestPiece, length);
        // The pieces are appended in the order they arrive, so comparing bytes with the source
        // also proves that the order is right.
        if (keepBytes)
            result.bytes.append(data, int(length));
        return true;
    });
    return result;
}

// A name as a packer on Russian Windows writes it: "IBM866" (the console's code page, which
// Windows' own zip folders use) or "windows-1251".
QByteArray inCodePage(const char *codePage, const char *utf8)
{
    // The text goes from UTF-8 to QString and then to the code page. The codec is used without a
    // null check, so pass only names that Qt knows.
    return QTextCodec::codecForName(codePage)->fromUnicode(QString::fromUtf8(utf8));
}

using Entries = QList<ZipFixture::Entry>;

// Makes contents that depend on the position, so lost, doubled or swapped bytes show. The product
// repeats every 256 bytes and the shifted index changes it every 512: byte 0 is 0, byte 1 is 131,
// and byte 512 is 1 instead of 0 again. The size must fit an int.
QByteArray patterned(qint64 size)
{
    QByteArray bytes(int(size), Qt::Uninitialized);
    // This fills every byte, which the uninitialized array needs. The 131u makes the product
    // unsigned, so a large index wraps instead of overflowing a signed int.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 131u) ^ (i >> 9));
    return bytes;
}
} // namespace

// Qt Test finds the private slots through the meta-object, runs them in the order of declaration
// and calls each one once per row of its _data slot. A new test needs both slots declared here,
// and the _data name has to match exactly or the rows are not found.
class TestArchiveReader : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void namesAsStored_data();
    void namesAsStored();
    void codePageOfTheArchive_data();
    void codePageOfTheArchive();
    void methodsAndPasswords_data();
    void methodsAndPasswords();
    void kinds_data();
    void kinds();
    void streamsWholeEntries_data();
    void streamsWholeEntries();
    void duplicateNamesReadByIndex();
    void streamEndsReadAsBefore_data();
    void streamEndsReadAsBefore();
    void damagedEntries_data();
    void damagedEntries();
    void extractRefusals_data();
    void extractRefusals();
    void openFailures_data();
    void openFailures();
};

// Qt Test calls this after each row, also after one that failed. That matters because a failed
// QVERIFY leaves the test at once, and the hook is set through a static function, so it would
// otherwise still refuse writes in the rows that follow.
void TestArchiveReader::cleanup()
{
    FileOps::setFaultHook({});
}

// Rows give the stored bytes, the UTF-8 flag and the name expected. The reader reports a name
// without tidying it up, so "../x" or a leading slash reaches the caller, who has to decide what
// such a name means as a path.
void TestArchiveReader::namesAsStored_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("utf8Flag");
    QTest::addColumn<QString>("name");

    QTest::newRow("dot slash kept") << QByteArray("./x") << false << "./x";
    QTest::newRow("leading slash kept") << QByteArray("/x") << false << "/x";
    QTest::newRow("parent kept") << QByteArray("../x") << false << "../x";
    QTest::newRow("backslash kept") << QByteArray("Program\\a.txt") << false << "Program\\a.txt";
    // With and without the flag the same bytes give the same name: bytes that are valid UTF-8 are
    // read as UTF-8 even if the archive does not say so.
    QTest::newRow("flagged UTF-8") << QByteArray("Program/\xd0\xbc\xd0\xbe\xd0\xb4.txt") << true
                                   << QString::fromUtf8("Program/мод.txt");
    QTest::newRow("unflagged UTF-8") << QByteArray("Program/\xd0\xbc\xd0\xbe\xd0\xb4.txt") << false
                                     << QString::fromUtf8("Program/мод.txt");
    // What Windows' own zip folders write on a Russian system: CP866 without the flag.
    QTest::newRow("code page 866") << QByteArray("Program/scripts/\xaa\xae\xe0\xa0\xa1\xab\xa8.c") << false
                                   << QString::fromUtf8("Program/scripts/корабли.c");
    // Not Russian text in either code page: CP866, whose upper half keeps every byte apart.
    QTest::newRow("code page 866 when neither reads as text") << QByteArray("caf\x82/\xd0.txt") << false
                                                             << QString::fromUtf8("cafВ/╨.txt");
    // EF BB BF is U+FEFF, which text decoders often drop at the start. Here it belongs to the
    // name, so two characters are expected and not just "x".
    QTest::newRow("byte-order mark kept")
        << QByteArray("\xef\xbb\xbfx") << true << QString(QChar(0xfeff)) + 'x';
    // The literal is split because a hex escape takes in all hex digits that follow: "\x01b" in
    // one piece would be the single byte 1B instead of 01 and the letter b.
    QTest::newRow("control character kept") << QByteArray("a\x01"
                                                          "b")
                                            << false << QString::fromUtf8("a\u0001b");
    // The length of 3 has to be given, since QByteArray would otherwise stop at the NUL and hold
    // only "a". The name expected still has three characters.
    QTest::newRow("NUL cannot cut the name") << QByteArray("a\0b", 3) << false << "a b";
}

// Writes one entry under the raw name and checks both forms the reader offers, the stored bytes
// and the decoded text, before it reads the content.
void TestArchiveReader::namesAsStored()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, utf8Flag);
    QFETCH(QString, name);

    // Declared before the reader, so it is destroyed after it and the archive is not deleted while
    // the reader still exists.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    QVERIFY(
        ZipFixture().add(ZipFixture::file(raw, "content of the entry").withUtf8Flag(utf8Flag)).write(path));
    ArchiveReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    QCOMPARE(reader.count(), qint64(1));
    const ArchiveReader::Entry entry = reader.entry(0);
    // For a name with a NUL only the decoded form is checked; what rawName holds then is left
    // open.
    if (!raw.contains('\0'))
        QCOMPARE(entry.rawName, raw);
    QCOMPARE(entry.name, name);
    // Whatever the name, the entry is read by its index.
    const Streamed streamed = streamEntry(reader, 0);
    QVERIFY2(streamed.ok, qPrintable(reader.errorString()));
    QCOMPARE(streamed.bytes, QByteArray("content of the entry"));
}

// Each row is a whole archive, as unflagged names are decoded together. In the row decided for the
// whole archive the bytes E0 E2 are "рт" in CP866 and "ав" in CP1251; the other name is clearly
// CP866, so "рт" is expected.
void TestArchiveReader::codePageOfTheArchive_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QStringList>("names");

    // Only the names matter here, so each entry holds the same single byte.
    const auto file = [](const QByteArray &name) { return ZipFixture::file(name, "x"); };
    const char *ships = "Program/scripts/корабли.c";
    const char *description = "RESOURCE/INI/texts/russian/описание.txt";
    const QStringList both {QString::fromUtf8(ships), QString::fromUtf8(description)};
    QTest::newRow("CP866") << Entries {file(inCodePage("IBM866", ships)), file(inCodePage("IBM866", description))}
                           << both;
    // Lower-case letters from "а" to "п" read as letters in CP866 too ("ъюЁрсыш", "юяшёрэшх"):
    // the language's common letters tell the two apart.
    QTest::newRow("CP1251, lower case")
        << Entries {file(inCodePage("windows-1251", ships)), file(inCodePage("windows-1251", description))}
        << both;
    // One name has to be enough for the decision, since an archive may hold no other that tells
    // the code pages apart.
    QTest::newRow("CP1251, one name alone") << Entries {file(inCodePage("windows-1251", ships))}
                                            << QStringList {QString::fromUtf8(ships)};
    // Capitals of CP1251 are box drawings in CP866.
    QTest::newRow("CP1251 with capitals")
        << Entries {file(inCodePage("windows-1251", "Корабли/Флаг.txt")),
                    file(inCodePage("windows-1251", "Program/Сохранение игры.c"))}
        << QStringList {QString::fromUtf8("Корабли/Флаг.txt"), QString::fromUtf8("Program/Сохранение игры.c")};
    // The same two names as in the row before, stored in the other code page. Equal results from
    // different bytes show that the choice follows the bytes and not a fixed default.
    QTest::newRow("CP866 with capitals")
        << Entries {file(inCodePage("IBM866", "Корабли/Флаг.txt")),
                    file(inCodePage("IBM866", "Program/Сохранение игры.c"))}
        << QStringList {QString::fromUtf8("Корабли/Флаг.txt"), QString::fromUtf8("Program/Сохранение игры.c")};
    // One archive, one decision: a name that alone would read as CP1251 follows the others.
    QTest::newRow("decided for the whole archive")
        << Entries {file(inCodePage("IBM866", "Корабли/Флаг.txt")), file("Program/\xe0\xe2.c")}
        << QStringList {QString::fromUtf8("Корабли/Флаг.txt"), QString::fromUtf8("Program/рт.c")};
    // UTF-8 names, flagged or not, are no part of the decision.
    QTest::newRow("beside UTF-8 names")
        << Entries {file(QByteArray("Program/") + QString::fromUtf8("флаги.c").toUtf8()).withUtf8Flag(),
                    file(QString::fromUtf8("Program/пушки.c").toUtf8()), file(inCodePage("windows-1251", ships))}
        << QStringList {QString::fromUtf8("Program/флаги.c"), QString::fromUtf8("Program/пушки.c"),
                        QString::fromUtf8(ships)};
    // Info-ZIP on Windows writes the local code page and the name in UTF-8 beside it; the field
    // wins over the stored bytes whatever they say.
    QTest::newRow("Unicode path field")
        << Entries {file("Program/Flag.c").withUnicodePath(u8"Program/Флаг.c")}
        << QStringList {QString::fromUtf8("Program/Флаг.c")};
    // The stored name is readable Russian text of its own and differs from the field, so this row
    // proves that the field comes first, and is not just a fallback for unreadable names.
    QTest::newRow("Unicode path field over another code page")
        << Entries {file(inCodePage("IBM866", "Program/Старый флаг.c")).withUnicodePath(u8"Program/Флаг.c")}
        << QStringList {QString::fromUtf8("Program/Флаг.c")};
    // A field whose CRC no longer fits the stored name was left by a tool that renamed the
    // entry: the stored name holds.
    QTest::newRow("stale Unicode path field")
        << Entries {file(inCodePage("IBM866", "Program/Флаг.c")).withUnicodePath(u8"Program/Old.c", "Program/Old.c")}
        << QStringList {QString::fromUtf8("Program/Флаг.c")};
}

// Opens the archive of the row and collects the decoded names in index order. Comparing whole
// lists checks the count and the order along with the text.
void TestArchiveReader::codePageOfTheArchive()
{
    QFETCH(Entries, entries);
    QFETCH(QStringList, names);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    ZipFixture fixture;
    // Entries are added in list order, and the expected names rely on the reader counting them in
    // that same order.
    for (const ZipFixture::Entry &entry : entries)
        fixture.add(entry);
    QVERIFY(fixture.write(path));
    ArchiveReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    QStringList read;
    for (qint64 i = 0; i < reader.count(); ++i)
        read << reader.entry(i).name;
    QCOMPARE(read, names);
}

// Each row pairs a method number with the failure that reading should give. Listing has to work in
// all of them, so that a caller can name the method it cannot unpack.
void TestArchiveReader::methodsAndPasswords_data()
{
    QTest::addColumn<ZipFixture::Entry>("entry");
    QTest::addColumn<quint16>("method");
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<ArchiveReader::Failure>("failure");
    QTest::addColumn<QString>("methodName");

    using F = ArchiveReader::Failure;
    // The common entry is const, and each row that changes something works on its own copy, so no
    // row sees the change of another.
    const ZipFixture::Entry plain = ZipFixture::file("a.txt", "some text, some text, some text");
    // No method is set here, and 8 is expected: the fixture deflates unless told otherwise.
    QTest::newRow("Deflate") << plain << quint16(8) << false << F::None << "Deflate";
    QTest::newRow("stored") << ZipFixture::Entry(plain).withMethod(ZipFixture::Stored) << quint16(0) << false
                            << F::None << "Store";
    // 7-Zip's other methods for ZIP files; the data behind the header is never looked at.
    QTest::newRow("LZMA") << ZipFixture::Entry(plain).withRawMethod(14) << quint16(14) << false
                          << F::UnsupportedMethod << "LZMA";
    QTest::newRow("Deflate64") << ZipFixture::Entry(plain).withRawMethod(9) << quint16(9) << false
                               << F::UnsupportedMethod << "Deflate64";
    QTest::newRow("PPMd") << ZipFixture::Entry(plain).withRawMethod(98) << quint16(98) << false
                          << F::UnsupportedMethod << "PPMd";
    // A method without a known name is shown by its number, so the text is never empty and the
    // user can look it up.
    QTest::newRow("a number no archiver names") << ZipFixture::Entry(plain).withRawMethod(77) << quint16(77)
                                                << false << F::UnsupportedMethod << "№ 77";
    // The password flag and the method are separate facts: the entry still reports Deflate, and
    // reading stops because of the flag.
    QTest::newRow("password") << ZipFixture::Entry(plain).withEncryptedFlag() << quint16(8) << true
                              << F::Encrypted << "Deflate";
}

// Checks the entry's listed properties first and reads it afterwards. An entry that cannot be
// unpacked must not make open() fail.
void TestArchiveReader::methodsAndPasswords()
{
    QFETCH(ZipFixture::Entry, entry);
    QFETCH(quint16, method);
    QFETCH(bool, encrypted);
    QFETCH(ArchiveReader::Failure, failure);
    QFETCH(QString, methodName);
    using F = ArchiveReader::Failure;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    QVERIFY(ZipFixture().add(entry).write(path));
    ArchiveReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    const ArchiveReader::Entry read = reader.entry(0);
    QCOMPARE(read.method, method);
    QCOMPARE(read.encrypted, encrypted);
    QCOMPARE(ArchiveReader::methodName(read.method), methodName);
    // canUnpack() judges the method alone. For the password row it has to say true, because method
    // 8 is supported and only the encryption stands in the way.
    QCOMPARE(ArchiveReader::canUnpack(read.method), failure != F::UnsupportedMethod);
    const Streamed streamed = streamEntry(reader, 0);
    QCOMPARE(streamed.ok, failure == F::None);
    QCOMPARE(reader.failure(), failure);
    // Both refusals have to come before the first piece, so a consumer never sees compressed or
    // encrypted bytes as if they were the content.
    if (failure != F::None)
        QCOMPARE(streamed.handed, qint64(0));
    else
        QCOMPARE(streamed.bytes, entry.data);
}

// For a Unix host the mode splits into type bits and the lower twelve bits: 0100644 is a regular
// file with permissions 0644. For a DOS host the permissions are expected to be 0 and the
// attribute byte or a trailing slash gives the kind.
void TestArchiveReader::kinds_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("unixHost");
    QTest::addColumn<quint32>("mode");
    QTest::addColumn<quint32>("dosAttributes");
    QTest::addColumn<ArchiveReader::Kind>("kind");
    QTest::addColumn<quint32>("permissions");

    using K = ArchiveReader::Kind;
    QTest::newRow("unix file") << QByteArray("f") << true << 0100644u << 0u << K::File << 0644u;
    QTest::newRow("unix folder") << QByteArray("d/") << true << 040755u << 0u << K::Folder << 0755u;
    // The type bits decide before the name does. This folder lacks the usual slash, and in the
    // next row a regular file stays a file in spite of one.
    QTest::newRow("unix folder without slash")
        << QByteArray("d") << true << 040755u << 0u << K::Folder << 0755u;
    QTest::newRow("unix file named like a folder")
        << QByteArray("d/") << true << 0100644u << 0u << K::File << 0644u;
    QTest::newRow("symbolic link") << QByteArray("l") << true << 0120777u << 0u << K::SymbolicLink << 0777u;
    // Pipes, devices and sockets share one kind, so a caller can pass over them with a single
    // test. The permissions are still reported.
    QTest::newRow("pipe") << QByteArray("p") << true << 010644u << 0u << K::Other << 0644u;
    QTest::newRow("character device") << QByteArray("c") << true << 020644u << 0u << K::Other << 0644u;
    QTest::newRow("block device") << QByteArray("b") << true << 060644u << 0u << K::Other << 0644u;
    QTest::newRow("socket") << QByteArray("s") << true << 0140755u << 0u << K::Other << 0755u;
    // Without type bits the mode says nothing about the kind, so the trailing slash is the only
    // sign of a folder left.
    QTest::newRow("unix, no type, slash") << QByteArray("d/") << true << 0u << 0u << K::Folder << 0u;
    QTest::newRow("unix, no type") << QByteArray("f") << true << 0u << 0u << K::File << 0u;
    // 0x20 is the DOS archive attribute and says nothing about folders; 0x10 in the next row is
    // the directory attribute, which makes a folder even without a slash.
    QTest::newRow("dos file") << QByteArray("f") << false << 0u << 0x20u << K::File << 0u;
    QTest::newRow("dos folder attribute") << QByteArray("d") << false << 0u << 0x10u << K::Folder << 0u;
    QTest::newRow("dos folder by slash") << QByteArray("d/") << false << 0u << 0u << K::Folder << 0u;
    QTest::newRow("unix executable") << QByteArray("x") << true << 0100755u << 0u << K::File << 0755u;
    // 0107777 is a regular file with all twelve lower bits set. The result 07777 shows that
    // setuid, setgid and sticky are handed on and not masked down to 0777.
    QTest::newRow("setuid and sticky bits") << QByteArray("x") << true << 0107777u << 0u << K::File << 07777u;
    // Read as a Unix mode, 0120777 would be a symbolic link. The host is DOS, so neither the type
    // nor the permissions may be taken from it.
    QTest::newRow("dos host ignores unix bits")
        << QByteArray("f") << false << 0120777u << 0u << K::File << 0u;
}

void TestArchiveReader::kinds()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, unixHost);
    QFETCH(quint32, mode);
    QFETCH(quint32, dosAttributes);
    QFETCH(ArchiveReader::Kind, kind);
    QFETCH(quint32, permissions);

    // The content is empty because only the directory data counts here. The host, mode and
    // attributes are set directly, so a row can combine values that do not fit together.
    ZipFixture::Entry entry = ZipFixture::file(name, "");
    entry.unixHost = unixHost;
    entry.unixMode = mode;
    entry.dosAttributes = dosAttributes;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    QVERIFY(ZipFixture().add(entry).write(path));
    ArchiveReader reader;
    QVERIFY(reader.open(path));
    QCOMPARE(reader.entry(0).kind, kind);
    QCOMPARE(reader.entry(0).permissions, permissions);
}

// Runs six sizes through both methods, twelve rows in all. Zero, one less, exactly one piece and
// one more are the places where a loop over pieces goes wrong by one.
void TestArchiveReader::streamsWholeEntries_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<qint64>("size");

    // The method travels as an int because ZipFixture::Method has no metatype declaration here;
    // the test casts it back.
    for (const int method : {int(ZipFixture::Stored), int(ZipFixture::Deflated)}) {
        const char *prefix = method == ZipFixture::Stored ? "stored" : "deflated";
        // addRow() formats its name like printf, so the size is cast to long long to fit %lld on
        // each platform.
        for (const qint64 size : {qint64(0), qint64(1), kChunk - 1, kChunk, kChunk + 1, 3 * kChunk + 17})
            QTest::addRow("%s %lld", prefix, static_cast<long long>(size)) << method << size;
    }
}

void TestArchiveReader::streamsWholeEntries()
{
    QFETCH(int, method);
    QFETCH(qint64, size);

    const QByteArray data = patterned(size);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    // The small entry in front moves the tested one to index 1, so a reader that ignored the index
    // or took the start of the archive would return "x".
    QVERIFY(ZipFixture()
                .addFile("before", "x")
                .add(ZipFixture::file("entry", data).withMethod(ZipFixture::Method(method)))
                .write(path));
    ArchiveReader reader;
    QVERIFY(reader.open(path));
    QCOMPARE(reader.entry(1).size, size);

    const Streamed streamed = streamEntry(reader, 1);
    QVERIFY2(streamed.ok, qPrintable(reader.errorString()));
    QVERIFY(streamed.bytes == data);
    // No piece may be larger than kChunk, so a consumer can rely on a buffer of that size.
    QVERIFY(streamed.largestPiece <= kChunk);

    const QString target = dir.filePath(QStringLiteral("out.bin"));
    QByteArray digest;
    // With an expected digest given, extract() compares it itself and should also hand back the
    // digest it worked out. Both are tested against one computed apart from the reader.
    QVERIFY2(reader.extract(1, target, &digest, Digest::hexOf(Digest::Sha256, data)),
             qPrintable(reader.errorString()));
    QCOMPARE(digest, Digest::hexOf(Digest::Sha256, data));
    // The file is read back from the disk, since a correct digest alone would not prove that the
    // bytes were written.
    QFile written(target);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll() == data);
}

// Two entries share a name, so a lookup by name could reach only one of them. Different contents,
// 5 and 11 bytes long, show which one an index really gave.
void TestArchiveReader::duplicateNamesReadByIndex()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    QVERIFY(ZipFixture().addFile("same", "first").addFile("same", "second copy").write(path));
    ArchiveReader reader;
    QVERIFY(reader.open(path));
    QCOMPARE(reader.count(), qint64(2));
    QCOMPARE(streamEntry(reader, 0).bytes, QByteArray("first"));
    QCOMPARE(streamEntry(reader, 1).bytes, QByteArray("second copy"));
    QCOMPARE(reader.entry(1).size, qint64(11));
}

void TestArchiveReader::streamEndsReadAsBefore_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("trailing");
    QTest::addColumn<qint64>("cut");

    // What follows the end of a deflate stream inside the entry is never inflated, and a stream
    // that lacks only its end-of-block code still gives every byte that the CRC and the size
    // expect: libzip has always read both, so archives that it took stay readable.
    const QByteArray large = patterned(3 * kChunk + 17);
    const QByteArray secondStream = QByteArray::fromHex("cb48cdc9c95728cf2fca490100"); // "hello world"
    QTest::newRow("garbage after the stream") << QByteArray("hello world") << QByteArray("more") << qint64(0);
    // The bytes that follow are a valid stream of the same text. A reader that went on would hand
    // out 22 bytes instead of 11, which plain garbage could not reveal.
    QTest::newRow("a second stream after the first")
        << QByteArray("hello world") << secondStream << qint64(0);
    QTest::newRow("garbage after several pieces") << large << QByteArray(70000, 'x') << qint64(0);
    QTest::newRow("garbage after an empty stream") << QByteArray() << QByteArray("more") << qint64(0);
    // With fixed codes the stream is 3 header bits, 11 letters of 8 bits and a 7-bit end code: 98
    // bits in 13 bytes. Without the last byte 96 bits are left, and the 91 that carry the text are
    // whole.
    QTest::newRow("end-of-block code missing") << QByteArray("hello world") << QByteArray() << qint64(1);
    // Deflate needs two bytes to say "empty", so cutting two leaves no compressed data at all, and
    // the entry still has to read as empty.
    QTest::newRow("empty entry without a stream") << QByteArray() << QByteArray() << qint64(2);
}

void TestArchiveReader::streamEndsReadAsBefore()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, trailing);
    QFETCH(qint64, cut);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    QVERIFY(
        ZipFixture().add(ZipFixture::file("entry", data).withTrailing(trailing).cutShortBy(cut)).write(path));
    ArchiveReader reader;
    QVERIFY(reader.open(path));
    const Streamed streamed = streamEntry(reader, 0);
    QVERIFY2(streamed.ok, qPrintable(reader.errorString()));
    QVERIFY(streamed.bytes == data);
}

// Rows pair one kind of damage with the failure expected. Where two faults meet, the one reached
// first while reading is reported.
void TestArchiveReader::damagedEntries_data()
{
    QTest::addColumn<ZipFixture::Entry>("entry");
    QTest::addColumn<ArchiveReader::Failure>("failure");

    using F = ArchiveReader::Failure;
    const QByteArray zeros(1024 * 1024, '\0');
    // The content inflates to 50 times 1 MiB against a declared size of 10, so the reader has to
    // stop at the declared size and not after inflating.
    QTest::newRow("deflate bomb: 10 declared, 50 MiB inflated")
        << ZipFixture::file("bomb", zeros).repeated(50).withDeclaredSize(10) << F::LongerThanDeclared;
    QTest::newRow("stored, longer than declared")
        << ZipFixture::file("long", zeros).withMethod(ZipFixture::Stored).withDeclaredSize(10)
        << F::LongerThanDeclared;
    QTest::newRow("deflated, one byte longer")
        << ZipFixture::file("long", "0123456789a").withDeclaredSize(10) << F::LongerThanDeclared;
    // The stream ends properly after 11 bytes of the 100 declared. The same false size on a stored
    // entry, in the next row, is reported as Damaged instead.
    QTest::newRow("deflated, shorter than declared")
        << ZipFixture::file("short", "hello world").withDeclaredSize(100) << F::ShorterThanDeclared;
    QTest::newRow("stored, shorter than declared")
        << ZipFixture::file("short", "hello world").withMethod(ZipFixture::Stored).withDeclaredSize(100)
        << F::Damaged;
    QTest::newRow("deflated, CRC error") << ZipFixture::file("crc", "hello world").withBadCrc() << F::Damaged;
    QTest::newRow("stored, CRC error")
        << ZipFixture::file("crc", "hello world").withMethod(ZipFixture::Stored).withBadCrc() << F::Damaged;
    // No piece ever reaches the sink here, so the checksum has to be compared even if there was
    // nothing to read.
    QTest::newRow("empty entry, CRC error") << ZipFixture::file("crc", "").withBadCrc() << F::Damaged;
    QTest::newRow("inflate error")
        << ZipFixture::file("broken", "hello world, hello world").withBrokenStream() << F::Damaged;
    const QByteArray large = patterned(3 * kChunk + 17);
    QTest::newRow("deflated, inflate error mid-way")
        << ZipFixture::file("broken", large).withFlippedByte(40000) << F::Damaged;
    QTest::newRow("deflated, CRC error after several pieces")
        << ZipFixture::file("crc", large).withBadCrc() << F::Damaged;
    QTest::newRow("stored, CRC error after several pieces")
        << ZipFixture::file("crc", large).withMethod(ZipFixture::Stored).withBadCrc() << F::Damaged;
    // The offset kChunk + 3 lies past the first piece. Stored data has no structure that could
    // break, so only the checksum at the end can reveal the change.
    QTest::newRow("stored, byte changed mid-way")
        << ZipFixture::file("changed", large).withMethod(ZipFixture::Stored).withFlippedByte(kChunk + 3)
        << F::Damaged;
    // One byte less is an error here, unlike for the shorter text in
    // streamEndsReadAsBefore_data(), because the byte lost still carried part of the content.
    QTest::newRow("deflated, stream cut by one byte")
        << ZipFixture::file("cut", "hello world, hello world").cutShortBy(1) << F::Damaged;
    QTest::newRow("deflated, stream cut mid-way")
        << ZipFixture::file("cut", large).cutShortBy(100000) << F::Damaged;
    // What can still be inflated is already more than the declared kChunk, so the size is exceeded
    // before the cut is reached and decides the failure.
    QTest::newRow("deflated, stream cut mid-way, shorter size declared")
        << ZipFixture::file("cut", large).cutShortBy(100000).withDeclaredSize(kChunk)
        << F::LongerThanDeclared;
    QTest::newRow("stored, data cut short")
        << ZipFixture::file("cut", large).withMethod(ZipFixture::Stored).cutShortBy(5) << F::Damaged;
    // Stored data has no end mark of its own, so the four extra bytes count as content: 15 bytes
    // against 11 declared. After a deflate stream the same bytes are ignored.
    QTest::newRow("stored, bytes after the data")
        << ZipFixture::file("long", "hello world").withMethod(ZipFixture::Stored).withTrailing("more")
        << F::LongerThanDeclared;
}

// Opens the damaged archive, which has to succeed, and then reads the entry three times: streamed,
// extracted, and extracted with a digest. All three ways must report the same failure.
void TestArchiveReader::damagedEntries()
{
    QFETCH(ZipFixture::Entry, entry);
    QFETCH(ArchiveReader::Failure, failure);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    QVERIFY(ZipFixture().add(entry).write(path));
    ArchiveReader reader;
    QVERIFY(reader.open(path));
    const qint64 declared = reader.entry(0).size;

    // The bytes are not kept, as only the count matters and some of these entries inflate to far
    // more than they declare.
    const Streamed streamed = streamEntry(reader, 0, false);
    QVERIFY(!streamed.ok);
    QCOMPARE(reader.failure(), failure);
    QVERIFY(!reader.errorString().isEmpty());
    // Nothing past the declared size ever reaches the consumer.
    QVERIFY2(streamed.handed <= declared, qPrintable(QString::number(streamed.handed)));

    const QString target = dir.filePath(QStringLiteral("out.bin"));
    QVERIFY(!reader.extract(0, target));
    QCOMPARE(reader.failure(), failure);
    // A failed extraction leaves no partial file that could pass for a whole one. The next call
    // also needs the place free, as extract() refuses an existing target.
    QVERIFY(!QFileInfo::exists(target));
    // Hashed as well: an entry of several pieces is hashed on the side while it inflates.
    QByteArray digest = "untouched";
    QVERIFY(!reader.extract(0, target, &digest));
    QCOMPARE(reader.failure(), failure);
    // The digest is written only on success, so a caller never gets the checksum of a part.
    QCOMPARE(digest, QByteArray("untouched"));
    QVERIFY(!QFileInfo::exists(target));
}

// The obstacle is a code word that the test turns into a real hindrance; an empty one means none.
// The expected digest is right in all rows but the first, so there only the obstacle can be the
// cause.
void TestArchiveReader::extractRefusals_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<ArchiveReader::Failure>("failure");

    const QByteArray right = Digest::hexOf(Digest::Sha256, "payload");
    using F = ArchiveReader::Failure;
    QTest::newRow("digest mismatch") << "" << Digest::hexOf(Digest::Sha256, "other") << F::DigestMismatch;
    QTest::newRow("existing file kept") << "file" << right << F::WriteFailed;
    QTest::newRow("dangling link not followed") << "link" << right << F::WriteFailed;
    QTest::newRow("write refused") << "seam" << right << F::WriteFailed;
    QTest::newRow("disk full mid-way") << "full" << right << F::WriteFailed;
    QTest::newRow("missing folder") << "nofolder" << right << F::WriteFailed;
}

// Sets up the obstacle, extracts, and then checks the failure, the untouched digest and what is
// left on the disk.
void TestArchiveReader::extractRefusals()
{
    QFETCH(QString, obstacle);
    QFETCH(QByteArray, expected);
    QFETCH(ArchiveReader::Failure, failure);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    QVERIFY(ZipFixture().addFile("entry", "payload").write(path));
    QString target = dir.filePath(QStringLiteral("out.bin"));
    const QString linkTarget = dir.filePath(QStringLiteral("elsewhere.bin"));
    if (obstacle == QLatin1String("file")) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("old") == 3);
    } else if (obstacle == QLatin1String("link")) {
        // Makes target a link to a file that does not exist. Writing through it would create that
        // file elsewhere, which the check on linkTarget below would show.
        QVERIFY(QFile::link(linkTarget, target));
    } else if (obstacle == QLatin1String("seam")) {
        // The hook refuses writes and lets other operations pass, so the extraction gets as far as
        // creating its file and has to clear up after itself. cleanup() removes the hook.
        FileOps::setFaultHook([](FileOps::Op op, const QString &) { return op != FileOps::Op::Write; });
    } else if (obstacle == QLatin1String("nofolder")) {
        target = dir.filePath(QStringLiteral("missing/out.bin"));
    } else if (obstacle == QLatin1String("full")) {
        // Larger than the limit below, in more than one piece.
        const QByteArray large = patterned(2 * kChunk + 5);
        // The archive is replaced before the limit exists, since the limit would otherwise stop
        // the fixture too. The digest has to follow the new content, or the row could fail for the
        // wrong reason.
        QVERIFY(ZipFixture().addFile("entry", large).write(path));
        expected = Digest::hexOf(Digest::Sha256, large);
    }

    ArchiveReader reader;
    QVERIFY(reader.open(path));
    QByteArray digest = "untouched";
    {
        // The limit depends on the row and must end with this block, before the checks. At kChunk
        // + 100 the first piece fits and the second, of 2 * kChunk + 5 bytes in all, does not.
        std::unique_ptr<FileSizeLimit> limit;
        if (obstacle == QLatin1String("full"))
            limit = std::make_unique<FileSizeLimit>(kChunk + 100);
        QVERIFY(!reader.extract(0, target, &digest, expected));
    }
    QCOMPARE(reader.failure(), failure);
    QCOMPARE(digest, QByteArray("untouched"));
    QVERIFY(!QFileInfo::exists(linkTarget));
    // An existing file must keep its content, a link must stay a link, and in the other rows
    // nothing may be left behind.
    if (obstacle == QLatin1String("file")) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("old"));
    } else if (obstacle == QLatin1String("link")) {
        // QFileInfo::exists() follows links and says false for a dangling one, so only isSymLink()
        // can tell that the link is still there.
        QVERIFY(QFileInfo(target).isSymLink());
    } else {
        QVERIFY(!QFileInfo::exists(target));
    }
}

void TestArchiveReader::openFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<ArchiveReader::Failure>("failure");

    using F = ArchiveReader::Failure;
    QTest::newRow("missing file") << "missing" << F::CannotOpen;
    QTest::newRow("a folder") << "folder" << F::CannotOpen;
    QTest::newRow("empty file") << "empty" << F::NotAnArchive;
    QTest::newRow("not a ZIP") << "text" << F::NotAnArchive;
    // Ten bytes off the end break the end-of-directory record, which takes at least 22 bytes and
    // is where reading a ZIP starts.
    QTest::newRow("truncated") << "truncated" << F::NotAnArchive;
    QTest::newRow("directory cut off") << "cut" << F::NotAnArchive;
    QTest::newRow("UTF-8 flag on a name that is not") << "falseflag" << F::Inconsistent;
    // Unlike method 77 in methodsAndPasswords_data(), which opens and fails only when read, this
    // one makes the whole archive fail to open.
    QTest::newRow("an unknown method, 99 without its data") << "method99" << F::Inconsistent;
}

// Makes the file for the row and checks that a failed open() leaves a closed reader without
// entries.
void TestArchiveReader::openFailures()
{
    QFETCH(QString, kind);
    QFETCH(ArchiveReader::Failure, failure);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    const QByteArray good = ZipFixture().addFile("a.txt", "some content").addFile("b.txt", "more").toBytes();
    QByteArray bytes;
    // The kinds "empty", "missing" and "folder" match no branch and leave bytes empty; the last
    // two do not use it.
    if (kind == QLatin1String("text"))
        bytes = "this is a text file, and no archive at all\n";
    else if (kind == QLatin1String("truncated"))
        bytes = good.left(good.size() - 10);
    else if (kind == QLatin1String("cut"))
        bytes = good.left(good.indexOf(QByteArray("PK\x01\x02", 4)));
    else if (kind == QLatin1String("falseflag"))
        bytes = ZipFixture().add(ZipFixture::file("\xff.txt", "x").withUtf8Flag()).toBytes();
    else if (kind == QLatin1String("method99"))
        bytes = ZipFixture().add(ZipFixture::file("a.txt", "x").withRawMethod(99)).toBytes();
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind != QLatin1String("missing")) {
        QFile file(path);
        // For the empty kind write() returns 0, which equals the size, so the check holds and an
        // empty file is made.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }

    ArchiveReader reader;
    QVERIFY(!reader.open(path));
    QCOMPARE(reader.failure(), failure);
    QVERIFY(!reader.isOpen());
    QCOMPARE(reader.count(), qint64(0));
    // This read replaces the failure left by open(), so the one from open() has to be compared
    // before it.
    QVERIFY(!reader.read(0, [](const char *, qint64) { return true; }));
    QCOMPARE(reader.failure(), ArchiveReader::Failure::NoSuchEntry);
}

// Runs on QCoreApplication, so no display is needed. The generated file has to be included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestArchiveReader)
#include "tst_archivereader.moc"
