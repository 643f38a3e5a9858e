// The label of the mod card's service texts: it breaks a word wider than its line instead of
// widening its window, keeps words whole while they fit, shows markup as typed, and a
// selectable one selects and copies as a selectable QLabel does.

#include "modsui/wrappinglabel.h"

#include "tests/support/pixels.h"
#include "ui/marineui.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QtTest>

namespace {

const QString kLongWord = QStringLiteral("Realistic_Ship_Textures_And_Sails_HD_Remaster_Pack_v2");

int lineSpacing(const QWidget &label)
{
    return QFontMetrics(label.font()).lineSpacing();
}

// Whether the rows from `top` to below `bottom` hold ink of the colour.
bool inkBetween(const QImage &picture, int top, int bottom, QRgb colour)
{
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
    void lines_data();
    void lines();
    void narrowest_data();
    void narrowest();
    void plainText();
    void selection();
    void selectionAcrossLineBreaks();
    void notSelectable();
    void heightInAStyledBox_data();
    void heightInAStyledBox();
    void drawsEveryLineInItsBox();
};

// How many lines a text takes at a width: a long word breaks where it must, short words only
// between them, and line breaks of any kind break the line.
void TestWrappingLabel::lines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("averageCharacters");
    QTest::addColumn<int>("atLeast");
    QTest::addColumn<int>("atMost");

    QTest::newRow("long word, wide") << kLongWord << 200 << 1 << 1;
    QTest::newRow("long word, 20 characters") << kLongWord << 20 << 3 << 4;
    QTest::newRow("long word, 10 characters") << kLongWord << 10 << 5 << 7;
    QTest::newRow("short words, wide") << "one two three" << 200 << 1 << 1;
    QTest::newRow("short words, narrow") << "one two three" << 6 << 2 << 3;
    QTest::newRow("line feeds") << "one\ntwo\nthree" << 200 << 3 << 3;
    QTest::newRow("carriage returns and line feeds") << "one\r\ntwo\r\nthree" << 200 << 3 << 3;
    QTest::newRow("empty") << "" << 200 << 1 << 1;
}

void TestWrappingLabel::lines()
{
    QFETCH(QString, text);
    QFETCH(int, averageCharacters);
    QFETCH(int, atLeast);
    QFETCH(int, atMost);

    WrappingLabel label;
    label.setText(text);
    const int width = QFontMetrics(label.font()).averageCharWidth() * averageCharacters;
    const int height = label.heightForWidth(width);
    const int lines = qRound(double(height) / lineSpacing(label));
    QVERIFY2(lines >= atLeast && lines <= atMost, qPrintable(QStringLiteral("%1 lines").arg(lines)));
    QVERIFY(label.hasHeightForWidth());
    QVERIFY(label.wordWrap());

    // Laid out at that width, every line of it shows.
    label.resize(width, height);
    QCOMPARE(label.heightForWidth(label.width()), label.height());
}

// The narrowest a layout may make the label: its longest word while that is short, never
// wider than a dozen characters, and never wider than the whole text.
void TestWrappingLabel::narrowest_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("widest");

    QTest::newRow("short words") << "alpha be gamma" << "gamma";
    QTest::newRow("one short word") << "sea" << "sea";
    QTest::newRow("a long word") << kLongWord << "WWWWWWWWWWWW";
    QTest::newRow("an address among words") << QStringLiteral("see https://example.org/") + QString(200, 'w')
                                            << "WWWWWWWWWWWW";
}

void TestWrappingLabel::narrowest()
{
    QFETCH(QString, text);
    QFETCH(QString, widest);

    WrappingLabel label;
    label.setText(text);
    const QFontMetrics metrics(label.font());
    const int minimum = label.minimumSizeHint().width();
    if (widest.startsWith(QLatin1String("WWW"))) {
        QVERIFY2(minimum <= metrics.averageCharWidth() * 12 + 1, qPrintable(QString::number(minimum)));
        QVERIFY(minimum < metrics.horizontalAdvance(text));
    } else {
        QVERIFY2(qAbs(minimum - metrics.horizontalAdvance(widest)) <= 1,
                 qPrintable(QStringLiteral("%1 for %2").arg(minimum).arg(metrics.horizontalAdvance(widest))));
    }
    QVERIFY(qAbs(label.minimumSizeHint().height() - QFontMetrics(label.font()).height()) <= 1);
    // It asks for the whole text on one line when that is not too long.
    if (text.size() < 80)
        QVERIFY(qAbs(label.sizeHint().width() - metrics.horizontalAdvance(text)) <= 1);
}

void TestWrappingLabel::plainText()
{
    WrappingLabel label;
    label.setText(QStringLiteral("<b>bold</b> &amp;"));
    QCOMPARE(label.textFormat(), Qt::PlainText);
    QCOMPARE(label.text(), QStringLiteral("<b>bold</b> &amp;"));
    // As wide as the characters typed, not as the word "bold".
    QVERIFY(label.sizeHint().width() >= QFontMetrics(label.font()).horizontalAdvance(label.text()) - 1);
}

void TestWrappingLabel::selection()
{
    WrappingLabel label;
    label.setSelectable(true);
    label.setText(QStringLiteral("Fair winds and following seas"));
    label.resize(label.sizeHint());
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QCOMPARE(label.focusPolicy(), Qt::ClickFocus);
    QVERIFY(label.selectedText().isEmpty());

    // A double click takes the word under the pointer.
    const QFontMetrics metrics(label.font());
    const int y = label.height() / 2;
    const QPoint inWinds(metrics.horizontalAdvance(QStringLiteral("Fair wi")), y);
    QTest::mouseDClick(&label, Qt::LeftButton, Qt::NoModifier, inWinds);
    QCOMPARE(label.selectedText(), QStringLiteral("winds"));

    // A drag from the start to the middle of "and" takes what lies between.
    const QPoint start(1, y);
    const QPoint inAnd(metrics.horizontalAdvance(QStringLiteral("Fair winds a")) + 1, y);
    QTest::mousePress(&label, Qt::LeftButton, Qt::NoModifier, start);
    QMouseEvent move(QEvent::MouseMove, inAnd, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&label, &move);
    QTest::mouseRelease(&label, Qt::LeftButton, Qt::NoModifier, inAnd);
    QCOMPARE(label.selectedText(), QStringLiteral("Fair winds a"));

    label.setFocus();
    QTest::keySequence(&label, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Fair winds a"));
    QTest::keySequence(&label, QKeySequence::SelectAll);
    QCOMPARE(label.selectedText(), label.text());
}

// Positions in the text are positions in the label, whatever line breaks it holds: copying all
// gives back the text as the service sent it.
void TestWrappingLabel::selectionAcrossLineBreaks()
{
    WrappingLabel label;
    label.setSelectable(true);
    label.setText(QStringLiteral("first\r\nsecond\nthird"));
    label.resize(label.sizeHint());
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    label.setFocus();
    QTest::keySequence(&label, QKeySequence::SelectAll);
    QTest::keySequence(&label, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("first\r\nsecond\nthird"));

    // A double click on the last line takes its word.
    const QPoint onThird(QFontMetrics(label.font()).horizontalAdvance(QStringLiteral("th")),
                         label.height() - lineSpacing(label) / 2);
    QTest::mouseDClick(&label, Qt::LeftButton, Qt::NoModifier, onThird);
    QCOMPARE(label.selectedText(), QStringLiteral("third"));
}

void TestWrappingLabel::notSelectable()
{
    WrappingLabel label;
    label.setText(QStringLiteral("Fair winds"));
    label.resize(label.sizeHint());
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QCOMPARE(label.focusPolicy(), Qt::NoFocus);
    QTest::mouseDClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(5, label.height() / 2));
    QVERIFY(label.selectedText().isEmpty());
}

void TestWrappingLabel::heightInAStyledBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("one long word") << kLongWord;
    QTest::newRow("words") << QStringLiteral("Для этого мода требуется начать новую игру. Существующие сохранения "
                                             "могут не работать.");
    QTest::newRow("a path among words")
        << QStringLiteral("Файлы автоматически объединены: RESOURCE/INI/texts/russian/common/ships_descriptions.txt");
    QTest::newRow("two lines") << QStringLiteral("Первая строка\nВторая строка");
}

// In the large bold font and padded box of the library window's side panel: the narrower the
// label, the taller, with lines enough for all of its text inside the padding.
void TestWrappingLabel::heightInAStyledBox()
{
    QFETCH(QString, text);

    WrappingLabel label;
    label.setStyleSheet(QStringLiteral("QLabel { font: bold 17pt Georgia; padding: 9px 11px; }"));
    label.setText(text);
    label.ensurePolished();
    const QFontMetrics metrics(label.font());
    const int natural = label.sizeHint().width();

    int previous = 0;
    for (int width : {qMax(natural, 1000), 400, 260, 200}) {
        const int height = label.heightForWidth(width);
        const int lines = (height - 18) / metrics.lineSpacing();
        QVERIFY2(height >= previous, qPrintable(QStringLiteral("%1 at %2").arg(height).arg(width)));
        QVERIFY2(qint64(lines) * (width - 22)
                     >= metrics.horizontalAdvance(text.section(QLatin1Char('\n'), 0, 0)) * 9 / 10,
                 qPrintable(QStringLiteral("%1 lines at %2").arg(lines).arg(width)));
        previous = height;
    }
    QVERIFY(label.minimumSizeHint().width() <= 260);
}

// Every line drawn, one under the other, inside the box the style sheet gives the label
// (the warning box of the side panel), nothing over its padding.
void TestWrappingLabel::drawsEveryLineInItsBox()
{
    WrappingLabel label;
    MarineUi::styleLabel(&label, 0xffffff,
                         QStringLiteral("background-color: #21424c; border: 1px solid #649fa5; padding: 9px 11px;"));
    label.setText(kLongWord);
    label.resize(160, label.heightForWidth(160));
    const QImage picture = label.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    keepForReview(picture, QStringLiteral("wrapping-label-box"));

    const int lineHeight = QFontMetrics(label.font()).lineSpacing();
    const int lines = (label.height() - 20) / lineHeight;
    QVERIFY2(lines >= 3, qPrintable(QString::number(lines)));
    for (int line = 0; line < lines; ++line)
        QVERIFY2(inkBetween(picture, 10 + line * lineHeight, 10 + (line + 1) * lineHeight, 0xffffff),
                 qPrintable(QString::number(line)));
    QVERIFY(!inkBetween(picture, 0, 10, 0xffffff));
    QVERIFY2(near(picture.pixel(0, label.height() / 2), kOpaque | 0x649fa5),
             qPrintable(describe(picture.pixel(0, label.height() / 2))));
    QVERIFY2(near(picture.pixel(4, label.height() / 2), kOpaque | 0x21424c),
             qPrintable(describe(picture.pixel(4, label.height() / 2))));
    for (int y = 1; y < picture.height() - 1; ++y)
        QVERIFY2(near(picture.pixel(label.width() - 5, y), kOpaque | 0x21424c), qPrintable(QString::number(y)));
}

QTEST_MAIN(TestWrappingLabel)
#include "tst_wrappinglabel.moc"
