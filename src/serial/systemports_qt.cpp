/*
 * Copies what QSerialPortInfo reports for the available ports into SystemPort entries, keeping its
 * order.
 */
#include "systemports.h"
#include <QSerialPortInfo>

QList<SystemPort> systemPorts()
{
    QList<SystemPort> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports << SystemPort{info.systemLocation(), info.description(), info.manufacturer(), info.serialNumber()};
    return ports;
}
