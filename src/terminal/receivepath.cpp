#include "receivepath.h"
#include "screen.h"
#include "session.h"
#include "terminalstate.h"
#include "platform/codepage.h"
#include <QTimer>

ReceivePath::ReceivePath(TerminalState &state, ControllerSession &session, Screen &screen)
    : m_state(state), m_session(session), m_screen(screen)
{
    m_session.setTerminalReceiver([this](const char *b, quint32 n) { CommAfterReceive(b, n); });
    QObject::connect(&m_session, &ControllerSession::protectTimedOut, &m_screen,
                     [this] { timProtectTimer(); });
}

bool ReceivePath::hasPrompt(const QByteArray &rx)
{
    return rx.contains("\r\n>");
}

void ReceivePath::addScreenLine(const QByteArray &oem)
{
    // At most one line leaves per line added, so the screen settles at
    // ScreenLines + 1 lines.
    if (m_screen.lineCount() > m_state.ScreenLines)
        m_screen.removeFirst();
    m_screen.addLine(codepage::oemToAnsi(oem));
    m_session.tellReceived(oem);
}

void ReceivePath::CommAfterReceive(const char *buffer, quint32 received)
{
    QTimer *timer = m_session.timProtect();
    if (timer->isActive())
        timer->start();
    QByteArray &rx = m_session.RxText;
    rx.append(buffer, qsizetype(received));
    // A slow controller or adapter may hand over the line end and the mark
    // in two reads; the prompt is the same.
    m_tail.append(buffer, qsizetype(received));
    if (hasPrompt(rx) || hasPrompt(m_tail))
        m_session.PromptSeen = true;
    m_tail = m_tail.right(2);

    bool added = false;
    qsizetype p;
    while ((p = rx.indexOf("\r\n")) >= 0) {
        addScreenLine(rx.left(p));
        rx.remove(0, p + 2);
        added = true;
    }
    if (rx == ">" || rx == "?") {
        addScreenLine(rx);
        rx.clear();
        added = true;
    }
    // The newest line is the one the operator needs to see; rows are a
    // little more than the capacity, so keep the bottom in view.
    if (added)
        m_screen.scrollToBottom();
    m_session.RxSeen = true;
}

void ReceivePath::timProtectTimer()
{
    const QByteArray &rx = m_session.RxText;
    if (!rx.isEmpty() && m_screen.lineCount() > 0)
        m_screen.setLastLine(m_screen.lastLineAnsi() + codepage::oemToAnsi(rx));
}

void ReceivePath::trimScreen()
{
    while (m_screen.lineCount() > m_state.ScreenLines)
        m_screen.removeFirst();
}
