/*
 * Streams a body to disk and hashes it: open(), write() per piece, then finish() commits or
 * cancels.
 */
#include "core/archivedownload.h"

#include "core/servicerequest.h"

ArchiveDownload::ArchiveDownload(const QString &path)
    : m_path(path)
    , m_file(path)
{
}

bool ArchiveDownload::open()
{
    return FileOps::removeFile(m_path) && m_file.open();
}

bool ArchiveDownload::write(const QByteArray &piece)
{
    // Counted before the write, so received() includes a piece that failed.
    m_received += piece.size();
    if (!m_file.write(piece.constData(), piece.size()))
        return false;
    m_digest.addData(piece);
    return true;
}

bool ArchiveDownload::finish(const ServiceReply &reply)
{
    // A failed commit() also falls through to cancel().
    if (reply.isOk() && m_file.commit())
        return true;
    m_file.cancel();
    return false;
}
