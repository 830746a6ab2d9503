#pragma once
// Types a text command into the controller one byte at a time in lock-step
// with its echo, ends it with CR and, if asked, waits for the prompt.
#include "session.h"
#include <QByteArray>
#include <QString>
#include <functional>

class StatusLine;
class CommandEdit;

class LineSender
{
public:
    LineSender(ControllerSession &session, StatusLine &status, CommandEdit &edt);

    // S is already in the controller's code page; the caller holds the busy
    // token. False when the controller fell silent or the port is gone; the
    // reason is in the status bar. Clears the command line on the way out,
    // unless the operator changed it during the wait.
    bool SendOneStr(const ControllerSession::Token &token, const QByteArray &S, bool SendCr,
                    bool WaitPrompt, bool CheckEcho);
    // Takes the token for one command; a refusal says so in the status bar.
    bool sendCommand(const QByteArray &S);
    void sendStop();
    void Delay(int ms);

private:
    bool failed(ControllerSession::Reply r);

    ControllerSession &m_session;
    StatusLine &m_status;
    CommandEdit &m_edt;
};
