#include "modsui/modservicerequest.h"

#include "mods/mods.h"

#include <QPointer>

namespace {

// The segment as it goes into a path, or empty when it is not one segment of its own: dots
// stay unencoded, and resolving would read "." and ".." as steps in the path.
QString pathSegment(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

} // namespace

ModServiceRequest::ModServiceRequest(ServiceRequest *request, QObject *parent)
    : QObject(parent)
{
    // Goes with this helper: destroying it first stops the transfer without a signal.
    request->setParent(this);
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

int ModServiceRequest::timeLimit(const Mods &mods)
{
    return mods.requestTimings()[ServiceRequest::Kind::ModWindow].deadline;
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
    // One limit for the whole request, silence included; a body announced past the cap is
    // refused as soon as its headers are in.
    transfer->setTiming(mods.requestTimings()[ServiceRequest::Kind::ModWindow]);

    auto *request = new ModServiceRequest(transfer, parent);
    connect(transfer, &ServiceRequest::finished, request, &ModServiceRequest::onFinished);
    transfer->get();
    return request;
}

void ModServiceRequest::onFinished(const ServiceReply &reply)
{
    // The shared request deletes itself after this; a handler below may delete this helper.
    const QPointer<ModServiceRequest> self(this);
    emit finished(reply);
    if (self)
        deleteLater();
}
