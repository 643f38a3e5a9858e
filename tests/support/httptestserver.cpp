/*
 * Accepts sockets on the loopback address, reads one HTTP request from a connection, picks a reply
 * and sends it under the reply's orders to delay, hold, trickle or cut the body. Control runs from
 * onNewConnection through onReadyRead, replyFor and answer to startReply, which writes the head,
 * and then to pump, which writes the body. The socket's bytesWritten signal, a timer or
 * releaseHeld call pump again until it closes the connection. A Connection carries the state
 * between these steps, and finishConnection is where it is deleted.
 */
#include "tests/support/httptestserver.h"

#include <QFile>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {
constexpr qint64 kPumpPiece = 64 * 1024;
// pump checks this before it writes a piece, so the queue can pass the limit by about one piece.
// This bounds the memory that a huge generated or file body takes.
constexpr qint64 kPendingLimit = 512 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}
} // namespace

HttpTestReply HttpTestReply::ok(const QByteArray &body, const QByteArray &contentType)
{
    HttpTestReply reply;
    reply.body = body;
    reply.headers.append({QByteArrayLiteral("Content-Type"), contentType});
    return reply;
}

HttpTestReply HttpTestReply::withStatus(int status, const QByteArray &body)
{
    HttpTestReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

HttpTestReply &HttpTestReply::header(const QByteArray &name, const QByteArray &value)
{
    headers.append({name, value});
    return *this;
}

// Created in onNewConnection and owned through the raw pointers in m_connections. The socket's
// slots capture the same pointer, so they have to be cut off before it is deleted.
struct HttpTestServer::Connection
{
    QTcpSocket *socket = nullptr;
    QByteArray buffer;
    bool requestDone = false;
    bool headersSent = false;
    // Copied from the reply in startReply, so releaseHeld has no effect on a delayed answer whose
    // head is not yet written.
    bool held = false;
    bool finished = false;
    HttpTestReply reply;
    std::unique_ptr<QFile> file;
    qint64 bodySize = 0;
    qint64 sent = 0;
    // Stays -1 until the request has arrived in full, then indexes both m_requests and
    // m_bodyBytesSent.
    int requestIndex = -1;
    qint64 headSize = 0;
    qint64 flushed = 0; // bytes the socket has handed to the network
    // Set only for a trickled body; bytesWritten then leaves the pace to it.
    QTimer *timer = nullptr;
};

void HttpTestListener::useTls(const QSslCertificate &certificate, const QSslKey &key)
{
    m_tls = true;
    m_configuration = QSslConfiguration::defaultConfiguration();
    m_configuration.setLocalCertificate(certificate);
    m_configuration.setPrivateKey(key);
    m_configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
}

void HttpTestListener::incomingConnection(qintptr descriptor)
{
    if (!m_tls) {
        QTcpServer::incomingConnection(descriptor);
        return;
    }
    // The request is read once the handshake is done: the socket hands on only what it
    // decrypted, and a client that refuses the certificate never gets that far.
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setSslConfiguration(m_configuration);
    socket->startServerEncryption();
    // The base class queues its own sockets; this override has to do it, or nextPendingConnection
    // would never return the TLS socket.
    addPendingConnection(socket);
}

HttpTestServer::HttpTestServer(QObject *parent)
    : QObject(parent)
{
    // Lets the request travel as a signal argument through queued connections and signal spies.
    qRegisterMetaType<HttpTestRequest>();
    connect(&m_server, &QTcpServer::newConnection, this, &HttpTestServer::onNewConnection);
}

HttpTestServer::~HttpTestServer()
{
    dropConnections();
}

bool HttpTestServer::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

void HttpTestServer::useTls(const QSslCertificate &certificate, const QSslKey &key)
{
    m_server.useTls(certificate, key);
}

void HttpTestServer::stopListening()
{
    m_server.close();
}

quint16 HttpTestServer::port() const
{
    // This is 0 once listening has stopped, so url() has to be called before stopListening().
    return m_server.serverPort();
}

QUrl HttpTestServer::url(const QString &pathAndQuery) const
{
    // The path goes in last, so that a percent sequence in it, such as %20, is not taken for a
    // place marker by a later arg().
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(m_server.usesTls() ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(port())
                    .arg(pathAndQuery));
}

void HttpTestServer::route(const QByteArray &pathOrTarget, const HttpTestReply &reply)
{
    m_routes.insert(pathOrTarget, reply);
}

void HttpTestServer::enqueue(const QByteArray &pathOrTarget, const HttpTestReply &reply)
{
    m_queued[pathOrTarget].append(reply);
}

void HttpTestServer::setHandler(std::function<bool(const HttpTestRequest &, HttpTestReply *)> handler)
{
    m_handler = std::move(handler);
}

void HttpTestServer::clearRoutes()
{
    m_routes.clear();
    m_queued.clear();
    m_handler = nullptr;
}

QList<HttpTestRequest> HttpTestServer::requestsTo(const QByteArray &path) const
{
    QList<HttpTestRequest> result;
    for (const HttpTestRequest &request : m_requests) {
        if (request.path == path)
            result.append(request);
    }
    return result;
}

int HttpTestServer::openConnections() const
{
    int count = 0;
    for (Connection *connection : m_connections) {
        if (connection->socket->state() == QAbstractSocket::ConnectedState)
            ++count;
    }
    return count;
}

bool HttpTestServer::connectionOpen(int requestIndex) const
{
    // Connections without a complete request also carry -1 and would otherwise match.
    if (requestIndex < 0)
        return false;
    for (Connection *connection : m_connections) {
        if (connection->requestIndex == requestIndex)
            return connection->socket->state() == QAbstractSocket::ConnectedState;
    }
    return false;
}

void HttpTestServer::releaseHeld()
{
    // pump can end a connection and so take it out of m_connections, hence the loop over a copy.
    const QList<Connection *> connections = m_connections;
    for (Connection *connection : connections) {
        if (connection->held) {
            connection->held = false;
            pump(connection);
        }
    }
}

void HttpTestServer::dropConnections()
{
    const QList<Connection *> connections = m_connections;
    for (Connection *connection : connections) {
        connection->socket->abort();
        // abort() normally emits disconnected, which has already run finishConnection; this call
        // then finds the pointer gone from the list and returns. It matters for a socket that
        // emitted nothing.
        finishConnection(connection);
    }
}

void HttpTestServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto *connection = new Connection;
        connection->socket = socket;
        socket->setParent(this);
        m_connections.append(connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] { onReadyRead(connection); });
        // flushed counts the head too, so the head's size is taken off: with a head of 100 bytes,
        // 80 flushed gives 0 body bytes and 350 gives 250.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, connection](qint64 written) {
            connection->flushed += written;
            if (connection->requestIndex >= 0)
                m_bodyBytesSent[connection->requestIndex] =
                    qMax<qint64>(0, connection->flushed - connection->headSize);
            if (connection->headersSent && !connection->held && !connection->timer)
                pump(connection);
        });
        connect(socket, &QTcpSocket::disconnected, this,
                [this, connection] { finishConnection(connection); });
    }
}

void HttpTestServer::onReadyRead(Connection *connection)
{
    connection->buffer += connection->socket->readAll();
    // One request is served per connection; later bytes are buffered but not parsed.
    if (connection->requestDone)
        return;
    const int end = connection->buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = connection->buffer.left(end).split('\n');
    HttpTestRequest request;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        // Lines with no name before the colon are skipped, and of a repeated header the last value
        // stays.
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    // The answer waits for the whole body the request announced.
    const int bodyLength = request.header("Content-Length").toInt();
    // With the blank line found at 40 and 50 bytes buffered, 6 body bytes are here; an announced
    // length of 10 waits for the next readyRead, which parses the head again. A missing length
    // reads as 0 and waits for nothing.
    if (connection->buffer.size() - (end + 4) < bodyLength)
        return;
    request.body = connection->buffer.mid(end + 4, bodyLength);
    connection->requestDone = true;

    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    const int question = request.target.indexOf('?');
    request.path = question < 0 ? request.target : request.target.left(question);
    if (question >= 0)
        request.query = QUrlQuery(QString::fromLatin1(request.target.mid(question + 1)));
    // Recorded before replyFor runs, so a handler already counts its own request: GoogleStandIn
    // relies on requestCount() being 1 for the first. Both lists grow together to keep their
    // indexes equal.
    m_requests.append(request);
    m_bodyBytesSent.append(0);
    connection->requestIndex = m_requests.size() - 1;
    connection->reply = replyFor(request);
    emit requestReceived(request);
    answer(connection);
}

// A handler that returns false has its half-filled reply dropped. Queued answers for target and
// path are both tried before any route, so one queued for "/a" wins over a route for "/a?b=1".
HttpTestReply HttpTestServer::replyFor(const HttpTestRequest &request)
{
    HttpTestReply reply;
    if (m_handler && m_handler(request, &reply))
        return reply;
    for (const QByteArray &key : {request.target, request.path}) {
        auto queued = m_queued.find(key);
        if (queued != m_queued.end() && !queued->isEmpty())
            return queued->takeFirst();
    }
    for (const QByteArray &key : {request.target, request.path}) {
        auto routed = m_routes.constFind(key);
        if (routed != m_routes.constEnd())
            return *routed;
    }
    return HttpTestReply::withStatus(404, QByteArrayLiteral("not found"));
}

void HttpTestServer::answer(Connection *connection)
{
    if (connection->reply.silent)
        return;
    if (connection->reply.delayMs > 0) {
        // The connection may end during the delay. The list check finds that out, and the guarded
        // socket pointer covers a new Connection that reuses the freed address.
        QPointer<QTcpSocket> socket = connection->socket;
        QTimer::singleShot(connection->reply.delayMs, this, [this, connection, socket] {
            if (socket && m_connections.contains(connection))
                startReply(connection);
        });
        return;
    }
    startReply(connection);
}

void HttpTestServer::startReply(Connection *connection)
{
    HttpTestReply &reply = connection->reply;
    if (!reply.bodyFile.isEmpty()) {
        connection->file = std::make_unique<QFile>(reply.bodyFile);
        connection->file->open(QIODevice::ReadOnly);
        connection->bodySize = connection->file->size();
    } else if (reply.generatedBodySize >= 0) {
        connection->bodySize = reply.generatedBodySize;
    } else {
        connection->bodySize = reply.body.size();
    }

    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto &header : reply.headers)
        head += header.first + ": " + header.second + "\r\n";
    // The length is that of the whole body even when closeAfterBytes cuts it: a body of 1000 cut
    // at 300 announces 1000, and the client sees it end early.
    if (reply.announceLength && reply.status != 304)
        head += "Content-Length: " + QByteArray::number(connection->bodySize) + "\r\n";
    if (reply.chunked)
        head += "Transfer-Encoding: chunked\r\n";
    head += "Connection: close\r\n\r\n";
    connection->headSize = head.size();
    connection->socket->write(head);
    connection->headersSent = true;
    connection->held = reply.holdBody;

    if (reply.status == 304 || reply.status == 204)
        connection->bodySize = 0;
    // The first piece goes out at once below unless held, the rest on the ticks. While the body is
    // held, the ticks do nothing.
    if (reply.chunkSize > 0) {
        connection->timer = new QTimer(connection->socket);
        connection->timer->setInterval(qMax(0, reply.chunkIntervalMs));
        connect(connection->timer, &QTimer::timeout, this, [this, connection] {
            if (!connection->held)
                pump(connection);
        });
        connection->timer->start();
    }
    if (!connection->held)
        pump(connection);
}

void HttpTestServer::pump(Connection *connection)
{
    // bytesWritten still fires for the last data after the end was reached; without this check the
    // closing steps would run twice.
    if (connection->finished || connection->socket->state() != QAbstractSocket::ConnectedState)
        return;
    const HttpTestReply &reply = connection->reply;
    const qint64 limit =
        reply.closeAfterBytes >= 0 ? qMin(reply.closeAfterBytes, connection->bodySize) : connection->bodySize;
    const bool trickle = reply.chunkSize > 0;
    while (connection->sent < limit) {
        if (!trickle && connection->socket->bytesToWrite() > kPendingLimit)
            return; // bytesWritten calls back
        // A body of 150000 bytes goes out as 65536, 65536 and 18928. Trickled by 400, a body of
        // 1000 goes as 400, 400 and 200, and the tick after the last piece closes the connection.
        qint64 piece = qMin(limit - connection->sent, trickle ? qint64(reply.chunkSize) : kPumpPiece);
        QByteArray data;
        if (connection->file) {
            data = connection->file->read(piece);
        } else if (reply.generatedBodySize >= 0) {
            data = QByteArray(int(piece), 'x');
        } else {
            data = reply.body.mid(int(connection->sent), int(piece));
        }
        if (data.isEmpty())
            break;
        // Counted before the chunk framing is added, so closeAfterBytes measures the body alone. A
        // piece of 400 bytes is framed with the hexadecimal length 190.
        connection->sent += data.size();
        if (reply.chunked)
            data = QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
        connection->socket->write(data);
        if (trickle)
            return; // the timer sends the next piece
    }
    if (connection->timer)
        connection->timer->stop();
    if (reply.chunked && connection->sent >= connection->bodySize)
        connection->socket->write("0\r\n\r\n");
    // Set before the disconnect, which can emit disconnected within the call and so delete the
    // connection; nothing may touch it afterwards. Unlike abort(), disconnectFromHost() lets the
    // queued bytes go out first.
    connection->finished = true;
    connection->socket->disconnectFromHost();
}

void HttpTestServer::finishConnection(Connection *connection)
{
    // Removal from the list decides who cleans up, so a repeated call does nothing and never reads
    // the deleted object.
    if (!m_connections.removeOne(connection))
        return;
    connection->finished = true;
    if (connection->timer) {
        connection->timer->stop();
        connection->timer->disconnect();
    }
    // The slots hold the raw pointer and must be gone before the delete. The socket itself is
    // deleted later, because this can run inside one of its own signals.
    connection->socket->disconnect(this);
    connection->socket->deleteLater();
    delete connection;
}
