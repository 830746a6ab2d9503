#include "netserialdevice.h"

NetSerialDevice::NetSerialDevice(QObject *parent) : SerialDevice(parent)
{
    m_socket.setReadBufferSize(ReadSliceBytes);
    m_connecting.setSingleShot(true);
    connect(&m_connecting, &QTimer::timeout, this,
            [this] { connectFailed(QStringLiteral("no answer within %1 s").arg(ConnectMs / 1000)); });
    connect(&m_socket, &QTcpSocket::connected, this, &NetSerialDevice::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &NetSerialDevice::onReadyRead);
    connect(&m_socket, &QTcpSocket::disconnected, this, &NetSerialDevice::onDisconnected);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (m_connecting.isActive()) {
            connectFailed(m_socket.errorString());
            return;
        }
        // A reset connection may say so without a disconnect of its own.
        if (m_open && m_socket.state() != QAbstractSocket::ConnectedState)
            onDisconnected();
    });
}

DeviceOpening NetSerialDevice::open(const QString &location, const LineSettings &settings)
{
    if (m_open)
        return DeviceOpening::opened();
    if (m_connecting.isActive())
        return DeviceOpening::pending();
    QString why;
    m_where = NetworkLocation::parse(location, &why);
    if (m_where.kind == NetworkLocation::None || m_where.port == 0)
        return DeviceOpening::failed(why.isEmpty() ? QStringLiteral("%1 is no network address").arg(location) : why);
    QString held;
    if (!m_lock.acquire(m_where.host, m_where.port, &held))
        return DeviceOpening::failed(QStringLiteral("%1:%2: %3").arg(m_where.host).arg(m_where.port).arg(held));
    m_rx.clear();
    m_held.clear();
    m_suspended = false;
    m_modemState = -1;
    m_telnet = TelnetComPort();
    m_asked = settings;
    ++m_opening;
    // The connection settles later, on the event loop: a host that does not
    // answer must not hold the window, and costs ConnectMs at most.
    m_connecting.start(ConnectMs);
    m_inOpen = true;
    m_socket.connectToHost(m_where.host, m_where.port);
    m_inOpen = false;
    // A refusal on loopback may come inside connectToHost already.
    if (!m_connecting.isActive() && !m_open)
        return DeviceOpening::failed(m_failure);
    if (m_open)
        return DeviceOpening::opened();
    return DeviceOpening::pending();
}

void NetSerialDevice::onConnected()
{
    if (!m_connecting.isActive())
        return;
    m_connecting.stop();
    // One byte and its echo per round trip: nothing may wait to fill a packet.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_open = true;
    // The server's answers tell what its port took, whenever they come;
    // meanwhile, and if it never answers, what was asked stands.
    if (m_where.kind == NetworkLocation::Rfc2217) {
        m_telnet.asked(m_asked);
        send(TelnetComPort::greeting() + TelnetComPort::setLine(m_asked));
    }
    if (!m_inOpen)
        emit opened();
}

void NetSerialDevice::connectFailed(const QString &reason)
{
    m_connecting.stop();
    m_socket.abort();
    m_lock.release();
    m_failure = QStringLiteral("%1:%2: %3").arg(m_where.host).arg(m_where.port).arg(reason);
    if (!m_inOpen)
        emit openFailed(m_failure);
}

void NetSerialDevice::close()
{
    ++m_opening;
    m_open = false;
    m_connecting.stop();
    m_socket.abort();
    m_lock.release();
    m_rx.clear();
    m_held.clear();
}

bool NetSerialDevice::isOpen() const
{
    return m_open;
}

void NetSerialDevice::apply(const LineSettings &settings)
{
    m_asked = settings;
    if (!m_open || m_where.kind != NetworkLocation::Rfc2217)
        return;
    m_telnet.asked(settings);
    send(TelnetComPort::setLine(settings));
}

LineSettings NetSerialDevice::lineSettings() const
{
    // A raw server's line is set up on the server: what was asked stands.
    if (m_where.kind != NetworkLocation::Rfc2217)
        return m_asked;
    LineSettings s = m_telnet.inForce();
    s.dtr = m_asked.dtr;
    s.rts = m_asked.rts;
    return s;
}

bool NetSerialDevice::setBreak(bool on)
{
    if (!m_open || m_where.kind != NetworkLocation::Rfc2217)
        return false;
    send(TelnetComPort::setBreak(on));
    return true;
}

void NetSerialDevice::write(const QByteArray &bytes)
{
    if (!m_open || bytes.isEmpty())
        return;
    const QByteArray wire = m_where.kind == NetworkLocation::Rfc2217 ? TelnetComPort::escape(bytes) : bytes;
    if (m_suspended) {
        m_held += wire;
        loseIfUnread();
        return;
    }
    send(wire);
}

void NetSerialDevice::send(const QByteArray &wire)
{
    m_socket.write(wire);
    // Out now, not on the next pass of the event loop: a lock-step sender
    // waits for the echo right after.
    m_socket.flush();
    loseIfUnread();
}

void NetSerialDevice::loseIfUnread()
{
    // A server that takes nothing would have us keep all we ever send.
    if (m_open && unsentBytes() > MaxUnsentBytes)
        loseLater(QStringLiteral("Сервер не принимает данные: не отправлено %1 байт").arg(unsentBytes()));
}

void NetSerialDevice::loseLater(const QString &reason)
{
    m_open = false;
    m_socket.abort();
    m_rx.clear();
    m_held.clear();
    const QString text = QStringLiteral("%1:%2: %3").arg(m_where.host).arg(m_where.port).arg(reason);
    const quint64 opening = m_opening;
    QTimer::singleShot(0, this, [this, text, opening] {
        if (opening == m_opening && !m_open)
            emit lost(text);
    });
}

QByteArray NetSerialDevice::readAll()
{
    QByteArray out;
    out.swap(m_rx);
    return out;
}

qint64 NetSerialDevice::heldBytes() const
{
    return m_rx.size() + m_socket.bytesAvailable() + unsentBytes() + m_telnet.subnegotiationKept();
}

void NetSerialDevice::discardInput()
{
    // What the socket holds is read through the Telnet layer, so a command
    // in it still counts; only the data goes.
    onReadyRead();
    m_rx.clear();
}

void NetSerialDevice::onReadyRead()
{
    const QByteArray bytes = m_socket.readAll();
    if (bytes.isEmpty())
        return;
    if (m_where.kind != NetworkLocation::Rfc2217) {
        m_rx += bytes;
        emit readyRead();
        return;
    }
    const qsizetype before = m_rx.size();
    const TelnetComPort::Notices n = m_telnet.feed(bytes, m_rx);
    const QByteArray replies = m_telnet.takeReplies();
    if (!replies.isEmpty())
        send(replies);
    // Told once the server has answered all that was asked, so what is in
    // force is judged whole and not answer by answer.
    if (n.lineChanged && m_telnet.unanswered() == 0)
        emit lineSettled();
    if (!n.modemStates.isEmpty())
        m_modemState = n.modemStates.last();
    if (n.suspend)
        m_suspended = true;
    if (n.resume && m_suspended) {
        m_suspended = false;
        const QByteArray held = std::exchange(m_held, {});
        if (!held.isEmpty())
            send(held);
    }
    if (m_rx.size() > before)
        emit readyRead();
}

void NetSerialDevice::onDisconnected()
{
    if (!m_open)
        return;
    const QString reason = m_socket.error() == QAbstractSocket::UnknownSocketError
                               ? QStringLiteral("Сервер закрыл соединение")
                               : m_socket.errorString();
    m_open = false;
    m_socket.abort();
    m_lock.release();
    emit lost(QStringLiteral("%1:%2: %3").arg(m_where.host).arg(m_where.port).arg(reason));
}
