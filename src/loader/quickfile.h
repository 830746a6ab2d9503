#pragma once
// The quick-call list and its file: up to ten program files, each under a
// name, kept in an INI file next to the program as the section [Macros] with
// one key per entry. The list is read when the window is created and written
// back when it closes; an addition and a removal reach the file at once. Writes replace the
// whole file or leave it as it was, and a failed write never changes the list.
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One line of the list: the name, "=", the path. The name is what stands
// before the first "=", in the window code page; a line without "=" has an
// empty name and is all path. The path is held as the file system spells
// file names (QFile::encodeName), so any file name survives the file.
struct QuickEntry
{
    QByteArray line;

    QByteArray name() const;
    QByteArray path() const;
    // The whole path as a file name to open. Never cut: a path longer than
    // the old 255-character limit still names its file.
    QString fileName() const;

    static QuickEntry make(const QByteArray &name, const QString &fileName);

    friend bool operator==(const QuickEntry &, const QuickEntry &) = default;
};

class QuickFile
{
public:
    explicit QuickFile(const QString &path);

    QString path() const { return m_path; }
    const QList<QuickEntry> &entries() const { return m_entries; }
    // Entries loaded by the last read, or written by the last write.
    quint16 MacroCount() const { return m_macroCount; }

    // At window creation. Every line of the file becomes an entry, except the
    // first, which is taken for the section header whatever it holds; the
    // other lines are neither split nor tested, so the header, if it comes
    // later, is an entry like any other line. No file, or an unreadable one,
    // gives an empty list.
    void read();

    // At close. Sets each entry's key in [Macros] of the file as it stands
    // now: a key found regardless of Latin letter case keeps its place, a new
    // key goes to the end of the section. Keys are never removed here, and an
    // empty list leaves the file untouched. False with the system's reason,
    // also for a file that is there but cannot be read: replacing it would
    // lose what it holds.
    bool write(QString *error = nullptr);

    // The message the window shows instead of adding an entry of this name
    // (window code page), or nullopt when the name may be added and the open
    // dialog comes next. Only names are compared, and Latin letters A-Z
    // match their other case; every other byte must be equal.
    std::optional<QString> nameRefusal(const QByteArray &name) const;
    // Why a name would not come back the same from the file, or nullopt: an
    // "=" would end the key there, a blank at either end is trimmed off, a
    // "[" at the start reads as a section header.
    static std::optional<QString> unreadableName(const QByteArray &name);
    // Kept in memory until the list is written.
    void append(const QuickEntry &entry);
    // "Добавить": sets the entry's key in the file at once and then adds it
    // to the list, so a program killed later loses nothing. When the file
    // cannot be read or written the list stays as it was and the system's
    // reason is returned.
    bool add(const QuickEntry &entry, QString *error = nullptr);

    // Removes the entry from the list and its key from the file at once.
    // When the file cannot be read or written the list keeps the entry and
    // the system's reason is returned. An index outside the list does nothing.
    bool removeAt(qsizetype index, QString *error = nullptr);

private:
    QString m_path;
    QList<QuickEntry> m_entries;
    quint16 m_macroCount = 0;
};
