// The install and update road: a catalog mod from the refusals at the start, through the
// manifest and the archive download, the archive checks and staging, to the apply, ending
// in exactly one operationFinished for every call that was not ignored.

#include "mods/mods.h"

#include "core/archivedownload.h"
#include "core/fileops.h"
#include "core/pathrules.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <cmath>

namespace {
using FileOps::kStaging;
constexpr qint64 kManifestCap = 8 * 1024 * 1024;
constexpr qint64 kArchiveCap = 500 * 1024 * 1024;

bool requiresNewGame(const QJsonObject &object)
{
    return object.value(QLatin1String("requires_new_game")).toBool();
}

bool isBareServiceFileName(const QJsonValue &value)
{
    return value.isString() && isBareFileName(value.toString());
}

QString servicePath(const char *folder, const QString &fileName)
{
    return QLatin1String(folder) + QString::fromLatin1(QUrl::toPercentEncoding(fileName));
}

// The catalog entry that was verified and would be installed still describes the release the
// catalog offers now.
bool sameRelease(const QJsonObject &taken, const QJsonObject &current)
{
    for (const char *key : {"hash", "version", "game_version"}) {
        if (taken.value(QLatin1String(key)) != current.value(QLatin1String(key)))
            return false;
    }
    return requiresNewGame(taken) == requiresNewGame(current);
}
} // namespace

struct Mods::InstallOperation
{
    QString slug;
    bool update = false;
    // The catalog entry as it was when the operation started: it is what is verified,
    // compared and installed, whatever the catalog holds later.
    QJsonObject entry;
    QString archiveName;
    QList<FileRecord> files;
    QString archivePath;

    // The archive download, shared by the data and the finish handler of its reply. The
    // digest is taken while the bytes stream, so the archive is read from disk only by staging.
    std::unique_ptr<ArchiveDownload> archive;
    // Each reply's handler runs once, whatever signals the reply still sends after an abort.
    bool manifestHandled = false;
    bool archiveHandled = false;
    // Set right before the manifest body is aborted for its size: the cut body counts as no
    // document, not as a failed download.
    bool manifestCut = false;
};

void Mods::install(const QString &slug)
{
    startInstall(slug, false);
}

void Mods::update(const QString &slug)
{
    startInstall(slug, true);
}

void Mods::startInstall(const QString &slug, bool update)
{
    if (busy || suspended)
        return;

    // \z rather than $, which would let a slug end in a line break.
    static const QRegularExpression slugPattern(QStringLiteral("\\A[A-Za-z0-9_-]+\\z"));
    bool allowed = stateValid && catalogAvailable && m_catalog.contains(slug);
    if (allowed && !update)
        allowed = !isInstalled(slug);
    if (allowed && update)
        allowed = isInstalled(slug) && installedUpdateAvailable(slug)
            && localGameStatus(slug) != QLatin1String("future");
    if (!allowed || !slugPattern.match(slug).hasMatch()) {
        emit operationFinished(slug, false,
                               update ? tr("Обновление мода недоступно для этой версии игры")
                                      : tr("Мод недоступен или уже установлен"));
        return;
    }

    auto operation = std::make_shared<InstallOperation>();
    operation->slug = slug;
    operation->update = update;
    operation->entry = m_catalog.value(slug).toObject();
    static const QRegularExpression hashPattern(QStringLiteral("\\A[0-9a-fA-F]{64}\\z"));
    const QJsonValue manifestName = operation->entry.value(QLatin1String("manifest"));
    const QJsonValue archiveName = operation->entry.value(QLatin1String("filename"));
    if (!isBareServiceFileName(manifestName) || !isBareServiceFileName(archiveName)
        || !hashPattern.match(operation->entry.value(QLatin1String("hash")).toString()).hasMatch()) {
        emit operationFinished(slug, false, tr("В каталоге нет корректных данных архива или манифеста"));
        return;
    }
    operation->archiveName = archiveName.toString();
    operation->archivePath = statePath(QStringLiteral("download-%1.zip").arg(modStorageName(slug)));

    busy = true;
    emit operationStatus(tr("Загрузка манифеста мода…"));
    // Redirects are not followed: the manifest comes from the mod service itself.
    QNetworkReply *reply = networkManager.get(
        QNetworkRequest(endpoint(servicePath("/mods/manifest/", manifestName.toString()))));
    operationReply = reply;
    setTimeout(reply, apiIdleTimeout());
    connect(reply, &QNetworkReply::readyRead, this, [reply, operation] {
        // Nothing is read before the reply finishes, so what is available is all received.
        if (!operation->manifestCut && reply->bytesAvailable() > kManifestCap && reply->isRunning()) {
            operation->manifestCut = true;
            // abort() runs the manifest handler right here; nothing may follow it.
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, operation] { onManifestReply(reply, operation); });
}

void Mods::onManifestReply(QNetworkReply *reply, const InstallOperationPtr &operation)
{
    if (operation->manifestHandled)
        return;
    operation->manifestHandled = true;
    operationReply = nullptr;
    reply->deleteLater();

    // A body cut off at its cap arrived whole as far as the transfer goes; it fails below
    // as no document.
    if ((reply->error() != QNetworkReply::NoError && !operation->manifestCut)
        || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
        finishInstall(operation->slug, false,
                      tr("Не удалось скачать манифест: %1").arg(reply->errorString()));
        return;
    }

    QJsonDocument document;
    if (!operation->manifestCut) {
        const QByteArray body = reply->read(kManifestCap + 1);
        if (body.size() <= kManifestCap)
            document = QJsonDocument::fromJson(body);
    }
    QJsonObject manifest = document.object();

    // The service names a manifest after its archive (slug, "_", 32 hex digits); such a
    // mod_slug means the slug itself, but only for the archive it names.
    const QString &archiveName = operation->archiveName;
    const int dot = archiveName.lastIndexOf(QLatin1Char('.'));
    const QString archiveBase = dot < 0 ? archiveName : archiveName.left(dot);
    const QRegularExpression servedName(QStringLiteral("\\A") + QRegularExpression::escape(operation->slug)
                                        + QStringLiteral("_[0-9a-fA-F]{32}\\z"));
    if (manifest.value(QLatin1String("mod_slug")).toString() == archiveBase
        && servedName.match(archiveBase).hasMatch())
        manifest.insert(QLatin1String("mod_slug"), operation->slug);

    if (requiresNewGame(manifest) != requiresNewGame(operation->entry)) {
        finishInstall(operation->slug, false, tr("Манифест не соответствует выбранному моду"));
        return;
    }
    QString error;
    if (!document.isObject()
        || !validateManifest(operation->slug, manifest, &operation->files, &error, false)) {
        finishInstall(operation->slug, false, error.isEmpty() ? tr("Повреждён манифест мода") : error);
        return;
    }
    startArchiveDownload(operation);
}

void Mods::startArchiveDownload(const InstallOperationPtr &operation)
{
    emit operationStatus(tr("Загрузка архива мода…"));
    QNetworkRequest request(endpoint(servicePath("/mods/download/", operation->archiveName)));
    // A mirror may serve the archive, but never over a less safe scheme than it was asked on.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = networkManager.get(request);
    operationReply = reply;
    setTimeout(reply, archiveIdleTimeout());

    // A download file left by an interrupted run is no part of this download.
    operation->archive = std::make_unique<ArchiveDownload>(operation->archivePath, kArchiveCap);
    if (!operation->archive->open()) {
        // No handler is connected yet, so the abort reaches none.
        reply->abort();
        reply->deleteLater();
        finishInstall(operation->slug, false, tr("Не удалось создать временный архив"));
        return;
    }

    connect(reply, &QNetworkReply::downloadProgress, this,
            [this](qint64 received, qint64 total) { emit downloadProgress(received, total); });
    connect(reply, &QNetworkReply::readyRead, this, [reply, operation] { operation->archive->take(reply); });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, operation] { onArchiveReply(reply, operation); });
}

void Mods::onArchiveReply(QNetworkReply *reply, const InstallOperationPtr &operation)
{
    if (operation->archiveHandled)
        return;
    operation->archiveHandled = true;
    operationReply = nullptr;
    reply->deleteLater();
    if (!operation->archive->finish(reply)) {
        finishInstall(operation->slug, false, tr("Не удалось скачать архив: %1").arg(reply->errorString()));
        return;
    }
    installDownloadedArchive(operation);
}

void Mods::installDownloadedArchive(const InstallOperationPtr &operation)
{
    const QJsonObject &entry = operation->entry;
    const double size = entry.value(QLatin1String("size")).toDouble();
    const QByteArray hash = operation->archive->hexDigest();
    if (hash != entry.value(QLatin1String("hash")).toString().toLower().toLatin1()
        || (size > 0 && std::trunc(size) != double(operation->archive->received()))) {
        FileOps::removeFile(operation->archivePath);
        finishInstall(operation->slug, false, tr("Хеш или размер архива не совпадает с каталогом"));
        return;
    }

    emit operationStatus(tr("Проверка и установка файлов мода…"));
    QString error;
    const bool staged = stageArchive(operation->archivePath, operation->slug, operation->files, &error);
    // A catalog refresh during the download may have published another release: the files
    // verified here belong to the old one.
    const bool unchanged = sameRelease(entry, m_catalog.value(operation->slug).toObject());

    conflictPaths.clear();
    bool applied = false;
    if (staged && !unchanged) {
        error = tr("Мод изменился на сервере во время загрузки. Обновите каталог и повторите попытку");
    } else if (staged) {
        applied = operation->update ? applyUpdate(operation->slug, entry, operation->files, &error)
                                    : applyInstall(operation->slug, entry, operation->files, &error);
    }
    if (applied) {
        discardInstallFiles(*operation);
        finishInstall(operation->slug, true, operation->update ? tr("Мод обновлён") : tr("Мод установлен"));
        return;
    }

    // A shared path that no merge resolved leaves conflictPaths filled with the state still
    // valid: the compatibility-patch road takes the operation over and ends it, with the
    // downloaded archive and the staged files kept for it.
    if (!conflictPaths.isEmpty() && stateValid) {
        tryCompatibilityPatch(operation->slug, entry, operation->files, operation->update,
                              operation->archivePath, error);
        return;
    }
    discardInstallFiles(*operation);
    // An apply that could not undo itself left its journal: nothing may change the game
    // folder in this run until the next start has finished that journal.
    if (journalExists())
        markStateInvalid(error);
    finishInstall(operation->slug, false, error);
}

void Mods::discardInstallFiles(const InstallOperation &operation)
{
    FileOps::removeFile(operation.archivePath);
    FileOps::removeManagedTree(storageRoot, kStaging, modStorageName(operation.slug));
}

void Mods::finishInstall(const QString &slug, bool success, const QString &message)
{
    busy = false;
    operationReply = nullptr;
    QString text = message;
    if (success) {
        const QString warning = automaticMergeWarning(slug);
        if (!warning.isEmpty())
            text += QStringLiteral("\n\n") + warning;
    }
    emit operationFinished(slug, success, text);
}
