#pragma once
// A serial line behind a network serial server (ser2net, a device server
// box): "tcp://host:port" carries the bytes as they are, the line being set
// up on the server; "rfc2217://host:port" speaks Telnet with the
// COM-PORT-OPTION, so the line settings, DTR, RTS and the break reach the
// server's port.
#include "portlock.h"
#include "serialdevice.h"
#include "telnetcomport.h"
#include <QTcpSocket>
#include <QTimer>

class NetSerialDevice : public SerialDevice
{
    Q_OBJECT
public:
    // How long a connection may take before the opening fails; the window
    // goes on meanwhile.
    static constexpr int ConnectMs = 3000;
    // What one read takes from the socket: a server that floods is read a
    // slice at a time, and the window answers between the slices.
    static constexpr qint64 ReadSliceBytes = 64 * 1024;
    // Bytes we could not send yet; past this the server is taken to read
    // nothing, and the link is lost.
    static constexpr qint64 MaxUnsentBytes = 64 * 1024;

    explicit NetSerialDevice(QObject *parent = nullptr);

    DeviceOpening open(const QString &location, const LineSettings &settings) override;
    void close() override;
    bool isOpen() const override;
    bool isOpening() const override { return m_connecting.isActive(); }
    void apply(const LineSettings &settings) override;
    LineSettings lineSettings() const override;
    bool setBreak(bool on) override;
    void write(const QByteArray &bytes) override;
    QByteArray readAll() override;
    void discardInput() override;
    qint64 heldBytes() const override;

    // The last NOTIFY-MODEMSTATE of an RFC 2217 server, -1 before any.
    int modemState() const { return m_modemState; }
    // Not yet out: in the socket and held back at the server's request.
    qint64 unsentBytes() const { return m_socket.bytesToWrite() + m_held.size(); }

private:
    void onReadyRead();
    void onConnected();
    void onDisconnected();
    void connectFailed(const QString &reason);
    void send(const QByteArray &wire);
    void loseIfUnread();
    // The link given up from inside a call: told once that call returned.
    void loseLater(const QString &reason);

    QTcpSocket m_socket;
    // Runs while a connection is under way; its end is the opening's limit.
    QTimer m_connecting;
    NetworkLocation m_where;
    TelnetComPort m_telnet;
    LineSettings m_asked;
    QByteArray m_rx;
    QByteArray m_held; // data the server asked us to hold back
    bool m_suspended = false;
    bool m_open = false;
    // Inside open(): what settles there is its result, not a signal.
    bool m_inOpen = false;
    QString m_failure;
    int m_modemState = -1;
    // Held from the opening until the line is closed or lost.
    NetworkPortLock m_lock;
    // Each opening's number: a loss told later belongs to the one it names.
    quint64 m_opening = 0;
};
