/*
 * Checks that a WrappingLabel breaks its text, even inside a long word, to fit the width it is
 * given and asks for height in return. One test compares the reported sizes with the font's
 * metrics, one looks for ink in a grabbed picture, and one makes sure markup is not interpreted.
 * The numbers in them come from the padding and border of the style sheets set in each test.
 */
#include "ui/wrappinglabel.h"

#include "tests/support/pixels.h"
#include "ui/marineui.h"

#include <QFontMetrics>
#include <QtTest>

namespace {

// Has no spaces, so breaking between words alone could not make it fit.
const QString kLongWord = QStringLiteral("Realistic_Ship_Textures_And_Sails_HD_Remaster_Pack_v2");

// Whether the rows from `top` to below `bottom` hold ink of the colour.
bool inkBetween(const QImage &picture, int top, int bottom, QRgb colour)
{
    // The range is cut to the picture, so a line reaching past the edge is searched only as far as
    // it exists.
    for (int y = qMax(0, top); y < qMin(bottom, picture.height()); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (near(picture.pixel(x, y), kOpaque | colour, 60))
                return true;
        }
    }
    return false;
}

} // namespace

class TestWrappingLabel : public QObject
{
    Q_OBJECT

private slots:
    void heightFollowsWidth_data();
    void heightFollowsWidth();
    void drawsEveryLineInItsBox();
    void textShownAsItStands();
};

void TestWrappingLabel::heightFollowsWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("one long word") << kLongWord;
    QTest::newRow("words") << QStringLiteral("Для этого мода требуется начать новую игру. Существующие сохранения "
                                             "могут не работать.");
    QTest::newRow("a path among words")
        << QStringLiteral("Файлы автоматически объединены: RESOURCE/INI/texts/russian/common/ships_descriptions.txt");
    QTest::newRow("two lines") << QStringLiteral("Первая строка\nВторая строка");
}

// However narrow the label, every line fits its width: it asks for more height instead, and
// never for more width than a few characters.
void TestWrappingLabel::heightFollowsWidth()
{
    QFETCH(QString, text);

    WrappingLabel label;
    label.setStyleSheet(QStringLiteral("QLabel { font: bold 17pt Georgia; padding: 9px 11px; }"));
    label.setText(text);
    // A style sheet's font reaches the label only when it is polished; without this the metrics
    // below would measure the default font.
    label.ensurePolished();
    const QFontMetrics metrics(label.font());
    const int lineHeight = metrics.height();
    const int natural = label.sizeHint().width();

    QVERIFY(label.hasHeightForWidth());
    QVERIFY(label.minimumSizeHint().width() <= 120);
    QVERIFY(label.minimumSizeHint().height() >= lineHeight);
    int previous = 0;
    // From wide to narrow, so the height may only stay or grow from one step to the next.
    for (int width : {qMax(natural, 1000), 400, 260, 160, 120}) {
        const int height = label.heightForWidth(width);
        // 18 is the padding above and below, 2 × 9; the 22 used below is that at the sides, 2 ×
        // 11. At width 160 each line has 138 pixels for text.
        const int lines = (height - 18) / lineHeight;
        QVERIFY2(height >= previous, qPrintable(QStringLiteral("%1 at %2").arg(height).arg(width)));
        // The text in lines of this width needs as many lines as its ink is wide.
        QVERIFY2(qint64(lines) * (width - 22) >= metrics.horizontalAdvance(text.section(QLatin1Char('\n'), 0, 0)) * 9 / 10,
                 qPrintable(QStringLiteral("%1 lines at %2").arg(lines).arg(width)));
        previous = height;
    }
    // At its natural width the label must not ask for another height than its size hint gives.
    QCOMPARE(label.heightForWidth(natural), label.sizeHint().height());
}

void TestWrappingLabel::drawsEveryLineInItsBox()
{
    WrappingLabel label;
    MarineUi::styleLabel(&label, 0xffffff,
                         QStringLiteral("background-color: #21424c; border: 1px solid #649fa5; padding: 9px 11px;"));
    label.setText(kLongWord);
    // The height follows from the width, so it has to be asked for after style and text are set.
    label.resize(160, label.heightForWidth(160));
    const QImage picture = label.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    keepForReview(picture, QStringLiteral("wrapping-label"));

    // Every line of the text drawn, one under the other, inside the padding.
    const int lineHeight = QFontMetrics(label.font()).height();
    // 20 is the border and padding above and below, 2 × (1 + 9), so the first line starts at row
    // 10.
    const int lines = (label.height() - 20) / lineHeight;
    QVERIFY2(lines >= 3, qPrintable(QString::number(lines)));
    for (int line = 0; line < lines; ++line)
        QVERIFY2(inkBetween(picture, 10 + line * lineHeight, 10 + (line + 1) * lineHeight, 0xffffff),
                 qPrintable(QString::number(line)));
    // Rows 0 to 9 are border and padding and must stay free of text.
    QVERIFY(!inkBetween(picture, 0, 10, 0xffffff));
    // Column 0 is the border; column 4, checked next, lies in the padding, which spans columns 1
    // to 11.
    QVERIFY2(near(picture.pixel(0, label.height() / 2), kOpaque | 0x649fa5),
             qPrintable(describe(picture.pixel(0, label.height() / 2))));
    QVERIFY2(near(picture.pixel(4, label.height() / 2), kOpaque | 0x21424c),
             qPrintable(describe(picture.pixel(4, label.height() / 2))));
    // Nothing drawn over the padding at the right.
    for (int y = 1; y < picture.height() - 1; ++y)
        QVERIFY2(near(picture.pixel(label.width() - 5, y), kOpaque | 0x21424c), qPrintable(QString::number(y)));
}

void TestWrappingLabel::textShownAsItStands()
{
    WrappingLabel label;
    label.setText(QStringLiteral("<b>x</b>"));
    QCOMPARE(label.textFormat(), Qt::PlainText);
    const QFontMetrics metrics(label.font());
    // All eight characters count towards the width. Read as rich text, only the x would.
    QCOMPARE(label.sizeHint().width(), metrics.horizontalAdvance(QStringLiteral("<b>x</b>")));
}

QTEST_MAIN(TestWrappingLabel)
#include "tst_wrappinglabel.moc"
