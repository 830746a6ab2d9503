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
#include <Qt>

namespace richtext {

struct CharFormat
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 0; // 0: the size of the document's default font

    bool operator==(const CharFormat &) const = default;
};

// Where the reader puts what it read. The plain text is made here; the
// formatted document the viewer shows is made with the widgets
// (ui/richtextdocument.h), which this layer does not reach.
class Sink
{
public:
    virtual ~Sink() = default;
    virtual void text(const QString &text, const CharFormat &format) = 0;
    // Ends the current paragraph; `format` is the one in force at its end,
    // so that an empty paragraph keeps its height.
    virtual void paragraph(Qt::Alignment alignment, const CharFormat &format) = 0;
    virtual void finish(Qt::Alignment alignment) = 0;
};

// The file begins with "{\rtf".
bool looksLikeRtf(const QByteArray &bytes);

// Reads the whole of `rtf` into the sink, finish() last.
void read(const QByteArray &rtf, Sink &sink);

// The text alone: paragraphs and line breaks as '\n', tabs as '\t'.
QString rtfToPlainText(const QByteArray &rtf);

} // namespace richtext
