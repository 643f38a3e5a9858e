#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

class QTcpSocket;
class QTimer;

// One request as the server saw it.
struct HttpTestRequest
{
    QByteArray method;
    QByteArray target; // path and query exactly as sent
    QByteArray path; // the part before "?", still percent-encoded
    QUrlQuery query;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body; // as long as Content-Length says
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
};

// How the server answers one request.
struct HttpTestReply
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString bodyFile; // when set, the body is streamed from this file
    qint64 generatedBodySize = -1; // when >= 0, a body of this many 'x' bytes, made on the fly
    int delayMs = 0; // wait before the status line
    bool silent = false; // read the request and never answer
    int chunkSize = 0; // > 0: trickle the body in pieces of this size ...
    int chunkIntervalMs = 0; // ... one piece per interval
    qint64 closeAfterBytes = -1; // >= 0: close the connection after this many body bytes
    bool holdBody = false; // send the headers, keep the body until releaseHeld()
    bool announceLength = true; // send Content-Length for the whole body
    // Transfer-Encoding: chunked, each piece written one chunk, the last chunk after the whole
    // body (not after a cut); a Content-Length given as a header is sent besides, and the
    // body's length is then whatever the chunks say. Body bytes sent count the framing too.
    bool chunked = false;

    static HttpTestReply ok(const QByteArray &body,
                            const QByteArray &contentType = QByteArrayLiteral("application/json"));
    static HttpTestReply withStatus(int status, const QByteArray &body = QByteArray());
    HttpTestReply &header(const QByteArray &name, const QByteArray &value);
};

// The listening socket of the test server: plain TCP, or TLS with the identity given.
class HttpTestListener : public QTcpServer
{
public:
    void useTls(const QSslCertificate &certificate, const QSslKey &key);
    bool usesTls() const { return m_tls; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    bool m_tls = false;
    QSslConfiguration m_configuration;
};

// A small HTTP/1.1 server on 127.0.0.1 for tests of network code over real sockets.
// Answers come from routes (by path, or by path and query), from one-shot answers queued
// for a path, or from a handler; anything else gets a 404. Every connection is closed after
// its answer. Runs on the test's own event loop.
class HttpTestServer : public QObject
{
    Q_OBJECT

public:
    explicit HttpTestServer(QObject *parent = nullptr);
    ~HttpTestServer() override;

    // On 127.0.0.1 only; port 0 takes a free port.
    bool listen(quint16 port = 0);
    // Speaks HTTPS from now on, as the certificate says; a client trusts it only where the
    // test made the certificate one it trusts.
    void useTls(const QSslCertificate &certificate, const QSslKey &key);
    // Stops taking connections: later requests are refused, as by a service that is down.
    void stopListening();
    quint16 port() const;
    QString errorString() const { return m_server.errorString(); }
    // http://127.0.0.1:<port> (https:// once TLS is used) followed by the path (which may
    // hold a query).
    QUrl url(const QString &pathAndQuery = QString()) const;

    // A lasting answer for a path ("/mods/api/catalog") or an exact target with a query.
    void route(const QByteArray &pathOrTarget, const HttpTestReply &reply);
    // An answer used once, before any lasting route; several queue up in order.
    void enqueue(const QByteArray &pathOrTarget, const HttpTestReply &reply);
    // Consulted first; return true and fill the reply to answer.
    void setHandler(std::function<bool(const HttpTestRequest &, HttpTestReply *)> handler);
    void clearRoutes();

    QList<HttpTestRequest> requests() const { return m_requests; }
    QList<HttpTestRequest> requestsTo(const QByteArray &path) const;
    int requestCount() const { return m_requests.size(); }
    // Connections that are still open (a silent or held answer keeps one open).
    int openConnections() const;
    // Whether the connection that carried the request with this index is still open. Blind to
    // connections a client opened but sent nothing on yet, which its network layer may keep
    // for later requests.
    bool connectionOpen(int requestIndex) const;
    // How many body bytes of the answer to the request with this index (in the order of
    // requests()) the server has handed to the network so far; bytes still queued in the
    // server do not count, those the kernel's socket buffers on either end took in do.
    qint64 bodyBytesSent(int requestIndex) const { return m_bodyBytesSent.value(requestIndex); }

    // Sends the bodies of every answer that holds its body.
    void releaseHeld();
    // Closes every open connection at once.
    void dropConnections();

signals:
    void requestReceived(const HttpTestRequest &request);

private:
    struct Connection;

    void onNewConnection();
    void onReadyRead(Connection *connection);
    void answer(Connection *connection);
    void startReply(Connection *connection);
    void pump(Connection *connection);
    void finishConnection(Connection *connection);
    HttpTestReply replyFor(const HttpTestRequest &request);

    HttpTestListener m_server;
    QHash<QByteArray, HttpTestReply> m_routes;
    QHash<QByteArray, QList<HttpTestReply>> m_queued;
    std::function<bool(const HttpTestRequest &, HttpTestReply *)> m_handler;
    QList<HttpTestRequest> m_requests;
    QList<qint64> m_bodyBytesSent;
    QList<Connection *> m_connections;
};

Q_DECLARE_METATYPE(HttpTestRequest)
