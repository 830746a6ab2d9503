#pragma once
// From the arguments and the settings file to what each controller gets:
// the ports resolved as the window resolves them, the line, and the
// command's text or program made ready for the controller. Whatever cannot
// go (a port named wrongly, a file that is no program, a character 866
// lacks) stops the run here, before any port is opened.
#include "arguments.h"
#include "portjob.h"
#include "serial/portsettings.h"

struct RunSetup
{
    QList<PortTarget> targets;
    PortWork work;
    // Why the run cannot start; the exit code is then cliexit::Usage.
    QString error;
};

RunSetup prepareRun(const CliArguments &arguments, const PortSettings &settings);

// PORT as the window takes it: COMn through the settings' map, a device
// path, or a network serial server. False, with the reason, for a COM name
// out of range.
bool resolvePort(const QString &port, const PortSettings &settings, PortTarget *target, QString *error);
