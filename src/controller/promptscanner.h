#pragma once
// The controller's prompt is CR LF ">". It may come in any grouping of
// reads, even one byte at a time, so the scanner keeps the last two bytes of
// what it saw: a prompt is found exactly once, when its last byte arrives,
// and a long answer is never searched again from its start.
#include <QByteArray>
#include <QByteArrayView>

class PromptScanner
{
public:
    static constexpr char kPrompt[] = "\r\n>";

    // True when the bytes complete a prompt.
    bool feed(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return false;
        const QByteArray seen = m_tail + bytes.first(qMin<qsizetype>(bytes.size(), 2)).toByteArray();
        bool found = seen.contains(kPrompt) || bytes.indexOf(QByteArrayView(kPrompt)) >= 0;
        m_tail = (m_tail + bytes.last(qMin<qsizetype>(bytes.size(), 2)).toByteArray()).right(2);
        return found;
    }
    void reset() { m_tail.clear(); }
    // Whether a whole text ends in the prompt.
    static bool endsWithPrompt(const QByteArray &text) { return text.endsWith(kPrompt); }

private:
    QByteArray m_tail;
};
