#include "mods/mods.h"

#include "core/errorout.h"
#include "core/fileops.h"
#include "core/lockfile.h"
#include "core/servicerequest.h"
#include "mods/storelayout.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonValue>
#include <QTimer>

namespace {
// How often an engine that found the store in use looks again, so that its windows come alive
// once the other launcher has gone without the player having to do anything.
constexpr int kStoreLockRetryInterval = 2000;
} // namespace

Mods::Mods(const QUrl &catalogUrl, const QString &gameDirectory, QObject *parent)
    : QObject(parent)
    , m_catalogUrl(catalogUrl)
    , gameDir(QDir(gameDirectory).absolutePath())
    , storageRoot(QDir(gameDir).absoluteFilePath(StoreLayout::kRoot))
    , changedFolders(std::make_unique<FileOps::ChangedFolders>())
    , syncBatch(std::make_unique<FileOps::SyncBatch>())
{
    // A storage root that is a link could lead every backup and journal somewhere else.
    if (QFileInfo(storageRoot).isSymLink() || !FileOps::makePath(storageRoot)) {
        markStateInvalid(tr("Недоступна папка хранения модов"));
        return;
    }

    // Catalog cache.
    loadCatalogCache();

    // Updates state.
    loadUpdatesState();
    // The cached catalog stands in for a previous updates answer only while none exists.
    if (updatesLoaded) {
        cachedCatalog = QJsonObject();
        hasCachedCatalog = false;
    }

    // Installed state and recovery, only for the one engine that holds the store.
    openStore();
}

Mods::~Mods()
{
    // The requests go first, while every member their handlers use still exists: a request
    // destroyed while running reaches no handler.
    qDeleteAll(findChildren<ServiceRequest *>(QString(), Qt::FindDirectChildrenOnly));
}

void Mods::markStateInvalid(const QString &message)
{
    stateValid = false;
    m_stateError = message;
}

bool Mods::openStore()
{
    if (!storeLock)
        storeLock = std::make_unique<LockFile>(statePath(StoreLayout::kLockFile));
    switch (storeLock->tryLock()) {
    case LockFile::Result::Locked:
        break;
    case LockFile::Result::Busy:
        // Another engine may be in the middle of a change: its journal, staging and state are
        // not this engine's to read, recover or clean up.
        storeLockPending = true;
        markStateInvalid(tr("Папка модов используется другим окном лаунчера"));
        readHeldState();
        if (!storeLockTimer) {
            storeLockTimer = new QTimer(this);
            storeLockTimer->setInterval(kStoreLockRetryInterval);
            connect(storeLockTimer, &QTimer::timeout, this, &Mods::retryStoreLock);
        }
        storeLockTimer->start();
        return false;
    case LockFile::Result::Failed:
        storeLockPending = false;
        markStateInvalid(tr("Недоступна папка хранения модов"));
        return false;
    }
    storeLockPending = false;
    shownStateSize = shownStateModified = -1;
    if (storeLockTimer)
        storeLockTimer->stop();
    stateValid = true;
    m_stateError.clear();

    QString error;
    if (!loadState(&error)) {
        markStateInvalid(error);
        return false;
    }
    // Recovery of an operation that an earlier run left in its journal.
    if (!recoverTransaction(&error)) {
        markStateInvalid(error);
        return false;
    }
    removeOperationLeftovers();
    return true;
}

void Mods::retryStoreLock()
{
    if (!storeLockPending)
        return;
    const qint64 size = shownStateSize;
    const qint64 modified = shownStateModified;
    openStore();
    // The installed mods and the state's validity changed with the store taken over, or the
    // other engine saved another state meanwhile.
    if (!storeLockPending || size != shownStateSize || modified != shownStateModified)
        emit installedChanged();
}

void Mods::readHeldState()
{
    // The other engine writes its state whole under another name and renames it into place:
    // a read finds its last state or the one before, never half of one.
    const QFileInfo file(statePath(StoreLayout::kStateFile));
    const qint64 size = file.exists() ? file.size() : -1;
    const qint64 modified = file.exists() ? file.lastModified().toMSecsSinceEpoch() : -1;
    if (size == shownStateSize && modified == shownStateModified)
        return;
    shownStateSize = size;
    shownStateModified = modified;
    if (!loadState()) {
        installed = QJsonObject();
        layers = QJsonObject();
        patches = QJsonObject();
    }
}

bool Mods::storeAvailable(QString *error)
{
    retryStoreLock();
    if (storeLockPending) {
        setError(error, m_stateError);
        return false;
    }
    return true;
}

bool Mods::isInstalled(const QString &slug) const
{
    return installed.contains(slug);
}

QString Mods::installedVersion(const QString &slug) const
{
    return installed.value(slug).toObject().value(QLatin1String("version")).toString();
}

QString Mods::installedGameVersion(const QString &slug) const
{
    return installed.value(slug).toObject().value(QLatin1String("game_version")).toString();
}

QJsonObject Mods::installedInfo(const QString &slug) const
{
    return installed.value(slug).toObject();
}

bool Mods::isLocalInstalled(const QString &slug) const
{
    return installed.value(slug).toObject().value(QLatin1String("source")).toString()
        == QLatin1String("local");
}

QString Mods::displayName(const QString &slug) const
{
    const QJsonObject installedEntry = installed.value(slug).toObject();
    const QJsonObject catalogEntry = m_catalog.value(slug).toObject();
    // A local mod is known by what the player typed; any other by the catalog first.
    const bool local = isLocalInstalled(slug);
    const QJsonObject &first = local ? installedEntry : catalogEntry;
    const QJsonObject &second = local ? catalogEntry : installedEntry;

    const bool english = language == QLatin1String("en");
    const QString keys[] = {QStringLiteral("name_") + language, QStringLiteral("name"),
                            english ? QStringLiteral("name_ru") : QStringLiteral("name_en")};
    for (const QString &key : keys) {
        for (const QJsonObject *entry : {&first, &second}) {
            const QString name = entry->value(key).toString().trimmed();
            if (!name.isEmpty() && !name.contains(QChar(QChar::ReplacementCharacter)))
                return name;
        }
    }
    return slug;
}

QStringList Mods::installedSlugs() const
{
    QStringList slugs = installed.keys();
    slugs.sort();
    return slugs;
}

void Mods::setLanguage(const QString &newLanguage)
{
    language = newLanguage == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("ru");
}

void Mods::setOperationsSuspended(bool value)
{
    suspended = value;
    emit installedChanged();
}

void Mods::cancelRequests()
{
    shuttingDown = true;
    suspended = true;
    const QList<ServiceRequest *> requests =
        findChildren<ServiceRequest *>(QString(), Qt::FindDirectChildrenOnly);
    QList<QPointer<ServiceRequest>> running(requests.cbegin(), requests.cend());
    // abort() runs the request's finish handler at once; a handler may end other requests.
    for (const QPointer<ServiceRequest> &request : running) {
        if (request && request->isRunning())
            request->abort();
    }
}
