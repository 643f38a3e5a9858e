/*
 * Builds the player's warnings about one mod from the engine's state and the fields of the entry
 * passed in. A local archive install and a mod missing from the catalog each take a short path and
 * return early, since the version checks below cannot be made for them. A catalog mod goes on
 * through three comparisons: its game version with the local game, the same with the server's
 * game, and, once installed, the recorded data of the installed copy. The order of the appends is
 * the order the caller receives.
 */
#include "modsui/modwarnings.h"

#include "mods/mods.h"
#include "modsui/entryfields.h"
#include "ui/bilingualtext.h"

namespace {

using EntryFields::text;

// These words are matched both with the statuses the engine returns and with the entry's own
// "game_status" field.
const QLatin1String kCurrent("current");
const QLatin1String kUnknown("unknown");
const QLatin1String kFuture("future");

// Trimming makes a version of nothing but spaces count as missing in the isEmpty() tests below.
QString trimmedText(const QJsonObject &entry, const char *key)
{
    return text(entry, key).trimmed();
}

} // namespace

QStringList ModWarnings::forMod(const Mods &mods, const QString &slug, const QJsonObject &entry,
                                const QString &code)
{
    const Translator::availableLanguages language = Translator::languageOfCode(code);
    const auto inLanguage = [language](const BilingualText &text) { return text.in(language); };

    QStringList warnings;
    // This text comes ready-made from the engine, so it is not passed through inLanguage. It is
    // added before any early return and so leads the list on every path.
    const QString mergeWarning = mods.automaticMergeWarning(slug);
    if (!mergeWarning.isEmpty())
        warnings.append(mergeWarning);

    const QStringList patches = mods.activeCompatibilityPatches(slug);
    // Worded once here because two paths append it: the local install and the installed catalog
    // mod. Patches "A" and "B" give "Compatibility patch installed: A, B".
    const QString patchLine = patches.isEmpty() ? QString()
                                                : inLanguage({English("Compatibility patch installed: %1"),
                                                              Russian("Установлен патч совместимости: %1")})
                                                      .arg(patches.join(QStringLiteral(", ")));
    // Tested before the catalog lookup, so that a local mod absent from the catalog is not
    // reported as removed from it.
    if (mods.isLocalInstalled(slug)) {
        warnings.append(
            inLanguage({English("Local installation from a ZIP archive. The mod and game versions are "
                                "unknown; compatibility cannot be verified."),
                        Russian("Локальная установка из ZIP-архива. Версии мода и игры неизвестны; "
                                "совместимость не проверена.")}));
        if (!patches.isEmpty())
            warnings.append(patchLine);
        return warnings;
    }
    // The entry may be empty here. Without the return, its missing fields would add a misleading
    // warning that the mod specifies no game version.
    if (!mods.catalog().contains(slug)) {
        warnings.append(
            inLanguage({English("This installed mod is no longer in the server catalog. You can delete "
                                "it, but cannot update or reopen its online details."),
                        Russian("Установленного мода больше нет в каталоге сервера. Его можно удалить, "
                                "но нельзя обновить или открыть его карточку на сайте.")}));
        return warnings;
    }

    // A missing field, or one that is not a boolean, counts as no.
    if (entry.value(QLatin1String("requires_new_game")).toBool(false))
        warnings.append(
            inLanguage({English("This mod requires a new game. Existing saves may not work."),
                        Russian("Для этого мода требуется начать новую игру. Существующие сохранения "
                                "могут не работать.")}));
    // A mod that stands in both lists is announced only as new.
    if (mods.newMods().contains(slug))
        warnings.append(inLanguage({English("New mod in the catalog."), Russian("Новый мод в каталоге.")}));
    else if (mods.updatedMods().contains(slug))
        warnings.append(
            inLanguage({English("The mod was updated on the server."), Russian("Мод обновлён на сервере.")}));

    const QString modGame = trimmedText(entry, "game_version");
    const QString localGame = mods.localGameVersion().trimmed();
    const QString serverGame = trimmedText(entry, "current_game_version");
    const QString status = mods.localGameStatus(slug);
    const QString serverStatus = text(entry, "game_status");
    // At most one line comes from this chain. The missing mod version is tested first because the
    // later texts all quote it. With mod game 1.2, local game 1.1 and a status neither unknown nor
    // current, the last branch gives "Mod requires game 1.2; installed game is 1.1."
    if (modGame.isEmpty())
        warnings.append(
            inLanguage({English("The mod does not specify a game version. Compatibility is unknown."),
                        Russian("У мода не указана версия игры. Совместимость неизвестна.")}));
    else if (status == kUnknown && localGame.isEmpty())
        warnings.append(
            inLanguage({English("The launcher has no local game version. This mod targets game %1; "
                                "installation compatibility is unverified."),
                        Russian("Лаунчер не передал локальную версию игры. Мод рассчитан на игру %1; "
                                "совместимость при установке не проверена.")})
                .arg(modGame));
    else if (status == kUnknown)
        warnings.append(
            inLanguage({English("Cannot compare local game version %1 with mod requirement %2. "
                                "Installation compatibility is unverified."),
                        Russian("Не удалось сопоставить локальную версию игры %1 с требованием мода %2. "
                                "Совместимость при установке не проверена.")})
                .arg(localGame, modGame));
    else if (status != kCurrent)
        warnings.append(inLanguage({English("Mod requires game %1; installed game is %2."),
                                    Russian("Моду нужна игра %1; установлена игра %2.")})
                            .arg(modGame, localGame));

    // Independent of the chain above, so a mod can be warned about for the local game and the
    // server's game together. Here the server's version fills %1 and the mod's %2, the reverse of
    // the local mismatch text.
    if (serverStatus == QLatin1String("outdated"))
        warnings.append(inLanguage({English("Outdated mod: server game is %1; this mod targets %2."),
                                    Russian("Устаревший мод: на сервере игра %1, мод рассчитан на %2.")})
                            .arg(serverGame, modGame));
    else if (serverStatus == kFuture)
        warnings.append(
            inLanguage({English("Future mod: server game is %1; this mod targets %2."),
                        Russian("Мод для будущей версии: на сервере игра %1, мод рассчитан на %2.")})
                .arg(serverGame, modGame));
    // A mod without a game version has already been reported as of unknown compatibility, so it
    // does not get this second line.
    if (serverStatus == kUnknown && !modGame.isEmpty() && serverGame.isEmpty())
        warnings.append(
            inLanguage({English("The server game version is unknown; compatibility cannot be verified."),
                        Russian("Версия игры на сервере неизвестна; совместимость не проверена.")}));

    // What follows describes the installed copy; a mod not installed ends here, without the patch
    // line.
    if (!mods.isInstalled(slug))
        return warnings;
    if (!patches.isEmpty())
        warnings.append(patchLine);
    // The version recorded for the installed copy can differ from the entry's, which describes the
    // server's release. An old copy may therefore be warned about even when the catalog's release
    // suits the local game.
    const QString installedGame = mods.installedGameVersion(slug);
    // With no local game version there is nothing to compare or to put in %2, so the mismatch is
    // left out.
    if (installedGame.isEmpty())
        warnings.append(inLanguage({English("The installed mod has no recorded game version."),
                                    Russian("Для установленного мода не сохранена версия игры.")}));
    else if (!localGame.isEmpty() && mods.installedGameStatus(slug) != kCurrent)
        warnings.append(inLanguage({English("Installed mod was built for game %1; the local game is %2."),
                                    Russian("Установленный мод рассчитан на игру %1; локальная игра %2.")})
                            .arg(installedGame, localGame));
    if (mods.installedUpdateAvailable(slug))
        warnings.append(
            inLanguage({English("Installed version %1; server version %2. Update is available for a "
                                "compatible local game."),
                        Russian("Установлена версия %1; на сервере %2. Обновление доступно при "
                                "совместимой локальной игре.")})
                .arg(mods.installedVersion(slug), text(entry, "version")));
    return warnings;
}
