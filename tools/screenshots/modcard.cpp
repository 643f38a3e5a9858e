// The mod card as the library window opens it, for the demo mod that needs a new game, once
// its pictures are in: as it opens, and scrolled to the end, where the facts and the rating
// below the fold come into view. Then a demo mod with one screenshot, where the gallery has
// neither arrows nor strip, at the card's first size and at its smallest. Then the comments
// page of the demo mod with a discussion, at its top and at its end (the deepest replies and
// "Load more"), and that mod's file list.

#include "mods/mods.h"
#include "modsui/moddetaildialog.h"
#include "modsui/modservicerequest.h"
#include "modsui/modswindow.h"
#include "tests/support/eventwait.h"
#include "tools/democontent.h"
#include "tools/demoservices.h"
#include "tools/screenshots.h"
#include "tools/screenshotworld.h"

#include <QDialog>
#include <QFrame>
#include <QJsonObject>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

const QString kSlug = QStringLiteral("grand-campaign");
// A demo mod with exactly one screenshot.
const QString kOneScreenshotSlug = QStringLiteral("swift-sloops");
// The demo mod with a discussion of two pages, replies six levels deep and markup typed by a
// player.
const QString kDiscussedSlug = QStringLiteral("sea-charts");

// The card as the player opens it: the library from the main window's mods button, then, once
// the catalog is there, the mod's row selected and opened (the card a child of the library
// window, made by it); on its comments page when asked, as the window's comment link opens it.
ModDetailDialog *openCard(ScreenshotWorld &world, const QString &, const QString &slug = kSlug,
                          bool comments = false)
{
    ModsWindow *library = world.openLibrary();
    if (!library)
        return nullptr;
    auto *table = library->findChild<QTableWidget *>(QStringLiteral("modsTable"));
    const auto rowOfMod = [table, &slug] {
        for (int row = 0; row < table->rowCount(); ++row) {
            const QTableWidgetItem *item = table->item(row, 1);
            if (item && item->data(Qt::UserRole).toString() == slug)
                return row;
        }
        return -1;
    };
    if (!waitUntil([&] { return world.catalogArrived() && rowOfMod() >= 0; }, 30000)) {
        world.fail(QStringLiteral("the catalog with %1 did not arrive").arg(slug));
        return nullptr;
    }
    table->selectRow(rowOfMod());
    library->openSelectedDetail();
    auto *card = library->findChild<ModDetailDialog *>();
    if (!card) {
        world.fail(QStringLiteral("the library opened no card"));
        return nullptr;
    }
    // The size it opens at on the pictures' screen; the offscreen platform's own is smaller.
    card->resize(ModDetailDialog::cardSizeFor(ScreenshotWorld::availableScreenSize()));
    if (comments)
        card->showComments();
    return card;
}

// The card shows the mod with the counters of the statistics and the detail document.
bool countersArrived(QWidget *card, ScreenshotWorld &world, const QString &slug)
{
    if (!card->isVisible() || !world.statisticsArrived())
        return false;
    const QJsonObject counters = world.services().content().statistics().value(slug).toObject();
    const auto *downloads = card->findChild<QLabel *>(QStringLiteral("modCardFactValue_downloads"));
    return downloads
        && downloads->text() == QString::number(counters.value(QLatin1String("downloads")).toInt());
}

// The card's own requests (icon, pictures, comments) have all ended.
bool cardRequestsEnded(QWidget *card)
{
    return card->findChildren<ModServiceRequest *>().isEmpty();
}

// ... and every picture: the icon has come, the stage and each thumbnail show theirs instead
// of a text.
bool picturesComplete(QWidget *card, ScreenshotWorld &world, const QString &slug)
{
    if (!countersArrived(card, world, slug) || !cardRequestsEnded(card))
        return false;
    const QList<QPushButton *> pictures = card->findChildren<QPushButton *>(
        QRegularExpression(QStringLiteral("^modCard(Stage|Thumbnail_\\d+)$")));
    return pictures.size() > 1
        && std::all_of(pictures.cbegin(), pictures.cend(), [](const QPushButton *picture) {
               return picture->text().isEmpty() && !picture->icon().isNull();
           });
}

bool cardComplete(QWidget *card, ScreenshotWorld &world)
{
    return picturesComplete(card, world, kSlug);
}

const QString kWaitsFor = QStringLiteral("the mod's catalog entry, statistics, detail document and pictures");

// The first page of the discussion is shown, with the icon and the counters.
bool commentsComplete(QWidget *card, ScreenshotWorld &world)
{
    return countersArrived(card, world, kDiscussedSlug) && cardRequestsEnded(card)
        && !card->findChildren<QFrame *>(QStringLiteral("modCommentCard")).isEmpty();
}

const QString kCommentsWaitFor = QStringLiteral("the mod's counters, icon and first page of comments");

QWidget *openComments(ScreenshotWorld &world, const QString &language)
{
    return openCard(world, language, kDiscussedSlug, true);
}

void scrollToEnd(QWidget *card)
{
    QScrollBar *bar = card->findChild<QScrollArea *>(QStringLiteral("modCardScroll"))->verticalScrollBar();
    bar->setValue(bar->maximum());
}

const ScreenshotRegistration card({
    QStringLiteral("modcard"),
    [](ScreenshotWorld &world, const QString &language) -> QWidget * { return openCard(world, language); },
    cardComplete,
    kWaitsFor,
    nullptr,
    nullptr,
});

const ScreenshotRegistration cardEnd({
    QStringLiteral("modcard-end"),
    [](ScreenshotWorld &world, const QString &language) -> QWidget * { return openCard(world, language); },
    cardComplete,
    kWaitsFor,
    nullptr,
    scrollToEnd,
});

const ScreenshotRegistration oneScreenshot({
    QStringLiteral("modcard-one-screenshot"),
    [](ScreenshotWorld &world, const QString &language) -> QWidget * {
        return openCard(world, language, kOneScreenshotSlug);
    },
    [](QWidget *card, ScreenshotWorld &world) { return picturesComplete(card, world, kOneScreenshotSlug); },
    kWaitsFor,
    nullptr,
    nullptr,
});

// The same at the card's smallest size, as a player leaves it after shrinking it.
const ScreenshotRegistration oneScreenshotSmallest({
    QStringLiteral("modcard-one-screenshot-smallest"),
    [](ScreenshotWorld &world, const QString &language) -> QWidget * {
        QWidget *card = openCard(world, language, kOneScreenshotSlug);
        card->resize(card->minimumSize());
        return card;
    },
    [](QWidget *card, ScreenshotWorld &world) { return picturesComplete(card, world, kOneScreenshotSlug); },
    kWaitsFor,
    nullptr,
    nullptr,
});

const ScreenshotRegistration comments({
    QStringLiteral("modcard-comments"),
    openComments,
    commentsComplete,
    kCommentsWaitFor,
    nullptr,
    nullptr,
});

const ScreenshotRegistration commentsEnd({
    QStringLiteral("modcard-comments-end"),
    openComments,
    commentsComplete,
    kCommentsWaitFor,
    nullptr,
    scrollToEnd,
});

// The file list of the mod with a discussion, as the card's files button opens it; pictured
// once the list is in, then closed as a player would.
const ScreenshotRegistration files({
    QStringLiteral("modcard-files"),
    [](ScreenshotWorld &world, const QString &language) -> QWidget * {
        return openCard(world, language, kDiscussedSlug);
    },
    [](QWidget *card, ScreenshotWorld &world) {
        return countersArrived(card, world, kDiscussedSlug) && cardRequestsEnded(card);
    },
    QStringLiteral("the mod's counters and pictures"),
    [](QWidget *card, ScreenshotWorld &world) {
        card->findChild<QPushButton *>(QStringLiteral("modCardFiles"))->click();
        auto *watch = new QTimer(card);
        watch->setInterval(10);
        QObject::connect(watch, &QTimer::timeout, card, [card, watch, &world] {
            auto *open = card->findChild<QDialog *>(QStringLiteral("modFilesDialog"));
            auto *table = open ? open->findChild<QTableWidget *>(QStringLiteral("modFilesTable")) : nullptr;
            if (!table || table->rowCount() == 0)
                return;
            watch->stop();
            world.pictureOpenWindow(open);
            open->close();
        });
        watch->start();
    },
    nullptr,
});

// The selected screenshot large, as a click on the stage opens it. The viewer runs modally:
// it is pictured from inside its own loop at the size it takes on the pictures' screen, then
// closed as a player would.
const ScreenshotRegistration viewer({
    QStringLiteral("modcard-viewer"),
    [](ScreenshotWorld &world, const QString &language) -> QWidget * { return openCard(world, language); },
    cardComplete,
    kWaitsFor,
    [](QWidget *card, ScreenshotWorld &world) {
        auto *watch = new QTimer(card);
        watch->setInterval(10);
        QObject::connect(watch, &QTimer::timeout, card, [card, watch, &world] {
            auto *open = card->findChild<QDialog *>(QStringLiteral("modImageViewer"));
            if (!open || !open->isVisible())
                return;
            watch->stop();
            open->resize(ModDetailDialog::viewerSizeFor(ScreenshotWorld::availableScreenSize()));
            world.pictureOpenWindow(open);
            open->reject();
        });
        watch->start();
        card->findChild<QPushButton *>(QStringLiteral("modCardStage"))->click();
    },
    nullptr,
});

} // namespace
