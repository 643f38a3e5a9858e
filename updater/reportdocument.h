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
    // What a paragraph is, for the colour a view gives it: the updater's own status lines and
    // the entries' texts, a heading or version line, an entry that needs a new game, one that
    // does not.
    enum class Look { Text, Title, NewGame, NoNewGame };

    struct Paragraph
    {
        QString text;
        Look look = Look::Text;
        bool bold = false;
        Qt::Alignment alignment = Qt::AlignLeft;

        bool operator==(const Paragraph &other) const
        {
            return text == other.text && look == other.look && bold == other.bold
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
