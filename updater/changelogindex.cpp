#include "updater/changelogindex.h"

#include "updater/updateservice.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>

namespace {
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
} // namespace

ChangeLogIndex::ChangeLogIndex(const QByteArray &document)
    : document(document)
{
}

ChangeLogIndex ChangeLogIndex::whole(const QByteArray &document)
{
    ChangeLogIndex index(document);
    while (!index.readMore(1 << 16)) { }
    return index;
}

GameVersion ChangeLogIndex::versionOf(const QJsonObject &entry)
{
    const QJsonObject version = entry.value(QLatin1String("version")).toObject();
    GameVersion result;
    result.major = version.value(QLatin1String("major")).toInt();
    result.minor = version.value(QLatin1String("minor")).toInt();
    result.path = version.value(QLatin1String("path")).toInt();
    result.fix = version.value(QLatin1String("fix")).toInt();
    return result;
}

QJsonObject ChangeLogIndex::entryObject(const Entry &entry) const
{
    const QByteArray member = '{' + document.mid(entry.memberStart, entry.memberLength) + '}';
    const QJsonObject object = QJsonDocument::fromJson(member).object();
    return object.isEmpty() ? QJsonObject() : object.begin().value().toObject();
}

void ChangeLogIndex::refuse()
{
    entries.clear();
    entries.squeeze();
    finished = true;
    refused = true;
}

bool ChangeLogIndex::readMore(int members)
{
    if (finished)
        return true;
    const char *data = document.constData();
    const int size = document.size();
    if (!started) {
        started = true;
        // What QJsonDocument skips before the document: a UTF-8 byte order mark, then blanks.
        if (size > 3 && document.startsWith("\xEF\xBB\xBF"))
            position = 3;
        while (position < size && isSpace(data[position]))
            ++position;
        // Anything but an object (an array, a scalar, nothing) is a log without entries.
        if (position >= size || data[position] != '{') {
            refuse();
            return true;
        }
        ++position;
        int next = position;
        while (next < size && isSpace(data[next]))
            ++next;
        if (next < size && data[next] == '}') {
            position = next + 1;
            finish();
            return true;
        }
    }

    for (int read = 0; read < members; ++read) {
        // Where the member ends: the first comma or closing brace outside every string and
        // every nested value. Brackets of either kind count alike; a member they leave
        // unbalanced is one QJsonDocument refuses below.
        const int start = position;
        int depth = 0;
        bool inString = false;
        int end = start;
        for (; end < size; ++end) {
            const char c = data[end];
            if (inString) {
                if (c == '\\')
                    ++end;
                else if (c == '"')
                    inString = false;
                continue;
            }
            if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth == 0)
                    break;
                --depth;
            } else if (c == ',' && depth == 0) {
                break;
            }
        }
        if (end >= size || data[end] == ']') {
            refuse();
            return true;
        }

        // The member exactly as the whole document would give it.
        wrapped.resize(0);
        wrapped.reserve(end - start + 2);
        wrapped.append('{').append(data + start, end - start).append('}');
        QJsonParseError error;
        const QJsonObject member = QJsonDocument::fromJson(wrapped, &error).object();
        if (error.error != QJsonParseError::NoError || member.size() != 1) {
            refuse();
            return true;
        }
        const auto only = member.constBegin();
        if (UpdateService::isVersionKey(only.key())) {
            const QJsonObject object = only.value().toObject();
            Entry entry;
            entry.keyValue = only.key().toInt(nullptr, 10);
            entry.keyLength = only.key().size();
            entry.ordinal = ordinal;
            entry.memberStart = start;
            entry.memberLength = end - start;
            entry.version = versionOf(object);
            entry.breakDown = object.value(QLatin1String("break_down")).toBool();
            entries.append(entry);
        }
        ++ordinal;
        position = end + 1;
        if (data[end] == '}') {
            finish();
            return true;
        }
    }
    return false;
}

void ChangeLogIndex::finish()
{
    // Only blanks may follow the object.
    const char *data = document.constData();
    while (position < document.size() && isSpace(data[position]))
        ++position;
    if (position < document.size()) {
        refuse();
        return;
    }
    finished = true;
    // Newest first; of keys of equal value the one with fewer leading zeros, which sorts
    // last by text; of one key given twice the last, which QJsonDocument keeps.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.keyValue != b.keyValue)
            return a.keyValue > b.keyValue;
        if (a.keyLength != b.keyLength)
            return a.keyLength < b.keyLength;
        return a.ordinal > b.ordinal;
    });
    const auto repeated = std::unique(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.keyValue == b.keyValue && a.keyLength == b.keyLength;
    });
    entries.erase(repeated, entries.end());
    entries.squeeze();
}
