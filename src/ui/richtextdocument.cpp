/*
 * Turns Rich Text into the content of a QTextDocument. readRtf() empties the document and runs the
 * parser, which hands text runs and paragraph ends to a sink that inserts them through one cursor.
 * The sink opens an edit block when made and closes it in finish(), so finish() has to be the last
 * call.
 */
#include "richtextdocument.h"

#include "viewer/richtext.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {

using richtext::CharFormat;
using richtext::Sink;

class DocumentSink : public Sink
{
public:
    explicit DocumentSink(QTextDocument *document) : m_cursor(document)
    {
        m_cursor.beginEditBlock();
    }

    void text(const QString &text, const CharFormat &format) override
    {
        m_cursor.insertText(text, qtFormat(format));
    }

    void paragraph(Qt::Alignment alignment, const CharFormat &format) override
    {
        // The alignment belongs to the paragraph now ending, so it goes on the current block
        // before the next one starts. The new block gets a blank format and inherits none of it.
        align(alignment);
        m_cursor.insertBlock(QTextBlockFormat(), qtFormat(format));
    }

    void finish(Qt::Alignment alignment) override
    {
        align(alignment);
        m_cursor.endEditBlock();
    }

private:
    static QTextCharFormat qtFormat(const CharFormat &format)
    {
        QTextCharFormat f;
        if (format.bold)
            f.setFontWeight(QFont::Bold);
        if (format.italic)
            f.setFontItalic(true);
        if (format.underline)
            f.setFontUnderline(true);
        // Half points allow sizes such as 21, which is 10.5 pt. Zero sets no size.
        if (format.halfPoints > 0)
            f.setFontPointSize(format.halfPoints / 2.0);
        return f;
    }

    void align(Qt::Alignment alignment)
    {
        QTextBlockFormat block = m_cursor.blockFormat();
        block.setAlignment(alignment);
        m_cursor.setBlockFormat(block);
    }

    QTextCursor m_cursor;
};

} // namespace

namespace richtext {

void readRtf(const QByteArray &rtf, QTextDocument *document)
{
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    document->clear();
    {
        DocumentSink sink(document);
        read(rtf, sink);
    }
    document->setUndoRedoEnabled(undo);
}

} // namespace richtext
