#include "loader/quickfile.h"

#include "system/fileread.h"
#include "system/inifile.h"
#include "text/latin.h"
#include "text/lines.h"

#include <QFile>

namespace {

const QByteArray kMacros = QByteArrayLiteral("Macros");

// A file that is there but cannot be read is neither replaced (what it
// holds would be lost) nor taken for one without the key.
bool wasRead(const IniFile &ini, QString *error)
{
    if (ini.readError().isEmpty())
        return true;
    if (error)
        *error = ini.readError();
    return false;
}

} // namespace

QByteArray QuickEntry::name() const
{
    const qsizetype eq = line.indexOf('=');
    return eq < 0 ? QByteArray() : line.first(eq);
}

QByteArray QuickEntry::path() const
{
    const qsizetype eq = line.indexOf('=');
    return eq < 0 ? line : line.sliced(eq + 1);
}

QString QuickEntry::fileName() const
{
    return QFile::decodeName(path());
}

QuickEntry QuickEntry::make(const QByteArray &name, const QString &fileName)
{
    return {name + '=' + QFile::encodeName(fileName)};
}

QuickFile::QuickFile(const QString &path)
    : m_path(path)
{
}

void QuickFile::read()
{
    m_entries.clear();
    m_macroCount = 0;
    QByteArray data;
    if (readRegularFile(m_path, IniFile::MaxBytes, &data, nullptr) != FileReadResult::Read)
        return;
    const QList<QByteArray> lines = splitLines(data);
    for (qsizetype i = 1; i < lines.size(); ++i)
        m_entries.append({lines[i]});
    m_macroCount = quint16(m_entries.size());
}

bool QuickFile::write(QString *error)
{
    m_macroCount = quint16(m_entries.size());
    if (m_entries.isEmpty())
        return true;
    // Read afresh, so the keys of entries removed during the run stay gone
    // and whatever else the file holds stays as it is.
    IniFile ini(m_path);
    if (!wasRead(ini, error))
        return false;
    // One pass for the whole list: key by key, a long list took minutes.
    QList<QPair<QByteArray, QByteArray>> values;
    values.reserve(m_entries.size());
    for (const QuickEntry &entry : std::as_const(m_entries))
        values.append({entry.name(), entry.path()});
    ini.writeStrings(kMacros, values);
    return ini.save(error);
}

std::optional<QString> QuickFile::nameRefusal(const QByteArray &name) const
{
    if (name.isEmpty())
        return QStringLiteral("Не задано имя макроса");
    for (const QuickEntry &entry : m_entries) {
        if (sameIgnoringLatinCase(entry.name(), name))
            return QStringLiteral("Совпадение имен макросов");
    }
    return std::nullopt;
}

std::optional<QString> QuickFile::unreadableName(const QByteArray &name)
{
    if (name.contains('='))
        return QStringLiteral("Имя быстрого вызова не может содержать \"=\"");
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    if (!name.isEmpty() && (blank(name.front()) || blank(name.back())))
        return QStringLiteral("Имя быстрого вызова не может начинаться или кончаться пробелом");
    if (name.startsWith('['))
        return QStringLiteral("Имя быстрого вызова не может начинаться с \"[\"");
    return std::nullopt;
}

void QuickFile::append(const QuickEntry &entry)
{
    m_entries.append(entry);
}

bool QuickFile::add(const QuickEntry &entry, QString *error)
{
    IniFile ini(m_path);
    if (!wasRead(ini, error))
        return false;
    ini.writeString(kMacros, entry.name(), entry.path());
    if (!ini.save(error))
        return false;
    m_entries.append(entry);
    return true;
}

bool QuickFile::removeAt(qsizetype index, QString *error)
{
    if (index < 0 || index >= m_entries.size())
        return true;
    IniFile ini(m_path);
    if (!wasRead(ini, error))
        return false;
    const QByteArray name = m_entries[index].name();
    // An entry added in this run has no key yet; the file needs no write,
    // and a folder that cannot be written does not stand in the way.
    if (ini.hasKey(kMacros, name)) {
        ini.deleteKey(kMacros, name);
        if (!ini.save(error))
            return false;
    }
    m_entries.removeAt(index);
    return true;
}
