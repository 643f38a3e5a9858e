#pragma once

#include "core/digest.h"
#include "core/fileops.h"

#include <QByteArray>
#include <QString>

class QNetworkReply;

// A reply's body streamed into a new file as it arrives, hashed on the way and cut off at a
// byte cap: no archive is ever held in memory whole, and no byte past the cap reaches the disk.
// The file stays only when finish() finds the whole body received and written.
class ArchiveDownload
{
public:
    ArchiveDownload(const QString &path, qint64 cap);

    // Replaces whatever an interrupted run left at the path by a new, empty file.
    bool open();
    // Takes what the reply holds so far; aborts the reply past the cap or when the disk takes
    // less than it was given. abort() runs the reply's finished handlers before this returns.
    void take(QNetworkReply *reply);
    // For the reply's finished handler: the rest of the body is taken, and the file is kept
    // only when every byte arrived with status 200 and reached the disk; else nothing of it
    // stays.
    bool finish(QNetworkReply *reply);

    qint64 received() const { return m_received; }
    // Lowercase hex SHA-256 of the body; once, after a successful finish().
    QByteArray hexDigest() { return m_digest.hexResult(); }

private:
    QString m_path;
    qint64 m_cap;
    FileOps::NewFile m_file;
    Digest m_digest {Digest::Sha256};
    qint64 m_received = 0;
    // Set right before take() aborts the reply: the abort runs the finished handler at once,
    // and nothing more may be taken from the reply after that.
    bool m_stopped = false;
};
