#include "modsui/modservicerequest.h"

#include "mods/mods.h"

#include <QPointer>

namespace {

int timeLimitOverride = 0;

// The segment as it goes into a path, or empty when it is not one segment of its own: dots
// stay unencoded, and resolving would read "." and ".." as steps in the path.
QString pathSegment(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

} // namespace

ModServiceRequest::ModServiceRequest(ServiceRequest *request, qint64 cap, QObject *parent)
    : QObject(parent)
    , m_request(request)
    , m_cap(cap)
{
    m_request->setParent(this);
}

QUrl ModServiceRequest::serviceUrl(const Mods &mods, const QString &path, const QString &name)
{
    const QString segment = pathSegment(name);
    return segment.isEmpty() ? QUrl() : mods.endpoint(path + segment);
}

QUrl ModServiceRequest::detailPageUrl(const QUrl &catalogUrl, const QString &slug)
{
    const QString segment = pathSegment(slug);
    if (segment.isEmpty())
        return QUrl();
    QUrl page = catalogUrl.resolved(QUrl(QStringLiteral("/mods/detail/") + segment, QUrl::TolerantMode));
    page.setUserInfo(QString());
    return page;
}

void ModServiceRequest::setTimeoutForTests(int milliseconds)
{
    timeLimitOverride = qMax(0, milliseconds);
}

int ModServiceRequest::timeLimit()
{
    return timeLimitOverride > 0 ? timeLimitOverride : kTimeLimit;
}

ModServiceRequest *ModServiceRequest::get(QNetworkAccessManager *network, const Mods &mods,
                                          const QString &path, const QString &name, qint64 cap,
                                          QObject *parent, const Headers &headers, const QUrlQuery &query)
{
    QUrl url = serviceUrl(mods, path, name);
    if (url.isEmpty())
        return nullptr;
    if (!query.isEmpty())
        url.setQuery(query);

    auto *transfer = new ServiceRequest(network, url, cap);
    for (const auto &header : headers)
        transfer->setHeader(header.first, header.second);
    transfer->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // The fixed limit below ends the request first; silence alone never ends it sooner.
    transfer->setIdleTimeout(timeLimit());

    auto *request = new ModServiceRequest(transfer, cap, parent);
    connect(transfer, &ServiceRequest::finished, request, &ModServiceRequest::onFinished);
    // Without this a body the server announces far past the cap would only be stopped once
    // the cap's worth of it has arrived.
    connect(transfer, &ServiceRequest::downloadProgress, request, [request](qint64, qint64 total) {
        if (total > request->m_cap)
            request->stop(ServiceReply::OverCap);
    });
    request->m_limit.setSingleShot(true);
    request->m_limit.setInterval(timeLimit());
    connect(&request->m_limit, &QTimer::timeout, request,
            [request] { request->stop(ServiceReply::TimedOut); });
    request->m_limit.start();
    transfer->get();
    return request;
}

void ModServiceRequest::stop(ServiceReply::Failure reason)
{
    if (!m_request || !m_request->isRunning())
        return;
    m_reason = reason;
    // finished runs inside the abort.
    m_request->abort();
}

void ModServiceRequest::onFinished(ServiceReply reply)
{
    m_limit.stop();
    if (m_reason != ServiceReply::NoFailure)
        reply.failure = m_reason;
    // The shared request deletes itself after this; a handler below may delete this helper.
    m_request = nullptr;
    const QPointer<ModServiceRequest> self(this);
    emit finished(reply);
    if (self)
        deleteLater();
}
