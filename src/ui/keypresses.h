#pragma once
// The keys a control saw pressed, so that it acts on a release only when
// the press was its own: the Enter or Esc that closed a dialog is released
// into whatever has the focus next, and must do nothing there. The
// modifiers held at the press count, so Ctrl let go a moment before Del is
// still Ctrl+Del.
#include <QHash>
#include <QObject>
#include <optional>

class QKeyEvent;
class QWidget;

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

// The one place where the rule is applied to a widget: watches it and
// reports the release of a key whose press it saw, with the modifiers of
// that press, before the widget's own handling.
class OwnKeyReleases : public QObject
{
    Q_OBJECT
public:
    // What becomes of a release whose press went elsewhere.
    enum class Foreign { PassOn, Drop };
    OwnKeyReleases(QWidget *watched, Foreign foreign);

signals:
    // Set *handled to stop the widget's own handling.
    void released(int key, Qt::KeyboardModifiers modifiers, bool *handled);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    Foreign m_foreign;
    KeyPresses m_pressed;
};
