#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <Qt>

// What one of the updater's logs holds, without a view: its paragraphs in their look, and its
// lines the way a text view splits them into blocks. A view that shows the log appends the
// same paragraphs; the game update's report is read from here, not from the view.
class ReportDocument
{
public:
    struct Paragraph
    {
        QString text;
        // 0xAARRGGBB.
        quint32 colour = 0;
        bool bold = false;
        Qt::Alignment alignment = Qt::AlignLeft;

        bool operator==(const Paragraph &other) const
        {
            return text == other.text && colour == other.colour && bold == other.bold
                && alignment == other.alignment;
        }
    };

    void clear();
    void append(const Paragraph &paragraph);

    const QVector<Paragraph> &paragraphs() const { return added; }
    // No character at all: also after paragraphs whose texts were all empty, as in a view.
    bool isEmpty() const;
    // Paragraph and line separators in a text start a new line, so a paragraph may make
    // several; an empty document still has its one empty line.
    int lineCount() const { return lines.size(); }
    // The lines from `from` on.
    QStringList linesFrom(int from) const;

private:
    QVector<Paragraph> added;
    QStringList lines {QString()};
};
