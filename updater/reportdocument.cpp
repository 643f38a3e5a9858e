#include "updater/reportdocument.h"

namespace {
// The characters after which a text view goes on in a new block.
bool endsLine(QChar ch)
{
    return ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QChar::ParagraphSeparator
        || ch == QChar(0xfdd0) || ch == QChar(0xfdd1);
}
} // namespace

void ReportDocument::clear()
{
    added.clear();
    lines = QStringList {QString()};
}

bool ReportDocument::isEmpty() const
{
    return lines.size() == 1 && lines.first().isEmpty();
}

void ReportDocument::append(const Paragraph &paragraph)
{
    // The first paragraph of an empty document takes its empty line; every later one starts
    // its own.
    if (!isEmpty())
        lines.append(QString());
    added.append(paragraph);
    const QString &text = paragraph.text;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (!endsLine(ch)) {
            lines.last().append(ch);
            continue;
        }
        // "\r\n" ends one line, not two.
        if (ch == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        lines.append(QString());
    }
}

QStringList ReportDocument::linesFrom(int from) const
{
    return lines.mid(from);
}
