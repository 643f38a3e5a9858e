#pragma once

#include <QString>
#include <QVector>

// What the system's display-device interface reports, before any rule of the settings dialog
// is applied: the display adapters (outputs) in enumeration order, each with the monitor
// records attached to it and every display mode it offers, repeated modes included. The
// dialog's own rules (which monitors count, their names, de-duplication, order) work on these
// records alone, so that they are the same on every platform and in the tests.

// Monitor state flags, with the values of the Windows display-device interface.
namespace DisplayState {
constexpr quint32 Active = 0x1;
constexpr quint32 Attached = 0x2;
constexpr quint32 MirroringDriver = 0x8;
} // namespace DisplayState

struct DisplayMonitorRecord
{
    // "MONITOR\<hardware id>\<class>\<instance>": the dialog names a monitor by its hardware id.
    QString deviceId;
    quint32 stateFlags = 0;
};

struct DisplayModeRecord
{
    quint32 width = 0;
    quint32 height = 0;
};

struct DisplayAdapterRecord
{
    QString deviceName;
    QVector<DisplayMonitorRecord> monitors;
    QVector<DisplayModeRecord> modes;
};

// One way of enumerating the display devices. Enumeration never blocks and never fails: what
// cannot be read is simply not reported.
class DisplayDevices
{
public:
    virtual ~DisplayDevices() = default;
    virtual QVector<DisplayAdapterRecord> adapters() const = 0;

    // What the settings dialog enumerates: the replacement while one is set, else the
    // platform's own devices.
    static const DisplayDevices &current();
    static const DisplayDevices &platform();

    // Test seam: the devices the dialog sees until the seam is reset with nullptr. The caller
    // keeps ownership. The shipped program never sets one.
    static void setReplacement(const DisplayDevices *devices);
};

// The screens Qt reports, one adapter per screen with one active monitor and its current size
// as the only mode. Empty without a GUI application.
QVector<DisplayAdapterRecord> qtScreenAdapters();
