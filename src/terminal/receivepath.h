#pragma once
// Turns the bytes the controller sends into screen lines and raises the
// flags by which the senders know that an echo, a prompt or nothing came.
#include "controls.h"
#include <QByteArray>

struct TerminalState;
class TnrComm;

class ReceivePath
{
public:
    ReceivePath(TerminalState &state, const Controls &ui);

    // The terminal's receive handler.
    void CommAfterReceive(TnrComm *sender, const char *buffer, quint32 received);
    // The protection timer rang: 500 ms without a byte while it ran.
    void timProtectTimer();
    // Makes this the serial component's receive handler (again).
    void attach(TnrComm &comm);
    // A click on a screen line copies it into the command line.
    void MtermClick();
    // Removes oldest lines until at most ScreenLines remain.
    void trimScreen();

    // The bytes end in CR LF ">" somewhere: the controller is ready again.
    static bool hasPrompt(const QByteArray &rx);

private:
    void addScreenLine(const QByteArray &oem);

    TerminalState &m_state;
    Controls m_ui;
};
