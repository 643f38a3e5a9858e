#include "core/servicerequest.h"

#include "core/servicelimits.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace {
QByteArray headerIn(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    const QByteArray wanted = name.toLower();
    for (const auto &pair : headers) {
        if (pair.first.toLower() == wanted)
            return pair.second;
    }
    return QByteArray();
}

// A body in any coding but identity: the request asks for identity alone, so such a body is
// one the server was never asked for.
bool unexpectedEncoding(const QList<QPair<QByteArray, QByteArray>> &headers)
{
    const QByteArray encoding = headerIn(headers, "Content-Encoding").trimmed().toLower();
    return !(encoding.isEmpty() || encoding == "identity");
}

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
    return headerIn(headers, name);
}

qint64 ServiceReply::countableLength() const
{
    return countableLength(status, headers);
}

qint64 ServiceReply::countableLength(int status, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    const QByteArray encoding = headerIn(headers, "Content-Encoding").trimmed().toLower();
    if ((status >= 100 && status < 200) || status == 204 || status == 304
        || !(encoding.isEmpty() || encoding == "identity"))
        return -1;
    bool valid = false;
    const qint64 length = headerIn(headers, "Content-Length").trimmed().toLongLong(&valid);
    return valid && length >= 0 ? length : -1;
}

ServiceRequest::Timing ServiceRequest::shippedTiming(Kind kind)
{
    using namespace ServiceLimits;
    Timing timing;
    switch (kind) {
    case Kind::ModDocument:
        timing.idleTimeout = kModApiIdleTimeout;
        timing.deadline = kDocumentDeadline;
        break;
    case Kind::ModArchive:
        timing.idleTimeout = kModArchiveIdleTimeout;
        timing.lowSpeedWindow = kLowSpeedWindow;
        timing.lowSpeedBytes = kLowSpeedBytes;
        break;
    case Kind::ModWindow:
        timing.idleTimeout = kModWindowLimit;
        timing.deadline = kModWindowLimit;
        break;
    case Kind::UpdateDocument:
        timing.idleTimeout = kUpdateIdleTimeout;
        timing.deadline = kDocumentDeadline;
        break;
    case Kind::UpdateArchive:
        timing.idleTimeout = kUpdateIdleTimeout;
        timing.lowSpeedWindow = kLowSpeedWindow;
        timing.lowSpeedBytes = kLowSpeedBytes;
        break;
    case Kind::Translation:
        timing.idleTimeout = kTranslationIdleTimeout;
        timing.deadline = kDocumentDeadline;
        break;
    }
    return timing;
}

ServiceRequest::Timings::Timings()
{
    for (int index = 0; index < kKinds; ++index)
        m_timings[size_t(index)] = shippedTiming(Kind(index));
}

ServiceRequest::ServiceRequest(QNetworkAccessManager *manager, const QUrl &url, qint64 bodyCap,
                               QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_url(url)
    , m_cap(qMax<qint64>(0, bodyCap))
    , m_limit(m_cap)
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

void ServiceRequest::setTiming(const Timing &timing)
{
    m_timing = timing;
    m_timing.idleTimeout = qMax(1, timing.idleTimeout);
    m_timing.deadline = qMax(0, timing.deadline);
    m_timing.lowSpeedWindow = qMax(0, timing.lowSpeedWindow);
}

void ServiceRequest::setIdleTimeout(int milliseconds)
{
    m_timing.idleTimeout = qMax(1, milliseconds);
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
    // Set last, over any a caller gave: without it the network layer asks for gzip and deflate
    // and inflates the body on its own thread, unbounded, before a byte reaches the cap below.
    // With a header of ours it inflates nothing, so every byte counted is a byte that came.
    request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, m_redirectPolicy);
    m_reply = verb == "POST" ? m_manager->post(request, body) : m_manager->get(request);
    limitReadAhead();

    // Children of this request, so that none fires once the request is gone.
    m_idleTimer = new QTimer(this);
    m_idleTimer->setSingleShot(true);
    m_idleTimer->setInterval(m_timing.idleTimeout);
    connect(m_idleTimer, &QTimer::timeout, this, [this] { stop(ServiceReply::TimedOut); });
    if (m_timing.deadline > 0) {
        m_deadlineTimer = new QTimer(this);
        m_deadlineTimer->setSingleShot(true);
        connect(m_deadlineTimer, &QTimer::timeout, this, [this] { stop(ServiceReply::TimedOut); });
        m_deadlineTimer->start(m_timing.deadline);
    }
    if (m_timing.lowSpeedWindow > 0 && m_timing.lowSpeedBytes > 0) {
        m_lowSpeedTimer = new QTimer(this);
        connect(m_lowSpeedTimer, &QTimer::timeout, this, &ServiceRequest::onLowSpeedWindow);
        m_lowSpeedTimer->start(m_timing.lowSpeedWindow);
    }

    connect(m_reply, &QNetworkReply::metaDataChanged, this, &ServiceRequest::onMetaData);
    // A followed redirect is a transfer of its own there, started as late as a POST.
    connect(m_reply, &QNetworkReply::redirected, this, &ServiceRequest::limitReadAhead);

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

void ServiceRequest::limitReadAhead()
{
    // The toolkit reads the socket on a thread of its own; unthrottled, it would keep buffering
    // a body for as long as this thread takes to see a readyRead, far past any cap, and while a
    // fast server keeps the socket full it reads on without ever turning to its events, so not
    // even an abort reaches it and the connection streams on. A kept body may arrive up to the
    // cap in one go; a streamed one waits for each piece to be taken.
    // That thread learns the limit only from a transfer already started there. A GET starts
    // inside get(); a request with a body, and each followed redirect, starts from a call queued
    // on this thread, and a limit set before that call is lost. Queued behind that call, the
    // limit follows the start to the toolkit's thread, long before an answer can get there.
    if (!m_reply)
        return;
    const qint64 size = m_receiver ? kPiece : m_cap + 1;
    m_reply->setReadBufferSize(size);
    QNetworkReply *reply = m_reply;
    QMetaObject::invokeMethod(
        reply, [reply, size] { reply->setReadBufferSize(size); }, Qt::QueuedConnection);
}

void ServiceRequest::onMetaData()
{
    if (m_finished || !m_reply)
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (unexpectedEncoding(m_reply->rawHeaderPairs())) {
        stop(ServiceReply::UnexpectedEncoding);
        return;
    }
    const qint64 announced = ServiceReply::countableLength(status, m_reply->rawHeaderPairs());
    // Headers come again after a followed redirect: the limit is always the last answer's.
    m_limit = announced >= 0 ? qMin(announced, m_cap) : m_cap;
    // A body announced past the cap would only fail once the cap's worth of it had come.
    if (announced > m_cap)
        stop(ServiceReply::OverCap);
}

void ServiceRequest::onLowSpeedWindow()
{
    if (m_finished || !m_reply)
        return;
    // What the reply holds but was not taken yet has arrived as well.
    const qint64 arrived = m_received + m_reply->bytesAvailable();
    if (arrived - m_windowStart < m_timing.lowSpeedBytes) {
        stop(ServiceReply::TooSlow);
        return;
    }
    m_windowStart = arrived;
}

bool ServiceRequest::takeArrived()
{
    while (!m_finished && m_reply && m_reply->bytesAvailable() > 0) {
        const qint64 available = m_reply->bytesAvailable();
        // Checked before anything is read, so that nothing past the cap (or past the length
        // the answer announced) is ever copied.
        if (m_received + available > m_limit) {
            m_stopReason = ServiceReply::OverCap;
            return false;
        }
        if (!m_receiver) {
            m_body += m_reply->read(available);
            m_received = m_body.size();
            continue;
        }
        // One buffer for every piece: a receiver that keeps a piece shares it, and the next
        // read then gets a buffer of its own.
        const qint64 wanted = qMin(available, kPiece);
        m_piece.resize(int(wanted));
        const qint64 read = m_reply->read(m_piece.data(), wanted);
        if (read <= 0)
            break;
        m_piece.resize(int(read));
        m_received += read;
        if (!m_receiver(m_piece)) {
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
    // A reply whose headers came with its end: the coding is judged here as well.
    if (m_stopReason == ServiceReply::NoFailure && unexpectedEncoding(m_reply->rawHeaderPairs())) {
        m_stopReason = ServiceReply::UnexpectedEncoding;
        m_body.clear();
    }
    if (m_stopReason == ServiceReply::NoFailure)
        takeArrived();
    m_finished = true;
    m_idleTimer->stop();
    if (m_deadlineTimer)
        m_deadlineTimer->stop();
    if (m_lowSpeedTimer)
        m_lowSpeedTimer->stop();

    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    ServiceReply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.headers = reply->rawHeaderPairs();
    result.failure = m_stopReason != ServiceReply::NoFailure ? m_stopReason : failureOf(reply->error());
    result.networkError = reply->error();
    result.errorText = reply->errorString();
    // The limits this request enforces are named as such, not as the abort that ended them.
    switch (m_stopReason) {
    case ServiceReply::TimedOut:
        result.networkError = QNetworkReply::TimeoutError;
        result.errorText = tr("Сервис не ответил вовремя");
        break;
    case ServiceReply::TooSlow:
        result.networkError = QNetworkReply::TimeoutError;
        result.errorText = tr("Сервис передаёт данные слишком медленно");
        break;
    case ServiceReply::OverCap:
        result.errorText = tr("The answer is larger than %1 bytes").arg(m_limit);
        break;
    case ServiceReply::UnexpectedEncoding:
        result.networkError = QNetworkReply::ProtocolFailure;
        result.errorText = tr("Сервис прислал сжатый ответ, который не запрашивали");
        break;
    default:
        break;
    }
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
    m_piece = QByteArray();
    reply->disconnect(this);
    reply->deleteLater();

    // A handler may delete this request or run an event loop that does.
    const QPointer<ServiceRequest> self(this);
    emit finished(result);
    if (self)
        deleteLater();
}
