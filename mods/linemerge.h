#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVector>

// The strict three-way line merge of game text files and the code symbol map that guards
// C-like script sources. Pure functions on bytes: they touch no file, keep no state between
// calls and never decode text.
//
// How the layered change uses them (through Mods::mergeLayerVersions, mergestep.cpp):
// - read the base and every owner's version with at most MergeLimits::readBytes bytes each,
//   so that a longer file shows up as too long instead of being read whole;
// - mergeRawText(base, versions in owner order, &merged, layer path, &symbol); false means
//   "needs a compatibility patch": the versions are never combined by picking a side and no
//   conflict markers are ever written;
// - textExtensions() decides beforehand whether a path may be merged at all.
//
// Each version is compared with the base alone. Its differences become LineEdits on the base;
// edits of different versions that touch the same base lines clash; identical edits count
// once. Line ends are kept as they are: a CR before an LF is ignored only when lines are
// compared, never in the output.

namespace MergeLimits {
// Longest base or version that can be merged.
constexpr int textBytes = 2 * 1024 * 1024;
// What a reader takes from a stored file: one byte more than can be merged.
constexpr qint64 readBytes = textBytes + 1;
// Lines of the base plus lines of one version.
constexpr int lines = 150000;
// Line insertions plus deletions that the diff of one version may need, once the differing
// middle parts together hold more lines than this bound.
constexpr int distance = 2048;
// Diagonals tried plus lines followed along matching runs, for the diff of one version.
constexpr qint64 work = 16000000;
} // namespace MergeLimits

// One change to the base text: base lines [first, end) are replaced by `lines`, taken whole
// from the version with their own line ends. first == end is an insertion before base line
// `first` (the number of base lines to append); empty lines with first < end is a deletion.
struct LineEdit
{
    int first = 0;
    int end = 0;
    QVector<QByteArray> lines;

    bool isInsertion() const { return first == end; }
    bool operator==(const LineEdit &other) const
    {
        return first == other.first && end == other.end && lines == other.lines;
    }
};

// The lines of a text: every byte up to and including an LF is one line; the bytes after
// the last LF, if any, form a last line without one. A CR is an ordinary byte. Joined
// again, the lines give back the text exactly.
QVector<QByteArray> splitRawLines(const QByteArray &text);

// The edits that turn the base lines into the version lines, in text order, from a bounded
// greedy shortest-edit-script search over the line keys after the common prefix and suffix
// are trimmed. Every pure insertion and pure deletion is then moved down as far as equal
// lines allow while at least one unchanged line stays before the next edit, so that the same
// change gets the same place in every version's diff. False when the search gives up (more
// than MergeLimits::distance insertions and deletions, or more than MergeLimits::work steps);
// the caller then treats the versions as not mergeable. The line count limit is the caller's.
bool diffRawLines(const QVector<QByteArray> &baseLines, const QVector<QByteArray> &versionLines,
                  QVector<LineEdit> *edits);

// Merges the versions, in list order, into the base. The path is the game path and is used
// only for its suffix: "c", "h" and "cpp" (any case) also refuse a top-level definition that
// two versions change (see codeSymbols). A version byte-identical to an earlier one is
// skipped. True: the merged text is in *merged. False: no automatic merge is possible; when
// the reason was a definition changed by two versions, *conflictSymbol holds its name (for a
// block, its header), otherwise *conflictSymbol is left as it was. Also false for a base or
// version over MergeLimits::textBytes or holding a NUL byte, a source codeSymbols rejects, more
// than MergeLimits::lines lines, and a diff that gives up.
bool mergeRawText(const QByteArray &base, const QList<QByteArray> &versions, QByteArray *merged,
                  const QString &path, QString *conflictSymbol);

// Cuts a C-like script source into its top-level definitions: "constant:NAME" for a #define,
// a top-level declaration ending in ";" or an initialised array or record; "function:NAME"
// for a brace block with a function head; "block:HEADER" for any other top-level brace block
// (header with white space simplified). Each value is the raw text of every occurrence of
// the key, trimmed and followed by one NUL byte, in the order recorded (defines first, then
// text order). Comments and literals inside a definition belong to its value; CR LF counts as
// LF. The map must be empty on entry. False when a block comment or literal is left open, a
// closing brace has no opening one, or braces are still open at the end; the map may then
// hold some symbols and must not be used.
bool codeSymbols(QByteArray source, QHash<QString, QByteArray> *symbols);

// Lower-case file suffixes of the files that may be merged at all.
const QSet<QString> &textExtensions();
