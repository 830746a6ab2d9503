#pragma once
// Rich Text (RTF) as the viewer shows it, formatted (viewer/richtext.h reads it).
#include <QByteArray>

class QTextDocument;

namespace richtext {

// Replaces the document's content with the formatted text. The document's
// default font stays for text that names no size, and nothing of the load
// can be undone.
void readRtf(const QByteArray &rtf, QTextDocument *document);

} // namespace richtext
