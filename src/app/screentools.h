#pragma once
// What the operator does with the screen itself: select and copy, find,
// clear, the time and hex views. The screen never has the keyboard, so its
// keys are rows of the window's key table.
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
    // Screen::Older or Screen::Newer.
    void findNext(bool towardsOlder);
    // Whether the find bar is showing and holds this control.
    bool findBarHolds(const QWidget *w) const;

private:
    void showCount();

    Controls &m_ui;
    TerminalSettings &m_settings;
    QWidget *m_bar = nullptr;
    QLineEdit *m_text = nullptr;
    QLabel *m_count = nullptr;
};
