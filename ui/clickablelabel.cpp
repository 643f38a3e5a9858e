#include "ui/clickablelabel.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTimer>

namespace {
constexpr int hoverGrowth = 3;
constexpr int pressOffset = 5;
constexpr int pressFeedbackMs = 200;
} // namespace

ClickableLabel::ClickableLabel(QWidget *parent, Qt::WindowFlags flags)
    : QLabel(parent)
{
    Q_UNUSED(flags)
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_MouseTracking);
}

void ClickableLabel::setDefaultGeometry(const QRect &rect)
{
    setGeometry(rect);
    m_defaultGeometry = rect;
}

void ClickableLabel::setPressFeedbackEnabled(bool enabled)
{
    m_pressFeedback = enabled;
}

bool ClickableLabel::event(QEvent *event)
{
    // Feedback is always derived from the rest position, never from the current geometry,
    // so hover and press cannot accumulate.
    switch (event->type()) {
    case QEvent::HoverEnter:
        setGeometry(m_defaultGeometry.adjusted(0, 0, hoverGrowth, hoverGrowth));
        return true;
    case QEvent::HoverLeave:
        setGeometry(m_defaultGeometry);
        return QWidget::event(event);
    case QEvent::HoverMove:
        return true;
    default:
        // Past QLabel's and QFrame's own handlers (buddy shortcuts, frame width): a
        // frameless picture button needs neither.
        return QWidget::event(event);
    }
}

void ClickableLabel::mousePressEvent(QMouseEvent *event)
{
    // A press during the feedback neither moves the label again nor extends the feedback.
    if (m_ready && m_pressFeedback) {
        setGeometry(m_defaultGeometry.translated(pressOffset, pressOffset));
        m_ready = false;
        QTimer::singleShot(pressFeedbackMs, this, &ClickableLabel::releaseButton);
    }
    // Kept accepted and not passed on: a press on a button must never reach the window
    // behind it (the main window would start dragging itself).
    event->accept();
    emit clicked();
}

void ClickableLabel::releaseButton()
{
    setGeometry(m_defaultGeometry);
    m_ready = true;
}
