/*
 * Builds paths below the game root and reads one integer setting stored there. existingPath only
 * respells the parts of a name to match the disk, then hands them to path for joining, so both
 * give paths of the same form.
 */
#include "core/gamelayout.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <algorithm>

namespace GameLayout {

QString path(const QString &gameRoot, const QString &relative)
{
    return QDir(gameRoot).filePath(relative);
}

QString existingPath(const QString &gameRoot, const QString &relative)
{
    if (relative.isEmpty() || QDir::isAbsolutePath(relative))
        return relative;
    QStringList parts = relative.split(QLatin1Char('/'));
    QDir current(gameRoot);
    for (QString &part : parts) {
        if (!part.isEmpty() && part != QLatin1String(".") && part != QLatin1String("..")
            && !QFileInfo::exists(current.filePath(part))) {
            const QStringList entries = current.entryList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
            const auto match = std::find_if(entries.cbegin(), entries.cend(), [&part](const QString &entry) {
                return entry.compare(part, Qt::CaseInsensitive) == 0;
            });
            // With only RESOURCE on disk, "resource/ini/a.txt" becomes "RESOURCE/ini/a.txt": parts
            // already respelled stay so.
            if (match == entries.cend())
                break;
            // part refers into parts, so this changes the path joined at the end.
            part = *match;
        }
        // Fails when the part is a file, usually the last one.
        if (!current.cd(part))
            break;
    }
    return path(gameRoot, parts.join(QLatin1Char('/')));
}

int serverPriority(const QString &gameRoot)
{
    return QSettings(path(gameRoot, kLauncherSettings), QSettings::IniFormat)
        .value(kServerPriorityKey)
        .toInt();
}

} // namespace GameLayout
