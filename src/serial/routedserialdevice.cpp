/*
 * Passes the calls of a SerialDevice on to one of two inner devices, each built at its first use
 * and then kept. open() points m_in at the one it picks; the other methods go through m_in, and
 * signals come back over the links made in take(). Until the first opening m_in is null, and only
 * the settings given to apply() are remembered.
 */
#include "routedserialdevice.h"
#include "netserialdevice.h"
#ifdef Q_OS_WIN
#include "serialdevice_win.h"
using LocalSerialDevice = WinSerialDevice;
#else
#include "serialdevice_qt.h"
using LocalSerialDevice = QtSerialDevice;
#endif

RoutedSerialDevice::RoutedSerialDevice(QObject *parent) : SerialDevice(parent) {}

RoutedSerialDevice::~RoutedSerialDevice() = default;

SerialDevice &RoutedSerialDevice::take(std::unique_ptr<SerialDevice> &slot, SerialDevice *(*make)())
{
    // Linked once, when the device is built: linking at each opening would deliver every signal
    // several times.
    if (!slot) {
        slot.reset(make());
        // d is compared when the signal comes, so a device that a later opening has passed over
        // stays silent.
        connect(slot.get(), &SerialDevice::readyRead, this, [this, d = slot.get()] {
            if (d == m_in)
                emit readyRead();
        });
        connect(slot.get(), &SerialDevice::lost, this, [this, d = slot.get()](const QString &reason) {
            if (d == m_in)
                emit lost(reason);
        });
        connect(slot.get(), &SerialDevice::opened, this, [this, d = slot.get()] {
            if (d == m_in)
                emit opened();
        });
        connect(slot.get(), &SerialDevice::openFailed, this, [this, d = slot.get()](const QString &reason) {
            if (d == m_in)
                emit openFailed(reason);
        });
        connect(slot.get(), &SerialDevice::lineSettled, this, [this, d = slot.get()] {
            if (d == m_in)
                emit lineSettled();
        });
    }
    return *slot;
}

DeviceOpening RoutedSerialDevice::open(const QString &location, const LineSettings &settings)
{
    // Answered before m_in can change: switching kinds here would leave the first device open and
    // out of reach of close().
    if (isOpen())
        return DeviceOpening::opened();
    if (isOpening())
        return DeviceOpening::pending();
    m_asked = settings;
    if (NetworkLocation::parse(location).kind != NetworkLocation::None)
        m_in = &take(m_network, [] () -> SerialDevice * { return new NetSerialDevice; });
    else
        m_in = &take(m_local, [] () -> SerialDevice * { return new LocalSerialDevice; });
    return m_in->open(location, settings);
}

void RoutedSerialDevice::close()
{
    if (m_in)
        m_in->close();
}

bool RoutedSerialDevice::isOpen() const
{
    return m_in && m_in->isOpen();
}

bool RoutedSerialDevice::isOpening() const
{
    return m_in && m_in->isOpening();
}

void RoutedSerialDevice::apply(const LineSettings &settings)
{
    m_asked = settings;
    if (m_in)
        m_in->apply(settings);
}

LineSettings RoutedSerialDevice::lineSettings() const
{
    // m_in never goes back to null, so m_asked answers only before the first opening; after
    // close() or a failed opening the device still answers.
    return m_in ? m_in->lineSettings() : m_asked;
}

bool RoutedSerialDevice::setBreak(bool on)
{
    return m_in && m_in->setBreak(on);
}

void RoutedSerialDevice::write(const QByteArray &bytes)
{
    if (m_in)
        m_in->write(bytes);
}

QByteArray RoutedSerialDevice::readAll()
{
    return m_in ? m_in->readAll() : QByteArray();
}

void RoutedSerialDevice::discardInput()
{
    if (m_in)
        m_in->discardInput();
}

qint64 RoutedSerialDevice::heldBytes() const
{
    return m_in ? m_in->heldBytes() : 0;
}
