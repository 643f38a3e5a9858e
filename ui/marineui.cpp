/*
 * Builds the look of the windows from style sheet text, palettes and painted pixmaps, and shows
 * message boxes that a script can answer in place of a user. StyleSheet gathers its rules as text,
 * call after call, until toString() hands the result to a widget. Both message functions create a
 * box on the heap and give it to ScriptedMessages::run(), which executes and deletes it. With a
 * script active, run() first records the box; the answer then arrives inside the box's own event
 * loop, and the result is recorded once that loop ends. Scripts nest through one shared pointer,
 * so they must be destroyed in the reverse order of their creation.
 */
#include "ui/marineui.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

namespace MarineUi {

namespace {

QString messageBoxStyleSheet()
{
    // The scope is the object name that message() gives its box; under another name none of these
    // rules would match.
    StyleSheet sheet(QStringLiteral("QMessageBox#marineMessageBox"));
    // Equal minimum and maximum widths pin the text label to 420 pixels, so with word wrap a long
    // text grows downwards instead of widening the box.
    sheet.scopeRule({{"background-color", Palette::background}, {"color", Palette::text}})
        .rule("QLabel",
              {{"background", "transparent"}, {"color", Palette::text}, {"font", "10pt \"Segoe UI\""}})
        .rule("QLabel#qt_msgbox_label",
              {{"min-width", "420px"}, {"max-width", "420px"}, {"qproperty-wordWrap", "true"}})
        .rule("QPushButton",
              {{"background-color", Palette::messageButton},
               {"border", solidBorder(Palette::messageButtonBorder)},
               {"border-radius", "5px"},
               {"color", Palette::text},
               {"padding", "7px 16px"},
               {"min-width", "64px"},
               {"font-weight", "bold"}})
        .rule("QPushButton:hover",
              {{"background-color", Palette::messageButtonHover},
               {"border-color", Palette::messageButtonHighlight}})
        .rule("QPushButton:focus", {{"border", solidBorder(Palette::messageButtonHighlight, 2)}});
    return sheet.toString();
}

// QColor ignores the alpha of a QRgb, so colours written with six hex digits still paint opaque.
QPen solidPen(QRgb color, qreal width, Qt::PenCapStyle cap)
{
    return QPen(QColor(color), width, Qt::SolidLine, cap, Qt::BevelJoin);
}

// The innermost living script, not owned here; null means that boxes wait for a real user.
ScriptedMessages *activeScript = nullptr;

} // namespace

// Blocks until the box is closed and returns what exec() answered. With NoButton as defaultButton,
// no default is set here and the choice stays with QMessageBox.
int message(QWidget *parent, const QString &title, const QString &text, QMessageBox::StandardButtons buttons,
            QMessageBox::StandardButton defaultButton)
{
    // On the heap: a parent destroyed while the box is open takes it along (see run()).
    auto *box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("marineMessageBox"));
    // Before any button exists: a sheet set on the box once its buttons are made reaches them
    // only through the cascade of their ancestors, where the sheet of a styled window above
    // the box wins over it.
    box->setStyleSheet(messageBoxStyleSheet());
    box->setWindowFlags(box->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    box->setWindowTitle(title);
    // Tags in the text are shown as written, not interpreted, which matters when it carries names
    // or messages from elsewhere.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setIconPixmap(noticeIcon());
    box->setStandardButtons(buttons);
    // A default can only be picked among buttons the box already has, so this follows
    // setStandardButtons().
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    box->setMinimumWidth(500);
    return ScriptedMessages::run(box);
}

// Runs through the same path as message(), scripts included, but with a standard icon and no sheet
// of its own.
int plainMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                 QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    auto *box = new QMessageBox(icon, title, text, buttons, parent);
    box->setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    return ScriptedMessages::run(box);
}

// Gives the #rrggbb form without alpha: 0xc83b4e becomes "#c83b4e".
QString cssColor(QRgb color)
{
    return QColor(color).name();
}

QString solidBorder(QRgb color, int width)
{
    return QStringLiteral("%1px solid %2").arg(width).arg(cssColor(color));
}

Declaration::Declaration(const char *property, const char *value)
    : property(QLatin1String(property))
    , value(QString::fromUtf8(value))
{
}

Declaration::Declaration(const char *property, const QString &value)
    : property(QLatin1String(property))
    , value(value)
{
}

// A bare number lands here and is read as a colour, so lengths have to be passed as text: 5 would
// come out as #000005, not as 5px.
Declaration::Declaration(const char *property, QRgb color)
    : property(QLatin1String(property))
    , value(cssColor(color))
{
}

StyleSheet::StyleSheet(const QString &scope)
    : m_scope(scope)
{
}

// The empty selector is turned into the scope itself by scoped(), so this needs a sheet that has a
// scope.
StyleSheet &StyleSheet::scopeRule(const Declarations &declarations)
{
    return rule(QStringList {QString()}, declarations);
}

StyleSheet &StyleSheet::rule(const QString &selector, const Declarations &declarations)
{
    return rule(QStringList {selector}, declarations);
}

// Each selector gets the scope by itself, because a prefix before a comma list would bind to its
// first member only. With scope "A", the selectors "B" and "C" are written as "A B" and "A C".
StyleSheet &StyleSheet::rule(const QStringList &selectors, const Declarations &declarations)
{
    QStringList written;
    for (const QString &selector : selectors)
        written.append(scoped(selector));
    m_text += written.join(QLatin1String(",\n")) + QLatin1String(" {\n");
    // Both placeholders are filled in one pass, so a percent sign inside a value is not mistaken
    // for another placeholder.
    for (const Declaration &declaration : declarations)
        m_text += QStringLiteral("    %1: %2;\n").arg(declaration.property, declaration.value);
    m_text += QLatin1String("}\n");
    return *this;
}

QString StyleSheet::scoped(const QString &selector) const
{
    if (m_scope.isEmpty())
        return selector;
    if (selector.isEmpty())
        return m_scope;
    return m_scope + QLatin1Char(' ') + selector;
}

// The font comes as a whole declaration, so the caller chooses the property as well as its value.
// Pressed and disabled looks are written for AllStates only.
StyleSheet &StyleSheet::pushButtonRules(const QString &padding, const Declaration &font, ButtonStates states)
{
    rule("QPushButton",
         {{"background-color", Palette::button},
          {"border", solidBorder(Palette::buttonBorder)},
          {"border-radius", "5px"},
          {"color", Palette::buttonText},
          {"padding", padding},
          font});
    // Only the border's colour changes here; its width and style carry on from the rule above, so
    // the button keeps its size under the mouse.
    rule("QPushButton:hover",
         {{"background-color", Palette::buttonHover}, {"border-color", Palette::accentLight}});
    if (states == AllStates) {
        // Must stay after the hover rule: both match while the mouse holds the button down, and
        // between rules of equal weight the later one wins.
        rule("QPushButton:pressed", {{"background-color", Palette::buttonPressed}});
        rule("QPushButton:disabled",
             {{"background-color", Palette::buttonDisabled},
              {"color", Palette::buttonDisabledText},
              {"border-color", Palette::buttonDisabledBorder}});
    }
    return *this;
}

StyleSheet &StyleSheet::scrollBarRules(Qt::Orientation orientation, int thickness)
{
    const bool vertical = orientation == Qt::Vertical;
    // The open %1 takes the sub-control, which has to stand before the orientation: "::handle"
    // gives "QScrollBar::handle:vertical".
    const QString bar =
        vertical ? QStringLiteral("QScrollBar%1:vertical") : QStringLiteral("QScrollBar%1:horizontal");
    // One set of rules serves both directions by swapping property names: thickness is a width on
    // a vertical bar and a height on a horizontal one.
    const char *across = vertical ? "width" : "height";
    const char *length = vertical ? "height" : "width";
    const char *minimumLength = vertical ? "min-height" : "min-width";
    const auto pixels = [](int value) { return QStringLiteral("%1px").arg(value); };
    rule(bar.arg(QString()), {{"background", Palette::panel}, {across, pixels(thickness)}, {"border", "0"}});
    // The minimum length keeps the handle large enough to grab in a long document. Half the
    // thickness rounds its ends; the division drops the remainder, so 9 gives 4px.
    rule(bar.arg(QLatin1String("::handle")),
         {{"background", Palette::scrollHandle},
          {minimumLength, "28px"},
          {"border-radius", pixels(thickness / 2)}});
    rule(bar.arg(QLatin1String("::handle")) + QLatin1String(":hover"),
         {{"background", Palette::scrollHandleHover}});
    // Zero length removes the arrow buttons at both ends.
    rule(QStringList {bar.arg(QLatin1String("::add-line")), bar.arg(QLatin1String("::sub-line"))},
         {{length, "0"}});
    rule(QStringList {bar.arg(QLatin1String("::add-page")), bar.arg(QLatin1String("::sub-page"))},
         {{"background", "none"}});
    return *this;
}

StyleSheet &StyleSheet::tabRules()
{
    rule("QTabBar::tab",
         {{"background", Palette::tab},
          {"color", Palette::tabText},
          {"border", solidBorder(Palette::panelBorder)},
          {"border-bottom", "0"},
          {"border-top-left-radius", "6px"},
          {"border-top-right-radius", "6px"},
          {"padding", "10px 20px"},
          {"min-width", "145px"},
          {"margin-right", "5px"},
          {"font-weight", "bold"}});
    rule("QTabBar::tab:selected",
         {{"background", Palette::tabSelected},
          {"color", Palette::white},
          {"border-color", Palette::tabSelectedBorder}});
    // Excluding the selected tab matters, since this later rule would otherwise repaint it under
    // the mouse.
    rule("QTabBar::tab:hover:!selected", {{"background", Palette::tabHover}, {"color", Palette::white}});
    return *this;
}

void styleTabBar(QTabBar *tabs)
{
    tabs->setStyleSheet(
        StyleSheet().rule("QTabBar", {{"background", Palette::background}}).tabRules().toString());
    // The tab bar measures its tabs in its own font, not in the bold of the sheet: without a
    // bold font of its own a longer label is cut off at both ends.
    QFont bold = tabs->font();
    bold.setBold(true);
    tabs->setFont(bold);
}

// Holds declarations without a selector; the caller supplies that through rule() or scopeRule().
Declarations cardLook(int radius)
{
    return {{"background-color", Palette::panel},
            {"border", solidBorder(Palette::panelBorder)},
            {"border-radius", QStringLiteral("%1px").arg(radius)}};
}

// The extra text is pasted inside the braces as it stands, so it must consist of complete
// declarations; coming last, it can override the two before it.
void styleLabel(QLabel *label, QRgb color, const QString &extra)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, QColor(color));
    label->setPalette(palette);
    label->setStyleSheet(
        QStringLiteral("QLabel { background: transparent; color: %1; %2 }").arg(cssColor(color), extra));
}

void showPlainText(QTextEdit *view, const QString &text, QRgb color)
{
    view->setPlainText(text);
    // This cursor is separate from the view's own, so selecting the whole document for colouring
    // shows no selection on screen.
    QTextCursor cursor(view->document());
    cursor.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setForeground(QColor(color));
    // Merging changes the foreground alone and leaves the other character properties as they are.
    cursor.mergeCharFormat(format);
    cursor.clearSelection();
    cursor.movePosition(QTextCursor::Start);
    // Moves the view's cursor to the start, so a long text is shown from its top.
    view->setTextCursor(cursor);
}

namespace {

// Qt's style animation asks its widget, at every step, whether to go on: a step the widget
// does not accept ends it.
class BusyAnimationStop : public QObject
{
public:
    // The bar is the parent and deletes the filter with itself.
    explicit BusyAnimationStop(QProgressBar *bar)
        : QObject(bar)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::StyleAnimationUpdate) {
            // The cast holds because stopBusyAnimationWhenDone() installs the filter on progress
            // bars only.
            const auto *bar = static_cast<QProgressBar *>(watched);
            // Equal bounds are the bar's busy state. With a real range, such as 0 to 100, the
            // event is swallowed unaccepted, which ends the animation.
            if (bar->minimum() != bar->maximum())
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void stopBusyAnimationWhenDone(QProgressBar *bar)
{
    bar->installEventFilter(new BusyAnimationStop(bar));
}

void styleButton(QPushButton *button)
{
    button->setStyleSheet(StyleSheet()
                              .pushButtonRules(QStringLiteral("8px 14px"), {"font", "bold 10pt \"Segoe UI\""})
                              .toString());
}

QPixmap noticeIcon()
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setPen(solidPen(Palette::accent, 2.0, Qt::SquareCap));
    painter.setBrush(QColor(Palette::noticeDisc));
    // The circle spans 3 to 45, centred in the 48 pixels with room for the outer half of the pen.
    painter.drawEllipse(QRectF(3, 3, 42, 42));

    // The round cap turns the single point into the mark's dot.
    painter.setPen(solidPen(Palette::noticeMark, 3.0, Qt::RoundCap));
    painter.drawLine(QPointF(24, 14), QPointF(24, 27));
    painter.drawPoint(QPointF(24, 34));
    return pixmap;
}

// Draws in a space of 64 by 64 units; the caller scales the painter to the real size.
void paintIconDisc(QPainter &painter)
{
    painter.setPen(solidPen(Palette::accent, 2, Qt::SquareCap));
    painter.setBrush(QColor(Palette::badgeDisc));
    painter.drawEllipse(QRectF(3, 3, 58, 58));

    painter.setPen(solidPen(Palette::badgeRing, 1, Qt::SquareCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(7, 7, 50, 50));
}

QPixmap roundBadge(const QSize &size, const std::function<void(QPainter &painter)> &glyph)
{
    QPixmap pixmap(size);
    if (size.isEmpty())
        return pixmap; // nothing to paint on, e.g. a button not laid out yet
    // A new pixmap starts with undefined pixels, which would show around the disc.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Glyphs therefore always draw in 64 by 64 units: a 32 by 32 badge gets a factor of 0.5. Each
    // axis has its own factor, so a size that is not square stretches the disc.
    painter.scale(size.width() / 64.0, size.height() / 64.0);
    paintIconDisc(painter);
    glyph(painter);
    return pixmap;
}

QPixmap languageIcon(bool english, const QSize &size)
{
    return roundBadge(size, [english](QPainter &painter) {
        const QRectF flag(14, 14, 36, 36);
        QPainterPath round;
        round.addEllipse(flag);
        // Cuts the square flag, painted below as plain rectangles and lines, to a circle.
        painter.setClipPath(round, Qt::ReplaceClip);
        painter.setPen(Qt::NoPen);

        const QColor white(0xf6faf9);
        const QColor red(0xc83b4e);
        if (english) {
            painter.fillRect(flag, QColor(0x183a73));
            // Diagonals first, white under red, so the upright cross covers both.
            for (const QPen &pen :
                 {solidPen(white.rgb(), 8, Qt::FlatCap), solidPen(red.rgb(), 3, Qt::FlatCap)}) {
                painter.setPen(pen);
                painter.drawLine(QPointF(14, 14), QPointF(50, 50));
                painter.drawLine(QPointF(50, 14), QPointF(14, 50));
            }
            painter.setPen(Qt::NoPen);
            // The white bars are 10 units wide and the red ones 6, all centred on 32, which leaves
            // 2 units of white on either side.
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
        painter.setPen(solidPen(Palette::badgeRim, 1.5, Qt::SquareCap));
        painter.drawEllipse(flag);
    });
}

// Remembers the script that was active, so the destructor can put it back.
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

// Takes ownership of the box, which must be on the heap because it is deleted here.
int ScriptedMessages::run(QMessageBox *box)
{
    // Watched: a parent destroyed while the nested loop runs takes the box with it, and
    // exec() then answers NoButton, which no caller reads as consent.
    const QPointer<QMessageBox> alive(box);
    ScriptedMessages *script = active();
    const int record = script ? script->prepare(box) : -1;
    const int result = box->exec();
    // The loop may have outlived the script. The pointer is compared before use, and the result is
    // recorded only if the same script is still the active one.
    if (script && script == active())
        script->finish(record, result);
    // Null if the parent already took the box along, and deleting null does nothing.
    delete alive.data();
    return result;
}

// Each queued answer serves one box, in the order of queueing; a count of zero queues nothing.
void ScriptedMessages::click(QMessageBox::StandardButton button, int times)
{
    for (int i = 0; i < times; ++i)
        m_answers.enqueue({Answer::Click, button});
}

void ScriptedMessages::pressEnter(int times)
{
    // Here NoButton only fills the field; the box itself decides which button Enter presses.
    for (int i = 0; i < times; ++i)
        m_answers.enqueue({Answer::Enter, QMessageBox::NoButton});
}

void ScriptedMessages::closeBox(int times)
{
    for (int i = 0; i < times; ++i)
        m_answers.enqueue({Answer::Close, QMessageBox::NoButton});
}

// For a box that something else will end: its answer is used up, but the box is not touched.
void ScriptedMessages::leaveOpen(int times)
{
    for (int i = 0; i < times; ++i)
        m_answers.enqueue({Answer::Leave, QMessageBox::NoButton});
}

void ScriptedMessages::setInspector(std::function<void(QMessageBox *)> inspector)
{
    m_inspector = std::move(inspector);
}

// Records the box before it runs, so even one that its parent destroys leaves an entry.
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
    // An index is kept rather than a reference, as a box opened meanwhile appends its own record
    // and may move the others.
    const int index = m_shown.size() - 1;
    // Posted now, delivered by the box's own modal loop once it shows; dropped with the box.
    QTimer::singleShot(0, box, [this, box, index] { answer(box, index); });
    return index;
}

void ScriptedMessages::finish(int index, int result)
{
    // Also turns away the -1 that run() uses when no script was active.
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
    // Without an answer the box is closed with a warning, as waiting would block the run for good.
    if (m_answers.isEmpty()) {
        qWarning("MarineUi: no answer queued for the box \"%s\"; closing it", qUtf8Printable(shown.title));
        box->close();
    } else {
        const Answer next = m_answers.dequeue();
        switch (next.kind) {
        case Answer::Click:
            if (QAbstractButton *button = box->button(next.button)) {
                // Marked before the click, whose handlers may open another box and so move the
                // records this reference points into.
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
            // Delivered at once and to the box itself, so it does not depend on which widget has
            // the focus.
            QCoreApplication::sendEvent(box, &enter);
            break;
        }
        case Answer::Close:
            shown.answered = true;
            box->close();
            break;
        case Answer::Leave:
            // Returns past the check below, which would otherwise end the box that is meant to
            // stay.
            return;
        }
    }

    // A box without a default or an escape button ignores Enter and closing; a test must not
    // hang on it, nor read it as consent.
    QTimer::singleShot(0, box, [this, box, index] {
        // The usual case: the answer has closed the box and there is nothing to do.
        if (!box->isVisible())
            return;
        qWarning("MarineUi: the box \"%s\" stayed open after its answer; ending it",
                 qUtf8Printable(m_shown[index].title));
        // Withdraws the mark set above, so the record shows that the answer did not end the box.
        m_shown[index].answered = false;
        box->done(QMessageBox::NoButton);
    });
}

} // namespace MarineUi
