// The question about a newer launcher that the start-up check asks once the change logs are
// in.

#include "app/mainwindow.h"
#include "tools/demoservices.h"
#include "tools/screenshots.h"
#include "tools/screenshotworld.h"

namespace {

const ScreenshotRegistration launcherQuestion({
    QStringLiteral("launcherupdate-question"),
    [](ScreenshotWorld &world, const QString &) -> QWidget * {
        // The demo's launcher is the newest; here a release after it is offered.
        world.services().updates().setChangeLog(FakeUpdateService::LauncherLog,
                                                {FakeChangeLogEntry(4)
                                                     .version(1, 5, 5, 1)
                                                     .date(DemoContent::kLauncherDate)
                                                     .text(QStringLiteral("Лаунчер 1.5.5.1"))
                                                     .textEn(QStringLiteral("Launcher 1.5.5.1")),
                                                 FakeChangeLogEntry(5)
                                                     .version(1, 5, 6, 0)
                                                     .date(QStringLiteral("20.11.2026"))
                                                     .text(QStringLiteral("Лаунчер 1.5.6.0"))
                                                     .textEn(QStringLiteral("Launcher 1.5.6.0"))});
        return world.startMainWindow();
    },
    nullptr,
    QString(),
    // The start-up check asks on its own; the player keeps the running launcher.
    [](QWidget *, ScreenshotWorld &world) { world.messages().click(QMessageBox::No); },
    nullptr,
});

} // namespace
