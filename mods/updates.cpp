// The updates feed: what changed on the mod service (mods and patches that appear or
// change, new comments) as news entries, the unread marks the player has not acknowledged,
// and updates.json, which keeps both across restarts.

#include "mods/mods.h"

#include "core/fileops.h"
#include "core/servicelimits.h"
#include "core/servicerequest.h"
#include "mods/storelayout.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>
#include <QUuid>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
constexpr int kNewsLimit = 100;
constexpr int kStateFormat = 1;

const QLatin1String kKind("kind");
const QLatin1String kComment("comment");
const QLatin1String kDateEdited("date_edited");
const QLatin1String kDateAdded("date_added");
const QLatin1String kCommentPrefix("comment:");

QString text(const QJsonObject &object, QLatin1String key)
{
    return object.value(key).toString();
}

// What makes news about an entry; names, descriptions, sizes, hashes and counters do not.
QJsonObject notificationContent(const QJsonObject &entry)
{
    return QJsonObject {
        {QLatin1String("version"), text(entry, QLatin1String("version"))},
        {QLatin1String("game_version"), text(entry, QLatin1String("game_version"))},
        {kDateEdited, text(entry, kDateEdited)},
        {QLatin1String("requires_new_game"), entry.value(QLatin1String("requires_new_game")).toBool()},
    };
}

bool differ(const QJsonValue &first, const QJsonValue &second)
{
    return notificationContent(first.toObject()) != notificationContent(second.toObject());
}

// An integral JSON number within [minimum, maximum]; fallback for anything else.
qint64 integralValue(const QJsonValue &value, qint64 minimum, qint64 maximum, qint64 fallback)
{
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    if (!(number >= double(minimum) && number <= double(maximum)) || number != std::floor(number))
        return fallback;
    return qint64(number);
}

QSet<QString> textsOf(const QJsonValue &value)
{
    QSet<QString> texts;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &item : array) {
        if (item.isString())
            texts.insert(item.toString());
    }
    return texts;
}

// Sorted, so that an unchanged state writes an unchanged file.
QJsonArray arrayOf(const QSet<QString> &texts)
{
    QStringList sorted = texts.values();
    sorted.sort();
    return QJsonArray::fromStringList(sorted);
}

bool isComment(const QJsonObject &newsEntry)
{
    return text(newsEntry, kKind) == kComment;
}
} // namespace

void Mods::refreshUpdates()
{
    if (shuttingDown || updatesReply)
        return;
    // Without a feed a 304 would leave nothing to show, so only a state with news revalidates.
    const bool revalidate = updatesLoaded && !m_news.isEmpty();
    sendRequest(documentRequest(endpoint(QStringLiteral("/mods/api/updates")), ServiceLimits::kUpdates,
                                revalidate ? updatesEtag : QByteArray(),
                                QNetworkRequest::ManualRedirectPolicy),
                &updatesReply, [this](const ServiceReply &reply) { onUpdatesReply(reply); });
}

void Mods::onUpdatesReply(const ServiceReply &reply)
{
    QJsonObject answer;
    if (!shuttingDown && readAnswer(reply, &answer))
        acceptUpdates(answer, reply.header("ETag"));
}

bool Mods::acceptUpdates(const QJsonObject &answer, const QByteArray &etag)
{
    // An answer without its map of mods is ignored whole: nothing changes, nothing is saved.
    if (!answer.value(QLatin1String("mods")).isObject())
        return false;
    // A patch entry replaces a mod entry of the same slug.
    QJsonObject answerMods = answer.value(QLatin1String("mods")).toObject();
    const QJsonObject answerPatches = answer.value(QLatin1String("compatibility_patches")).toObject();
    for (auto it = answerPatches.begin(); it != answerPatches.end(); ++it)
        answerMods.insert(it.key(), it.value());

    // Seeding depends on the feed as it was before this answer, not as the walk fills it.
    const bool feedWasEmpty = m_news.isEmpty();
    QJsonObject previous;
    if (updatesLoaded)
        previous = updatesMods;
    else if (hasCachedCatalog)
        previous = cachedCatalog;

    updateUnreadSets(answerMods);
    walkNews(answerMods, previous, feedWasEmpty);
    updatesMods = answerMods;
    const QJsonValue comments = answer.value(QLatin1String("comments"));
    if (comments.isArray())
        processComments(comments.toArray(), answerMods);

    updatesLoaded = true;
    cachedCatalog = QJsonObject();
    hasCachedCatalog = false;
    updatesEtag = etag;
    // A failed save keeps the state in memory; the next save writes it whole.
    saveUpdatesState();
    emit updatesChanged();
    return true;
}

void Mods::updateUnreadSets(const QJsonObject &answerMods)
{
    if (updatesLoaded) {
        for (auto it = answerMods.begin(); it != answerMods.end(); ++it) {
            const QString &slug = it.key();
            if (!updatesMods.contains(slug)) {
                newSlugs.insert(slug);
                updatedSlugs.remove(slug);
            } else if (!newSlugs.contains(slug) && differ(updatesMods.value(slug), it.value())) {
                updatedSlugs.insert(slug);
            }
        }
        for (auto it = updatesMods.begin(); it != updatesMods.end(); ++it) {
            if (!answerMods.contains(it.key())) {
                newSlugs.remove(it.key());
                updatedSlugs.remove(it.key());
            }
        }
    } else if (hasCachedCatalog) {
        for (auto it = answerMods.begin(); it != answerMods.end(); ++it) {
            if (!cachedCatalog.contains(it.key()))
                newSlugs.insert(it.key());
            else if (differ(cachedCatalog.value(it.key()), it.value()))
                updatedSlugs.insert(it.key());
        }
    }
    // With neither, the first answer on a fresh storage root marks nothing unread.
}

void Mods::walkNews(const QJsonObject &answerMods, const QJsonObject &previous, bool feedWasEmpty)
{
    // Oldest edit first, so that the cap of the feed drops the oldest news of one answer.
    QVector<QPair<QString, QString>> order;
    order.reserve(answerMods.size());
    for (auto it = answerMods.begin(); it != answerMods.end(); ++it)
        order.append({text(it.value().toObject(), kDateEdited), it.key()});
    std::stable_sort(
        order.begin(), order.end(),
        [](const QPair<QString, QString> &a, const QPair<QString, QString> &b) { return a.first < b.first; });

    for (const QPair<QString, QString> &item : qAsConst(order)) {
        const QString &slug = item.second;
        const QJsonObject entry = answerMods.value(slug).toObject();
        const QJsonObject before = previous.value(slug).toObject();
        const bool known = previous.contains(slug);
        const bool changed = differ(entry, before);
        if (!feedWasEmpty) {
            if (!known || changed)
                addNews(slug, entry, before, !known);
        } else if (previous.isEmpty() || !changed) {
            // Seeding without a difference to go by: a mod never edited since it was added
            // is new, any other one updated.
            const QString edited = text(entry, kDateEdited);
            addNews(slug, entry, before,
                    edited.isEmpty() || edited.left(19) == text(entry, kDateAdded).left(19));
        } else {
            addNews(slug, entry, before, !known);
        }
    }
}

void Mods::addNews(const QString &slug, const QJsonObject &entry, const QJsonObject &previous, bool isNew)
{
    const QJsonObject revision = notificationContent(entry);
    // The newest news of this slug already tells this revision: a mod that left the answer
    // and came back unchanged makes no second entry.
    for (int i = m_news.size() - 1; i >= 0; --i) {
        const QJsonObject item = m_news.at(i).toObject();
        if (text(item, QLatin1String("slug")) != slug || isComment(item))
            continue;
        if (item.value(QLatin1String("revision")).toObject() == revision)
            return;
        break;
    }
    QString date = isNew ? text(entry, kDateAdded) : text(entry, kDateEdited);
    if (date.isEmpty())
        date = text(entry, kDateAdded);
    m_news.append(QJsonObject {
        {QLatin1String("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
        {QLatin1String("slug"), slug},
        {kKind, isNew ? QStringLiteral("new") : QStringLiteral("updated")},
        {QLatin1String("mod"), entry},
        {QLatin1String("previous"), notificationContent(previous)},
        {QLatin1String("revision"), revision},
        {QLatin1String("date"), date},
    });
    trimNews();
}

void Mods::processComments(const QJsonArray &comments, const QJsonObject &answerMods)
{
    QSet<QString> seen;
    const int earlierMaximum = lastCommentId;
    // The first array only fills the feed: comments written before the launcher ever looked
    // are not news to the player.
    const bool markUnread = commentsReady;
    for (int i = comments.size() - 1; i >= 0; --i) {
        const QJsonObject comment = comments.at(i).toObject();
        const QString slug = text(comment, QLatin1String("slug"));
        const int id = int(integralValue(comment.value(QLatin1String("id")), 1, INT_MAX, 0));
        if (id < 1 || !answerMods.contains(slug))
            continue;
        const QString idText = kCommentPrefix + QString::number(id);
        // One entry per comment, also when the service lists it twice.
        if (seen.contains(idText))
            continue;
        seen.insert(idText);

        if (!commentIds.contains(idText)) {
            QJsonObject item {
                {QLatin1String("id"), idText},
                {QLatin1String("slug"), slug},
                {kKind, kComment},
                {QLatin1String("mod"), answerMods.value(slug).toObject()},
                {kComment, comment},
            };
            if (comment.contains(QLatin1String("created_at")))
                item.insert(QLatin1String("date"), comment.value(QLatin1String("created_at")));
            m_news.append(item);
            if (markUnread && id > earlierMaximum)
                unreadComments.insert(idText);
        } else {
            // An edited comment: its entry shows the newest text and keeps its read state.
            for (int j = 0; j < m_news.size(); ++j) {
                QJsonObject item = m_news.at(j).toObject();
                if (text(item, QLatin1String("id")) == idText) {
                    item.insert(kComment, comment);
                    m_news.replace(j, item);
                    break;
                }
            }
        }
        lastCommentId = qMax(lastCommentId, id);
    }

    // Comments deleted on the service, or whose mod left the answer, leave the feed.
    for (int i = m_news.size() - 1; i >= 0; --i) {
        const QJsonObject item = m_news.at(i).toObject();
        if (isComment(item) && !seen.contains(text(item, QLatin1String("id"))))
            m_news.removeAt(i);
    }
    trimNews();
    unreadComments.intersect(seen);
    commentIds = seen;
    commentsReady = true;
}

void Mods::trimNews()
{
    while (m_news.size() > kNewsLimit)
        m_news.removeFirst();
}

bool Mods::newsEntryUnread(const QJsonObject &entry) const
{
    if (isComment(entry))
        return unreadComments.contains(text(entry, QLatin1String("id")));
    const QString slug = text(entry, QLatin1String("slug"));
    if (!newSlugs.contains(slug) && !updatedSlugs.contains(slug))
        return false;
    // Only the newest news of a slug carries its unread mark; older ones count as read.
    for (int i = m_news.size() - 1; i >= 0; --i) {
        const QJsonObject item = m_news.at(i).toObject();
        if (!isComment(item) && text(item, QLatin1String("slug")) == slug)
            return item == entry;
    }
    return false;
}

bool Mods::markUpdatesSeen()
{
    if (updatesLoaded) {
        const QSet<QString> savedNew = newSlugs;
        const QSet<QString> savedUpdated = updatedSlugs;
        const QSet<QString> savedComments = unreadComments;
        newSlugs.clear();
        updatedSlugs.clear();
        unreadComments.clear();
        if (!saveUpdatesState()) {
            // Marks acknowledged only in memory would come back after a restart.
            newSlugs = savedNew;
            updatedSlugs = savedUpdated;
            unreadComments = savedComments;
            return false;
        }
    }
    emit updatesChanged();
    return true;
}

void Mods::loadUpdatesState()
{
    QJsonObject state;
    if (!readObjectFile(StoreLayout::kUpdatesFile, ServiceLimits::kUpdates, &state))
        return;
    // A state of another catalog URL describes another service: start afresh.
    if (integralValue(state.value(QLatin1String("format")), kStateFormat, kStateFormat, 0) != kStateFormat
        || state.value(QLatin1String("source")).toString() != QString::fromLatin1(encodedCatalogUrl())
        || !state.value(QLatin1String("mods")).isObject())
        return;

    updatesMods = state.value(QLatin1String("mods")).toObject();
    m_news = state.value(QLatin1String("news")).toArray();
    trimNews();
    commentsReady = state.value(QLatin1String("comments_ready")).toBool();
    commentIds = textsOf(state.value(QLatin1String("comment_ids")));
    lastCommentId = int(integralValue(state.value(QLatin1String("last_comment_id")), INT_MIN, INT_MAX, 0));
    // Never below a comment already met, or an old comment could show as unread again.
    for (const QString &id : qAsConst(commentIds))
        lastCommentId = qMax(lastCommentId, id.mid(kCommentPrefix.size()).toInt());
    unreadComments = textsOf(state.value(QLatin1String("unread_comments")));
    updatesEtag = state.value(QLatin1String("etag")).toString().toLatin1();
    const QSet<QString> storedNew = textsOf(state.value(QLatin1String("new")));
    for (const QString &slug : storedNew) {
        if (updatesMods.contains(slug))
            newSlugs.insert(slug);
    }
    const QSet<QString> storedUpdated = textsOf(state.value(QLatin1String("updated")));
    for (const QString &slug : storedUpdated) {
        if (updatesMods.contains(slug) && !newSlugs.contains(slug))
            updatedSlugs.insert(slug);
    }
    updatesLoaded = true;
}

bool Mods::saveUpdatesState() const
{
    const QJsonObject state {
        {QLatin1String("format"), kStateFormat},
        {QLatin1String("source"), QString::fromLatin1(encodedCatalogUrl())},
        {QLatin1String("etag"), QString::fromLatin1(updatesEtag)},
        {QLatin1String("mods"), updatesMods},
        {QLatin1String("news"), m_news},
        {QLatin1String("comments_ready"), commentsReady},
        {QLatin1String("last_comment_id"), lastCommentId},
        {QLatin1String("comment_ids"), arrayOf(commentIds)},
        {QLatin1String("unread_comments"), arrayOf(unreadComments)},
        {QLatin1String("new"), arrayOf(newSlugs)},
        {QLatin1String("updated"), arrayOf(updatedSlugs)},
    };
    return FileOps::writeBytes(statePath(StoreLayout::kUpdatesFile),
                               QJsonDocument(state).toJson(QJsonDocument::Indented));
}
