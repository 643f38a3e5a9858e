// The install and update road: a catalog mod from the refusals at the start, through the
// manifest and the archive download, the archive checks and staging, to the apply, ending
// in exactly one operationFinished for every call that was not ignored.

#include "mods/mods.h"

#include "core/archivedownload.h"
#include "core/fileops.h"
#include "core/pathrules.h"
#include "core/servicerequest.h"
#include "mods/storelayout.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>

#include <cmath>

namespace {
bool requiresNewGame(const QJsonObject &object)
{
    return object.value(QLatin1String("requires_new_game")).toBool();
}

bool isBareServiceFileName(const QJsonValue &value)
{
    return value.isString() && isBareFileName(value.toString());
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
    ModOperation kind = ModOperation::Install; // or Update
    // The catalog entry as it was when the operation started: it is what is verified,
    // compared and installed, whatever the catalog holds later.
    QJsonObject entry;
    QString archiveName;
    QList<FileRecord> files;
    QString archivePath;

    // The archive download, shared by the body receiver and the finish handler of its
    // request. The digest is taken while the bytes stream, so the archive is read from disk
    // only by staging.
    std::unique_ptr<ArchiveDownload> archive;
};

void Mods::install(const QString &slug)
{
    startInstall(slug, ModOperation::Install);
}

void Mods::update(const QString &slug)
{
    startInstall(slug, ModOperation::Update);
}

void Mods::startInstall(const QString &slug, ModOperation kind)
{
    const bool update = kind == ModOperation::Update;
    if (busy || suspended)
        return;
    QString unavailable;
    if (!storeAvailable(&unavailable)) {
        emit operationFinished(slug, false, unavailable);
        return;
    }

    // \z rather than $, which would let a slug end in a line break.
    static const QRegularExpression slugPattern(QStringLiteral("\\A[A-Za-z0-9_-]+\\z"));
    bool allowed = stateValid && catalogAvailable && m_catalog.contains(slug);
    if (allowed && !update)
        allowed = !isInstalled(slug);
    if (allowed && update)
        allowed = isInstalled(slug) && installedUpdateAvailable(slug)
            && catalogGameStatus(slug) != GameStatus::Future;
    if (!allowed || !slugPattern.match(slug).hasMatch()) {
        emit operationFinished(slug, false,
                               update ? tr("Обновление мода недоступно для этой версии игры")
                                      : tr("Мод недоступен или уже установлен"));
        return;
    }

    auto operation = std::make_shared<InstallOperation>();
    operation->slug = slug;
    operation->kind = kind;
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
    operation->archivePath = statePath(StoreLayout::archiveDownloadName(slug));

    busy = true;
    emit operationStatus(tr("Загрузка манифеста мода…"));
    sendRequest(manifestRequest(manifestName.toString()), &operationReply,
                [this, operation](const ServiceReply &reply) { onManifestReply(reply, operation); });
}

void Mods::onManifestReply(const ServiceReply &reply, const InstallOperationPtr &operation)
{
    // A body cut off at its cap arrived whole as far as the transfer goes; it fails below
    // as no document.
    if ((reply.networkError != QNetworkReply::NoError && reply.failure != ServiceReply::OverCap)
        || reply.status != 200) {
        finishInstall(operation->slug, false, tr("Не удалось скачать манифест: %1").arg(reply.errorText));
        return;
    }

    QJsonObject manifest;
    const bool isObject = readObjectBody(reply, &manifest);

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
    if (!isObject || !validateManifest(operation->slug, manifest, &operation->files, &error, false)) {
        finishInstall(operation->slug, false, error.isEmpty() ? tr("Повреждён манифест мода") : error);
        return;
    }
    startArchiveDownload(operation);
}

void Mods::startArchiveDownload(const InstallOperationPtr &operation)
{
    emit operationStatus(tr("Загрузка архива мода…"));
    // A download file left by an interrupted run is no part of this download.
    operation->archive = std::make_unique<ArchiveDownload>(operation->archivePath);
    if (!operation->archive->open()) {
        finishInstall(operation->slug, false, tr("Не удалось создать временный архив"));
        return;
    }
    // A mirror may serve the archive, but never over a less safe scheme than it was asked on.
    sendRequest(
        archiveRequest(operation->archiveName, QNetworkRequest::NoLessSafeRedirectPolicy,
                       [operation](const QByteArray &piece) { return operation->archive->write(piece); }),
        &operationReply, [this, operation](const ServiceReply &reply) { onArchiveReply(reply, operation); });
}

void Mods::onArchiveReply(const ServiceReply &reply, const InstallOperationPtr &operation)
{
    if (!operation->archive->finish(reply)) {
        finishInstall(operation->slug, false, tr("Не удалось скачать архив: %1").arg(reply.errorText));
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
    QList<qint64> sizes;
    for (const FileRecord &file : qAsConst(operation->files))
        sizes.append(file.size);
    const qint64 needed = spaceNeeded(sizes);
    // A write that failed for want of room fails the install with a message that says so,
    // whichever step it hit.
    FileOps::NoSpaceWatch space;
    const FolderChecks folderChecks(*this);
    const bool staged = roomFor(needed, &error)
        && stageArchive(operation->archivePath, operation->slug, operation->files, &error);
    // A catalog refresh during the download may have published another release: the files
    // verified here belong to the old one.
    const bool unchanged = sameRelease(entry, m_catalog.value(operation->slug).toObject());

    conflictPaths.clear();
    bool applied = false;
    if (staged && !unchanged) {
        error = tr("Мод изменился на сервере во время загрузки. Обновите каталог и повторите попытку");
    } else if (staged) {
        applied = operation->kind == ModOperation::Update
            ? applyUpdate(operation->slug, entry, operation->files, &error)
            : applyInstall(operation->slug, entry, operation->files, &error);
    }
    if (applied) {
        discardInstallFiles(*operation);
        finishInstall(operation->slug, true,
                      operation->kind == ModOperation::Update ? tr("Мод обновлён") : tr("Мод установлен"));
        return;
    }

    // A shared path that no merge resolved leaves conflictPaths filled with the state still
    // valid: the compatibility-patch road takes the operation over and ends it, with the
    // downloaded archive and the staged files kept for it.
    if (!conflictPaths.isEmpty() && stateValid) {
        tryCompatibilityPatch(operation->slug, entry, operation->files, operation->kind,
                              operation->archivePath, error);
        return;
    }
    discardInstallFiles(*operation);
    if (space.ranOut())
        error = noSpaceMessage(needed);
    // An apply that could not undo itself left its journal: nothing may change the game
    // folder in this run until the next start has finished that journal.
    if (journalExists())
        markStateInvalid(error);
    finishInstall(operation->slug, false, error);
}

void Mods::discardInstallFiles(const InstallOperation &operation)
{
    FileOps::removeFile(operation.archivePath);
    StoreLayout::removeManagedTree(storageRoot, StoreLayout::kStaging, modStorageName(operation.slug));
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
