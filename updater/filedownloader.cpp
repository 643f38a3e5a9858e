#include "updater/filedownloader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QProgressBar>

#include <limits>

FileDownloader::FileDownloader(QUrl url, QObject *parent)
    : QObject(parent)
{
    connect(&manager, &QNetworkAccessManager::finished, this, &FileDownloader::fileDownloadedHandler);
    request.setUrl(url);
    request.setTransferTimeout(kTransferTimeoutMs);
}

FileDownloader::~FileDownloader()
{
    cancel();
    // Replies replaced by a newer start may still run; the manager takes them down with it,
    // and none of their ends may reach a half-destroyed object.
    disconnect(&manager, nullptr, this, nullptr);
}

void FileDownloader::setDownloadUrl(const QUrl &url)
{
    request.setUrl(url);
}

void FileDownloader::downloadUrl()
{
    aborted = false;
    toFile = false;
    releaseFile();
    reply = start();
}

void FileDownloader::downloadToFile(const QString &path)
{
    aborted = false;
    toFile = true;
    filePath = path;
    // A folder that cannot be made shows as the file that cannot be opened.
    QDir().mkpath(QFileInfo(path).path());
    releaseFile();
    file = new QFile(path);
    // Unbuffered, so that a disk that takes less than it is given shows in the write's count
    // and not only in a flush that nobody reads.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        releaseFile();
        emit errorOccurred(tr("Cannot open file for writing: %1").arg(path));
        return;
    }
    reply = start();
    reply->setReadBufferSize(kFileReadBuffer);
    connect(reply, &QNetworkReply::readyRead, this, &FileDownloader::readyRead);
}

QNetworkReply *FileDownloader::start()
{
    stopReason.clear();
    written = 0;
    QNetworkReply *started = manager.get(request);
    connect(started, &QNetworkReply::downloadProgress, this, &FileDownloader::downloadProgress);
    return started;
}

void FileDownloader::cancel()
{
    aborted = true;
    if (reply) {
        QNetworkReply *running = reply;
        reply = nullptr;
        // Runs the finish handler right here, which drops the reply because of `aborted`.
        running->abort();
        running->deleteLater();
    }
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
    QMap<QByteArray, QByteArray> headers;
    if (reply) {
        for (const QNetworkReply::RawHeaderPair &header : reply->rawHeaderPairs())
            headers.insert(header.first, header.second);
    }
    return headers;
}

void FileDownloader::setProgressBar(QProgressBar *bar)
{
    progressBar = bar;
}

void FileDownloader::readyRead()
{
    if (!toFile || !file || !reply || sender() != reply)
        return;
    if (!drainIntoFile()) {
        stopReason = tr("Cannot write file: %1").arg(filePath);
        // The finish handler runs inside abort(); nothing may follow it here.
        reply->abort();
    }
}

bool FileDownloader::drainIntoFile()
{
    if (buffer.isEmpty())
        buffer.resize(int(kFileReadBuffer));
    while (reply->bytesAvailable() > 0) {
        const qint64 read = reply->read(buffer.data(), buffer.size());
        if (read <= 0)
            break;
        if (file->write(buffer.constData(), read) != read)
            return false;
        written += read;
    }
    return true;
}

void FileDownloader::downloadProgress(qint64 ist, qint64 max)
{
    auto *source = qobject_cast<QNetworkReply *>(sender());
    if (!source)
        return;
    if (source != reply) {
        // A reply that a newer start replaced ends unheard; it may still not hoard memory.
        if (ist > kMemoryCap)
            source->abort();
        return;
    }
    if (!toFile && (ist > kMemoryCap || max > kMemoryCap)) {
        stopReason = tr("The answer is larger than %1 bytes").arg(kMemoryCap);
        reply->abort();
        return;
    }
    if (progressBar) {
        const QPair<int, int> figures = barFigures(ist, max);
        progressBar->setMaximum(figures.second);
        progressBar->setValue(figures.first);
    }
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

QString FileDownloader::failureOf(QNetworkReply *finished)
{
    if (!stopReason.isEmpty())
        return stopReason;
    if (finished->error() != QNetworkReply::NoError)
        return finished->errorString();
    // A redirect or any other status that Qt lets pass is not the answer that was asked for.
    const int status = finished->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        return tr("Unexpected HTTP status %1").arg(status);
    return QString();
}

QString FileDownloader::shortfallOf(QNetworkReply *finished, qint64 delivered)
{
    // Qt asks again once when a connection closes in the middle of a body, and may then end
    // the reply without an error, short of the length the server announced. A compressed
    // body is announced in its compressed length, so only a plain one can be counted.
    const QByteArray encoding = finished->rawHeader("Content-Encoding").trimmed().toLower();
    const QVariant announced = finished->header(QNetworkRequest::ContentLengthHeader);
    if (!announced.isValid() || !(encoding.isEmpty() || encoding == "identity"))
        return QString();
    if (delivered == announced.toLongLong())
        return QString();
    return tr("The answer ended after %1 of %2 bytes").arg(delivered).arg(announced.toLongLong());
}

void FileDownloader::fileDownloadedHandler(QNetworkReply *finished)
{
    if (aborted || finished != reply) {
        finished->deleteLater();
        return;
    }

    QString failure = failureOf(finished);
    const bool intoFile = toFile && file;
    if (failure.isEmpty() && intoFile) {
        if (!drainIntoFile() || !file->flush())
            failure = tr("Cannot write file: %1").arg(filePath);
        file->close();
        if (failure.isEmpty() && file->error() != QFileDevice::NoError)
            failure = tr("Cannot write file: %1").arg(filePath);
    }
    if (failure.isEmpty())
        failure = shortfallOf(finished, intoFile ? written : finished->bytesAvailable());
    // The file is closed before anyone hears of the end: complete on success, and the partial
    // file stays on disk after a failure.
    releaseFile();

    // A receiver may start the next download from its slot; everything it could change is
    // taken before the signal, and the reply stays current so that the receiver can still
    // read its headers.
    if (!failure.isEmpty()) {
        emit errorOccurred(failure);
    } else if (intoFile) {
        const QString path = filePath;
        emit fileDownloadedWithHeaders(path, downloadedHeaders());
    } else {
        data = finished->readAll();
        emit downloaded();
    }
    if (reply == finished)
        reply = nullptr;
    finished->deleteLater();
}

void FileDownloader::releaseFile()
{
    if (file) {
        file->close();
        delete file;
        file = nullptr;
    }
}
