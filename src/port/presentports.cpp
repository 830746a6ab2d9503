/*
 * Turns the system's port list and the port map into numbered entries for a chooser, and describes
 * each device in words. Entries are built first; an entry's path then goes to systemPortFacts, and
 * both results to portEntryText. Nothing is cached, so each call sees the devices present at that
 * moment.
 */
#include "presentports.h"
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include "serial/systemports.h"

QStringList systemSerialPorts()
{
    QStringList paths;
    for (const SystemPort &port : systemPorts())
        paths << port.location;
    return paths;
}

PortFacts systemPortFacts(const QString &path)
{
    PortFacts facts;
    // Resolves links, so a mapping to a symlink still finds the device; empty when the path
    // doesn't exist.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (const SystemPort &port : systemPorts()) {
#ifdef Q_OS_WIN
        const bool same = port.location.compare(path, Qt::CaseInsensitive) == 0;
#else
        const bool same = port.location == path || port.location == canonical;
#endif
        if (!same)
            continue;
        facts.description = port.description;
        facts.maker = port.maker;
        facts.serialNumber = port.serialNumber;
        break;
    }
#ifndef Q_OS_WIN
    // udev's names for USB adapters carry the maker and the serial number,
    // so they survive a re-plug under another number.
    const QDir byId(QStringLiteral("/dev/serial/by-id"));
    for (const QFileInfo &link : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        // Without the empty check, a missing device would match a dangling link, whose canonical
        // path is empty too.
        if (!canonical.isEmpty() && link.canonicalFilePath() == canonical) {
            facts.byIdPath = link.absoluteFilePath();
            break;
        }
    }
#endif
    return facts;
}

QList<PortEntry> presentPortEntries(const QStringList &reported, const PortMap &map)
{
    QStringList candidates = reported;
    for (const QString &path : map)
        if (QFileInfo::exists(path))
            candidates << path;

    QMap<int, PortEntry> byNumber;
    QStringList outside;
    for (const QString &path : candidates) {
        const int n = portNumberOfDevice(path, map);
        // A device both reported and mapped lands on one key, so it is listed once. Zero means
        // outside the rule; numbers above kMaxPortNo are dropped.
        if (n > 0 && n <= kMaxPortNo)
            byNumber.insert(n, PortEntry{n, portDevicePath(n, map)});
        else if (n == 0 && !outside.contains(path))
            outside << path;
    }
    // Devices outside the rule, in the order of their paths, take the
    // lowest numbers no mapping and no range holds.
    outside.sort();
    int next = kFirstFreePort;
    for (const QString &path : outside) {
        // A mapped number stays reserved even while its device is absent: with 97 mapped and
        // nothing else taken, two outside devices get 98 and 99.
        while (next <= kMaxPortNo && (map.contains(next) || byNumber.contains(next)))
            ++next;
        if (next > kMaxPortNo)
            break;
        byNumber.insert(next, PortEntry{next, path, true});
    }
    return byNumber.values();
}

QString portEntryText(const PortEntry &e, const PortFacts &facts)
{
    const QString name = portName(e.number);
    QString text = name;
    if (!e.path.isEmpty() && e.path != name)
        text += QStringLiteral("  ") + e.path;
    QStringList known;
    // A maker that equals the description is shown once.
    for (const QString &part : {facts.description, facts.maker})
        if (!part.isEmpty() && !known.contains(part))
            known << part;
    if (!facts.serialNumber.isEmpty())
        known << QStringLiteral("SN ") + facts.serialNumber;
    if (!known.isEmpty())
        text += QStringLiteral("  ") + known.join(QStringLiteral(", "));
    return text;
}
