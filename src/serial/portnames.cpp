#include "serial/portnames.h"

#include "system/inifile.h"
#include "serial/telnetcomport.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

#ifdef Q_OS_WIN
bool isNetworkLocation(const QString &location)
{
    return NetworkLocation::parse(location).kind != NetworkLocation::None;
}
#endif

// n from "<prefix><n>": decimal digits only, no sign, within int. With
// `exact`, a leading zero (other than "0" itself) is refused, because
// device names never carry one and /dev/ttyS01 is not /dev/ttyS1.
std::optional<int> numberAfter(QStringView text, QStringView prefix, bool exact)
{
    if (!text.startsWith(prefix, Qt::CaseInsensitive))
        return std::nullopt;
    const QStringView digits = text.sliced(prefix.size());
    if (digits.isEmpty() || digits.size() > 9)
        return std::nullopt;
    if (exact && digits.size() > 1 && digits.front() == u'0')
        return std::nullopt;
    int value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

#ifndef Q_OS_WIN
struct DeviceRange
{
    QStringView prefix;
    int firstPort;
};

constexpr int kRangeSize = 32;
constexpr DeviceRange kRanges[] = {
    {u"/dev/ttyS", 1},
    {u"/dev/ttyUSB", 33},
    {u"/dev/ttyACM", 65},
};

// The port number the fixed ranges give a device path, or 0.
int rangePortOf(const QString &path)
{
    for (const DeviceRange &range : kRanges) {
        if (!path.startsWith(range.prefix)) // device names are case-sensitive
            continue;
        const auto k = numberAfter(path, range.prefix, true);
        if (k && *k < kRangeSize)
            return range.firstPort + *k;
    }
    return 0;
}
#endif

} // namespace

PortMap readPortMap(const IniFile &ini)
{
    PortMap map;
    for (const auto &[key, value] : ini.sectionEntries("Ports")) {
        const auto n = numberAfter(QString::fromLatin1(key), u"COM", false);
        // The first line for a port wins, as it does for any repeated key.
        // A number no port can have would be a mapping nothing reaches.
        if (!n || *n <= 0 || *n > kMaxPortNo || value.isEmpty() || map.contains(*n))
            continue;
        map.insert(*n, QFile::decodeName(value));
    }
    return map;
}

QString portName(int n)
{
    return QStringLiteral("COM") + QString::number(n);
}

QString portDevicePath(int n, const PortMap &map)
{
#ifdef Q_OS_WIN
    // Windows names its own ports; a mapping can only send a number to a
    // network serial server.
    if (const auto it = map.constFind(n); it != map.cend() && isNetworkLocation(*it))
        return *it;
    return n > 0 ? portName(n) : QString();
#else
    if (const auto it = map.constFind(n); it != map.cend())
        return *it;
    for (const DeviceRange &range : kRanges) {
        if (n >= range.firstPort && n < range.firstPort + kRangeSize)
            return range.prefix.toString() + QString::number(n - range.firstPort);
    }
    return QString();
#endif
}

int portNumberOfDevice(const QString &devicePath, const PortMap &map)
{
#ifdef Q_OS_WIN
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value() == devicePath && isNetworkLocation(devicePath))
            return it.key();
    }
    // The system reports its ports in the device namespace (\\.\COM3);
    // that is the same port as COM3.
    QStringView name(devicePath);
    if (name.startsWith(u"\\\\.\\"))
        name = name.sliced(4);
    const auto n = numberAfter(name, u"COM", false);
    return n && *n > 0 ? *n : 0;
#else
    if (devicePath.isEmpty())
        return 0;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value() == devicePath)
            return it.key();
    }
    // Links such as /dev/serial/by-id/... or a pseudo-terminal's name make
    // one device reachable under several paths.
    const QString canonical = QFileInfo(devicePath).canonicalFilePath();
    if (!canonical.isEmpty()) {
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (QFileInfo(it.value()).canonicalFilePath() == canonical)
                return it.key();
        }
    }
    // A port that is mapped elsewhere no longer reaches its range device:
    // answering with it would name a port that opens a different device.
    for (const QString &path : {devicePath, canonical}) {
        const int n = rangePortOf(path);
        if (n > 0 && !map.contains(n))
            return n;
    }
    return 0;
#endif
}
