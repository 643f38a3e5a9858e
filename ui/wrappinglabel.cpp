/*
 * Measures and paints plain text that may break inside a word. heightForWidth and paintEvent both
 * send the text through layOut, with the same separators, font and wrap mode, so the height a
 * layout reserves is the one the painted lines need. sizeHint asks heightForWidth and
 * minimumSizeHint asks sizeHint, so they share its cached measurement.
 */
#include "ui/wrappinglabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

namespace {
// Wider than this a line is hard to read; a longer text asks for more lines instead.
constexpr int kLongestLineInCharacters = 80;
// The narrowest the label asks to be.
constexpr int kNarrowestInCharacters = 6;
} // namespace

WrappingLabel::WrappingLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // Also what gives the label a size policy whose height follows its width.
    setWordWrap(true);
}

QString WrappingLabel::layoutText() const
{
    QString shown = text();
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return shown;
}

int WrappingLabel::layOut(QTextLayout &layout, int width) const
{
    // Only the horizontal part goes to the layout, which has no height to align in; paintEvent
    // applies the vertical part.
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // Keeps the shaped text after endLayout, so that paintEvent can draw it without shaping it
    // again.
    layout.setCacheEnabled(true);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A label narrower than its own margins gives a negative width: 10 pixels less 16 of space
        // is -6, laid out as 1.
        line.setLineWidth(qMax(1, width));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    // Rounded up, as 43.2 pixels of lines cut to 43 would clip the last row.
    return int(std::ceil(height));
}

int WrappingLabel::horizontalSpace() const
{
    const QMargins margins = contentsMargins();
    return margins.left() + margins.right() + 2 * margin();
}

int WrappingLabel::verticalSpace() const
{
    const QMargins margins = contentsMargins();
    return margins.top() + margins.bottom() + 2 * margin();
}

int WrappingLabel::heightForWidth(int width) const
{
    const QString shown = text();
    const int lineWidth = width - horizontalSpace();
    // The key is the width left for the text, so a changed padding measures again; vertical space
    // is added after the cache and needs no key.
    if (lineWidth != m_measuredWidth || shown != m_measuredText || font() != m_measuredFont) {
        QTextLayout layout(layoutText(), font());
        m_measuredHeight = shown.isEmpty() ? 0 : layOut(layout, lineWidth);
        m_measuredText = shown;
        m_measuredFont = font();
        m_measuredWidth = lineWidth;
    }
    return m_measuredHeight + verticalSpace();
}

QSize WrappingLabel::sizeHint() const
{
    // Applies the style sheet first; its font and padding enter the sums below.
    ensurePolished();
    const QFontMetrics metrics(font());
    int longest = 0;
    for (const QString &line : text().split(QLatin1Char('\n')))
        longest = qMax(longest, metrics.horizontalAdvance(line));
    const int width = qMin(longest, kLongestLineInCharacters * metrics.averageCharWidth()) + horizontalSpace();
    return QSize(width, heightForWidth(width));
}

QSize WrappingLabel::minimumSizeHint() const
{
    ensurePolished();
    const QFontMetrics metrics(font());
    const int width = kNarrowestInCharacters * metrics.averageCharWidth() + horizontalSpace();
    // A short text may be narrower than six characters, and the minimum must not exceed the hint.
    return QSize(qMin(width, sizeHint().width()), (text().isEmpty() ? 0 : metrics.height()) + verticalSpace());
}

void WrappingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The style sheet's box, as a label draws it.
    drawFrame(&painter);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    QTextLayout layout(layoutText(), font());
    const int height = layOut(layout, area.width());
    // Text higher than the area starts at its top, so the first lines stay visible and the clip
    // cuts the last.
    int top = area.top();
    if (alignment() & Qt::AlignVCenter)
        top += qMax(0, (area.height() - height) / 2);
    else if (alignment() & Qt::AlignBottom)
        top += qMax(0, area.height() - height);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.setClipRect(area);
    layout.draw(&painter, QPointF(area.left(), top));
}
