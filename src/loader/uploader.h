#pragma once
// The upload engine: types a program into the controller line by line in
// lock-step with its echo and prompt.
#include "terminal/controls.h"
#include <QByteArray>

struct TerminalState;
class TnrComm;
class LineSender;
class ReceivePath;

class Uploader
{
public:
    Uploader(TerminalState &state, TnrComm &comm, LineSender &sender, ReceivePath &receive,
             const Controls &ui);

    // Uploads state.LoadLines, filled by the caller.
    bool SendBuf();
    // The receive handler while an upload runs: collects, shows nothing.
    void CommReseiveLoad(TnrComm *com, const char *buffer, quint32 received);
    // True from the call of SendBuf to its return.
    bool running() const { return m_running; }

private:
    TerminalState &m_state;
    TnrComm &m_comm;
    LineSender &m_sender;
    ReceivePath &m_receive;
    Controls m_ui;
    bool m_running = false;
};
