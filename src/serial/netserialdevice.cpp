#include "netserialdevice.h"
#include "system/wait.h"
#include <QElapsedTimer>

NetSerialDevice::NetSerialDevice(QObject *parent) : SerialDevice(parent)
{
    connect(&m_socket, &QTcpSocket::readyRead, this, &NetSerialDevice::onReadyRead);
    connect(&m_socket, &QTcpSocket::disconnected, this, &NetSerialDevice::onDisconnected);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        // A reset connection may say so without a disconnect of its own.
        if (m_open && m_socket.state() != QAbstractSocket::ConnectedState)
            onDisconnected();
    });
}

bool NetSerialDevice::open(const QString &location, const LineSettings &settings, QString *error)
{
    if (m_open)
        return true;
    QString why;
    m_where = NetworkLocation::parse(location, &why);
    if (m_where.kind == NetworkLocation::None || m_where.port == 0) {
        if (error)
            *error = why.isEmpty() ? QStringLiteral("%1 is no network address").arg(location) : why;
        return false;
    }
    m_rx.clear();
    m_held.clear();
    m_suspended = false;
    m_modemState = -1;
    m_telnet = TelnetComPort();
    m_asked = settings;

    // The connection is made while the event loop runs: the window stays
    // alive, and a host that does not answer costs ConnectMs at most.
    QTimer limit;
    limit.setSingleShot(true);
    bool timedOut = false;
    connect(&limit, &QTimer::timeout, this, [&timedOut] { timedOut = true; });
    limit.start(ConnectMs);
    m_socket.connectToHost(m_where.host, m_where.port);
    waitUntil([&] {
        const auto state = m_socket.state();
        return timedOut || state == QAbstractSocket::ConnectedState || state == QAbstractSocket::UnconnectedState;
    });
    if (m_socket.state() != QAbstractSocket::ConnectedState) {
        const QString reason = timedOut ? QStringLiteral("no answer within %1 s").arg(ConnectMs / 1000)
                                        : m_socket.errorString();
        m_socket.abort();
        if (error)
            *error = QStringLiteral("%1:%2: %3").arg(m_where.host).arg(m_where.port).arg(reason);
        return false;
    }
    // One byte and its echo per round trip: nothing may wait to fill a packet.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_open = true;
    if (m_where.kind == NetworkLocation::Rfc2217) {
        m_telnet.asked(settings);
        send(TelnetComPort::greeting() + TelnetComPort::setLine(settings));
        awaitAnswers();
    }
    return m_open;
}

void NetSerialDevice::awaitAnswers()
{
    // The server's answers tell what its port took; a server that says
    // nothing leaves what was asked as what is assumed.
    QTimer limit;
    limit.setSingleShot(true);
    bool timedOut = false;
    connect(&limit, &QTimer::timeout, this, [&timedOut] { timedOut = true; });
    limit.start(AnswerMs);
    waitUntil([&] { return timedOut || !m_open || m_telnet.unanswered() == 0; });
}

void NetSerialDevice::close()
{
    m_open = false;
    m_socket.abort();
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
    awaitAnswers();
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
}

QByteArray NetSerialDevice::readAll()
{
    QByteArray out;
    out.swap(m_rx);
    return out;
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
    emit lost(QStringLiteral("%1:%2: %3").arg(m_where.host).arg(m_where.port).arg(reason));
}
