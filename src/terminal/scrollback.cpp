/*
 * Keeps received lines in a deque under two limits, a line count and a byte total, dropping the
 * oldest when either is passed. A line's absolute number is m_first plus its place in the deque,
 * so each removal at the front advances m_first. Searching works on the shown text, where control
 * bytes are spelled out as marks.
 */
#include "scrollback.h"
#include "text/codepage.h"

namespace {
constexpr qsizetype kMarkLength = 6; // <0x07>
}

void ScrollBack::setLimit(int lines)
{
    m_limit = qBound(1, lines, MostLimit);
    dropOverLimits();
}

void ScrollBack::setByteLimit(qint64 bytes)
{
    m_byteLimit = qBound(LeastBytes, bytes, MostBytes);
    dropOverLimits();
}

void ScrollBack::dropOverLimits()
{
    // The line limit is at least 1 and the byte limit spares a lone line, so this never empties
    // the deque.
    while (m_lines.size() > std::size_t(m_limit) || (m_bytes > m_byteLimit && m_lines.size() > 1))
        removeFirst();
}

void ScrollBack::append(const QList<QByteArray> &oem, qint64 arrivedMs)
{
    // A block larger than the limit keeps only its last lines; the others
    // still count, so numbers go on as if each had come and gone.
    const qsizetype skip = qMax<qsizetype>(0, oem.size() - m_limit);
    for (qsizetype i = skip; i < oem.size(); ++i) {
        m_lines.push_back(Line{oem[i], arrivedMs});
        m_bytes += oem[i].size();
    }
    m_first += skip;
    dropOverLimits();
}

void ScrollBack::appendToLast(const QByteArray &oem)
{
    if (m_lines.empty())
        return;
    m_lines.back().oem += oem;
    m_bytes += oem.size();
    dropOverLimits();
}

void ScrollBack::removeFirst()
{
    if (!m_lines.empty()) {
        m_bytes -= m_lines.front().oem.size();
        m_lines.pop_front();
        ++m_first;
    }
}

void ScrollBack::clear()
{
    // Numbers go on: what pointed into the cleared lines points nowhere.
    m_first = end();
    // end() counts the kept lines, so m_first had to be set before this.
    m_lines.clear();
    m_lines.shrink_to_fit();
    m_bytes = 0;
}

qsizetype ScrollBack::shownLength(const QByteArray &oem)
{
    qsizetype n = oem.size();
    // A control byte already counts as one, so its mark adds five: bytes 41 07 give 7.
    for (const char c : oem)
        if (isControl(c))
            n += kMarkLength - 1;
    return n;
}

QString ScrollBack::shownText(const QByteArray &oem)
{
    const QString chars = codepage::oem866ToUnicode(oem);
    // Equal lengths mean no control bytes, so no marks are needed.
    if (shownLength(oem) == oem.size())
        return chars;
    QString out;
    out.reserve(shownLength(oem));
    for (qsizetype i = 0; i < oem.size(); ++i) {
        if (isControl(oem[i]))
            out += QString::asprintf("<0x%02X>", uint(uchar(oem[i])));
        else
            out += chars[i];
    }
    return out;
}

QList<ScrollBack::Match> ScrollBack::find(const QString &needle, qint64 from, qint64 to) const
{
    QList<Match> out;
    if (needle.isEmpty())
        return out;
    // at() does not check its range, so the bounds are cut to the kept lines.
    from = qMax(from, m_first);
    to = qMin(to, end());
    for (qint64 n = from; n < to; ++n) {
        const QString text = shownText(at(n).oem);
        // Matches do not overlap: "aa" in "aaaa" is found at columns 0 and 2.
        for (qsizetype at = text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(needle, at + needle.size(), Qt::CaseInsensitive))
            out.append(Match{n, at});
    }
    return out;
}
