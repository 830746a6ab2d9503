#pragma once
// The viewer control: a text edit that reports the release of a key whose
// press it saw, so that Esc and F2 released here act here and nowhere else.
#include "platform/keypresses.h"
#include <QTextEdit>

class ViewerEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit ViewerEdit(QWidget *parent = nullptr);

signals:
    // Before any default handling; set *handled to stop it.
    void keyReleased(int key, Qt::KeyboardModifiers mods, bool *handled);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    KeyPresses m_pressed;
};
