#include "presentports.h"
#include <QFileInfo>
#include <QMap>
#include <QSerialPortInfo>

QStringList systemSerialPorts()
{
    QStringList paths;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        paths << info.systemLocation();
    return paths;
}

QList<PortEntry> presentPortEntries(const QStringList &reported, const PortMap &map)
{
    QStringList candidates = reported;
    for (const QString &path : map)
        if (QFileInfo::exists(path))
            candidates << path;

    QMap<int, QString> byNumber;
    for (const QString &path : candidates) {
        const int n = portNumberOfDevice(path, map);
        if (n > 0 && n <= 0xFFFF)
            byNumber.insert(n, portDevicePath(n, map));
    }
    QList<PortEntry> entries;
    for (auto it = byNumber.cbegin(); it != byNumber.cend(); ++it)
        entries << PortEntry{it.key(), it.value()};
    return entries;
}

QString portEntryText(const PortEntry &e)
{
    const QString name = portName(e.number);
    if (e.path.isEmpty() || e.path == name)
        return name;
    return name + QStringLiteral("  ") + e.path;
}
