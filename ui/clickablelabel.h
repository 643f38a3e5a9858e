#pragma once

#include <QLabel>
#include <QRect>

// A picture label that acts as a button: it grows a little under the mouse, jumps down and
// to the right for a moment when pressed, and emits clicked() on every press.
class ClickableLabel : public QLabel
{
    Q_OBJECT

public:
    // The flags are accepted for the form's sake only: the label always stays a child widget.
    explicit ClickableLabel(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Places the label and makes the rectangle its rest position, to which hover and press
    // feedback return. Call it again whenever the label moves.
    void setDefaultGeometry(const QRect &rect);

    // Off: presses no longer move the label; clicked() is emitted either way.
    void setPressFeedbackEnabled(bool enabled);

signals:
    void clicked();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private slots:
    void releaseButton();

private:
    QRect m_defaultGeometry;
    bool m_ready = true; // no press feedback running
    bool m_pressFeedback = true;
};
