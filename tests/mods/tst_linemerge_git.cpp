// The three-way line merge against `git merge-file -p A BASE B` on a few thousand generated
// two-version cases that both can take (non-empty base, no NUL, no CR, a plain text suffix,
// small). Where both merge cleanly the bytes must be equal. Every other difference is
// explained by git's own diffs of the two versions (`git diff -U0`, the same diff as its
// merge): with the same edits on both sides the one allowed difference is two replacements
// that only touch (one ends where the other begins), which merge here while git calls
// adjacent changes a conflict; with other edits, git's diff has placed an equally short edit
// script elsewhere among repeated lines.

#include "mods/linemerge.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

#include <memory>
#include <numeric>

namespace {
constexpr int kCases = 3000;

struct Case
{
    QByteArray base;
    QByteArray a;
    QByteArray b;
};

class Generator
{
public:
    explicit Generator(quint32 seed)
        : m_random(seed)
    {
    }

    Case next()
    {
        // Few distinct lines make many equal lines and many equally short edit scripts.
        static const int alphabets[] = {2, 3, 4, 8, 1 << 20};
        m_alphabet = alphabets[m_random.bounded(5)];
        QVector<QByteArray> base;
        const int lines = 1 + int(m_random.bounded(30));
        for (int i = 0; i < lines; ++i)
            base.append(line());
        QVector<QByteArray> a = mutate(base);
        // Now and then the second version builds on the first, so the two share changes.
        QVector<QByteArray> b = mutate(m_random.bounded(4) == 0 ? a : base);
        Case result {join(base), join(a), join(b)};
        if (m_random.bounded(10) == 0) {
            // A last line without an LF.
            for (QByteArray *text : {&result.base, &result.a, &result.b}) {
                if (text->endsWith('\n'))
                    text->chop(1);
            }
        }
        return result;
    }

private:
    QByteArray line() { return "w" + QByteArray::number(m_random.bounded(m_alphabet)) + '\n'; }

    QVector<QByteArray> mutate(QVector<QByteArray> text)
    {
        const int operations = 1 + int(m_random.bounded(3));
        for (int o = 0; o < operations; ++o) {
            const int at = int(m_random.bounded(text.size() + 1));
            const int length = 1 + int(m_random.bounded(3));
            switch (m_random.bounded(3)) {
            case 0: // replace
                text.remove(at, std::min(length, text.size() - at));
                Q_FALLTHROUGH();
            case 1: // insert
                for (int i = int(m_random.bounded(3)); i >= 0; --i)
                    text.insert(at, line());
                break;
            default: // delete
                text.remove(at, std::min(length, text.size() - at));
                break;
            }
        }
        return text;
    }

    static QByteArray join(const QVector<QByteArray> &lines)
    {
        QByteArray text;
        for (const QByteArray &line : lines)
            text += line;
        return text;
    }

    QRandomGenerator m_random;
    int m_alphabet = 2;
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Two replacements, one of each version, where one ends at the base line where the other
// begins: git calls that a conflict, the merge here does not.
bool touch(const QVector<LineEdit> &a, const QVector<LineEdit> &b)
{
    for (const LineEdit &x : a) {
        for (const LineEdit &y : b) {
            if (!x.isInsertion() && !y.isInsertion() && (x.end == y.first || y.end == x.first))
                return true;
        }
    }
    return false;
}

// The hunks of `git diff -U0` as edits on the base; the lines come from the version.
QVector<LineEdit> gitEdits(const QByteArray &diff, const QVector<QByteArray> &versionLines)
{
    static const QRegularExpression header(
        QStringLiteral("^@@ -(\\d+)(?:,(\\d+))? \\+(\\d+)(?:,(\\d+))? @@"));
    QVector<LineEdit> edits;
    for (const QByteArray &line : diff.split('\n')) {
        const QRegularExpressionMatch match = header.match(QString::fromLatin1(line));
        if (!match.hasMatch())
            continue;
        const int baseStart = match.captured(1).toInt();
        const int baseCount = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
        const int versionStart = match.captured(3).toInt();
        const int versionCount = match.captured(4).isEmpty() ? 1 : match.captured(4).toInt();
        // A count of 0 names the line after which the change lies.
        const int first = baseCount == 0 ? baseStart : baseStart - 1;
        edits.append({first, first + baseCount,
                      versionLines.mid(versionCount == 0 ? versionStart : versionStart - 1, versionCount)});
    }
    return edits;
}

int size(const QVector<LineEdit> &edits)
{
    int total = 0;
    for (const LineEdit &edit : edits)
        total += edit.end - edit.first + edit.lines.size();
    return total;
}

// Runs `command` (a shell snippet that sees the case number as $i and git as $GIT, and whose
// status is reported) for every case listed, spread over one shell per core; a process per
// case started from here would cost more than git itself. Returns the status by case.
QHash<int, int> runForCases(const QString &folder, const QString &git, const QVector<int> &cases,
                            const QString &command)
{
    const int workers = qBound(1, QThread::idealThreadCount(), 4);
    const QString script = QStringLiteral("cd \"$1\" || exit 99; GIT=$2; shift 2\n"
                                          "for i in \"$@\"; do %1; echo \"$i $?\"; done\n")
                               .arg(command);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No user or system configuration may change how git diffs or merges.
    environment.insert(QStringLiteral("HOME"), folder);
    environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    environment.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    std::vector<std::unique_ptr<QProcess>> shells;
    for (int w = 0; w < workers; ++w) {
        QStringList arguments {QStringLiteral("-c"), script, QStringLiteral("sh"), folder, git};
        for (int c = w; c < cases.size(); c += workers)
            arguments.append(QString::number(cases.at(c)));
        shells.push_back(std::make_unique<QProcess>());
        shells.back()->setProcessEnvironment(environment);
        shells.back()->start(QStringLiteral("sh"), arguments);
    }
    QHash<int, int> status;
    for (const auto &shell : shells) {
        if (!shell->waitForFinished(300000) || shell->exitCode() != 0)
            return {};
        for (const QByteArray &line : shell->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 2)
                status.insert(fields.at(0).toInt(), fields.at(1).toInt());
        }
    }
    return status;
}

QString show(const QByteArray &bytes)
{
    return QString::fromLatin1(QByteArray(bytes).replace('\n', "|"));
}
} // namespace

class TestLineMergeGit : public QObject
{
    Q_OBJECT

private slots:
    void sameVerdictsAsGit();
};

void TestLineMergeGit::sameVerdictsAsGit()
{
    const QString git = QStandardPaths::findExecutable(QStringLiteral("git"));
    if (git.isEmpty())
        QFAIL("git was not found on PATH; it is the reference for this test (see scripts/packages.sh)");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Generator generator(0x5eed);
    QVector<Case> cases;
    for (int i = 0; i < kCases; ++i) {
        cases.append(generator.next());
        const QString folder = dir.filePath(QString::number(i));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFile(folder + QStringLiteral("/base"), cases.last().base));
        QVERIFY(writeFile(folder + QStringLiteral("/a"), cases.last().a));
        QVERIFY(writeFile(folder + QStringLiteral("/b"), cases.last().b));
    }

    QVector<int> all(kCases);
    std::iota(all.begin(), all.end(), 0);
    const QHash<int, int> mergeStatus =
        runForCases(dir.path(), git, all,
                    QStringLiteral("\"$GIT\" merge-file -p \"$i/a\" \"$i/base\" "
                                   "\"$i/b\" > \"$i/out\" 2> /dev/null"));
    QVERIFY2(mergeStatus.size() == kCases, "git merge-file did not run for every case");

    // Where the results differ, git's own diffs of the two versions tell why.
    QVector<int> differing;
    QVector<bool> ours(kCases);
    QVector<QByteArray> oursMerged(kCases);
    int bothClean = 0;
    int bothConflict = 0;
    for (int i = 0; i < kCases; ++i) {
        const Case &c = cases.at(i);
        const int status = mergeStatus.value(i);
        // git merge-file exits with the number of conflicts; above 127 it failed to run.
        QVERIFY2(status >= 0 && status < 128,
                 qPrintable(QStringLiteral("case %1: git exit status %2").arg(i).arg(status)));
        QString symbol;
        ours[i] = mergeRawText(c.base, {c.a, c.b}, &oursMerged[i], QStringLiteral("case.txt"), &symbol);
        const bool gitClean = status == 0;
        if (ours[i] && gitClean && oursMerged[i] == readFile(dir.filePath(QStringLiteral("%1/out").arg(i))))
            ++bothClean;
        else if (!ours[i] && !gitClean)
            ++bothConflict;
        else
            differing.append(i);
    }
    const QString gitDiff = QStringLiteral("\"$GIT\" diff --no-index --no-color -U0 --no-indent-heuristic "
                                           "--diff-algorithm=myers \"$i/base\" \"$i/%1\" > \"$i/diff-%1\"; "
                                           "[ $? -le 1 ]");
    const QHash<int, int> diffStatus = runForCases(dir.path(), git, differing,
                                                   gitDiff.arg(QStringLiteral("a")) + QStringLiteral(" && ")
                                                       + gitDiff.arg(QStringLiteral("b")));
    QVERIFY2(diffStatus.size() == differing.size(), "git diff did not run for every case");

    int touching = 0;
    int placement = 0;
    for (const int i : qAsConst(differing)) {
        const Case &c = cases.at(i);
        const bool gitClean = mergeStatus.value(i) == 0;
        const QString detail =
            QStringLiteral("case %1\n  base %2\n  a    %3\n  b    %4\n  ours %5\n  git  %6")
                .arg(i)
                .arg(show(c.base), show(c.a), show(c.b), ours[i] ? show(oursMerged[i]) : "conflict",
                     gitClean ? show(readFile(dir.filePath(QStringLiteral("%1/out").arg(i)))) : "conflict");
        QVERIFY2(diffStatus.value(i) == 0, qPrintable(QStringLiteral("git diff failed: ") + detail));
        const QVector<QByteArray> baseLines = splitRawLines(c.base);
        QVector<LineEdit> editsA;
        QVector<LineEdit> editsB;
        QVERIFY(diffRawLines(baseLines, splitRawLines(c.a), &editsA));
        QVERIFY(diffRawLines(baseLines, splitRawLines(c.b), &editsB));
        const QVector<LineEdit> gitA =
            gitEdits(readFile(dir.filePath(QStringLiteral("%1/diff-a").arg(i))), splitRawLines(c.a));
        const QVector<LineEdit> gitB =
            gitEdits(readFile(dir.filePath(QStringLiteral("%1/diff-b").arg(i))), splitRawLines(c.b));
        if (editsA == gitA && editsB == gitB) {
            // The same edits on both sides: only the rule for touching replacements may differ.
            if (!(ours[i] && !gitClean && touch(editsA, editsB)))
                QFAIL(qPrintable(QStringLiteral("same edits as git, other result: ") + detail));
            ++touching;
        } else {
            // Lines that repeat allow several equally short edit scripts; git's diff picks
            // others than the one here. Both must still be shortest.
            QVERIFY2(size(editsA) == size(gitA) && size(editsB) == size(gitB),
                     qPrintable(QStringLiteral("diffs of different length: ") + detail));
            ++placement;
        }
    }
    qInfo("%d cases: %d merged alike, %d conflicts for both, %d touching replacements merged only here, "
          "%d with edits placed elsewhere by git's diff",
          kCases, bothClean, bothConflict, touching, placement);
    // The generator must keep producing every kind, or the comparison proves little.
    QVERIFY(bothClean > kCases / 5);
    QVERIFY(bothConflict > kCases / 5);
    QVERIFY(touching > 0);
    // Different placements need many equal lines; they stay the exception.
    QVERIFY(placement < kCases / 10);
}

QTEST_GUILESS_MAIN(TestLineMergeGit)
#include "tst_linemerge_git.moc"
