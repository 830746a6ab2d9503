#pragma once
// Turns the bytes the controller sends into screen lines and raises the
// flags by which the senders know that an echo, a prompt or nothing came.
#include <QByteArray>

struct TerminalState;
class ControllerSession;
class Screen;

class ReceivePath
{
public:
    // Becomes the session's terminal receive handler.
    ReceivePath(TerminalState &state, ControllerSession &session, Screen &screen);

    // The terminal's receive handler.
    void CommAfterReceive(const char *buffer, quint32 received);
    // The protection timer rang: shows an unfinished last line.
    void timProtectTimer();
    // Removes oldest lines until at most ScreenLines remain.
    void trimScreen();

    // The bytes end in CR LF ">" somewhere: the controller is ready again.
    static bool hasPrompt(const QByteArray &rx);

private:
    void addScreenLine(const QByteArray &oem);

    TerminalState &m_state;
    ControllerSession &m_session;
    Screen &m_screen;
    // The last bytes of the block before: the line loop takes a prompt's
    // line end away before its mark comes in a block of its own.
    QByteArray m_tail;
};
