/*
 * Checks that tooltips read exactly as their raw text, markup included, on plain widgets through
 * PlainToolTip::install() and on table cells through PlainToolTipDelegate. askForToolTip() sends
 * the help event, and shownAsRead() turns the text handed to QToolTip back into what a reader
 * sees. The same rows serve both cases.
 */
#include "modsui/plaintooltip.h"

#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

namespace {

// What a person reads in the tooltip on show.
QString shownAsRead()
{
    // Rendering the tooltip as HTML and taking its plain text undoes the escaping, so the result
    // can be compared with the raw input.
    QTextDocument document;
    document.setHtml(QToolTip::text());
    return document.toPlainText();
}

// Sends the event straight to the widget, with no mouse or hover delay involved, and returns
// whether it was handled.
bool askForToolTip(QWidget *widget, const QPoint &at)
{
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    return QCoreApplication::sendEvent(widget, &help);
}

} // namespace

class TestPlainToolTip : public QObject
{
    Q_OBJECT

private slots:
    // QToolTip is shared by the whole application, so a tip left showing would spoil the next
    // row's visibility check.
    void cleanup() { QToolTip::hideText(); }
    void widgets_data();
    void widgets();
    void emptyToolTip();
    void tableCells_data();
    void tableCells();
    void emptyCell();
};

void TestPlainToolTip::widgets_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("image of a local file") << "Не удалось прочитать <img src=\"/etc/hostname\">";
    QTest::newRow("markup") << "<b>Program/a.txt</b> & <i>RESOURCE</i>";
    QTest::newRow("entity") << "Ship &amp; sail";
    QTest::newRow("line break") << "first <line>\nsecond line";
    QTest::newRow("plain") << "Сервер недоступен — показан сохранённый каталог";
}

// Labels and buttons: the tooltip reads exactly as the text stands, markup included, and the
// property keeps the raw text.
void TestPlainToolTip::widgets()
{
    QFETCH(QString, text);

    QLabel label(QStringLiteral("status"));
    QPushButton button(QStringLiteral("Update mod"));
    // The casts give both pointers one type, which the braced list needs.
    for (QWidget *widget : {static_cast<QWidget *>(&label), static_cast<QWidget *>(&button)}) {
        widget->setToolTip(text);
        PlainToolTip::install(widget);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));

        QVERIFY(askForToolTip(widget, QPoint(5, 5)));
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), PlainToolTip::shownText(text));
        QCOMPARE(shownAsRead(), text);
        QCOMPARE(widget->toolTip(), text);
        QToolTip::hideText();
    }
}

void TestPlainToolTip::emptyToolTip()
{
    QLabel label(QStringLiteral("status"));
    PlainToolTip::install(&label);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    // The result is ignored: what matters for an empty text is that no tip appears.
    askForToolTip(&label, QPoint(5, 5));
    QVERIFY(!QToolTip::isVisible());
}

void TestPlainToolTip::tableCells_data()
{
    widgets_data();
}

void TestPlainToolTip::tableCells()
{
    QFETCH(QString, text);

    QTableWidget table(2, 2);
    table.setItemDelegate(new PlainToolTipDelegate(&table));
    auto *item = new QTableWidgetItem(QStringLiteral("cell"));
    item->setToolTip(text);
    table.setItem(1, 1, item);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));

    // visualItemRect() is in viewport coordinates, so the event goes to the viewport and not to
    // the table.
    const QPoint cell = table.visualItemRect(item).center();
    QVERIFY(askForToolTip(table.viewport(), cell));
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), PlainToolTip::shownText(text));
    QCOMPARE(shownAsRead(), text);
    QCOMPARE(item->toolTip(), text);
}

void TestPlainToolTip::emptyCell()
{
    QTableWidget table(2, 2);
    table.setItemDelegate(new PlainToolTipDelegate(&table));
    auto *item = new QTableWidgetItem(QStringLiteral("cell"));
    table.setItem(0, 0, item);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    askForToolTip(table.viewport(), table.visualItemRect(item).center());
    QVERIFY(!QToolTip::isVisible());
}

QTEST_MAIN(TestPlainToolTip)
#include "tst_plaintooltip.moc"
