#include "portsettings.h"
#include "system/inifile.h"
#include <limits>
#include <utility>

namespace {
const QByteArray kComm = "Comm";

StopBits stopBitsFromText(const QByteArray &t)
{
    if (t == "1.5")
        return StopBits::OnePointFive;
    if (t == "2")
        return StopBits::Two;
    return StopBits::One;
}

QByteArray stopBitsText(StopBits s)
{
    switch (s) {
    case StopBits::OnePointFive: return "1.5";
    case StopBits::Two: return "2";
    case StopBits::One: break;
    }
    return "1";
}

// A value the port cannot take gives the default, as an absent key does. The
// line stays in the file until the settings are written back at exit, which
// writes the value in force.
qint32 readInRange(const IniFile &ini, const QByteArray &key, qint32 lo, qint32 hi, qint32 def)
{
    const qint32 v = ini.readInteger(kComm, key, def);
    return v >= lo && v <= hi ? v : def;
}

// Parity and flow control are stored by name; a name this copy does not
// know gives the default, as an absent key does.
constexpr std::pair<Parity, const char *> kParityNames[] = {
    {Parity::None, "None"}, {Parity::Odd, "Odd"}, {Parity::Even, "Even"},
    {Parity::Mark, "Mark"}, {Parity::Space, "Space"}};
constexpr std::pair<StreamProtocol, const char *> kFlowNames[] = {
    {StreamProtocol::None, "None"}, {StreamProtocol::Hardware, "Hardware"},
    {StreamProtocol::Software, "Software"}};

template<class E, std::size_t N>
E valueOfName(const std::pair<E, const char *> (&names)[N], const QByteArray &text, E def)
{
    for (const auto &[value, name] : names) {
        if (text.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return def;
}

template<class E, std::size_t N>
QByteArray nameOfValue(const std::pair<E, const char *> (&names)[N], E v)
{
    for (const auto &[value, name] : names) {
        if (value == v)
            return name;
    }
    return names[0].second;
}
} // namespace

PortSettings readPortSettings(const IniFile &ini)
{
    PortSettings s;
    s.portNumber = quint16(readInRange(ini, "Nom", 1, kMaxPortNo, 2));
    LineSettings &line = s.line;
    line.baudRate = readInRange(ini, "BaudRate", 1, std::numeric_limits<qint32>::max(), 19200);
    line.stopBits = stopBitsFromText(ini.readString(kComm, "StopBits", "1"));
    line.byteSize = quint8(readInRange(ini, "ByteSize", 4, 8, 8));
    const LineSettings design;
    line.parity = valueOfName(kParityNames, ini.readString(kComm, "Parity", {}), design.parity);
    line.flow = valueOfName(kFlowNames, ini.readString(kComm, "StreamProtocol", {}), design.flow);
    line.dtr = ini.readInteger(kComm, "DTR", design.dtr) != 0;
    line.rts = ini.readInteger(kComm, "RTS", design.rts) != 0;
    s.portMap = readPortMap(ini);
    return s;
}

void writePortSettings(IniFile &ini, quint16 portNumber, const LineSettings &line)
{
    ini.writeInteger(kComm, "Nom", portNumber);
    ini.writeInteger(kComm, "BaudRate", line.baudRate);
    ini.writeString(kComm, "StopBits", stopBitsText(line.stopBits));
    ini.writeInteger(kComm, "ByteSize", line.byteSize);
    // Keys an older copy does not know, and leaves alone when it writes.
    ini.writeString(kComm, "Parity", nameOfValue(kParityNames, line.parity));
    ini.writeString(kComm, "StreamProtocol", nameOfValue(kFlowNames, line.flow));
    ini.writeInteger(kComm, "DTR", line.dtr ? 1 : 0);
    ini.writeInteger(kComm, "RTS", line.rts ? 1 : 0);
}
