#pragma once
// What the viewer, the help page and the program listing ask of the window.
// The window's view owner implements these; nothing here holds a widget.
#include "terminal/scrollback.h"
#include <QByteArray>
#include <QString>
#include <QStringList>

// Where the help page was asked for: its tab, or F1 in the command line.
enum class HelpEntry { Tab, CommandLine };

class ViewerWindow
{
public:
    virtual ~ViewerWindow() = default;

    // Each view selects its own tab, however it was entered.
    // The viewer in place of the screen; the command line stays in sight but
    // locked, of the speed buttons only the stop button works, and the
    // viewer menu offers "Загрузить".
    virtual void showViewerMode() = 0;
    // The help page in place of the screen under its caption, the status
    // text kept for the way back and "<Esc> - выход" shown instead, the
    // viewer menu without "Загрузить". From the tab the quick-call list goes
    // too; from the command line the viewer takes the focus.
    virtual void showHelpMode(HelpEntry from) = 0;
    virtual void hideSpeedButtons() = 0;
    // Esc in the viewer: the terminal view on its first tab, the status text
    // from when the viewer or the help page was entered.
    virtual void leaveViewer() = 0;
    // Selecting a tab from code runs none of the tabs' commands.
    virtual void selectTab(int index) = 0;
    virtual void setScreenCaption(const QString &text) = 0;
    // When the viewer is shown.
    virtual void focusViewer() = 0;
    // The viewer menu, opened from the keyboard.
    virtual void popupViewerMenu() = 0;

    // The viewer's one text, shared by files and the help page.
    virtual bool viewerEmpty() const = 0;
    // Every character as it stands, lines ended by '\n'.
    virtual QString viewerText() const = 0;
    virtual void setViewerPlainText(const QString &text) = 0;
    virtual void setViewerRichText(const QByteArray &rtf) = 0;
    // The text came from the clipboard (an upload from it), from no file.
    virtual bool viewerFromClipboard() const = 0;
};

// The terminal screen as the listing needs it: emptied before, the echoed
// command taken off the top after, put back as it was when the listing fails.
class ScreenLines
{
public:
    virtual ~ScreenLines() = default;
    virtual void clearScreen() = 0;
    // The number the next line the screen gets will carry; lines keep
    // their numbers while they are kept.
    virtual qint64 nextScreenLine() const = 0;
    // Drops the line numbered so when it is still the oldest kept one.
    virtual void removeScreenLine(qint64 line) = 0;
    // What the screen shows, to put back when a listing fails half-way.
    virtual ScrollBack screenSnapshot() const = 0;
    virtual void restoreScreen(const ScrollBack &kept) = 0;
};
