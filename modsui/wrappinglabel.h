#pragma once

#include <QLabel>
#include <QSize>
#include <QString>

class QTextLayout;

// A label for text that comes from the mod service: names, authors, versions, comments. It
// wraps between words and, where one word is wider than the line, inside the word, so that
// no name, address or run of letters can make its window wider than the screen. Its text is
// always plain text.
//
// Made selectable, its text can be selected with the mouse (a double click takes a word),
// copied with the copy key or the context menu, and selected whole with the select-all key,
// as a selectable QLabel offers it.
class WrappingLabel : public QLabel
{
public:
    explicit WrappingLabel(QWidget *parent = nullptr);
    ~WrappingLabel() override;

    void setSelectable(bool selectable);
    bool isSelectable() const { return selectable; }
    // The texts of the context menu's two entries, in the language of the window; without
    // them there is no menu.
    void setMenuTexts(const QString &copy, const QString &selectAll);
    // The selected part of the text; empty when nothing is selected.
    QString selectedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // What the frame, the contents margins and the margin take around the text.
    QSize chrome() const;
    // The text laid out in lines of at most `width` pixels; returns the height it takes.
    qreal layOut(QTextLayout &layout, qreal width) const;
    // The text's own width and height for a line width, from the cache when it is the same.
    QSize textSizeFor(int width) const;
    // The text as QTextLayout breaks lines: its line breaks are line separators.
    QString layoutText() const;
    // The cursor position under a point of the widget.
    int positionAt(const QPoint &point) const;
    // Where the text starts inside the widget, as painted.
    QPointF textOrigin(int textHeight) const;
    void copySelection(bool toSelectionClipboard) const;
    void forgetLayout();

    bool selectable = false;
    QString copyText;
    QString selectAllText;
    bool dragging = false;
    int anchor = 0;
    int cursor = 0;

    // Sizes already worked out for the current text and font.
    mutable QString measuredText;
    mutable int measuredWidth = -1;
    mutable QSize measuredSize;
    mutable QSize hint;
    mutable QSize minimumHint;
};
