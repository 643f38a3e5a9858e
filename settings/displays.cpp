// The monitors and display modes of the settings dialog: which monitors count, what each is
// called, which modes it offers and which resolution the dialog selects.
#include "settings/options.h"

#include "core/customsettings.h"
#include "settings/displaydevices.h"

#include <QComboBox>

#include <algorithm>

namespace {
// "MONITOR\" in front of the hardware id of a monitor's device id.
constexpr int kDeviceIdPrefix = 8;
} // namespace

bool Options::compareResolution(const s_display *a, const s_display *b)
{
    return a->width > b->width;
}

void Options::clearDisplayModes()
{
    qDeleteAll(displayModes);
    displayModes.clear();
}

QStringList Options::getDisplayNames()
{
    clearDisplayModes();
    QStringList names;
    // Modes are attributed to the last counted monitor, which may belong to an earlier
    // adapter when an adapter has none of its own.
    QString monitor;
    const QVector<DisplayAdapterRecord> adapters = DisplayDevices::current().adapters();
    for (const DisplayAdapterRecord &adapter : adapters) {
        for (const DisplayMonitorRecord &record : adapter.monitors) {
            // Active, and not the pseudo-monitor of a mirroring driver.
            if ((record.stateFlags & (DisplayState::Active | DisplayState::MirroringDriver))
                != DisplayState::Active)
                continue;
            monitor = record.deviceId.mid(kDeviceIdPrefix).section(QLatin1Char('\\'), 0, 0);
            names.append(monitor);
        }
        for (const DisplayModeRecord &mode : adapter.modes) {
            const QString resolution =
                QString::number(mode.width) + QLatin1Char('x') + QString::number(mode.height);
            // The same resolution at another refresh rate or colour depth comes right after it.
            if (!displayModes.isEmpty() && displayModes.constLast()->resolution == resolution)
                continue;
            displayModes.append(new s_display {mode.width, mode.height, resolution, monitor});
        }
    }
    // Stable, so that modes of equal width keep the order in which they were enumerated.
    std::stable_sort(displayModes.begin(), displayModes.end(), compareResolution);
    return names;
}

void Options::displayChanged(int index)
{
    resolutionCombo->clear();
    if (index < 0 || index >= monitorNames.size())
        return;
    const QString &monitor = monitorNames.at(index);
    const QString warning = tr("Корректная работа на ⚠️ разрешениях не "
                               "гарантируется");
    for (const s_display *mode : qAsConst(displayModes)) {
        if (mode->monitor != monitor)
            continue;
        if (warningResolutions.contains(mode->resolution)) {
            resolutionCombo->addItem(QStringLiteral("⚠️ ") + mode->resolution, mode->resolution);
            resolutionCombo->setItemData(resolutionCombo->count() - 1, warning, Qt::ToolTipRole);
        } else {
            resolutionCombo->addItem(mode->resolution, mode->resolution);
        }
    }
    const QString height = CustomSettings::getParamsValue(engineSettingsPath(), QStringLiteral("screen_y"),
                                                          false, CustomSettings::CompactValue);
    const QString width = CustomSettings::getParamsValue(engineSettingsPath(), QStringLiteral("screen_x"),
                                                         false, CustomSettings::CompactValue);
    const int stored =
        resolutionCombo->findData(width + QLatin1Char('x') + height, Qt::UserRole, Qt::MatchExactly);
    if (stored >= 0)
        resolutionCombo->setCurrentIndex(stored);
}
