// The mod library window's actions: the question before installing the demo mod made for the
// next game version (its warning form, with the mod's warnings between the disclaimer and the
// question), and the form in which the player describes a mod from a local ZIP archive.

#include "mods/mods.h"
#include "modsui/localmodeditor.h"
#include "modsui/modswindow.h"
#include "tools/screenshots.h"
#include "tools/screenshotworld.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

QWidget *openWindow(ScreenshotWorld &world, const QString &language)
{
    auto *window = world.keep(new ModsWindow(world.mods()));
    window->resize(ModsWindow::windowSizeFor(ScreenshotWorld::availableScreenSize()));
    window->setLanguage(language);
    window->show();
    window->reload();
    return window;
}

const ScreenshotRegistration installQuestion({
    QStringLiteral("modswindow-install-question"),
    openWindow,
    [](QWidget *window, ScreenshotWorld &world) {
        const auto *action = window->findChild<QPushButton *>(QStringLiteral("modActionButton"));
        return action && action->isEnabled() && world.catalogArrived();
    },
    QStringLiteral("the catalog, with the newest mod selected"),
    [](QWidget *window, ScreenshotWorld &world) {
        // The player thinks better of it: nothing is installed.
        world.messages().click(QMessageBox::No);
        window->findChild<QPushButton *>(QStringLiteral("modActionButton"))->click();
    },
    nullptr,
});

const ScreenshotRegistration localModEditor({
    QStringLiteral("localmodeditor"),
    [](ScreenshotWorld &world, const QString &language) -> QWidget * {
        auto *window = world.keep(new ModsWindow(world.mods()));
        window->setLanguage(language);
        auto *editor = new LocalModEditor(language, window);
        const bool english = language == QLatin1String("en");
        editor->findChild<QLineEdit *>(QStringLiteral("localModName"))
            ->setText(english ? QStringLiteral("Harbour lights") : QStringLiteral("Огни гавани"));
        editor->findChild<QLineEdit *>(QStringLiteral("localModAuthor"))->setText(QStringLiteral("old_salt"));
        editor->findChild<QPlainTextEdit *>(QStringLiteral("localModDescription"))
            ->setPlainText(english
                               ? QStringLiteral("Lanterns on every pier of the southern harbours. Made by "
                                                "hand for my own game.")
                               : QStringLiteral("Фонари на каждом причале южных гаваней. Сделано вручную "
                                                "для своей игры."));
        editor->show();
        return editor;
    },
    nullptr,
    QString(),
    nullptr,
    nullptr,
});

} // namespace
