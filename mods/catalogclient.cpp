// The mod service client: service URLs, the idle time-out and body caps every request of
// the engine shares, the catalog with its cache on disk and ETag revalidation, the
// download and rating statistics, and the per-mod detail document.

#include "mods/mods.h"

#include "core/fileops.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {
constexpr int kApiIdleTimeout = 15000;
constexpr int kArchiveIdleTimeout = 30000;

constexpr qint64 kCatalogCap = 32 * 1024 * 1024;
constexpr qint64 kStatsCap = 8 * 1024 * 1024;
constexpr qint64 kDetailCap = 1024 * 1024;

// Set on a reply that capBody cut off, so that its handler sees an oversized body and not
// the cancellation error that the abort leaves behind.
constexpr char kBodyCutProperty[] = "zelBodyCut";

int apiIdleOverride = 0;
int archiveIdleOverride = 0;

const QLatin1String kCatalogFile("catalog.json");
const QLatin1String kEtagFile("catalog.etag");
const QLatin1String kSourceFile("catalog.source");

const char *const kCounterKeys[] = {"downloads", "rating_count", "rating_average", "review_count"};
const char *const kDetailKeys[] = {"game_version", "requires_new_game", "current_game_version", "game_status",
                                   "is_current"};
} // namespace

QUrl Mods::defaultCatalogUrl()
{
    return QUrl(QStringLiteral("https://mods.zelmora.ru/mods/api/catalog"));
}

QUrl Mods::endpoint(const QString &path) const
{
    return m_catalogUrl.resolved(QUrl(path, QUrl::TolerantMode));
}

void Mods::setIdleTimeoutsForTests(int apiMilliseconds, int archiveMilliseconds)
{
    apiIdleOverride = qMax(0, apiMilliseconds);
    archiveIdleOverride = qMax(0, archiveMilliseconds);
}

int Mods::apiIdleTimeout()
{
    return apiIdleOverride > 0 ? apiIdleOverride : kApiIdleTimeout;
}

int Mods::archiveIdleTimeout()
{
    return archiveIdleOverride > 0 ? archiveIdleOverride : kArchiveIdleTimeout;
}

void Mods::setTimeout(QNetworkReply *reply, int milliseconds)
{
    // A child of the reply, so the timer goes away with it and never fires on a dead reply.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setInterval(milliseconds);
    QObject::connect(timer, &QTimer::timeout, reply, [reply] {
        if (reply->isRunning())
            reply->abort();
    });
    // The limit is on silence, not on the whole transfer: a slow but steady body goes on.
    QObject::connect(reply, &QNetworkReply::downloadProgress, timer, [timer] { timer->start(); });
    timer->start();
}

void Mods::capBody(QNetworkReply *reply, qint64 cap)
{
    // readyRead, not downloadProgress: the toolkit holds progress reports back to one per
    // 100 ms, while every piece of the body comes with a readyRead. Nothing is read before
    // the reply finishes, so what is available is everything received so far.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, cap] {
        if (reply->bytesAvailable() > cap && reply->isRunning()) {
            reply->setProperty(kBodyCutProperty, true);
            // abort() runs the finish handler right here; nothing may follow it.
            reply->abort();
        }
    });
}

namespace {
bool parseObject(const QByteArray &bytes, qint64 cap, QJsonObject *object)
{
    if (bytes.size() > cap)
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return false;
    *object = document.object();
    return true;
}
} // namespace

bool Mods::readObjectBody(QNetworkReply *reply, qint64 cap, QJsonObject *object, QByteArray *body)
{
    if (reply->property(kBodyCutProperty).toBool())
        return false;
    // Only what arrived, never more than one byte past the cap: read(n) would allocate all
    // n bytes first.
    const QByteArray bytes = reply->read(qBound<qint64>(1, reply->bytesAvailable(), cap + 1));
    if (body)
        *body = bytes;
    return parseObject(bytes, cap, object);
}

bool Mods::readObjectFile(const QString &name, qint64 cap, QJsonObject *object) const
{
    QFile file(statePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // read(n) allocates all n bytes before it reads: a small file takes a buffer of its own
    // size (and one byte to see that it grew), not one as large as the cap.
    return parseObject(file.read(qBound<qint64>(1, file.size() + 1, cap + 1)), cap, object);
}

QByteArray Mods::encodedCatalogUrl() const
{
    return m_catalogUrl.toEncoded(QUrl::FullyEncoded);
}

void Mods::loadCatalogCache()
{
    // The cache belongs to one catalog URL; one of another URL (a changed environment
    // variable or launcher.ini) would show mods of another service.
    QFile sourceFile(statePath(kSourceFile));
    if (!sourceFile.open(QIODevice::ReadOnly) || sourceFile.readAll().trimmed() != encodedCatalogUrl())
        return;
    QJsonObject cached;
    if (!readObjectFile(kCatalogFile, kCatalogCap, &cached))
        return;

    m_catalog = cached;
    cachedCatalog = cached;
    hasCachedCatalog = true;
    catalogAvailable = true;
    QFile etagFile(statePath(kEtagFile));
    if (etagFile.open(QIODevice::ReadOnly))
        catalogEtag = etagFile.readAll().trimmed();
}

void Mods::refreshCatalog()
{
    if (shuttingDown || catalogReply)
        return;
    QNetworkRequest request(m_catalogUrl);
    request.setRawHeader("Accept", "application/json");
    if (catalogAvailable && !catalogEtag.isEmpty())
        request.setRawHeader("If-None-Match", catalogEtag);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);

    QNetworkReply *reply = networkManager.get(request);
    catalogReply = reply;
    capBody(reply, kCatalogCap);
    setTimeout(reply, apiIdleTimeout());
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onCatalogReply(reply); });
}

void Mods::onCatalogReply(QNetworkReply *reply)
{
    catalogReply = nullptr;
    reply->deleteLater();
    if (shuttingDown)
        return;

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A body cut off at the cap failed only because of its size.
    const bool answered =
        reply->error() == QNetworkReply::NoError || reply->property(kBodyCutProperty).toBool();

    if (answered && status == 200) {
        QJsonObject answer;
        QByteArray body;
        if (!readObjectBody(reply, kCatalogCap, &answer, &body)
            || !FileOps::writeBytes(statePath(kCatalogFile), body)) {
            // The catalog in memory, its ETag and the three files stay as they were.
            emit catalogStatus(tr("Ошибка чтения или сохранения каталога модов"));
        } else {
            m_catalog = answer;
            catalogAvailable = true;
            catalogEtag = reply->rawHeader("ETag");
            FileOps::writeBytes(statePath(kEtagFile), catalogEtag);
            FileOps::writeBytes(statePath(kSourceFile), encodedCatalogUrl());
            emit catalogChanged();
            emit catalogStatus(QString());
        }
    } else if (answered && status == 304 && catalogAvailable) {
        emit catalogStatus(QString());
    } else if (catalogAvailable) {
        emit catalogStatus(tr("Сервер недоступен — показан сохранённый каталог"));
    } else {
        emit catalogStatus(tr("Каталог модов недоступен: %1").arg(reply->errorString()));
    }

    if (catalogAvailable)
        refreshStats();
}

void Mods::refreshStats()
{
    if (shuttingDown || !catalogAvailable || statsReply)
        return;
    QNetworkReply *reply = networkManager.get(QNetworkRequest(endpoint(QStringLiteral("/mods/api/stats"))));
    statsReply = reply;
    capBody(reply, kStatsCap);
    setTimeout(reply, apiIdleTimeout());
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onStatsReply(reply); });
}

void Mods::onStatsReply(QNetworkReply *reply)
{
    statsReply = nullptr;
    reply->deleteLater();
    if (shuttingDown || reply->error() != QNetworkReply::NoError
        || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return;
    QJsonObject answer;
    if (!readObjectBody(reply, kStatsCap, &answer) || !mergeStats(answer))
        return;
    // Only here is the catalog re-serialised; a failed write keeps the previous file, which
    // the next catalog answer replaces anyway.
    FileOps::writeBytes(statePath(kCatalogFile), QJsonDocument(m_catalog).toJson(QJsonDocument::Indented));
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
    QNetworkReply *reply = networkManager.get(QNetworkRequest(endpoint(path)));
    capBody(reply, kDetailCap);
    setTimeout(reply, apiIdleTimeout());
    const QByteArray etagAtRequest = catalogEtag;
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, slug, etagAtRequest] { onDetailReply(reply, slug, etagAtRequest); });
}

void Mods::onDetailReply(QNetworkReply *reply, const QString &slug, const QByteArray &etagAtRequest)
{
    reply->deleteLater();
    // An answer asked against an older catalog may undo what the newer catalog says.
    if (shuttingDown || catalogEtag != etagAtRequest || reply->error() != QNetworkReply::NoError)
        return;
    QJsonObject detail;
    if (!readObjectBody(reply, kDetailCap, &detail) || !m_catalog.contains(slug))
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
