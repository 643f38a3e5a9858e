// The launcher's main window as the player sees it once started: over the sample game, the
// change logs of the demo update service shown, the start-up gate open.

#include "app/mainwindow.h"
#include "tools/screenshots.h"
#include "tools/screenshotworld.h"

#include <QLabel>

namespace {

const ScreenshotRegistration mainWindow({
    QStringLiteral("mainwindow"),
    [](ScreenshotWorld &world, const QString &) -> QWidget * { return world.startMainWindow(); },
    [](QWidget *window, ScreenshotWorld &world) {
        const auto *busy = window->findChild<QLabel *>(QStringLiteral("busyLabel"));
        const auto *start = window->findChild<QWidget *>(QStringLiteral("startButton"));
        const auto *update = window->findChild<QWidget *>(QStringLiteral("updateVariantButton"));
        return busy && !busy->isVisible() && start && start->isEnabled() && update && update->isEnabled()
            && world.catalogArrived() && world.updatesArrived();
    },
    QStringLiteral("the change logs and the catalog, and the start-up gate open"),
    nullptr,
    nullptr,
});

} // namespace
