#include "windowkeys.h"
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>

WindowKeys::WindowKeys(QWidget *window, std::vector<WindowKey> table)
    : QObject(window), m_window(window), m_table(std::move(table))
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
    auto *focus = qobject_cast<QWidget *>(watched);
    if (!focus || focus->window() != m_window)
        return false;
    auto *k = static_cast<QKeyEvent *>(e);
    const QKeyCombination pressed(k->modifiers() & ~Qt::KeypadModifier, Qt::Key(k->key()));
    for (const WindowKey &row : m_table) {
        if (std::find(row.keys.begin(), row.keys.end(), pressed) == row.keys.end())
            continue;
        if (row.takes && !row.takes(focus))
            continue;
        if (!k->isAutoRepeat() || row.actsOnRepeat)
            row.act(focus);
        return true;
    }
    return false;
}
