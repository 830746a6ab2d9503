#pragma once
// The settings file: read once when the main window is created, written once
// when it closes.
#include <QString>

struct AppPaths;
struct OpenDialog;
struct TerminalSettings;
class TnrComm;

void readSettings(const AppPaths &paths, TnrComm &comm, TerminalSettings &settings, OpenDialog &OP);
// False with the reason when the file cannot be written.
bool writeSettings(const AppPaths &paths, const TnrComm &comm, const TerminalSettings &settings,
                   QString *error);
