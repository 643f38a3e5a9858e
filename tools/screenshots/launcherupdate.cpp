// The question about a newer launcher that the start-up check asks once the change logs are
// in, and the window after the player's Yes when the update could not be had.

#include "app/mainwindow.h"
#include "tools/demoservices.h"
#include "tools/screenshots.h"
#include "tools/screenshotworld.h"
#include "ui/clickablelabel.h"

#include <QLabel>
#include <QScrollBar>
#include <QTextEdit>

namespace {

// A launcher release after the demo's running one, whose archive the service does not have.
void offerNewerLauncher(ScreenshotWorld &world)
{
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
}

const ScreenshotRegistration launcherQuestion({
    QStringLiteral("launcherupdate-question"),
    [](ScreenshotWorld &world, const QString &) -> QWidget * {
        // The demo's launcher is the newest; here a release after it is offered.
        offerNewerLauncher(world);
        return world.startMainWindow();
    },
    nullptr,
    QString(),
    // The start-up check asks on its own; the player keeps the running launcher.
    [](QWidget *, ScreenshotWorld &world) { world.messages().click(QMessageBox::No); },
    nullptr,
});

// The player said Yes, the new launcher's archive could not be had: the warning answered, the
// window is as after a start without the update, the launcher page keeps the update's report.
const ScreenshotRegistration launcherUpdateFailed({
    QStringLiteral("launcherupdate-failed"),
    [](ScreenshotWorld &world, const QString &) -> QWidget * {
        offerNewerLauncher(world);
        world.messages().click(QMessageBox::Yes);
        world.messages().click(QMessageBox::Ok);
        return world.startMainWindow();
    },
    [](QWidget *window, ScreenshotWorld &world) {
        const auto *busy = window->findChild<QLabel *>(QStringLiteral("busyLabel"));
        const auto *variant = window->findChild<QWidget *>(QStringLiteral("updateVariantButton"));
        // The question and the warning: the road is over.
        return world.boxes().size() >= 2 && busy && !busy->isVisible() && variant && variant->isVisible()
            && variant->isEnabled() && world.catalogArrived();
    },
    QStringLiteral("the launcher update tried, its warning answered and the controls back"),
    nullptr,
    // The player reads the report to its end.
    [](QWidget *window) {
        for (QTextEdit *view : window->findChildren<QTextEdit *>(QStringLiteral("changeLogText"))) {
            if (view->isVisible())
                view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        }
    },
});

} // namespace
