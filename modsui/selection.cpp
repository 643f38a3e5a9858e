// What the mod library window offers around the selected row: the side panel filled for it,
// the warnings of a mod and the summary line over the table, the mod's web page and its card.

#include "modsui/modswindow.h"

#include "mods/mods.h"
#include "modsui/entryfields.h"
#include "modsui/moddetaildialog.h"
#include "modsui/modservicerequest.h"
#include "modsui/modwarnings.h"
#include "modsui/selectedpanel.h"
#include "ui/bilingualtext.h"

#include <QDesktopServices>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

namespace {

using EntryFields::text;

// The warning line is hidden on this tab, so the number has to match the tab's place in modsTabs.
constexpr int kNewsTab = 2;
const QLatin1String kCurrent("current");
const QLatin1String kUnknown("unknown");
const QLatin1String kFuture("future");

} // namespace

// Both updateSelection and runCardAction ask here, so the panel's buttons and the card follow one
// rule.
bool ModsWindow::actionsAllowed() const
{
    return !mods->isBusy() && !mods->operationsSuspended() && mods->isStateValid();
}

// The Refresh button's enabled state is itself the flag: disabling it for another reason would
// also hold back the card's action.
bool ModsWindow::refreshIdle() const
{
    return refreshButton->isEnabled();
}

QStringList ModsWindow::warningsForMod(const QString &slug, const QJsonObject &entry) const
{
    return ModWarnings::forMod(*mods, slug, entry, language);
}

// Counts everything anew from the engine on each call and words one sentence per count above zero.
void ModsWindow::updateWarnings()
{
    const QJsonObject &catalog = mods->catalog();
    int versionProblems = 0;
    int updates = 0;
    for (auto it = catalog.begin(); it != catalog.end(); ++it) {
        const QString &slug = it.key();
        const QString serverStatus = text(it.value().toObject(), "game_status");
        // The conditions form one test, so a mod counts once however many of them hold: an unknown
        // local status together with an outdated server status adds 1. The installed copy's status
        // is asked only for an installed mod.
        if (mods->localGameStatus(slug) != kCurrent
            || (mods->isInstalled(slug) && mods->installedGameStatus(slug) != kCurrent)
            || serverStatus == QLatin1String("outdated") || serverStatus == kFuture
            || serverStatus == kUnknown)
            ++versionProblems;
        if (mods->installedUpdateAvailable(slug))
            ++updates;
    }
    // The loop above walks catalog entries and cannot meet these mods. With three installed, one
    // in the catalog and one local, the count is 1.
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
    // With no parts the text is empty, which showWarningsForTab takes as nothing to show; the text
    // must therefore be set before that call.
    modsWarning->setText(parts.join(QLatin1Char(' ')));
    acknowledgeModsButton->setVisible(unread > 0);
    showWarningsForTab();
}

void ModsWindow::showWarningsForTab()
{
    // Depends on the text and on the current tab, so it has to be evaluated again when either
    // changes.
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
    // Read once, so that the file button and the panel get the same answer.
    const bool allowed = actionsAllowed();
    installFileButton->setEnabled(allowed);
    modsDetails->showMod(selectedSlug(), allowed, refreshIdle());
}

void ModsWindow::showDetail(const QString &slug, const QJsonObject &detail)
{
    // A detail that comes after the selection has moved on is dropped.
    if (slug == selectedSlug())
        modsDetails->showDetail(slug, detail);
}

void ModsWindow::openSelectedWebsite()
{
    const QString slug = selectedSlug();
    if (slug.isEmpty())
        return;
    // An empty address opens no browser.
    const QUrl page = ModServiceRequest::detailPageUrl(mods->catalogUrl(), slug);
    if (!page.isEmpty())
        QDesktopServices::openUrl(page);
}

void ModsWindow::openModDetail(const QString &slug, bool showComments)
{
    if (slug.isEmpty())
        return;
    // Built at the first use and kept for later mods, so its handler is set just once. As a child
    // of the window it does not outlive the captured pointer.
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
    // Asked again at the click, since an operation or a catalog check may have begun while the
    // card was open.
    if (!actionsAllowed() || !refreshIdle())
        return;
    // Remembered before the card closes, for the comparison in the timer's call: a mod not
    // installed now but installed by then is left alone. With the window as the timer's context,
    // the call is dropped if the window is destroyed first.
    const bool installed = mods->isInstalled(slug);
    detailDialog->close();
    // The card is gone before the action's questions open; what changed meanwhile (an
    // automatic update installed or removed the mod) drops the click.
    QTimer::singleShot(0, this, [this, slug, installed] {
        if (mods->isInstalled(slug) == installed)
            performModAction(slug);
    });
}
