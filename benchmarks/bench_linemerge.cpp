// The three-way line merge at its limits (base plus one version 150,000 lines, each version
// close to 2,048 line insertions and deletions away from the base) against
// `git merge-file -p A BASE B` on the same files in the same run. Ours includes reading the
// three files, as the engine's merge step does.

#include "benchmark.h"
#include "mods/linemerge.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {
// A script-like text: small functions whose braces and blank lines repeat all over, so the
// diff meets many equal lines off its path.
QVector<QByteArray> scriptLines(int count)
{
    QVector<QByteArray> lines;
    lines.reserve(count);
    for (int i = 0; lines.size() < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        for (const QByteArray &line :
             {"void ship_" + n + "()\n", QByteArray("{\n"), "    sail(" + n + ");\n",
              "    crew = crew + " + n + ";\n", QByteArray("}\n"), QByteArray("\n")}) {
            if (lines.size() < count)
                lines.append(line);
        }
    }
    return lines;
}

// Replaces `changes` lines spread evenly over the text, starting at `offset` within each
// stretch; each replacement is one deletion and one insertion.
QByteArray withChanges(QVector<QByteArray> lines, int changes, int offset, const char *tag)
{
    const int stride = lines.size() / changes;
    for (int c = 0; c < changes; ++c)
        lines[c * stride + offset] = QByteArray("    // ") + tag + ' ' + QByteArray::number(c) + '\n';
    QByteArray text;
    for (const QByteArray &line : lines)
        text += line;
    return text;
}

int distance(const QByteArray &base, const QByteArray &version)
{
    QVector<LineEdit> edits;
    if (!diffRawLines(splitRawLines(base), splitRawLines(version), &edits))
        return -1;
    int total = 0;
    for (const LineEdit &edit : edits)
        total += edit.end - edit.first + edit.lines.size();
    return total;
}

QByteArray readHead(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(MergeLimits::readBytes) : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int lines = MergeLimits::lines / 2;
    const int changes = argc > 1 ? QByteArray(argv[1]).toInt() : 1020;
    const QVector<QByteArray> baseLines = scriptLines(lines);
    QByteArray base;
    for (const QByteArray &line : baseLines)
        base += line;
    const QByteArray a = withChanges(baseLines, changes, 2, "mod A");
    const QByteArray b = withChanges(baseLines, changes, 4 + lines / changes / 2, "mod B");

    QTemporaryDir dir;
    const QString basePath = dir.filePath(QStringLiteral("base.txt"));
    const QString aPath = dir.filePath(QStringLiteral("a.txt"));
    const QString bPath = dir.filePath(QStringLiteral("b.txt"));
    if (!writeFile(basePath, base) || !writeFile(aPath, a) || !writeFile(bPath, b))
        return 1;
    qputenv("GIT_CONFIG_NOSYSTEM", "1");
    qputenv("GIT_CONFIG_GLOBAL", "/dev/null");
    qputenv("HOME", dir.path().toLocal8Bit());

    QByteArray ours;
    bool merged = false;
    const double oursSeconds = bench::bestOf(5, [&] {
        const QList<QByteArray> versions {readHead(aPath), readHead(bPath)};
        QString symbol;
        merged =
            mergeRawText(readHead(basePath), versions, &ours, QStringLiteral("Program/ships.txt"), &symbol);
    });
    QByteArray tool;
    bool toolMerged = false;
    const double toolSeconds = bench::bestOf(5, [&] {
        toolMerged = bench::runTool(
            QStringLiteral("git"),
            {QStringLiteral("merge-file"), QStringLiteral("-p"), aPath, basePath, bPath}, &tool);
    });
    if (!merged || !toolMerged || ours != tool) {
        bench::out() << "results differ: ours " << (merged ? "merged" : "conflict") << ", git "
                     << (toolMerged ? "merged" : "conflict or error") << Qt::endl;
        return 1;
    }
    bench::out() << QStringLiteral(
                        "three-way merge of %1 + %1 lines (%2 bytes), insertions plus deletions per "
                        "version: %3 and %4\n")
                        .arg(lines)
                        .arg(base.size())
                        .arg(distance(base, a))
                        .arg(distance(base, b))
                 << QStringLiteral("  ours (read + merge)  %1 ms\n").arg(oursSeconds * 1000, 0, 'f', 1)
                 << QStringLiteral("  git merge-file       %1 ms\n").arg(toolSeconds * 1000, 0, 'f', 1)
                 << QStringLiteral("  ours vs git merge-file: time ratio %1\n")
                        .arg(oursSeconds / toolSeconds, 0, 'f', 2)
                 << QStringLiteral("  peak memory %1 MiB\n").arg(bench::peakRssKiB() / 1024.0, 0, 'f', 0)
                 << Qt::flush;
    return 0;
}
