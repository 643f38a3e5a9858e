// The mod service client: service URLs, the requests every road of the engine sends (with
// the caps and times of core/servicelimits.h), the catalog with its cache on disk and
// ETag revalidation, the download and rating statistics, and the per-mod detail document.

#include "mods/mods.h"

#include "core/fileops.h"
#include "core/servicelimits.h"
#include "core/servicerequest.h"
#include "mods/storelayout.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>

namespace {
const char *const kCounterKeys[] = {"downloads", "rating_count", "rating_average", "review_count"};
const char *const kDetailKeys[] = {"game_version", "requires_new_game", "current_game_version", "game_status",
                                   "is_current"};

// A file name of the service under one of its folders, percent-encoded whole so that it
// stays one path segment whatever it holds.
QString serviceFilePath(const char *folder, const QString &fileName)
{
    return QLatin1String(folder) + QString::fromLatin1(QUrl::toPercentEncoding(fileName));
}

bool parseObject(const QByteArray &bytes, QJsonObject *object)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return false;
    *object = document.object();
    return true;
}
} // namespace

QUrl Mods::defaultCatalogUrl()
{
    return QUrl(QStringLiteral("https://mods.zelmora.ru/mods/api/catalog"));
}

QUrl Mods::endpoint(const QString &path) const
{
    return m_catalogUrl.resolved(QUrl(path, QUrl::TolerantMode));
}

ServiceRequest *Mods::newRequest(const QUrl &url, qint64 cap, ServiceRequest::Kind kind)
{
    auto *request = new ServiceRequest(&networkManager, url, cap, this);
    request->setTiming(m_requestTimings[kind]);
    return request;
}

ServiceRequest *Mods::documentRequest(const QUrl &url, qint64 cap, const QByteArray &etag,
                                      QNetworkRequest::RedirectPolicy redirects)
{
    ServiceRequest *request = newRequest(url, cap);
    request->setHeader("Accept", "application/json");
    if (!etag.isEmpty())
        request->setHeader("If-None-Match", etag);
    request->setRedirectPolicy(redirects);
    return request;
}

ServiceRequest *Mods::manifestRequest(const QString &fileName)
{
    return newRequest(endpoint(serviceFilePath("/mods/manifest/", fileName)), ServiceLimits::kManifest);
}

ServiceRequest *Mods::archiveRequest(const QString &fileName, QNetworkRequest::RedirectPolicy redirects,
                                     std::function<bool(const QByteArray &)> receiver)
{
    ServiceRequest *request = newRequest(endpoint(serviceFilePath("/mods/download/", fileName)),
                                         ServiceLimits::kModArchive, ServiceRequest::Kind::ModArchive);
    request->setRedirectPolicy(redirects);
    request->setBodyReceiver(std::move(receiver));
    connect(request, &ServiceRequest::downloadProgress, this, &Mods::downloadProgress);
    return request;
}

void Mods::sendRequest(ServiceRequest *request, QPointer<ServiceRequest> *running,
                       std::function<void(const ServiceReply &)> handler)
{
    if (running)
        *running = request;
    connect(request, &ServiceRequest::finished, this, [running, handler](const ServiceReply &reply) {
        if (running)
            *running = nullptr;
        handler(reply);
    });
    request->get();
}

bool Mods::readAnswer(const ServiceReply &reply, QJsonObject *object)
{
    return reply.networkError == QNetworkReply::NoError && reply.status == 200
        && readObjectBody(reply, object);
}

bool Mods::readObjectBody(const ServiceReply &reply, QJsonObject *object)
{
    // A body cut off at its cap is no document, whatever its first bytes say.
    return reply.failure != ServiceReply::OverCap && parseObject(reply.body, object);
}

bool Mods::readObjectFile(const QString &name, qint64 cap, QJsonObject *object) const
{
    QFile file(statePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // read(n) allocates all n bytes before it reads: a small file takes a buffer of its own
    // size (and one byte to see that it grew), not one as large as the cap.
    const QByteArray bytes = file.read(qBound<qint64>(1, file.size() + 1, cap + 1));
    return bytes.size() <= cap && parseObject(bytes, object);
}

QByteArray Mods::encodedCatalogUrl() const
{
    return m_catalogUrl.toEncoded(QUrl::FullyEncoded);
}

void Mods::loadCatalogCache()
{
    // The cache belongs to one catalog URL; one of another URL (a changed environment
    // variable or launcher.ini) would show mods of another service.
    QFile sourceFile(statePath(StoreLayout::kCatalogSourceFile));
    if (!sourceFile.open(QIODevice::ReadOnly) || sourceFile.readAll().trimmed() != encodedCatalogUrl())
        return;
    QJsonObject cached;
    if (!readObjectFile(StoreLayout::kCatalogFile, ServiceLimits::kCatalog, &cached))
        return;

    m_catalog = cached;
    cachedCatalog = cached;
    hasCachedCatalog = true;
    catalogAvailable = true;
    QFile etagFile(statePath(StoreLayout::kCatalogEtagFile));
    if (etagFile.open(QIODevice::ReadOnly))
        catalogEtag = etagFile.readAll().trimmed();
}

void Mods::refreshCatalog()
{
    if (shuttingDown || catalogReply)
        return;
    sendRequest(documentRequest(m_catalogUrl, ServiceLimits::kCatalog,
                                catalogAvailable ? catalogEtag : QByteArray(),
                                QNetworkRequest::NoLessSafeRedirectPolicy),
                &catalogReply, [this](const ServiceReply &reply) { onCatalogReply(reply); });
}

void Mods::onCatalogReply(const ServiceReply &reply)
{
    if (shuttingDown)
        return;

    // A body cut off at the cap failed only because of its size.
    const bool answered =
        reply.networkError == QNetworkReply::NoError || reply.failure == ServiceReply::OverCap;

    if (answered && reply.status == 200) {
        QJsonObject answer;
        if (!readObjectBody(reply, &answer)
            || !FileOps::writeBytes(statePath(StoreLayout::kCatalogFile), reply.body)) {
            // The catalog in memory, its ETag and the three files stay as they were.
            emit catalogStatus(tr("Ошибка чтения или сохранения каталога модов"));
        } else {
            m_catalog = answer;
            catalogAvailable = true;
            catalogEtag = reply.header("ETag");
            FileOps::writeBytes(statePath(StoreLayout::kCatalogEtagFile), catalogEtag);
            FileOps::writeBytes(statePath(StoreLayout::kCatalogSourceFile), encodedCatalogUrl());
            emit catalogChanged();
            emit catalogStatus(QString());
        }
    } else if (answered && reply.status == 304 && catalogAvailable) {
        emit catalogStatus(QString());
    } else if (catalogAvailable) {
        emit catalogStatus(tr("Сервер недоступен — показан сохранённый каталог"));
    } else {
        emit catalogStatus(tr("Каталог модов недоступен: %1").arg(reply.errorText));
    }

    if (catalogAvailable)
        refreshStats();
}

void Mods::refreshStats()
{
    if (shuttingDown || !catalogAvailable || statsReply)
        return;
    sendRequest(
        newRequest(endpoint(QStringLiteral("/mods/api/stats")), ServiceLimits::kStats),
        &statsReply, [this](const ServiceReply &reply) { onStatsReply(reply); });
}

void Mods::onStatsReply(const ServiceReply &reply)
{
    QJsonObject answer;
    if (shuttingDown || !readAnswer(reply, &answer) || !mergeStats(answer))
        return;
    // Only here is the catalog re-serialised; a failed write keeps the previous file, which
    // the next catalog answer replaces anyway.
    FileOps::writeBytes(statePath(StoreLayout::kCatalogFile),
                        QJsonDocument(m_catalog).toJson(QJsonDocument::Indented));
    emit catalogChanged();
}

bool Mods::mergeStats(const QJsonObject &answer)
{
    bool changed = false;
    for (auto it = m_catalog.begin(); it != m_catalog.end(); ++it) {
        QJsonObject entry = it.value().toObject();
        const QJsonObject counters = answer.value(it.key()).toObject();
        bool entryChanged = false;
        for (const char *key : kCounterKeys) {
            const QLatin1String name(key);
            const QJsonValue sent = counters.value(name);
            const QJsonValue value = sent.isDouble() ? sent : QJsonValue(0);
            if (entry.value(name) != value) {
                entry.insert(name, value);
                entryChanged = true;
            }
        }
        if (entryChanged) {
            it.value() = entry;
            changed = true;
        }
    }
    return changed;
}

void Mods::requestDetail(const QString &slug, const QString &language)
{
    if (shuttingDown || !m_catalog.contains(slug))
        return;
    // Percent-encoded whole, so that a slug stays one path segment whatever it holds.
    const QString path = QStringLiteral("/mods/api/detail/")
        + QString::fromLatin1(QUrl::toPercentEncoding(slug)) + QStringLiteral("?lang=")
        + QString::fromLatin1(QUrl::toPercentEncoding(language));
    const QByteArray etagAtRequest = catalogEtag;
    // No running pointer: every call sends a request of its own.
    sendRequest(newRequest(endpoint(path), ServiceLimits::kDetail), nullptr,
                [this, slug, etagAtRequest](const ServiceReply &reply) {
                    onDetailReply(reply, slug, etagAtRequest);
                });
}

void Mods::onDetailReply(const ServiceReply &reply, const QString &slug, const QByteArray &etagAtRequest)
{
    // An answer asked against an older catalog may undo what the newer catalog says.
    if (shuttingDown || catalogEtag != etagAtRequest || reply.networkError != QNetworkReply::NoError)
        return;
    QJsonObject detail;
    if (!readObjectBody(reply, &detail) || !m_catalog.contains(slug))
        return;

    if (mergeDetail(slug, detail)) {
        emit catalogChanged();
        refreshCatalog();
    }
    emit detailReady(slug, detail);
}

bool Mods::mergeDetail(const QString &slug, const QJsonObject &detail)
{
    QJsonObject entry = m_catalog.value(slug).toObject();
    bool changed = false;
    for (const char *key : kDetailKeys) {
        const QLatin1String name(key);
        if (name == QLatin1String("requires_new_game")
            && entry.value(name).toBool() == detail.value(name).toBool())
            continue;
        if (!detail.contains(name) || entry.value(name) == detail.value(name))
            continue;
        entry.insert(name, detail.value(name));
        changed = true;
    }
    if (changed)
        m_catalog.insert(slug, entry);
    return changed;
}
