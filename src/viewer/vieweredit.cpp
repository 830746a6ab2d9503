#include "vieweredit.h"
#include <QKeyEvent>

ViewerEdit::ViewerEdit(QWidget *parent) : QTextEdit(parent)
{
    // The text is ours to show; what is pasted in is text too.
    setAcceptRichText(false);
}

void ViewerEdit::keyPressEvent(QKeyEvent *e)
{
    if (!e->isAutoRepeat())
        m_pressed.insert(e->key());
    QTextEdit::keyPressEvent(e);
}

void ViewerEdit::keyReleaseEvent(QKeyEvent *e)
{
    // A release whose press went elsewhere (the Esc that closed a dialog)
    // is not ours.
    if (e->isAutoRepeat() || !m_pressed.remove(e->key())) {
        QTextEdit::keyReleaseEvent(e);
        return;
    }
    bool handled = false;
    emit keyReleased(e->key(), e->modifiers(), &handled);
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
