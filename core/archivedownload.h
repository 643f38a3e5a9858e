#pragma once

#include "core/digest.h"
#include "core/fileops.h"

#include <QByteArray>
#include <QString>

struct ServiceReply;

// The body of a request streamed into a new file as it arrives (the request's body receiver
// hands it over piece by piece, its cap keeping the size bounded), hashed on the way: no
// archive is ever held in memory whole. The file stays only when finish() finds the whole
// body received and written.
class ArchiveDownload
{
public:
    explicit ArchiveDownload(const QString &path);

    // Replaces whatever an interrupted run left at the path by a new, empty file.
    bool open();
    // One piece of the body; false when the disk took less than it was given, which is to
    // stop the transfer.
    bool write(const QByteArray &piece);
    // For the request's finished handler: the file is kept only when the whole answer came
    // with status 200 and every byte reached the disk; else nothing of it stays.
    bool finish(const ServiceReply &reply);

    qint64 received() const { return m_received; }
    // Lowercase hex SHA-256 of the body; once, after a successful finish().
    QByteArray hexDigest() { return m_digest.hexResult(); }

private:
    QString m_path;
    FileOps::NewFile m_file;
    Digest m_digest {Digest::Sha256};
    qint64 m_received = 0;
};
