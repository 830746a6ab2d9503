/*
 * Walks the bytes once and copies out a line at each end mark.
 */
#include "lines.h"
#include <algorithm>

QList<QByteArray> splitLines(QByteArrayView text)
{
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);
    QList<QByteArray> lines;
    // A file's lines are counted once, so a long program is one allocation.
    lines.reserve(qsizetype(std::count(text.begin(), text.end(), '\n')) + 1);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.append(text.sliced(start, i - start).toByteArray());
        // CR LF is one end: without this skip "a\r\nb" would give an extra empty line between "a"
        // and "b".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.sliced(start).toByteArray());
    return lines;
}
