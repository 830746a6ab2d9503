#pragma once
// What the operator does with the screen itself: select and copy, find,
// clear, the time and hex views. The screen never has the keyboard, so
// its keys are taken here, before the control that has it: Ctrl+C copies
// while the screen holds a selection, Ctrl+A selects all of it while the
// pointer is over it, Ctrl+F opens the find bar, F3 and Shift+F3 step
// through the matches, Ctrl+L clears the screen and its scroll-back.
#include <QObject>

struct Controls;
struct TerminalSettings;
class QLabel;
class QLineEdit;
class QWidget;

class ScreenTools : public QObject
{
public:
    ScreenTools(Controls &ui, TerminalSettings &settings);
    ~ScreenTools() override;

    // The views as the settings file has them.
    void applySettings();

    void copy();
    void clearScreen();
    void setShowTimes(bool on);
    void setHexView(bool on);
    void openFind();
    void closeFind();
    void findNext(bool backward);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void showCount();
    bool screenKey(int key, Qt::KeyboardModifiers mods);

    Controls &m_ui;
    TerminalSettings &m_settings;
    QWidget *m_bar = nullptr;
    QLineEdit *m_text = nullptr;
    QLabel *m_count = nullptr;
};
