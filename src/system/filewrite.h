#pragma once
// The one way the program writes a file: the file is replaced whole or left
// as it was, whatever goes wrong on the way (a full disk, a quota, an I/O
// error, a folder that has become read-only, the process killed).
#include <QByteArray>
#include <QString>

// Replaces the file at path with data. The bytes go to a new file in the
// same folder; every write and the final flush to the disk are checked, and
// only a file that holds all of them takes the old one's place, in one
// rename. The file keeps its permissions. A symbolic link is written
// through only when it is the user's own: a link someone else put there is
// refused. False with the reason in *error; the old file is then untouched.
bool replaceFileWhole(const QString &path, const QByteArray &data, QString *error = nullptr);

// Starts a file that is written on afterwards (a log): `first` becomes its
// whole contents, or nothing changes. A new file is made with an exclusive
// create that never follows a link. A regular file already there is
// replaced as replaceFileWhole() does (the caller has asked whether to); a
// device is written to as it stands; a symbolic link, a pipe or a socket is
// refused. The open descriptor, positioned at the end, or -1 with the
// reason in *error; *writing then tells whether the failure came while
// writing `first` (the file could be made or opened).
int startFileWith(const QString &path, const QByteArray &first, QString *error = nullptr,
                  bool *writing = nullptr);

// Tests make the writer fail as a full disk or a broken device would,
// where no small file system can be mounted to fill.
namespace filewrite_testing {
enum class Step { Write, Flush };
// Every later file write fails at `step` with the system error code, until
// cleared with code 0.
void failAt(Step step, int systemError);
} // namespace filewrite_testing
