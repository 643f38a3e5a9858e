// What the main window's commands open: the hidden CPU view of Shift+Alt and a click on the
// settings button.

#include "app/mainwindow.h"
#include "tools/screenshots.h"
#include "tools/screenshotworld.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

namespace {

const ScreenshotRegistration cpuView({
    QStringLiteral("cpuview"),
    [](ScreenshotWorld &world, const QString &) -> QWidget * {
        auto *window = world.keep(new MainWindow);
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

} // namespace
