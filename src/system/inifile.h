#pragma once
// INI files with the semantics of the Windows private-profile functions:
// sections and keys are found regardless of letter case; a set key is
// replaced in place; a new key is appended at the end of its section; a
// missing section is appended at the end of the file; every other line
// (comments, unknown sections, blank lines, their line ends) is kept as it
// was. New lines end in CR LF. Contents are 8-bit bytes, never converted.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

class IniFile
{
public:
    // Settings and quick-call files are kilobytes; one far larger is not
    // ours and is not read.
    static constexpr qint64 MaxBytes = 16 * 1024 * 1024;

    // Reads the file if it exists; a missing or unreadable file is empty.
    // What is no regular file (a FIFO, a device) or is over MaxBytes counts
    // as unreadable.
    explicit IniFile(const QString &path);

    QString path() const { return m_path; }
    // Why a file that exists could not be read; empty when it was read or
    // does not exist. Saving over such a file would lose what it holds.
    QString readError() const { return m_readError; }

    bool hasKey(const QByteArray &section, const QByteArray &key) const;
    // The value with blanks around it removed (and one pair of enclosing
    // quotes, as the system does); def when the key is absent. A key that is
    // present with an empty value gives an empty value, not def.
    QByteArray readString(const QByteArray &section, const QByteArray &key,
                          const QByteArray &def) const;
    // Decimal, or hexadecimal with a "0x" or "$" prefix, an optional sign;
    // def when the key is absent or the value is not a 32-bit whole number.
    qint32 readInteger(const QByteArray &section, const QByteArray &key, qint32 def) const;
    // key=value pairs of a section, in file order (for mapping tables).
    QList<QPair<QByteArray, QByteArray>> sectionEntries(const QByteArray &section) const;

    void writeString(const QByteArray &section, const QByteArray &key, const QByteArray &value);
    void writeInteger(const QByteArray &section, const QByteArray &key, qint32 value);
    // The same as writeString for each pair in turn, in one pass over the
    // section however many there are.
    void writeStrings(const QByteArray &section, const QList<QPair<QByteArray, QByteArray>> &values);
    void deleteKey(const QByteArray &section, const QByteArray &key);

    // Replaces the whole file, or leaves it as it was: on failure returns
    // false and puts the system's reason into *error.
    bool save(QString *error = nullptr) const;

    QByteArray contents() const;

private:
    QString m_path;
    QString m_readError;
    QList<QByteArray> m_lines; // each with its own line end, if it had one
};

// Parses a whole number as the settings reader does; nullopt when it is not one.
std::optional<qint32> parseIniInteger(const QByteArray &text);
