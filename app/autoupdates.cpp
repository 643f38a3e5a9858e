// Automatic mod updates after start-up, one at a time with one summary per batch, and the
// unread badge on the mods button.

#include "app/mainwindow.h"

#include "mods/mods.h"
#include "ui/clickablelabel.h"
#include "ui/marineui.h"

#include <QJsonObject>
#include <QLabel>
#include <QTimer>

namespace {

// Joins the parts of a revision key: no catalog text can hold it.
const QChar kRevisionSeparator(0x1f);
const QString kBullet = QStringLiteral("\n• ");

// A catalog value as text: a number or a flag published where text was expected still tells
// one revision from the next.
QString entryText(const QJsonObject &entry, const char *key)
{
    return entry.value(QLatin1String(key)).toVariant().toString();
}

} // namespace

QString MainWindow::automaticModRevision(const QString &slug) const
{
    const QJsonObject entry = mods->catalog().value(slug).toObject();
    return QStringList {
        slug, entryText(entry, "hash"), entryText(entry, "version"), entryText(entry, "game_version"),
        entry.value(QLatin1String("requires_new_game")).toBool() ? QStringLiteral("1") : QStringLiteral("0")}
        .join(kRevisionSeparator);
}

bool MainWindow::automaticUpdateEligible(const QString &slug) const
{
    // A mod made for a newer game than the installed one waits for the game update.
    return mods->isInstalled(slug) && !mods->isLocalInstalled(slug) && mods->catalog().contains(slug)
        && mods->installedUpdateAvailable(slug) && mods->localGameStatus(slug) != QLatin1String("future");
}

void MainWindow::queueAutomaticModUpdates()
{
    if (!catalogReady || !mods || closing || !mods->isStateValid())
        return;
    const QStringList installed = mods->installedSlugs();
    for (const QString &slug : installed) {
        if (slug != currentAutoUpdateSlug && !autoUpdateQueue.contains(slug) && automaticUpdateEligible(slug)
            && !attemptedRevisions.contains(automaticModRevision(slug)))
            autoUpdateQueue.append(slug);
    }
    processAutomaticModUpdates();
}

void MainWindow::processAutomaticModUpdates()
{
    // A running update is the one guard against re-entrance: every signal that re-examines
    // the queue meanwhile returns here.
    if (closing || initializing || updateRunning || !autoUpdatesAllowed || repairMode || !mods
        || !currentAutoUpdateSlug.isEmpty())
        return;

    if (!mods->isStateValid()) {
        // Nothing more can be updated this run; what was collected is still told.
        autoUpdateQueue.clear();
    } else {
        // The operation that holds the engine ends in a result, which resumes the queue.
        if (mods->isBusy() || mods->operationsSuspended())
            return;
        while (!autoUpdateQueue.isEmpty()) {
            const QString slug = autoUpdateQueue.takeFirst();
            // The player may have updated or removed the mod meanwhile, or the catalog moved on
            // to a revision already tried.
            if (!automaticUpdateEligible(slug))
                continue;
            const QString revision = automaticModRevision(slug);
            if (attemptedRevisions.contains(revision))
                continue;
            attemptedRevisions.insert(revision);
            currentAutoUpdateSlug = slug;
            // A refusal comes back at once, inside this call, as the slug's failed result.
            mods->update(slug);
            return;
        }
    }

    if (autoUpdatedMods.isEmpty() && autoUpdateFailures.isEmpty())
        return;
    showAutomaticUpdateSummary();
}

void MainWindow::showAutomaticUpdateSummary()
{
    const bool english = englishInterface();
    QStringList parts;
    if (!autoUpdatedMods.isEmpty())
        parts.append(
            (english ? QStringLiteral("Updated mods:\n• %1") : QStringLiteral("Обновлены моды:\n• %1"))
                .arg(autoUpdatedMods.join(kBullet)));
    if (!autoUpdateFailures.isEmpty())
        parts.append((english ? QStringLiteral("Could not update:\n• %1")
                              : QStringLiteral("Не удалось обновить:\n• %1"))
                         .arg(autoUpdateFailures.join(kBullet)));
    // Cleared before the box runs its own event loop: a batch that ends meanwhile gets a
    // summary of its own, never this one again.
    autoUpdatedMods.clear();
    autoUpdateFailures.clear();
    MarineUi::message(this, english ? QStringLiteral("Mod updates") : QStringLiteral("Обновление модов"),
                      parts.join(QStringLiteral("\n\n")));
}

void MainWindow::modOperationFinished(const QString &slug, bool success, const QString &message)
{
    if (!currentAutoUpdateSlug.isEmpty() && slug == currentAutoUpdateSlug) {
        QString name = mods->displayName(slug);
        if (success) {
            const QString warning = mods->automaticMergeWarning(slug);
            if (!warning.isEmpty())
                name += QStringLiteral(": ") + warning;
            autoUpdatedMods.append(name);
        } else {
            autoUpdateFailures.append(QStringLiteral("%1: %2").arg(name, message));
        }
        currentAutoUpdateSlug.clear();
        // Not from inside the engine's signal: the next update starts once the engine has
        // finished this one.
        QTimer::singleShot(0, this, [this] { queueAutomaticModUpdates(); });
        return;
    }
    // An operation of the mod library window ended: a queue that waited for it goes on.
    if (!autoUpdateQueue.isEmpty())
        QTimer::singleShot(0, this, [this] { processAutomaticModUpdates(); });
}

void MainWindow::updateModNotifications()
{
    if (!mods || !modsBadge)
        return;
    const int newCount = mods->newMods().size();
    const int updatedCount = mods->updatedMods().size();
    const int commentCount = mods->unreadCommentIds().size();
    const int total = newCount + updatedCount + commentCount;

    const bool english = englishInterface();
    QString tooltip;
    if (total > 0)
        tooltip = (english ? QStringLiteral("New mods and patches: %1 · Updates: %2 · Comments: %3")
                           : QStringLiteral("Новых модов и патчей: %1 · Обновлений: %2 · Комментариев: %3"))
                      .arg(newCount)
                      .arg(updatedCount)
                      .arg(commentCount);
    else
        tooltip = english ? QStringLiteral("Open mod library") : QStringLiteral("Открыть каталог модов");

    modsBadge->setText(total > 9 ? QStringLiteral("9+") : QString::number(total));
    modsBadge->setToolTip(tooltip);
    modsBadge->setVisible(total > 0);
    if (total > 0)
        modsBadge->raise();
    modsButton->setToolTip(tooltip);
}
