#pragma once
// Rich Text (RTF) as the viewer shows it. The help page is written in it, and
// program files sometimes arrive in it from a word processor. The reader
// keeps what a reader of the text needs (paragraphs, line breaks, tabs, bold,
// italic, underline, font size, paragraph alignment) and drops the rest:
// font and colour tables, pictures, document information and every other
// destination, and every control word it does not know. Broken input never
// fails: whatever can be read is shown.
#include <QByteArray>
#include <QString>

class QTextDocument;

namespace richtext {

// The file begins with "{\rtf".
bool looksLikeRtf(const QByteArray &bytes);

// Replaces the document's content with the formatted text. The document's
// default font stays for text that names no size, and nothing of the load
// can be undone.
void readRtf(const QByteArray &rtf, QTextDocument *document);

// The text alone: paragraphs and line breaks as '\n', tabs as '\t'.
QString rtfToPlainText(const QByteArray &rtf);

} // namespace richtext
