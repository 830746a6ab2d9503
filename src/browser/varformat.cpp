/*
 * Turns the entries of the variable list into controller requests, and the replies back into
 * entries. For one entry the path is varName(), request(), then entryAfter(), which hands the line
 * found by valueIn() to decorate() or falls back on failedEntry(). Both put "=" straight after the
 * name, so varName() gets the same name out of the new entry at the next refresh. No state is kept
 * between calls.
 */
#include "browser/varformat.h"

#include "text/codepage.h"

namespace varformat {

namespace {

// The magnitude of a whole number written as an optional minus and decimal
// digits, nothing else; nullopt for any other text or past 64 bits.
std::optional<quint64> magnitude(QByteArrayView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const quint64 digit = quint64(c - '0');
        // Tested before multiplying, since unsigned overflow would wrap unnoticed. After
        // 1844674407370955161 a digit 5 still fits, giving the largest 64-bit value, while a 6 is
        // refused.
        if (value > (~quint64(0) - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

QByteArray inBinary(const QByteArray &answer)
{
    // The sign is set aside and put back, so "-5" becomes "-101", not a two's complement pattern.
    // A lone "-" leaves no digits and comes back unchanged.
    const bool negative = answer.startsWith('-');
    const auto value = magnitude(QByteArrayView(answer).sliced(negative ? 1 : 0));
    if (!value)
        return answer;
    return (negative ? QByteArray("-") : QByteArray()) + QByteArray::number(*value, 2);
}

} // namespace

QStringList formatItems()
{
    return {QStringLiteral("Dec"), QStringLiteral("Hex"), QStringLiteral("Bin")};
}

std::optional<VarFormat> formatOfText(const QString &text)
{
    const QStringList items = formatItems();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (text.compare(items[i], Qt::CaseInsensitive) == 0)
            return VarFormat(i);
    }
    return std::nullopt;
}

QByteArray varName(const QByteArray &entry)
{
    const qsizetype eq = entry.indexOf('=');
    return eq < 0 ? entry : entry.first(eq);
}

QByteArray request(const QByteArray &name, VarFormat format)
{
    return (format == VarFormat::Hex ? QByteArray("phb ") : QByteArray("print ")) + name;
}

QByteArray decorate(const QByteArray &name, VarFormat format, const QByteArray &answer)
{
    const QByteArray head = name + "= ";
    switch (format) {
    // An answer FF for x is shown as "x= 0FFh".
    case VarFormat::Hex: return head + '0' + answer + 'h';
    case VarFormat::Bin: return head + inBinary(answer) + 'b';
    case VarFormat::Dec: break;
    }
    return head + answer;
}

QByteArray failedEntry(const QByteArray &name)
{
    return name + "= ?";
}

std::optional<QByteArray> valueIn(const QByteArray &answer)
{
    if (answer.size() < 5 || !answer.startsWith("\r\n") || !PromptScanner::endsWithPrompt(answer))
        return std::nullopt;
    // Bottom up: the prompt, the empty line before it, the value.
    ControllerSession::LineReply reply;
    reply.answer = answer;
    const QList<QByteArray> lines = reply.answerLines();
    if (lines.size() < 2)
        return std::nullopt;
    // Counted from the end, so further lines ahead of the value do not shift it.
    return lines[lines.size() - 2];
}

QByteArray entryAfter(const QByteArray &name, VarFormat format,
                      const ControllerSession::LineReply &reply)
{
    // The answer of a reply that is not ok is not even looked at, though it may hold something
    // like a value.
    const auto value = reply.ok() ? valueIn(reply.answer) : std::nullopt;
    return value ? decorate(name, format, *value) : failedEntry(name);
}

QString varListPath(const QString &dirBas)
{
    const bool endsInSeparator = dirBas.endsWith(u'/') || dirBas.endsWith(u'\\');
    return dirBas + (endsInSeparator ? QString() : QStringLiteral("/")) + QStringLiteral("VarList.var");
}

QList<QByteArray> varListNames(const QByteArray &file)
{
    QList<QByteArray> names;
    qsizetype start = 0;
    // Each pass takes one line and its ending, so it always moves on. "a\r\n\r\nb" gives "a", ""
    // and "b": the CR and LF of a pair are skipped together, while the second pair ends an empty
    // line.
    while (start < file.size()) {
        qsizetype end = start;
        while (end < file.size() && file[end] != '\r' && file[end] != '\n')
            ++end;
        names << file.sliced(start, end - start);
        if (end < file.size() && file[end] == '\r')
            ++end;
        if (end < file.size() && file[end] == '\n')
            ++end;
        start = end;
    }
    return names;
}

} // namespace varformat
