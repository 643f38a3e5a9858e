#pragma once

#include <QColor>
#include <QMessageBox>
#include <QPixmap>
#include <QQueue>
#include <QSize>
#include <QString>
#include <QVector>

#include <functional>

class QPushButton;
class QWidget;

// The one dark teal look of every window. There is no application-wide style: each widget
// carries its own style sheet, so nothing outside the launcher's own widgets is restyled.
namespace MarineUi {

// The palette every window's style sheets are written in.
namespace Palette {
constexpr QRgb background = 0x14242d;
constexpr QRgb accent = 0x6bc7cb;
constexpr QRgb accentLight = 0xa9eae6;
constexpr QRgb text = 0xedf8f7;
} // namespace Palette

// Shows the styled modal box and returns the standard button that closed it. A question
// passes Yes | No with No as default and treats only Yes as consent: a box closed any other
// way answers No. With NoButton as default the box picks its own default button.
int message(QWidget *parent, const QString &title, const QString &text,
            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// An ordinary, unstyled modal box with the standard icon (plain text, no default button set);
// returns the standard button that closed it. ScriptedMessages answers it like message().
int plainMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                 QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// Gives the button the shared push-button look; nothing but its style sheet changes.
void styleButton(QPushButton *button);

// The round flag badge of the language button, painted for exactly this size (a
// non-square size stretches the badge); outside the badge the pixmap is transparent.
QPixmap languageIcon(bool english, const QSize &size);

// The 48 x 48 exclamation mark on a dark disc that every styled box shows.
QPixmap noticeIcon();

// What one styled box showed and how it ended.
struct ShownMessage
{
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    // The standard icon of a plainMessage() box; NoIcon for the styled box.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The default the caller set; NoButton when the choice was left to the box.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    int result = QMessageBox::NoButton;
    // False when the box found no queued answer, or the queued button was not on it; such a
    // box is closed the way a player closing its window would, never with consent.
    bool answered = false;
};

// Test seam for every question and notice of the launcher. While an object of this class
// lives, each box of message() is still built and run modally, but right after it shows it
// is answered from this queue instead of by a person, and recorded. The shipped program
// never creates one.
class ScriptedMessages
{
public:
    ScriptedMessages();
    ~ScriptedMessages();

    // Queue answers for the next boxes, in order of showing.
    void click(QMessageBox::StandardButton button, int times = 1);
    void pressEnter(int times = 1); // whatever the box's default button does
    void closeBox(int times = 1); // the window's close button, as a player would

    // Called with each box once it shows, before it is answered.
    void setInspector(std::function<void(QMessageBox *box)> inspector);

    int pendingAnswers() const { return m_answers.size(); }
    const QVector<ShownMessage> &shown() const { return m_shown; }

    // The innermost live script, or null in the shipped program.
    static ScriptedMessages *active();

private:
    friend int message(QWidget *, const QString &, const QString &, QMessageBox::StandardButtons,
                       QMessageBox::StandardButton);
    friend int plainMessage(QWidget *, QMessageBox::Icon, const QString &, const QString &,
                            QMessageBox::StandardButtons);
    // Runs the box modally, answered and recorded by the live script if there is one, and
    // deletes it; the result is the button that closed it.
    static int run(QMessageBox *box);
    // Arms the box that is about to run; returns the index of its record.
    int prepare(QMessageBox *box);
    void finish(int index, int result);

    struct Answer
    {
        enum Kind { Click, Enter, Close } kind;
        QMessageBox::StandardButton button;
    };
    void answer(QMessageBox *box, int index);

    QQueue<Answer> m_answers;
    QVector<ShownMessage> m_shown;
    std::function<void(QMessageBox *)> m_inspector;
    ScriptedMessages *m_outer;

    Q_DISABLE_COPY(ScriptedMessages)
};

} // namespace MarineUi
