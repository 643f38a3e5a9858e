// The game update's question about the installed mods in the way, the window after an update
// whose second patch failed, and the choice of the patch a reinstall starts from.

#include "app/mainwindow.h"
#include "app/patchreinstalldialog.h"
#include "mods/mods.h"
#include "tools/demoservices.h"
#include "tools/screenshots.h"
#include "tests/support/zipfixture.h"
#include "tools/samplegame.h"
#include "tools/screenshotworld.h"
#include "ui/clickablelabel.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

namespace {

// "Trade winds" changes the weather script that game patch 1.0.0.6 replaces; "Sea charts"
// shares no file with it.
const QString kTouchedMod = QStringLiteral("trade-winds");
const QString kKeptMod = QStringLiteral("sea-charts");

const ScreenshotRegistration removalQuestion({
    QStringLiteral("gameupdate-mods-question"),
    [](ScreenshotWorld &world, const QString &) -> QWidget * {
        MainWindow *window = world.startMainWindow();
        Mods *mods = window->findChild<Mods *>();
        if (!mods) {
            world.fail(QStringLiteral("the main window made no mod engine"));
            return nullptr;
        }
        // The player installed both mods earlier: once the catalog is in, one after the other.
        QObject::connect(mods, &Mods::catalogStatus, window, [mods] {
            if (!mods->isInstalled(kTouchedMod) && !mods->isBusy())
                mods->install(kTouchedMod);
        });
        QObject::connect(mods, &Mods::operationFinished, window, [mods](const QString &slug, bool success) {
            if (success && slug == kTouchedMod)
                QTimer::singleShot(0, mods, [mods] { mods->install(kKeptMod); });
        });
        return window;
    },
    [](QWidget *window, ScreenshotWorld &world) {
        const auto *mods = window->findChild<Mods *>();
        const auto *busy = window->findChild<QLabel *>(QStringLiteral("busyLabel"));
        const auto *variant = window->findChild<QWidget *>(QStringLiteral("updateVariantButton"));
        return mods && mods->isInstalled(kTouchedMod) && mods->isInstalled(kKeptMod) && !mods->isBusy()
            && busy && !busy->isVisible() && variant && variant->isVisible() && variant->isEnabled()
            && world.catalogArrived();
    },
    QStringLiteral("the start-up gate open with a game update, and two mods installed"),
    [](QWidget *window, ScreenshotWorld &world) {
        // The player keeps the mods: the update stops before any game file is replaced.
        world.messages().click(QMessageBox::No);
        emit window->findChild<ClickableLabel *>(QStringLiteral("updateButton"))->clicked();
    },
    nullptr,
});

// A patch 1.0.0.7 after the demo's 1.0.0.6 whose note cannot be written: a folder stands where
// it goes in the game, so its backup fails after 1.0.0.6 went in.
const QString kSecondPatchNote = QStringLiteral("RESOURCE/INI/patches/1.0.0.7.txt");

const ScreenshotRegistration partialUpdate({
    QStringLiteral("gameupdate-partial"),
    [](ScreenshotWorld &world, const QString &) -> QWidget * {
        FakeUpdateService &updates = world.services().updates();
        QJsonObject log = QJsonDocument::fromJson(updates.changeLogBody(FakeUpdateService::GameLog)).object();
        log.insert(QStringLiteral("7"),
                   FakeChangeLogEntry(7)
                       .version(1, 0, 0, 7, QStringLiteral("v1.0.0.7 (20.11.2026)"))
                       .date(QStringLiteral("20.11.2026"))
                       .text(QStringLiteral("Новые пушки для шлюпов."))
                       .textEn(QStringLiteral("New guns for sloops."))
                       .archiveName(QStringLiteral("patch_1.0.0.7.zip"))
                       .object());
        updates.setChangeLogBody(FakeUpdateService::GameLog, QJsonDocument(log).toJson());
        updates.setNumberBody(FakeUpdateService::GameLog, "7");
        updates.setArchive(
            FakeUpdateService::GameLog, QStringLiteral("7"),
            ZipFixture()
                .addFile("Program/_mod_on_off.h",
                         SampleGame::versionHeader(QStringLiteral("1.0.0.7"), QStringLiteral("20.11.2026")))
                .addFile(kSecondPatchNote.toUtf8(), "New guns for sloops.\r\n"),
            "patch_1.0.0.7.zip");
        if (!QDir(world.gameFolder()).mkpath(kSecondPatchNote)) {
            world.fail(QStringLiteral("cannot put a folder where the second patch writes"));
            return nullptr;
        }
        return world.startMainWindow();
    },
    [](QWidget *window, ScreenshotWorld &world) {
        const auto *busy = window->findChild<QLabel *>(QStringLiteral("busyLabel"));
        const auto *variant = window->findChild<QWidget *>(QStringLiteral("updateVariantButton"));
        return busy && !busy->isVisible() && variant && variant->isVisible() && variant->isEnabled()
            && world.catalogArrived();
    },
    QStringLiteral("the start-up gate open with a game update"),
    nullptr,
    // The player takes the update, which returns once it has ended, and reads its report.
    [](QWidget *window) {
        emit window->findChild<ClickableLabel *>(QStringLiteral("updateButton"))->clicked();
        for (QTextEdit *view : window->findChildren<QTextEdit *>(QStringLiteral("changeLogText"))) {
            if (view->isVisible())
                view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        }
    },
});

const ScreenshotRegistration reinstallDialog({
    QStringLiteral("patchreinstall"),
    [](ScreenshotWorld &world, const QString &language) -> QWidget * {
        // What the updater offers the sample game: every patch of the demo log since its base.
        QList<Updater::FixPatch> patches;
        for (const DemoRelease &release : world.services().content().gameReleases()) {
            const QStringList version = release.version.split(QLatin1Char('.'));
            patches.append({QString::number(release.key), version.value(0).toInt(), version.value(1).toInt(),
                            version.value(2).toInt(), version.value(3).toInt(), release.date});
        }
        auto *dialog = world.keep(new PatchReinstallDialog(patches, language == QLatin1String("en")));
        dialog->show();
        return dialog;
    },
    nullptr,
    QString(),
    nullptr,
    nullptr,
});

} // namespace
