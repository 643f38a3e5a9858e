#include "ui/clickablelabel.h"

#include <QHoverEvent>
#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(Qt::MouseButton)

namespace {

// The window behind the buttons; it must never see a press that a button took.
class PressRecorder : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        QWidget::mousePressEvent(event);
    }
};

bool sendHover(QWidget *widget, QEvent::Type type)
{
    QHoverEvent hover(type, QPointF(4, 4), type == QEvent::HoverEnter ? QPointF(-1, -1) : QPointF(3, 3));
    return QCoreApplication::sendEvent(widget, &hover);
}

const QRect rest(40, 50, 64, 32);

} // namespace

class TestClickableLabel : public QObject
{
    Q_OBJECT

private slots:
    void press_data();
    void press();
    void feedback_data();
    void feedback();
};

void TestClickableLabel::press_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("feedback");

    QTest::newRow("left") << Qt::LeftButton << true;
    QTest::newRow("right") << Qt::RightButton << true;
    QTest::newRow("middle") << Qt::MiddleButton << true;
    QTest::newRow("left, feedback off") << Qt::LeftButton << false;
    QTest::newRow("right, feedback off") << Qt::RightButton << false;
}

// Every press clicks; only the first press of a feedback moves the label, once, and the
// label comes back by itself; the window behind never sees the press.
void TestClickableLabel::press()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, feedback);

    PressRecorder window;
    window.resize(300, 200);
    auto *label = new ClickableLabel(&window, Qt::Window);
    label->setDefaultGeometry(rest);
    label->setPressFeedbackEnabled(feedback);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!label->isWindow());
    QCOMPARE(label->geometry(), rest);

    QSignalSpy clicked(label, &ClickableLabel::clicked);
    const QRect pressed = feedback ? rest.translated(5, 5) : rest;

    QTest::mousePress(label, button, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(label->geometry(), pressed);

    QTest::mouseRelease(label, button, Qt::NoModifier, QPoint(10, 10));
    QTest::mousePress(label, button, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(label->geometry(), pressed);
    QCOMPARE(window.presses, 0);

    QTRY_COMPARE(label->geometry(), rest);

    // Back at rest, the next press gives feedback again.
    QTest::mousePress(label, button, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(clicked.count(), 3);
    QCOMPARE(label->geometry(), pressed);
    QTRY_COMPARE(label->geometry(), rest);
    QCOMPARE(window.presses, 0);
}

void TestClickableLabel::feedback_data()
{
    QTest::addColumn<bool>("placed");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QRect>("during"); // right after the steps
    QTest::addColumn<QRect>("settled"); // once any press feedback has ended

    const QRect grown(40, 50, 67, 35);
    const QRect moved = rest.translated(5, 5);

    QTest::newRow("hover enter grows") << true << "enter" << grown << grown;
    QTest::newRow("hover move changes nothing") << true << "enter,move,move" << grown << grown;
    QTest::newRow("hover leave returns") << true << "enter,leave" << rest << rest;
    QTest::newRow("enter twice does not grow twice") << true << "enter,enter" << grown << grown;
    QTest::newRow("press then hover shows the grown rest") << true << "press,enter" << grown << rest;
    QTest::newRow("hover then press") << true << "enter,press" << moved << rest;
    QTest::newRow("press then leave") << true << "press,leave" << rest << rest;
    QTest::newRow("not placed: hover") << false << "enter" << QRect(0, 0, 3, 3) << QRect(0, 0, 3, 3);
    QTest::newRow("not placed: press") << false << "press" << QRect(5, 5, 0, 0) << QRect(0, 0, 0, 0);
}

// Hover and press feedback are always derived from the rest rectangle, never from where the
// label happens to be; the end of a press returns it to the plain rest rectangle.
void TestClickableLabel::feedback()
{
    QFETCH(bool, placed);
    QFETCH(QString, steps);
    QFETCH(QRect, during);
    QFETCH(QRect, settled);

    QWidget window;
    window.resize(300, 200);
    auto *label = new ClickableLabel(&window);
    if (placed)
        label->setDefaultGeometry(rest);
    else
        label->setGeometry(QRect(0, 0, 0, 0));
    QVERIFY(label->testAttribute(Qt::WA_Hover));
    QVERIFY(label->hasMouseTracking());

    for (const QString &step : steps.split(QLatin1Char(','))) {
        if (step == QLatin1String("enter"))
            QVERIFY(sendHover(label, QEvent::HoverEnter));
        else if (step == QLatin1String("move"))
            QVERIFY(sendHover(label, QEvent::HoverMove));
        else if (step == QLatin1String("leave"))
            sendHover(label, QEvent::HoverLeave);
        else if (step == QLatin1String("press"))
            QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
        else
            QFAIL(qPrintable(step));
    }
    QCOMPARE(label->geometry(), during);
    QTRY_COMPARE(label->geometry(), settled);
}

QTEST_MAIN(TestClickableLabel)
#include "tst_clickablelabel.moc"
