// The side panel of the mod library window: the selected mod's texts and warnings, the
// buttons offered for it, its detail document, its web page and its card; and the summary
// line over the table.

#include "modsui/modswindow.h"

#include "mods/mods.h"
#include "modsui/entryfields.h"
#include "modsui/moddetaildialog.h"
#include "modsui/modservicerequest.h"
#include "ui/bilingualtext.h"
#include "ui/marineui.h"

#include <QDesktopServices>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

namespace {

using EntryFields::text;
using EntryFields::wholeCount;

constexpr int kNewsTab = 2;
const QChar kKeySeparator(0x1f);
const QLatin1String kCurrent("current");
const QLatin1String kUnknown("unknown");
const QLatin1String kFuture("future");

QString trimmedText(const QJsonObject &entry, const char *key)
{
    return text(entry, key).trimmed();
}

} // namespace

bool ModsWindow::actionsAllowed() const
{
    return !mods->isBusy() && !mods->operationsSuspended() && mods->isStateValid();
}

bool ModsWindow::refreshIdle() const
{
    return refreshButton->isEnabled();
}

QJsonObject ModsWindow::entryOf(const QString &slug) const
{
    if (mods->isLocalInstalled(slug))
        return mods->installedInfo(slug);
    return mods->catalog().value(slug).toObject();
}

void ModsWindow::setDescriptionText(const QString &description)
{
    modDetailDescription->setPlainText(description);
    QTextCursor cursor(modDetailDescription->document());
    cursor.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setForeground(QColor(MarineUi::Palette::fieldText));
    cursor.mergeCharFormat(format);
    cursor.clearSelection();
    cursor.movePosition(QTextCursor::Start);
    modDetailDescription->setTextCursor(cursor);
}

QStringList ModsWindow::warningsForMod(const QString &slug, const QJsonObject &entry) const
{
    QStringList warnings;
    const QString mergeWarning = mods->automaticMergeWarning(slug);
    if (!mergeWarning.isEmpty())
        warnings.append(mergeWarning);

    const QStringList patches = mods->activeCompatibilityPatches(slug);
    const QString patchLine = inLanguage({English("Compatibility patch installed: %1"),
                                          Russian("Установлен патч совместимости: %1")})
                                  .arg(patches.join(QStringLiteral(", ")));
    if (mods->isLocalInstalled(slug)) {
        warnings.append(
            inLanguage({English("Local installation from a ZIP archive. The mod and game versions are "
                                "unknown; compatibility cannot be verified."),
                        Russian("Локальная установка из ZIP-архива. Версии мода и игры неизвестны; "
                                "совместимость не проверена.")}));
        if (!patches.isEmpty())
            warnings.append(patchLine);
        return warnings;
    }
    if (!mods->catalog().contains(slug)) {
        warnings.append(
            inLanguage({English("This installed mod is no longer in the server catalog. You can delete "
                                "it, but cannot update or reopen its online details."),
                        Russian("Установленного мода больше нет в каталоге сервера. Его можно удалить, "
                                "но нельзя обновить или открыть его карточку на сайте.")}));
        return warnings;
    }

    if (entry.value(QLatin1String("requires_new_game")).toBool(false))
        warnings.append(
            inLanguage({English("This mod requires a new game. Existing saves may not work."),
                        Russian("Для этого мода требуется начать новую игру. Существующие сохранения "
                                "могут не работать.")}));
    if (mods->newMods().contains(slug))
        warnings.append(inLanguage({English("New mod in the catalog."), Russian("Новый мод в каталоге.")}));
    else if (mods->updatedMods().contains(slug))
        warnings.append(
            inLanguage({English("The mod was updated on the server."), Russian("Мод обновлён на сервере.")}));

    const QString modGame = trimmedText(entry, "game_version");
    const QString localGame = mods->localGameVersion().trimmed();
    const QString serverGame = trimmedText(entry, "current_game_version");
    const QString status = mods->localGameStatus(slug);
    const QString serverStatus = text(entry, "game_status");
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

    if (serverStatus == QLatin1String("outdated"))
        warnings.append(inLanguage({English("Outdated mod: server game is %1; this mod targets %2."),
                                    Russian("Устаревший мод: на сервере игра %1, мод рассчитан на %2.")})
                            .arg(serverGame, modGame));
    else if (serverStatus == kFuture)
        warnings.append(
            inLanguage({English("Future mod: server game is %1; this mod targets %2."),
                        Russian("Мод для будущей версии: на сервере игра %1, мод рассчитан на %2.")})
                .arg(serverGame, modGame));
    if (serverStatus == kUnknown && !modGame.isEmpty() && serverGame.isEmpty())
        warnings.append(
            inLanguage({English("The server game version is unknown; compatibility cannot be verified."),
                        Russian("Версия игры на сервере неизвестна; совместимость не проверена.")}));

    if (!mods->isInstalled(slug))
        return warnings;
    if (!patches.isEmpty())
        warnings.append(patchLine);
    const QString installedGame = mods->installedGameVersion(slug);
    if (installedGame.isEmpty())
        warnings.append(inLanguage({English("The installed mod has no recorded game version."),
                                    Russian("Для установленного мода не сохранена версия игры.")}));
    else if (!localGame.isEmpty() && mods->installedGameStatus(slug) != kCurrent)
        warnings.append(inLanguage({English("Installed mod was built for game %1; the local game is %2."),
                                    Russian("Установленный мод рассчитан на игру %1; локальная игра %2.")})
                            .arg(installedGame, localGame));
    if (mods->installedUpdateAvailable(slug))
        warnings.append(
            inLanguage({English("Installed version %1; server version %2. Update is available for a "
                                "compatible local game."),
                        Russian("Установлена версия %1; на сервере %2. Обновление доступно при "
                                "совместимой локальной игре.")})
                .arg(mods->installedVersion(slug), text(entry, "version")));
    return warnings;
}

void ModsWindow::updateWarnings()
{
    const QJsonObject &catalog = mods->catalog();
    int versionProblems = 0;
    int updates = 0;
    for (auto it = catalog.begin(); it != catalog.end(); ++it) {
        const QString &slug = it.key();
        const QString serverStatus = text(it.value().toObject(), "game_status");
        if (mods->localGameStatus(slug) != kCurrent
            || (mods->isInstalled(slug) && mods->installedGameStatus(slug) != kCurrent)
            || serverStatus == QLatin1String("outdated") || serverStatus == kFuture
            || serverStatus == kUnknown)
            ++versionProblems;
        if (mods->installedUpdateAvailable(slug))
            ++updates;
    }
    int gone = 0;
    const QStringList installed = mods->installedSlugs();
    for (const QString &slug : installed) {
        if (!catalog.contains(slug) && !mods->isLocalInstalled(slug))
            ++gone;
    }
    const int unread = mods->unreadCount();

    QStringList parts;
    if (unread > 0)
        parts.append(inLanguage({English("Unread news: %1. Open the News tab."),
                                 Russian("Непрочитанных новостей: %1. Откройте вкладку «Новости».")})
                         .arg(unread));
    if (versionProblems > 0)
        parts.append(
            inLanguage(
                {English("Version warning: %1 mods need a compatibility check."),
                 Russian("Проверьте совместимость: %1 модов имеют другую или неизвестную версию игры.")})
                .arg(versionProblems));
    if (updates > 0)
        parts.append(inLanguage({English("Updates available for %1 installed mods."),
                                 Russian("Для %1 установленных модов есть изменения на сервере.")})
                         .arg(updates));
    if (gone > 0)
        parts.append(inLanguage({English("%1 installed mods are no longer in the server catalog."),
                                 Russian("%1 установленных модов больше нет в каталоге сервера.")})
                         .arg(gone));
    modsWarning->setText(parts.join(QLatin1Char(' ')));
    acknowledgeModsButton->setVisible(unread > 0);
    showWarningsForTab();
}

void ModsWindow::showWarningsForTab()
{
    modsWarning->setVisible(!modsWarning->text().isEmpty() && modsTabs->currentIndex() != kNewsTab);
}

void ModsWindow::acknowledgeNews()
{
    // On success the engine's updatesChanged rebuilds the table, which hides the button.
    if (!mods->markUpdatesSeen())
        showStatus(inLanguage({English("Could not save notification state"),
                               Russian("Не удалось сохранить состояние уведомлений")}));
}

void ModsWindow::updateSelection()
{
    const QString slug = selectedSlug();
    const bool local = !slug.isEmpty() && mods->isLocalInstalled(slug);
    const bool online = !slug.isEmpty() && !local && mods->catalog().contains(slug);
    const bool allowed = actionsAllowed();
    const bool idle = refreshIdle();
    const QString gameStatus = slug.isEmpty() ? QString() : mods->localGameStatus(slug);

    siteButton->setEnabled(online);
    modMoreButton->setEnabled(online);
    installFileButton->setEnabled(allowed);
    modActionButton->setEnabled(!slug.isEmpty() && allowed && (idle || local));
    modUpdateButton->setVisible(online && mods->installedUpdateAvailable(slug));
    modUpdateButton->setEnabled(online && allowed && idle && gameStatus != kFuture);
    modUpdateButton->setToolTip(
        gameStatus == kFuture
            ? inLanguage({English("Mod requires game %1; installed game is %2."),
                          Russian("Моду нужна игра %1; установлена %2.")})
                  .arg(text(mods->catalog().value(slug).toObject(), "game_version"), mods->localGameVersion())
            : QString());

    if (slug.isEmpty()) {
        modDetailTitle->setText(inLanguage({English("Select a mod"), Russian("Выберите мод")}));
        modDetailMeta->clear();
        modDetailStats->clear();
        modDetailWarning->hide();
        modDetailDescription->clear();
        lastDetailKey.clear();
        return;
    }

    const QJsonObject entry = entryOf(slug);
    const QString name = localizedField(entry, QStringLiteral("name"));
    modDetailTitle->setText(name.isEmpty() ? slug : name);

    // One substitution pass, so that an author or version holding "%2" stays as typed.
    const QString author = text(entry, "author");
    if (local) {
        modDetailMeta->setText(
            inLanguage({English("Local installation  ·  By %1  ·  Version unknown"),
                        Russian("Локальная установка  ·  Автор: %1  ·  Версия неизвестна")})
                .arg(author));
    } else if (online) {
        const QString edited = text(entry, "date_edited").left(10);
        modDetailMeta->setText(
            inLanguage({English("By %1  ·  Version %2  ·  Modified: %3"),
                        Russian("Автор: %1  ·  Версия: %2  ·  Изменён: %3")})
                .arg(author, text(entry, "version"), edited.isEmpty() ? QStringLiteral("—") : edited));
    } else {
        modDetailMeta->setText(
            inLanguage({English("Installed version: %1"), Russian("Установленная версия: %1")})
                .arg(mods->installedVersion(slug)));
    }

    if (online) {
        const QString average =
            QString::number(entry.value(QLatin1String("rating_average")).toDouble(), 'f', 1);
        const auto count = [&entry](const char *key) {
            return QString::number(wholeCount(entry.value(QLatin1String(key))));
        };
        modDetailStats->setText(
            inLanguage({English("★ %1 / 5  ·  %2 ratings  ·  %3 reviews  ·  %4 downloads"),
                        Russian("★ %1 / 5  ·  Оценок: %2  ·  Отзывов: %3  ·  Загрузок: %4")})
                .arg(average, count("rating_count"), count("review_count"), count("downloads")));
    } else {
        modDetailStats->clear();
    }

    const QStringList warnings = warningsForMod(slug, entry);
    modDetailWarning->setText(warnings.join(QLatin1Char('\n')));
    modDetailWarning->setVisible(!warnings.isEmpty());

    modActionButton->setText(mods->isInstalled(slug)
                                 ? inLanguage({English("Delete"), Russian("Удалить")})
                                 : inLanguage({English("Install mod"), Russian("Установить мод")}));

    if (local) {
        setDescriptionText(
            inLanguage({English("Installed from a local ZIP archive. Version and compatibility unknown."),
                        Russian("Установлен из локального ZIP-архива. Версия и совместимость неизвестны.")})
            + QStringLiteral("\n\n") + text(entry, "description"));
        lastDetailKey.clear();
        return;
    }
    if (!online) {
        setDescriptionText(inLanguage({English("This mod is no longer in the server catalog."),
                                       Russian("Этого мода больше нет в каталоге сервера.")}));
        lastDetailKey.clear();
        return;
    }
    const QString description = localizedField(entry, QStringLiteral("description"));
    setDescriptionText(description);

    // The game status and the server's game version stay out of the key: the engine merges
    // them from the detail answer itself and fetches the catalog again, and a key that
    // followed them would ask for the detail again after that fetch, and so on without end
    // while a service's detail and catalog disagree.
    const QString key = QStringList {slug, language, description, text(entry, "version")}.join(kKeySeparator);
    if (key != lastDetailKey) {
        lastDetailKey = key;
        mods->requestDetail(slug, language);
    }
}

void ModsWindow::showDetail(const QString &slug, const QJsonObject &detail)
{
    const QString description = text(detail, "description");
    if (slug == selectedSlug() && text(detail, "description_lang") == language && !description.isEmpty())
        setDescriptionText(description);
}

void ModsWindow::openSelectedWebsite()
{
    const QString slug = selectedSlug();
    if (slug.isEmpty())
        return;
    const QUrl page = ModServiceRequest::detailPageUrl(mods->catalogUrl(), slug);
    if (!page.isEmpty())
        QDesktopServices::openUrl(page);
}

void ModsWindow::openModDetail(const QString &slug, bool showComments)
{
    if (slug.isEmpty())
        return;
    if (!detailDialog) {
        detailDialog = new ModDetailDialog(mods, this);
        detailDialog->setActionHandler([this](const QString &cardSlug) { runCardAction(cardSlug); });
    }
    detailDialog->showMod(slug, language);
    if (showComments)
        detailDialog->showComments();
}

void ModsWindow::runCardAction(const QString &slug)
{
    if (!actionsAllowed() || !refreshIdle())
        return;
    const bool installed = mods->isInstalled(slug);
    detailDialog->close();
    // The card is gone before the action's questions open; what changed meanwhile (an
    // automatic update installed or removed the mod) drops the click.
    QTimer::singleShot(0, this, [this, slug, installed] {
        if (mods->isInstalled(slug) == installed)
            performModAction(slug);
    });
}
