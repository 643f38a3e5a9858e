#pragma once

#include <QSslCertificate>
#include <QSslKey>

// A key and a self-signed certificate for 127.0.0.1, made afresh for each test run, so that a
// test server can speak HTTPS without any certificate kept in the sources. A client trusts
// the server only after trust(); another identity stays one it refuses.
struct TlsIdentity
{
    QSslKey key;
    QSslCertificate certificate;

    // Null key and certificate when the crypto library fails.
    static TlsIdentity make();
    // Adds the certificate to the process's default TLS configuration as an authority, so
    // that every request made afterwards accepts a server showing it.
    void trust() const;
    bool isValid() const { return !key.isNull() && !certificate.isNull(); }
};
