#include "qtserialdevice.h"
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

QtSerialDevice::QtSerialDevice(QObject *parent) : SerialDevice(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialDevice::readyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialDevice::onError);
}

bool QtSerialDevice::open(const QString &location, const LineSettings &settings, QString *error)
{
    if (m_port.isOpen())
        return true;
    m_port.setPortName(location);
    if (!m_port.open(QIODevice::ReadWrite)) {
        if (error)
            *error = m_port.errorString();
        m_port.clearError();
        return false;
    }
    apply(settings);
    m_port.setDataTerminalReady(true);
    m_port.clearError();
    return true;
}

void QtSerialDevice::close()
{
    if (m_port.isOpen())
        m_port.close();
    m_port.clearError();
}

bool QtSerialDevice::isOpen() const
{
    return m_port.isOpen();
}

void QtSerialDevice::apply(const LineSettings &s)
{
    // A value the driver refuses (1.5 stop bits or 4 data bits on most
    // Unix drivers) leaves the line as it was; the rest still applies.
    m_port.setBaudRate(s.baudRate);
    if (s.byteSize >= 5 && s.byteSize <= 8)
        m_port.setDataBits(static_cast<QSerialPort::DataBits>(s.byteSize));
    static const QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                   QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                   QSerialPort::SpaceParity};
    m_port.setParity(parities[int(s.parity)]);
    switch (s.stopBits) {
    case StopBits::One: m_port.setStopBits(QSerialPort::OneStop); break;
    case StopBits::OnePointFive:
        if (!m_port.setStopBits(QSerialPort::OneAndHalfStop))
            m_port.setStopBits(QSerialPort::TwoStop);
        break;
    case StopBits::Two: m_port.setStopBits(QSerialPort::TwoStop); break;
    }
    switch (s.flow) {
    case StreamProtocol::None: m_port.setFlowControl(QSerialPort::NoFlowControl); break;
    case StreamProtocol::Hardware: m_port.setFlowControl(QSerialPort::HardwareControl); break;
    case StreamProtocol::Software: m_port.setFlowControl(QSerialPort::SoftwareControl); break;
    }
    m_port.clearError();
}

void QtSerialDevice::write(const QByteArray &bytes)
{
    if (!m_port.isOpen())
        return;
    qsizetype done = 0;
#ifdef Q_OS_UNIX
    // A lock-step sender writes one byte and waits for its echo, tens of
    // thousands of times per program. With nothing queued, the byte goes
    // straight to the driver: one system call instead of the buffered path's
    // several. Whatever the driver does not take now goes the buffered way.
    if (m_port.bytesToWrite() == 0 && m_port.handle() >= 0) {
        const ssize_t n = ::write(m_port.handle(), bytes.constData(), size_t(bytes.size()));
        if (n > 0)
            done = n;
    }
#endif
    if (done < bytes.size()) {
        m_port.write(bytes.constData() + done, bytes.size() - done);
        // Hands the bytes to the driver now instead of on the next pass of
        // the event loop: a lock-step sender waits for the echo right after.
        m_port.flush();
    }
}

QByteArray QtSerialDevice::readAll()
{
    return m_port.readAll();
}

void QtSerialDevice::discardInput()
{
    if (!m_port.isOpen())
        return;
    m_port.readAll();
    m_port.clear(QSerialPort::Input);
}

void QtSerialDevice::onError(QSerialPort::SerialPortError error)
{
    // A port whose device went away reports a resource error, or, when the
    // far end hung up, reads that fail again and again: both mean the line
    // is gone, and the port is closed so it stops waking the event loop.
    const bool gone = error == QSerialPort::ResourceError || error == QSerialPort::ReadError;
    if (gone && m_port.isOpen()) {
        const QString reason = m_port.errorString();
        m_port.close();
        m_port.clearError();
        emit lost(reason);
    }
}
