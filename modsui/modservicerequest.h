#pragma once

#include "core/servicerequest.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

class Mods;
class QNetworkAccessManager;

// One read-only request of the mod windows to the mod service (icons, screenshots, comments,
// file lists): a fixed path with a name or slug appended as exactly one path segment, on the
// engine's service, as a plain GET that follows no redirect. It ends after at most 15 s (the
// engine's timing of the mod windows' reads) however steadily the body trickles, and as soon
// as the body (or the length the server announces) passes the cap. No retries.
//
// Ends in exactly one finished signal, then deletes itself and its reply; destroying it (or
// its parent) first stops it without a signal.
class ModServiceRequest : public QObject
{
    Q_OBJECT

public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    // Sends GET `path` + `name` as one segment (then `query`, when given) through `network`;
    // the request is a child of `parent`. Null, and nothing sent, for a name that cannot be
    // one segment.
    static ModServiceRequest *get(QNetworkAccessManager *network, const Mods &mods, const QString &path,
                                  const QString &name, qint64 cap, QObject *parent,
                                  const Headers &headers = Headers(), const QUrlQuery &query = QUrlQuery());
    // `path` + `name` percent-encoded as one segment, on the engine's service; empty for an
    // empty name, "." or "..", which would name another path of the service.
    static QUrl serviceUrl(const Mods &mods, const QString &path, const QString &name);
    // The mod's page on the service's web site, for the desktop's browser: never with the
    // catalog URL's user name or password. Empty for a slug that cannot be one segment.
    static QUrl detailPageUrl(const QUrl &catalogUrl, const QString &slug);

    // The limit of the whole request on the engine's service: ServiceLimits::kModWindowLimit
    // unless the engine was given other request timings.
    static int timeLimit(const Mods &mods);

signals:
    void finished(const ServiceReply &reply);

private:
    ModServiceRequest(ServiceRequest *request, QObject *parent);
    void onFinished(const ServiceReply &reply);
};
