#pragma once
// A serial line behind a network serial server (ser2net, a device server
// box): "tcp://host:port" carries the bytes as they are, the line being set
// up on the server; "rfc2217://host:port" speaks Telnet with the
// COM-PORT-OPTION, so the line settings, DTR, RTS and the break reach the
// server's port.
#include "serialdevice.h"
#include "telnetcomport.h"
#include <QTcpSocket>
#include <QTimer>

class NetSerialDevice : public SerialDevice
{
    Q_OBJECT
public:
    // How long a connection or the server's answers may take; the window
    // goes on meanwhile.
    static constexpr int ConnectMs = 3000;
    static constexpr int AnswerMs = 1000;

    explicit NetSerialDevice(QObject *parent = nullptr);

    bool open(const QString &location, const LineSettings &settings, QString *error) override;
    void close() override;
    bool isOpen() const override;
    void apply(const LineSettings &settings) override;
    LineSettings lineSettings() const override;
    bool setBreak(bool on) override;
    void write(const QByteArray &bytes) override;
    QByteArray readAll() override;
    void discardInput() override;

    // The last NOTIFY-MODEMSTATE of an RFC 2217 server, -1 before any.
    int modemState() const { return m_modemState; }

private:
    void onReadyRead();
    void onDisconnected();
    void send(const QByteArray &wire);
    void awaitAnswers();

    QTcpSocket m_socket;
    NetworkLocation m_where;
    TelnetComPort m_telnet;
    LineSettings m_asked;
    QByteArray m_rx;
    QByteArray m_held; // data the server asked us to hold back
    bool m_suspended = false;
    bool m_open = false;
    int m_modemState = -1;
};
