// state.json: the installed mods with their file records, the layers of shared game files
// and the compatibility patches in force; read once at start, rewritten whole after every
// change.

#include "mods/mods.h"

#include "core/errorout.h"
#include "core/fileops.h"
#include "mods/storelayout.h"

#include <QFile>
#include <QJsonDocument>

#include <cmath>

namespace {
using StoreLayout::kStateFile;

// A JSON number as a whole 64-bit count, truncated toward zero; anything else, or a value
// no 64-bit integer can hold, gives 0.
qint64 wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = std::trunc(value.toDouble());
    if (!std::isfinite(number) || std::fabs(number) >= 9223372036854775808.0)
        return 0;
    return qint64(number);
}
} // namespace

QJsonArray Mods::filesToJson(const QList<FileRecord> &files)
{
    QJsonArray array;
    for (const FileRecord &file : files) {
        QJsonObject record;
        record.insert(QLatin1String("path"), file.path);
        record.insert(QLatin1String("hash"), file.hash);
        record.insert(QLatin1String("size"), double(file.size));
        record.insert(QLatin1String("original"), file.original);
        record.insert(QLatin1String("original_hash"), file.original_hash);
        record.insert(QLatin1String("created_dirs"), QJsonArray::fromStringList(file.created_dirs));
        array.append(record);
    }
    return array;
}

QList<Mods::FileRecord> Mods::filesFromJson(const QJsonArray &array)
{
    QList<FileRecord> files;
    files.reserve(array.size());
    for (const QJsonValue &value : array) {
        const QJsonObject record = value.toObject();
        FileRecord file;
        file.path = record.value(QLatin1String("path")).toString();
        file.hash = record.value(QLatin1String("hash")).toString();
        file.size = wholeNumber(record.value(QLatin1String("size")));
        file.original = record.value(QLatin1String("original")).toBool();
        file.original_hash = record.value(QLatin1String("original_hash")).toString();
        const QJsonArray folders = record.value(QLatin1String("created_dirs")).toArray();
        for (const QJsonValue &folder : folders)
            file.created_dirs.append(folder.toString());
        files.append(file);
    }
    return files;
}

QList<Mods::FileRecord> Mods::installedFiles(const QString &slug) const
{
    return filesFromJson(installed.value(slug).toObject().value(QLatin1String("files")).toArray());
}

void Mods::setInstalledEntry(const QString &slug, QJsonObject entry)
{
    const QJsonValue archiveHash = entry.value(QLatin1String("archive_hash"));
    if (archiveHash.isString())
        entry.insert(QLatin1String("archive_hash"), archiveHash.toString().toLower());
    installed.insert(slug, entry);
}

bool Mods::loadState(QString *error)
{
    QFile file(statePath(kStateFile));
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, tr("Не удалось прочитать состояние модов"));
        return false;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const QJsonObject root = document.object();
    const QJsonValue formatValue = root.value(QLatin1String("format"));
    // Only a whole JSON number counts; 1.5, "2" or a missing key is no format at all.
    const int format = formatValue.isDouble() && formatValue.toDouble() == std::trunc(formatValue.toDouble())
        ? int(qBound(-1.0, formatValue.toDouble(), 99.0))
        : 0;
    const bool damaged = !document.isObject() || format < 1 || format > 3
        || !root.value(QLatin1String("mods")).isObject()
        || (format >= 2 && !root.value(QLatin1String("layers")).isObject())
        || (format == 3 && !root.value(QLatin1String("patches")).isObject());
    if (damaged) {
        setError(error, tr("Повреждён файл состояния модов"));
        return false;
    }
    installed = root.value(QLatin1String("mods")).toObject();
    layers = root.value(QLatin1String("layers")).toObject();
    patches = root.value(QLatin1String("patches")).toObject();
    return true;
}

bool Mods::saveState(QString *error)
{
    QJsonObject root;
    root.insert(QLatin1String("format"), !patches.isEmpty() ? 3 : !layers.isEmpty() ? 2 : 1);
    root.insert(QLatin1String("mods"), installed);
    root.insert(QLatin1String("layers"), layers);
    root.insert(QLatin1String("patches"), patches);
    if (!FileOps::writeBytes(statePath(kStateFile), QJsonDocument(root).toJson(QJsonDocument::Indented))) {
        setError(error, tr("Не удалось сохранить состояние модов"));
        return false;
    }
    // The new directory entry must survive a power cut before the journal goes.
    FileOps::syncDirectory(storageRoot);
    return true;
}
