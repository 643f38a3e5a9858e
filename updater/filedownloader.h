#pragma once

#include "core/servicelimits.h"
#include "core/servicerequest.h"

#include <QByteArray>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

class QFile;

// One HTTP GET at a time, answered in memory or streamed into a file. Only status 200 is a
// success; redirects are never followed. Every outcome arrives as exactly one signal, unless
// cancel() came first or a newer start replaced the request.
//
// Every request ends: an answer in memory (a change-log number or document) within its
// deadline, an archive into a file once fewer than 1 KiB arrived in 30 s, and either at its
// cap (core/servicelimits.h) or at the length it announced. A download into a file that one of
// those limits stopped leaves no file behind.
class FileDownloader : public QObject
{
    Q_OBJECT

public:
    // An in-memory answer is held whole until it ends, so it may not grow past this.
    static constexpr qint64 kMemoryCap = ServiceLimits::kUpdateDocument;

    explicit FileDownloader(QUrl url, QObject *parent = nullptr);
    ~FileDownloader() override;

    void setDownloadUrl(const QUrl &url);
    void downloadUrl();
    void downloadToFile(const QString &path);
    // Stops whatever runs; no signal follows, and a file being written is removed.
    void cancel();
    // The most a download into a file may take, for the downloads started after it, when the
    // answer announces no smaller length; ServiceLimits::kUpdateArchive unless set.
    void setFileCap(qint64 bytes);
    // How long the downloads started after it wait: the shipped times unless its owner gives
    // others, as a test does to end them sooner.
    void setRequestTimings(const ServiceRequest::Timings &timings);

    // The body of the last successful in-memory download; a failure keeps it.
    QByteArray downloadedData() const;
    // The response headers of the reply that has just finished, while its signal is delivered,
    // names exactly as received; empty at any other time.
    QMap<QByteArray, QByteArray> downloadedHeaders() const;
    // What a progress bar shows for a transfer (value, maximum): the byte counts, scaled down alike
    // where they do not fit an int; an unknown total (-1) stays -1.
    static QPair<int, int> barFigures(qint64 received, qint64 total);

signals:
    void downloaded();
    void errorOccurred(const QString &error);
    void fileDownloadedWithHeaders(const QString &filePath, const QMap<QByteArray, QByteArray> &headers);
    // How far the transfer is, as barFigures() gives it.
    void progressChanged(int value, int maximum);

private slots:
    void fileDownloadedHandler(const ServiceReply &finished);
    void downloadProgress(qint64 ist, qint64 max);

private:
    // Sends the current URL; a request still running from an earlier start goes without a
    // signal.
    void start(bool intoFile);
    // Writes one piece of the body; false after a short write, which stops the transfer.
    bool writePiece(const QByteArray &piece);
    // Why the finished request is no success; empty for a success.
    QString failureOf(const ServiceReply &finished) const;
    void releaseFile();
    void dropRequest();

    QUrl url;
    QNetworkAccessManager manager;
    // The request of the current start; null when idle.
    QPointer<ServiceRequest> request;
    QByteArray data;
    // The headers of the reply whose end is being reported.
    QMap<QByteArray, QByteArray> finishedHeaders;
    QFile *file = nullptr;
    QString filePath;
    qint64 fileCap = ServiceLimits::kUpdateArchive;
    ServiceRequest::Timings requestTimings;
    bool toFile = false;
    bool aborted = false;
    // A piece of the body did not reach the disk whole.
    bool writeFailed = false;
};
