#pragma once
// What the main window is built on: where its files lie, its working state,
// the serial component and the dialog seam. The program makes one from the
// real port and dialogs; a test makes one from a fake controller, scripted
// dialogs and a temporary folder.
#include "platform/comm.h"
#include "platform/dialogs.h"
#include "port/presentports.h"
#include "terminal/terminalstate.h"
#include <QString>
#include <memory>

class SerialDevice;

struct AppPaths
{
    QString program; // the program file; the others lie next to it
    QString ini;     // settings
    QString kbm;     // quick calls
    QString hlp;     // help page

    // The files next to the program file, named after it.
    static AppPaths besideProgram(const QString &programFile);
};

struct AppContext
{
    AppContext(AppPaths p, std::unique_ptr<SerialDevice> device, Dialogs &d);

    AppPaths paths;
    TerminalState state;
    TnrComm Comm;
    Dialogs &dialogs;
    OpenDialog OP;
    // The serial ports present, asked once when the port dialog is created.
    PresentPortsSource presentPorts = systemSerialPorts;
};
