#pragma once
// What collaborators may do with the window's visible state. The window's
// view owner implements these; nothing below the window holds its widgets.
#include <QString>

class StatusLine
{
public:
    virtual ~StatusLine() = default;
    // One line of text; each write replaces the last and shows at once.
    virtual void setStatus(const QString &text) = 0;
    // The last text given to setStatus: what the program itself said,
    // kept by the view owner, never read from a widget.
    virtual QString status() const = 0;
};

// The window's look during a long operation such as an upload.
class WindowLook
{
public:
    virtual ~WindowLook() = default;
    // The captions above the screen and above the command line.
    virtual void setCaptions(const QString &screenCaption, const QString &commandCaption) = 0;
    virtual void restoreCaptions() = 0;
    // Busy: command line locked with a notice, menu and its keys off, wait
    // cursor over the screen, the gauge at 0 in place of the command caption.
    // Idle puts all of it back and shows the terminal screen.
    virtual void setBusy(bool busy, const QString &notice = {}) = 0;
    virtual void setProgress(int percent) = 0;
    // The terminal view with its first tab.
    virtual void showTerminal() = 0;
    // Text shown in the viewer (the clipboard before its upload).
    virtual void setViewerText(const QString &text) = 0;
    virtual void setWindowCaption(const QString &title) = 0;
};

// Where the window shows that a session log is being written.
class SessionLogLook
{
public:
    virtual ~SessionLogLook() = default;
    // The log's file, or empty when none is written.
    virtual void showSessionLog(const QString &path) = 0;
};
