// The mod library window as the main window's mods button opens it (a child of the main
// window, given the language, shown, then the updates and the catalog asked for), at the size
// it takes on the pictures' screen, on a 1280x800 and on an 800x600 one; and its News tab.

#include "mods/mods.h"
#include "modsui/modswindow.h"
#include "tools/screenshots.h"
#include "tools/screenshotworld.h"

#include <QPushButton>
#include <QTableWidget>

namespace {

ModsWindow *openWindow(ScreenshotWorld &world, const QString &,
                       const QSize &available = ScreenshotWorld::availableScreenSize())
{
    return world.openLibrary(available);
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

// The window on an 800x600 screen: the side panel's texts scroll above its buttons.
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

// A laptop's screen, less its taskbar, with the mod that needs a new game and was made for an
// older game selected: two warnings above the description, the buttons in view below.
const ScreenshotRegistration laptop({
    QStringLiteral("modswindow-1280x800"),
    [](ScreenshotWorld &world, const QString &language) -> QWidget * {
        return openWindow(world, language, QSize(1280, 760));
    },
    [](QWidget *window, ScreenshotWorld &world) {
        if (!dataArrived(window, world))
            return false;
        auto *table = window->findChild<QTableWidget *>(QStringLiteral("modsTable"));
        for (int row = 0; row < table->rowCount(); ++row) {
            const QTableWidgetItem *item = table->item(row, 1);
            if (item && item->data(Qt::UserRole).toString() == QLatin1String("grand-campaign")) {
                if (table->currentRow() != row)
                    table->selectRow(row);
                return true;
            }
        }
        return false;
    },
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
