#include "programtext.h"
#include <QFile>
#include <algorithm>
#include <cstring>

namespace programtext {

QList<QByteArray> splitLines(const QByteArray &text)
{
    const char *begin = text.constData();
    // Everything after a zero byte is not program text.
    const char *nul = static_cast<const char *>(std::memchr(begin, '\0', size_t(text.size())));
    const char *end = nul ? nul : begin + text.size();

    QList<QByteArray> lines;
    lines.reserve(qsizetype(std::count(begin, end, '\n')) + 1);
    const char *start = begin;
    for (const char *p = begin; p < end; ++p) {
        if (*p != '\r' && *p != '\n')
            continue;
        lines.append(QByteArray(start, p - start));
        if (*p == '\r' && p + 1 < end && p[1] == '\n')
            ++p;
        start = p + 1;
    }
    if (start < end)
        lines.append(QByteArray(start, end - start));
    return lines;
}

bool readFile(const QString &path, QByteArray *text, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    // A file's size is known, so this is one allocation and one copy.
    *text = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        text->clear();
        return false;
    }
    return true;
}

QByteArray withoutEndMarks(const QByteArray &text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == '\x1A')
        --n;
    return text.left(n);
}

std::optional<BadByte> findBadByte(const QByteArray &text)
{
    const QByteArray body = withoutEndMarks(text);
    int line = 1;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const auto c = static_cast<unsigned char>(body[i]);
        if (c == '\n' || (c == '\r' && !(i + 1 < body.size() && body[i + 1] == '\n'))) {
            ++line;
            continue;
        }
        if (c < 0x20 && c != '\t' && c != '\r')
            return BadByte{line, c};
    }
    return std::nullopt;
}

} // namespace programtext
