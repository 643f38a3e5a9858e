// Compatibility patches: when an install or update meets another mod's changes to a shared file
// that no merge can join, the mod service may offer a patch made for exactly these mods in
// exactly these archive versions. The road finds it, verifies its manifest and archive, stages
// it and repeats the layered change with the patch supplying the resolved files.

#include "mods/mods.h"

#include "core/archivedownload.h"
#include "core/fileops.h"
#include "core/pathrules.h"
#include "core/servicelimits.h"
#include "core/servicerequest.h"
#include "mods/storelayout.h"

#include <QHash>
#include <QJsonValue>
#include <QMap>
#include <QRegularExpression>

namespace {
// A patch is made for a handful of mods; a larger set is not worth asking for.
constexpr int kMinimumSet = 2;
constexpr int kMaximumSet = 8;

// What the mods of the set bring to the paths a patch may resolve, read once per answer.
struct ModSetView
{
    QStringList mods; // the sorted mod list
    QHash<QString, QString> archiveHashes; // slug -> archive digest the patch must name
    // Per member, in list order: case-folded path -> original_hash of its first installed record,
    // and case-folded path -> the version of the file it brings.
    QList<QHash<QString, QString>> originals;
    QList<QHash<QString, QString>> versions;
    QJsonObject layers;
    QSet<QString> conflicts;
};

bool requirementsMatch(const QJsonArray &requirements, const ModSetView &view)
{
    QSet<QString> required;
    for (const QJsonValue &value : requirements) {
        const QJsonObject requirement = value.toObject();
        const QString slug = requirement.value(QLatin1String("slug")).toString();
        const QString expected = view.archiveHashes.value(slug);
        if (!view.mods.contains(slug) || required.contains(slug) || expected.isEmpty()
            || requirement.value(QLatin1String("archive_sha256"))
                    .toString()
                    .compare(expected, Qt::CaseInsensitive)
                != 0)
            return false;
        required.insert(slug);
    }
    return required.size() == view.mods.size();
}

// A resolve entry fits when its path is known (layered, or a file some member installed), it
// names that path's base exactly, and it lists exactly the versions the members bring, two or more.
bool resolveMatches(const QJsonObject &resolve, const QString &key, const ModSetView &view)
{
    QString base;
    bool known = view.layers.contains(key);
    if (known)
        base = view.layers.value(key).toObject().value(QLatin1String("base_hash")).toString();
    for (int i = 0; !known && i < view.mods.size(); ++i) {
        const auto original = view.originals.at(i).constFind(key);
        if (original != view.originals.at(i).constEnd()) {
            base = *original;
            known = true;
        }
    }
    QMap<QString, QString> actual;
    for (int i = 0; i < view.mods.size(); ++i) {
        const auto version = view.versions.at(i).constFind(key);
        if (version != view.versions.at(i).constEnd())
            actual.insert(view.mods.at(i), *version);
    }
    QMap<QString, QString> stated;
    const QJsonArray inputs = resolve.value(QLatin1String("inputs")).toArray();
    for (const QJsonValue &value : inputs) {
        const QJsonObject input = value.toObject();
        stated.insert(input.value(QLatin1String("slug")).toString(),
                      input.value(QLatin1String("sha256")).toString());
    }
    return known && resolve.value(QLatin1String("base_sha256")).toString() == base && stated == actual
        && actual.size() >= 2;
}

// A patch is a candidate only when it was made for exactly this set of mods in exactly these
// archive versions, fits every path it resolves and resolves every conflicting one.
bool isCandidate(const QJsonObject &patch, const ModSetView &view)
{
    const QJsonArray requirements = patch.value(QLatin1String("requires")).toArray();
    if (patch.value(QLatin1String("category")).toString() != QLatin1String("compatibility_patch")
        || requirements.size() != view.mods.size() || !requirementsMatch(requirements, view))
        return false;
    QSet<QString> covered;
    const QJsonArray resolves = patch.value(QLatin1String("resolves")).toArray();
    for (const QJsonValue &value : resolves) {
        const QJsonObject resolve = value.toObject();
        const QString key = resolve.value(QLatin1String("path")).toString().toCaseFolded();
        if (!resolveMatches(resolve, key, view))
            return false;
        covered.insert(key);
    }
    return !covered.isEmpty() && covered.contains(view.conflicts);
}

// A recommended patch wins, then the one edited last, then the smaller slug, so that the
// choice does not depend on the order of the answer.
bool preferred(const QJsonObject &candidate, const QJsonObject &chosen)
{
    const bool recommended = candidate.value(QLatin1String("recommended")).toBool();
    if (recommended != chosen.value(QLatin1String("recommended")).toBool())
        return recommended;
    const QString edited = candidate.value(QLatin1String("date_edited")).toString();
    const QString chosenEdited = chosen.value(QLatin1String("date_edited")).toString();
    if (edited != chosenEdited)
        return chosenEdited < edited;
    return candidate.value(QLatin1String("slug")).toString() < chosen.value(QLatin1String("slug")).toString();
}
} // namespace

struct Mods::CompatibilityOperation
{
    // The mod operation handed over by the install road.
    QString slug;
    QJsonObject entry;
    QList<FileRecord> files;
    ModOperation kind = ModOperation::Install; // or Update
    QString archivePath;
    QString error; // why the layered change refused the mod alone

    QStringList mods; // the sorted mod list

    // The chosen patch, as the service sent it.
    QJsonObject patch;
    QString patchSlug;
    QString patchHash;
    QString patchArchiveName;
    QList<FileRecord> patchFiles;
    QString patchArchivePath;
    std::unique_ptr<ArchiveDownload> download;
};

void Mods::tryCompatibilityPatch(const QString &slug, const QJsonObject &entry,
                                 const QList<FileRecord> &files, ModOperation kind,
                                 const QString &archivePath, QString error)
{
    auto operation = std::make_shared<CompatibilityOperation>();
    operation->slug = slug;
    operation->entry = entry;
    operation->files = files;
    operation->kind = kind;
    operation->archivePath = archivePath;
    operation->error = error;

    operation->mods.append(slug);
    for (auto it = installed.constBegin(); it != installed.constEnd(); ++it) {
        if (it.key() == slug)
            continue;
        const QList<FileRecord> records = installedFiles(it.key());
        for (const FileRecord &record : records) {
            if (conflictPaths.contains(record.path.toCaseFolded())) {
                operation->mods.append(it.key());
                break;
            }
        }
    }
    if (operation->mods.size() < kMinimumSet || operation->mods.size() > kMaximumSet) {
        finishCompatibilityPatch(*operation, false,
                                 tr("Не удалось подобрать патч совместимости. Установленные моды и файлы "
                                    "игры не изменены. %1")
                                     .arg(error));
        return;
    }
    // Code-unit order: the service finds a patch by the set, whatever order the mods came in.
    operation->mods.sort(Qt::CaseSensitive);

    emit operationStatus(tr("Поиск патча совместимости…"));
    QStringList items;
    for (const QString &mod : qAsConst(operation->mods))
        items.append(QStringLiteral("slug=") + QString::fromLatin1(QUrl::toPercentEncoding(mod)));
    QUrl url = endpoint(QStringLiteral("/mods/api/compatibility"));
    url.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    // No redirect is followed: the answer, the patch's manifest and its archive come from the
    // mod service itself.
    sendRequest(newRequest(url, ServiceLimits::kCompatibility), &operationReply,
                [this, operation](const ServiceReply &reply) { onCompatibilityReply(reply, operation); });
}

void Mods::onCompatibilityReply(const ServiceReply &reply, const CompatibilityOperationPtr &operation)
{
    // A body cut off at its cap ended in an abort, so it fails here as well.
    if (reply.networkError != QNetworkReply::NoError || reply.status != 200) {
        finishCompatibilityPatch(*operation, false,
                                 tr("Не удалось проверить наличие патча совместимости. Установленные моды и "
                                    "файлы игры не изменены. %1")
                                     .arg(operation->error));
        return;
    }
    // An answer that is no JSON object offers no patch.
    QJsonObject answer;
    readObjectBody(reply, &answer);

    ModSetView view;
    view.mods = operation->mods;
    view.layers = layers;
    view.conflicts = conflictPaths;
    for (const QString &mod : qAsConst(operation->mods)) {
        QHash<QString, QString> originals;
        QHash<QString, QString> versions;
        // The mod being changed brings its new files; its installed records (those of the
        // version being replaced) only tell the base.
        const QList<FileRecord> records = installedFiles(mod);
        for (const FileRecord &record : records) {
            const QString key = record.path.toCaseFolded();
            if (!originals.contains(key))
                originals.insert(key, record.original_hash);
            if (mod != operation->slug && !versions.contains(key))
                versions.insert(key, record.hash);
        }
        if (mod == operation->slug) {
            for (const FileRecord &record : qAsConst(operation->files)) {
                const QString key = record.path.toCaseFolded();
                if (!versions.contains(key))
                    versions.insert(key, record.hash);
            }
        }
        view.originals.append(originals);
        view.versions.append(versions);
        view.archiveHashes.insert(
            mod,
            mod == operation->slug
                ? operation->entry.value(QLatin1String("hash")).toString()
                : installed.value(mod).toObject().value(QLatin1String("archive_hash")).toString());
    }

    QJsonObject chosen;
    const QJsonArray offered = answer.value(QLatin1String("patches")).toArray();
    for (const QJsonValue &value : offered) {
        const QJsonObject patch = value.toObject();
        if (isCandidate(patch, view) && (chosen.isEmpty() || preferred(patch, chosen)))
            chosen = patch;
    }
    if (chosen.isEmpty()) {
        finishCompatibilityPatch(*operation, false,
                                 operation->error + QLatin1Char('\n')
                                     + tr("Для этой версии модов пока нет патча совместимости. Установленные "
                                          "моды и файлы игры не изменены."));
        return;
    }

    operation->patch = chosen;
    operation->patchSlug = chosen.value(QLatin1String("slug")).toString();
    operation->patchHash = chosen.value(QLatin1String("hash")).toString().toLower();
    const QString manifestName = chosen.value(QLatin1String("manifest")).toString();
    const QString archiveName = chosen.value(QLatin1String("filename")).toString();
    // \z rather than $, which would let a slug or digest end in a line break.
    static const QRegularExpression slugPattern(QStringLiteral("\\A[A-Za-z0-9_-]+\\z"));
    static const QRegularExpression hashPattern(QStringLiteral("\\A[0-9a-f]{64}\\z"));
    // The chosen patch is the one the service meant; a damaged one is not replaced by another.
    if (!slugPattern.match(operation->patchSlug).hasMatch() || !isBareFileName(manifestName)
        || !isBareFileName(archiveName) || !hashPattern.match(operation->patchHash).hasMatch()) {
        finishCompatibilityPatch(*operation, false,
                                 tr("Сервер вернул повреждённые данные патча совместимости"));
        return;
    }
    operation->patchArchiveName = archiveName;
    operation->patchArchivePath = statePath(StoreLayout::patchDownloadName(operation->patchSlug));

    sendRequest(manifestRequest(manifestName), &operationReply,
                [this, operation](const ServiceReply &reply) { onPatchManifestReply(reply, operation); });
}

void Mods::onPatchManifestReply(const ServiceReply &reply, const CompatibilityOperationPtr &operation)
{
    // The manifest must describe the very patch that was chosen: the same mods and versions,
    // the same resolved paths.
    QJsonObject manifest;
    QString message;
    const bool acceptable = readAnswer(reply, &manifest);
    const QJsonObject &patch = operation->patch;
    if (!acceptable || manifest.value(QLatin1String("requires")) != patch.value(QLatin1String("requires"))
        || manifest.value(QLatin1String("resolves")) != patch.value(QLatin1String("resolves"))
        || !validateManifest(operation->patchSlug, manifest, &operation->patchFiles, &message, false)) {
        finishCompatibilityPatch(*operation, false,
                                 message.isEmpty() ? tr("Повреждён манифест патча совместимости") : message);
        return;
    }

    emit operationStatus(tr("Загрузка патча совместимости…"));
    // The download file is opened first: a patch that cannot be saved is not asked for.
    operation->download = std::make_unique<ArchiveDownload>(operation->patchArchivePath);
    if (!operation->download->open()) {
        finishCompatibilityPatch(*operation, false, tr("Не удалось сохранить патч совместимости"));
        return;
    }
    sendRequest(
        archiveRequest(operation->patchArchiveName, QNetworkRequest::ManualRedirectPolicy,
                       [operation](const QByteArray &piece) { return operation->download->write(piece); }),
        &operationReply,
        [this, operation](const ServiceReply &reply) { onPatchArchiveReply(reply, operation); });
}

void Mods::onPatchArchiveReply(const ServiceReply &reply, const CompatibilityOperationPtr &operation)
{
    QString message;
    const bool downloaded = operation->download->finish(reply);
    const bool verified = downloaded && operation->download->hexDigest() == operation->patchHash.toLatin1();
    const bool staged = verified
        && stageArchive(operation->patchArchivePath, operation->patchSlug, operation->patchFiles, &message);
    // The patch was chosen for the mod's archive as it was downloaded; a catalog refresh since
    // then may have published another one.
    const bool unchanged = staged
        && m_catalog.value(operation->slug).toObject().value(QLatin1String("hash"))
            == operation->entry.value(QLatin1String("hash"));
    const bool applied = unchanged
        && applyLayeredChange(operation->slug, operation->entry, operation->files, operation->kind, &message,
                              operation->patch, operation->patchFiles);
    if (!applied) {
        finishCompatibilityPatch(
            *operation, false, message.isEmpty() ? tr("Не удалось установить патч совместимости") : message);
        return;
    }

    const QJsonValue localName = operation->patch.value(QStringLiteral("name_") + language);
    const QJsonValue name = operation->patch.value(QLatin1String("name"));
    const QString shown = localName.isString() ? localName.toString()
        : name.isString()                      ? name.toString()
                                               : operation->patchSlug;
    finishCompatibilityPatch(*operation, true,
                             operation->kind == ModOperation::Update
                                 ? tr("Мод обновлён с патчем совместимости «%1»").arg(shown)
                                 : tr("Мод установлен с патчем совместимости «%1»").arg(shown));
}

void Mods::finishCompatibilityPatch(const CompatibilityOperation &operation, bool success,
                                    const QString &message)
{
    FileOps::removeFile(operation.archivePath);
    StoreLayout::removeManagedTree(storageRoot, StoreLayout::kStaging, modStorageName(operation.slug));
    if (!operation.patchSlug.isEmpty()) {
        FileOps::removeFile(statePath(StoreLayout::patchDownloadName(operation.patchSlug)));
        StoreLayout::removeManagedTree(storageRoot, StoreLayout::kStaging,
                                       modStorageName(operation.patchSlug));
    }
    // A layered change that could not undo itself left its journal: nothing may change the
    // game folder in this run until the next start has finished it.
    if (!success && journalExists())
        markStateInvalid(message);
    finishInstall(operation.slug, success, message);
}
