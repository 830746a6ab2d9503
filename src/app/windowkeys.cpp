#include "windowkeys.h"
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

WindowKeys::WindowKeys(QWidget *window, WindowKeyActions actions)
    : QObject(window), m_window(window), m_actions(std::move(actions))
{
    // Seen before any control of the window: a disabled command line
    // receives nothing, and the window itself only what no control took.
    qApp->installEventFilter(this);
}

WindowKeys::~WindowKeys()
{
    qApp->removeEventFilter(this);
}

bool WindowKeys::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    // Keys typed into a dialog belong to the dialog.
    if (!w || w->window() != m_window)
        return false;
    auto *k = static_cast<QKeyEvent *>(e);
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;

    if (k->key() == Qt::Key_F8 && m_actions.uploading && m_actions.uploading()) {
        if (m_actions.stopUpload)
            m_actions.stopUpload();
        return true;
    }
    if (k->key() == Qt::Key_F4 && mods == Qt::NoModifier && m_actions.uploading && m_actions.uploading()) {
        if (!k->isAutoRepeat() && m_actions.uploadFile)
            m_actions.uploadFile();
        return true;
    }
    if (k->key() == Qt::Key_C && mods == Qt::AltModifier) {
        if (!k->isAutoRepeat() && m_actions.breakSequence)
            m_actions.breakSequence();
        return true;
    }
    // Ctrl++ is Ctrl+Shift+= on most layouts.
    if ((mods & ~Qt::ShiftModifier) == Qt::ControlModifier && m_actions.zoom) {
        if (k->key() == Qt::Key_Equal || k->key() == Qt::Key_Plus) {
            m_actions.zoom(+1);
            return true;
        }
        if (k->key() == Qt::Key_Minus) {
            m_actions.zoom(-1);
            return true;
        }
    }
    if (k->key() >= Qt::Key_0 && k->key() <= Qt::Key_9 && mods == Qt::ControlModifier &&
        m_actions.quickCall) {
        if (!k->isAutoRepeat() && (!m_actions.quickCallsAllowed || m_actions.quickCallsAllowed(w)))
            m_actions.quickCall(k->key() - Qt::Key_0);
        return true;
    }
    return false;
}
