#pragma once

#include "settings/displaydevices.h"

#include <QByteArray>

// The display devices of a Linux desktop as the kernel's DRM layer shows them in sysfs: every
// connector (card<N>-<type>-<index>) is one adapter, a connected connector carries one monitor
// record named by the hardware id of its EDID, and its modes are the connector's mode list as
// the kernel orders it. When no connector has an active monitor (no DRM at all, a virtual or
// remote display, a headless machine), the screens Qt reports stand in.
//
// Only attribute files are read; none of them makes the kernel probe the hardware.
class LinuxDisplayDevices : public DisplayDevices
{
public:
    explicit LinuxDisplayDevices(const QString &sysfsRoot = QStringLiteral("/sys/class/drm"));

    QVector<DisplayAdapterRecord> adapters() const override;

    // The connectors alone, without the fallback to Qt's screens.
    QVector<DisplayAdapterRecord> connectorAdapters() const;

    // "DEL4064" for an EDID of manufacturer DEL and product code 0x4064, the form Windows uses
    // for a monitor's hardware id; empty when the block is not a valid EDID.
    static QString hardwareId(const QByteArray &edid);

private:
    QString root;
};
