#pragma once

#include <QByteArray>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QProgressBar>
#include <QString>
#include <QUrl>

class QFile;
class QNetworkReply;

// One HTTP GET at a time, answered in memory or streamed into a file. Only status 200 is a
// success; redirects are never followed. Every outcome arrives as exactly one signal, unless
// cancel() came first or a newer start replaced the request.
class FileDownloader : public QObject
{
    Q_OBJECT

public:
    // An in-memory answer is held whole until it ends, so it may not grow past this.
    static constexpr qint64 kMemoryCap = 16 * 1024 * 1024;
    // A file download holds no more than this of the body between two writes.
    static constexpr qint64 kFileReadBuffer = 1024 * 1024;
    static constexpr int kTransferTimeoutMs = 5000;

    explicit FileDownloader(QUrl url, QObject *parent = nullptr);
    ~FileDownloader() override;

    void setDownloadUrl(const QUrl &url);
    void downloadUrl();
    void downloadToFile(const QString &path);
    // Stops whatever runs; no signal follows, and a file being written is removed.
    void cancel();

    // The body of the last successful in-memory download; a failure keeps it.
    QByteArray downloadedData() const;
    // The response headers of the running or just finished reply, names exactly as received.
    QMap<QByteArray, QByteArray> downloadedHeaders() const;
    // Not owned; null for none.
    void setProgressBar(QProgressBar *bar);
    // What the bar shows for a transfer (value, maximum): the byte counts, scaled down alike
    // where they do not fit an int; an unknown total (-1) stays -1.
    static QPair<int, int> barFigures(qint64 received, qint64 total);

signals:
    void downloaded();
    void errorOccurred(const QString &error);
    void fileDownloadedWithHeaders(const QString &filePath, const QMap<QByteArray, QByteArray> &headers);

private slots:
    void fileDownloadedHandler(QNetworkReply *finished);
    void downloadProgress(qint64 ist, qint64 max);
    void readyRead();

private:
    QNetworkReply *start();
    // Writes what the current reply holds so far; false after a short write.
    bool drainIntoFile();
    // Why the finished reply is no success; empty for a success.
    QString failureOf(QNetworkReply *finished);
    // Why a reply that Qt lets pass still lacks part of its body; empty when it is whole.
    QString shortfallOf(QNetworkReply *finished, qint64 delivered);
    void releaseFile();

    QNetworkRequest request;
    QNetworkReply *reply = nullptr;
    QNetworkAccessManager manager;
    QByteArray data;
    // Not owned; the window that shows it may go first.
    QPointer<QProgressBar> progressBar;
    QFile *file = nullptr;
    QString filePath;
    bool toFile = false;
    bool aborted = false;
    // Why the current reply was aborted from inside this class (a short write, the memory
    // cap); the abort runs the finish handler at once, which reports this instead of Qt's text.
    QString stopReason;
    // The piece of a file download being passed from the reply to the disk, and how much of
    // the current body reached the file so far.
    QByteArray buffer;
    qint64 written = 0;
};
