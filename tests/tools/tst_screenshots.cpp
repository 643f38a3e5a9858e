// The screenshot tool as a developer runs it: every picture it has, in both languages, lands
// in the chosen folder at its window's size and shows something.

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// True when every pixel has the colour of the first one.
bool isBlank(const QImage &picture)
{
    // One known layout of 32 bits per pixel lets the loop read whole rows as QRgb, whatever format
    // the PNG was loaded in.
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
    // Needs at least one pixel, so the caller loads the picture and checks its size first.
    const QRgb first = pixels.pixel(0, 0);
    for (int y = 0; y < pixels.height(); ++y) {
        // A row is fetched by constScanLine() and not computed from the start of the data, as rows
        // may be padded. The const form also avoids a deep copy of the pixels.
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (line[x] != first)
                return false;
        }
    }
    return true;
}

} // namespace

// The tool runs once, in initTestCase(), and the tests then look only at the files it left.
// unknownNameRefused() is the exception: it starts the tool again with a folder of its own.
class TestScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void picture_data();
    void picture();
    void noOtherPictures();
    void unknownNameRefused();

private:
    // Leaving out the last value in a row means that the size must match exactly.
    struct Expected
    {
        QString file;
        QSize size;
        // Boxes are as large as their text needs, which depends on the fonts installed: for
        // them the size is a minimum.
        bool atLeast = false;
    };
    // One picture per window and language, with the window's size on the tool's 1920x1080
    // screen. Each window added to the tool adds its rows here.
    static QList<Expected> expectedPictures();

    // Lives as long as the test object, so the pictures stay until the last test has run and are
    // deleted after that.
    QTemporaryDir m_output;
    // What the tool printed, kept because a picture that is missing later is best explained by the
    // tool's own messages.
    QString m_toolOutput;
};

// Used twice: picture_data() makes a test row from each entry, and noOtherPictures() compares the
// file names with the folder. A picture added to the tool without its rows here makes the second
// one fail.
QList<TestScreenshots::Expected> TestScreenshots::expectedPictures()
{
    // The styled box is at least 500 pixels wide.
    const QSize box(500, 60);
    return {
        // The CPU view is as large as its lines need.
        {QStringLiteral("cpuview-ru.png"), QSize(150, 150), true},
        {QStringLiteral("cpuview-en.png"), QSize(150, 150), true},
        {QStringLiteral("gameupdate-mods-question-ru.png"), box, true},
        {QStringLiteral("gameupdate-mods-question-en.png"), box, true},
        {QStringLiteral("gameupdate-partial-ru.png"), QSize(960, 540)},
        {QStringLiteral("gameupdate-partial-en.png"), QSize(960, 540)},
        {QStringLiteral("launcherupdate-failed-ru.png"), QSize(960, 540)},
        {QStringLiteral("launcherupdate-failed-en.png"), QSize(960, 540)},
        {QStringLiteral("launcherupdate-question-ru.png"), QSize(300, 100), true},
        {QStringLiteral("launcherupdate-question-en.png"), QSize(300, 100), true},
        {QStringLiteral("localmodeditor-ru.png"), QSize(540, 260), true},
        {QStringLiteral("localmodeditor-en.png"), QSize(540, 260), true},
        {QStringLiteral("mainwindow-ru.png"), QSize(960, 540)},
        {QStringLiteral("mainwindow-en.png"), QSize(960, 540)},
        {QStringLiteral("modcard-ru.png"), QSize(980, 680)},
        {QStringLiteral("modcard-en.png"), QSize(980, 680)},
        {QStringLiteral("modcard-end-ru.png"), QSize(980, 680)},
        {QStringLiteral("modcard-end-en.png"), QSize(980, 680)},
        {QStringLiteral("modcard-comments-ru.png"), QSize(980, 680)},
        {QStringLiteral("modcard-comments-en.png"), QSize(980, 680)},
        {QStringLiteral("modcard-comments-end-ru.png"), QSize(980, 680)},
        {QStringLiteral("modcard-comments-end-en.png"), QSize(980, 680)},
        {QStringLiteral("modcard-files-ru.png"), QSize(800, 500)},
        {QStringLiteral("modcard-files-en.png"), QSize(800, 500)},
        {QStringLiteral("modcard-one-screenshot-ru.png"), QSize(980, 680)},
        {QStringLiteral("modcard-one-screenshot-en.png"), QSize(980, 680)},
        {QStringLiteral("modcard-one-screenshot-smallest-ru.png"), QSize(780, 520)},
        {QStringLiteral("modcard-one-screenshot-smallest-en.png"), QSize(780, 520)},
        {QStringLiteral("modcard-viewer-ru.png"), QSize(1400, 832)},
        {QStringLiteral("modcard-viewer-en.png"), QSize(1400, 832)},
        {QStringLiteral("modswindow-ru.png"), QSize(1500, 930)},
        {QStringLiteral("modswindow-en.png"), QSize(1500, 930)},
        {QStringLiteral("modswindow-small-ru.png"), QSize(780, 560)},
        {QStringLiteral("modswindow-small-en.png"), QSize(780, 560)},
        {QStringLiteral("modswindow-1280x800-ru.png"), QSize(1240, 720)},
        {QStringLiteral("modswindow-1280x800-en.png"), QSize(1240, 720)},
        {QStringLiteral("modswindow-news-ru.png"), QSize(1500, 930)},
        {QStringLiteral("modswindow-news-en.png"), QSize(1500, 930)},
        {QStringLiteral("modswindow-filedialog-ru.png"), QSize(900, 520)},
        {QStringLiteral("modswindow-filedialog-en.png"), QSize(900, 520)},
        {QStringLiteral("modswindow-install-question-ru.png"), box, true},
        {QStringLiteral("modswindow-install-question-en.png"), box, true},
        {QStringLiteral("patchreinstall-ru.png"), QSize(520, 200), true},
        {QStringLiteral("patchreinstall-en.png"), QSize(520, 200), true},
        {QStringLiteral("settings-ru.png"), QSize(880, 480)},
        {QStringLiteral("settings-en.png"), QSize(880, 480)},
        {QStringLiteral("settings-fullscreen-notice-ru.png"), box, true},
        {QStringLiteral("settings-fullscreen-notice-en.png"), box, true},
        {QStringLiteral("startup-recovery-problem-ru.png"), QSize(300, 80), true},
        {QStringLiteral("startup-recovery-problem-en.png"), QSize(300, 80), true},
        {QStringLiteral("startvariant-ru.png"), QSize(960, 540)},
        {QStringLiteral("startvariant-en.png"), QSize(960, 540)},
    };
}

// When this fails, Qt Test skips the test functions, so a broken tool is reported once and not
// again for each picture.
void TestScreenshots::initTestCase()
{
    QVERIFY(m_output.isValid());
    QProcess tool;
    // Both output channels go into one text in the order they arrive, so that the messages shown
    // on failure are complete.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(ZEL_SCREENSHOTS), {QStringLiteral("--output"), m_output.path()});
    // Five minutes, as this single run takes all the pictures. The limit is far above the one
    // minute given to the refused call in unknownNameRefused().
    QVERIFY(tool.waitForFinished(300000));
    m_toolOutput = QString::fromUtf8(tool.readAll());
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    QVERIFY2(tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0, qPrintable(m_toolOutput));
}

// The file name is also the row name, so a failure names the picture and a single one can be
// chosen on the command line.
void TestScreenshots::picture_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("atLeast");
    for (const Expected &expected : expectedPictures())
        QTest::newRow(qPrintable(expected.file)) << expected.file << expected.size << expected.atLeast;
}

void TestScreenshots::picture()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(bool, atLeast);

    const QString path = QDir(m_output.path()).filePath(file);
    QVERIFY2(QFileInfo::exists(path), qPrintable(m_toolOutput));
    QImage picture;
    QVERIFY(picture.load(path, "PNG"));
    // Width and height are compared separately. For a minimum of 500x60, a box of 620x60 passes,
    // but one of 499x200 fails although its area is larger. The message gives the real size, which
    // QVERIFY2 would not show by itself.
    if (atLeast)
        QVERIFY2(picture.width() >= size.width() && picture.height() >= size.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height())));
    else
        QCOMPARE(picture.size(), size);
    // A window that was captured before it painted anything could still have the right size, so
    // the content is checked too.
    QVERIFY(!isBlank(picture));
}

// A picture without a row here would be taken but never checked.
void TestScreenshots::noOtherPictures()
{
    // Comparing whole lists catches a file without a row, a row without a file and a row entered
    // twice.
    QStringList expected;
    for (const Expected &picture : expectedPictures())
        expected.append(picture.file);
    // The table is grouped by window with Russian before English, while the folder is listed by
    // name. Both sides need the same order.
    expected.sort();
    QCOMPARE(QDir(m_output.path()).entryList({QStringLiteral("*")}, QDir::Files, QDir::Name), expected);
}

void TestScreenshots::unknownNameRefused()
{
    // A separate folder, because m_output already holds pictures and could not show that this call
    // wrote nothing.
    QTemporaryDir output;
    QProcess tool;
    tool.start(QStringLiteral(ZEL_SCREENSHOTS),
               {QStringLiteral("--output"), output.path(), QStringLiteral("--only"),
                QStringLiteral("nosuchwindow")});
    // The channels are not merged here, so the name is really looked for in the error output.
    QVERIFY(tool.waitForFinished(60000));
    // A fixed code of 2 tells a refused argument from a crash or from another failure.
    QCOMPARE(tool.exitCode(), 2);
    QVERIFY(QString::fromUtf8(tool.readAllStandardError()).contains(QLatin1String("nosuchwindow")));
    // The name must be refused before any picture is written.
    QVERIFY(QDir(output.path()).isEmpty());
}

// The windows are opened in the tool's own process. This one only starts it and reads images with
// QImage, which works without a GUI application.
QTEST_GUILESS_MAIN(TestScreenshots)
#include "tst_screenshots.moc"
