#pragma once
// The settings file: read once when the main window is created, written once
// when it closes.
#include <QString>

struct AppPaths;
struct OpenDialog;
struct TerminalState;
class TnrComm;

void readSettings(const AppPaths &paths, TnrComm &comm, TerminalState &state, OpenDialog &OP);
// False with the reason when the file cannot be written.
bool writeSettings(const AppPaths &paths, const TnrComm &comm, const TerminalState &state,
                   QString *error);
