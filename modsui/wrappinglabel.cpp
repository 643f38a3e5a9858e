/*
 * Measures and paints a label's plain text through QTextLayout, so that words too long for the
 * width can be broken, and lets the user select and copy it. Size hints, painting and mouse
 * positions all go through layOut, which keeps their line breaks alike. The selection is a pair of
 * positions in text(), anchor and cursor, set by mouse and keyboard. Measurements are cached for
 * one text and one width, and dropped when the text, font, style or direction changes.
 */
#include "modsui/wrappinglabel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cmath>

namespace {

// The narrowest a label lets a layout make it, in average characters, unless its text is
// shorter: below its longest word it breaks words, but never below this.
constexpr int kNarrowestCharacters = 12;
// The width a label asks for, in average characters, when its text is longer.
constexpr int kPreferredCharacters = 80;
// A line width no text reaches.
constexpr qreal kUnlimited = 1e7;

} // namespace

WrappingLabel::WrappingLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // Word wrap also sets the height-for-width flag in QLabel's size policy, by which layouts know
    // to ask heightForWidth.
    setWordWrap(true);
}

WrappingLabel::~WrappingLabel() = default;

void WrappingLabel::setSelectable(bool on)
{
    selectable = on;
    anchor = cursor = 0;
    // Key events reach only the focused widget, so the copy and select-all keys need the click to
    // bring the focus here.
    setFocusPolicy(on ? Qt::ClickFocus : Qt::NoFocus);
    if (on)
        setCursor(Qt::IBeamCursor);
    else
        unsetCursor();
    update();
}

void WrappingLabel::setMenuTexts(const QString &copy, const QString &selectAll)
{
    copyText = copy;
    selectAllText = selectAll;
}

QString WrappingLabel::selectedText() const
{
    // A drag to the left leaves cursor before anchor: anchor 8 and cursor 3 give the five
    // characters from 3.
    const int start = qMin(anchor, cursor);
    const int end = qMax(anchor, cursor);
    // Line breaks come back as the text had them.
    return text().mid(start, end - start);
}

QString WrappingLabel::layoutText() const
{
    // One character each, so that positions in the layout are positions in text(): "\r\n"
    // becomes a separator and a blank that takes no room.
    QString shown = text();
    // "a\r\nb" stays four characters long: a, the blank, one separator, b. Going forward, the test
    // for "\r" still sees the "\n" after it unchanged.
    for (int i = 0; i < shown.size(); ++i) {
        if (shown.at(i) == QLatin1Char('\n'))
            shown[i] = QChar::LineSeparator;
        else if (shown.at(i) == QLatin1Char('\r'))
            shown[i] = i + 1 < shown.size() && shown.at(i + 1) == QLatin1Char('\n') ? QChar(0x200B)
                                                                                  : QChar::LineSeparator;
    }
    return shown;
}

// Sets the layout's lines and returns their total height. A width of zero or less breaks between
// words only, which leaves one word to a line; a positive width also breaks inside a word that
// does not fit.
qreal WrappingLabel::layOut(QTextLayout &layout, qreal width) const
{
    QTextOption option(QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask);
    option.setWrapMode(width <= 0 ? QTextOption::WordWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFont(font());
    const qreal leading = qMax<qreal>(0, QFontMetricsF(font()).leading());
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(qMax<qreal>(0, width));
        if (line.lineNumber() > 0)
            height += leading;
        height = std::ceil(height);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

// Size of the text alone, without frame and margins. Only the last width is kept, so a call with
// another width lays the text out again.
QSize WrappingLabel::textSizeFor(int width) const
{
    const QString current = text();
    // Text changes are noticed here, by comparison, and they void the hints as well.
    if (current != measuredText) {
        measuredText = current;
        measuredWidth = -1;
        hint = QSize();
        minimumHint = QSize();
    }
    if (width != measuredWidth) {
        QTextLayout layout(layoutText());
        const qreal height = layOut(layout, width);
        qreal used = 0;
        for (int i = 0; i < layout.lineCount(); ++i)
            used = qMax(used, layout.lineAt(i).naturalTextWidth());
        measuredWidth = width;
        measuredSize = QSize(int(std::ceil(used)), int(std::ceil(height)));
    }
    return measuredSize;
}

QSize WrappingLabel::chrome() const
{
    // The frame and the margins a style sheet gives the label do not depend on its size.
    return size() - contentsRect().size() + QSize(2 * margin(), 2 * margin());
}

QSize WrappingLabel::sizeHint() const
{
    // A style sheet may set the font and margins, and they apply only once the widget is polished.
    ensurePolished();
    if (text() != measuredText || !hint.isValid()) {
        const QFontMetricsF metrics(font());
        // The first call after a text change clears both hints, so they are assigned only after
        // it.
        const int natural = textSizeFor(int(kUnlimited)).width();
        // With average characters 7 pixels wide, a text of 900 pixels asks for 560 and one of 200
        // asks for 200.
        const int preferred = qMin(natural, int(std::ceil(metrics.averageCharWidth() * kPreferredCharacters)));
        // Every word whole; the longest one decides.
        QTextLayout words(layoutText());
        layOut(words, 0);
        qreal longestWord = 0;
        for (int i = 0; i < words.lineCount(); ++i)
            longestWord = qMax(longestWord, words.lineAt(i).naturalTextWidth());
        // At the same 7 pixels the cap is 84: a longest word of 130 gives 84, one of 50 gives 50.
        const int narrowest = qMin(natural, qMin(int(std::ceil(longestWord)),
                                                 int(std::ceil(metrics.averageCharWidth() * kNarrowestCharacters))));
        const int oneLine = textSizeFor(int(kUnlimited)).height();
        minimumHint = QSize(narrowest, oneLine);
        hint = QSize(preferred, textSizeFor(preferred).height());
    }
    return hint + chrome();
}

QSize WrappingLabel::minimumSizeHint() const
{
    // Called for its effect: it brings minimumHint up to date.
    sizeHint();
    return minimumHint + chrome();
}

int WrappingLabel::heightForWidth(int width) const
{
    ensurePolished();
    const QSize around = chrome();
    // At least 1, since a width of zero would switch layOut to whole words.
    return textSizeFor(qMax(1, width - around.width())).height() + around.height();
}

void WrappingLabel::changeEvent(QEvent *event)
{
    // These change the measurements while the text stays equal, so the comparison in textSizeFor
    // would not notice.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::LayoutDirectionChange)
        forgetLayout();
    QLabel::changeEvent(event);
}

void WrappingLabel::forgetLayout()
{
    measuredText.clear();
    // An empty text equals the cleared measuredText, so only this width, which no caller passes,
    // forces a new measurement.
    measuredWidth = -1;
    hint = QSize();
    minimumHint = QSize();
    // Makes the parent layout ask for the sizes again.
    updateGeometry();
}

QPointF WrappingLabel::textOrigin(int textHeight) const
{
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    qreal top = area.top();
    // QRect's bottom is its last row, one less than top plus height, hence the 1.
    if (alignment() & Qt::AlignBottom)
        top = area.bottom() + 1 - textHeight;
    else if (alignment() & Qt::AlignVCenter)
        top = area.top() + (area.height() - textHeight) / 2;
    // Text taller than the area starts at its top: 50 pixels centered in 20 would begin 15 above
    // it and lose the first lines.
    return QPointF(area.left(), qMax<qreal>(area.top(), top));
}

void WrappingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    QTextLayout layout(layoutText());
    // The width must be the one positionAt uses, or clicks would land on other characters than
    // those drawn.
    const qreal height = layOut(layout, area.width());
    QVector<QTextLayout::FormatRange> selection;
    if (selectable && anchor != cursor) {
        QTextLayout::FormatRange range;
        range.start = qMin(anchor, cursor);
        range.length = qAbs(anchor - cursor);
        range.format.setBackground(palette().brush(QPalette::Highlight));
        range.format.setForeground(palette().brush(QPalette::HighlightedText));
        selection.append(range);
    }
    painter.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, foregroundRole()));
    layout.draw(&painter, textOrigin(int(std::ceil(height))), selection);
}

// Takes the first line whose lower edge is below the point. A point above the text thus falls on
// the first line and one below it on the last; a layout without lines gives 0.
int WrappingLabel::positionAt(const QPoint &point) const
{
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    QTextLayout layout(layoutText());
    const qreal height = layOut(layout, area.width());
    const QPointF inside = QPointF(point) - textOrigin(int(std::ceil(height)));
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (inside.y() < line.y() + line.height() || i == layout.lineCount() - 1)
            return line.xToCursor(inside.x());
    }
    return 0;
}

// An empty selection leaves the clipboard as it was. The selection clipboard is written only on
// platforms that have one.
void WrappingLabel::copySelection(bool toSelectionClipboard) const
{
    const QString selected = selectedText();
    if (selected.isEmpty())
        return;
    QClipboard *clipboard = QApplication::clipboard();
    if (!toSelectionClipboard)
        clipboard->setText(selected);
    else if (clipboard->supportsSelection())
        clipboard->setText(selected, QClipboard::Selection);
}

void WrappingLabel::mousePressEvent(QMouseEvent *event)
{
    if (!selectable || event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    // A press collapses the old selection, so a click without a drag ends with nothing selected.
    anchor = cursor = positionAt(event->pos());
    dragging = true;
    update();
    event->accept();
}

void WrappingLabel::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging) {
        QLabel::mouseMoveEvent(event);
        return;
    }
    cursor = positionAt(event->pos());
    update();
    event->accept();
}

void WrappingLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (!dragging || event->button() != Qt::LeftButton) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    dragging = false;
    copySelection(true);
    event->accept();
}

void WrappingLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!selectable || event->button() != Qt::LeftButton) {
        QLabel::mouseDoubleClickEvent(event);
        return;
    }
    const QString shown = text();
    const int position = positionAt(event->pos());
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, shown);
    words.setPosition(position);
    int start = position;
    // In "one two" a click at position 5 goes back to 4 and on to 7, selecting "two". A position
    // already at a word's start is kept.
    if (!(words.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
        start = qMax(0, words.toPreviousBoundary());
    // The step back moved the finder, so it is set again before looking for the end.
    words.setPosition(position);
    int end = words.toNextBoundary();
    // No boundary follows the end of the text, and the finder then returns -1.
    if (end < 0)
        end = shown.size();
    anchor = start;
    cursor = end;
    // The release that follows is then left to QLabel, so the copy is made here, and moving the
    // mouse does not alter the selected word.
    dragging = false;
    copySelection(true);
    update();
    event->accept();
}

void WrappingLabel::keyPressEvent(QKeyEvent *event)
{
    if (selectable && event->matches(QKeySequence::Copy)) {
        copySelection(false);
        event->accept();
        return;
    }
    if (selectable && event->matches(QKeySequence::SelectAll)) {
        anchor = 0;
        cursor = text().size();
        update();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void WrappingLabel::contextMenuEvent(QContextMenuEvent *event)
{
    // Without texts from setMenuTexts the event goes to QLabel.
    if (!selectable || copyText.isEmpty()) {
        QLabel::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    QAction *copy = menu.addAction(copyText, [this] { copySelection(false); });
    copy->setEnabled(anchor != cursor);
    menu.addAction(selectAllText, [this] {
        anchor = 0;
        cursor = text().size();
        update();
    });
    // Returns once the menu is closed, so the menu and its actions can live on the stack.
    menu.exec(event->globalPos());
    event->accept();
}
