// The mod card as the library window opens it, for the demo mod that needs a new game, once
// its pictures are in: as it opens, and scrolled to the end, where the facts and the rating
// below the fold come into view.

#include "mods/mods.h"
#include "modsui/moddetaildialog.h"
#include "modsui/modswindow.h"
#include "tools/democontent.h"
#include "tools/demoservices.h"
#include "tools/screenshots.h"
#include "tools/screenshotworld.h"

#include <QDialog>
#include <QJsonObject>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

const QString kSlug = QStringLiteral("grand-campaign");

// The card, a child of the library window as the window makes it, shown once the catalog is
// there, as a player's click on a row shows it.
ModDetailDialog *openCard(ScreenshotWorld &world, const QString &language)
{
    Mods *mods = world.mods();
    auto *window = world.keep(new ModsWindow(mods));
    window->setLanguage(language);
    auto *card = new ModDetailDialog(mods, window);
    auto shown = std::make_shared<QMetaObject::Connection>();
    *shown = QObject::connect(mods, &Mods::catalogStatus, card, [card, language, shown] {
        QObject::disconnect(*shown);
        card->showMod(kSlug, language);
    });
    mods->refreshCatalog();
    return card;
}

// The card shows the mod with the counters of the statistics and the detail document, and
// every picture: the stage and each thumbnail show theirs instead of a text.
bool cardComplete(QWidget *card, ScreenshotWorld &world)
{
    if (!card->isVisible() || !world.statisticsArrived())
        return false;
    const QJsonObject counters = world.services().content().statistics().value(kSlug).toObject();
    const auto *downloads = card->findChild<QLabel *>(QStringLiteral("modCardFactValue_downloads"));
    if (!downloads
        || downloads->text() != QString::number(counters.value(QLatin1String("downloads")).toInt()))
        return false;
    const QList<QPushButton *> pictures = card->findChildren<QPushButton *>(
        QRegularExpression(QStringLiteral("^modCard(Stage|Thumbnail_\\d+)$")));
    return pictures.size() > 1
        && std::all_of(pictures.cbegin(), pictures.cend(), [](const QPushButton *picture) {
               return picture->text().isEmpty() && !picture->icon().isNull();
           });
}

const QString kWaitsFor = QStringLiteral("the mod's catalog entry, statistics, detail document and pictures");

const ScreenshotRegistration card({
    QStringLiteral("modcard"),
    [](ScreenshotWorld &world, const QString &language) -> QWidget * { return openCard(world, language); },
    cardComplete,
    kWaitsFor,
    nullptr,
});

const ScreenshotRegistration cardEnd({
    QStringLiteral("modcard-end"),
    [](ScreenshotWorld &world, const QString &language) -> QWidget * { return openCard(world, language); },
    cardComplete,
    kWaitsFor,
    nullptr,
    [](QWidget *card) {
        QScrollBar *bar =
            card->findChild<QScrollArea *>(QStringLiteral("modCardScroll"))->verticalScrollBar();
        bar->setValue(bar->maximum());
    },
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
});

} // namespace
