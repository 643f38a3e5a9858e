// The mod library window's actions: the question before installing the demo mod made for the
// next game version (its warning form, with the mod's warnings between the disclaimer and the
// question), the open-file dialog in which the player chooses a local ZIP archive, and the
// form in which the player describes it.

#include "mods/mods.h"
#include "modsui/filedialogs.h"
#include "modsui/localmodeditor.h"
#include "modsui/modswindow.h"
#include "tools/screenshots.h"
#include "tools/screenshotworld.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

QWidget *openWindow(ScreenshotWorld &world, const QString &)
{
    return world.openLibrary();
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

// The dialog as "Install mod from file" opens it after the disclaimer, in the game folder (the
// working folder), once its listing has arrived.
const ScreenshotRegistration fileDialog({
    QStringLiteral("modswindow-filedialog"),
    [](ScreenshotWorld &world, const QString &language) -> QWidget * {
        ModsWindow *window = world.openLibrary();
        if (!window)
            return nullptr;
        auto *dialog = new QFileDialog(window);
        prepareOpenFileDialog(dialog,
                              language == QLatin1String("en") ? QStringLiteral("Choose mod archive")
                                                              : QStringLiteral("Выберите архив мода"),
                              QStringLiteral("ZIP (*.zip)"));
        // Where its first opening starts: the working folder. Later ones start where the last
        // one ended, and this run's earlier worlds are gone.
        dialog->setDirectory(world.gameFolder());
        dialog->show();
        return dialog;
    },
    [](QWidget *window, ScreenshotWorld &) {
        auto *dialog = static_cast<QFileDialog *>(window);
        const auto *model = dialog->findChild<QFileSystemModel *>();
        return model && model->rowCount(model->index(dialog->directory().absolutePath())) > 0;
    },
    QStringLiteral("the listing of the game folder"),
    nullptr,
    nullptr,
});

const ScreenshotRegistration localModEditor({
    QStringLiteral("localmodeditor"),
    [](ScreenshotWorld &world, const QString &language) -> QWidget * {
        ModsWindow *window = world.openLibrary();
        if (!window)
            return nullptr;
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
