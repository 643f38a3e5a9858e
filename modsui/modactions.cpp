// The mod actions of the mod library window: installing a catalog mod after the disclaimer,
// updating and deleting an installed one, and the results of the engine's operations.

#include "modsui/modswindow.h"

#include "mods/mods.h"
#include "ui/marineui.h"

#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>

namespace {

const QString kParagraph = QStringLiteral("\n\n");

} // namespace

void ModsWindow::showBusy()
{
    modDownloadBar->setRange(0, 0);
    modDownloadBar->show();
}

void ModsWindow::performModAction(const QString &slug)
{
    if (slug.isEmpty() || (!mods->catalog().contains(slug) && !mods->isInstalled(slug)) || !actionsAllowed()
        || (!refreshIdle() && !mods->isLocalInstalled(slug)))
        return;

    if (mods->isInstalled(slug)) {
        const QString name = mods->displayName(slug);
        QString error;
        if (mods->remove(slug, &error)) {
            modsStatus->setText(chooseText("Mod deleted", "Мод удалён"));
            MarineUi::message(
                this, chooseText("Mod deleted", "Мод удалён"),
                chooseText("%1 was deleted successfully.", "Мод «%1» успешно удалён.").arg(name));
        } else {
            modsStatus->setText(error);
            modsStatus->setToolTip(error);
            MarineUi::message(this, chooseText("Could not delete mod", "Не удалось удалить мод"), error);
        }
        updateSelection();
        return;
    }

    const QJsonObject entry = mods->catalog().value(slug).toObject();
    const bool plain = mods->localGameStatus(slug) == QLatin1String("current")
        && !entry.value(QLatin1String("requires_new_game")).toBool(false);
    QString question =
        chooseText("The developers are not responsible for installed modifications. Bug reports "
                   "with mods installed will not be processed.",
                   "Разработчики не несут ответственности за установленные модификации. Баг "
                   "репорты с установленными модами не будут обрабатываться");
    const QStringList warnings = plain ? QStringList() : warningsForMod(slug, entry);
    if (!warnings.isEmpty())
        question += kParagraph + warnings.join(QLatin1Char('\n'));
    question += kParagraph
        + (plain ? chooseText("Install this mod?", "Установить этот мод?")
                 : chooseText("Install this mod anyway?", "Всё равно установить мод?"));
    const QString title = plain ? chooseText("Install mod", "Установка мода")
                                : chooseText("Installation warning", "Предупреждение об установке");
    if (MarineUi::message(this, title, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // The question ran a loop of its own, in which an automatic update may have started or the
    // mod been installed; the engine would then ignore the call without a word.
    if (!actionsAllowed() || !mods->catalog().contains(slug) || mods->isInstalled(slug)) {
        refuseAction();
        return;
    }
    showBusy();
    pendingSlug = slug;
    pendingIsUpdate = false;
    mods->install(slug);
    updateSelection();
}

void ModsWindow::refuseAction()
{
    const QString notice =
        chooseText("Mod operations are not available right now", "Операции с модами сейчас недоступны");
    modsStatus->setText(notice);
    modsStatus->setToolTip(notice);
    MarineUi::message(this, chooseText("Mod operation failed", "Не удалось выполнить операцию с модом"),
                      notice);
    updateSelection();
}

void ModsWindow::showOperationResult(const QString &slug, bool success, const QString &message)
{
    modDownloadBar->hide();
    modsStatus->setText(message);
    modsStatus->setToolTip(success ? QString() : message);
    updateSelection();
    if (slug != pendingSlug)
        return;
    pendingSlug.clear();
    if (!isVisible())
        return;
    if (success)
        MarineUi::message(this,
                          pendingIsUpdate ? chooseText("Mod updated", "Мод обновлён")
                                          : chooseText("Mod installed", "Мод установлен"),
                          mods->displayName(slug) + kParagraph + message);
    else
        MarineUi::message(this, chooseText("Mod operation failed", "Не удалось выполнить операцию с модом"),
                          message);
}
