// The decoder of the mod windows' pictures (card screenshots and icons, table icons): what it
// decodes, what it refuses before a pixel is decoded, and that a picture whose real size lies
// behind another stated size costs neither time nor memory.

#include "modsui/boundedimage.h"

#include "tests/support/imagebombs.h"
#include "tests/support/processmemory.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageReader>
#include <QImageWriter>
#include <QtTest>

using namespace ImageBombs;

namespace {

constexpr int kLargestSide = 8192;

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        qWarning() << "cannot write" << format << writer.errorString();
    return bytes;
}

QImage filled(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(0x3a7bd5));
    return image;
}

// An animation of the MNG format: its header's size and one PNG frame of another size.
QByteArray mng(const QSize &stated, const QSize &frame)
{
    QByteArray header = bigEndian32(quint32(stated.width())) + bigEndian32(quint32(stated.height()));
    header += bigEndian32(1) + bigEndian32(0) + bigEndian32(0) + bigEndian32(0) + bigEndian32(1);
    const QByteArray png = blackPng(frame);
    return QByteArray("\x8aMNG\r\n\x1a\n", 8) + pngChunk("MHDR", header) + png.mid(8)
        + pngChunk("MEND", QByteArray());
}

} // namespace

class TestBoundedImage : public QObject
{
    Q_OBJECT

private slots:
    void fixturesAreReal();
    void decode_data();
    void decode();
    void iconBombCostsNothing();
};

// The bombs below are real pictures: built small, they decode at their real size.
void TestBoundedImage::fixturesAreReal()
{
    QImage image;
    QVERIFY(image.loadFromData(blackPng(QSize(300, 200))));
    QCOMPARE(image.size(), QSize(300, 200));
    QCOMPARE(image.pixel(150, 100) & 0xffffff, 0u);

    const QByteArray icon = iconFile({{32, 32, blackPng(QSize(300, 200))}});
    QBuffer buffer;
    buffer.setData(icon);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // What the directory states, and what decoding gives.
    QCOMPARE(reader.size(), QSize(32, 32));
    QCOMPARE(reader.read().size(), QSize(300, 200));

    QVERIFY(image.loadFromData(gif(QSize(40, 30), QSize(40, 30))));
    QCOMPARE(image.size(), QSize(40, 30));
    QVERIFY(image.loadFromData(mng(QSize(16, 16), QSize(16, 16))));
    QCOMPARE(image.size(), QSize(16, 16));
}

void TestBoundedImage::decode_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QSize>("decoded");

    const QSize refused;
    const QByteArray bomb = blackPng(QSize(20000, 20000));
    QTest::newRow("PNG") << encoded(filled(QSize(64, 48)), "PNG") << QSize(64, 48);
    QTest::newRow("PNG at the bound") << blackPng(QSize(kLargestSide, 2)) << QSize(kLargestSide, 2);
    QTest::newRow("PNG over the bound") << blackPng(QSize(kLargestSide + 1, 2)) << refused;
    QTest::newRow("PNG 20000 x 20000") << bomb << refused;
    QTest::newRow("JPEG") << encoded(filled(QSize(40, 30)), "JPEG") << QSize(40, 30);
    QTest::newRow("GIF") << gif(QSize(40, 30), QSize(40, 30)) << QSize(40, 30);
    QTest::newRow("BMP") << encoded(filled(QSize(40, 30)), "BMP") << QSize(40, 30);
    QTest::newRow("WebP") << encoded(filled(QSize(40, 30)), "WEBP") << QSize(40, 30);
    // A GIF's frame may be larger than its screen; a screen of 0 x 0 takes the frame's size.
    QTest::newRow("GIF, frame of 20000 x 20000 on no screen") << gif(QSize(0, 0), QSize(20000, 20000))
                                                              << refused;

    QTest::newRow("ICO, picture frame") << encoded(filled(QSize(32, 32)), "ICO") << QSize(32, 32);
    QTest::newRow("ICO, PNG frame") << iconFile({{64, 64, blackPng(QSize(64, 64))}}) << QSize(64, 64);
    QTest::newRow("ICO, PNG frame larger than stated, within the bound")
        << iconFile({{32, 32, blackPng(QSize(300, 200))}}) << QSize(300, 200);
    QTest::newRow("ICO, PNG frame of 20000 x 20000 stated as 32 x 32") << iconFile({{32, 32, bomb}}) << refused;
    QTest::newRow("ICO, PNG frame of 8193 x 1 stated as 256 x 256")
        << iconFile({{0, 0, blackPng(QSize(kLargestSide + 1, 1))}}) << refused;
    QTest::newRow("ICO, a good frame, then a bomb")
        << iconFile({{64, 64, blackPng(QSize(64, 64))}, {32, 32, bomb}}) << refused;
    QTest::newRow("ICO, a PNG frame cut after its signature")
        << iconFile({{32, 32, blackPng(QSize(32, 32)).left(12)}}) << refused;
    QTest::newRow("CUR, PNG frame of 20000 x 20000 stated as 32 x 32") << iconFile({{32, 32, bomb}}, 2)
                                                                        << refused;
    QTest::newRow("ICNS, PNG of 20000 x 20000 as 128 x 128") << macIconFile("ic07", bomb) << refused;
    QTest::newRow("MNG, its frames not bound by its header") << mng(QSize(16, 16), QSize(16, 16)) << refused;
    QTest::newRow("not a picture") << QByteArray("<html>busy</html>") << refused;
    QTest::newRow("empty") << QByteArray() << refused;
}

void TestBoundedImage::decode()
{
    QFETCH(QByteArray, body);
    QFETCH(QSize, decoded);

    const QImage image = decodeBoundedImage(body, kLargestSide);
    if (decoded.isValid())
        QCOMPARE(image.size(), decoded);
    else
        QVERIFY2(image.isNull(), qPrintable(QStringLiteral("%1x%2").arg(image.width()).arg(image.height())));
}

// The icon whose PNG frame is 20,000 x 20,000 pixels (400 MB of grey, 1.6 GB as the colours
// of a pixmap) is refused at once, with next to no memory.
void TestBoundedImage::iconBombCostsNothing()
{
    const QByteArray icon = iconFile({{32, 32, blackPng(QSize(20000, 20000))}});
    QVERIFY2(icon.size() < 4 * 1024 * 1024, qPrintable(QString::number(icon.size())));

    const bool peakReset = ProcessMemory::resetPeak();
    const qint64 before = ProcessMemory::residentKiB();
    QElapsedTimer clock;
    clock.start();
    const QImage image = decodeBoundedImage(icon, kLargestSide);
    const qint64 elapsed = clock.elapsed();
    QVERIFY(image.isNull());
    QVERIFY2(elapsed < 1000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
    if (peakReset) {
        const qint64 grown = ProcessMemory::peakResidentKiB() - before;
        QVERIFY2(grown < 64 * 1024, qPrintable(QStringLiteral("%1 KiB").arg(grown)));
    }
}

QTEST_MAIN(TestBoundedImage)
#include "tst_boundedimage.moc"
