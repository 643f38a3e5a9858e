/*
 * Builds a P-256 key and a certificate signed with that same key through OpenSSL, then carries
 * both into Qt's types as PEM text held in memory. The OpenSSL objects sit in unique_ptr owners,
 * so an early return frees them. Making an identity leaves the TLS defaults alone; trusting it is
 * a separate step that changes them.
 */
#include "tests/support/tlsidentity.h"

#include <QRandomGenerator>
#include <QSslConfiguration>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <functional>
#include <memory>

namespace {
template<typename T, void (*Free)(T *)>
struct Freer
{
    void operator()(T *object) const { Free(object); }
};
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Freer<X509_EXTENSION, X509_EXTENSION_free>>;
using Memory = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;

bool addExtension(X509 *certificate, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    const Extension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    // X509_add_ext stores a copy, so the local owner still frees its extension; -1 appends it at
    // the end.
    return extension && X509_add_ext(certificate, extension.get(), -1) == 1;
}

QByteArray pemOf(const std::function<int(BIO *)> &write)
{
    const Memory memory(BIO_new(BIO_s_mem()));
    if (!memory || write(memory.get()) != 1)
        return QByteArray();
    char *data = nullptr;
    const long length = BIO_get_mem_data(memory.get(), &data);
    // Copies the bytes, because data points into the BIO's own buffer, which is freed on return.
    return QByteArray(data, int(length));
}
} // namespace

TlsIdentity TlsIdentity::make()
{
    TlsIdentity identity;
    const Key key(EVP_EC_gen("P-256"));
    const Certificate certificate(X509_new());
    if (!key || !certificate)
        return identity;
    X509 *x509 = certificate.get();
    X509_NAME *name = X509_get_subject_name(x509);
    // The chain stops at the first call that fails. Version 2 encodes X.509 v3, which extensions
    // require. Validity runs from 3600 s ago to 86400 s ahead, 25 hours in all. Signing comes last
    // because the signature covers the fields set before it; it returns the signature's length,
    // hence > 0.
    const bool made = X509_set_version(x509, 2) == 1
        && ASN1_INTEGER_set(X509_get_serialNumber(x509), long(QRandomGenerator::global()->bounded(1, 1 << 30))) == 1
        && X509_gmtime_adj(X509_getm_notBefore(x509), -3600) && X509_gmtime_adj(X509_getm_notAfter(x509), 86400)
        && X509_set_pubkey(x509, key.get()) == 1
        && X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                      reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0)
            == 1
        && X509_set_issuer_name(x509, name) == 1
        && addExtension(x509, NID_basic_constraints, "critical,CA:TRUE")
        && addExtension(x509, NID_subject_alt_name, "IP:127.0.0.1") && X509_sign(x509, key.get(), EVP_sha256()) > 0;
    if (!made)
        return identity;
    const QByteArray keyPem = pemOf([&](BIO *out) {
        return PEM_write_bio_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    const QByteArray certificatePem = pemOf([&](BIO *out) { return PEM_write_bio_X509(out, x509); });
    identity.key = QSslKey(keyPem, QSsl::Ec);
    identity.certificate = QSslCertificate(certificatePem);
    return identity;
}

void TlsIdentity::trust() const
{
    // This is a copy, so the added authority takes effect only once the configuration is set back.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(configuration);
}
