/*
 * Builds the Telnet bytes that carry line settings to a serial server and takes apart what the
 * server sends back. The static builders keep no state; feed() runs a state machine whose position
 * outlives the call, so a sequence may be split across reads at any byte. It passes data through,
 * hands option requests to command(), which queues refusals for takeReplies(), and hands finished
 * subnegotiations to subnegotiation(), which updates the line in force and the notices. asked()
 * sets the assumed line and the count of awaited answers, so it belongs with the sending of
 * setLine(), before the answers are fed in.
 */
#include "telnetcomport.h"
#include <QUrl>
#include <cstring>

namespace {
constexpr quint8 IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr quint8 BINARY = 0, SGA = 3, COM_PORT = 44;
// Client-to-server commands; the server answers each with 100 added.
constexpr quint8 SET_BAUDRATE = 1, SET_DATASIZE = 2, SET_PARITY = 3, SET_STOPSIZE = 4,
                 SET_CONTROL = 5, NOTIFY_LINESTATE = 6, NOTIFY_MODEMSTATE = 7,
                 FLOWCONTROL_SUSPEND = 8, FLOWCONTROL_RESUME = 9, SET_LINESTATE_MASK = 10,
                 SET_MODEMSTATE_MASK = 11;
constexpr quint8 kFromServer = 100;
// SET-CONTROL values.
constexpr quint8 FLOW_NONE = 1, FLOW_XONXOFF = 2, FLOW_HARDWARE = 3, BREAK_ON = 5, BREAK_OFF = 6,
                 DTR_ON = 8, DTR_OFF = 9, RTS_ON = 11, RTS_OFF = 12;

QByteArray sub(quint8 command, const QByteArray &value)
{
    QByteArray out;
    out.append(char(IAC)).append(char(SB)).append(char(COM_PORT)).append(char(command));
    // A value byte of 255 is doubled, or the receiver would take it for the start of IAC SE. The
    // rate 65280 is 00 00 FF 00 and goes out as 00 00 FF FF 00.
    for (char c : value) {
        out.append(c);
        if (quint8(c) == IAC)
            out.append(c);
    }
    out.append(char(IAC)).append(char(SE));
    return out;
}

QByteArray sub(quint8 command, quint8 value)
{
    return sub(command, QByteArray(1, char(value)));
}

QByteArray verb(quint8 v, quint8 option)
{
    QByteArray out;
    out.append(char(IAC)).append(char(v)).append(char(option));
    return out;
}

// The codes start at 1 for no parity. subnegotiation() turns them back with Parity(v - 1), which
// holds only while the enum runs None, Odd, Even, Mark, Space from 0.
quint8 parityCode(Parity p)
{
    switch (p) {
    case Parity::Odd: return 2;
    case Parity::Even: return 3;
    case Parity::Mark: return 4;
    case Parity::Space: return 5;
    case Parity::None: break;
    }
    return 1;
}

quint8 stopCode(StopBits s)
{
    switch (s) {
    case StopBits::Two: return 2;
    case StopBits::OnePointFive: return 3;
    case StopBits::One: break;
    }
    return 1;
}

quint8 flowCode(StreamProtocol f)
{
    switch (f) {
    case StreamProtocol::Hardware: return FLOW_HARDWARE;
    case StreamProtocol::Software: return FLOW_XONXOFF;
    case StreamProtocol::None: break;
    }
    return FLOW_NONE;
}
} // namespace

QByteArray TelnetComPort::greeting()
{
    // Binary both ways, so CR and 0x00 pass untouched; no go-aheads; the
    // notices of line errors and of every modem line.
    return verb(WILL, COM_PORT) + verb(WILL, BINARY) + verb(DO, BINARY) + verb(WILL, SGA) + verb(DO, SGA)
           + sub(SET_LINESTATE_MASK, quint8(0x1E)) + sub(SET_MODEMSTATE_MASK, quint8(0xFF));
}

QByteArray TelnetComPort::setLine(const LineSettings &s)
{
    const quint32 rate = quint32(s.baudRate);
    QByteArray rateBytes;
    // Highest byte first: 115200 is 0x0001C200 and becomes 00 01 C2 00.
    for (int shift : {24, 16, 8, 0})
        rateBytes.append(char((rate >> shift) & 0xFF));
    // The first five commands are the ones asked() counts as unanswered; a change to that set must
    // change its number too.
    QByteArray out = sub(SET_BAUDRATE, rateBytes) + sub(SET_DATASIZE, s.byteSize)
                     + sub(SET_PARITY, parityCode(s.parity)) + sub(SET_STOPSIZE, stopCode(s.stopBits))
                     + sub(SET_CONTROL, flowCode(s.flow)) + sub(SET_CONTROL, s.dtr ? DTR_ON : DTR_OFF);
    // Under hardware flow control the server's driver moves RTS.
    if (s.flow != StreamProtocol::Hardware)
        out += sub(SET_CONTROL, s.rts ? RTS_ON : RTS_OFF);
    return out;
}

QByteArray TelnetComPort::setBreak(bool on)
{
    // An answer to this carries 5 or 6, which is no flow value, so it does not lower the count of
    // unanswered commands.
    return sub(SET_CONTROL, on ? BREAK_ON : BREAK_OFF);
}

QByteArray TelnetComPort::escape(const QByteArray &data)
{
    // Without a 255 the array is returned as it is, sharing its bytes instead of copying them.
    if (!data.contains(char(IAC)))
        return data;
    QByteArray out;
    out.reserve(data.size() + 8);
    for (char c : data) {
        out.append(c);
        if (quint8(c) == IAC)
            out.append(c);
    }
    return out;
}

void TelnetComPort::asked(const LineSettings &s)
{
    // Until the server answers, what was asked is what we assume; the
    // modem lines are never read back.
    m_inForce = s;
    // Rate, data size, parity, stop size and flow; a server need not answer
    // for the modem lines (ser2net does not), so they are not waited for.
    m_unanswered = 5;
}

QByteArray TelnetComPort::takeReplies()
{
    QByteArray out;
    // The swap empties the queue, so a reply is handed out once and cannot be sent twice.
    out.swap(m_replies);
    return out;
}

// A sequence cut by the end of `bytes` is resumed by the next call: a 255 ending one read and a
// 255 starting the next add a single 255 to `data`.
TelnetComPort::Notices TelnetComPort::feed(const QByteArray &bytes, QByteArray &data)
{
    Notices n;
    const char *const begin = bytes.constData();
    const char *const end = begin + bytes.size();
    const char *p = begin;
    // Runs without IAC, data or a subnegotiation's body, are taken whole:
    // a flood of megabytes costs a scan, not a step per byte.
    auto nextIac = [&] {
        const void *at = std::memchr(p, IAC, size_t(end - p));
        return at ? static_cast<const char *>(at) : end;
    };
    while (p < end) {
        if (m_state == State::Data) {
            const char *iac = nextIac();
            data.append(p, iac - p);
            p = iac;
            // With no IAC found, p has reached the end and the state stays Data for the next call.
            if (p < end) {
                m_state = State::Iac;
                ++p;
            }
            continue;
        }
        if (m_state == State::Sub) {
            const char *iac = nextIac();
            keepSubBytes(p, iac - p);
            p = iac;
            if (p < end) {
                m_state = State::SubIac;
                ++p;
            }
            continue;
        }
        const char ch = *p++;
        const quint8 c = quint8(ch);
        switch (m_state) {
        case State::Iac:
            if (c == IAC) {
                // A doubled 255 stands for one data byte, the reverse of escape().
                data.append(ch);
                m_state = State::Data;
            } else if (c >= WILL && c <= DONT) {
                // The verb is kept in a member because its option byte may come only with the next
                // call.
                m_verb = c;
                m_state = State::Option;
            } else if (c == SB) {
                m_sub.clear();
                m_subTooLong = false;
                m_state = State::Sub;
            } else {
                m_state = State::Data; // NOP, GA and the like: nothing to do
            }
            break;
        case State::Option:
            if (m_verb == DONT && c == COM_PORT)
                n.serverRefusedComPort = true;
            // command() passes over COM_PORT, so the notice set above is the only trace of that
            // refusal.
            command(m_verb, c);
            m_state = State::Data;
            break;
        case State::SubIac:
            if (c == IAC) {
                // A doubled 255 inside the body is one value byte, and the body goes on.
                keepSubBytes(&ch, 1);
                m_state = State::Sub;
            } else {
                // Only SE completes a body that was kept whole; after any other byte here the body
                // is dropped and data resumes.
                if (c == SE && !m_subTooLong)
                    subnegotiation(n);
                m_sub.clear();
                m_subTooLong = false;
                m_state = State::Data;
            }
            break;
        case State::Data:
        case State::Sub:
            break;
        }
    }
    // A subnegotiation that ended leaves no buffer behind.
    if (m_state == State::Data && m_sub.capacity() > MaxSubnegotiation)
        m_sub.squeeze();
    return n;
}

void TelnetComPort::keepSubBytes(const char *bytes, qsizetype count)
{
    if (m_subTooLong || count == 0)
        return;
    // Tested before appending, so the buffer never passes the cap: 1000 bytes kept and 24 more
    // fit, while 25 more drop the whole body. The flag then holds off further bytes until the body
    // ends.
    if (m_sub.size() + count > MaxSubnegotiation) {
        m_subTooLong = true;
        m_sub = QByteArray();
        return;
    }
    m_sub.append(bytes, count);
}

void TelnetComPort::command(quint8 v, quint8 option)
{
    // The options we offered or asked for are answered already; any other
    // is declined, once, so no loop of answers can start and a server that
    // repeats its request gets no pile of them. ECHO among them: the
    // controller echoes, a server must not as well.
    const bool ours = option == BINARY || option == SGA || option == COM_PORT;
    if (ours)
        return;
    // WONT and DONT match neither branch and get no answer.
    if (v == DO && !m_refusedDo.test(option)) {
        m_refusedDo.set(option);
        m_replies += verb(WONT, option);
    } else if (v == WILL && !m_refusedWill.test(option)) {
        m_refusedWill.set(option);
        m_replies += verb(DONT, option);
    }
}

// The body is option, command, value, with doubled bytes already undone. For 44, 101, 00 01 C2 00
// the command less 100 is SET_BAUDRATE, and the rate in force becomes 115200.
void TelnetComPort::subnegotiation(Notices &n)
{
    if (m_sub.size() < 2 || quint8(m_sub[0]) != COM_PORT)
        return;
    const quint8 cmd = quint8(m_sub[1]);
    const QByteArray value = m_sub.mid(2);
    // Numbers below 100 are the client's own commands, not answers; an empty value has no first
    // byte to read below.
    if (cmd < kFromServer || value.isEmpty())
        return;
    const quint8 v = quint8(value[0]);
    auto answered = [&] {
        // Stops at zero, since a server may report a change nobody asked for; such a report still
        // marks the line as changed.
        if (m_unanswered > 0)
            --m_unanswered;
        n.lineChanged = true;
    };
    // SET-CONTROL answers also report break, DTR and RTS; only the values 1 to 3 settle the flow
    // command that asked() counted.
    const bool flowAnswer = v == FLOW_NONE || v == FLOW_XONXOFF || v == FLOW_HARDWARE;
    switch (cmd - kFromServer) {
    case SET_BAUDRATE:
        if (value.size() >= 4) {
            const quint32 rate = quint32(quint8(value[0])) << 24 | quint32(quint8(value[1])) << 16
                                 | quint32(quint8(value[2])) << 8 | quint32(quint8(value[3]));
            // A rate of zero leaves the assumed one in force, yet counts as an answer.
            if (rate > 0)
                m_inForce.baudRate = qint32(rate);
            answered();
        }
        break;
    case SET_DATASIZE:
        // A size outside 5 to 8 is not taken over, but the command is still answered.
        if (v >= 5 && v <= 8)
            m_inForce.byteSize = v;
        answered();
        break;
    case SET_PARITY:
        if (v >= 1 && v <= 5)
            m_inForce.parity = Parity(v - 1);
        answered();
        break;
    case SET_STOPSIZE:
        if (v == 1)
            m_inForce.stopBits = StopBits::One;
        else if (v == 2)
            m_inForce.stopBits = StopBits::Two;
        else if (v == 3)
            m_inForce.stopBits = StopBits::OnePointFive;
        answered();
        break;
    case SET_CONTROL:
        switch (v) {
        case FLOW_NONE: m_inForce.flow = StreamProtocol::None; break;
        case FLOW_XONXOFF: m_inForce.flow = StreamProtocol::Software; break;
        case FLOW_HARDWARE: m_inForce.flow = StreamProtocol::Hardware; break;
        default: break;
        }
        if (flowAnswer)
            answered();
        break;
    case NOTIFY_LINESTATE: n.lineStates << v; break;
    case NOTIFY_MODEMSTATE: n.modemStates << v; break;
    case FLOWCONTROL_SUSPEND: n.suspend = true; break;
    case FLOWCONTROL_RESUME: n.resume = true; break;
    default: break;
    }
}

// `error` may be null and is written only for a wrong network address; a plain port name returns
// with kind None and leaves it untouched.
NetworkLocation NetworkLocation::parse(const QString &location, QString *error)
{
    NetworkLocation out;
    Kind kind = None;
    if (location.startsWith(QStringLiteral("tcp://"), Qt::CaseInsensitive))
        kind = Raw;
    else if (location.startsWith(QStringLiteral("rfc2217://"), Qt::CaseInsensitive))
        kind = Rfc2217;
    else
        return out;
    const QUrl url(location, QUrl::StrictMode);
    // Without a port in the address this gives -1, which the range test below turns down along
    // with 0.
    const int port = url.port(-1);
    if (!url.isValid() || url.host().isEmpty() || port <= 0 || port > 65535) {
        if (error)
            *error = QStringLiteral("%1: expected host:port").arg(location);
        out.kind = kind; // a network address still, if a wrong one: port 0
        return out;
    }
    out.kind = kind;
    out.host = url.host();
    out.port = quint16(port);
    return out;
}
