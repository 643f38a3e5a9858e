/*
 * Exercises the MarineUi helpers against real widgets: message boxes are opened, answered and
 * recorded, and styled widgets, icons and style sheets are painted into images whose pixels are
 * compared with expected colours. MarineUi::message and plainMessage block in a modal loop, so a
 * test first queues answers in a ScriptedMessages object and sets an inspector, which runs while
 * the box is open. After the call the test reads the result, the record in shown() and the number
 * of answers still pending. Looks are checked at chosen points of a grabbed ARGB32 picture, with
 * near for the comparison and describe for the failure text, and the pictures are passed to
 * keepForReview.
 */
#include "ui/marineui.h"

#include "tests/support/pixels.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

using MarineUi::ScriptedMessages;

// Test table columns hold their values through the meta-type system, and the answer columns hold a
// single button rather than the flags type. The declaration has to stand at global scope and
// before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

namespace {

// Brings a pixmap to one fixed format, with alpha not premultiplied. Two images compare equal only
// if their formats agree, and a half-transparent pixel would otherwise be read with its colour
// scaled by its alpha.
QImage argb(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Qt Test runs the private slots one by one, and a slot ending in _data fills the table for the
// slot of the same name before that one runs once per row. The class has no fields, so tests pass
// nothing to each other through it; a new test needs only a slot here and its body below.
class TestMarineUi : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void answersInOrder();
    void parentGoneWhileOpen();
    void leftOpen();
    void plainBox_data();
    void plainBox();
    void plainBoxWithoutScript();
    void messageBoxLook();
    void messageBoxOverStyledParent_data();
    void messageBoxOverStyledParent();
    void buttonStyle_data();
    void buttonStyle();
    void noticeIcon_data();
    void noticeIcon();
    void languageIcon_data();
    void languageIcon();
    void languageIconOutline_data();
    void languageIconOutline();
    void cssColor_data();
    void cssColor();
    void styleSheetText();
    void styleSheetScope();
    void scrollBarRules_data();
    void scrollBarRules();
    void styleLabel();
    void showPlainText();
    void styleTabBar();
};

// Each row describes a box, how it is answered and what must come back. The clicked column counts
// only where the answer is "click"; other rows fill it with NoButton. The answered column is false
// where the script could not supply a usable answer, and result then holds the value the call
// falls back to.
void TestMarineUi::answers_data()
{
    QTest::addColumn<QMessageBox::StandardButtons>("buttons");
    QTest::addColumn<QMessageBox::StandardButton>("defaultButton");
    QTest::addColumn<QString>("answer"); // click, enter, close, none
    QTest::addColumn<QMessageBox::StandardButton>("clicked");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("answered");

    const QMessageBox::StandardButtons question = QMessageBox::Yes | QMessageBox::No;
    // One value serves two columns: as defaultButton it means that the caller names no default, as
    // clicked it is a mere filler.
    const auto none = QMessageBox::NoButton;
    using B = QMessageBox;

    // The lone Ok is wrapped in StandardButtons because a row's value must have exactly the
    // column's type, which is checked at run time. The clicked column takes the bare enumerator
    // for the same reason.
    QTest::newRow("notice: Ok") << QMessageBox::StandardButtons(B::Ok) << none << "click" << B::Ok
                                << int(B::Ok) << true;
    QTest::newRow("notice: Enter") << QMessageBox::StandardButtons(B::Ok) << none << "enter" << none
                                   << int(B::Ok) << true;
    // A message box with a single button treats that button as its escape button, so closing the
    // window counts as Ok.
    QTest::newRow("notice: closed") << QMessageBox::StandardButtons(B::Ok) << none << "close" << none
                                    << int(B::Ok) << true;
    QTest::newRow("question: Yes") << question << B::No << "click" << B::Yes << int(B::Yes) << true;
    QTest::newRow("question: No") << question << B::No << "click" << B::No << int(B::No) << true;
    QTest::newRow("question: Enter takes the default No")
        << question << B::No << "enter" << none << int(B::No) << true;
    QTest::newRow("question: Enter takes the default Yes")
        << question << B::Yes << "enter" << none << int(B::Yes) << true;
    // Closing a Yes/No box selects No by its role, whatever the default is. The next row does the
    // same with Cancel while Ok is the default, which shows that closing does not take the default
    // button.
    QTest::newRow("question: closed is No") << question << B::No << "close" << none << int(B::No) << true;
    QTest::newRow("Ok or Cancel: closed")
        << (B::Ok | B::Cancel) << B::Ok << "close" << none << int(B::Cancel) << true;
    QTest::newRow("question without an answer") << question << B::No << "none" << none << int(B::No) << false;
    // The script holds a click on Yes but the box has only Ok. The call still ends with Ok, and
    // the record must say that this was not the scripted answer.
    QTest::newRow("answer not on the box")
        << QMessageBox::StandardButtons(B::Ok) << none << "click" << B::Yes << int(B::Ok) << false;
    // Neither Save nor Discard has a role that rejects, so the box has no escape button and
    // ignores the request to close. The expected result is then NoButton, not the default Save.
    QTest::newRow("closing ignored by the box")
        << (B::Save | B::Discard) << B::Save << "close" << none << int(B::NoButton) << false;
}

// The real box runs its modal loop and is answered the way a player would answer it.
void TestMarineUi::answers()
{
    QFETCH(QMessageBox::StandardButtons, buttons);
    QFETCH(QMessageBox::StandardButton, defaultButton);
    QFETCH(QString, answer);
    QFETCH(QMessageBox::StandardButton, clicked);
    QFETCH(int, result);
    QFETCH(bool, answered);

    // The parent is never shown; it is here so that the inspector can check that the box was
    // created as its child.
    QWidget parent;
    ScriptedMessages script;
    // The "none" rows match no branch and leave the queue empty, which is the case under test
    // there.
    if (answer == QLatin1String("click"))
        script.click(clicked);
    else if (answer == QLatin1String("enter"))
        script.pressEnter();
    else if (answer == QLatin1String("close"))
        script.closeBox();
    // Rows without a usable answer must log a warning that carries the box title. The expectation
    // has to be registered before the box opens, and it works both ways: the test also fails if
    // the warning does not come.
    if (!answered)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^MarineUi: .*\"Title\"")));

    // QPointer turns null when the box is destroyed, so it can be tested after the call without
    // touching freed memory.
    QPointer<QMessageBox> seen;
    // The inspector runs inside the modal loop. A failed QVERIFY or QCOMPARE in it marks the test
    // as failed but returns only from the lambda, not from answers().
    script.setInspector([&](QMessageBox *box) {
        seen = box;
        QVERIFY(box->isVisible());
        QVERIFY(box->isModal());
        QCOMPARE(box->parentWidget(), &parent);
    });

    QCOMPARE(
        MarineUi::message(&parent, QStringLiteral("Title"), QStringLiteral("Text"), buttons, defaultButton),
        result);
    QVERIFY2(seen.isNull(), "the box outlives the call");
    // Zero in all rows: an answer that did not fit the box, such as Yes on an Ok box, is used up
    // as well and does not wait for the next one.
    QCOMPARE(script.pendingAnswers(), 0);
    QCOMPARE(script.shown().size(), 1);
    const MarineUi::ShownMessage &shown = script.shown().first();
    QCOMPARE(shown.title, QStringLiteral("Title"));
    QCOMPARE(shown.text, QStringLiteral("Text"));
    QCOMPARE(shown.buttons, buttons);
    QCOMPARE(shown.defaultButton, defaultButton);
    QCOMPARE(shown.result, result);
    QCOMPARE(shown.answered, answered);
    // The styled box sets no standard icon; its picture is a pixmap of its own, which
    // messageBoxLook compares with noticeIcon().
    QCOMPARE(shown.icon, QMessageBox::NoIcon);
}

// Answers are taken from the front of the queue, one per box, and nested scripts keep separate
// queues. The outer queue is Yes, No, No: "first" takes Yes, "inner" is served by the inner
// script, and "second" and "third" take the two No.
void TestMarineUi::answersInOrder()
{
    ScriptedMessages script;
    script.click(QMessageBox::Yes);
    // The second argument queues the same answer twice, once for "second" and once for "third".
    script.click(QMessageBox::No, 2);
    const auto question = QMessageBox::Yes | QMessageBox::No;

    QCOMPARE(MarineUi::message(nullptr, "first", "a", question, QMessageBox::No), int(QMessageBox::Yes));
    {
        // An inner script answers while it lives and leaves the outer queue alone.
        ScriptedMessages inner;
        inner.click(QMessageBox::Yes);
        QCOMPARE(MarineUi::message(nullptr, "inner", "b", question, QMessageBox::No), int(QMessageBox::Yes));
        QCOMPARE(inner.shown().size(), 1);
    }
    QCOMPARE(MarineUi::message(nullptr, "second", "c", question, QMessageBox::No), int(QMessageBox::No));
    QCOMPARE(MarineUi::message(nullptr, "third", "d", question, QMessageBox::No), int(QMessageBox::No));

    // The last two results equal the default button, so the results alone would not show that the
    // queued answers were used; the empty queue does.
    QCOMPARE(script.pendingAnswers(), 0);
    QStringList titles;
    for (const MarineUi::ShownMessage &shown : script.shown())
        titles << shown.title;
    // "inner" is absent because a box is recorded by the script that was active when it opened.
    QCOMPARE(titles, QStringList({"first", "second", "third"}));
    // When the inner script goes out of scope, the outer one must be the active script again, not
    // none.
    QCOMPARE(ScriptedMessages::active(), &script);
}

// The box is the parent's child: a parent destroyed while the question is open takes the box
// with it, and the call answers NoButton, never Yes, without touching the freed box.
void TestMarineUi::parentGoneWhileOpen()
{
    // Allocated on the heap because the inspector deletes it while the call is still running; a
    // widget on the stack would be destroyed a second time at the end of the function.
    auto *parent = new QWidget;
    ScriptedMessages script;
    // Yes is queued to make a mix-up visible: if the answer were still given, the result would be
    // Yes and nothing would be left pending.
    script.click(QMessageBox::Yes);
    script.setInspector([parent](QMessageBox *) { delete parent; });

    QCOMPARE(
        MarineUi::message(parent, "question", "text", QMessageBox::Yes | QMessageBox::No, QMessageBox::No),
        int(QMessageBox::NoButton));
    // The inspector runs before the answer is taken from the queue, so a box that vanished under
    // it uses up none. The box is recorded all the same, as not answered.
    QCOMPARE(script.pendingAnswers(), 1);
    QCOMPARE(script.shown().size(), 1);
    QVERIFY(!script.shown().first().answered);
}

// A box left open waits for the program to end it, and the record keeps how it ended.
void TestMarineUi::leftOpen()
{
    ScriptedMessages script;
    // Leaving a box open takes a place in the queue like any other answer. The click on Ok behind
    // it belongs to the next box and must not reach this one.
    script.leaveOpen();
    script.click(QMessageBox::Ok);
    bool openWhenEnded = false;
    script.setInspector([&openWhenEnded](QMessageBox *box) {
        // The delay gives a wrongly delivered answer time to close the box, which isVisible would
        // then reveal. The box is the timer's context object, so the lambda is dropped if the box
        // is gone by then. Capturing the local flag by reference works because message() blocks
        // until the box has ended.
        QTimer::singleShot(200, box, [box, &openWhenEnded] {
            openWhenEnded = box->isVisible();
            box->reject();
        });
    });

    const int result = MarineUi::message(nullptr, "waiting", "text", QMessageBox::Yes | QMessageBox::No);
    QVERIFY(openWhenEnded);
    // Only "not Yes" is required of a rejected box, since a dismissed question must not count as
    // agreement. The next checks tie the record to whatever value was returned.
    QVERIFY(result != QMessageBox::Yes);
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown().first().result, result);
    QVERIFY(!script.shown().first().answered);
    // The next answer waits for the next box.
    QCOMPARE(script.pendingAnswers(), 1);
}

// The clicked column doubles as the expected result. The question row answers No, so that one row
// cannot be satisfied by returning the first button.
void TestMarineUi::plainBox_data()
{
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<QMessageBox::StandardButtons>("buttons");
    QTest::addColumn<QMessageBox::StandardButton>("clicked");

    QTest::newRow("critical notice") << QMessageBox::Critical << QMessageBox::StandardButtons(QMessageBox::Ok)
                                     << QMessageBox::Ok;
    QTest::newRow("information") << QMessageBox::Information << QMessageBox::StandardButtons(QMessageBox::Ok)
                                 << QMessageBox::Ok;
    QTest::newRow("question answered No")
        << QMessageBox::Question << (QMessageBox::Yes | QMessageBox::No) << QMessageBox::No;
}

// The updater's boxes: Qt's own look and icon, answered and recorded like the styled box.
void TestMarineUi::plainBox()
{
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(QMessageBox::StandardButtons, buttons);
    QFETCH(QMessageBox::StandardButton, clicked);

    // The text holds markup on purpose: the box has to be in plain text format, and the record
    // must keep the tags as they were passed.
    const QString text = QStringLiteral("<b>Ошибка</b> обновления");
    ScriptedMessages script;
    script.click(clicked);
    QPointer<QMessageBox> seen;
    script.setInspector([&](QMessageBox *box) {
        seen = box;
        QVERIFY(box->isVisible());
        QVERIFY(box->isModal());
        QCOMPARE(QApplication::activeModalWidget(), box);
        // The empty sheet and the missing object name set this box apart from the one message()
        // builds, which is called marineMessageBox.
        QVERIFY(box->styleSheet().isEmpty());
        QVERIFY(box->objectName() != QLatin1String("marineMessageBox"));
        QCOMPARE(box->icon(), icon);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->parentWidget(), nullptr);
    });

    QCOMPARE(MarineUi::plainMessage(nullptr, icon, QStringLiteral("Ошибка обновления"), text, buttons),
             int(clicked));
    QVERIFY2(seen.isNull(), "the box outlives the call");
    QCOMPARE(script.shown().size(), 1);
    const MarineUi::ShownMessage &shown = script.shown().first();
    QCOMPARE(shown.title, QStringLiteral("Ошибка обновления"));
    QCOMPARE(shown.text, text);
    QCOMPARE(shown.icon, icon);
    QCOMPARE(shown.buttons, buttons);
    QCOMPARE(shown.result, int(clicked));
    QVERIFY(shown.answered);
}

// Without a script, the box is the application's modal widget until someone answers it.
void TestMarineUi::plainBoxWithoutScript()
{
    // An active script would answer the box itself, so this test has a meaning only if none is
    // alive.
    QVERIFY(!ScriptedMessages::active());
    bool found = false;
    // Queued before the call because plainMessage blocks. The zero timer fires once the box's own
    // event loop runs, and by then the box is the active modal widget.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        found = box->text() == QLatin1String("text");
        box->button(QMessageBox::Ok)->click();
    });
    // The buttons argument is left out, and the box must then offer Ok, which the timer clicks.
    QCOMPARE(MarineUi::plainMessage(nullptr, QMessageBox::Warning, QStringLiteral("title"),
                                    QStringLiteral("text")),
             int(QMessageBox::Ok));
    QVERIFY(found);
}

// All checks on the look run in the inspector, because the box exists only during the call. The
// text is long enough to wrap and contains tags that must appear as typed.
void TestMarineUi::messageBoxLook()
{
    const QString text = QStringLiteral("<b>Не удалось</b> установить мод: файл занят другим процессом, "
                                        "закройте игру и попробуйте ещё раз. Long lines wrap inside a fixed "
                                        "column instead of widening the box.");
    // This box is never shown. It supplies the default window flags of the platform in use, so
    // that the expected flags need not be written out: the styled box may differ only by the
    // missing context help button.
    QMessageBox plain;
    const Qt::WindowFlags plainFlags = plain.windowFlags();

    ScriptedMessages script;
    script.click(QMessageBox::No);
    // Lives outside the inspector so that the picture survives the box and can be kept after the
    // call.
    QImage shot;
    script.setInspector([&](QMessageBox *box) {
        QCOMPARE(box->objectName(), QStringLiteral("marineMessageBox"));
        QCOMPARE(box->windowFlags(), plainFlags & ~Qt::WindowContextHelpButtonHint);
        QCOMPARE(box->windowTitle(), QStringLiteral("Удаление модов"));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->text(), text);
        QCOMPARE(argb(box->iconPixmap()), argb(MarineUi::noticeIcon()));
        // The fixed text column of 420 and the 48 pixel icon take 468 of these 500; the rest is
        // left for spacing and margins.
        QVERIFY(box->width() >= 500);

        // The name is the one Qt itself gives to the text label inside a QMessageBox, so the
        // lookup depends on Qt's internals and is verified before use.
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        QCOMPARE(label->width(), 420);
        QVERIFY(label->wordWrap());
        QVERIFY(label->height() >= 3 * label->fontMetrics().height());
        QCOMPARE(label->font().pointSize(), 10);

        shot = box->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(QColor(shot.pixel(1, 1)), QColor(0x14242d));

        // Away from text and border, a button shows its own fill.
        QAbstractButton *no = box->button(QMessageBox::No);
        // Four pixels in from the left edge at half height lies past the border and before the
        // caption. The point is mapped to the box because the picture was taken of the box, not of
        // the button.
        const QPoint inside = no->mapTo(box, QPoint(4, no->height() / 2));
        QVERIFY2(near(shot.pixel(inside), kOpaque | 0x25424d), qPrintable(describe(shot.pixel(inside))));
        QCOMPARE(no->font().bold(), true);

        // The text is drawn in the palette's text colour straight on the background.
        const QRect area(label->mapTo(box, QPoint(0, 0)), label->size());
        // The search ends at the first match. The tolerance of 24 is wide because the edges of
        // glyphs blend with the background and thin strokes may not reach the full colour.
        bool textColour = false;
        for (int y = area.top(); y <= area.bottom() && !textColour; ++y) {
            for (int x = area.left(); x <= area.right() && !textColour; ++x)
                textColour = near(shot.pixel(x, y), kOpaque | 0xedf8f7, 24);
        }
        QVERIFY(textColour);
        // The corner of the label has the colour of the box, so the label lays no fill of its own
        // behind the text.
        QCOMPARE(QColor(shot.pixel(area.topLeft())), QColor(0x14242d));
    });

    QCOMPARE(MarineUi::message(nullptr, QStringLiteral("Удаление модов"), text,
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No),
             int(QMessageBox::No));
    // A null picture would mean that the inspector did not run and none of its checks took place.
    QVERIFY(!shot.isNull());
    keepForReview(shot, QStringLiteral("message-box"));
}

// A box over a window with a style sheet of its own: the window's rules reach the box's
// buttons too (they are its descendants), and only the box's own sheet may decide their look.
void TestMarineUi::messageBoxOverStyledParent_data()
{
    // The sheet is set on the window; boxOnChild decides whether the box's parent is that window
    // or a plain widget inside it.
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("boxOnChild");

    using namespace MarineUi;
    // The scope must match the object name that the test gives its window. The box is a QDialog
    // too but has another name, so the scope rule passes it by, while the button rules still reach
    // its buttons as descendants of the window.
    const QString scoped = StyleSheet(QStringLiteral("QDialog#styledWindow"))
                               .scopeRule({{"background-color", Palette::background}})
                               .pushButtonRules(QStringLiteral("8px 14px"), {"font-weight", "bold"})
                               .toString();
    QTest::newRow("the windows' scoped button rules") << scoped << false;
    QTest::newRow("the same rules on the window above the parent") << scoped << true;
    QTest::newRow("a light button rule for every button")
        << "QPushButton { background-color: #f4f4f4; color: #101010; border: 1px solid #999999; }" << false;
    // This rule matches the box and its label as well as the buttons, so here the background and
    // text checks matter as much as those of the fill.
    QTest::newRow("a light rule for every widget")
        << "QWidget { background-color: #f4f4f4; color: #101010; }" << false;
    // The added state makes this selector more specific than a bare QPushButton rule. The box is
    // itself a QDialog and No is its default button, so the rule is aimed at Yes.
    QTest::newRow("a button rule by object class and state")
        << "QDialog QPushButton:!default { background: #f4f4f4; }" << false;
}

void TestMarineUi::messageBoxOverStyledParent()
{
    QFETCH(QString, sheet);
    QFETCH(bool, boxOnChild);

    QDialog window;
    window.setObjectName(QStringLiteral("styledWindow"));
    window.setStyleSheet(sheet);
    auto *child = new QWidget(&window);
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    ScriptedMessages script;
    script.click(QMessageBox::Yes);
    QImage shot;
    // Mismatches are collected instead of failing at once: one run then reports all of them, and
    // the picture is kept before the final check can end the test.
    QStringList wrong;
    script.setInspector([&](QMessageBox *box) {
        shot = box->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // Exactly: the windows' own buttons are a shade apart (#25434e).
        const auto check = [&](const char *what, QPoint point, QRgb colour) {
            if (!near(shot.pixel(point), kOpaque | colour, 0))
                wrong.append(QStringLiteral("%1: %2").arg(QLatin1String(what), describe(shot.pixel(point))));
        };
        check("background", QPoint(1, 1), 0x14242d);
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        const QRect area(label->mapTo(box, QPoint(0, 0)), label->size());
        bool textColour = false;
        for (int y = area.top(); y <= area.bottom() && !textColour; ++y) {
            for (int x = area.left(); x <= area.right() && !textColour; ++x)
                textColour = near(shot.pixel(x, y), kOpaque | 0xedf8f7, 24);
        }
        if (!textColour)
            wrong.append(QStringLiteral("no text in the text colour"));
        for (QMessageBox::StandardButton which : {QMessageBox::Yes, QMessageBox::No}) {
            QAbstractButton *button = box->button(which);
            check("button fill", button->mapTo(box, QPoint(4, button->height() / 2)), 0x25424d);
            // A button with the focus may wear a different border, so only the other one is held
            // to this colour, at the middle of its bottom row.
            if (!button->hasFocus())
                check("button border", button->mapTo(box, QPoint(button->width() / 2, button->height() - 1)),
                      0x5a9197);
        }
    });

    // Style sheets pass down through all ancestors, so the window's rules have to be resisted from
    // one level further away too.
    QWidget *parent = boxOnChild ? child : static_cast<QWidget *>(&window);
    QCOMPARE(MarineUi::message(parent, QStringLiteral("Вопрос"), QStringLiteral("Удалить мод?"),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No),
             int(QMessageBox::Yes));
    QVERIFY(!shot.isNull());
    // The row name becomes part of the picture's name, with spaces turned into hyphens and
    // apostrophes dropped: "the windows' scoped button rules" gives
    // "message-box-over-the-windows-scoped-button-rules".
    keepForReview(shot, QStringLiteral("message-box-over-") + QString::fromLatin1(QTest::currentDataTag())
                            .replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char('\'')));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

// The colours are written without alpha; the test adds kOpaque. A pressed button changes its fill
// but keeps the border of the normal state.
void TestMarineUi::buttonStyle_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QRgb>("fill");
    QTest::addColumn<QRgb>("border");

    QTest::newRow("normal") << "normal" << QRgb(0x25434e) << QRgb(0x6c9ba1);
    QTest::newRow("hover") << "hover" << QRgb(0x35616c) << QRgb(0xa9eae6);
    QTest::newRow("pressed") << "pressed" << QRgb(0x1d535d) << QRgb(0x6c9ba1);
    QTest::newRow("disabled") << "disabled" << QRgb(0x23353d) << QRgb(0x4b666c);
}

void TestMarineUi::buttonStyle()
{
    QFETCH(QString, state);
    QFETCH(QRgb, fill);
    QFETCH(QRgb, border);

    // The button is never shown, so its size, polishing and state are set by hand and grab()
    // paints it without a window on screen.
    QPushButton button(QStringLiteral("Установить"));
    MarineUi::styleButton(&button);

    button.resize(160, 40);
    button.ensurePolished(); // as on showing
    // "normal" matches no branch and leaves the button as styleButton made it.
    if (state == QLatin1String("hover")) {
        // What the application delivers when the pointer enters and moves over the button.
        button.setAttribute(Qt::WA_UnderMouse);
        QMouseEvent move(QEvent::MouseMove, QPointF(80, 20), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&button, &move);
    } else if (state == QLatin1String("pressed"))
        button.setDown(true);
    else if (state == QLatin1String("disabled"))
        button.setEnabled(false);

    const QImage image = button.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    keepForReview(image, QStringLiteral("button-") + state);
    // On the 160 by 40 button, (4, 20) lies in the fill left of the caption, (0, 20) on the left
    // border and (80, 39) on the last row, in the middle of the bottom border. Points halfway
    // along the sides stay clear of the corners.
    QVERIFY2(near(image.pixel(4, 20), kOpaque | fill), qPrintable(describe(image.pixel(4, 20))));
    QVERIFY2(near(image.pixel(0, 20), kOpaque | border), qPrintable(describe(image.pixel(0, 20))));
    QVERIFY2(near(image.pixel(80, 39), kOpaque | border), qPrintable(describe(image.pixel(80, 39))));
    QVERIFY(button.font().bold());
    QCOMPARE(button.font().pointSize(), 10);
}

// Most points run down the middle column x = 24 of the 48 pixel icon: transparent at 0, ring at 3,
// stroke at 15 and 22, disc showing through at 30, dot at 34, disc again at 37. Transparent points
// expect 0, which has no alpha, so kOpaque is left out there.
void TestMarineUi::noticeIcon_data()
{
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QRgb>("expected");

    QTest::newRow("corner") << QPoint(0, 0) << QRgb(0);
    QTest::newRow("far corner") << QPoint(47, 47) << QRgb(0);
    QTest::newRow("just outside the ring") << QPoint(24, 0) << QRgb(0);
    QTest::newRow("ring") << QPoint(24, 3) << (kOpaque | 0x6bc7cb);
    QTest::newRow("disc") << QPoint(12, 24) << (kOpaque | 0x153541);
    QTest::newRow("stroke top") << QPoint(24, 15) << (kOpaque | 0xeffbfa);
    QTest::newRow("stroke") << QPoint(24, 22) << (kOpaque | 0xeffbfa);
    QTest::newRow("gap above the dot") << QPoint(24, 30) << (kOpaque | 0x153541);
    QTest::newRow("dot") << QPoint(24, 34) << (kOpaque | 0xeffbfa);
    QTest::newRow("below the dot") << QPoint(24, 37) << (kOpaque | 0x153541);
}

void TestMarineUi::noticeIcon()
{
    QFETCH(QPoint, pixel);
    QFETCH(QRgb, expected);

    const QPixmap icon = MarineUi::noticeIcon();
    // The points in the table are absolute positions, so they mean something only at this size.
    QCOMPARE(icon.size(), QSize(48, 48));
    const QImage image = argb(icon);
    keepForReview(image, QStringLiteral("notice-icon"));
    QVERIFY2(near(image.pixel(pixel), expected), qPrintable(describe(image.pixel(pixel))));
}

// Points are given in pixels of the requested size, not on the 64 unit grid. For other sizes each
// axis scales by itself: in a 32 by 48 icon the point (16, 15) stands for 16 * 64 / 32 = 32 and 15
// * 64 / 48 = 20, inside the white stripe that the 64 pixel row meets at (32, 19).
void TestMarineUi::languageIcon_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QRgb>("expected");

    const QSize grid(64, 64);
    const QRgb white = kOpaque | 0xf6faf9, red = kOpaque | 0xc83b4e;
    QTest::newRow("ru corner") << false << grid << QPoint(0, 0) << QRgb(0);
    QTest::newRow("ru outer ring") << false << grid << QPoint(32, 3) << (kOpaque | 0x6bc7cb);
    QTest::newRow("ru disc") << false << grid << QPoint(10, 32) << (kOpaque | 0x102832);
    QTest::newRow("ru white") << false << grid << QPoint(32, 19) << white;
    QTest::newRow("ru blue") << false << grid << QPoint(32, 31) << (kOpaque | 0x2752a0);
    QTest::newRow("ru red") << false << grid << QPoint(32, 44) << red;
    QTest::newRow("en field") << true << grid << QPoint(18, 26) << (kOpaque | 0x183a73);
    QTest::newRow("en cross") << true << grid << QPoint(32, 32) << red;
    QTest::newRow("en cross edge") << true << grid << QPoint(27, 20) << white;
    QTest::newRow("en diagonal") << true << grid << QPoint(20, 20) << red;
    QTest::newRow("en diagonal edge") << true << grid << QPoint(23, 19) << white;
    QTest::newRow("en other diagonal") << true << grid << QPoint(43, 20) << red;
    QTest::newRow("en disc") << true << grid << QPoint(53, 32) << (kOpaque | 0x102832);
    QTest::newRow("en half size centre") << true << QSize(32, 32) << QPoint(16, 16) << red;
    QTest::newRow("ru upright centre") << false << QSize(32, 48) << QPoint(16, 24) << (kOpaque | 0x2752a0);
    QTest::newRow("ru upright top stripe") << false << QSize(32, 48) << QPoint(16, 15) << white;
    QTest::newRow("ru upright side is transparent") << false << QSize(32, 48) << QPoint(1, 10) << QRgb(0);
    QTest::newRow("ru upright top is disc")
        << false << QSize(32, 48) << QPoint(16, 6) << (kOpaque | 0x102832);
}

void TestMarineUi::languageIcon()
{
    QFETCH(bool, english);
    QFETCH(QSize, size);
    QFETCH(QPoint, pixel);
    QFETCH(QRgb, expected);

    const QPixmap icon = MarineUi::languageIcon(english, size);
    // The icon must fill exactly the requested size, including sizes that are not square.
    QCOMPARE(icon.size(), size);
    const QImage image = argb(icon);
    keepForReview(
        image,
        QStringLiteral("language-%1-%2x%3").arg(english ? "en" : "ru").arg(size.width()).arg(size.height()));
    QVERIFY2(near(image.pixel(pixel), expected), qPrintable(describe(image.pixel(pixel))));
}

// Ten rows, two languages by five sizes, from square to upright and lying. The row name is built
// in a temporary string, which is enough because newRow keeps its own copy.
void TestMarineUi::languageIconOutline_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QSize>("size");

    for (bool english : {false, true}) {
        for (const QSize &size :
             {QSize(64, 64), QSize(32, 48), QSize(48, 32), QSize(20, 20), QSize(150, 150)}) {
            QTest::newRow(qPrintable(
                QStringLiteral("%1 %2x%3").arg(english ? "en" : "ru").arg(size.width()).arg(size.height())))
                << english << size;
        }
    }
}

// The badge is an ellipse of the whole size: fully opaque inside its rim, fully transparent
// outside, whatever the size and shape of the button.
void TestMarineUi::languageIconOutline()
{
    QFETCH(bool, english);
    QFETCH(QSize, size);

    const QImage image = argb(MarineUi::languageIcon(english, size));
    QCOMPARE(image.size(), size);
    keepForReview(
        image,
        QStringLiteral("language-%1-%2x%3").arg(english ? "en" : "ru").arg(size.width()).arg(size.height()));
    // One grid unit in pixels along each axis. At 32 by 48 these are 0.5 and 0.75, so pixels
    // beyond radii of 16.5 by 24 must be transparent and those within 12.5 by 19.5 opaque. The
    // inner radius must stay positive after the margin is taken off; 20 by 20, the smallest size
    // here, leaves 8.75 - 1.5 = 7.25.
    const double sx = size.width() / 64.0, sy = size.height() / 64.0;
    // The ring's outer edge lies 30 grid units from the centre, its inner edge 28; allow a
    // pixel and a half of antialiasing on either side.
    const double margin = 1.5;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // The half moves the point to the centre of the pixel, and 32 grid units from the edge
            // is the middle of the icon.
            const double dx = x + 0.5 - 32 * sx, dy = y + 0.5 - 32 * sy;
            const auto within = [dx, dy](double rx, double ry) {
                return (dx * dx) / (rx * rx) + (dy * dy) / (ry * ry) <= 1.0;
            };
            const int alpha = qAlpha(image.pixel(x, y));
            const QString where = QStringLiteral("(%1, %2) alpha %3").arg(x).arg(y).arg(alpha);
            // Pixels between the two ellipses belong to the blended rim and are not checked, as
            // their alpha depends on how the edge is drawn.
            if (!within(30 * sx + margin, 30 * sy + margin))
                QVERIFY2(alpha == 0, qPrintable(where));
            else if (within(28 * sx - margin, 28 * sy - margin))
                QVERIFY2(alpha == 255, qPrintable(where));
        }
    }
    // An empty size gives a null pixmap.
    QVERIFY(MarineUi::languageIcon(english, QSize(0, 0)).isNull());
}

// Colours are written as six lowercase hex digits: zeros in front are kept and the alpha byte is
// dropped, so 0xff6bc7cb gives the same text as 0x6bc7cb would.
void TestMarineUi::cssColor_data()
{
    QTest::addColumn<QRgb>("color");
    QTest::addColumn<QString>("written");

    QTest::newRow("background") << QRgb(0x14242d) << "#14242d";
    QTest::newRow("leading zeros kept") << QRgb(0x00020a) << "#00020a";
    QTest::newRow("white") << QRgb(0xffffff) << "#ffffff";
    QTest::newRow("alpha ignored") << QRgb(0xff6bc7cb) << "#6bc7cb";
}

void TestMarineUi::cssColor()
{
    QFETCH(QRgb, color);
    QFETCH(QString, written);

    QCOMPARE(MarineUi::cssColor(color), written);
    // Without a width the border is one pixel wide.
    QCOMPARE(MarineUi::solidBorder(color), QStringLiteral("1px solid ") + written);
    QCOMPARE(MarineUi::solidBorder(color, 2), QStringLiteral("2px solid ") + written);
}

// Every selector of a scoped sheet is written inside the scope, including each one of a list.
void TestMarineUi::styleSheetText()
{
    // Compares the sheet as text, down to indentation and line ends, so a change in the formatting
    // fails here even if Qt would read the sheet the same way.
    MarineUi::StyleSheet sheet(QStringLiteral("QDialog#probe"));
    // Each rule call returns the sheet, so calls can be chained, and rules come out in the order
    // they were added. Numbers are written as colours; strings are copied as they stand, quotes
    // included.
    sheet.scopeRule({{"background-color", QRgb(0x14242d)}})
        .rule("QLabel", {{"color", QRgb(0xe7f4f3)}, {"font", "bold 21pt \"Georgia\""}})
        .rule({"QComboBox:focus", "QSpinBox:focus"}, {{"border", MarineUi::solidBorder(0xa9eae6)}});
    // In the last rule the scope is repeated for both selectors. With the prefix on the first one
    // alone, "QSpinBox:focus" would apply to spin boxes outside the dialog as well.
    QCOMPARE(sheet.toString(),
             QStringLiteral("QDialog#probe {\n"
                            "    background-color: #14242d;\n"
                            "}\n"
                            "QDialog#probe QLabel {\n"
                            "    color: #e7f4f3;\n"
                            "    font: bold 21pt \"Georgia\";\n"
                            "}\n"
                            "QDialog#probe QComboBox:focus,\n"
                            "QDialog#probe QSpinBox:focus {\n"
                            "    border: 1px solid #a9eae6;\n"
                            "}\n"));

    // Without a scope the selector starts the line, with no prefix and no stray space.
    MarineUi::StyleSheet unscoped;
    unscoped.rule("QLabel", {{"background", "transparent"}});
    QCOMPARE(unscoped.toString(), QStringLiteral("QLabel {\n    background: transparent;\n}\n"));
}

// What a scoped sheet paints: the window, both widgets of a selector list, and nothing of a
// widget of the same kind in another window.
void TestMarineUi::styleSheetScope()
{
    QWidget window;
    window.setObjectName(QStringLiteral("probe"));
    window.setAttribute(Qt::WA_StyledBackground);
    window.resize(120, 60);
    auto *first = new QFrame(&window);
    first->setObjectName(QStringLiteral("first"));
    first->setGeometry(10, 10, 40, 40);
    auto *second = new QFrame(&window);
    second->setObjectName(QStringLiteral("second"));
    second->setGeometry(70, 10, 40, 40);
    QWidget other;
    other.resize(60, 60);
    auto *outside = new QFrame(&other);
    // It carries the same object name as the first card on purpose: only the missing QWidget#probe
    // ancestor keeps the rule away from it.
    outside->setObjectName(QStringLiteral("first"));
    outside->setGeometry(10, 10, 40, 40);

    MarineUi::StyleSheet sheet(QStringLiteral("QWidget#probe"));
    sheet.scopeRule({{"background-color", QRgb(0x14242d)}})
        .rule({"QFrame#first", "QFrame#second"}, MarineUi::cardLook());
    window.setStyleSheet(sheet.toString());
    // The second window gets the very same sheet behind a black rule for all widgets. If the scope
    // failed, the more specific QFrame#first rule would win and paint the card's fill over the
    // black.
    other.setStyleSheet(QStringLiteral("QWidget { background-color: #000000; }") + sheet.toString());

    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    keepForReview(shot, QStringLiteral("scoped-sheet"));
    QVERIFY2(near(shot.pixel(2, 2), kOpaque | 0x14242d), qPrintable(describe(shot.pixel(2, 2))));
    for (const QPoint &card : {QPoint(10, 10), QPoint(70, 10)}) {
        // Each card is 40 pixels square, so adding (20, 20) hits its middle and (0, 20) the middle
        // of its left border: (30, 30) and (10, 30) for the first card.
        const QPoint inside = card + QPoint(20, 20), edge = card + QPoint(0, 20);
        QVERIFY2(near(shot.pixel(inside), kOpaque | 0x1b323d), qPrintable(describe(shot.pixel(inside))));
        QVERIFY2(near(shot.pixel(edge), kOpaque | 0x567982), qPrintable(describe(shot.pixel(edge))));
    }
    const QImage otherShot = other.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // kOpaque with no colour bits is opaque black, the fill set by the plain rule.
    QVERIFY2(near(otherShot.pixel(30, 30), kOpaque), qPrintable(describe(otherShot.pixel(30, 30))));
}

void TestMarineUi::scrollBarRules_data()
{
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::newRow("vertical") << Qt::Vertical;
    QTest::newRow("horizontal") << Qt::Horizontal;
}

// The slim bar: 11 pixels across, a dark track, a rounded handle and no arrow buttons, the
// horizontal bar the vertical one turned.
void TestMarineUi::scrollBarRules()
{
    QFETCH(Qt::Orientation, orientation);

    QWidget window;
    window.setObjectName(QStringLiteral("probe"));
    auto *bar = new QScrollBar(orientation, &window);
    // The handle's share is the page over range plus page: 100 / (300 + 100), a quarter. On a bar
    // 400 pixels long at value 0 it covers about the first 100, so 50 falls on the handle while
    // 300 and 399 fall on the track.
    bar->setRange(0, 300);
    bar->setPageStep(100);
    window.setStyleSheet(
        MarineUi::StyleSheet(QStringLiteral("QWidget#probe")).scrollBarRules(orientation).toString());
    // The bar has not been shown, so the sheet must be applied to it here before its size hint is
    // asked for.
    bar->ensurePolished();
    const bool vertical = orientation == Qt::Vertical;
    const QSize hint = bar->sizeHint();
    QCOMPARE(vertical ? hint.width() : hint.height(), 11);
    bar->resize(vertical ? QSize(11, 400) : QSize(400, 11));

    QImage shot = bar->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    keepForReview(shot, QStringLiteral("scroll-bar-%1").arg(vertical ? "vertical" : "horizontal"));
    // The matrix swaps x and y, so the point (50, 5) of the lying bar is read at (5, 50) and the
    // checks below serve both orientations.
    if (!vertical)
        shot = shot.transformed(QTransform(0, 1, 1, 0, 0, 0)); // read along the bar as if upright
    // With no arrow buttons the handle (a quarter of the range) starts at the very top.
    QVERIFY2(near(shot.pixel(5, 50), kOpaque | 0x528d98), qPrintable(describe(shot.pixel(5, 50))));
    QVERIFY2(near(shot.pixel(5, 300), kOpaque | 0x1b323d), qPrintable(describe(shot.pixel(5, 300))));
    // The very last pixel still shows the track, which leaves no room for an arrow button at that
    // end.
    QVERIFY2(near(shot.pixel(5, 399), kOpaque | 0x1b323d), qPrintable(describe(shot.pixel(5, 399))));
}

void TestMarineUi::styleLabel()
{
    QLabel label(QStringLiteral("██████"));
    // The third argument is extra style text, which has to end up in the same rule, behind the
    // colour.
    MarineUi::styleLabel(&label, 0xb4d0d1, QStringLiteral("font-size: 10pt;"));

    QCOMPARE(label.styleSheet(),
             QStringLiteral("QLabel { background: transparent; color: #b4d0d1; font-size: 10pt; }"));
    // The colour must be in the palette as well as in the sheet, and in all three groups, so that
    // a disabled label or one in an inactive window reports the same colour.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        QCOMPARE(label.palette().color(group, QPalette::WindowText), QColor(0xb4d0d1));
    label.ensurePolished();
    QCOMPARE(label.font().pointSize(), 10);

    label.adjustSize();
    const QImage shot = label.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    keepForReview(shot, QStringLiteral("styled-label"));
    // The label paints no background of its own: every pixel is see-through or the text colour.
    int textPixels = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb pixel = shot.pixel(x, y);
            // Partly covered pixels at the glyph edges are skipped; a background painted by the
            // label would show up here as opaque pixels of another colour.
            if (qAlpha(pixel) == 255) {
                QVERIFY2(near(pixel, kOpaque | 0xb4d0d1), qPrintable(describe(pixel)));
                ++textPixels;
            }
        }
    }
    // Without at least one opaque pixel the loop above would have compared nothing.
    QVERIFY(textPixels > 0);
}

// A tab is wide enough for its label in the bold of the sheet, with the padding on both sides.
// Markup shows as typed, every character in the colour however the text came before, and the
// view starts at the top even when it was scrolled down and the cursor stood at the end.
void TestMarineUi::showPlainText()
{
    QTextEdit view;
    view.setReadOnly(true);
    view.resize(200, 80);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Leaves red rich text behind, whose character format must not carry over to the text set
    // next.
    view.setHtml(QStringLiteral("<p style='color:#ff0000'>old</p>"));
    QStringList lines;
    for (int i = 0; i < 50; ++i)
        lines.append(QStringLiteral("<b>line %1</b> & more").arg(i));
    // The first call only fills the view so that it can be scrolled. The second, after the scroll
    // bar and cursor have been moved to the end, is the one that is checked.
    MarineUi::showPlainText(&view, lines.join('\n'), 0xeaf8f6);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    // Makes sure that the view really was scrolled; otherwise the later check for 0 would prove
    // nothing.
    QVERIFY(view.verticalScrollBar()->value() > 0);
    view.moveCursor(QTextCursor::End);
    MarineUi::showPlainText(&view, lines.join('\n'), 0xeaf8f6);

    QCOMPARE(view.toPlainText(), lines.join('\n'));
    QCOMPARE(view.textCursor().position(), 0);
    QVERIFY(!view.textCursor().hasSelection());
    QCOMPARE(view.verticalScrollBar()->value(), 0);
    // A fragment is a run of characters with one format. Each of the 50 lines is one block, so 50
    // fragments mean that no line is split by a change of format, as an interpreted bold tag would
    // do.
    int fragments = 0;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QCOMPARE(it.fragment().charFormat().foreground().color(), QColor(0xeaf8f6));
            QVERIFY(!it.fragment().charFormat().font().bold());
            ++fragments;
        }
    }
    QCOMPARE(fragments, 50);
}

void TestMarineUi::styleTabBar()
{
    QTabBar tabs;
    // Tabs keep their natural width. If they were stretched to fill the bar, a tab too narrow for
    // its label could go unnoticed.
    tabs.setExpanding(false);
    tabs.addTab(QStringLiteral("Все моды"));
    tabs.addTab(QStringLiteral("Установленные (120)"));
    MarineUi::styleTabBar(&tabs);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));

    // Labels are measured in bold because bold text is wider; tabs sized for the regular weight
    // would cut it off.
    QFont bold = tabs.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    for (int tab = 0; tab < tabs.count(); ++tab) {
        // Adds 20 pixels of padding on each side. A label 100 pixels wide needs 140, and the check
        // for 145 below then sets the limit, being the least width of any tab.
        const int needed = metrics.horizontalAdvance(tabs.tabText(tab)) + 2 * 20;
        QVERIFY2(tabs.tabRect(tab).width() >= needed,
                 qPrintable(
                     QStringLiteral("tab %1: %2 < %3").arg(tab).arg(tabs.tabRect(tab).width()).arg(needed)));
        QVERIFY(tabs.tabRect(tab).width() >= 145);
    }

    const QImage shot = tabs.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    keepForReview(shot, QStringLiteral("tabs"));
    // The first tab added to a bar becomes the current one, so tab 0 is drawn as selected without
    // a call to select it.
    const QRect selected = tabs.tabRect(0), other = tabs.tabRect(1);
    // Four pixels from the left edge is well inside the 20 pixels of padding, so the points hit
    // the tab's fill and not its text.
    const QPoint inSelected(selected.left() + 4, selected.bottom() - 2),
        inOther(other.left() + 4, other.bottom() - 2);
    QVERIFY2(near(shot.pixel(inSelected), kOpaque | 0x326775), qPrintable(describe(shot.pixel(inSelected))));
    QVERIFY2(near(shot.pixel(inOther), kOpaque | 0x213e49), qPrintable(describe(shot.pixel(inOther))));
}

// Creates the application object that widgets need and runs the test slots. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestMarineUi)
#include "tst_marineui.moc"
