#pragma once
// The one place for keys that act across the main window, whichever of its
// controls has the focus and whether or not the command line is enabled:
// F8 stops a running upload, F4 during one is refused aloud, Alt+C sends the break sequence, Ctrl+0 ... Ctrl+9
// make quick calls, Ctrl+= (Ctrl++) and Ctrl+- zoom. Each acts on the press and the press goes no further, so
// no letter lands in the command line and a release acts nowhere else.
#include <QObject>
#include <functional>

class QWidget;

struct WindowKeyActions
{
    std::function<bool()> uploading;       // F8 then stops the upload
    std::function<void()> stopUpload;
    // F4 during an upload, when the command line that owns the key is off:
    // the upload command, which refuses and says why as the button does.
    std::function<void()> uploadFile;
    std::function<void()> breakSequence;   // Alt+C
    std::function<void(int)> quickCall;    // Ctrl+n; absent: the keys pass
    // Whether the control the key went to may make a quick call; refused,
    // the key goes nowhere.
    std::function<bool(QWidget *)> quickCallsAllowed;
    std::function<void(int)> zoom;         // +1 larger, -1 smaller; absent: the keys pass
};

class WindowKeys : public QObject
{
public:
    WindowKeys(QWidget *window, WindowKeyActions actions);
    ~WindowKeys() override;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QWidget *m_window;
    WindowKeyActions m_actions;
};
