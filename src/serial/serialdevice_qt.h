/*
 * An opening settles within open() itself and is never pending; the port's own signals come back
 * as readyRead() and, through onError(), as lost().
 */
#pragma once
#include "serialdevice.h"
#include <QSerialPort>

// The real line, over QSerialPort.
class QtSerialDevice : public SerialDevice
{
    Q_OBJECT
public:
    explicit QtSerialDevice(QObject *parent = nullptr);

    DeviceOpening open(const QString &location, const LineSettings &settings) override;
    void close() override;
    bool isOpen() const override;
    void apply(const LineSettings &settings) override;
    LineSettings lineSettings() const override;
    bool setBreak(bool on) override;
    void write(const QByteArray &bytes) override;
    QByteArray readAll() override;
    void discardInput() override;

private:
    void onError(QSerialPort::SerialPortError error);
#ifdef Q_OS_UNIX
    // Leaves s as it came when the terminal's attributes cannot be read.
    void readBackLine(LineSettings &s) const;
#endif

    QSerialPort m_port;
    // Kept from the last apply(), even if the port refused them.
    bool m_dtr = true;
    bool m_rts = true;
};
