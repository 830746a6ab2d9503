#pragma once
// The commands the operator typed, newest first, kept across starts in a
// file beside the settings: one command a line, in UTF-8, whatever code
// page the controller reads, so that what was typed comes back as typed.
#include <QString>
#include <QStringList>

namespace commandhistory {
// "ostrelk.ini" → "ostrelk.history", in the same folder.
QString pathBeside(const QString &settingsFile);
// At most `limit` commands; none when the file is missing, unreadable, not
// a regular file or implausibly large.
QStringList read(const QString &path, int limit);
// False with the reason when the file cannot be replaced whole.
bool write(const QString &path, const QStringList &newestFirst, QString *error = nullptr);
} // namespace commandhistory
