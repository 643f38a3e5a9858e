#include "mods/linemerge.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------
// Lines and line keys

// Boundaries of the lines of a text: line i is [starts[i], starts[i + 1]). An empty text
// has the one entry 0 and so no lines.
std::vector<int> lineStarts(const QByteArray &text)
{
    std::vector<int> starts;
    starts.reserve(size_t(text.size() / 32 + 2));
    starts.push_back(0);
    const char *data = text.constData();
    const int size = text.size();
    int position = 0;
    while (position < size) {
        const void *lineFeed = std::memchr(data + position, '\n', size_t(size - position));
        position = lineFeed ? int(static_cast<const char *>(lineFeed) - data) + 1 : size;
        starts.push_back(position);
    }
    return starts;
}

int lineCount(const std::vector<int> &starts)
{
    return int(starts.size()) - 1;
}

// A line as comparison sees it: the bytes before its line end, with a CR before the LF left
// out, and whether there was an LF at all ("abc" at the end of a text is not "abc\n").
struct KeyView
{
    const char *data;
    int length;
    bool lineFeed;
};

KeyView keyOf(const char *line, int length)
{
    if (length > 0 && line[length - 1] == '\n') {
        int body = length - 1;
        if (body > 0 && line[body - 1] == '\r')
            --body;
        return {line, body, true};
    }
    return {line, length, false};
}

quint64 hashOf(const KeyView &key)
{
    quint64 hash = 0x9e3779b97f4a7c15ull ^ (quint64(key.length) << 1) ^ quint64(key.lineFeed);
    const char *data = key.data;
    int left = key.length;
    for (; left >= 8; data += 8, left -= 8) {
        quint64 word;
        std::memcpy(&word, data, 8);
        hash = (hash ^ word) * 0xff51afd7ed558ccdull;
        hash ^= hash >> 29;
    }
    if (left > 0) {
        quint64 word = 0;
        std::memcpy(&word, data, size_t(left));
        hash = (hash ^ word) * 0xc4ceb9fe1a85ec53ull;
        hash ^= hash >> 29;
    }
    hash *= 0xff51afd7ed558ccdull;
    return hash ^ (hash >> 32);
}

// Gives every distinct line key one small number, so that the diff compares integers. The
// texts whose lines were interned must outlive the table.
class KeyTable
{
public:
    int intern(const char *line, int length)
    {
        const KeyView key = keyOf(line, length);
        const quint64 hash = hashOf(key);
        if ((m_keys.size() + 1) * 2 > m_slots.size())
            grow();
        for (size_t index = size_t(hash) & m_mask;; index = (index + 1) & m_mask) {
            Slot &slot = m_slots[index];
            if (slot.id < 0) {
                slot = {hash, int(m_keys.size())};
                m_keys.push_back(key);
                return slot.id;
            }
            if (slot.hash == hash && sameKey(m_keys[size_t(slot.id)], key))
                return slot.id;
        }
    }

    std::vector<int> keysOf(const char *data, const std::vector<int> &starts)
    {
        std::vector<int> keys(size_t(lineCount(starts)));
        for (size_t i = 0; i < keys.size(); ++i)
            keys[i] = intern(data + starts[i], starts[i + 1] - starts[i]);
        return keys;
    }

private:
    struct Slot
    {
        quint64 hash;
        int id;
    };

    static bool sameKey(const KeyView &a, const KeyView &b)
    {
        return a.length == b.length && a.lineFeed == b.lineFeed
            && std::memcmp(a.data, b.data, size_t(a.length)) == 0;
    }

    void grow()
    {
        const size_t capacity = std::max<size_t>(1024, m_slots.size() * 2);
        std::vector<Slot> grown(capacity, Slot {0, -1});
        const size_t mask = capacity - 1;
        for (const Slot &slot : m_slots) {
            if (slot.id < 0)
                continue;
            size_t index = size_t(slot.hash) & mask;
            while (grown[index].id >= 0)
                index = (index + 1) & mask;
            grown[index] = slot;
        }
        m_slots.swap(grown);
        m_mask = mask;
    }

    std::vector<Slot> m_slots;
    std::vector<KeyView> m_keys;
    size_t m_mask = 0;
};

// ---------------------------------------------------------------------------------------
// Line diff

// A maximal stretch of changed lines: base lines [baseBegin, baseEnd) become version lines
// [versionBegin, versionEnd). Indices are into the whole texts.
struct Run
{
    int baseBegin;
    int baseEnd;
    int versionBegin;
    int versionEnd;
};

enum Step : char { Keep, Delete, Insert };

// Greedy forward search for a shortest edit script (E. Myers) between a[0, n) and b[0, m),
// bounded in distance and in work. The steps come out in text order.
bool shortestEditScript(const int *a, int n, const int *b, int m, std::vector<Step> *steps)
{
    const int maxDistance = n + m <= MergeLimits::distance - 1 ? n + m : MergeLimits::distance;
    // Step d sets only the diagonals -d, -d + 2, ..., d, and reads only those that step d - 1
    // set. So the furthest points of every step are kept one after the other, those of step
    // d (d + 1 of them) at trace[d * (d + 1) / 2 ...], diagonal k at index (k + d) / 2: the
    // search reads the step before from there, and the back-trace reads all of them.
    std::vector<int> trace;
    qint64 work = 0;
    int distance = -1;
    for (int d = 0; d <= maxDistance && distance < 0; ++d) {
        const size_t start = size_t(d) * size_t(d + 1) / 2;
        trace.resize(start + size_t(d) + 1);
        int *current = trace.data() + start;
        const int *previous = current - d;
        for (int j = 0; j <= d; ++j) {
            const int k = 2 * j - d;
            int x = 0;
            if (d > 0)
                x = (j == 0 || (j != d && previous[j - 1] < previous[j])) ? previous[j] : previous[j - 1] + 1;
            int y = x - k;
            const int snakeStart = x;
            while (x < n && y < m && a[x] == b[y]) {
                ++x;
                ++y;
            }
            // One for the diagonal, one for each line followed along it.
            work += 1 + (x - snakeStart);
            if (work > MergeLimits::work)
                return false;
            current[j] = x;
            if (x >= n && y >= m) {
                distance = d;
                break;
            }
        }
    }
    if (distance < 0)
        return false;

    steps->clear();
    steps->reserve(size_t(n + m));
    int x = n;
    int y = m;
    for (int d = distance; d >= 1; --d) {
        const int *copy = trace.data() + size_t(d - 1) * size_t(d) / 2;
        auto before = [&](int diagonal) { return copy[(diagonal + d - 1) / 2]; };
        const int k = x - y;
        const int previous = (k == -d || (k != d && before(k - 1) < before(k + 1))) ? k + 1 : k - 1;
        const int previousX = before(previous);
        const int previousY = previousX - previous;
        while (x > previousX && y > previousY) {
            steps->push_back(Keep);
            --x;
            --y;
        }
        if (x == previousX) {
            steps->push_back(Insert);
            --y;
        } else {
            steps->push_back(Delete);
            --x;
        }
    }
    while (x > 0 && y > 0) {
        steps->push_back(Keep);
        --x;
        --y;
    }
    std::reverse(steps->begin(), steps->end());
    return true;
}

// Moves every pure deletion and pure insertion down while the line it would give up equals
// the line it would take on, stopping one unchanged line short of the next run. Without
// this, two versions that make the same change inside a stretch of equal lines can get it
// at different places, and the merge would then apply it twice or lose a line. Runs are
// moved from the last one up, so that each one has the room its successor left.
void slideRuns(const std::vector<int> &baseKeys, const std::vector<int> &versionKeys, std::vector<Run> *runs)
{
    // How far the changed lines [begin, end) of one text can move down: each step gives up
    // the first line and takes on the unchanged line after the last, which must be equal.
    auto room = [](const std::vector<int> &keys, int begin, int end, int limit) {
        int shift = 0;
        while (end + shift < limit && keys[size_t(begin + shift)] == keys[size_t(end + shift)])
            ++shift;
        return shift;
    };
    for (int i = int(runs->size()) - 1; i >= 0; --i) {
        Run &run = (*runs)[size_t(i)];
        const bool last = i + 1 == int(runs->size());
        int shift = 0;
        if (run.versionBegin == run.versionEnd) {
            const int limit = last ? int(baseKeys.size()) : (*runs)[size_t(i) + 1].baseBegin - 1;
            shift = room(baseKeys, run.baseBegin, run.baseEnd, limit);
        } else if (run.baseBegin == run.baseEnd) {
            const int limit = last ? int(versionKeys.size()) : (*runs)[size_t(i) + 1].versionBegin - 1;
            shift = room(versionKeys, run.versionBegin, run.versionEnd, limit);
        }
        run.baseBegin += shift;
        run.baseEnd += shift;
        run.versionBegin += shift;
        run.versionEnd += shift;
    }
}

// The runs of changed lines that turn the base keys into the version keys; false when the
// bounded search gives up.
bool diffKeys(const std::vector<int> &baseKeys, const std::vector<int> &versionKeys, std::vector<Run> *runs)
{
    const int n = int(baseKeys.size());
    const int m = int(versionKeys.size());
    int prefix = 0;
    while (prefix < n && prefix < m && baseKeys[size_t(prefix)] == versionKeys[size_t(prefix)])
        ++prefix;
    int suffix = 0;
    while (prefix + suffix < n && prefix + suffix < m
           && baseKeys[size_t(n - 1 - suffix)] == versionKeys[size_t(m - 1 - suffix)])
        ++suffix;

    std::vector<Step> steps;
    if (!shortestEditScript(baseKeys.data() + prefix, n - prefix - suffix, versionKeys.data() + prefix,
                            m - prefix - suffix, &steps))
        return false;

    runs->clear();
    int baseIndex = prefix;
    int versionIndex = prefix;
    bool open = false;
    for (const Step step : steps) {
        if (step == Keep) {
            open = false;
            ++baseIndex;
            ++versionIndex;
            continue;
        }
        if (!open) {
            runs->push_back({baseIndex, baseIndex, versionIndex, versionIndex});
            open = true;
        }
        if (step == Delete)
            runs->back().baseEnd = ++baseIndex;
        else
            runs->back().versionEnd = ++versionIndex;
    }
    slideRuns(baseKeys, versionKeys, runs);
    return true;
}

LineEdit editOf(const Run &run, const char *versionData, const std::vector<int> &versionStarts)
{
    LineEdit edit;
    edit.first = run.baseBegin;
    edit.end = run.baseEnd;
    edit.lines.reserve(run.versionEnd - run.versionBegin);
    for (int j = run.versionBegin; j < run.versionEnd; ++j)
        edit.lines.append(QByteArray(versionData + versionStarts[size_t(j)],
                                     versionStarts[size_t(j) + 1] - versionStarts[size_t(j)]));
    return edit;
}

// ---------------------------------------------------------------------------------------
// Merge

enum class Clash { None, Same, Conflict };

// How an edit of the version being merged meets one accepted edit.
Clash clashOf(const LineEdit &edit, const LineEdit &accepted)
{
    if (edit.isInsertion() && accepted.isInsertion()) {
        if (edit.first != accepted.first)
            return Clash::None;
        return edit.lines == accepted.lines ? Clash::Same : Clash::Conflict;
    }
    // An insertion clashes with a replacement that it lies in or at either end of.
    if (edit.isInsertion())
        return accepted.first <= edit.first && edit.first <= accepted.end ? Clash::Conflict : Clash::None;
    if (accepted.isInsertion())
        return edit.first <= accepted.first && accepted.first <= edit.end ? Clash::Conflict : Clash::None;
    if (edit == accepted)
        return Clash::Same;
    // Replacements that only touch (one ends where the other begins) do not clash.
    return edit.first < accepted.end && accepted.first < edit.end ? Clash::Conflict : Clash::None;
}

// The accepted edits by their first base line. No two of them share a first line (they
// would have clashed or been the same), replacements never overlap and an insertion never
// lies in or at the end of a replacement; so the only accepted edits an edit can meet are
// the one just before its first line and those starting within its range.
class AcceptedEdits
{
public:
    // False on a conflict; a clash-free edit is added, an edit already there is dropped.
    bool add(LineEdit edit)
    {
        auto it = m_edits.lower_bound(edit.first);
        if (it != m_edits.begin()) {
            const Clash clash = clashOf(edit, std::prev(it)->second);
            if (clash != Clash::None)
                return clash == Clash::Same;
        }
        for (; it != m_edits.end() && it->first <= edit.end; ++it) {
            const Clash clash = clashOf(edit, it->second);
            if (clash != Clash::None)
                return clash == Clash::Same;
        }
        const int first = edit.first;
        m_edits.emplace(first, std::move(edit));
        return true;
    }

    // The base with every accepted edit applied, in base order.
    QByteArray apply(const QByteArray &base, const std::vector<int> &baseStarts) const
    {
        qint64 size = base.size();
        for (const auto &entry : m_edits) {
            size -= baseStarts[size_t(entry.second.end)] - baseStarts[size_t(entry.second.first)];
            for (const QByteArray &line : entry.second.lines)
                size += line.size();
        }
        QByteArray merged;
        merged.reserve(int(std::min<qint64>(size, std::numeric_limits<int>::max() / 2)));
        int cursor = 0;
        for (const auto &entry : m_edits) {
            const LineEdit &edit = entry.second;
            merged.append(base.constData() + baseStarts[size_t(cursor)],
                          baseStarts[size_t(edit.first)] - baseStarts[size_t(cursor)]);
            for (const QByteArray &line : edit.lines)
                merged.append(line);
            cursor = edit.end;
        }
        merged.append(base.constData() + baseStarts[size_t(cursor)],
                      base.size() - baseStarts[size_t(cursor)]);
        return merged;
    }

private:
    std::map<int, LineEdit> m_edits;
};

bool mergeable(const QByteArray &text)
{
    return text.size() <= MergeLimits::textBytes && !std::memchr(text.constData(), 0, size_t(text.size()));
}

bool isCodeSource(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("c") || suffix == QLatin1String("h") || suffix == QLatin1String("cpp");
}

using SymbolMap = QHash<QString, QByteArray>;

// Adds to `changed` every definition that the version adds, removes or alters against the
// base; false, naming the definition, when an earlier version already changed it. Versions
// are never compared with each other: the same change made by two versions still conflicts.
bool noteChangedSymbols(const SymbolMap &base, const SymbolMap &version, QSet<QString> *changed,
                        QString *conflictSymbol)
{
    QStringList keys = base.keys();
    for (auto it = version.cbegin(); it != version.cend(); ++it) {
        if (!base.contains(it.key()))
            keys.append(it.key());
    }
    // Sorted, so that of several conflicting definitions the same one is always named.
    std::sort(keys.begin(), keys.end());
    for (const QString &key : qAsConst(keys)) {
        if (base.value(key) == version.value(key))
            continue;
        if (changed->contains(key)) {
            if (conflictSymbol)
                *conflictSymbol = key.mid(key.indexOf(QLatin1Char(':')) + 1);
            return false;
        }
        changed->insert(key);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Code symbols

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

const QRegularExpression &defineExpression()
{
    static const QRegularExpression expression(
        QStringLiteral("^\\s*#\\s*define\\s+([A-Za-z_][A-Za-z0-9_]*)"));
    return expression;
}

const QRegularExpression &functionHeadExpression()
{
    static const QRegularExpression expression(
        QStringLiteral("\\b([A-Za-z_][A-Za-z0-9_]*)\\s*\\([^;{}]*\\)\\s*$"));
    return expression;
}

const QRegularExpression &declarationExpression()
{
    static const QRegularExpression expression(QStringLiteral(
        "\\b(?:const\\s+)?(?:int|float|bool|string|object|ref|aref|char|double|long|short|uint)\\s+[\\*&\\s]*"
        "([A-Za-z_][A-Za-z0-9_]*)"));
    return expression;
}

// Appends the trimmed raw text of [begin, end) and one NUL to the key's value.
void recordSymbol(SymbolMap *symbols, const QString &key, const QByteArray &raw, int begin, int end)
{
    while (begin < end && isBlank(raw.at(begin)))
        ++begin;
    while (end > begin && isBlank(raw.at(end - 1)))
        --end;
    QByteArray &value = (*symbols)[key];
    value.append(raw.constData() + begin, end - begin);
    value.append('\0');
}

// Overwrites comments and string and character literals with spaces, line feeds excepted,
// so that nothing inside them is read as code. False when a block comment or a literal is
// still open at the end.
bool blankCommentsAndLiterals(const QByteArray &raw, QByteArray *blanked)
{
    enum State { Code, LineComment, BlockComment, Literal };
    State state = Code;
    char quote = 0;
    bool escaped = false;
    const int size = raw.size();
    const char *in = raw.constData();
    char *out = blanked->data();
    for (int i = 0; i < size; ++i) {
        const char c = in[i];
        switch (state) {
        case Code:
            if (c == '/' && i + 1 < size && (in[i + 1] == '/' || in[i + 1] == '*')) {
                state = in[i + 1] == '/' ? LineComment : BlockComment;
                out[i] = out[i + 1] = ' ';
                ++i;
            } else if (c == '"' || c == '\'') {
                state = Literal;
                quote = c;
                escaped = false;
                out[i] = ' ';
            }
            break;
        case LineComment:
            if (c == '\n')
                state = Code;
            else
                out[i] = ' ';
            break;
        case BlockComment:
            if (c == '\n')
                break;
            out[i] = ' ';
            if (c == '*' && i + 1 < size && in[i + 1] == '/') {
                out[i + 1] = ' ';
                ++i;
                state = Code;
            }
            break;
        case Literal:
            // A literal runs on over line feeds until its closing quote.
            if (c != '\n')
                out[i] = ' ';
            if (c == quote && !escaped)
                state = Code;
            else
                escaped = c == '\\' && !escaped;
            break;
        }
    }
    return state == Code || state == LineComment;
}

// Records every #define and blanks every preprocessor directive, continuation lines
// included, so that no directive takes part in the brace scan.
void takeDirectives(const QByteArray &raw, QByteArray *blanked, SymbolMap *symbols)
{
    const int size = blanked->size();
    char *text = blanked->data();
    auto lineEnd = [&](int from) {
        const void *lineFeed = std::memchr(text + from, '\n', size_t(size - from));
        return lineFeed ? int(static_cast<const char *>(lineFeed) - text) : size;
    };
    auto trimmedEnd = [&](int begin, int end) {
        while (end > begin && isBlank(text[end - 1]))
            --end;
        return end;
    };
    int line = 0;
    while (line < size) {
        const int firstLineEnd = lineEnd(line);
        int first = line;
        while (first < firstLineEnd && isBlank(text[first]))
            ++first;
        if (first == firstLineEnd || text[first] != '#') {
            line = firstLineEnd + 1;
            continue;
        }
        int end = firstLineEnd;
        for (;;) {
            const int contentEnd = trimmedEnd(line, end);
            if (end >= size || contentEnd == line || text[contentEnd - 1] != '\\')
                break;
            end = lineEnd(end + 1);
        }
        const QString firstLine = QString::fromLatin1(text + first, trimmedEnd(first, firstLineEnd) - first);
        const QRegularExpressionMatch define = defineExpression().match(firstLine);
        if (define.hasMatch())
            recordSymbol(symbols, QStringLiteral("constant:") + define.captured(1), raw, line, end);
        for (int i = line; i < end; ++i) {
            if (text[i] != '\n')
                text[i] = ' ';
        }
        line = end + 1;
    }
}

} // namespace

QVector<QByteArray> splitRawLines(const QByteArray &text)
{
    const std::vector<int> starts = lineStarts(text);
    QVector<QByteArray> lines;
    lines.reserve(lineCount(starts));
    for (size_t i = 0; i + 1 < starts.size(); ++i)
        lines.append(text.mid(starts[i], starts[i + 1] - starts[i]));
    return lines;
}

bool diffRawLines(const QVector<QByteArray> &baseLines, const QVector<QByteArray> &versionLines,
                  QVector<LineEdit> *edits)
{
    KeyTable table;
    std::vector<int> baseKeys;
    baseKeys.reserve(size_t(baseLines.size()));
    for (const QByteArray &line : baseLines)
        baseKeys.push_back(table.intern(line.constData(), line.size()));
    std::vector<int> versionKeys;
    versionKeys.reserve(size_t(versionLines.size()));
    for (const QByteArray &line : versionLines)
        versionKeys.push_back(table.intern(line.constData(), line.size()));

    std::vector<Run> runs;
    if (!diffKeys(baseKeys, versionKeys, &runs))
        return false;
    edits->clear();
    for (const Run &run : runs)
        edits->append({run.baseBegin, run.baseEnd,
                       versionLines.mid(run.versionBegin, run.versionEnd - run.versionBegin)});
    return true;
}

bool mergeRawText(const QByteArray &base, const QList<QByteArray> &versions, QByteArray *merged,
                  const QString &path, QString *conflictSymbol)
{
    if (!mergeable(base))
        return false;
    const bool symbolTest = isCodeSource(path);
    SymbolMap baseSymbols;
    if (symbolTest && !codeSymbols(base, &baseSymbols))
        return false;

    KeyTable table;
    const std::vector<int> baseStarts = lineStarts(base);
    const std::vector<int> baseKeys = table.keysOf(base.constData(), baseStarts);
    AcceptedEdits accepted;
    QSet<QString> changedSymbols;

    for (int v = 0; v < versions.size(); ++v) {
        const QByteArray &version = versions.at(v);
        if (std::any_of(versions.cbegin(), versions.cbegin() + v,
                        [&](const QByteArray &earlier) { return earlier == version; }))
            continue;
        if (!mergeable(version))
            return false;
        if (symbolTest) {
            SymbolMap versionSymbols;
            if (!codeSymbols(version, &versionSymbols)
                || !noteChangedSymbols(baseSymbols, versionSymbols, &changedSymbols, conflictSymbol))
                return false;
        }
        const std::vector<int> versionStarts = lineStarts(version);
        if (lineCount(baseStarts) + lineCount(versionStarts) > MergeLimits::lines)
            return false;
        const std::vector<int> versionKeys = table.keysOf(version.constData(), versionStarts);
        std::vector<Run> runs;
        if (!diffKeys(baseKeys, versionKeys, &runs))
            return false;
        for (const Run &run : runs) {
            if (!accepted.add(editOf(run, version.constData(), versionStarts)))
                return false;
        }
    }
    *merged = accepted.apply(base, baseStarts);
    return true;
}

bool codeSymbols(QByteArray source, QHash<QString, QByteArray> *symbols)
{
    source.replace("\r\n", "\n");
    const QByteArray &raw = source;
    QByteArray blanked = raw;
    blanked.detach();
    if (!blankCommentsAndLiterals(raw, &blanked))
        return false;
    takeDirectives(raw, &blanked, symbols);

    const char *text = blanked.constData();
    const int size = blanked.size();
    int depth = 0;
    int statementStart = 0;
    int headerStart = 0;
    QString pendingKey;
    for (int i = 0; i < size; ++i) {
        const char c = text[i];
        if (c == '{') {
            if (depth == 0) {
                headerStart = statementStart;
                while (headerStart < i
                       && (text[headerStart] == ' ' || text[headerStart] == '\t' || text[headerStart] == '\r'
                           || text[headerStart] == '\n'))
                    ++headerStart;
                const QString header = QString::fromLatin1(text + headerStart, i - headerStart);
                QRegularExpressionMatch match = functionHeadExpression().match(header);
                if (match.hasMatch()) {
                    pendingKey = QStringLiteral("function:") + match.captured(1);
                } else if ((match = declarationExpression().match(header)).hasMatch()) {
                    pendingKey = QStringLiteral("constant:") + match.captured(1);
                } else {
                    pendingKey = QStringLiteral("block:") + header.simplified();
                }
            }
            ++depth;
        } else if (c == '}') {
            if (--depth < 0)
                return false;
            if (depth == 0) {
                recordSymbol(symbols, pendingKey, raw, headerStart, i + 1);
                pendingKey.clear();
                statementStart = i + 1;
            }
        } else if (c == ';' && depth == 0) {
            const QString statement = QString::fromLatin1(text + statementStart, i + 1 - statementStart);
            const QRegularExpressionMatch match = declarationExpression().match(statement);
            if (match.hasMatch())
                recordSymbol(symbols, QStringLiteral("constant:") + match.captured(1), raw,
                             statementStart + match.capturedStart(0), i + 1);
            statementStart = i + 1;
        }
    }
    return depth == 0;
}

const QSet<QString> &textExtensions()
{
    static const QSet<QString> extensions {
        QStringLiteral("txt"), QStringLiteral("ini"), QStringLiteral("cfg"),  QStringLiteral("c"),
        QStringLiteral("h"),   QStringLiteral("cpp"), QStringLiteral("json"), QStringLiteral("xml"),
        QStringLiteral("lua"), QStringLiteral("py"),  QStringLiteral("csv"),
    };
    return extensions;
}
