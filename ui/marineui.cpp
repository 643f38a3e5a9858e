#include "ui/marineui.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace MarineUi {

namespace {

const char messageBoxStyleSheet[] = R"(
QMessageBox#marineMessageBox {
    background-color: #14242d;
    color: #edf8f7;
}
QMessageBox#marineMessageBox QLabel {
    background: transparent;
    color: #edf8f7;
    font: 10pt "Segoe UI";
}
QMessageBox#marineMessageBox QLabel#qt_msgbox_label {
    min-width: 420px;
    max-width: 420px;
    qproperty-wordWrap: true;
}
QMessageBox#marineMessageBox QPushButton {
    background-color: #25424d;
    border: 1px solid #5a9197;
    border-radius: 5px;
    color: #edf8f7;
    padding: 7px 16px;
    min-width: 64px;
    font-weight: bold;
}
QMessageBox#marineMessageBox QPushButton:hover {
    background-color: #38616d;
    border-color: #8ee1dd;
}
QMessageBox#marineMessageBox QPushButton:focus {
    border: 2px solid #8ee1dd;
}
)";

const char buttonStyleSheet[] = R"(
QPushButton {
    background-color: #25434e;
    border: 1px solid #6c9ba1;
    border-radius: 5px;
    color: #effaf8;
    padding: 8px 14px;
    font: bold 10pt "Segoe UI";
}
QPushButton:hover {
    background-color: #35616c;
    border-color: #a9eae6;
}
QPushButton:pressed {
    background-color: #1d535d;
}
QPushButton:disabled {
    background-color: #23353d;
    color: #91a8ab;
    border-color: #4b666c;
}
)";

QPen solidPen(QRgb color, qreal width, Qt::PenCapStyle cap)
{
    return QPen(QColor(color), width, Qt::SolidLine, cap, Qt::BevelJoin);
}

ScriptedMessages *activeScript = nullptr;

} // namespace

int message(QWidget *parent, const QString &title, const QString &text, QMessageBox::StandardButtons buttons,
            QMessageBox::StandardButton defaultButton)
{
    // On the heap: a parent destroyed while the box is open takes it along (see run()).
    auto *box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("marineMessageBox"));
    box->setWindowFlags(box->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    box->setWindowTitle(title);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setIconPixmap(noticeIcon());
    box->setStandardButtons(buttons);
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    box->setMinimumWidth(500);
    box->setStyleSheet(QLatin1String(messageBoxStyleSheet));
    return ScriptedMessages::run(box);
}

int plainMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                 QMessageBox::StandardButtons buttons)
{
    auto *box = new QMessageBox(icon, title, text, buttons, parent);
    box->setTextFormat(Qt::PlainText);
    return ScriptedMessages::run(box);
}

void styleButton(QPushButton *button)
{
    button->setStyleSheet(QLatin1String(buttonStyleSheet));
}

QPixmap noticeIcon()
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setPen(solidPen(Palette::accent, 2.0, Qt::SquareCap));
    painter.setBrush(QColor(0x153541));
    painter.drawEllipse(QRectF(3, 3, 42, 42));

    // The round cap turns the single point into the mark's dot.
    painter.setPen(solidPen(0xeffbfa, 3.0, Qt::RoundCap));
    painter.drawLine(QPointF(24, 14), QPointF(24, 27));
    painter.drawPoint(QPointF(24, 34));
    return pixmap;
}

QPixmap languageIcon(bool english, const QSize &size)
{
    QPixmap pixmap(size);
    if (size.isEmpty())
        return pixmap; // nothing to paint on, e.g. a button not laid out yet
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Everything below is on a 64 x 64 grid; pen widths scale with it.
    painter.scale(size.width() / 64.0, size.height() / 64.0);

    painter.setPen(solidPen(Palette::accent, 2, Qt::SquareCap));
    painter.setBrush(QColor(0x102832));
    painter.drawEllipse(QRectF(3, 3, 58, 58));

    painter.setPen(solidPen(0x375c66, 1, Qt::SquareCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(7, 7, 50, 50));

    const QRectF flag(14, 14, 36, 36);
    QPainterPath round;
    round.addEllipse(flag);
    painter.setClipPath(round, Qt::ReplaceClip);
    painter.setPen(Qt::NoPen);

    const QColor white(0xf6faf9);
    const QColor red(0xc83b4e);
    if (english) {
        painter.fillRect(flag, QColor(0x183a73));
        // Diagonals first, white under red, so the upright cross covers both.
        for (const QPen &pen : {solidPen(white.rgb(), 8, Qt::FlatCap), solidPen(red.rgb(), 3, Qt::FlatCap)}) {
            painter.setPen(pen);
            painter.drawLine(QPointF(14, 14), QPointF(50, 50));
            painter.drawLine(QPointF(50, 14), QPointF(14, 50));
        }
        painter.setPen(Qt::NoPen);
        painter.fillRect(QRectF(14, 27, 36, 10), white);
        painter.fillRect(QRectF(27, 14, 10, 36), white);
        painter.fillRect(QRectF(14, 29, 36, 6), red);
        painter.fillRect(QRectF(29, 14, 6, 36), red);
    } else {
        painter.fillRect(QRectF(14, 14, 36, 12), white);
        painter.fillRect(QRectF(14, 26, 36, 12), QColor(0x2752a0));
        painter.fillRect(QRectF(14, 38, 36, 12), red);
    }

    // The rim covers the unsmoothed edge of the clip.
    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(solidPen(0xc6efeb, 1.5, Qt::SquareCap));
    painter.drawEllipse(flag);
    return pixmap;
}

ScriptedMessages::ScriptedMessages()
    : m_outer(activeScript)
{
    activeScript = this;
}

ScriptedMessages::~ScriptedMessages()
{
    Q_ASSERT(activeScript == this);
    activeScript = m_outer;
}

ScriptedMessages *ScriptedMessages::active()
{
    return activeScript;
}

int ScriptedMessages::run(QMessageBox *box)
{
    // Watched: a parent destroyed while the nested loop runs takes the box with it, and
    // exec() then answers NoButton, which no caller reads as consent.
    const QPointer<QMessageBox> alive(box);
    ScriptedMessages *script = active();
    const int record = script ? script->prepare(box) : -1;
    const int result = box->exec();
    if (script && script == active())
        script->finish(record, result);
    delete alive.data();
    return result;
}

void ScriptedMessages::click(QMessageBox::StandardButton button, int times)
{
    for (int i = 0; i < times; ++i)
        m_answers.enqueue({Answer::Click, button});
}

void ScriptedMessages::pressEnter(int times)
{
    for (int i = 0; i < times; ++i)
        m_answers.enqueue({Answer::Enter, QMessageBox::NoButton});
}

void ScriptedMessages::closeBox(int times)
{
    for (int i = 0; i < times; ++i)
        m_answers.enqueue({Answer::Close, QMessageBox::NoButton});
}

void ScriptedMessages::setInspector(std::function<void(QMessageBox *)> inspector)
{
    m_inspector = std::move(inspector);
}

int ScriptedMessages::prepare(QMessageBox *box)
{
    ShownMessage shown;
    shown.title = box->windowTitle();
    shown.text = box->text();
    shown.buttons = box->standardButtons();
    shown.icon = box->icon();
    if (QPushButton *preset = box->defaultButton())
        shown.defaultButton = box->standardButton(preset);
    m_shown.append(shown);
    const int index = m_shown.size() - 1;
    // Posted now, delivered by the box's own modal loop once it shows; dropped with the box.
    QTimer::singleShot(0, box, [this, box, index] { answer(box, index); });
    return index;
}

void ScriptedMessages::finish(int index, int result)
{
    if (index >= 0 && index < m_shown.size())
        m_shown[index].result = result;
}

void ScriptedMessages::answer(QMessageBox *box, int index)
{
    const QPointer<QMessageBox> alive(box);
    if (m_inspector)
        m_inspector(box);
    if (!alive)
        return; // the inspector took the box down (with its parent); exec() has ended it

    ShownMessage &shown = m_shown[index];
    if (m_answers.isEmpty()) {
        qWarning("MarineUi: no answer queued for the box \"%s\"; closing it", qUtf8Printable(shown.title));
        box->close();
    } else {
        const Answer next = m_answers.dequeue();
        switch (next.kind) {
        case Answer::Click:
            if (QAbstractButton *button = box->button(next.button)) {
                shown.answered = true;
                button->click();
            } else {
                qWarning("MarineUi: the box \"%s\" has no button %#x; closing it",
                         qUtf8Printable(shown.title), unsigned(next.button));
                box->close();
            }
            break;
        case Answer::Enter: {
            shown.answered = true;
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(box, &enter);
            break;
        }
        case Answer::Close:
            shown.answered = true;
            box->close();
            break;
        }
    }

    // A box without a default or an escape button ignores Enter and closing; a test must not
    // hang on it, nor read it as consent.
    QTimer::singleShot(0, box, [this, box, index] {
        if (!box->isVisible())
            return;
        qWarning("MarineUi: the box \"%s\" stayed open after its answer; ending it",
                 qUtf8Printable(m_shown[index].title));
        m_shown[index].answered = false;
        box->done(QMessageBox::NoButton);
    });
}

} // namespace MarineUi
