#pragma once

#include "core/digest.h"
#include "mods/mods.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>

#include <sys/resource.h>

namespace bench {

// Best of several runs, in seconds: the least disturbed figure on a shared machine.
inline double bestOf(int runs, const std::function<void()> &work)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

// Runs an outside tool to its end; false when it could not run or failed.
inline bool runTool(const QString &program, const QStringList &arguments, QByteArray *output = nullptr,
                    const QString &workingDirectory = QString())
{
    QProcess process;
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000) || !process.waitForFinished(-1))
        return false;
    const QByteArray all = process.readAll();
    if (output)
        *output = all;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

inline long peakRssKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A few lines of Python that copy every file below a folder durably, as our whole-file writer
// does: each written under a temporary name, synced and renamed. Arguments: source, target,
// and "--keep-old" to keep each replaced file as a hard link "<name>.old" first, as the
// launcher's own update does.
inline const char *const kDurableCopy = R"PY(
import os, sys
source, target = sys.argv[1], sys.argv[2]
keep_old = sys.argv[3:] == ["--keep-old"]
for folder, _, names in os.walk(source):
    relative = os.path.relpath(folder, source)
    destination = os.path.normpath(os.path.join(target, relative))
    os.makedirs(destination, exist_ok=True)
    for name in names:
        final = os.path.join(destination, name)
        if keep_old and os.path.exists(final):
            if os.path.lexists(final + ".old"):
                os.remove(final + ".old")
            os.link(final, final + ".old")
        temporary = final + ".tmp"
        with open(os.path.join(folder, name), "rb") as inp, open(temporary, "wb") as out:
            while True:
                chunk = inp.read(1 << 20)
                if not chunk:
                    break
                out.write(chunk)
            out.flush()
            os.fsync(out.fileno())
        os.rename(temporary, final)
)PY";

// xorshift64*: the same files on every run and every machine.
class Random
{
public:
    explicit Random(quint64 seed)
        : m_state(seed * 0x9E3779B97F4A7C15ull + 1)
    {
    }
    quint64 next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return m_state * 0x2545F4914F6CDD1Dull;
    }

private:
    quint64 m_state;
};

// Generated file content of one kind: 0 script text (compresses well), 1 structured records
// (somewhat), 2 packed data (not at all).
inline QByteArray generate(int kind, qint64 size, Random &random)
{
    static const char *const words[] = {"int ",   "void ", "if (",  "return ", "ship", "cannon",
                                        "sail",   "crew",  "= ",    "+ 1;\n",  "    ", "// ",
                                        "float ", "ref ",  "trade", "port"};
    QByteArray bytes;
    bytes.reserve(int(size));
    if (kind == 0) { // script text
        while (bytes.size() < size) {
            const quint64 value = random.next();
            bytes.append(words[value & 15]).append(words[(value >> 4) & 15]);
            bytes.append(QByteArray::number(int((value >> 8) % 1000)));
        }
    } else if (kind == 1) { // records with a little noise
        while (bytes.size() < size) {
            const quint64 value = random.next();
            const char record[16] = {
                1, 0, 0, 0, char(value), char(value >> 8), 0, 0, 0x40, 0, 0, 0, char(value >> 16), 0, 0, 0};
            bytes.append(record, 16);
        }
    } else { // packed data
        while (bytes.size() < size) {
            const quint64 value = random.next();
            bytes.append(reinterpret_cast<const char *>(&value), 8);
        }
    }
    bytes.truncate(int(size));
    return bytes;
}

// The files of a sample mod or patch, handed over one at a time so that the whole set never
// sits in memory: scripts, models and textures in turn, their sizes spread from a few KiB to
// several MiB and scaled to the exact total; the same files on every run. False as soon as
// `take` returns false.
inline bool
forEachSampleFile(qint64 total, int count,
                  const std::function<bool(int index, const QString &path, const QByteArray &bytes)> &take)
{
    Random random(565);
    QList<double> weights;
    double weightSum = 0;
    for (int i = 0; i < count; ++i) {
        const double u = double(random.next() % 1000000) / 1000000.0;
        weights.append(0.02 + u * u * u * 8);
        weightSum += weights.last();
    }
    qint64 written = 0;
    for (int i = 0; i < count; ++i) {
        const qint64 size =
            i == count - 1 ? total - written : qint64(double(total) * weights.at(i) / weightSum);
        const int kind = i % 3;
        const QString path = kind == 0
            ? QStringLiteral("Program/scripts/part%1/file%2.c").arg(i % 40).arg(i)
            : QStringLiteral("RESOURCE/%1/set%2/file%3.bin")
                  .arg(kind == 1 ? QStringLiteral("models") : QStringLiteral("textures"))
                  .arg(i % 25)
                  .arg(i);
        if (!take(i, path, generate(kind, size, random)))
            return false;
        written += size;
    }
    return true;
}

// Writes a sample file, its folders made first.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The size of an update benchmark's sample: MiB in all and the number of files, from the
// first two arguments when given.
struct SampleSize
{
    qint64 totalMiB = 0;
    int fileCount = 0;
};
inline SampleSize sampleSize(int argc, char **argv, qint64 defaultMiB, int defaultFiles)
{
    return {argc > 1 ? QByteArray(argv[1]).toLongLong() : defaultMiB,
            argc > 2 ? QByteArray(argv[2]).toInt() : defaultFiles};
}

// The work folder of an update benchmark: the new files the archive is made of, the folder as
// it was before the update, the folder each run updates, the archive, and the archive's copy
// where the update's driver leaves a download (`downloaded`, relative to the updated folder).
struct UpdateWork
{
    explicit UpdateWork(const QString &downloaded)
        : gameArchive(QDir(game).filePath(downloaded))
    {
    }

    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("source"));
    const QString pristine = folder.filePath(QStringLiteral("pristine"));
    const QString game = folder.filePath(QStringLiteral("game"));
    const QString archive = folder.filePath(QStringLiteral("archive.zip"));
    const QString gameArchive;
    QString path() const { return folder.path(); }
    QString filePath(const QString &name) const { return folder.filePath(name); }
};

// Runs the reference side of an update benchmark: a bash script in the work folder, with the
// durable copy of kDurableCopy in $DURABLE_COPY. True when it ran to a clean end.
inline bool runReference(const char *script, const QString &workFolder)
{
    QProcess reference;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DURABLE_COPY"), QString::fromLatin1(kDurableCopy));
    reference.setProcessEnvironment(environment);
    reference.setWorkingDirectory(workFolder);
    reference.setProcessChannelMode(QProcess::ForwardedChannels);
    reference.start(QStringLiteral("bash"), {QStringLiteral("-c"), QString::fromLatin1(script)});
    return reference.waitForFinished(-1) && reference.exitStatus() == QProcess::NormalExit
        && reference.exitCode() == 0;
}

// Packs the game trees "Program" and "RESOURCE" of a folder into a new archive with `zip`, as
// the service's archives are made.
inline bool zipGameTrees(const QString &folder, const QString &archive)
{
    return runTool(QStringLiteral("zip"),
                   {QStringLiteral("-q"), QStringLiteral("-r"), archive, QStringLiteral("Program"),
                    QStringLiteral("RESOURCE")},
                   nullptr, folder);
}

// The record the service's manifest would give for a file of these bytes.
inline Mods::FileRecord recordOf(const QString &path, const QByteArray &bytes)
{
    Mods::FileRecord record;
    record.path = path;
    record.hash = QString::fromLatin1(Digest::hexOf(Digest::Sha256, bytes));
    record.size = bytes.size();
    return record;
}

inline QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Whether each folder holds every record's file with the record's bytes: the two sides of a
// benchmark unpacked or installed the same thing. Names the first file that differs.
inline bool foldersHold(const QStringList &folders, const QList<Mods::FileRecord> &records)
{
    for (const Mods::FileRecord &record : records) {
        for (const QString &folder : folders) {
            const QString path = folder + QLatin1Char('/') + record.path;
            if (Digest::hexOfFile(Digest::Sha256, path) != record.hash.toLatin1()) {
                out() << "results differ: " << path << Qt::endl;
                return false;
            }
        }
    }
    return true;
}

} // namespace bench
