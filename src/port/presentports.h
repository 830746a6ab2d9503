#pragma once
// Which serial ports the port chooser offers: the devices the system reports,
// plus every "Ports" mapping whose device exists (a pseudo-terminal such as a
// simulator's link is never reported by the system), each under the number
// the naming rule gives it.
#include "platform/portnames.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

using PresentPortsSource = std::function<QStringList()>;

// The device paths of the serial ports the system reports now.
QStringList systemSerialPorts();

struct PortEntry
{
    int number = 0;
    QString path; // the device the port number opens

    bool operator==(const PortEntry &) const = default;
};

// One entry per port number, ascending; devices outside the naming rule
// have no number and are left out.
QList<PortEntry> presentPortEntries(const QStringList &reported, const PortMap &map);

// The text of an entry: the name, and the device beside it where the two
// differ, so the operator recognises the adapter.
QString portEntryText(const PortEntry &e);
