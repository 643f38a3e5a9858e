#pragma once

#include <QColor>
#include <QMessageBox>
#include <QPixmap>
#include <QQueue>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QLabel;
class QPainter;
class QProgressBar;
class QPushButton;
class QTabBar;
class QTextEdit;
class QWidget;

// The one dark teal look of every window. There is no application-wide style: each widget
// carries its own style sheet, so nothing outside the launcher's own widgets is restyled.
namespace MarineUi {

// Every colour of the look, named for what it paints. Style sheets and painted icons take
// their colours from here only, so a shade is written once.
namespace Palette {
// Surfaces, from the window up.
constexpr QRgb background = 0x14242d;
constexpr QRgb field = 0x162c36; // editable and read-only text fields
constexpr QRgb panel = 0x1b323d; // cards and side panels; the track of a scroll bar
constexpr QRgb raised = 0x203a44; // an open drop-down list; every other row of a table
constexpr QRgb table = 0x1a303a;
constexpr QRgb tableSelection = 0x336a76;
constexpr QRgb header = 0x284d59; // the column headers of a table
constexpr QRgb panelBorder = 0x567982;
constexpr QRgb fieldBorder = 0x5b8189;
constexpr QRgb quietBorder = 0x466b75; // around long read-only texts
constexpr QRgb headerRule = 0x74b8bb; // under the column headers

// Texts.
constexpr QRgb text = 0xedf8f7;
constexpr QRgb labelText = 0xe7f4f3;
constexpr QRgb fieldText = 0xeaf8f6;
constexpr QRgb fieldLabelText = 0xd7e8e8;
constexpr QRgb inputText = 0xeefaf8; // what the player types
constexpr QRgb headerText = 0xeffaf9;
constexpr QRgb headingText = 0xeafaf8; // the name of the mod on show
constexpr QRgb mutedText = 0xb4d0d1; // introductions, status lines
constexpr QRgb captionText = 0x9dbabe; // small captions above a value, dates
constexpr QRgb white = 0xffffff;

// Accents: headings, and the border of a focused or hovered control.
constexpr QRgb accent = 0x6bc7cb;
constexpr QRgb accentLight = 0xa9eae6;
constexpr QRgb selection = 0x357986;

// Push buttons.
constexpr QRgb button = 0x25434e;
constexpr QRgb buttonBorder = 0x6c9ba1;
constexpr QRgb buttonText = 0xeffaf8;
// The large title of a mod card, as bright as a button's label.
constexpr QRgb titleText = buttonText;
constexpr QRgb buttonHover = 0x35616c;
constexpr QRgb buttonPressed = 0x1d535d;
constexpr QRgb buttonDisabled = 0x23353d;
constexpr QRgb buttonDisabledText = 0x91a8ab;
constexpr QRgb buttonDisabledBorder = 0x4b666c;
// The button that carries a dialog's main action.
constexpr QRgb primaryButton = 0x287a82;
constexpr QRgb primaryButtonBorder = 0x92dfdc;
constexpr QRgb primaryButtonHover = 0x36969a;
// The buttons of a message box, a shade apart from the windows' own.
constexpr QRgb messageButton = 0x25424d;
constexpr QRgb messageButtonBorder = 0x5a9197;
constexpr QRgb messageButtonHover = 0x38616d;
constexpr QRgb messageButtonHighlight = 0x8ee1dd;

// Notice boxes inside a window (warnings).
constexpr QRgb noticeBox = 0x21424c;
constexpr QRgb noticeBoxBorder = 0x649fa5;
constexpr QRgb noticeBoxText = 0xe8f8f5;
// A caution box, warmer than a notice: what the player must do before playing (a new game).
constexpr QRgb cautionBox = 0x3b352d;
constexpr QRgb cautionBoxBorder = 0xa78b5c;
constexpr QRgb cautionBoxText = 0xfff0d2;
// The status of a catalog mod that comes with warnings; a warning's counter past its limit.
constexpr QRgb warningText = 0xf1d59b;
constexpr QRgb overLimitText = 0xf1b49b;

// Tabs.
constexpr QRgb tab = 0x213e49;
constexpr QRgb tabText = 0xc6e4e3;
constexpr QRgb tabHover = 0x2b5260;
constexpr QRgb tabSelected = 0x326775;
constexpr QRgb tabSelectedBorder = 0x8ad7d6;

// Scroll bars.
constexpr QRgb scrollHandle = 0x528d98;
constexpr QRgb scrollHandleHover = 0x8edbd9;

// The updater's change-log views.
constexpr QRgb changeLogTitle = 0xe4c484; // the heading and each entry's version line
constexpr QRgb changeLogText = 0xeee9de; // status lines, entry texts, separators
constexpr QRgb changeLogNoNewGame = 0xa7d8ae;
constexpr QRgb changeLogNewGame = 0xe5a0a0;

// Painted icons.
constexpr QRgb badgeDisc = 0x102832;
constexpr QRgb badgeRing = 0x375c66;
constexpr QRgb badgeRim = 0xc6efeb;
constexpr QRgb badgeGlyph = 0xe5f6f4; // what a badge shows in place of a missing picture
// The well a mod's own picture sits in: the disc's shade, framed like a message box button.
constexpr QRgb pictureWell = badgeDisc;
constexpr QRgb pictureWellBorder = messageButtonBorder;
// The darker well a screenshot is shown large in, and the frame of the selected thumbnail.
constexpr QRgb pictureStage = 0x101f27;
constexpr QRgb pictureStageBorder = 0x486b75;
constexpr QRgb thumbnailSelected = 0x173540;
constexpr QRgb noticeDisc = 0x153541;
constexpr QRgb noticeMark = 0xeffbfa;
constexpr QRgb iconGlyph = 0xe5f6f4; // the picture drawn on a disc
constexpr QRgb installedBadge = 0x176270; // the check-mark badge of an installed mod
constexpr QRgb installedBadgeRim = 0xe9faf7;

// The main window's own shades, over the background pictures.
// The unread count on the mods button.
constexpr QRgb countBadge = 0x247b83;
constexpr QRgb countBadgeText = 0xf0fbfa;
constexpr QRgb countBadgeBorder = 0xa7ebe6;
// Launch and update.
constexpr QRgb launchButton = 0x19434e;
constexpr QRgb launchButtonText = 0xf1fbfa;
constexpr QRgb launchButtonBorder = 0x74cfd0;
constexpr QRgb launchButtonHover = 0x28606a;
constexpr QRgb launchButtonHoverBorder = 0xadf1e9;
// The busy and progress bar along the bottom.
constexpr QRgb busyBar = 0x142e38;
constexpr QRgb busyBarChunk = 0x328995;
// The change-log panel: its tabs, views and scroll bars.
constexpr QRgb logBorder = 0x46616a;
constexpr QRgb logTab = 0x243740;
constexpr QRgb logTabText = 0xc4d5d5;
constexpr QRgb logTabHover = 0x36545e;
constexpr QRgb logTabHoverText = 0xeefbf9;
constexpr QRgb logTabSelected = 0x31515b;
constexpr QRgb logTabSelectedBorder = 0x71cacc;
constexpr QRgb logView = 0x192c35;
constexpr QRgb logText = 0xe8f5f3;
constexpr QRgb logSelection = 0x327782;
constexpr QRgb logScrollTrack = 0x202b33;
constexpr QRgb logScrollHandle = 0x578e96;
constexpr QRgb logScrollHandleHover = 0x8ddbd8;
// The patch reinstall's warning that every mod goes.
constexpr QRgb repairWarningText = 0xf1d59a;

// The News page of the mod library: a card for each entry, the mod's name on it, the mark of
// an unread entry (as warm as the repair warning) and its links (as light as a change-log
// scroll handle under the mouse).
constexpr QRgb newsCard = 0x203d49;
constexpr QRgb newsHeadline = 0xeffbf9;
constexpr QRgb newsUnread = repairWarningText;
constexpr QRgb newsLink = logScrollHandleHover;
} // namespace Palette

// "#rrggbb", the way a style sheet writes a colour.
QString cssColor(QRgb color);
// "1px solid #rrggbb".
QString solidBorder(QRgb color, int width = 1);

// One declaration of a style-sheet rule: "property: value".
struct Declaration
{
    Declaration(const char *property, const char *value);
    Declaration(const char *property, const QString &value);
    Declaration(const char *property, QRgb color);

    QString property;
    QString value;
};
using Declarations = QVector<Declaration>;

// A style sheet written rule by rule. With a scope ("QDialog#settingsWindow"), every selector
// is written inside it, so the sheet restyles only the widgets of its own window.
class StyleSheet
{
public:
    explicit StyleSheet(const QString &scope = QString());

    // A rule for the scope's own widget.
    StyleSheet &scopeRule(const Declarations &declarations);
    StyleSheet &rule(const QString &selector, const Declarations &declarations);
    // One rule for several selectors.
    StyleSheet &rule(const QStringList &selectors, const Declarations &declarations);

    // The launcher's push button at rest and under the mouse, sized by `padding` and `font`;
    // with AllStates also pressed and disabled.
    enum ButtonStates { RestAndHover, AllStates };
    StyleSheet &pushButtonRules(const QString &padding, const Declaration &font,
                                ButtonStates states = AllStates);
    // The slim scroll bar: track, handle (lighter under the mouse), no arrow buttons;
    // `thickness` pixels across, the handle's corners rounded by half of it.
    StyleSheet &scrollBarRules(Qt::Orientation orientation, int thickness = 11);
    // Tabs with rounded top corners, the selected one lit, fixed in width.
    StyleSheet &tabRules();

    QString toString() const { return m_text; }

private:
    QString scoped(const QString &selector) const;

    QString m_scope;
    QString m_text;
};

// Tabs of the tab rules on the window's background.
void styleTabBar(QTabBar *tabs);
// A card or panel on the window's background, its corners rounded by `radius` pixels.
Declarations cardLook(int radius = 5);
// A label on any surface: its own text colour (palette and sheet alike, so text drawn
// without the sheet matches) and `extra` declarations ("font-size: 10pt;").
void styleLabel(QLabel *label, QRgb color, const QString &extra = QString());
// Plain text in a read-only text view, all of it in `color`, shown from its top.
void showPlainText(QTextEdit *view, const QString &text, QRgb color);

// Shows the styled modal box and returns the standard button that closed it. A question
// passes Yes | No with No as default and treats only Yes as consent: a box closed any other
// way answers No. With NoButton as default the box picks its own default button.
int message(QWidget *parent, const QString &title, const QString &text,
            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// An ordinary, unstyled modal box with the standard icon (plain text, a default button only
// when one is given); returns the standard button that closed it. ScriptedMessages answers it
// like message().
int plainMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                 QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                 QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// Gives the button the shared push-button look; nothing but its style sheet changes.
void styleButton(QPushButton *button);

// A bar in the range 0..0 shows Qt's busy animation, which goes on repainting the bar about
// 30 times a second after the range has become a real one (at value 0 it never learns that
// it should stop). With this, the animation ends at its next step once the range is real, so
// a window at rest repaints nothing. Call once per bar.
void stopBusyAnimationWhenDone(QProgressBar *bar);

// The picture of a round button, painted for exactly this size (a non-square size stretches
// it): the icon disc, then `glyph`, painted with antialiasing on the same 64 x 64 grid, pen
// widths scaling with it. Outside the disc the pixmap is transparent.
QPixmap roundBadge(const QSize &size, const std::function<void(QPainter &painter)> &glyph);

// The round flag badge of the language button, painted for exactly this size (a
// non-square size stretches the badge); outside the badge the pixmap is transparent.
QPixmap languageIcon(bool english, const QSize &size);
// The disc with its inner ring that the painted round icons stand on, drawn on a 64 x 64
// grid: scale the painter to the icon's size first.
void paintIconDisc(QPainter &painter);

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
    // No answer: the box stays open until the program under test ends it itself (the
    // inspector is the place to make it do so).
    void leaveOpen(int times = 1);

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
                            QMessageBox::StandardButtons, QMessageBox::StandardButton);
    // Runs the box modally, answered and recorded by the live script if there is one, and
    // deletes it; the result is the button that closed it.
    static int run(QMessageBox *box);
    // Arms the box that is about to run; returns the index of its record.
    int prepare(QMessageBox *box);
    void finish(int index, int result);

    struct Answer
    {
        enum Kind { Click, Enter, Close, Leave } kind;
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
