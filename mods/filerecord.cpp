/*
 * Turns a mod's file records into a JSON array and reads them back, using the same six keys on
 * both sides, so a key renamed in one function must be renamed in the other. Both directions keep
 * the order of the list. Reading reports no errors: a missing or mistyped field becomes an empty
 * string, false or 0, and an element that is no object still yields a default record.
 */
#include "mods/filerecord.h"

#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace {
// A JSON number as a whole 64-bit count, truncated toward zero; anything else, or a value
// no 64-bit integer can hold, gives 0.
qint64 wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = std::trunc(value.toDouble());
    // The bound is 2^63, which a double holds exactly. It is tested before the cast because
    // casting an out-of-range double is undefined: 12.7 gives 12, 1e19 gives 0.
    if (!std::isfinite(number) || std::fabs(number) >= 9223372036854775808.0)
        return 0;
    return qint64(number);
}
} // namespace

QJsonArray fileRecordsToJson(const QList<ModFileRecord> &files)
{
    QJsonArray array;
    for (const ModFileRecord &file : files) {
        QJsonObject record;
        record.insert(QLatin1String("path"), file.path);
        record.insert(QLatin1String("hash"), file.hash);
        // JSON numbers are doubles here, so a size stays exact up to 2^53 bytes.
        record.insert(QLatin1String("size"), double(file.size));
        record.insert(QLatin1String("original"), file.original);
        record.insert(QLatin1String("original_hash"), file.original_hash);
        record.insert(QLatin1String("created_dirs"), QJsonArray::fromStringList(file.created_dirs));
        array.append(record);
    }
    return array;
}

QList<ModFileRecord> fileRecordsFromJson(const QJsonArray &array)
{
    QList<ModFileRecord> files;
    files.reserve(array.size());
    for (const QJsonValue &value : array) {
        const QJsonObject record = value.toObject();
        ModFileRecord file;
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
