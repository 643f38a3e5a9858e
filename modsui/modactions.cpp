// The mod actions of the mod library window: installing a catalog mod after the disclaimer,
// updating and deleting an installed one, and the results of the engine's operations.

#include "modsui/modswindow.h"

#include "mods/mods.h"
#include "modsui/filedialogs.h"
#include "modsui/localmodeditor.h"
#include "modsui/selectedpanel.h"
#include "ui/bilingualtext.h"
#include "ui/marineui.h"

#include <QApplication>
#include <QJsonObject>
#include <QLabel>
#include <QTabBar>
#include <QTableWidget>

namespace {

// Sets the parts of a message box apart by a blank line: warnings, question, mod name and engine
// message.
const QString kParagraph = QStringLiteral("\n\n");
constexpr int kInstalledTab = 1;

} // namespace

// Works as a switch on one slug: an installed mod is deleted, any other is installed from the
// catalog. The deletion is finished when remove() returns and is reported here; an installation is
// only started here, and its end is reported by showOperationResult().
void ModsWindow::performModAction(const QString &slug)
{
    // A slug has to be known from the catalog or as installed. While a refresh is running only a
    // mod installed from a local archive may be acted on: with refreshIdle() false, a catalog mod
    // stops here and a local one goes on to its deletion.
    if (slug.isEmpty() || (!mods->catalog().contains(slug) && !mods->isInstalled(slug)) || !actionsAllowed()
        || (!refreshIdle() && !mods->isLocalInstalled(slug)))
        return;

    if (mods->isInstalled(slug)) {
        // Taken while the mod is still installed, because the success message needs the name after
        // remove() has run.
        const QString name = mods->displayName(slug);
        QString error;
        if (mods->remove(slug, &error)) {
            showStatus(ownStatusText(OwnStatus::ModDeleted, language));
            MarineUi::message(
                this, inLanguage({English("Mod deleted"), Russian("Мод удалён")}),
                inLanguage({English("%1 was deleted successfully."), Russian("Мод «%1» успешно удалён.")})
                    .arg(name));
        } else {
            showStatus(error);
            MarineUi::message(
                this, inLanguage({English("Could not delete mod"), Russian("Не удалось удалить мод")}),
                error);
        }
        updateSelection();
        return;
    }

    const QJsonObject entry = mods->catalog().value(slug).toObject();
    // Decides the whole wording of the question. With status "current" and requires_new_game true,
    // plain is false: the warnings are listed, the title is "Installation warning" and the
    // question ends in "Install this mod anyway?". A missing flag counts as false.
    const bool plain = mods->localGameStatus(slug) == QLatin1String("current")
        && !entry.value(QLatin1String("requires_new_game")).toBool(false);
    QString question =
        inLanguage({English("The developers are not responsible for installed modifications. Bug reports "
                            "with mods installed will not be processed."),
                    Russian("Разработчики не несут ответственности за установленные модификации. Баг "
                            "репорты с установленными модами не будут обрабатываться")});
    const QStringList warnings = plain ? QStringList() : warningsForMod(slug, entry);
    if (!warnings.isEmpty())
        question += kParagraph + warnings.join(QLatin1Char('\n'));
    question += kParagraph
        + (plain ? inLanguage({English("Install this mod?"), Russian("Установить этот мод?")})
                 : inLanguage({English("Install this mod anyway?"), Russian("Всё равно установить мод?")}));
    const QString title = plain
        ? inLanguage({English("Install mod"), Russian("Установка мода")})
        : inLanguage({English("Installation warning"), Russian("Предупреждение об установке")});
    // Nothing has been changed up to this point, so any answer but Yes can simply leave.
    if (MarineUi::message(this, title, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // The question ran a loop of its own, in which an automatic update may have started or the
    // mod been installed; the engine would then ignore the call without a word.
    if (!actionsAllowed() || !mods->catalog().contains(slug) || mods->isInstalled(slug)) {
        refuseAction();
        return;
    }
    // The busy display and both pending fields are set before the engine is called, so that a
    // result reported from inside install() would already find its slug and the right kind of
    // operation.
    modsDetails->showBusy();
    pendingSlug = slug;
    pendingIsUpdate = false;
    mods->install(slug);
    updateSelection();
}

// The slug is read once from the selection and kept, so the update goes to the mod the question
// was about even if the selection changes while the box is open.
void ModsWindow::updateSelectedMod()
{
    const QString slug = selectedSlug();
    // Shared by the check before the question and the one after it, so both apply the same
    // conditions. A mod whose status is "future" is not updated, even when the server has changes.
    const auto updatable = [this, &slug] {
        return !slug.isEmpty() && mods->isInstalled(slug) && mods->installedUpdateAvailable(slug)
            && mods->localGameStatus(slug) != QLatin1String("future");
    };
    if (!updatable())
        return;
    const QJsonObject entry = mods->catalog().value(slug).toObject();
    // The three values go into one arg() call, which fills all places in a single pass: a version
    // text that itself contained "%2" would not be replaced again. A field missing from the entry
    // leaves its place empty.
    QString question =
        inLanguage({English("Server changes are available. Installed mod: %1; server mod: %2; game: %3. "
                            "Update now? The archive will be checked before game files are replaced."),
                    Russian("На сервере есть изменения. Установлен мод %1; на сервере %2; версия игры %3. "
                            "Обновить?")})
            .arg(mods->installedVersion(slug), entry.value(QLatin1String("version")).toString(),
                 entry.value(QLatin1String("game_version")).toString());
    // The new-game warning goes in front, so the text still ends with the question that Yes and No
    // answer.
    if (entry.value(QLatin1String("requires_new_game")).toBool(false))
        question =
            inLanguage(
                {English("This mod requires a new game. Existing saves may not work."),
                 Russian("Для этого мода требуется начать новую игру. Существующие сохранения могут не "
                         "работать.")})
            + kParagraph + question;
    if (MarineUi::message(this, inLanguage({English("Update mod"), Russian("Обновление мода")}), question,
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // As for an installation: the question's own loop may have changed what is possible.
    if (!actionsAllowed() || !updatable()) {
        refuseAction();
        return;
    }
    modsDetails->showBusy();
    pendingSlug = slug;
    pendingIsUpdate = true;
    mods->update(slug);
    updateSelection();
}

// Leads through the disclaimer, the file choice and the form; leaving any of them ends the method
// with nothing installed. Unlike the catalog actions it gets its result directly from the engine
// call, so it sets neither pendingSlug nor pendingIsUpdate.
void ModsWindow::installFromFile()
{
    if (!actionsAllowed())
        return;
    if (MarineUi::message(
            this, inLanguage({English("Local mod installation"), Russian("Установка локального мода")}),
            inLanguage({English("The developers are not responsible for installed modifications. Bug reports "
                                "with mods installed will not be processed.\n\nContinue with a local ZIP "
                                "archive?"),
                        Russian("Разработчики не несут ответственности за установленные модификации. Баг "
                                "репорты с установленными модами не будут обрабатываться.\n\nПродолжить "
                                "установку локального ZIP-архива?")}),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    const QString path =
        chooseOpenFile(this, inLanguage({English("Choose mod archive"), Russian("Выберите архив мода")}),
                       QStringLiteral("ZIP (*.zip)"));
    if (path.isEmpty())
        return;
    // Lives on the stack until the method ends, so its texts can still be read after exec() has
    // closed the form.
    LocalModEditor editor(language, this);
    if (editor.exec() != QDialog::Accepted)
        return;

    modsDetails->showBusy();
    // Override cursors are stacked, so this one needs exactly one restoreOverrideCursor(). No
    // return may be put between the two calls, or the wait cursor would stay.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The bar is painted before the installation holds the event loop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Filled in by the engine: the slug is not known before the installation, and the error is the
    // text shown when it fails.
    QString slug;
    QString error;
    const bool installed =
        mods->installLocalArchive(path, editor.name(), editor.author(), editor.description(), &slug, &error);
    QApplication::restoreOverrideCursor();
    modsDetails->hideProgress();

    // A failure leaves the tab and the selected row as they were.
    if (!installed) {
        MarineUi::message(
            this, inLanguage({English("Could not install mod"), Russian("Не удалось установить мод")}),
            error);
        return;
    }
    modsTabs->setCurrentIndex(kInstalledTab);
    // Looked up only after the tab has changed. A negative row means the mod was not found: the
    // selection is then left alone, and the success message still follows.
    const int row = rowOfSlug(slug, false);
    if (row >= 0)
        modsTable->selectRow(row);
    showStatus(ownStatusText(OwnStatus::LocalModInstalled, language));
    updateSelection();
    // The form returns the name as typed, so it is trimmed for display: "  Fog " is announced as
    // "Fog".
    QString notice =
        inLanguage({English("%1 was installed successfully."), Russian("Мод «%1» успешно установлен.")})
            .arg(editor.name().trimmed());
    const QString mergeWarning = mods->automaticMergeWarning(slug);
    if (!mergeWarning.isEmpty())
        notice += kParagraph + mergeWarning;
    MarineUi::message(this, inLanguage({English("Mod installed"), Russian("Мод установлен")}), notice);
}

// The common end for an action the player has confirmed but that is no longer possible. The checks
// made before a question return silently; after a Yes the player is owed an answer, so this one
// goes to the status line and a box.
void ModsWindow::refuseAction()
{
    const QString notice = ownStatusText(OwnStatus::OperationsUnavailable, language);
    showStatus(notice);
    MarineUi::message(
        this, inLanguage({English("Mod operation failed"), Russian("Не удалось выполнить операцию с модом")}),
        notice);
    updateSelection();
}

// The end of an operation always clears the progress display and updates the status line. A box
// appears only for the operation this window noted in pendingSlug, and only while the window is
// visible.
void ModsWindow::showOperationResult(const QString &slug, bool success, const QString &message)
{
    modsDetails->hideProgress();
    showStatus(message);
    updateSelection();
    if (slug != pendingSlug)
        return;
    // Cleared before the box opens, since the box runs an event loop in which another result may
    // arrive. It is also cleared when the window is hidden, so a late result is not kept for a
    // later announcement.
    pendingSlug.clear();
    if (!isVisible())
        return;
    if (success)
        MarineUi::message(this,
                          pendingIsUpdate ? inLanguage({English("Mod updated"), Russian("Мод обновлён")})
                                          : inLanguage({English("Mod installed"), Russian("Мод установлен")}),
                          mods->displayName(slug) + kParagraph + message);
    else
        MarineUi::message(
            this,
            inLanguage({English("Mod operation failed"), Russian("Не удалось выполнить операцию с модом")}),
            message);
}
