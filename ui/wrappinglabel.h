#pragma once

#include <QLabel>
#include <QString>

class QTextLayout;

// A label of plain text that wraps between words and, where one word is longer than a line
// (a mod name without blanks, a game path, an address), inside the word: such a text never
// widens the window it stands in. Its height follows its width. Styled like any label (the
// sheet's font, colour, box and padding); the text is never read as markup.
class WrappingLabel : public QLabel
{
public:
    explicit WrappingLabel(QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // One line as long as the text (at most about 80 characters), as high as it then needs.
    QSize sizeHint() const override;
    // A few characters wide, one line high.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The text as QTextLayout breaks it: line feeds as line separators.
    QString layoutText() const;
    // Breaks the text into lines of `width` pixels; the height of all the lines.
    int layOut(QTextLayout &layout, int width) const;
    // The space around the text: the style's box and padding, and the label's margin.
    int horizontalSpace() const;
    int verticalSpace() const;

    // The last height measured, by text, font and line width: layouts ask for it often.
    mutable QString m_measuredText;
    mutable QFont m_measuredFont;
    mutable int m_measuredWidth = -1;
    mutable int m_measuredHeight = 0;
};
