/*
 * Walks User32's numbered lists, adapters in the outer loop and each one's monitors and modes in
 * the two inner ones, and returns them as plain records.
 */
#include "settings/windowsdisplaydevices.h"

#ifdef Q_OS_WIN

#include <windows.h>

QVector<DisplayAdapterRecord> WindowsDisplayDevices::adapters() const
{
    QVector<DisplayAdapterRecord> adapters;
    for (DWORD adapterNumber = 0;; ++adapterNumber) {
        DISPLAY_DEVICEA adapter;
        ZeroMemory(&adapter, sizeof adapter);
        // User32 requires the structure's size here before the call.
        adapter.cb = sizeof adapter;
        // A null name asks for adapters; the first index past the end fails and ends the loop, so
        // two adapters take three calls.
        if (!EnumDisplayDevicesA(nullptr, adapterNumber, &adapter, 0))
            break;
        DisplayAdapterRecord record;
        record.deviceName = QString::fromLocal8Bit(adapter.DeviceName);
        for (DWORD monitorNumber = 0;; ++monitorNumber) {
            DISPLAY_DEVICEA monitor;
            ZeroMemory(&monitor, sizeof monitor);
            monitor.cb = sizeof monitor;
            if (!EnumDisplayDevicesA(adapter.DeviceName, monitorNumber, &monitor, 0))
                break;
            record.monitors.append({QString::fromUtf8(monitor.DeviceID), quint32(monitor.StateFlags)});
        }
        for (DWORD modeNumber = 0;; ++modeNumber) {
            DEVMODEA mode;
            ZeroMemory(&mode, sizeof mode);
            mode.dmSize = sizeof mode;
            // Counting must start at 0: that call makes User32 cache the device's modes, which
            // later numbers read.
            if (!EnumDisplaySettingsA(adapter.DeviceName, modeNumber, &mode))
                break;
            record.modes.append({quint32(mode.dmPelsWidth), quint32(mode.dmPelsHeight)});
        }
        // Appended even when its monitor or mode list stayed empty.
        adapters.append(record);
    }
    return adapters;
}

#endif
