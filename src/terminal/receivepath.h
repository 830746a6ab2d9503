#pragma once
// Turns the bytes the controller sends into screen lines and raises the
// flags by which the senders know that an echo, a prompt or nothing came.
#include <QByteArray>
#include <QList>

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

    // The longest line kept unfinished in RxText; a longer one is shown in
    // parts of this size.
    static constexpr qsizetype kLongestLine = 1024;

private:
    void addScreenLines(const QList<QByteArray> &oem);

    TerminalState &m_state;
    ControllerSession &m_session;
    Screen &m_screen;
    // The last bytes of the block before: the line loop takes a prompt's
    // line end away before its mark comes in a block of its own.
    QByteArray m_tail;
};
