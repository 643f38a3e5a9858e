// The mod library window as the main window opens it (made over the engine, given the
// language, shown, then the updates and the catalog asked for), at the size it takes on the
// pictures' screen and on an 800x600 one; and its News tab.

#include "mods/mods.h"
#include "modsui/modswindow.h"
#include "tools/screenshots.h"
#include "tools/screenshotworld.h"

#include <QPushButton>

namespace {

ModsWindow *openWindow(ScreenshotWorld &world, const QString &language,
                       const QSize &available = ScreenshotWorld::availableScreenSize())
{
    Mods *mods = world.mods();
    auto *window = world.keep(new ModsWindow(mods));
    window->resize(ModsWindow::windowSizeFor(available));
    window->setLanguage(language);
    window->show();
    mods->refreshUpdates();
    window->reload();
    return window;
}

bool dataArrived(QWidget *window, ScreenshotWorld &world)
{
    // The button comes back with the catalog check's status line.
    const auto *refresh = window->findChild<QPushButton *>(QStringLiteral("refreshButton"));
    return refresh && refresh->isEnabled() && world.catalogArrived() && world.statisticsArrived()
        && world.updatesArrived();
}

const QString kWaitsFor = QStringLiteral("the catalog with its statistics and the updates feed");

const ScreenshotRegistration modsWindow({
    QStringLiteral("modswindow"),
    [](ScreenshotWorld &world, const QString &language) -> QWidget * { return openWindow(world, language); },
    dataArrived,
    kWaitsFor,
    nullptr,
    nullptr,
});

// The smallest size the window takes, on an 800x600 screen: the side panel scrolls.
const ScreenshotRegistration small({
    QStringLiteral("modswindow-small"),
    [](ScreenshotWorld &world, const QString &language) -> QWidget * {
        return openWindow(world, language, QSize(800, 600));
    },
    dataArrived,
    kWaitsFor,
    nullptr,
    nullptr,
});

// The News tab as the main window opens it when something is unread.
const ScreenshotRegistration news({
    QStringLiteral("modswindow-news"),
    [](ScreenshotWorld &world, const QString &language) -> QWidget * {
        ModsWindow *window = openWindow(world, language);
        window->showNews();
        return window;
    },
    dataArrived,
    kWaitsFor,
    nullptr,
    nullptr,
});

} // namespace
