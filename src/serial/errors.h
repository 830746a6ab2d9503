#pragma once
#include <QString>

// Why a port is not open: it would not open, or it went away while open.
// The texts the operator sees are made from it by portErrorText alone.
struct PortError
{
    enum Kind {
        NoDevice,   // the port number maps to no device
        OpenFailed, // the system or the server refused the opening
        Lost,       // the open port went away
    };
    Kind kind = OpenFailed;
    // The port as texts name it, the name quoted: ""COM2" (/dev/ttyS1)".
    QString port;
    // The system's or the server's words.
    QString reason;
    // An opening that got through and was gone before it could be used: a
    // server that accepts and closes at once.
    bool droppedAtOnce = false;

    bool operator==(const PortError &) const = default;
};

// "Device "COM2" (/dev/ttyS1) Open Error !!!\r<reason>", or for a loss
// "Связь с портом "COM2" (/dev/ttyS1) потеряна!\r<reason>".
QString portErrorText(const PortError &e);
