// The game settings dialog as the main window opens it, and the notice it gives when the
// player chooses the full-screen launch mode.

#include "settings/displaydevices.h"
#include "settings/options.h"
#include "tools/screenshots.h"
#include "tools/screenshotworld.h"

#include <QComboBox>

namespace {

// One monitor of the pictures' screen with the modes such a monitor offers, so that the
// dialog's monitor and resolution lists do not depend on the machine taking the pictures.
class PictureMonitor : public DisplayDevices
{
public:
    QVector<DisplayAdapterRecord> adapters() const override
    {
        DisplayAdapterRecord adapter;
        adapter.deviceName = QStringLiteral("card0-DP-1");
        adapter.monitors = {{QStringLiteral("MONITOR\\DEL4064\\drm\\card0-DP-1"),
                             DisplayState::Active | DisplayState::Attached}};
        adapter.modes = {{1920, 1080}, {1680, 1050}, {1600, 900}, {1280, 1024}, {1280, 720}, {1024, 768}};
        return {adapter};
    }
};

QWidget *openSettings(ScreenshotWorld &world, const QString &language)
{
    static const PictureMonitor monitor;
    DisplayDevices::setReplacement(&monitor);
    auto *options = world.keep(new Options(world.gameFolder()));
    options->setDebugMode(false);
    options->setLanguage(language == QLatin1String("en"));
    QWidget *dialog = options->getOptionsWidget();
    if (!dialog) {
        world.fail(QStringLiteral("the settings dialog found no engine.ini to read and write"));
        return nullptr;
    }
    dialog->show();
    return dialog;
}

const ScreenshotRegistration settings({
    QStringLiteral("settings"),
    openSettings,
    nullptr,
    QString(),
    nullptr,
    nullptr,
});

const ScreenshotRegistration fullScreenNotice({
    QStringLiteral("settings-fullscreen-notice"),
    openSettings,
    nullptr,
    QString(),
    [](QWidget *dialog, ScreenshotWorld &world) {
        world.messages().click(QMessageBox::Ok);
        auto *launchMode = dialog->findChild<QComboBox *>(QStringLiteral("launchModeCombo"));
        if (launchMode)
            launchMode->setCurrentIndex(1);
    },
    nullptr,
});

} // namespace
