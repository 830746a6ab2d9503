#include "programtext.h"
#include "text/codepage.h"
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

std::optional<QByteArray> loadProgram(const QString &path, QString *refusal)
{
    QString reason;
    QByteArray text;
    if (!readFile(path, &text, &reason)) {
        *refusal = QStringLiteral("Не удалось прочитать файл %1:\n%2").arg(path, reason);
        return std::nullopt;
    }
    // A Rich Text file would go out as its markup, line by line, and the
    // controller would answer every one of them with an error.
    if (text.startsWith("{\\rtf")) {
        *refusal = QStringLiteral("Файл %1 - документ Rich Text (RTF), а не текст программы.\n"
                               "Откройте его в \"Просмотр\": там виден его текст, и оттуда его можно "
                               "загрузить.\nНичего не отправлено.")
                       .arg(path);
        return std::nullopt;
    }
    // A binary file would go out as a few bytes up to its first zero and
    // still count as uploaded.
    if (const auto bad = findBadByte(text)) {
        *refusal = QStringLiteral("Файл %1 не похож на программу: в строке %2 байт 0x%3.\n"
                               "Ничего не отправлено.")
                       .arg(path)
                       .arg(bad->line)
                       .arg(int(bad->byte), 2, 16, QLatin1Char('0'));
        return std::nullopt;
    }
    // The controller speaks 866; a file an ordinary editor saved as UTF-8
    // is converted, and what 866 cannot hold is refused, not guessed.
    const codepage::ProgramOem oem = codepage::programBytesToOem(text);
    if (!oem.ok) {
        *refusal = QStringLiteral("Файл %1:\n%2\nНичего не отправлено.")
                       .arg(path, codepage::unmappableMessage(oem.bad));
        return std::nullopt;
    }
    return withoutEndMarks(oem.bytes);
}

} // namespace programtext
