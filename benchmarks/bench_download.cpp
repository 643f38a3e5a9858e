// A large body streamed into a file: FileDownloader against curl -s -o, both from one local
// server in the same run, with the downloader's peak memory above the idle process.
// Argument: the body size in MiB (1024 by default).

#include "benchmark.h"
#include "tests/support/processmemory.h"
#include "updater/filedownloader.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVector>

#include <algorithm>

#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A plain blocking HTTP server on a thread of its own: one connection at a time, each answered
// with the same body from one 1 MiB block, so that it outruns both clients and costs the
// measured process almost nothing.
class BodyServer
{
public:
    explicit BodyServer(qint64 bodySize)
        : m_bodySize(bodySize)
        , m_block(1024 * 1024, Qt::Uninitialized)
    {
        for (int i = 0; i < m_block.size(); ++i)
            m_block[i] = char((i * 2654435761u) >> 13);
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || listen(m_listener, 4) != 0
            || getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~BodyServer()
    {
        m_stop = true;
        shutdown(m_listener, SHUT_RDWR);
        close(m_listener);
        if (m_thread.joinable())
            m_thread.join();
    }

    quint16 port() const { return m_port; }

private:
    void serve()
    {
        while (!m_stop) {
            const int connection = accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                return;
            QByteArray request;
            char piece[4096];
            while (!request.contains("\r\n\r\n")) {
                const ssize_t got = read(connection, piece, sizeof piece);
                if (got <= 0)
                    break;
                request.append(piece, int(got));
            }
            const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: "
                + QByteArray::number(m_bodySize) + "\r\nConnection: close\r\n\r\n";
            bool open = write(connection, head.constData(), size_t(head.size())) == head.size();
            for (qint64 sent = 0; open && sent < m_bodySize;) {
                const qint64 length = qMin<qint64>(m_block.size(), m_bodySize - sent);
                const ssize_t written = write(connection, m_block.constData(), size_t(length));
                open = written > 0;
                sent += written;
            }
            close(connection);
        }
    }

    qint64 m_bodySize;
    QByteArray m_block;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop {false};
    std::thread m_thread;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const qint64 bodySize = mib * 1024 * 1024;
    BodyServer server(bodySize);
    if (server.port() == 0) {
        bench::out() << "cannot listen on 127.0.0.1" << Qt::endl;
        return 1;
    }
    const QString url = QStringLiteral("http://127.0.0.1:%1/zel/download_fix/1").arg(server.port());
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.zip"));
    const QString theirs = dir.filePath(QStringLiteral("curl.zip"));

    FileDownloader downloader {QUrl(url)};
    QString failure;
    bool done = false;
    QObject::connect(&downloader, &FileDownloader::errorOccurred, [&](const QString &error) {
        failure = error;
        done = true;
    });
    QObject::connect(&downloader, &FileDownloader::fileDownloadedWithHeaders, [&] { done = true; });
    const auto download = [&] {
        QFile::remove(ours);
        done = false;
        downloader.downloadToFile(ours);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The finished reply goes now, not at the next measurement.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    // One run first, so that both the page cache and Qt's network thread are warm, and the
    // idle figure is that of a process that has downloaded before.
    download();
    const qint64 idleKiB = ProcessMemory::residentKiB();
    const bool peakReset = ProcessMemory::resetPeak();

    // Turn by turn, so that both see the same machine: it is shared, and its load drifts.
    const auto seconds = [](const std::function<void()> &work) {
        QElapsedTimer timer;
        timer.start();
        work();
        return timer.nsecsElapsed() / 1e9;
    };
    QVector<double> ratios;
    double oursSeconds = 1e30;
    double curlSeconds = 1e30;
    for (int turn = 0; turn < 5; ++turn) {
        const double ourTurn = seconds(download);
        const double curlTurn = seconds([&] {
            QFile::remove(theirs);
            if (!bench::runTool(QStringLiteral("curl"),
                                {QStringLiteral("-s"), QStringLiteral("-o"), theirs, url}))
                failure = QStringLiteral("curl failed (is it installed?)");
        });
        ratios.append(ourTurn / curlTurn);
        oursSeconds = qMin(oursSeconds, ourTurn);
        curlSeconds = qMin(curlSeconds, curlTurn);
    }
    std::sort(ratios.begin(), ratios.end());
    const qint64 peakKiB = peakReset ? ProcessMemory::peakResidentKiB() : bench::peakRssKiB();

    if (!failure.isEmpty()) {
        bench::out() << "failed: " << failure << Qt::endl;
        return 1;
    }
    if (QFileInfo(ours).size() != bodySize || QFileInfo(theirs).size() != bodySize) {
        bench::out() << "sizes differ: " << QFileInfo(ours).size() << " " << QFileInfo(theirs).size()
                     << Qt::endl;
        return 1;
    }
    const double growthMiB = (peakKiB - idleKiB) / 1024.0;
    bench::out() << QStringLiteral("download of %1 MiB into a file from 127.0.0.1\n").arg(mib)
                 << QStringLiteral("  FileDownloader   %1 MiB/s\n").arg(mib / oursSeconds, 0, 'f', 0)
                 << QStringLiteral("  curl -s -o       %1 MiB/s\n").arg(mib / curlSeconds, 0, 'f', 0)
                 << QStringLiteral("  time ratio FileDownloader / curl: best %1, median of 5 turns %2 "
                                   "(target at most 1.5)\n")
                        .arg(oursSeconds / curlSeconds, 0, 'f', 2)
                        .arg(ratios.at(ratios.size() / 2), 0, 'f', 2)
                 << QStringLiteral("  peak memory above the idle process: %1 MiB (target under 64)%2\n")
                        .arg(growthMiB, 0, 'f', 1)
                        .arg(peakReset ? QString() : QStringLiteral(", peak since start"))
                 << Qt::flush;
    return 0;
}
