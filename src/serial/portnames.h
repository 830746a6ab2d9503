#pragma once
// Serial port numbers and device paths. On Windows port n is the system's
// COMn, unless "Ports" maps it to a network serial server. Elsewhere the settings file's section "Ports" may map COM<n> to any
// device path; without a mapping COM1-COM32 are /dev/ttyS0-31, COM33-COM64
// /dev/ttyUSB0-31 and COM65-COM96 /dev/ttyACM0-31.
#include <QMap>
#include <QString>

class IniFile;

using PortMap = QMap<int, QString>; // port number -> device path

// Port numbers run from 1 to this, as Windows numbers its COM ports.
constexpr int kMaxPortNo = 255;

// The "Ports" section of a settings file: keys COM<n> (any letter case).
PortMap readPortMap(const IniFile &ini);

// "COM" followed by n in decimal.
QString portName(int n);
// The device path of port n ("COMn" on Windows); empty when n has none.
QString portDevicePath(int n, const PortMap &map);
// The port number of a device path under the same rule (mappings first,
// compared after resolving links); 0 when the path is outside the rule.
int portNumberOfDevice(const QString &devicePath, const PortMap &map);
