#pragma once
// Which serial ports the port chooser offers: the devices the system reports,
// plus every "Ports" mapping whose device exists (a pseudo-terminal such as a
// simulator's link is never reported by the system), each under the number
// the naming rule gives it. A device outside the rule (/dev/ttyAMA0,
// /dev/rfcomm0) is offered under a free number, which it keeps once picked.
#include "serial/portnames.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

using PresentPortsSource = std::function<QStringList()>;

// The device paths of the serial ports the system reports now.
QStringList systemSerialPorts();

// What the system knows of a device, each part empty where it knows nothing.
struct PortFacts
{
    QString description;  // "FT232R USB UART"
    QString maker;        // "FTDI"
    QString serialNumber; // "A10KXYZ1"
    QString byIdPath;     // its /dev/serial/by-id/... link: the same under any number
};
using PortFactsSource = std::function<PortFacts(const QString &path)>;
PortFacts systemPortFacts(const QString &path);

// Numbers the naming rule leaves free, offered to devices outside it.
constexpr int kFirstFreePort = 97;

struct PortEntry
{
    int number = 0;
    QString path;         // the device the port number opens
    bool unmapped = false; // outside the rule: picking it maps the number to the path

    bool operator==(const PortEntry &) const = default;
};

// One entry per port number, ascending.
QList<PortEntry> presentPortEntries(const QStringList &reported, const PortMap &map);

// The text of an entry: the name, and the device beside it where the two
// differ, then what the system knows of the adapter, so the operator
// recognises it: "COM33  /dev/ttyUSB0  FT232R USB UART, FTDI, SN A10KXYZ1".
QString portEntryText(const PortEntry &e, const PortFacts &facts = {});
