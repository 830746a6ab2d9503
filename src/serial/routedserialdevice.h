#pragma once
// The device the terminal runs on: at each opening it takes the kind the
// location asks for, a network serial server for "tcp://" and "rfc2217://",
// a local port for a device path.
#include "serialdevice.h"
#include <memory>

class RoutedSerialDevice : public SerialDevice
{
    Q_OBJECT
public:
    explicit RoutedSerialDevice(QObject *parent = nullptr);
    ~RoutedSerialDevice() override;

    DeviceOpening open(const QString &location, const LineSettings &settings) override;
    void close() override;
    bool isOpen() const override;
    bool isOpening() const override;
    void apply(const LineSettings &settings) override;
    LineSettings lineSettings() const override;
    bool setBreak(bool on) override;
    void write(const QByteArray &bytes) override;
    QByteArray readAll() override;
    void discardInput() override;
    qint64 heldBytes() const override;

private:
    SerialDevice &take(std::unique_ptr<SerialDevice> &slot, SerialDevice *(*make)());

    std::unique_ptr<SerialDevice> m_local;
    std::unique_ptr<SerialDevice> m_network;
    SerialDevice *m_in = nullptr; // the one of the last opening
    LineSettings m_asked;
};
