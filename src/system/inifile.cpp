#include "system/inifile.h"
#include "text/latin.h"

#include "system/filewrite.h"
#include "system/fileread.h"

#include <QFile>
#include <QHash>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray trimBlanks(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toByteArray();
}

// A line without its line end. A lone CR at the very end of the file counts
// as a line end too.
QByteArrayView body(const QByteArray &line)
{
    QByteArrayView view(line);
    if (view.endsWith('\n'))
        view.chop(1);
    if (view.endsWith('\r'))
        view.chop(1);
    return view;
}

QByteArrayView lineEnd(const QByteArray &line)
{
    return QByteArrayView(line).sliced(body(line).size());
}

// The section a header line opens, or nullopt when the line is no header.
// A header without the closing bracket names the rest of the line.
std::optional<QByteArray> sectionName(const QByteArray &line)
{
    const QByteArray text = trimBlanks(body(line));
    if (!text.startsWith('['))
        return std::nullopt;
    qsizetype close = text.indexOf(']');
    if (close < 0)
        close = text.size();
    return trimBlanks(QByteArrayView(text).sliced(1, close - 1));
}

struct KeyLine
{
    QByteArray key; // as spelled in the file, blanks around it removed
    QByteArray rawValue;
};

std::optional<KeyLine> keyLine(const QByteArray &line)
{
    const QByteArrayView text = body(line);
    const QByteArray trimmed = trimBlanks(text);
    if (trimmed.startsWith(';'))
        return std::nullopt;
    const qsizetype eq = text.indexOf('=');
    if (eq < 0)
        return std::nullopt;
    return KeyLine{trimBlanks(text.first(eq)), text.sliced(eq + 1).toByteArray()};
}

QByteArray cleanValue(const QByteArray &raw)
{
    QByteArray value = trimBlanks(raw);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
        && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return value;
}

// A value is read trimmed, without one pair of enclosing quotes and
// without a CR at the end of its line; one that would lose any of that is
// written in quotes, which the reader (and Windows) take off again.
QByteArray storedValue(const QByteArray &value)
{
    if (value.isEmpty())
        return value;
    const char first = value.front(), last = value.back();
    const bool loses = isBlank(first) || isBlank(last) || last == '\r'
                       || (value.size() >= 2 && (first == '"' || first == '\'') && last == first);
    return loses ? '"' + value + '"' : value;
}

struct Section
{
    qsizetype header = -1; // index of the header line; -1 when missing
    qsizetype end = 0;     // index one past the section's last line
};

// Names asked for are trimmed like the names in the file, so " Ports "
// finds [Ports].
Section findSection(const QList<QByteArray> &lines, QByteArrayView wanted)
{
    const QByteArray name = trimBlanks(wanted);
    Section found;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto header = sectionName(lines[i]);
        if (!header)
            continue;
        if (found.header >= 0) {
            found.end = i;
            return found;
        }
        if (sameIgnoringLatinCase(*header, name))
            found.header = i;
    }
    found.end = lines.size();
    return found;
}

// Index of the first line of the section setting key, or -1.
qsizetype findKey(const QList<QByteArray> &lines, const Section &section, QByteArrayView wanted)
{
    if (section.header < 0)
        return -1;
    const QByteArray key = trimBlanks(wanted);
    for (qsizetype i = section.header + 1; i < section.end; ++i) {
        const auto entry = keyLine(lines[i]);
        if (entry && sameIgnoringLatinCase(entry->key, key))
            return i;
    }
    return -1;
}

std::optional<quint64> parseDigits(QByteArrayView digits, int base)
{
    if (digits.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (char c : digits) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && latinLower(c) >= 'a' && latinLower(c) <= 'f')
            digit = latinLower(c) - 'a' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        // Anything past 32 bits is out of range either way; stopping here
        // keeps the 64-bit accumulator from overflowing on long input.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<qint32> parseIniInteger(const QByteArray &text)
{
    const QByteArray trimmed = trimBlanks(text);
    QByteArrayView rest = trimmed;
    bool negative = false;
    if (rest.startsWith('+') || rest.startsWith('-')) {
        negative = rest.front() == '-';
        rest = rest.sliced(1);
    }
    if (rest.startsWith('$') || rest.startsWith("0x") || rest.startsWith("0X")) {
        const auto value = parseDigits(rest.sliced(rest.front() == '$' ? 1 : 2), 16);
        if (!value)
            return std::nullopt;
        // Hexadecimal spells the 32 bits themselves, so $FFFFFFFF is -1,
        // as the settings of the original program were read.
        const quint32 bits = quint32(*value);
        return qint32(negative ? 0u - bits : bits);
    }
    const auto value = parseDigits(rest, 10);
    if (!value || *value > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return std::nullopt;
    return qint32(negative ? -qint64(*value) : qint64(*value));
}

IniFile::IniFile(const QString &path)
    : m_path(path)
{
    QByteArray data;
    // A FIFO in its place would hold the start for good: what is no regular
    // file counts as unreadable, and so is never written over.
    if (readRegularFile(path, MaxBytes, &data, &m_readError) != FileReadResult::Read)
        return;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype nl = data.indexOf('\n', start);
        const qsizetype end = nl < 0 ? data.size() : nl + 1;
        m_lines.append(data.sliced(start, end - start));
        start = end;
    }
}

bool IniFile::hasKey(const QByteArray &section, const QByteArray &key) const
{
    return findKey(m_lines, findSection(m_lines, section), key) >= 0;
}

QByteArray IniFile::readString(const QByteArray &section, const QByteArray &key,
                               const QByteArray &def) const
{
    const qsizetype at = findKey(m_lines, findSection(m_lines, section), key);
    if (at < 0)
        return def;
    return cleanValue(keyLine(m_lines[at])->rawValue);
}

qint32 IniFile::readInteger(const QByteArray &section, const QByteArray &key, qint32 def) const
{
    const qsizetype at = findKey(m_lines, findSection(m_lines, section), key);
    if (at < 0)
        return def;
    return parseIniInteger(cleanValue(keyLine(m_lines[at])->rawValue)).value_or(def);
}

QList<QPair<QByteArray, QByteArray>> IniFile::sectionEntries(const QByteArray &section) const
{
    QList<QPair<QByteArray, QByteArray>> entries;
    const Section found = findSection(m_lines, section);
    if (found.header < 0)
        return entries;
    for (qsizetype i = found.header + 1; i < found.end; ++i) {
        if (const auto entry = keyLine(m_lines[i]))
            entries.append({entry->key, cleanValue(entry->rawValue)});
    }
    return entries;
}

void IniFile::writeString(const QByteArray &wantedSection, const QByteArray &wantedKey,
                          const QByteArray &given)
{
    const QByteArray value = storedValue(given);
    const QByteArray section = trimBlanks(wantedSection);
    const QByteArray key = trimBlanks(wantedKey);
    static const QByteArray crlf = QByteArrayLiteral("\r\n");
    const Section found = findSection(m_lines, section);
    const qsizetype at = findKey(m_lines, found, key);
    if (at >= 0) {
        QByteArray &line = m_lines[at];
        line = keyLine(line)->key + '=' + value + lineEnd(line).toByteArray();
        return;
    }

    // A line that is about to get a successor needs a line end of its own.
    // A last line that ends in a lone CR reads as ended, but only while
    // nothing follows it: the reader splits lines at LF alone.
    auto terminate = [this](qsizetype index) {
        if (index < 0 || m_lines[index].endsWith('\n'))
            return;
        m_lines[index] += m_lines[index].endsWith('\r') ? QByteArrayLiteral("\n") : crlf;
    };

    if (found.header < 0) {
        terminate(m_lines.size() - 1);
        m_lines.append('[' + section + ']' + crlf);
        m_lines.append(key + '=' + value + crlf);
        return;
    }
    // The new key goes right after the section's last non-blank line, so
    // blank lines that separate it from the next section stay in between,
    // which is where Windows puts it too.
    qsizetype last = found.end - 1;
    while (last > found.header && trimBlanks(body(m_lines[last])).isEmpty())
        --last;
    terminate(last);
    m_lines.insert(last + 1, key + '=' + value + crlf);
}

void IniFile::writeStrings(const QByteArray &wantedSection, const QList<QPair<QByteArray, QByteArray>> &values)
{
    if (values.isEmpty())
        return;
    const QByteArray section = trimBlanks(wantedSection);
    Section found = findSection(m_lines, section);
    if (found.header < 0) {
        // The first key makes the section, as writeString does.
        writeString(section, values.first().first, values.first().second);
        found = findSection(m_lines, section);
    }
    auto folded = [](QByteArrayView key) {
        QByteArray out = trimBlanks(key);
        for (char &c : out)
            c = latinLower(c);
        return out;
    };
    // Where each key of the section stands: the first line that sets it,
    // as findKey would find it.
    QHash<QByteArray, qsizetype> at;
    for (qsizetype i = found.end - 1; i > found.header; --i)
        if (const auto entry = keyLine(m_lines[i]))
            at[folded(entry->key)] = i;
    // New keys, in order, with the index they get among them; a key set
    // twice keeps its first place and spelling and takes its last value.
    QList<QPair<QByteArray, QByteArray>> added;
    QHash<QByteArray, qsizetype> addedAt;
    static const QByteArray crlf = QByteArrayLiteral("\r\n");
    for (const auto &[wantedKey, given] : values) {
        const QByteArray key = trimBlanks(wantedKey);
        const QByteArray value = storedValue(given);
        const QByteArray fold = folded(key);
        if (const auto it = at.constFind(fold); it != at.cend()) {
            QByteArray &line = m_lines[*it];
            line = keyLine(line)->key + '=' + value + lineEnd(line).toByteArray();
        } else if (const auto jt = addedAt.constFind(fold); jt != addedAt.cend()) {
            added[*jt].second = value;
        } else {
            addedAt.insert(fold, added.size());
            added.append({key, value});
        }
    }
    if (added.isEmpty())
        return;
    qsizetype last = found.end - 1;
    while (last > found.header && trimBlanks(body(m_lines[last])).isEmpty())
        --last;
    if (!m_lines[last].endsWith('\n'))
        m_lines[last] += m_lines[last].endsWith('\r') ? QByteArrayLiteral("\n") : crlf;
    QList<QByteArray> lines;
    lines.reserve(m_lines.size() + added.size());
    lines.append(m_lines.first(last + 1));
    for (const auto &[key, value] : std::as_const(added))
        lines.append(key + '=' + value + crlf);
    lines.append(m_lines.sliced(last + 1));
    m_lines = std::move(lines);
}

void IniFile::writeInteger(const QByteArray &section, const QByteArray &key, qint32 value)
{
    writeString(section, key, QByteArray::number(value));
}

// Every line of the first matching section that sets the key goes, so that
// afterwards the key reads as absent even in a file that repeated it.
void IniFile::deleteKey(const QByteArray &section, const QByteArray &wanted)
{
    const QByteArray key = trimBlanks(wanted);
    const Section found = findSection(m_lines, section);
    if (found.header < 0)
        return;
    for (qsizetype i = found.end - 1; i > found.header; --i) {
        const auto entry = keyLine(m_lines[i]);
        if (entry && sameIgnoringLatinCase(entry->key, key))
            m_lines.removeAt(i);
    }
}

bool IniFile::save(QString *error) const
{
    return replaceFileWhole(m_path, contents(), error);
}

QByteArray IniFile::contents() const
{
    QByteArray data;
    for (const QByteArray &line : m_lines)
        data += line;
    return data;
}
