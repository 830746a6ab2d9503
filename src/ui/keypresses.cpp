/*
 * Pairs key releases with earlier presses: the event filter feeds both into a table of held keys,
 * and a release found there is removed and signalled with the modifiers stored at its press.
 */
#include "keypresses.h"
#include <QKeyEvent>
#include <QWidget>

void KeyPresses::pressed(const QKeyEvent &e)
{
    if (!e.isAutoRepeat())
        m_down.insert(e.key(), e.modifiers());
}

std::optional<Qt::KeyboardModifiers> KeyPresses::released(const QKeyEvent &e)
{
    // A held key repeats releases too; taking the entry out on one would lose the real release.
    if (e.isAutoRepeat())
        return std::nullopt;
    const auto press = m_down.constFind(e.key());
    if (press == m_down.cend())
        return std::nullopt;
    const Qt::KeyboardModifiers mods = press.value();
    m_down.erase(press);
    return mods;
}

OwnKeyReleases::OwnKeyReleases(QWidget *watched, Foreign foreign)
    : QObject(watched), m_foreign(foreign)
{
    watched->installEventFilter(this);
}

bool OwnKeyReleases::eventFilter(QObject *, QEvent *e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
        m_pressed.pressed(*static_cast<QKeyEvent *>(e));
        return false;
    case QEvent::FocusOut:
        // Keys held now are released elsewhere.
        m_pressed.clear();
        return false;
    case QEvent::KeyRelease: {
        const auto mods = m_pressed.released(*static_cast<QKeyEvent *>(e));
        if (!mods)
            return m_foreign == Foreign::Drop;
        // Stays false when no slot sets it, so the widget then handles the release itself.
        bool handled = false;
        emit released(static_cast<QKeyEvent *>(e)->key(), *mods, &handled);
        return handled;
    }
    default:
        return false;
    }
}
