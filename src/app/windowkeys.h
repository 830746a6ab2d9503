#pragma once
// The one table of keys that act across the main window, whichever of its
// controls has the focus and whether or not the command line is enabled
// (the rows themselves are in terminalwindow_keys.cpp). A key is seen
// before any control of the window: a row that takes it acts on the press
// and the press goes no further, so no letter lands in the command line
// and a release acts nowhere else. A key no row takes goes on to the
// control that has the focus; keys typed into a dialog belong to the
// dialog.
#include <QKeyCombination>
#include <QObject>
#include <functional>
#include <vector>

class QWidget;

struct WindowKey
{
    // The keys of the row, with the modifiers as pressed (the keypad's
    // flag aside): Ctrl++ is Ctrl+Shift+= on most layouts, so a row may
    // name several.
    std::vector<QKeyCombination> keys;
    // Whether the row takes the key now, given the control that has the
    // focus; absent: always.
    std::function<bool(QWidget *focus)> takes;
    // What the key does. A held key's repeats are taken but act only where
    // acting again is harmless.
    std::function<void(QWidget *focus)> act;
    bool actsOnRepeat = false;
};

class WindowKeys : public QObject
{
public:
    WindowKeys(QWidget *window, std::vector<WindowKey> table);
    ~WindowKeys() override;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QWidget *m_window;
    std::vector<WindowKey> m_table;
};
