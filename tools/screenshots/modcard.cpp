// The mod card as the library window opens it, for the demo mod that needs a new game: at its
// own size, and at the screen's full height, where the facts and the rating below the fold
// come into view.

#include "mods/mods.h"
#include "modsui/moddetaildialog.h"
#include "modsui/modswindow.h"
#include "tools/democontent.h"
#include "tools/demoservices.h"
#include "tools/screenshots.h"
#include "tools/screenshotworld.h"

#include <QJsonObject>
#include <QLabel>
#include <QMetaObject>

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

// The card shows the mod with the counters of the statistics and the detail document.
bool cardComplete(QWidget *card, ScreenshotWorld &world)
{
    if (!card->isVisible() || !world.statisticsArrived())
        return false;
    const QJsonObject counters = world.services().content().statistics().value(kSlug).toObject();
    const auto *downloads = card->findChild<QLabel *>(QStringLiteral("modCardFactValue_downloads"));
    return downloads
        && downloads->text() == QString::number(counters.value(QLatin1String("downloads")).toInt());
}

const QString kWaitsFor = QStringLiteral("the mod's catalog entry, statistics and detail document");

const ScreenshotRegistration card({
    QStringLiteral("modcard"),
    [](ScreenshotWorld &world, const QString &language) -> QWidget * { return openCard(world, language); },
    cardComplete,
    kWaitsFor,
    nullptr,
});

const ScreenshotRegistration cardPage({
    QStringLiteral("modcard-page"),
    [](ScreenshotWorld &world, const QString &language) -> QWidget * {
        ModDetailDialog *card = openCard(world, language);
        card->resize(card->width(), ScreenshotWorld::availableScreenSize().height());
        return card;
    },
    cardComplete,
    kWaitsFor,
    nullptr,
});

} // namespace
