#pragma once
// The keys a control saw pressed, so that it acts on a release only when
// the press was its own: the Enter or Esc that closed a dialog is released
// into whatever has the focus next, and must do nothing there. The
// modifiers held at the press count, so Ctrl let go a moment before Del is
// still Ctrl+Del.
#include <QHash>
#include <optional>

class QKeyEvent;

class KeyPresses
{
public:
    void pressed(const QKeyEvent &e);
    // The modifiers of this key's own press; nothing for a release whose
    // press went elsewhere, or for an auto-repeat.
    std::optional<Qt::KeyboardModifiers> released(const QKeyEvent &e);
    // The focus left: keys held now are released elsewhere.
    void clear() { m_down.clear(); }

private:
    QHash<int, Qt::KeyboardModifiers> m_down;
};
