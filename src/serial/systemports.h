#pragma once
// The serial ports the system reports now, with what it knows of each.
#include <QList>
#include <QString>

struct SystemPort
{
    QString location;     // what opens it: "/dev/ttyUSB0", "COM3"
    QString description;  // "FT232R USB UART"
    QString maker;        // "FTDI"
    QString serialNumber; // "A10KXYZ1"
};

QList<SystemPort> systemPorts();
