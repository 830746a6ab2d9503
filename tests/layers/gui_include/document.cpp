/*
 * Returns a document's plain text, so it needs a QtGui header.
 */
#include <QString>
#include <QtGui/QTextDocument>

QString documentText(const QTextDocument &document)
{
    return document.toPlainText();
}
