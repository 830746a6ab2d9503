#pragma once
// Conversion between the controller's code page (OEM, 866) and the window's
// code page (ANSI, 1251). Every conversion is one byte for one byte, so the
// length never changes; a character without a counterpart becomes its nearest
// look-alike (box drawing to + - |, and so on), as the system conversion does.
#include <QByteArray>
#include <QString>

#include <optional>

namespace codepage {

QByteArray oemToAnsi(const QByteArray &oem);
QByteArray ansiToOem(const QByteArray &ansi);

// Widgets hold QString; these cross that boundary. A character that 1251
// cannot hold becomes '?'.
QString ansiToUnicode(const QByteArray &ansi);
QByteArray unicodeToAnsi(const QString &text);

// Program files are the controller's bytes and must survive being shown and
// sent back unchanged, so they go through code page 866 without look-alikes:
// every byte is a character of its own (box drawing included, the controls
// below 0x20 stay controls), and text going back either fits or is refused.

// Where a text cannot be written in 866: the first character that 866 lacks
// (a whole code point, also one written as a surrogate pair), its line
// (lines end at CR LF, a lone CR or a lone LF) and its column, both counted
// from 1 and in characters.
struct Unmappable
{
    char32_t character = 0;
    int line = 0;
    int column = 0;
};

QString oem866ToUnicode(const QByteArray &oem);
// Nothing when a character has no byte in 866; *bad (when given) then
// names it. This is the one rule for what may go to the controller, whoever
// sends it (the command line, an upload, the variable browser): a character
// goes when 866 holds it, as itself, never as a look-alike.
std::optional<QByteArray> unicodeToOem866(const QString &text, Unmappable *bad = nullptr);
// The character as text, for a message that names it.
QString characterText(char32_t c);

// The message that refuses an upload because of `bad`.
QString unmappableMessage(const Unmappable &bad);

// A program file written by an ordinary editor is UTF-8; one written for
// the controller is 866. The file is taken as UTF-8 when it starts with the
// byte-order mark, or when it is valid UTF-8 and one of its multi-byte
// sequences stands for a character that 866 holds (a Cyrillic letter, a
// box-drawing piece ...). The second condition matters: a few short
// Russian words in 866 ("так", "шаг") happen to form valid UTF-8, but what
// they spell there lies far outside 866, so such a file stays 866.
bool isUtf8Program(const QByteArray &fileBytes);

struct ProgramOem
{
    QByteArray bytes;        // what the controller receives; empty when !ok
    bool ok = true;          // false: `bad` names the character 866 lacks
    bool fromUtf8 = false;   // the file was UTF-8 and has been converted
    Unmappable bad;
};

// The bytes to send for a program file: a UTF-8 file converted to 866 (the
// byte-order mark dropped), any other file unchanged.
ProgramOem programBytesToOem(const QByteArray &fileBytes);
// The same file as text to show, by the same rule.
QString programBytesToText(const QByteArray &fileBytes);

} // namespace codepage

