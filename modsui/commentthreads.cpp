/*
 * Turns the JSON of a mod's discussion into flat rows that can be drawn one below another.
 * readPage() checks the body and hands over the array of threads with its counters; rows() takes
 * such an array and walks the nested replies with a stack of its own, noting each one's depth.
 * Nothing is kept between calls.
 */
#include "modsui/commentthreads.h"

#include "modsui/servicejson.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QPair>

using ServiceJson::wholeCount;

bool CommentThreads::readPage(const QByteArray &body, CommentPage *page)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return false;
    const QJsonObject object = document.object();
    const QJsonValue comments = object.value(QLatin1String("comments"));
    if (!comments.isArray())
        return false;
    page->comments = comments.toArray();
    page->pages = wholeCount(object.value(QLatin1String("pages")));
    page->totalThreads = wholeCount(object.value(QLatin1String("total_threads")));
    page->totalComments = wholeCount(object.value(QLatin1String("total_comments")));
    return true;
}

QVector<CommentRow> CommentThreads::rows(const QJsonArray &threads)
{
    QVector<CommentRow> shown;
    // Last pushed, first shown: siblings go on the stack from the last to the first.
    QVector<QPair<QJsonValue, int>> stack;
    for (int i = threads.size() - 1; i >= 0; --i)
        stack.append({threads.at(i), 0});
    while (!stack.isEmpty()) {
        const QPair<QJsonValue, int> top = stack.takeLast();
        // An element that is no object reads as an empty one, so it still gives a row, with blank
        // texts.
        const QJsonObject comment = top.first.toObject();
        CommentRow row;
        row.username = comment.value(QLatin1String("username")).toString();
        row.created = shortDateTime(comment.value(QLatin1String("created_at")).toString());
        row.body = comment.value(QLatin1String("body")).toString();
        row.edited = shortDateTime(comment.value(QLatin1String("updated_at")).toString());
        row.depth = top.second;
        shown.append(row);
        const QJsonArray replies = comment.value(QLatin1String("replies")).toArray();
        // For threads A (replies B, C) and D, taking A leaves D and pushes C, then B: the rows
        // come out A, B, C, D with depths 0, 1, 1, 0.
        for (int i = replies.size() - 1; i >= 0; --i)
            stack.append({replies.at(i), top.second + 1});
    }
    return shown;
}

QString CommentThreads::shortDateTime(const QString &stamp)
{
    // Sixteen characters reach as far as the minutes; an empty stamp stays empty.
    return stamp.left(16).replace(QLatin1Char('T'), QLatin1Char(' '));
}
