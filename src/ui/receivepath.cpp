#include "receivepath.h"
#include "screen.h"
#include "controller/session.h"

ReceivePath::ReceivePath(ControllerSession &session, Screen &screen)
    : m_session(session), m_screen(screen)
{
    m_session.setScreenFeed(this);
}

ReceivePath::~ReceivePath()
{
    m_session.setScreenFeed(nullptr);
}

void ReceivePath::bytesReceived(QByteArrayView bytes, bool live)
{
    QByteArray &rx = m_unfinished;
    // Between blocks the accumulator holds no CR LF, so only the new bytes
    // with the one before them can end a line: a long unfinished line is
    // never searched again from its start.
    const qsizetype old = rx.size();
    rx.append(bytes);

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
        addScreenLines(lines, live);
}

void ReceivePath::addScreenLines(const QList<QByteArray> &oem, bool live)
{
    if (live)
        for (const QByteArray &line : oem)
            m_session.tellReceived(line);
    m_screen.addLines(oem);
}

void ReceivePath::replyQuiet()
{
    if (!m_unfinished.isEmpty() && m_screen.lineCount() > 0)
        m_screen.extendLastLine(m_unfinished);
}

void ReceivePath::dropUnfinishedLine()
{
    m_unfinished.clear();
}

void ReceivePath::setCapacity(int lines)
{
    m_screen.setScrollBackLimit(lines);
}

int ReceivePath::capacity() const
{
    return m_screen.scrollBackLimit();
}
