// The window's side of the automatic mod updates (their summary), and the unread badge on the
// mods button.

#include "app/mainwindow.h"

#include "app/automaticmodupdates.h"
#include "mods/mods.h"
#include "ui/bilingualtext.h"
#include "ui/clickablelabel.h"
#include "ui/marineui.h"

#include <QLabel>

void MainWindow::queueAutomaticModUpdates()
{
    automaticUpdates->queue();
}

void MainWindow::showAutomaticUpdateSummary(const QString &title, const QString &text)
{
    MarineUi::message(this, title, text);
}

// Sums three unread lists into one badge; with nothing unread the badge hides and the tooltip
// falls back to naming the library.
void MainWindow::updateModNotifications()
{
    if (!mods || !modsBadge)
        return;
    const int newCount = mods->newMods().size();
    const int updatedCount = mods->updatedMods().size();
    const int commentCount = mods->unreadCommentIds().size();
    const int total = newCount + updatedCount + commentCount;

    QString tooltip;
    if (total > 0)
        tooltip = inLanguage({English("New mods and patches: %1 · Updates: %2 · Comments: %3"),
                              Russian("Новых модов и патчей: %1 · Обновлений: %2 · Комментариев: %3")})
                      .arg(newCount)
                      .arg(updatedCount)
                      .arg(commentCount);
    else
        tooltip = inLanguage({English("Open mod library"), Russian("Открыть каталог модов")});

    // The badge has room for one digit: 9 shows as "9", 10 and above as "9+". The exact counts
    // stay readable in the tooltip, so 2 new, 7 updates and 3 comments give "9+" there and 2, 7, 3
    // here.
    modsBadge->setText(total > 9 ? QStringLiteral("9+") : QString::number(total));
    modsBadge->setToolTip(tooltip);
    modsBadge->setVisible(total > 0);
    if (total > 0)
        modsBadge->raise();
    // Set on the button too, since a hidden badge can show no tooltip.
    modsButton->setToolTip(tooltip);
}
