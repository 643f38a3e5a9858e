#pragma once

#include <QtGlobal>

#ifdef Q_OS_WIN

#include "settings/displaydevices.h"

// The display devices as User32 reports them: every adapter of EnumDisplayDevicesA, its
// monitors, and every mode of EnumDisplaySettingsA for it, repeated modes included.
class WindowsDisplayDevices : public DisplayDevices
{
public:
    QVector<DisplayAdapterRecord> adapters() const override;
};

#endif
