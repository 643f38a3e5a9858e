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
} // namespace

QJsonArray Mods::filesToJson(const QList<FileRecord> &files)
{
    return fileRecordsToJson(files);
}

QList<Mods::FileRecord> Mods::filesFromJson(const QJsonArray &array)
{
    return fileRecordsFromJson(array);
}

QList<Mods::FileRecord> Mods::installedFiles(const QString &slug) const
{
    return installed.files(slug);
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
    if (!FileOps::writePieces(statePath(kStateFile), statePieces())) {
        setError(error, tr("Не удалось сохранить состояние модов"));
        return false;
    }
    // The new directory entry must survive a power cut before the journal goes.
    FileOps::syncDirectory(storageRoot);
    return true;
}

QByteArrayList Mods::statePieces() const
{
    // The same bytes as QJsonDocument's indented form of the whole state, from each installed
    // mod's kept text: a save after one mod changed serialises that mod alone, and nothing
    // copies the whole file in memory, whatever the number of mods installed.
    static const QByteArray separator(",\n");
    const int format = !patches.isEmpty() ? 3 : !layers.isEmpty() ? 2 : 1;
    QByteArrayList pieces;
    pieces.reserve(2 * installed.size() + 2);
    pieces.append("{\n    \"format\": " + QByteArray::number(format)
                  + ",\n    \"layers\": " + InstalledMods::nestedJson(layers, 1) + ",\n    \"mods\": {\n");
    for (auto it = installed.constBegin(); it != installed.constEnd(); ++it) {
        if (it != installed.constBegin())
            pieces.append(separator);
        pieces.append(installed.memberText(it.key()));
    }
    pieces.append(QByteArray(installed.isEmpty() ? "" : "\n")
                  + "    },\n    \"patches\": " + InstalledMods::nestedJson(patches, 1) + "\n}\n");
    return pieces;
}
