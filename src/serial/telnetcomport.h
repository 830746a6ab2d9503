#pragma once
// The Telnet side of a network serial port: the byte stream with IAC
// escaping both ways, the option talk, and the COM-PORT-OPTION commands of
// RFC 2217 that carry the line settings, the modem lines and the break. No
// socket here: it turns bytes into bytes, so it is tested on its own.
#include "linesettings.h"
#include <QByteArray>
#include <QList>
#include <bitset>

class TelnetComPort
{
public:
    // What the server said since the last feed, besides the data bytes.
    struct Notices
    {
        bool lineChanged = false; // a set-command's answer changed what is in force
        bool suspend = false;     // FLOWCONTROL-SUSPEND: hold our data
        bool resume = false;      // FLOWCONTROL-RESUME
        bool serverRefusedComPort = false; // DONT COM-PORT-OPTION
        QList<quint8> lineStates;  // NOTIFY-LINESTATE values
        QList<quint8> modemStates; // NOTIFY-MODEMSTATE values
    };

    // The opening: the options we offer and ask for, the notices we want.
    static QByteArray greeting();
    // The set-commands for the whole line, DTR and RTS included.
    static QByteArray setLine(const LineSettings &s);
    static QByteArray setBreak(bool on);
    // Data as it goes on the wire: every 0xFF doubled.
    static QByteArray escape(const QByteArray &data);

    // Takes bytes from the wire; appends the data bytes to `data`, returns
    // what else came, and puts answers to option requests in replies().
    Notices feed(const QByteArray &bytes, QByteArray &data);
    QByteArray takeReplies();

    // What the server has confirmed, over what was asked of it.
    void asked(const LineSettings &s);
    const LineSettings &inForce() const { return m_inForce; }
    // Set-commands not yet answered; the answer may differ from the request.
    int unanswered() const { return m_unanswered; }

    // The COM-PORT values are a few bytes: a subnegotiation longer than
    // this is no answer of a serial server, and is dropped unread while the
    // data after its end is read as ever.
    static constexpr qsizetype MaxSubnegotiation = 1024;
    // What is kept of the subnegotiation under way; never above the cap.
    qsizetype subnegotiationKept() const { return m_sub.size(); }

private:
    enum class State { Data, Iac, Option, Sub, SubIac };
    void command(quint8 verb, quint8 option);
    void subnegotiation(Notices &n);
    void keepSubBytes(const char *bytes, qsizetype count);

    State m_state = State::Data;
    quint8 m_verb = 0;
    QByteArray m_sub;
    // Past the cap: the rest of this subnegotiation is skipped.
    bool m_subTooLong = false;
    // Each option refused once for each of WILL and DO: a server that asks
    // again and again gets no growing pile of answers.
    std::bitset<256> m_refusedDo;
    std::bitset<256> m_refusedWill;
    QByteArray m_replies;
    LineSettings m_inForce;
    int m_unanswered = 0;
};

// Where a port name maps to a network server: "tcp://host:port" (raw bytes)
// or "rfc2217://host:port" (Telnet with COM-PORT-OPTION).
struct NetworkLocation
{
    enum Kind { None, Raw, Rfc2217 };
    Kind kind = None;
    QString host;
    quint16 port = 0;

    // kind None when `location` is no network address; port 0, with `error`
    // saying why, for one that starts like a network address but is not.
    static NetworkLocation parse(const QString &location, QString *error = nullptr);
};
