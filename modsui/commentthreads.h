#pragma once

#include <QJsonArray>
#include <QString>
#include <QVector>

class QByteArray;

// One page of a mod's discussion as the mod service answers it.
struct CommentPage
{
    // The page's threads: top-level comments with their replies inside.
    QJsonArray comments;
    int pages = 0;
    int totalThreads = 0;
    int totalComments = 0;
};

// One comment as the card shows it, at its place in the discussion.
struct CommentRow
{
    QString username;
    QString created; // shortened for display
    QString body;
    QString edited; // shortened for display; empty when never edited
    int depth = 0; // 0 for a thread, one more for each level of replies
};

// How the mod card reads the service's comment pages. No widgets: these take the server's
// JSON, whatever it holds.
namespace CommentThreads {

// The page in `body`; false, and `page` untouched, unless it is a JSON object with a
// "comments" array. Missing or non-whole counters read as 0.
bool readPage(const QByteArray &body, CommentPage *page);
// Every comment of `threads` in reading order: each thread, then its replies, each reply
// followed by its own. A thread nested as deep as the JSON parser allows costs no stack.
QVector<CommentRow> rows(const QJsonArray &threads);
// "2024-05-01T12:34:56Z" as "2024-05-01 12:34".
QString shortDateTime(const QString &stamp);

} // namespace CommentThreads
