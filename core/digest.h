#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// SHA-256 and MD5 for the whole launcher, backed by OpenSSL's libcrypto. Results are
// lowercase hexadecimal text, as stored in state.json, manifests and update checksums.
class Digest
{
public:
    enum Algorithm { Sha256, Md5 };

    explicit Digest(Algorithm algorithm);
    ~Digest();
    Digest(const Digest &) = delete;
    Digest &operator=(const Digest &) = delete;

    void addData(const char *data, qint64 length);
    void addData(const QByteArray &data) { addData(data.constData(), data.size()); }
    // Lowercase hex of the digest of everything added; the object is spent afterwards.
    QByteArray hexResult();

    static QByteArray hexOf(Algorithm algorithm, const QByteArray &data);
    // Lowercase hex of a file's bytes, read in pieces; empty when it cannot be opened or read.
    static QByteArray hexOfFile(Algorithm algorithm, const QString &path);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};
