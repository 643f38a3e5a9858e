/*
 * Formats version records as text and stores the current versions, language and callback in the
 * updater.
 */
#include "updater/updater.h"

QString Updater::s_game_version::text() const
{
    return QStringLiteral("v%1 (%2)\n").arg(toString(), date);
}

QString Updater::downloadLine(const QString &text, int position, int count, const s_game_version &version)
{
    // Each arg() fills the lowest-numbered marker left, so this order must match %1 to %6 in the
    // text; position 0 of 2 shows as 1.
    return text.arg(position + 1)
        .arg(count)
        .arg(version.major)
        .arg(version.minor)
        .arg(version.path)
        .arg(version.fix);
}

void Updater::setCurVersionFix(const s_game_version &version)
{
    currentGameVersion = version;
    gameVersionText = version.text();
}

void Updater::setCurVersionLaunch(const s_game_version &version)
{
    currentLauncherVersion = version;
    launcherVersionText = version.text();
}

void Updater::setCurrentLang(int lang)
{
    language = lang;
}

void Updater::setBeforeApplyFix(std::function<bool(const QStringList &)> callback)
{
    beforeApplyFix = std::move(callback);
}
