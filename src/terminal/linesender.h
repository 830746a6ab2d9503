#pragma once
// Types a text command into the controller one byte at a time in lock-step
// with its echo, ends it with CR and, if asked, waits for the prompt.
#include "controls.h"
#include <QByteArray>
#include <QString>

struct TerminalState;
class TnrComm;

class LineSender
{
public:
    static constexpr char StopByte = 0x03;

    LineSender(TerminalState &state, TnrComm &comm, const Controls &ui);

    // S is already in the controller's code page. False when the controller
    // fell silent; the reason is in the status bar. Clears the command line
    // on every way out.
    bool SendOneStr(const QByteArray &S, bool SendCr, bool WaitPrompt, bool CheckEcho);
    void sendStop();
    void Delay(int ms);

    // True while a send or an upload waits for the controller.
    bool busy() const;
    // For a text command: when busy, says so in the status bar and returns false.
    bool mayStartCommand();

    // Enables the protection timer for a fresh period; every wait starts so.
    void armTimer();
    void disarmTimer();

private:
    void status(const QString &text);

    TerminalState &m_state;
    TnrComm &m_comm;
    Controls m_ui;
};

// Latin A-Z equal to a-z, every other byte compared exactly.
bool sameIgnoringLatinCase(const QByteArray &a, const QByteArray &b);

inline const QString kBusyText = QStringLiteral("Идёт обмен с контроллером: команда не отправлена");
