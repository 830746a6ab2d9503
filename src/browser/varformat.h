#pragma once
// What the variable browser sends and shows. An entry of the browser's list
// is a variable name, later "name= value"; each entry has a display format.
// A value is read by typing a "print " or "phb " request into the controller
// and taking its answer from the screen, where the controller's reply leaves
// the echoed request, the value line, an empty line and the prompt ">".
// All text is 8-bit: names and requests as typed, screen lines in the window
// code page.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace varformat {

enum class VarFormat : quint8 { Dec = 0, Hex = 1, Bin = 2 };

// One format per entry of the list, in step with it; a new entry is Dec.
using VarFormats = QList<VarFormat>;

// The items of the format box, in the order of the formats' values.
QStringList formatItems();

// The format named by the format box's text, letter case ignored; nullopt
// when the text names none, and the entry keeps the format it had.
std::optional<VarFormat> formatOfText(const QString &text);

// The variable an entry asks for: its text before the first "=", or all of
// it when there is none. "x= 12" asks for x; "=5" and "" for the empty name.
QByteArray varName(const QByteArray &entry);

// "phb " + name for Hex; "print " + name for Dec and Bin (Bin writes the
// decimal answer in binary itself, since the controller has no binary print).
QByteArray request(const QByteArray &name, VarFormat format);

// The entry after an answer: name, "= ", then the answer as is (Dec);
// "0", the answer, "h" (Hex); the answer in binary digits and "b" (Bin). A
// Bin answer that is no whole number (an optional minus and digits only,
// within 64 bits) stays as it came, with "b" after it; a minus is kept.
QByteArray decorate(const QByteArray &name, VarFormat format, const QByteArray &answer);

// The entry after a request that got no answer: "name= ?".
QByteArray failedEntry(const QByteArray &name);

// The answer to `sentRequest` on a screen (its lines oldest first; the last
// four are enough): the line three from the bottom, provided the line just
// above it ends with the request's echo, so it is this request's answer and
// not a stale or unrelated line. nullopt otherwise, and when the screen
// holds too few lines to have both.
std::optional<QByteArray> answerOf(const QList<QByteArray> &screen, const QByteArray &sentRequest);

// The entry after one request of a refresh: decorated when the request was
// sent and answered (a controller error line that answered it included),
// the failed entry otherwise.
QByteArray entryAfter(const QByteArray &name, VarFormat format, bool sent,
                      const QList<QByteArray> &screen);

// The file of names offered for adding: "VarList.var" in the program-file
// folder, joined to it by one separator (none added when the folder already
// ends in one).
QString varListPath(const QString &dirBas);

// The names such a file offers, one per line in file order: a line ends at
// CR LF, a lone CR or a lone LF; an empty line is an empty name, nothing is
// trimmed, and the end of the last line starts no further name.
QList<QByteArray> varListNames(const QByteArray &file);

} // namespace varformat
