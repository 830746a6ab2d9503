#include "comm.h"
#include "serialdevice.h"
#include <QTimer>

SerialLink::SerialLink(std::unique_ptr<SerialDevice> device, QObject *parent)
    : QObject(parent), m_device(std::move(device))
{
    connect(m_device.get(), &SerialDevice::readyRead, this, &SerialLink::onReadyRead);
    connect(m_device.get(), &SerialDevice::lost, this, &SerialLink::onLost);
    connect(m_device.get(), &SerialDevice::opened, this, &SerialLink::onDeviceOpened);
    connect(m_device.get(), &SerialDevice::openFailed, this, &SerialLink::onDeviceOpenFailed);
    connect(m_device.get(), &SerialDevice::lineSettled, this, [this] {
        if (isOpen())
            takeLineInForce();
    });
    m_breakEnd.setSingleShot(true);
    m_breakEnd.setTimerType(Qt::PreciseTimer);
    connect(&m_breakEnd, &QTimer::timeout, this, &SerialLink::endBreak);
    // A closed device has no break to end.
    connect(this, &SerialLink::openChanged, this, [this](bool open) {
        if (!open)
            m_breakEnd.stop();
    });
}

SerialLink::~SerialLink()
{
    m_device->close();
}

void SerialLink::setPortNumber(quint16 n)
{
    if (isOpen() || m_pending) {
        close();
        m_portNo = n;
        open();
    } else {
        m_portNo = n;
    }
}

void SerialLink::setLineSettings(const LineSettings &s)
{
    const LineSettings asked = s; // s may be m_line itself
    m_line = asked;
    m_asked = asked;
    if (isOpen()) {
        m_device->apply(asked);
        takeLineInForce();
    } else if (m_pending) {
        // Taken by the opening under way once it settles.
        m_device->apply(asked);
    }
}

void SerialLink::takeLineInForce()
{
    // What is stored at exit is what the line runs with, never a value the
    // driver turned down.
    m_line = m_device->lineSettings();
    const QString refused = refusedLineValues(m_asked, m_line);
    if (!refused.isEmpty())
        emit lineRefused(QStringLiteral("Порт %1 не принял: %2").arg(portText(true), refused));
}

bool SerialLink::isOpen() const
{
    return !m_pending && m_device->isOpen();
}

QString SerialLink::deviceName() const
{
    return portName(m_portNo);
}

QString SerialLink::devicePath() const
{
    return portDevicePath(m_portNo, m_portMap);
}

QString SerialLink::portText(bool quoteName) const
{
    const QString name = deviceName();
    const QString path = devicePath();
    QString text = quoteName ? QLatin1Char('"') + name + QLatin1Char('"') : name;
    if (!path.isEmpty() && path != name)
        text += QStringLiteral(" (%1)").arg(path);
    return text;
}

PortError SerialLink::error(PortError::Kind kind, const QString &reason) const
{
    return PortError{kind, portText(true), reason};
}

OpenResult SerialLink::open()
{
    if (isOpen())
        return {OpenResult::Opened, {}};
    if (m_pending)
        return {OpenResult::Pending, {}};
    ++m_opening;
    const QString path = devicePath();
    OpenResult result;
    if (path.isEmpty()) {
        result.error = error(PortError::NoDevice, QStringLiteral("No device is assigned to this port number."));
    } else {
        m_asked = m_line;
        const DeviceOpening o = m_device->open(path, m_line);
        if (o.state == DeviceOpening::Pending) {
            m_pending = true;
            return {OpenResult::Pending, {}};
        }
        if (o.state == DeviceOpening::Opened) {
            takeLineInForce();
            emit openChanged(true);
            return {OpenResult::Opened, {}};
        }
        result.error = error(PortError::OpenFailed, o.error);
    }
    emit openFailed(result.error);
    return result;
}

void SerialLink::onDeviceOpened()
{
    if (!m_pending)
        return;
    // Told after the device's own signal has returned: those who hear it
    // may open a box, and a socket's signal is no place for one.
    const quint64 opening = m_opening;
    QTimer::singleShot(0, this, [this, opening] {
        if (!m_pending || opening != m_opening)
            return;
        m_pending = false;
        if (!m_device->isOpen()) // lost before it was told
            return;
        takeLineInForce();
        emit openChanged(true);
        // What came meanwhile (a greeting) waited in the device.
        onReadyRead();
    });
}

void SerialLink::onDeviceOpenFailed(const QString &reason)
{
    if (!m_pending)
        return;
    const quint64 opening = m_opening;
    const PortError e = error(PortError::OpenFailed, reason);
    QTimer::singleShot(0, this, [this, opening, e] {
        if (!m_pending || opening != m_opening)
            return;
        m_pending = false;
        emit openFailed(e);
    });
}

void SerialLink::close()
{
    const bool wasOpen = isOpen();
    ++m_opening;
    m_pending = false;
    m_device->close();
    if (wasOpen)
        emit openChanged(false);
}

void SerialLink::write(const QByteArray &bytes)
{
    if (isOpen() && !bytes.isEmpty())
        m_device->write(bytes);
}

void SerialLink::discardInput()
{
    if (isOpen())
        m_device->discardInput();
}

bool SerialLink::holdBreak(int ms)
{
    if (!isOpen() || !m_device->setBreak(true))
        return false;
    m_breakEnd.start(ms);
    return true;
}

void SerialLink::endBreak()
{
    if (isOpen())
        m_device->setBreak(false);
}

void SerialLink::onReadyRead()
{
    // Bytes that come before the opening is told wait in the device.
    if (m_pending)
        return;
    const QByteArray bytes = m_device->readAll();
    if (bytes.isEmpty())
        return;
    // What a receiver raises stops here: beyond lies the event loop.
    try {
        emit received(bytes);
    } catch (const std::exception &e) {
        emit receiveFailed(QString::fromUtf8(e.what()));
    }
}

void SerialLink::onLost(const QString &reason)
{
    if (m_pending) {
        // Gone before the opening was told: it failed.
        ++m_opening;
        m_pending = false;
        PortError e = error(PortError::OpenFailed, reason);
        e.droppedAtOnce = true;
        emit openFailed(e);
        return;
    }
    emit openChanged(false);
    emit lost(error(PortError::Lost, reason));
}
