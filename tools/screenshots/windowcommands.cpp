// What the main window's commands open: the hidden CPU view of Shift+Alt and a click on the
// settings button, and the launch and update pair over "Update...".

#include "app/mainwindow.h"
#include "tests/support/eventwait.h"
#include "tools/screenshots.h"
#include "tools/screenshotworld.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>

namespace {

const ScreenshotRegistration cpuView({
    QStringLiteral("cpuview"),
    [](ScreenshotWorld &world, const QString &) -> QWidget * {
        auto *window = world.keep(new MainWindow(world.gameFolder()));
        window->show();
        auto *settingsButton = window->findChild<QWidget *>(QStringLiteral("settingsButton"));
        // The modifiers reach the window with the click, as the player's keyboard gives them.
        QTest::mouseClick(settingsButton, Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier);
        for (QWidget *candidate : QApplication::topLevelWidgets()) {
            if (candidate->objectName() == QLatin1String("cpuDialog") && candidate->isVisible())
                return candidate;
        }
        world.fail(QStringLiteral("Shift+Alt and a click on the settings button opened no CPU view"));
        return nullptr;
    },
    nullptr,
    QString(),
    nullptr,
    nullptr,
});

const ScreenshotRegistration startVariant({
    QStringLiteral("startvariant"),
    [](ScreenshotWorld &world, const QString &) -> QWidget * { return world.startMainWindow(); },
    [](QWidget *window, ScreenshotWorld &world) {
        const auto *busy = window->findChild<QLabel *>(QStringLiteral("busyLabel"));
        const auto *variant = window->findChild<QWidget *>(QStringLiteral("updateVariantButton"));
        return busy && !busy->isVisible() && variant && variant->isVisible() && variant->isEnabled()
            && world.catalogArrived() && world.updatesArrived();
    },
    QStringLiteral("the start-up gate open with the sample game's update offered"),
    nullptr,
    [](QWidget *window) {
        // The player opens the pair, as a click on "Update..." does; the button is pictured
        // back at rest, once its press feedback is over.
        auto *variant = window->findChild<QWidget *>(QStringLiteral("updateVariantButton"));
        const QRect rest = variant->geometry();
        QTest::mouseClick(variant, Qt::LeftButton);
        waitUntil([variant, rest] { return variant->geometry() == rest; });
    },
});

} // namespace
