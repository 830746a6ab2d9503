#pragma once
// The port number, line parameters and program folder commands, and the
// reporting of port failures.
#include "terminal/controls.h"
#include <QString>

struct TerminalState;
struct OpenDialog;
class TnrComm;
class Dialogs;

class PortCommands
{
public:
    PortCommands(TerminalState &state, TnrComm &comm, Dialogs &dialogs, OpenDialog &OP,
                 const Controls &ui);

    void pmCommNomClick();
    void pmCommParamClick();
    void pmSetDirClick();
    // The serial component's fatal-error event.
    void CommFatalError(TnrComm *sender, quint32 errorCode, quint32 detail, const QString &errorMsg,
                        bool &raiseException);

private:
    TerminalState &m_state;
    TnrComm &m_comm;
    Dialogs &m_dialogs;
    OpenDialog &m_OP;
    Controls m_ui;
};
