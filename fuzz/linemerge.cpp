// The three-way line merge on any base and versions: the diff of each version rebuilds it,
// one version always merges into the base (limits aside) as itself, and the outcome of a
// merge depends neither on the order of the versions nor on a version equal to the base.
//
// Input: one byte choosing the file suffix, then the base and one to three versions,
// separated by NUL.

#include "fuzz/fuzzsupport.h"
#include "mods/linemerge.h"

namespace {
const QString kPaths[] = {QStringLiteral("Program/a.txt"), QStringLiteral("Program/a.c"),
                          QStringLiteral("Program/a.H"), QStringLiteral("Program/a.cpp"),
                          QStringLiteral("Program/a.ini")};

// Lines as the merge compares them: a CR before the LF does not count.
QVector<QByteArray> keysOf(const QByteArray &text)
{
    QVector<QByteArray> keys = splitRawLines(text);
    for (QByteArray &line : keys) {
        if (line.endsWith("\r\n"))
            line.remove(line.size() - 2, 1);
    }
    return keys;
}

struct Outcome
{
    bool merged = false;
    QByteArray text;
    bool operator==(const Outcome &other) const { return merged == other.merged && text == other.text; }
};

Outcome merge(const QByteArray &base, const QList<QByteArray> &versions, const QString &path)
{
    Outcome outcome;
    QString symbol;
    outcome.merged = mergeRawText(base, versions, &outcome.text, path, &symbol);
    if (!outcome.merged)
        outcome.text.clear();
    return outcome;
}

bool withinLimits(const QByteArray &text)
{
    return text.size() <= MergeLimits::textBytes && !text.contains('\0');
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QString path = kPaths[data[0] % 5];
    const bool code = data[0] % 5 >= 1 && data[0] % 5 <= 3;
    const QList<QByteArray> parts = FuzzSupport::split(data + 1, size - 1, '\0', 4);
    if (parts.size() < 2)
        return 0;
    const QByteArray &base = parts.first();
    const QList<QByteArray> versions = parts.mid(1);

    const QVector<QByteArray> baseLines = splitRawLines(base);
    QByteArray joined;
    for (const QByteArray &line : baseLines)
        joined += line;
    FUZZ_CHECK(joined == base);

    // Each version's diff: sorted edits within the base that turn it into the version.
    for (const QByteArray &version : versions) {
        const QVector<QByteArray> versionLines = splitRawLines(version);
        QVector<LineEdit> edits;
        if (!diffRawLines(baseLines, versionLines, &edits))
            continue;
        QByteArray rebuilt;
        int cursor = 0;
        for (const LineEdit &edit : qAsConst(edits)) {
            FUZZ_CHECK(cursor <= edit.first && edit.first <= edit.end && edit.end <= baseLines.size());
            FUZZ_CHECK(!(edit.isInsertion() && edit.lines.isEmpty()));
            for (int i = cursor; i < edit.first; ++i)
                rebuilt += baseLines.at(i);
            for (const QByteArray &line : edit.lines)
                rebuilt += line;
            cursor = edit.end;
        }
        for (int i = cursor; i < baseLines.size(); ++i)
            rebuilt += baseLines.at(i);
        FUZZ_CHECK(keysOf(rebuilt) == keysOf(version));
    }

    // One version alone merges unless a limit or an unreadable source stops it, and the
    // result reads as that version.
    const QByteArray &first = versions.first();
    const Outcome alone = merge(base, {first}, path);
    QHash<QString, QByteArray> baseSymbols;
    QHash<QString, QByteArray> versionSymbols;
    QVector<LineEdit> edits;
    const bool expected = withinLimits(base) && withinLimits(first)
        && (!code || (codeSymbols(base, &baseSymbols) && codeSymbols(first, &versionSymbols)))
        && baseLines.size() + splitRawLines(first).size() <= MergeLimits::lines
        && diffRawLines(baseLines, splitRawLines(first), &edits);
    FUZZ_CHECK(alone.merged == expected);
    if (alone.merged)
        FUZZ_CHECK(keysOf(alone.text) == keysOf(first));

    // A version equal to the base changes nothing.
    FUZZ_CHECK(merge(base, {first, base}, path) == alone);

    if (versions.size() >= 2) {
        // The order of the owners does not matter.
        const Outcome pair = merge(base, {versions.at(0), versions.at(1)}, path);
        FUZZ_CHECK(merge(base, {versions.at(1), versions.at(0)}, path) == pair);
        // What merges with a third version also merges without it.
        if (versions.size() >= 3 && merge(base, versions, path).merged)
            FUZZ_CHECK(pair.merged);
    }
    return 0;
}
