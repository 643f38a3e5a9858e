/*
 * Checks hash results against published SHA-256 and MD5 values, and file hashing against in-memory
 * hashing. The short inputs go through both the one-call form and a Digest object fed byte by
 * byte, so the two paths have to agree. The file case writes several megabytes to a temporary game
 * folder and compares the result with Qt's own hash as well. Failure to read is expected to come
 * back as an empty result.
 */
#include "core/digest.h"
#include "tests/support/gamefolder.h"

#include <QtTest>

class TestDigest : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs the slot with the _data suffix first, then calls its partner once for each row
    // added there.
    void knownValues_data();
    void knownValues();
    void fileMatchesMemory();
    void unreadableFile();
};

void TestDigest::knownValues_data()
{
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("sha256 empty") << int(Digest::Sha256) << QByteArray()
                                  << QByteArray(
                                         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    QTest::newRow("sha256 abc") << int(Digest::Sha256) << QByteArray("abc")
                                << QByteArray(
                                       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    QTest::newRow("md5 empty") << int(Digest::Md5) << QByteArray()
                               << QByteArray("d41d8cd98f00b204e9800998ecf8427e");
    QTest::newRow("md5 abc") << int(Digest::Md5) << QByteArray("abc")
                             << QByteArray("900150983cd24fb0d6963f7d28e17f72");
}

void TestDigest::knownValues()
{
    QFETCH(int, algorithm);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(Digest::hexOf(Digest::Algorithm(algorithm), input), expected);

    // Fed in pieces, the result is the same.
    Digest pieces {Digest::Algorithm(algorithm)};
    for (char c : input)
        pieces.addData(&c, 1);
    QCOMPARE(pieces.hexResult(), expected);
}

void TestDigest::fileMatchesMemory()
{
    TestGameFolder game;
    // The five bytes beyond 3 MiB make the last read a short one for a reader that works in
    // power-of-two blocks.
    QByteArray bytes(3 * 1024 * 1024 + 5, Qt::Uninitialized);
    // The shifted term keeps neighbouring 2048-byte blocks from being equal: byte 0 is 0, while
    // byte 2048 is 14336 + 1, which is 1 in its low eight bits. A block read twice in place of the
    // next one therefore changes the digest.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + (i >> 11));
    QVERIFY(game.writeFile(QStringLiteral("big.bin"), bytes));
    for (Digest::Algorithm algorithm : {Digest::Sha256, Digest::Md5}) {
        const QByteArray fromFile = Digest::hexOfFile(algorithm, game.filePath(QStringLiteral("big.bin")));
        QCOMPARE(fromFile, Digest::hexOf(algorithm, bytes));
        // Qt's hash is an independent reference; without it, an error shared by hexOf and
        // hexOfFile would go unnoticed.
        QCOMPARE(fromFile,
                 QCryptographicHash::hash(bytes,
                                          algorithm == Digest::Sha256 ? QCryptographicHash::Sha256
                                                                      : QCryptographicHash::Md5)
                     .toHex());
    }
}

void TestDigest::unreadableFile()
{
    TestGameFolder game;
    QVERIFY(Digest::hexOfFile(Digest::Sha256, game.filePath(QStringLiteral("missing"))).isEmpty());
    QVERIFY(Digest::hexOfFile(Digest::Sha256, game.filePath(QStringLiteral("Program"))).isEmpty());
}

QTEST_GUILESS_MAIN(TestDigest)
#include "tst_digest.moc"
