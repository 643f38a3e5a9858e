#pragma once

// What every fuzz target shares: the application object, the temporary folders, the
// splitting of one input into several documents, and the check that turns a broken
// invariant into a crash libFuzzer keeps.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QUrl>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A broken invariant is a fault like a crash: print where, then abort so that libFuzzer
// saves the input.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "FUZZ_CHECK failed at %s:%d: %s\n", __FILE__, __LINE__, #condition);        \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

namespace FuzzSupport {

// The catalog URL of every engine a target makes; nothing is ever requested from it.
inline QUrl catalogUrl()
{
    return QUrl(QStringLiteral("http://127.0.0.1:9/mods/api/catalog"));
}

inline void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "qFatal: %s\n", qPrintable(message));
        std::abort();
    }
}

// Called from LLVMFuzzerInitialize. The engine's folders go to memory when it can: a target
// creates and deletes a game folder for every input, and the journal recovery syncs the
// whole file system it lies on.
inline void initialize(int *argc, char ***argv)
{
    if (qEnvironmentVariableIsEmpty("TMPDIR") && QFileInfo(QStringLiteral("/dev/shm")).isDir()
        && QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        qputenv("TMPDIR", "/dev/shm");
    // Warnings of the engine's file accesses would drown libFuzzer's own output.
    qInstallMessageHandler(quietMessages);
    static int applicationArgc = *argc;
    static QCoreApplication *application = new QCoreApplication(applicationArgc, *argv);
    Q_UNUSED(application);
}

// The input cut at every separator byte into at most maxParts parts; the last part keeps
// any further separators. Documents that are JSON or text use NUL, which none of them may
// hold anyway.
inline QList<QByteArray> split(const uint8_t *data, size_t size, char separator, int maxParts)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    QList<QByteArray> parts;
    int start = 0;
    while (parts.size() < maxParts - 1) {
        const int cut = input.indexOf(separator, start);
        if (cut < 0)
            break;
        parts.append(input.mid(start, cut - start));
        start = cut + 1;
    }
    parts.append(input.mid(start));
    return parts;
}

inline QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

// Writes a file with its folders, for setting up a game folder; a failure is the machine's
// fault, not the input's, and stops the run.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
}

// Equal JSON, with numbers compared as the doubles they are written as: Qt keeps a whole
// number read from text as a 64-bit integer, but writes every number as a double, so one
// above 2^53 comes back rounded from any document the engine writes.
inline bool sameJson(const QJsonValue &a, const QJsonValue &b)
{
    if (a.isDouble() && b.isDouble())
        return a.toDouble() == b.toDouble();
    if (a.type() != b.type())
        return false;
    if (a.isObject()) {
        const QJsonObject first = a.toObject();
        const QJsonObject second = b.toObject();
        if (first.keys() != second.keys())
            return false;
        for (auto it = first.begin(); it != first.end(); ++it) {
            if (!sameJson(it.value(), second.value(it.key())))
                return false;
        }
        return true;
    }
    if (a.isArray()) {
        const QJsonArray first = a.toArray();
        const QJsonArray second = b.toArray();
        if (first.size() != second.size())
            return false;
        for (int i = 0; i < first.size(); ++i) {
            if (!sameJson(first.at(i), second.at(i)))
                return false;
        }
        return true;
    }
    return a == b;
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace FuzzSupport
