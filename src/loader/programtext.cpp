#include "programtext.h"
#include "text/lines.h"
#include "system/fileread.h"
#include <cerrno>
#include <algorithm>
#include <cstring>

namespace programtext {

QList<QByteArray> splitLines(const QByteArray &text)
{
    return ::splitLines(text);
}

bool readFile(const QString &path, QByteArray *text, QString *error)
{
    QString why;
    switch (readRegularFile(path, MaxFileBytes, text, &why)) {
    case FileReadResult::Read: return true;
    case FileReadResult::Missing: why = qt_error_string(ENOENT); break;
    case FileReadResult::Refused: break;
    }
    if (error)
        *error = why;
    if (text)
        text->clear();
    return false;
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
