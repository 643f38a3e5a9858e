// The game update and the patch reinstall: the updater downloads and checks the patches, and
// before it replaces any game file the installed mods in the way go, with the player's consent.

#include "app/mainwindow.h"

#include "app/automaticmodupdates.h"
#include "app/patchreinstalldialog.h"
#include "mods/mods.h"
#include "ui/bilingualtext.h"
#include "ui/clickablelabel.h"
#include "ui/marineui.h"

#include <QJsonObject>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

namespace {

const QString kBullet = QStringLiteral("\n• ");

} // namespace

void MainWindow::startUpdate()
{
    runGameUpdate(QString());
}

void MainWindow::runGameUpdate(const QString &patchKey)
{
    // A reinstall comes from its dialog; every other update from an idle window whose change
    // logs are in, as the updater runs one operation at a time.
    const bool reinstall = phase == Phase::PatchReinstall;
    if ((phase != Phase::Idle && !reinstall) || startupGate.waitingForChangeLogs())
        return;
    if (mods) {
        if (!mods->isStateValid()) {
            MarineUi::plainMessage(this, QMessageBox::Critical, tr("Состояние модов повреждено"),
                                   mods->stateError());
            return;
        }
        if (mods->isBusy()) {
            MarineUi::plainMessage(this, QMessageBox::Warning, tr("Обновление игры"),
                                   tr("Дождитесь окончания установки мода"));
            return;
        }
    }

    holdLaunchButtons();

    // No mod operation may start while game files are replaced; the removals the update needs
    // lift this for themselves.
    setPhase(reinstall ? Phase::ReinstallUpdate : Phase::GameUpdate);
    options.setReinstallPatchesEnabled(false);
    if (mods)
        mods->setOperationsSuspended(true);

    const bool ok = updater.startUpdateFixProcess(patchKey);

    if (mods && !isClosing())
        mods->setOperationsSuspended(false);
    setPhase(reinstall ? Phase::PatchReinstall : Phase::Idle);
    options.setReinstallPatchesEnabled(true);
    if (isClosing())
        return;

    // Read again even after a failure: a patch applied before it is the installed version now.
    readGameVersion();
    if (isClosing())
        return;
    if (mods)
        mods->setLocalGameVersion(gameVersion());
    if (ok)
        automaticUpdates->queue();
    else
        automaticUpdates->dropQueue();

    // The log once, with the version now installed, then, after a failure, the report of every
    // patch, which the player is sent to read.
    updater.setCurVersionFix(installedGameVersion());
    updater.refreshCLFix();
    if (isClosing())
        return;
    if (!ok) {
        const QStringList report = updater.lastFixReport();
        for (const QString &line : report)
            updater.report(Updater::Log::Game, line);
        updater.report(Updater::Log::Game, tr("Обновление игры не завершено. Повторите попытку."));
    }

    restoreLaunchButtons();

    if (!patchKey.isEmpty()) {
        MarineUi::message(
            this, inLanguage({English("Reinstall patches"), Russian("Переустановить патчи")}),
            ok ? inLanguage(
                {English("Patches reinstalled successfully."), Russian("Патчи успешно переустановлены.")})
               : inLanguage(
                   {English("Reinstallation could not finish. See the game update log and try again."),
                    Russian("Переустановка не завершена. Посмотрите журнал обновлений игры и повторите "
                            "попытку.")}));
    }
}

QString MainWindow::modLabel(const QString &slug, bool english) const
{
    const QJsonObject entry =
        mods->isLocalInstalled(slug) ? mods->installedInfo(slug) : mods->catalog().value(slug).toObject();
    QString name = entry.value(english ? QLatin1String("name_en") : QLatin1String("name_ru")).toString();
    if (name.isEmpty())
        name = entry.value(QLatin1String("name")).toString();
    return name.isEmpty() || name == slug ? slug : QStringLiteral("%1 (%2)").arg(name, slug);
}

bool MainWindow::prepareModsForFix(const QStringList &files)
{
    if (isClosing() || !mods || !mods->isStateValid())
        return false;
    const bool english = englishInterface();
    const QString removalFailedTitle =
        inLanguage({English("Could not remove mods"), Russian("Не удалось удалить моды")});

    QString error;
    if (phase == Phase::ReinstallUpdate) {
        mods->setOperationsSuspended(false);
        const bool removed = mods->removeAllForRepair(&error);
        mods->setOperationsSuspended(true);
        if (!removed)
            MarineUi::message(this, removalFailedTitle, error);
        return removed;
    }

    const QStringList affected = mods->modsOverlappingFiles(files);
    if (affected.isEmpty())
        return true;
    QStringList removed;
    QStringList kept;
    for (const QString &slug : mods->installedSlugs())
        (affected.contains(slug) ? removed : kept).append(modLabel(slug, english));

    QString question =
        inLanguage({English("This game update changes files used by these mods. They will be "
                            "removed:\n• %1"),
                    Russian("Обновление игры затрагивает файлы этих модов. Они будут удалены:\n• %1")})
            .arg(removed.join(kBullet));
    if (!kept.isEmpty())
        question += inLanguage({English("\n\nThese mods will remain installed:\n• %1"),
                                Russian("\n\nЭти моды останутся установленными:\n• %1")})
                        .arg(kept.join(kBullet));
    question +=
        inLanguage({English("\n\nContinue updating the game?"), Russian("\n\nПродолжить обновление игры?")});
    const int answer = MarineUi::message(
        this, inLanguage({English("Game update and mods"), Russian("Обновление игры и моды")}), question,
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes || isClosing())
        return false;

    mods->setOperationsSuspended(false);
    const bool ok = mods->removeSelected(affected, &error);
    mods->setOperationsSuspended(true);
    if (!ok) {
        MarineUi::message(this, removalFailedTitle, error);
        return false;
    }
    return true;
}

void MainWindow::showPatchReinstallDialog()
{
    // Only from an idle window whose change logs are in: the list of patches comes from them.
    if (phase != Phase::Idle || startupGate.waitingForChangeLogs() || !mods || mods->isBusy()
        || !automaticUpdates->running().isEmpty()) {
        MarineUi::message(
            options.settingsDialog(), inLanguage({English("Please wait"), Russian("Подождите")}),
            inLanguage({English("Wait for initialization or the current update to finish."),
                        Russian("Дождитесь окончания инициализации или текущего обновления.")}));
        return;
    }
    if (!mods->isStateValid()) {
        MarineUi::message(this, inLanguage({English("Mod state error"), Russian("Ошибка состояния модов")}),
                          mods->stateError());
        return;
    }
    const QList<Updater::FixPatch> patches = updater.availableFixPatches();
    if (patches.isEmpty()) {
        MarineUi::message(
            this, inLanguage({English("Reinstall patches"), Russian("Переустановить патчи")}),
            inLanguage({English("No patch list is available. Connect to the server and restart the "
                                "launcher."),
                        Russian("Список патчей недоступен. Подключитесь к серверу и перезапустите "
                                "лаунчер.")}));
        return;
    }

    // Over the settings dialog, from whose button it came. Held by a guard: the settings
    // dialog, and the reinstall dialog with it, may go while this one waits for the player.
    const QPointer<PatchReinstallDialog> dialog =
        new PatchReinstallDialog(patches, englishInterface(), options.settingsDialog());
    // No mod may change between the choice and the removal of them all.
    setPhase(Phase::PatchReinstall);
    mods->setOperationsSuspended(true);
    const int result = dialog->exec();
    const bool accepted = dialog && result == QDialog::Accepted;
    const QString key = dialog ? dialog->selectedKey() : QString();
    delete dialog.data();

    if (accepted && !isClosing()) {
        automaticUpdates->dropQueue();
        options.closeWindow();
        // Still in the reinstall: the update removes every mod before the first patch goes in.
        runGameUpdate(key);
    }
    setPhase(Phase::Idle);
    // Closing, the engine stays suspended: nothing may start on the way out.
    if (!isClosing())
        mods->setOperationsSuspended(false);
    QTimer::singleShot(0, this, [this] { queueAutomaticModUpdates(); });
}
