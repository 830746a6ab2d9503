#pragma once
// Reading a file the operator or a stranger named, whole: only a regular
// file, never more than a bound. A FIFO, a port's device or /dev/zero named
// as a file would otherwise hold the program in its read, or fill memory.
#include <QByteArray>
#include <QString>

enum class FileReadResult { Read, Missing, Refused };

// The file's bytes into *bytes (nullptr: only whether it could be read).
// Missing for a name with nothing behind it; Refused, with the reason in
// *error, for what is no regular file, is over maxBytes or fails to read.
// Never waits: a device or a FIFO is refused without being read.
FileReadResult readRegularFile(const QString &path, qint64 maxBytes, QByteArray *bytes, QString *error);

// "4 МБ", "50.0 МБ", "812 байт": a size as the boxes name it.
QString fileSizeText(qint64 bytes);
