// The object store's clean-up and the two notices read from the layers: which mods a mod's
// files were merged with, and which compatibility patches resolve the files it shares.

#include "mods/mods.h"

#include "core/fileops.h"
#include "mods/storelayout.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace {
bool ownedBy(const QJsonObject &layer, const QString &slug)
{
    const QJsonArray owners = layer.value(QLatin1String("slugs")).toArray();
    return std::any_of(owners.begin(), owners.end(),
                       [&](const QJsonValue &owner) { return owner.toString() == slug; });
}

// Names in the order a reader expects, whatever their letter case; names that differ only in
// case keep one fixed order.
QStringList sortedNames(const QSet<QString> &names)
{
    QStringList sorted(names.cbegin(), names.cend());
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    return sorted;
}
} // namespace

void Mods::pruneObjects() const
{
    const QString folder = statePath(StoreLayout::kObjects);
    if (QFileInfo(folder).isSymLink())
        return;

    // A layer that does not hold together could make a needed version look unreferenced:
    // then nothing at all is deleted.
    QSet<QString> referenced;
    QHash<QString, QHash<QString, QString>> versionsByOwner; // slug -> case-folded path -> hash
    for (auto it = layers.constBegin(); it != layers.constEnd(); ++it) {
        const QJsonObject layer = it.value().toObject();
        if (layer.value(QLatin1String("path")).toString().toCaseFolded() != it.key())
            return;
        for (const QLatin1String key : {QLatin1String("base_hash"), QLatin1String("effective_hash")}) {
            const QString digest = layer.value(key).toString();
            if (!digest.isEmpty())
                referenced.insert(digest);
        }
        const QJsonArray owners = layer.value(QLatin1String("slugs")).toArray();
        for (const QJsonValue &ownerValue : owners) {
            const QString owner = ownerValue.toString();
            auto versions = versionsByOwner.find(owner);
            if (versions == versionsByOwner.end()) {
                versions = versionsByOwner.insert(owner, {});
                for (const FileRecord &record : installedFiles(owner)) {
                    const QString key = record.path.toCaseFolded();
                    if (!versions->contains(key))
                        versions->insert(key, record.hash);
                }
            }
            const auto version = versions->constFind(it.key());
            if (version == versions->constEnd())
                return;
            referenced.insert(*version);
        }
    }
    for (const QJsonValue &patch : patches) {
        const QJsonArray resolves = patch.toObject().value(QLatin1String("resolves")).toArray();
        for (const QJsonValue &resolve : resolves) {
            const QString output = resolve.toObject().value(QLatin1String("output_sha256")).toString();
            if (!output.isEmpty())
                referenced.insert(output);
        }
    }

    // \z rather than $: a name ending in a line break is no object either.
    static const QRegularExpression objectName(QStringLiteral("\\A[0-9a-f]{64}\\z"));
    const QDir objects(folder);
    const QStringList names = objects.entryList(QDir::Files, QDir::Unsorted);
    for (const QString &name : names) {
        if (referenced.contains(name) || !objectName.match(name).hasMatch())
            continue;
        const QString path = objects.filePath(name);
        if (!QFileInfo(path).isSymLink())
            FileOps::removeFile(path);
    }
}

QString Mods::automaticMergeWarning(const QString &slug) const
{
    QSet<QString> names;
    for (const QJsonValue &value : layers) {
        const QJsonObject layer = value.toObject();
        if (layer.value(QLatin1String("resolution")).toString() != QLatin1String("merged")
            || !ownedBy(layer, slug))
            continue;
        const QJsonArray owners = layer.value(QLatin1String("slugs")).toArray();
        for (const QJsonValue &owner : owners) {
            if (owner.toString() != slug)
                names.insert(displayName(owner.toString()));
        }
    }
    if (names.isEmpty())
        return QString();
    return tr("Файлы автоматически объединены с модами «%1». Совместимость не гарантируется: моды могут "
              "работать неправильно.")
        .arg(sortedNames(names).join(QStringLiteral("», «")));
}

QStringList Mods::activeCompatibilityPatches(const QString &slug) const
{
    QSet<QString> names;
    for (const QJsonValue &value : layers) {
        const QJsonObject layer = value.toObject();
        const QString patchSlug = layer.value(QLatin1String("patch_slug")).toString();
        if (patchSlug.isEmpty() || !ownedBy(layer, slug))
            continue;
        // A patch dropped since it resolved the path is still named, by its slug.
        const QJsonObject patch = patches.value(patchSlug).toObject();
        const QJsonValue localName = patch.value(QStringLiteral("name_") + language);
        const QJsonValue name = patch.value(QLatin1String("name"));
        names.insert(localName.isString()  ? localName.toString()
                         : name.isString() ? name.toString()
                                           : patchSlug);
    }
    return sortedNames(names);
}
