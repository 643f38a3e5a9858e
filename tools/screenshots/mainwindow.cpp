// The launcher's main window as the player sees it once started: over the sample game, the
// change logs of the demo update service shown, the start-up gate open.

#include "app/mainwindow.h"
#include "mods/mods.h"
#include "tools/screenshots.h"
#include "tools/screenshotworld.h"

#include <QLabel>
#include <QTimer>

namespace {

const ScreenshotRegistration mainWindow({
    QStringLiteral("mainwindow"),
    [](ScreenshotWorld &world, const QString &) -> QWidget * {
        // The window reads its language from the game's language file, as the world left it.
        auto *window = world.keep(new MainWindow);
        if (Mods *mods = window->findChild<Mods *>())
            world.watch(mods);
        window->show();
        // As the program starts it: the check on the first turn of the event loop.
        QTimer::singleShot(0, window, [window] {
            if (!window->isClosing())
                window->checkUpdate();
        });
        return window;
    },
    [](QWidget *window, ScreenshotWorld &world) {
        const auto *busy = window->findChild<QLabel *>(QStringLiteral("busyLabel"));
        const auto *start = window->findChild<QWidget *>(QStringLiteral("startButton"));
        const auto *update = window->findChild<QWidget *>(QStringLiteral("updateVariantButton"));
        return busy && !busy->isVisible() && start && start->isEnabled() && update && update->isEnabled()
            && world.catalogArrived() && world.updatesArrived();
    },
    QStringLiteral("the change logs and the catalog, and the start-up gate open"),
    nullptr,
});

} // namespace
