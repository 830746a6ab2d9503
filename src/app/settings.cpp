#include "settings.h"
#include "appcontext.h"
#include "windowplace.h"
#include "system/inifile.h"
#include "serial/portnames.h"
#include "serial/portsettings.h"
#include "serial/comm.h"
#include "terminal/scrollback.h"
#include <QFile>
#include <QFileInfo>

namespace {
const QByteArray kDirectory = "Directory";
const QByteArray kMonitoring = "Monitoring";
const QByteArray kScreen = "Screen";
} // namespace

QString readSettings(const AppPaths &paths, SerialLink &comm, TerminalSettings &settings, OpenDialog &openDialog,
                     WindowPlace *place)
{
    const IniFile ini(paths.ini);
    const PortSettings port = readPortSettings(ini);
    comm.setPortNumber(port.portNumber);
    comm.setLineSettings(port.line);
    comm.setPortMap(port.portMap);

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
    writePortSettings(ini, comm.portNumber(), comm.lineSettings());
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
