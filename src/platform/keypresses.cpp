/*
 * Pairs a key's release with its remembered press, using that press up.
 */
#include "keypresses.h"
#include <QKeyEvent>

void KeyPresses::pressed(const QKeyEvent &e)
{
    // A held key's repeats would overwrite the modifiers stored at first press.
    if (!e.isAutoRepeat())
        m_down.insert(e.key(), e.modifiers());
}

std::optional<Qt::KeyboardModifiers> KeyPresses::released(const QKeyEvent &e)
{
    if (e.isAutoRepeat())
        return std::nullopt;
    const auto press = m_down.constFind(e.key());
    if (press == m_down.cend())
        return std::nullopt;
    // Copied out first: the erase invalidates the iterator.
    const Qt::KeyboardModifiers mods = press.value();
    m_down.erase(press);
    return mods;
}
