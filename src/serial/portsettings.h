#pragma once
// The port and its line as the settings file keeps them: "Comm" holds the
// port number and the line, "Ports" maps port numbers to devices. The window
// reads and writes them; ostrelk-cli reads the same file and never writes it.
#include "linesettings.h"
#include "portnames.h"

class IniFile;

struct PortSettings
{
    quint16 portNumber = 2;
    LineSettings line;
    PortMap portMap;
};

// Values the port cannot take give the defaults, as absent keys do.
PortSettings readPortSettings(const IniFile &ini);
// The "Comm" section; the "Ports" section is the caller's to write.
void writePortSettings(IniFile &ini, quint16 portNumber, const LineSettings &line);
