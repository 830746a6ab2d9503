#include "settings.h"
#include "appcontext.h"
#include "windowplace.h"
#include "system/inifile.h"
#include "serial/portnames.h"
#include "terminal/scrollback.h"
#include <QFile>
#include <QFileInfo>
#include <limits>
#include <utility>

namespace {
const QByteArray kComm = "Comm";
const QByteArray kDirectory = "Directory";
const QByteArray kMonitoring = "Monitoring";
const QByteArray kScreen = "Screen";

StopBits stopBitsFromText(const QByteArray &t)
{
    if (t == "1.5")
        return StopBits::OnePointFive;
    if (t == "2")
        return StopBits::Two;
    return StopBits::One;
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

QByteArray stopBitsText(StopBits s)
{
    switch (s) {
    case StopBits::OnePointFive: return "1.5";
    case StopBits::Two: return "2";
    case StopBits::One: break;
    }
    return "1";
}
} // namespace

QString readSettings(const AppPaths &paths, SerialLink &comm, TerminalSettings &settings, OpenDialog &openDialog,
                     WindowPlace *place)
{
    const IniFile ini(paths.ini);
    comm.setPortNumber(quint16(readInRange(ini, "Nom", 1, kMaxPortNo, 2)));
    LineSettings line = comm.lineSettings();
    line.baudRate = readInRange(ini, "BaudRate", 1, std::numeric_limits<qint32>::max(), 19200);
    line.stopBits = stopBitsFromText(ini.readString(kComm, "StopBits", "1"));
    line.byteSize = quint8(readInRange(ini, "ByteSize", 4, 8, 8));
    const LineSettings design;
    line.parity = valueOfName(kParityNames, ini.readString(kComm, "Parity", {}), design.parity);
    line.flow = valueOfName(kFlowNames, ini.readString(kComm, "StreamProtocol", {}), design.flow);
    line.dtr = ini.readInteger(kComm, "DTR", design.dtr) != 0;
    line.rts = ini.readInteger(kComm, "RTS", design.rts) != 0;
    comm.setLineSettings(line);
    comm.setPortMap(readPortMap(ini));

    QString basFolder = paths.bas.isEmpty() ? QFileInfo(paths.program).absolutePath() : paths.bas;
    if (!basFolder.endsWith(QLatin1Char('/')))
        basFolder += QLatin1Char('/');
    settings.programFolder = QFile::decodeName(
        ini.readString(kDirectory, "DirBas", QFile::encodeName(basFolder)));
    // Held in 16 bits: a value beyond them gives the default, as an absent
    // key does, rather than whatever its low bits happen to be.
    const qint32 period = ini.readInteger(kMonitoring, "Period", 1000);
    settings.monitoringPeriod = quint16(period >= 0 && period <= 0xFFFF ? period : 1000);
    // A scroll-back out of range gives the default, as an absent key does.
    const qint32 lines = ini.readInteger(kScreen, "Lines", settings.screenLines);
    if (lines >= 1 && lines <= 1'000'000)
        settings.screenLines = lines;
    const qint32 bytes = ini.readInteger(kScreen, "Bytes", settings.screenBytes);
    if (bytes >= ScrollBack::LeastBytes && bytes <= ScrollBack::MostBytes)
        settings.screenBytes = bytes;
    settings.screenTimes = ini.readInteger(kScreen, "Times", 0) != 0;
    settings.screenHex = ini.readInteger(kScreen, "Hex", 0) != 0;
    openDialog.InitialDir = settings.programFolder;
    if (place)
        place->read(ini);
    return ini.readError();
}

bool writeSettings(const AppPaths &paths, const SerialLink &comm, const TerminalSettings &settings,
                   QString *error, const WindowPlace *place)
{
    // The user's configuration folder appears with the first file in it.
    if (!paths.makeFolder(error))
        return false;
    // Read afresh: whatever else the file holds now (the port mappings
    // among it) is kept as it stands.
    IniFile ini(paths.ini);
    if (!ini.readError().isEmpty()) {
        if (error)
            *error = QStringLiteral("его не удалось прочитать (%1), и он оставлен как был").arg(ini.readError());
        return false;
    }
    const LineSettings &line = comm.lineSettings();
    ini.writeInteger(kComm, "Nom", comm.portNumber());
    ini.writeInteger(kComm, "BaudRate", line.baudRate);
    ini.writeString(kComm, "StopBits", stopBitsText(line.stopBits));
    ini.writeInteger(kComm, "ByteSize", line.byteSize);
    // Keys an older copy does not know, and leaves alone when it writes.
    ini.writeString(kComm, "Parity", nameOfValue(kParityNames, line.parity));
    ini.writeString(kComm, "StreamProtocol", nameOfValue(kFlowNames, line.flow));
    ini.writeInteger(kComm, "DTR", line.dtr ? 1 : 0);
    ini.writeInteger(kComm, "RTS", line.rts ? 1 : 0);
    // The one case the program writes port mappings: devices the operator
    // picked outside the naming rule, and USB adapters by their by-id link.
    const PortMap added = comm.addedPortMappings();
    for (auto it = added.cbegin(); it != added.cend(); ++it)
        ini.writeString("Ports", portName(it.key()).toLatin1(), QFile::encodeName(it.value()));
    ini.writeString(kDirectory, "DirBas", QFile::encodeName(settings.programFolder));
    ini.writeInteger(kMonitoring, "Period", settings.monitoringPeriod);
    if (place)
        place->write(ini);
    // The scroll-back's size is the operator's to set in the file; the
    // two views are remembered from the menu.
    ini.writeInteger(kScreen, "Times", settings.screenTimes ? 1 : 0);
    ini.writeInteger(kScreen, "Hex", settings.screenHex ? 1 : 0);
    return ini.save(error);
}
