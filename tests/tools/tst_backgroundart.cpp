// The main window's background pictures: what the painting program makes, and that the
// committed pictures are its output.

#include "tools/backgroundart.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// How many pixels differ by more than a rounding step in any channel.
int differingPixels(const QImage &a, const QImage &b)
{
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto *leftLine = reinterpret_cast<const QRgb *>(left.constScanLine(y));
        const auto *rightLine = reinterpret_cast<const QRgb *>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = leftLine[x];
            const QRgb q = rightLine[x];
            if (qAbs(qRed(p) - qRed(q)) > 2 || qAbs(qGreen(p) - qGreen(q)) > 2
                || qAbs(qBlue(p) - qBlue(q)) > 2)
                ++differing;
        }
    }
    return differing;
}

QString committedPicture(int number)
{
    return QStringLiteral(ZEL_SOURCE_DIR "/resources/Assets/background/main_background_%1.png").arg(number);
}

} // namespace

class TestBackgroundArt : public QObject
{
    Q_OBJECT

private slots:
    void scenes();
    void numbersOutsideTheSet();
    void committedPicturesAreTheProgramsOutput();
    void programWritesEveryPicture();
};

// Eight opaque pictures of the window's size, each its own scene, the same at every call.
void TestBackgroundArt::scenes()
{
    QVector<QImage> pictures;
    for (int number = 1; number <= BackgroundArt::kCount; ++number) {
        const QImage picture = BackgroundArt::paint(number);
        QCOMPARE(picture.size(), QSize(960, 540));
        QVERIFY(!picture.hasAlphaChannel());
        QCOMPARE(BackgroundArt::paint(number), picture);
        for (const QImage &earlier : qAsConst(pictures))
            QVERIFY(differingPixels(earlier, picture) > picture.width() * picture.height() / 2);
        pictures.append(picture);
    }
}

void TestBackgroundArt::numbersOutsideTheSet()
{
    for (int number : {-1, 0, BackgroundArt::kCount + 1})
        QVERIFY(BackgroundArt::paint(number).isNull());
}

// A change of the painting without a new run of the program shows here.
void TestBackgroundArt::committedPicturesAreTheProgramsOutput()
{
    for (int number = 1; number <= BackgroundArt::kCount; ++number) {
        const QImage committed(committedPicture(number));
        QVERIFY2(!committed.isNull(), qPrintable(committedPicture(number)));
        QCOMPARE(committed.size(), BackgroundArt::kSize);
        const int differing = differingPixels(committed, BackgroundArt::paint(number));
        // Antialiasing may round a few edge pixels apart on another processor.
        QVERIFY2(differing < 500,
                 qPrintable(QStringLiteral("picture %1: %2 pixels differ").arg(number).arg(differing)));
    }
}

void TestBackgroundArt::programWritesEveryPicture()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString target = folder.filePath(QStringLiteral("background"));
    QProcess program;
    program.start(QStringLiteral(ZEL_BACKGROUNDS), {target});
    QVERIFY(program.waitForFinished(120000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QStringList expected;
    for (int number = 1; number <= BackgroundArt::kCount; ++number)
        expected << QStringLiteral("main_background_%1.png").arg(number);
    QCOMPARE(QDir(target).entryList(QDir::Files, QDir::Name), expected);
    for (int number = 1; number <= BackgroundArt::kCount; ++number)
        QCOMPARE(QImage(QDir(target).filePath(expected.at(number - 1))).convertToFormat(QImage::Format_RGB32),
                 BackgroundArt::paint(number).convertToFormat(QImage::Format_RGB32));

    // Without a folder it says how to call it and writes nothing.
    QProcess bare;
    bare.start(QStringLiteral(ZEL_BACKGROUNDS), QStringList());
    QVERIFY(bare.waitForFinished(30000));
    QCOMPARE(bare.exitCode(), 2);
    QVERIFY(bare.readAllStandardError().contains("usage"));
}

QTEST_MAIN(TestBackgroundArt)
#include "tst_backgroundart.moc"
