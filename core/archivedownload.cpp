#include "core/archivedownload.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
// The body is taken from the reply in pieces of this size, so that no more of it than that is
// ever held in memory at once.
constexpr qint64 kPiece = 1024 * 1024;
} // namespace

ArchiveDownload::ArchiveDownload(const QString &path, qint64 cap)
    : m_path(path)
    , m_cap(cap)
    , m_file(path)
{
}

bool ArchiveDownload::open()
{
    return FileOps::removeFile(m_path) && m_file.open();
}

void ArchiveDownload::take(QNetworkReply *reply)
{
    while (!m_stopped && reply->bytesAvailable() > 0) {
        const QByteArray piece = reply->read(qMin(reply->bytesAvailable(), kPiece));
        m_received += piece.size();
        // The cap is on the running total, so an endless body is cut off at once.
        if (m_received > m_cap || !m_file.write(piece.constData(), piece.size())) {
            m_stopped = true;
            // abort() runs the finished handler right here; nothing may follow it.
            reply->abort();
            return;
        }
        m_digest.addData(piece);
    }
}

bool ArchiveDownload::finish(QNetworkReply *reply)
{
    take(reply);
    if (!m_stopped && reply->error() == QNetworkReply::NoError
        && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 && m_file.commit())
        return true;
    m_file.cancel();
    return false;
}
