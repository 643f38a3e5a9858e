/*
 * Chooses game patches from the change log by comparing its entries with the installed version.
 * availableFixPatches lists what may be reinstalled, and selectFixPatches fills the selection,
 * either with the newer patches or with a chain starting at a chosen key. Both walk the keys in
 * ascending order, which their early breaks and the order of the resulting patches depend on.
 */
#include "updater/updater.h"

#include <algorithm>

namespace {
bool breaksDown(const QJsonObject &entry)
{
    return entry.value(QLatin1String("break_down")).toBool();
}

bool hasArchive(const QJsonObject &entry)
{
    return !entry.value(QLatin1String("archive_name")).toString().isEmpty();
}
} // namespace

QList<Updater::FixPatch> Updater::availableFixPatches() const
{
    const QJsonObject log = changeLogObject(gameChangeLog);
    const QStringList keys = changeLogKeysAscending(log);

    // The base: the newest incompatible version the installed game has already reached.
    // Nothing older than it can be applied to this installation.
    int base = -1;
    // Keys ascend, so the last match wins. With breaking entries 2 and 5 already reached and 8
    // still ahead, base becomes 5; entry 5 itself stays eligible, and -1 means no such entry was
    // found.
    for (const QString &key : keys) {
        const QJsonObject entry = log.value(key).toObject();
        if (breaksDown(entry) && entryVersion(entry) <= currentGameVersion)
            base = changeLogKeyValue(key);
    }

    QList<FixPatch> patches;
    for (const QString &key : keys) {
        if (changeLogKeyValue(key) < base)
            continue;
        const QJsonObject entry = log.value(key).toObject();
        if (!hasArchive(entry) || entry.value(QLatin1String("version")).toObject().isEmpty())
            continue;
        const s_game_version version = entryVersion(entry);
        if (breaksDown(entry) && version > currentGameVersion)
            break; // patches never cross an incompatible version upwards
        patches.append({key, version.major, version.minor, version.path, version.fix, version.date});
    }
    return patches;
}

// An empty fromKey asks for a plain update, any other for a reinstall from that key. True with an
// empty selection means there is nothing to install; false means the reason has been reported.
bool Updater::selectFixPatches(const QString &fromKey, FixSelection &selection)
{
    selection.clear();
    if (gameChangeLog.isEmpty()) {
        report(Log::Game, tr("⚠️ Нет данных об обновлениях игры"));
        return false;
    }
    const QJsonObject log = changeLogObject(gameChangeLog);
    const bool reinstall = !fromKey.isEmpty();
    if (reinstall) {
        const QList<FixPatch> available = availableFixPatches();
        const bool offered = std::any_of(available.cbegin(), available.cend(),
                                         [&](const FixPatch &patch) { return patch.key == fromKey; });
        if (!offered) {
            report(Log::Game, tr("Выбранный патч недоступен для переустановки"));
            return false;
        }
    }
    // Only a plain update gets here with an empty log: a reinstall has already failed, as no patch
    // was offered.
    if (log.isEmpty()) {
        report(Log::Game, tr("⚠️Текущая версия: %1").arg(gameVersionText));
        return true;
    }
    const QStringList keys = changeLogKeysAscending(log);
    // A plain update is refused as a whole, even if compatible patches come before the breaking
    // one. A reinstall skips this check and merely stops short of that version in the loop below.
    if (!reinstall) {
        for (const QString &key : keys) {
            const QJsonObject entry = log.value(key).toObject();
            if (breaksDown(entry) && entryVersion(entry) > currentGameVersion) {
                report(Log::Game, tr("❌ Обновление невозможно: обнаружена несовместимая новая версия игры."));
                return false;
            }
        }
    }

    const int from = changeLogKeyValue(fromKey);
    for (const QString &key : keys) {
        const QJsonObject entry = log.value(key).toObject();
        const s_game_version version = entryVersion(entry);
        const bool newer = version > currentGameVersion;
        if (breaksDown(entry) && newer)
            break;
        if (!reinstall) {
            if (newer)
                selection.append({key, version});
            continue;
        }
        // A reinstall goes by key, not by version: from key 4, with 7 breaking and newer, it takes
        // 4, 5 and 6 whether or not they are already installed.
        if (changeLogKeyValue(key) < from)
            continue;
        // A gap would leave later patches without one they follow, so the entries gathered so far
        // are dropped too.
        if (!hasArchive(entry)) {
            report(Log::Game, tr("Архив патча %1 недоступен. Переустановка остановлена.").arg(key));
            selection.clear();
            return false;
        }
        selection.append({key, version});
    }

    if (selection.isEmpty()) {
        report(Log::Game, tr("✅ Обновлений игры не найдено. Текущая версия: %1").arg(gameVersionText));
        return true;
    }
    return true;
}
