#pragma once
// A program's text cut into the lines the upload engine types. The lines do
// not copy the text: each is a view into it, so a program of many megabytes
// costs its own size once plus a small record per line. Whoever holds the
// lines keeps the text alive for as long.
#include <QByteArray>
#include <QList>
#include <QString>

namespace programtext {

// Lines end at CR LF, at a lone CR and at a lone LF; a last line without an
// end counts; a zero byte ends the text. The bytes stay as they are.
QList<QByteArray> splitLines(const QByteArray &text);

// The whole file in one read. False with the system's reason in *error.
bool readFile(const QString &path, QByteArray *text, QString *error);

} // namespace programtext
