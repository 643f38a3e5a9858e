// The launcher's main window as the player first sees it: over the sample game, its mod
// engine asking the demo services, the start-up busy bar running.

#include "app/mainwindow.h"
#include "mods/mods.h"
#include "tools/screenshots.h"
#include "tools/screenshotworld.h"

namespace {

const ScreenshotRegistration mainWindow({
    QStringLiteral("mainwindow"),
    [](ScreenshotWorld &world, const QString &) -> QWidget * {
        // The window reads its language from the game's language file, as the world left it.
        auto *window = world.keep(new MainWindow);
        if (Mods *mods = window->findChild<Mods *>())
            world.watch(mods);
        window->show();
        return window;
    },
    [](QWidget *, ScreenshotWorld &world) { return world.catalogArrived() && world.updatesArrived(); },
    QStringLiteral("the engine's catalog and updates requests of the start"),
    nullptr,
});

} // namespace
