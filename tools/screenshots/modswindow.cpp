// The mod library window as the main window opens it (made over the engine, given the
// language, shown, then the updates and the catalog asked for), at the size it takes on the
// pictures' screen.

#include "mods/mods.h"
#include "modsui/modswindow.h"
#include "tools/screenshots.h"
#include "tools/screenshotworld.h"

#include <QPushButton>

namespace {

const ScreenshotRegistration modsWindow({
    QStringLiteral("modswindow"),
    [](ScreenshotWorld &world, const QString &language) -> QWidget * {
        Mods *mods = world.mods();
        auto *window = world.keep(new ModsWindow(mods));
        window->resize(ModsWindow::windowSizeFor(ScreenshotWorld::availableScreenSize()));
        window->setLanguage(language);
        window->show();
        mods->refreshUpdates();
        window->reload();
        return window;
    },
    [](QWidget *window, ScreenshotWorld &world) {
        // The button comes back with the catalog check's status line.
        const auto *refresh = window->findChild<QPushButton *>(QStringLiteral("refreshButton"));
        return refresh && refresh->isEnabled() && world.catalogArrived() && world.statisticsArrived()
            && world.updatesArrived();
    },
    QStringLiteral("the catalog with its statistics and the updates feed"),
    nullptr,
});

} // namespace
