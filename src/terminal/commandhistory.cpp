/*
 * Turns the command list into lines of text and back, newest first both ways, keeping no state
 * between calls and leaving file access to readRegularFile() and replaceFileWhole().
 */
#include "commandhistory.h"
#include "system/fileread.h"
#include "system/filewrite.h"
#include <QFileInfo>

namespace {
// Ten commands of 80 characters are under 4 KiB in any script; a file much
// larger is not one this program wrote.
constexpr qint64 kMaxBytes = 64 * 1024;
} // namespace

namespace commandhistory {

QString pathBeside(const QString &settingsFile)
{
    const QFileInfo fi(settingsFile);
    // Only the last suffix is replaced: "a.b.ini" gives "a.b.history".
    return fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".history");
}

QStringList read(const QString &path, int limit)
{
    QByteArray bytes;
    QString ignored;
    if (readRegularFile(path, kMaxBytes, &bytes, &ignored) != FileReadResult::Read)
        return {};
    const QString text = QString::fromUtf8(bytes);
    QStringList out;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString command = QString(line).remove(QLatin1Char('\r'));
        // Of equal commands the first, so the newest, stays; the empty piece after the final line
        // feed is dropped here.
        if (!command.isEmpty() && !out.contains(command))
            out << command;
        if (out.size() == limit)
            break;
    }
    return out;
}

bool write(const QString &path, const QStringList &newestFirst, QString *error)
{
    QByteArray data;
    // A command must hold no line feed, or read() would return it as two.
    for (const QString &command : newestFirst)
        data += command.toUtf8() + '\n';
    return replaceFileWhole(path, data, error);
}

} // namespace commandhistory
