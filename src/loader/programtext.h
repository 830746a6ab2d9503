#pragma once
// A program's text cut into the lines the upload engine types. Every line
// owns its bytes, so the lines outlive the text they came from.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace programtext {

// Lines end at CR LF, at a lone CR and at a lone LF; a last line without an
// end counts; a zero byte ends the text. The bytes stay as they are.
QList<QByteArray> splitLines(const QByteArray &text);

// Korvex programs are a few kilobytes; a file far larger is no program,
// and reading it would only hold the window.
constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;

// The whole file in one read, if it is a regular file of MaxFileBytes at
// most; text nullptr only checks that it could be read. False with the
// reason in *error: the system's, or what kind of file it is, or its size.
bool readFile(const QString &path, QByteArray *text, QString *error);

// Where a file stops looking like program text: the line (from 1) of the
// first byte below 0x20 that is not a tab, CR or LF, nor Ctrl+Z at the very
// end, and that byte. nullopt for program text.
struct BadByte
{
    int line = 0;
    unsigned char byte = 0;
};
std::optional<BadByte> findBadByte(const QByteArray &text);

// The text without the Ctrl+Z marks an old editor may leave at its end.
QByteArray withoutEndMarks(const QByteArray &text);

// A program file made ready for the controller: read whole, refused when it
// is a Rich Text document or binary, a UTF-8 file converted to 866 (a
// character 866 lacks refuses it), the end marks dropped. nullopt, with the
// message that says why and that nothing was sent, when it cannot go.
std::optional<QByteArray> loadProgram(const QString &path, QString *refusal);

} // namespace programtext
