/*
 * Hashes bytes through an OpenSSL context and returns hex text. A failed setup or update clears
 * one shared flag, after which additions do nothing and the result is empty. The static helpers
 * run the same construct, add, finish sequence over a buffer or a file.
 */
#include "core/digest.h"

#include <QFile>

#include <openssl/evp.h>

namespace {
// Large enough that the hash, not the system calls, sets the pace.
constexpr qint64 kReadChunk = 1024 * 1024;
} // namespace

struct Digest::Context
{
    EVP_MD_CTX *context = nullptr;
    bool valid = false;
};

Digest::Digest(Algorithm algorithm)
    : m_context(std::make_unique<Context>())
{
    m_context->context = EVP_MD_CTX_new();
    const EVP_MD *md = algorithm == Sha256 ? EVP_sha256() : EVP_md5();
    m_context->valid = m_context->context && EVP_DigestInit_ex(m_context->context, md, nullptr) == 1;
}

Digest::~Digest()
{
    EVP_MD_CTX_free(m_context->context);
}

void Digest::addData(const char *data, qint64 length)
{
    // The length test also keeps a negative value from turning into a huge size_t.
    if (m_context->valid && length > 0)
        m_context->valid = EVP_DigestUpdate(m_context->context, data, size_t(length)) == 1;
}

QByteArray Digest::hexResult()
{
    unsigned char raw[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!m_context->valid || EVP_DigestFinal_ex(m_context->context, raw, &length) != 1)
        return QByteArray();
    // A finalised context takes no more data without a new init, so a second call returns empty.
    m_context->valid = false;
    return QByteArray(reinterpret_cast<const char *>(raw), int(length)).toHex();
}

QByteArray Digest::hexOf(Algorithm algorithm, const QByteArray &data)
{
    Digest digest(algorithm);
    digest.addData(data);
    return digest.hexResult();
}

QByteArray Digest::hexOfFile(Algorithm algorithm, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QByteArray();
    Digest digest(algorithm);
    QByteArray buffer(int(kReadChunk), Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(buffer.data(), kReadChunk);
        // A partial digest is dropped, as it would look like a valid one.
        if (read < 0)
            return QByteArray();
        // An empty file still yields a digest, 64 characters for SHA-256, so it differs from a
        // failure.
        if (read == 0)
            break;
        digest.addData(buffer.constData(), read);
    }
    return digest.hexResult();
}
