#pragma once
// What the variable browser sends and shows. An entry of the browser's list
// is a variable name, later "name= value"; each entry has a display format.
// A value is read by typing a "print " or "phb " request into the controller
// and taking it from the reply to that request: the end of the echoed line,
// the value line, an empty line and the prompt ">". All text is 8-bit: names
// and requests as typed, values in the window code page.
#include "controller/session.h"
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

// The value in the answer to a request, in the controller's code page. The
// controller ends the echoed request's line, sends the value line and an
// empty line, then its prompt; nullopt for an answer of any other shape.
std::optional<QByteArray> valueIn(const QByteArray &answer);

// The entry after one request of a refresh: decorated when the request came
// back as sent and its answer holds a value (a controller error line
// included), the failed entry otherwise.
QByteArray entryAfter(const QByteArray &name, VarFormat format,
                      const ControllerSession::LineReply &reply);

// The file of names offered for adding: "VarList.var" in the program-file
// folder, joined to it by one separator (none added when the folder already
// ends in one).
QString varListPath(const QString &dirBas);

// The names such a file offers, one per line in file order: a line ends at
// CR LF, a lone CR or a lone LF; an empty line is an empty name, nothing is
// trimmed, and the end of the last line starts no further name.
QList<QByteArray> varListNames(const QByteArray &file);

} // namespace varformat
