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

void ReceivePath::CommAfterReceive(const char *buffer, quint32 received)
{
    QTimer *timer = m_session.timProtect();
    if (timer->isActive())
        timer->start();
    QByteArray &rx = m_session.RxText;
    // Between events the accumulator holds no CR LF, so only the new bytes
    // with the two before them can form a prompt or a line end: a long
    // unfinished line is never searched again from its start.
    const qsizetype old = rx.size();
    rx.append(buffer, qsizetype(received));
    if (rx.indexOf("\r\n>", qMax<qsizetype>(0, old - 2)) >= 0)
        m_session.PromptSeen = true;
    // A slow controller or adapter may hand over the line end and the mark
    // in two reads, after the line loop took the line end away; the prompt
    // is the same.
    const QByteArrayView block(buffer, qsizetype(received));
    if ((m_tail + block.first(qMin<qsizetype>(2, block.size())).toByteArray()).contains("\r\n>"))
        m_session.PromptSeen = true;
    m_tail = (m_tail + block.last(qMin<qsizetype>(2, block.size())).toByteArray()).right(2);

    QList<QByteArray> lines;
    qsizetype start = 0;
    qsizetype p = rx.indexOf("\r\n", qMax<qsizetype>(0, old - 1));
    for (; p >= 0; p = rx.indexOf("\r\n", start)) {
        // A line cut in parts while it came is cut the same way when it
        // comes whole, so the screen never depends on how bytes are grouped.
        for (; p - start > kLongestLine; start += kLongestLine)
            lines.append(rx.sliced(start, kLongestLine));
        lines.append(rx.sliced(start, p - start));
        start = p + 2;
    }
    // One move of what is left, not one per line taken out.
    rx.remove(0, start);
    if (rx == ">" || rx == "?") {
        lines.append(rx);
        rx.clear();
    }
    // A controller that never ends its line must not fill the memory: past
    // kLongestLine bytes the front of the line goes to the screen as a line
    // of its own. A last CR does not count: its LF may be on the way.
    while (rx.size() - (rx.endsWith('\r') ? 1 : 0) > kLongestLine) {
        lines.append(rx.first(kLongestLine));
        rx.remove(0, kLongestLine);
    }
    if (!lines.isEmpty())
        addScreenLines(lines);
    m_session.RxSeen = true;
}

void ReceivePath::addScreenLines(const QList<QByteArray> &oem)
{
    for (const QByteArray &line : oem)
        m_session.tellReceived(line);
    // Each line added takes out at most one old line once the screen holds
    // more than ScreenLines, so it settles at ScreenLines + 1 lines. A block
    // that brings more lines than that shows only its last ones: the others
    // would leave the screen before it is painted.
    const qsizetype had = m_screen.lineCount();
    const qsizetype capacity = qsizetype(m_state.ScreenLines) + 1;
    const qsizetype added = oem.size();
    const qsizetype after = had >= capacity ? had : qMin(had + added, capacity);
    const qsizetype shown = qMin(added, after);
    m_screen.removeFirst(int(qMin(had, had + added - after)));
    QList<QByteArray> ansi;
    ansi.reserve(shown);
    for (qsizetype i = added - shown; i < added; ++i)
        ansi.append(codepage::oemToAnsi(oem[i]));
    m_screen.addLines(ansi);
    // The newest line is the one the operator needs to see; rows are a
    // little more than the capacity, so keep the bottom in view.
    m_screen.scrollToBottom();
}

void ReceivePath::timProtectTimer()
{
    const QByteArray &rx = m_session.RxText;
    if (!rx.isEmpty() && m_screen.lineCount() > 0)
        m_screen.setLastLine(m_screen.lastLineAnsi() + codepage::oemToAnsi(rx));
}

void ReceivePath::trimScreen()
{
    if (m_screen.lineCount() > m_state.ScreenLines)
        m_screen.removeFirst(m_screen.lineCount() - m_state.ScreenLines);
}
