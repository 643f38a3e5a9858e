// What a start says when an update that a killed run left cannot be settled: the main
// window's first box, before the mod engine reads the game folder.

#include "app/mainwindow.h"
#include "tools/screenshots.h"
#include "tools/screenshotworld.h"

#include <QDir>
#include <QFile>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

const ScreenshotRegistration unsettledUpdate({
    QStringLiteral("startup-recovery-problem"),
    [](ScreenshotWorld &world, const QString &) -> QWidget * { return world.startMainWindow(); },
    nullptr,
    QString(),
    // The next start of the launcher in a folder where both journals were damaged.
    [](QWidget *, ScreenshotWorld &world) {
        const QDir game(world.gameFolder());
        if (!writeFile(game.filePath(QStringLiteral("launcher_journal.json")), "{}")
            || !writeFile(game.filePath(QStringLiteral("patch_journal.json")), "{\"files\": 1}")) {
            world.fail(QStringLiteral("Cannot write the journals"));
            return;
        }
        world.messages().click(QMessageBox::Ok);
        world.keep(new MainWindow(world.gameFolder()));
    },
    nullptr,
});

} // namespace
