#include "serialdevice_qt.h"
#include "portlock.h"
#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#include <utility>
#endif

QtSerialDevice::QtSerialDevice(QObject *parent) : SerialDevice(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialDevice::readyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialDevice::onError);
}

DeviceOpening QtSerialDevice::open(const QString &location, const LineSettings &settings)
{
    if (m_port.isOpen())
        return DeviceOpening::opened();
    m_port.setPortName(location);
    if (!m_port.open(QIODevice::ReadWrite)) {
        const QString why = m_port.errorString();
        m_port.clearError();
        return DeviceOpening::failed(why);
    }
    // Before any setting changes the line: the port may be another
    // program's, the window's or ostrelk-cli's, mid-exchange.
    QString held;
    if (!lockOpenDevice(m_port.handle(), &held)) {
        m_port.close();
        m_port.clearError();
        return DeviceOpening::failed(held);
    }
    apply(settings);
    return DeviceOpening::opened();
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
    // A value the port cannot take leaves that part of the line as it was;
    // the rest still applies, and lineSettings() reads back what holds.
    // QSerialPort cannot say 4 data bits at all, and on Unix it takes 1.5
    // stop bits without a word and runs one: neither is asked of it.
    static const LineChoices choices = LineChoices::ofThisSystem();
    m_port.setBaudRate(s.baudRate);
    if (choices.byteSizes.contains(s.byteSize))
        m_port.setDataBits(static_cast<QSerialPort::DataBits>(s.byteSize));
    static const QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                   QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                   QSerialPort::SpaceParity};
    m_port.setParity(parities[int(s.parity)]);
    if (choices.stopBits.contains(s.stopBits)) {
        switch (s.stopBits) {
        case StopBits::One: m_port.setStopBits(QSerialPort::OneStop); break;
        case StopBits::OnePointFive: m_port.setStopBits(QSerialPort::OneAndHalfStop); break;
        case StopBits::Two: m_port.setStopBits(QSerialPort::TwoStop); break;
        }
    }
    switch (s.flow) {
    case StreamProtocol::None: m_port.setFlowControl(QSerialPort::NoFlowControl); break;
    case StreamProtocol::Hardware: m_port.setFlowControl(QSerialPort::HardwareControl); break;
    case StreamProtocol::Software: m_port.setFlowControl(QSerialPort::SoftwareControl); break;
    }
    // A pseudo-terminal has no modem lines and refuses both; the line works
    // on without them.
    m_dtr = s.dtr;
    m_rts = s.rts;
    m_port.setDataTerminalReady(s.dtr);
    if (s.flow != StreamProtocol::Hardware)
        m_port.setRequestToSend(s.rts);
    m_port.clearError();
}

LineSettings QtSerialDevice::lineSettings() const
{
    // QSerialPort keeps a value only once the driver has taken it.
    LineSettings s;
    s.baudRate = m_port.baudRate();
    s.byteSize = quint8(m_port.dataBits());
    switch (m_port.parity()) {
    case QSerialPort::OddParity: s.parity = Parity::Odd; break;
    case QSerialPort::EvenParity: s.parity = Parity::Even; break;
    case QSerialPort::MarkParity: s.parity = Parity::Mark; break;
    case QSerialPort::SpaceParity: s.parity = Parity::Space; break;
    default: s.parity = Parity::None; break;
    }
    switch (m_port.stopBits()) {
    case QSerialPort::OneAndHalfStop: s.stopBits = StopBits::OnePointFive; break;
    case QSerialPort::TwoStop: s.stopBits = StopBits::Two; break;
    default: s.stopBits = StopBits::One; break;
    }
    switch (m_port.flowControl()) {
    case QSerialPort::HardwareControl: s.flow = StreamProtocol::Hardware; break;
    case QSerialPort::SoftwareControl: s.flow = StreamProtocol::Software; break;
    default: s.flow = StreamProtocol::None; break;
    }
    s.dtr = m_dtr;
    s.rts = m_rts;
#ifdef Q_OS_UNIX
    if (m_port.isOpen())
        readBackLine(s);
#endif
    return s;
}

#ifdef Q_OS_UNIX
void QtSerialDevice::readBackLine(LineSettings &s) const
{
    // A driver may take a setting without a word and run another (a
    // pseudo-terminal runs 8 data bits without parity whatever it is told):
    // what holds is what the line reports now, not what QSerialPort was told.
    termios tio{};
    if (::tcgetattr(m_port.handle(), &tio) != 0)
        return;
    switch (tio.c_cflag & CSIZE) {
    case CS5: s.byteSize = 5; break;
    case CS6: s.byteSize = 6; break;
    case CS7: s.byteSize = 7; break;
    default: s.byteSize = 8; break;
    }
    s.stopBits = (tio.c_cflag & CSTOPB) ? StopBits::Two : StopBits::One;
    if (!(tio.c_cflag & PARENB)) {
        s.parity = Parity::None;
    } else {
        const bool odd = tio.c_cflag & PARODD;
        s.parity = odd ? Parity::Odd : Parity::Even;
#ifdef CMSPAR
        if (tio.c_cflag & CMSPAR)
            s.parity = odd ? Parity::Mark : Parity::Space;
#endif
    }
    if (tio.c_cflag & CRTSCTS)
        s.flow = StreamProtocol::Hardware;
    else if (tio.c_iflag & (IXON | IXOFF))
        s.flow = StreamProtocol::Software;
    else
        s.flow = StreamProtocol::None;
    // A rate outside the system's table (set the custom way) is QSerialPort's.
    static const std::pair<speed_t, qint32> rates[] = {
        {B50, 50},       {B75, 75},       {B110, 110},       {B134, 134},       {B150, 150},
        {B200, 200},     {B300, 300},     {B600, 600},       {B1200, 1200},     {B1800, 1800},
        {B2400, 2400},   {B4800, 4800},   {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
        {B57600, 57600}, {B115200, 115200}, {B230400, 230400},
#ifdef B460800
        {B460800, 460800},
#endif
#ifdef B921600
        {B921600, 921600},
#endif
    };
    const speed_t speed = ::cfgetospeed(&tio);
    for (const auto &[code, rate] : rates) {
        if (code == speed)
            s.baudRate = rate;
    }
}
#endif

bool QtSerialDevice::setBreak(bool on)
{
    if (!m_port.isOpen())
        return false;
    const bool done = m_port.setBreakEnabled(on);
    m_port.clearError();
    return done;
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
        // Said by the kind of the failure: the system's text is that of the
        // last call, often a later read's "Resource temporarily unavailable".
        const QString reason = error == QSerialPort::ResourceError
                                   ? QStringLiteral("Устройство пропало: отключено или закрыто")
                                   : QStringLiteral("Устройство перестало отвечать на чтение");
        m_port.close();
        m_port.clearError();
        emit lost(reason);
    }
}
