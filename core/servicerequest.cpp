#include "core/servicerequest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace {
// The largest piece a receiver gets, and the most a streamed body waits in the reply before it
// is taken: a large arrival is never buffered or copied whole.
constexpr qint64 kPiece = 1024 * 1024;

ServiceReply::Failure failureOf(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::NoError)
        return ServiceReply::NoFailure;
    // Cancelled from outside this request: the manager shutting down, or the reply aborted
    // directly.
    if (error == QNetworkReply::OperationCanceledError)
        return ServiceReply::Aborted;
    // Content and server errors stand for an error status: that is still a whole answer, with
    // its status, headers and body.
    const int code = int(error);
    if ((code >= QNetworkReply::ContentAccessDenied && code <= QNetworkReply::UnknownContentError)
        || (code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError))
        return ServiceReply::NoFailure;
    return ServiceReply::TransferFailed;
}
} // namespace

QByteArray ServiceReply::header(const QByteArray &name) const
{
    const QByteArray wanted = name.toLower();
    for (const auto &pair : headers) {
        if (pair.first.toLower() == wanted)
            return pair.second;
    }
    return QByteArray();
}

qint64 ServiceReply::countableLength() const
{
    const QByteArray encoding = header("Content-Encoding").trimmed().toLower();
    if ((status >= 100 && status < 200) || status == 204 || status == 304
        || !(encoding.isEmpty() || encoding == "identity"))
        return -1;
    bool valid = false;
    const qint64 length = header("Content-Length").trimmed().toLongLong(&valid);
    return valid && length >= 0 ? length : -1;
}

ServiceRequest::ServiceRequest(QNetworkAccessManager *manager, const QUrl &url, qint64 bodyCap,
                               QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_url(url)
    , m_cap(qMax<qint64>(0, bodyCap))
{
    qRegisterMetaType<ServiceReply>();
}

ServiceRequest::~ServiceRequest()
{
    if (m_reply && !m_finished) {
        // Nobody waits for this request any more: its reply goes without reaching a handler.
        m_finished = true;
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void ServiceRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    m_headers.append({name, value});
}

void ServiceRequest::setIdleTimeout(int milliseconds)
{
    m_idleTimeout = qMax(1, milliseconds);
}

void ServiceRequest::setRedirectPolicy(QNetworkRequest::RedirectPolicy policy)
{
    m_redirectPolicy = policy;
}

void ServiceRequest::setBodyReceiver(BodyReceiver receiver)
{
    m_receiver = std::move(receiver);
}

void ServiceRequest::get()
{
    send(QByteArrayLiteral("GET"), QByteArray());
}

void ServiceRequest::post(const QByteArray &body)
{
    send(QByteArrayLiteral("POST"), body);
}

bool ServiceRequest::isRunning() const
{
    return m_sent && !m_finished;
}

void ServiceRequest::send(const QByteArray &verb, const QByteArray &body)
{
    if (m_sent)
        return;
    m_sent = true;

    QNetworkRequest request(m_url);
    for (const auto &header : qAsConst(m_headers))
        request.setRawHeader(header.first, header.second);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, m_redirectPolicy);
    m_reply = verb == "POST" ? m_manager->post(request, body) : m_manager->get(request);
    // The toolkit reads the socket on a thread of its own; unthrottled, it would keep buffering
    // a body for as long as this thread takes to see a readyRead, far past any cap. A kept body
    // may arrive up to the cap in one go; a streamed one waits for each piece to be taken.
    m_reply->setReadBufferSize(m_receiver ? kPiece : m_cap + 1);

    // A child of this request, so it never fires once the request is gone.
    m_idleTimer = new QTimer(this);
    m_idleTimer->setSingleShot(true);
    m_idleTimer->setInterval(m_idleTimeout);
    connect(m_idleTimer, &QTimer::timeout, this, [this] { stop(ServiceReply::TimedOut); });

    // readyRead, not downloadProgress, for the cap: the toolkit holds progress reports back to
    // one per 100 ms, while every piece of the body comes with a readyRead.
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        m_idleTimer->start();
        if (!takeArrived())
            stop(m_stopReason);
    });
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        m_idleTimer->start();
        emit downloadProgress(received, total);
    });
    // A large body going out counts as activity as well.
    connect(m_reply, &QNetworkReply::uploadProgress, m_idleTimer, [this] { m_idleTimer->start(); });
    connect(m_reply, &QNetworkReply::finished, this, &ServiceRequest::onReplyFinished);
    m_idleTimer->start();
}

bool ServiceRequest::takeArrived()
{
    while (!m_finished && m_reply && m_reply->bytesAvailable() > 0) {
        const qint64 available = m_reply->bytesAvailable();
        // Checked before anything is read, so that nothing past the cap is ever copied.
        if (m_received + available > m_cap) {
            m_stopReason = ServiceReply::OverCap;
            return false;
        }
        if (!m_receiver) {
            m_body += m_reply->read(available);
            m_received = m_body.size();
            continue;
        }
        const QByteArray piece = m_reply->read(qMin(available, kPiece));
        m_received += piece.size();
        if (!m_receiver(piece)) {
            m_stopReason = ServiceReply::Aborted;
            return false;
        }
    }
    return true;
}

void ServiceRequest::abort()
{
    stop(ServiceReply::Aborted);
}

void ServiceRequest::stop(ServiceReply::Failure failure)
{
    if (!m_reply || m_finished)
        return;
    m_stopReason = failure;
    const QPointer<ServiceRequest> self(this);
    // Qt runs the reply's finish (and so onReplyFinished and every finished handler) inside
    // abort(); a reply that had already finished without telling yet emits nothing.
    m_reply->abort();
    if (self && !m_finished)
        onReplyFinished();
}

void ServiceRequest::onReplyFinished()
{
    if (m_finished || !m_reply)
        return;
    if (m_stopReason == ServiceReply::NoFailure)
        takeArrived();
    m_finished = true;
    m_idleTimer->stop();

    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    ServiceReply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.headers = reply->rawHeaderPairs();
    result.failure = m_stopReason != ServiceReply::NoFailure ? m_stopReason : failureOf(reply->error());
    result.networkError = reply->error();
    result.errorText = reply->errorString();
    // Qt asks again once when a connection closes in the middle of a body, and may then end the
    // reply without an error, short of the length the server announced.
    const qint64 announced = result.countableLength();
    if (result.failure == ServiceReply::NoFailure && announced >= 0 && m_received != announced) {
        result.failure = ServiceReply::TransferFailed;
        result.networkError = QNetworkReply::RemoteHostClosedError;
        result.errorText = tr("The answer ended after %1 of %2 bytes").arg(m_received).arg(announced);
    }
    result.body = std::move(m_body);
    m_body = QByteArray();
    reply->disconnect(this);
    reply->deleteLater();

    // A handler may delete this request or run an event loop that does.
    const QPointer<ServiceRequest> self(this);
    emit finished(result);
    if (self)
        deleteLater();
}
