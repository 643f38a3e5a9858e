#include "updater/filedownloader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>

FileDownloader::FileDownloader(QUrl url, QObject *parent)
    : QObject(parent)
    , url(std::move(url))
{
}

FileDownloader::~FileDownloader()
{
    cancel();
}

void FileDownloader::setDownloadUrl(const QUrl &next)
{
    url = next;
}

void FileDownloader::setFileCap(qint64 bytes)
{
    fileCap = qMax<qint64>(0, bytes);
}

void FileDownloader::setRequestTimings(const ServiceRequest::Timings &timings)
{
    requestTimings = timings;
}

void FileDownloader::downloadUrl()
{
    aborted = false;
    toFile = false;
    releaseFile();
    start(false);
}

void FileDownloader::downloadToFile(const QString &path)
{
    aborted = false;
    toFile = true;
    filePath = path;
    // A folder that cannot be made shows as the file that cannot be opened.
    QDir().mkpath(QFileInfo(path).path());
    dropRequest();
    releaseFile();
    file = new QFile(path);
    // Unbuffered, so that a disk that takes less than it is given shows in the write's count
    // and not only in a flush that nobody reads.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        releaseFile();
        emit errorOccurred(tr("Cannot open file for writing: %1").arg(path));
        return;
    }
    start(true);
}

void FileDownloader::start(bool intoFile)
{
    // A request that a newer start replaces ends unheard, and no piece of it reaches the file
    // of the new one.
    dropRequest();
    writeFailed = false;
    auto *sent = new ServiceRequest(&manager, url, intoFile ? fileCap : kMemoryCap, this);
    sent->setTiming(requestTimings[intoFile ? ServiceRequest::Kind::UpdateArchive
                                            : ServiceRequest::Kind::UpdateDocument]);
    if (intoFile)
        sent->setBodyReceiver([this](const QByteArray &piece) { return writePiece(piece); });
    connect(sent, &ServiceRequest::downloadProgress, this, &FileDownloader::downloadProgress);
    connect(sent, &ServiceRequest::finished, this, &FileDownloader::fileDownloadedHandler);
    request = sent;
    sent->get();
}

void FileDownloader::dropRequest()
{
    if (ServiceRequest *running = request.data()) {
        request = nullptr;
        // Destroying a running request stops it without a signal.
        if (running->isRunning())
            delete running;
    }
}

void FileDownloader::cancel()
{
    aborted = true;
    dropRequest();
    if (file) {
        releaseFile();
        if (toFile && !filePath.isEmpty())
            QFile::remove(filePath);
    }
    toFile = false;
}

QByteArray FileDownloader::downloadedData() const
{
    return data;
}

QMap<QByteArray, QByteArray> FileDownloader::downloadedHeaders() const
{
    return finishedHeaders;
}

bool FileDownloader::writePiece(const QByteArray &piece)
{
    if (!file || file->write(piece.constData(), piece.size()) != piece.size()) {
        writeFailed = true;
        return false;
    }
    return true;
}

void FileDownloader::downloadProgress(qint64 ist, qint64 max)
{
    const QPair<int, int> figures = barFigures(ist, max);
    emit progressChanged(figures.first, figures.second);
}

QPair<int, int> FileDownloader::barFigures(qint64 received, qint64 total)
{
    // A bar counts in int: past 2 GiB both figures are scaled down alike, so that the bar
    // still shows the right share instead of a wrapped-around one.
    int shift = 0;
    while ((qMax(received, total) >> shift) > std::numeric_limits<int>::max())
        ++shift;
    return {int(received >> shift), int(total < 0 ? total : total >> shift)};
}

QString FileDownloader::failureOf(const ServiceReply &finished) const
{
    if (writeFailed)
        return tr("Cannot write file: %1").arg(filePath);
    if (finished.failure != ServiceReply::NoFailure || finished.networkError != QNetworkReply::NoError)
        return finished.errorText;
    // A redirect or any other status that Qt lets pass is not the answer that was asked for.
    if (finished.status != 200)
        return tr("Unexpected HTTP status %1").arg(finished.status);
    return QString();
}

void FileDownloader::fileDownloadedHandler(const ServiceReply &finished)
{
    if (aborted || sender() != request)
        return;
    request = nullptr;

    QString failure = failureOf(finished);
    const bool intoFile = toFile && file;
    if (failure.isEmpty() && intoFile) {
        if (!file->flush())
            failure = tr("Cannot write file: %1").arg(filePath);
        file->close();
        if (failure.isEmpty() && file->error() != QFileDevice::NoError)
            failure = tr("Cannot write file: %1").arg(filePath);
    }
    // The file is closed before anyone hears of the end: complete on success. After a failure
    // the partial file stays on disk, unless a limit stopped a body that had no end in sight,
    // or one came compressed: what it wrote is no part of any archive.
    releaseFile();
    const bool refusedBody = finished.failure == ServiceReply::OverCap
        || finished.failure == ServiceReply::TooSlow || finished.failure == ServiceReply::UnexpectedEncoding;
    if (intoFile && refusedBody)
        QFile::remove(filePath);

    // A receiver may start the next download from its slot; everything it could change is
    // taken before the signal, and the headers stay readable while it runs.
    finishedHeaders.clear();
    for (const auto &header : finished.headers)
        finishedHeaders.insert(header.first, header.second);
    if (!failure.isEmpty()) {
        emit errorOccurred(failure);
    } else if (intoFile) {
        const QString path = filePath;
        emit fileDownloadedWithHeaders(path, finishedHeaders);
    } else {
        data = finished.body;
        emit downloaded();
    }
    finishedHeaders.clear();
}

void FileDownloader::releaseFile()
{
    if (file) {
        file->close();
        delete file;
        file = nullptr;
    }
}
