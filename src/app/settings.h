#pragma once
// The settings file: read once when the main window is created, written once
// when it closes.
#include <QString>

struct AppPaths;
struct OpenDialog;
struct TerminalSettings;
class SerialLink;
struct WindowPlace;

// Why a settings file that is there could not be read (the defaults are in
// force then); empty when it was read or is not there.
// The window's own section is read into *place when given.
QString readSettings(const AppPaths &paths, SerialLink &comm, TerminalSettings &settings, OpenDialog &openDialog,
                     WindowPlace *place = nullptr);
// False with the reason when the file cannot be written. A file that is
// there but cannot be read is never written: what it holds would be lost.
bool writeSettings(const AppPaths &paths, const SerialLink &comm, const TerminalSettings &settings,
                   QString *error, const WindowPlace *place = nullptr);
