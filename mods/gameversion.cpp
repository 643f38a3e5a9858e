// Game-version status: the installed game's version, whether a mod fits it, and whether
// the catalog offers another release of an installed mod.

#include "mods/mods.h"

#include "core/gameversion.h"

#include <QJsonValue>

namespace {
const QLatin1String kGameVersion("game_version");

QString text(const QJsonObject &entry, const char *key)
{
    return entry.value(QLatin1String(key)).toString();
}
} // namespace

void Mods::setLocalGameVersion(const QString &version)
{
    const std::optional<GameVersion> parsed = GameVersion::parse(version);
    const QString stored = parsed ? parsed->toString() : version.trimmed();
    if (stored == m_localGameVersion)
        return;
    m_localGameVersion = stored;
    emit catalogChanged();
}

GameStatus Mods::catalogGameStatus(const QString &slug) const
{
    return gameVersionStatus(m_catalog.value(slug).toObject().value(kGameVersion).toString(),
                             m_localGameVersion);
}

QString Mods::localGameStatus(const QString &slug) const
{
    return gameStatusText(catalogGameStatus(slug));
}

QString Mods::installedGameStatus(const QString &slug) const
{
    // A local mod stores "unknown" as its game version, which reads as no version at all.
    return gameStatusText(gameVersionStatus(installedGameVersion(slug), m_localGameVersion));
}

bool Mods::installedUpdateAvailable(const QString &slug) const
{
    if (!isInstalled(slug) || isLocalInstalled(slug) || !m_catalog.contains(slug))
        return false;
    const QJsonObject installedEntry = installed.value(slug).toObject();
    const QJsonObject catalogEntry = m_catalog.value(slug).toObject();

    // The archive hash is the surest sign of another release; the published texts decide
    // only where a hash is missing or equal.
    const QString installedHash = text(installedEntry, "archive_hash");
    const QString catalogHash = text(catalogEntry, "hash");
    if (!installedHash.isEmpty() && !catalogHash.isEmpty()
        && installedHash.compare(catalogHash, Qt::CaseInsensitive) != 0)
        return true;

    const QString installedRelease = text(installedEntry, "version");
    const QString catalogRelease = text(catalogEntry, "version");
    if (!installedRelease.isEmpty() && !catalogRelease.isEmpty() && installedRelease != catalogRelease)
        return true;

    const QLatin1String requiresNewGame("requires_new_game");
    if (installedEntry.value(requiresNewGame).toBool() != catalogEntry.value(requiresNewGame).toBool())
        return true;

    const QString installedGame = installedEntry.value(kGameVersion).toString();
    const QString catalogGame = catalogEntry.value(kGameVersion).toString();
    const std::optional<GameVersion> installedVersion = GameVersion::parse(installedGame);
    const std::optional<GameVersion> catalogVersion = GameVersion::parse(catalogGame);
    if (installedVersion && catalogVersion)
        return *installedVersion != *catalogVersion;
    return installedGame != catalogGame;
}
