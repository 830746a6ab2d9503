#pragma once
// What the main window is built on: where its files lie, its settings,
// the serial component and the dialog seam. The program makes one from the
// real port and dialogs; a test makes one from a fake controller, scripted
// dialogs and a temporary folder.
#include "serial/comm.h"
#include "system/apppaths.h"
#include "system/dialogs.h"
#include "port/presentports.h"
#include "terminal/terminalsettings.h"
#include <QString>
#include <memory>

class SerialDevice;

struct AppContext
{
    AppContext(AppPaths p, std::unique_ptr<SerialDevice> device, Dialogs &d);

    AppPaths paths;
    TerminalSettings settings;
    SerialLink port;
    Dialogs &dialogs;
    OpenDialog openDialog;
    // The serial ports present, asked once when the port dialog is created.
    PresentPortsSource presentPorts = systemSerialPorts;
};
