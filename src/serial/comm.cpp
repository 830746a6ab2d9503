#include "comm.h"
#include "system/dialogs.h"
#include "errors.h"
#include "serialdevice.h"
#include <QTimer>

SerialLink::SerialLink(std::unique_ptr<SerialDevice> device, QObject *parent)
    : QObject(parent), m_device(std::move(device))
{
    connect(m_device.get(), &SerialDevice::readyRead, this, &SerialLink::onReadyRead);
    connect(m_device.get(), &SerialDevice::lost, this, &SerialLink::onLost);
    m_breakEnd.setSingleShot(true);
    m_breakEnd.setTimerType(Qt::PreciseTimer);
    connect(&m_breakEnd, &QTimer::timeout, this, &SerialLink::endBreak);
    // A closed device has no break to end.
    connect(this, &SerialLink::activeChanged, this, [this](bool open) {
        if (!open)
            m_breakEnd.stop();
    });
}

SerialLink::~SerialLink()
{
    m_device->close();
}

void SerialLink::setComPortNo(quint16 n)
{
    if (Active()) {
        m_device->close();
        m_portNo = n;
        emit activeChanged(false);
        setActive(true);
    } else {
        m_portNo = n;
    }
}

void SerialLink::setLineSettings(const LineSettings &s)
{
    const LineSettings asked = s; // s may be m_line itself
    m_line = asked;
    if (Active()) {
        m_device->apply(asked);
        takeLineInForce(asked);
    }
}

void SerialLink::takeLineInForce(const LineSettings &asked)
{
    // What is stored at exit is what the line runs with, never a value the
    // driver turned down.
    m_line = m_device->lineSettings();
    const QString refused = refusedLineValues(asked, m_line);
    if (!refused.isEmpty())
        emit lineRefused(QStringLiteral("Порт %1 не принял: %2").arg(portText(true), refused));
}

void SerialLink::setBaudRate(qint32 v) { auto s = m_line; s.baudRate = v; setLineSettings(s); }
void SerialLink::setByteSize(quint8 v) { auto s = m_line; s.byteSize = v; setLineSettings(s); }
void SerialLink::setParity(::Parity v) { auto s = m_line; s.parity = v; setLineSettings(s); }
void SerialLink::setStopBits(::StopBits v) { auto s = m_line; s.stopBits = v; setLineSettings(s); }
void SerialLink::setStreamProtocol(::StreamProtocol v) { auto s = m_line; s.flow = v; setLineSettings(s); }

bool SerialLink::Active() const
{
    return m_device->isOpen();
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

void SerialLink::setActive(bool on)
{
    if (on == Active())
        return;
    if (!on) {
        m_device->close();
        emit activeChanged(false);
        return;
    }
    QString reason;
    const QString path = devicePath();
    if (path.isEmpty())
        reason = QStringLiteral("No device is assigned to this port number.");
    else if (m_device->open(path, m_line, &reason)) {
        const LineSettings asked = m_line;
        takeLineInForce(asked);
        emit activeChanged(true);
        return;
    }
    const QString msg = QStringLiteral("Device %1 Open Error !!!\r%2").arg(portText(true), reason);
    bool raise = true;
    if (m_onFatal)
        m_onFatal(this, 1, 0, msg, raise);
    if (raise)
        throw PortError(msg);
}

void SerialLink::SendByte(char b)
{
    if (Active())
        m_device->write(QByteArray(1, b));
}

void SerialLink::SendString(const QByteArray &s)
{
    if (Active() && !s.isEmpty())
        m_device->write(s);
}

void SerialLink::SendBlock(const char *data, int count)
{
    if (Active() && count > 0)
        m_device->write(QByteArray(data, count));
}

void SerialLink::PurgeIn()
{
    if (Active())
        m_device->discardInput();
}

bool SerialLink::holdBreak(int ms)
{
    if (!Active() || !m_device->setBreak(true))
        return false;
    m_breakEnd.start(ms);
    return true;
}

void SerialLink::endBreak()
{
    if (Active())
        m_device->setBreak(false);
}

void SerialLink::onReadyRead()
{
    const QByteArray bytes = m_device->readAll();
    if (bytes.isEmpty() || !m_onReceive)
        return;
    try {
        m_onReceive(this, bytes.constData(), quint32(bytes.size()));
    } catch (const std::exception &e) {
        reportReceiveError(QString::fromUtf8(e.what()));
    }
}

void SerialLink::onLost(const QString &reason)
{
    emit activeChanged(false);
    reportReceiveError(QStringLiteral("Связь с портом %1 потеряна!\r%2").arg(portText(true), reason));
}

void SerialLink::reportReceiveError(const QString &text)
{
    bool raise = true;
    if (m_onFatal)
        m_onFatal(this, 1, 0, text, raise);
    // The receive path never opens a box itself: QSerialPort would not
    // deliver more bytes while its slot still runs.
    if (m_dialogs) {
        Dialogs *d = m_dialogs;
        QTimer::singleShot(0, this, [d, text] { d->error(text); });
    }
}
