/*
 * Pairs key releases with presses: a release whose press was recorded here goes out as a signal
 * first, and QTextEdit gets whatever nobody handled.
 */
#include "vieweredit.h"
#include <QKeyEvent>

ViewerEdit::ViewerEdit(QWidget *parent) : QTextEdit(parent)
{
    // The text is ours to show; what is pasted in is text too.
    setAcceptRichText(false);
}

void ViewerEdit::keyPressEvent(QKeyEvent *e)
{
    m_pressed.pressed(*e);
    QTextEdit::keyPressEvent(e);
}

void ViewerEdit::keyReleaseEvent(QKeyEvent *e)
{
    const auto mods = m_pressed.released(*e);
    if (!mods) {
        QTextEdit::keyReleaseEvent(e);
        return;
    }
    bool handled = false;
    // The flag is read once emit returns, so a queued slot would set it too late.
    emit keyReleased(e->key(), *mods, &handled);
    if (handled)
        e->accept();
    else
        QTextEdit::keyReleaseEvent(e);
}

void ViewerEdit::focusOutEvent(QFocusEvent *e)
{
    m_pressed.clear();
    QTextEdit::focusOutEvent(e);
}
