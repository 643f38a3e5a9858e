/*
 * Chooses which source of display devices the settings dialog reads, and supplies the source built
 * on Qt's screens. The build platform fixes one function-local device object, and the replacement
 * pointer, while set, takes precedence over it. The list made from Qt's screens is the platform
 * source outside Windows and Linux.
 */
#include "settings/displaydevices.h"

#include "settings/linuxdisplaydevices.h"
#ifdef Q_OS_WIN
#include "settings/windowsdisplaydevices.h"
#endif

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

// Not owned: the object must stay alive until another call to setReplacement() puts something else
// here.
const DisplayDevices *replacement = nullptr;

#if !defined(Q_OS_WIN) && !defined(Q_OS_LINUX)
class QtScreenDevices : public DisplayDevices
{
public:
    QVector<DisplayAdapterRecord> adapters() const override { return qtScreenAdapters(); }
};
#endif

// A monitor name is cut at its first backslash by the dialog, so none may hold one.
QString monitorName(const QScreen *screen, int number)
{
    // For example "\\.\DISPLAY1" becomes "__._DISPLAY1", which survives the cut whole.
    QString name = screen->name();
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return name.trimmed().isEmpty() ? QStringLiteral("Screen%1").arg(number) : name;
}

} // namespace

const DisplayDevices &DisplayDevices::current()
{
    return replacement ? *replacement : platform();
}

const DisplayDevices &DisplayDevices::platform()
{
#if defined(Q_OS_WIN)
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const WindowsDisplayDevices devices;
#elif defined(Q_OS_LINUX)
    static const LinuxDisplayDevices devices;
#else
    static const QtScreenDevices devices;
#endif
    return devices;
}

void DisplayDevices::setReplacement(const DisplayDevices *devices)
{
    replacement = devices;
}

QVector<DisplayAdapterRecord> qtScreenAdapters()
{
    QVector<DisplayAdapterRecord> adapters;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return adapters;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        const QScreen *screen = screens.at(i);
        const QString name = monitorName(screen, i + 1);
        // The game renders in device pixels, so a scaled desktop reports its physical size.
        const qreal ratio = screen->devicePixelRatio();
        // Qt gives this size in scaled units: 1280x720 at a ratio of 1.5 is recorded as 1920x1080.
        const QSize size = screen->geometry().size();
        DisplayAdapterRecord adapter;
        adapter.deviceName = name;
        // The index keeps the ids of two screens with the same name apart.
        adapter.monitors.append({QStringLiteral("MONITOR\\%1\\qt\\%2").arg(name).arg(i),
                                 DisplayState::Active | DisplayState::Attached});
        adapter.modes.append(
            {quint32(std::lround(size.width() * ratio)), quint32(std::lround(size.height() * ratio))});
        adapters.append(adapter);
    }
    return adapters;
}
