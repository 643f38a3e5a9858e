/*
 * Builds the list of display devices from the kernel's connector directories in sysfs. Each
 * connector's attribute files are read as text or bytes; for a connected one the EDID becomes a
 * hardware id and the mode list becomes records, while a disconnected one stays an adapter without
 * monitors or modes. If no monitor in the result is active, the screens Qt reports replace the
 * whole list, not just the gaps. A file that cannot be opened reads as empty, so a failure shows
 * as absent data.
 */
#include "settings/linuxdisplaydevices.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

// An attribute file is a page at most; an EDID with all its extension blocks is 32 KiB at most.
constexpr qint64 kAttributeCap = 4096;
constexpr qint64 kEdidCap = 32768;

// Returns at most cap bytes; a missing file and an empty one look the same to the callers.
QByteArray readAttribute(const QString &path, qint64 cap = kAttributeCap)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(cap);
}

struct Connector
{
    int card = 0;
    int id = 0; // the kernel's connector id, its own enumeration order; 0 when unknown
    QString directory; // "card0-DP-1"
    QString name; // "DP-1"
};

// Orders connectors by card number, then by the kernel's id. Comparing numbers puts card2 before
// card10, which the name order of the directory listing would not.
QVector<Connector> listConnectors(const QString &root)
{
    // Skips entries without a connector part, such as "card0" itself; "card1-HDMI-A-1" gives card
    // 1 and the name "HDMI-A-1".
    static const QRegularExpression pattern(QStringLiteral("^card(\\d+)-(.+)$"));
    QVector<Connector> connectors;
    const QStringList entries = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        const QRegularExpressionMatch match = pattern.match(entry);
        if (!match.hasMatch())
            continue;
        Connector connector;
        connector.card = match.captured(1).toInt();
        connector.directory = entry;
        connector.name = match.captured(2);
        // A missing or unreadable id converts to 0; connectors of one card with equal ids then
        // keep their name order, because the sort is stable.
        connector.id = readAttribute(root + QLatin1Char('/') + entry + QStringLiteral("/connector_id"))
                           .trimmed()
                           .toInt();
        connectors.append(connector);
    }
    std::stable_sort(connectors.begin(), connectors.end(), [](const Connector &a, const Connector &b) {
        return a.card != b.card ? a.card < b.card : a.id < b.id;
    });
    return connectors;
}

// The kernel's mode list: one "<width>x<height>" per line, interlaced modes with a trailing
// "i", the same resolution once per refresh rate.
QVector<DisplayModeRecord> parseModes(const QByteArray &text)
{
    // Not anchored at the end, so "1920x1080i" is taken as 1920x1080.
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)x(\\d+)"));
    QVector<DisplayModeRecord> modes;
    for (const QByteArray &line : text.split('\n')) {
        const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(line.trimmed()));
        if (!match.hasMatch())
            continue;
        bool widthOk = false;
        bool heightOk = false;
        const uint width = match.captured(1).toUInt(&widthOk);
        const uint height = match.captured(2).toUInt(&heightOk);
        // A number too large for uint fails its conversion, and the line is dropped like one with
        // a zero size.
        if (widthOk && heightOk && width > 0 && height > 0)
            modes.append({width, height});
    }
    return modes;
}

bool hasActiveMonitor(const QVector<DisplayAdapterRecord> &adapters)
{
    return std::any_of(adapters.cbegin(), adapters.cend(), [](const DisplayAdapterRecord &adapter) {
        return std::any_of(adapter.monitors.cbegin(), adapter.monitors.cend(),
                           [](const DisplayMonitorRecord &monitor) {
                               return (monitor.stateFlags & DisplayState::Active) != 0;
                           });
    });
}

} // namespace

LinuxDisplayDevices::LinuxDisplayDevices(const QString &sysfsRoot)
    : root(sysfsRoot)
{
}

QVector<DisplayAdapterRecord> LinuxDisplayDevices::adapters() const
{
    const QVector<DisplayAdapterRecord> connectors = connectorAdapters();
    return hasActiveMonitor(connectors) ? connectors : qtScreenAdapters();
}

QVector<DisplayAdapterRecord> LinuxDisplayDevices::connectorAdapters() const
{
    QVector<DisplayAdapterRecord> adapters;
    for (const Connector &connector : listConnectors(root)) {
        const QString folder = root + QLatin1Char('/') + connector.directory + QLatin1Char('/');
        DisplayAdapterRecord adapter;
        adapter.deviceName = connector.directory;
        // Attribute text ends with a line break, so it is trimmed before the exact comparison.
        if (readAttribute(folder + QStringLiteral("status")).trimmed() == "connected") {
            const QString id = hardwareId(readAttribute(folder + QStringLiteral("edid"), kEdidCap));
            // Connected but not enabled means attached only; the dialog does not count such a
            // monitor, and it does not prevent the switch to Qt's screens.
            quint32 flags = DisplayState::Attached;
            if (readAttribute(folder + QStringLiteral("enabled")).trimmed() == "enabled")
                flags |= DisplayState::Active;
            // Without a usable EDID the connector's name, such as "DP-1", takes the place of the
            // hardware id.
            adapter.monitors.append({QStringLiteral("MONITOR\\%1\\drm\\%2")
                                         .arg(id.isEmpty() ? connector.name : id, connector.directory),
                                     flags});
            adapter.modes = parseModes(readAttribute(folder + QStringLiteral("modes"), kEdidCap));
        }
        adapters.append(adapter);
    }
    return adapters;
}

QString LinuxDisplayDevices::hardwareId(const QByteArray &edid)
{
    // The literal's length is known at compile time, so all eight bytes are compared; a plain C
    // string would end at the leading zero byte.
    static const QByteArray header = QByteArrayLiteral("\x00\xff\xff\xff\xff\xff\xff\x00");
    if (edid.size() < 128 || !edid.startsWith(header))
        return QString();
    // Bytes 8 and 9: three letters of five bits each, 1 meaning "A", big-endian.
    const uint manufacturer = (uint(uchar(edid.at(8))) << 8) | uchar(edid.at(9));
    QString id;
    for (int shift = 10; shift >= 0; shift -= 5) {
        const uint letter = (manufacturer >> shift) & 0x1f;
        if (letter < 1 || letter > 26)
            return QString();
        id.append(QLatin1Char(char('A' + letter - 1)));
    }
    // Bytes 10 and 11: the product code, little-endian.
    const uint product = uchar(edid.at(10)) | (uint(uchar(edid.at(11))) << 8);
    // Bytes 0x10 0xac give the letter numbers 4, 5, 12, so "DEL"; bytes 0x64 0x40 give product
    // 0x4064, so "DEL4064". Padding to four digits turns 0x2a into "002A".
    return id + QStringLiteral("%1").arg(product, 4, 16, QLatin1Char('0')).toUpper();
}
