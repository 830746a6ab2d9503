#pragma once
// The viewer view and the help page: program files shown (and edited) in
// the viewer and uploaded from it, the help page next to the program, Esc
// and F2 in the viewer. The text lives in the window's viewer control and
// is never written back to any file.
#include "viewerwindow.h"
#include <QByteArray>
#include <QString>
#include <optional>

struct TerminalState;
struct OpenDialog;
class ControllerSession;
class Uploader;
class Dialogs;
class StatusLine;
class WindowLook;

class Viewer
{
public:
    Viewer(TerminalState &state, ControllerSession &session, Uploader &uploader, Dialogs &dialogs,
           OpenDialog &OP, StatusLine &status, WindowLook &look, ViewerWindow &window,
           QString helpPath);

    // "Просмотр": the viewer with the text it holds, or a file asked for
    // when it holds none.
    void pmVievFileClick();
    // "Открыть файл": another file into the viewer, whatever view it is in.
    void pmViev_CloseClick();
    // A program file named on the command line or handed over by a second
    // start: shown in the viewer as one chosen in "Просмотр" is, and nothing
    // is sent. A file that cannot be read is named in a box, with the
    // reason, and the view stays as it was; false then.
    bool showFile(const QString &path);
    // "Загрузить": the viewer's text into the controller.
    void pmViev_LoadFileClick();
    // A key released in the viewer; true when it was handled.
    bool MVievKeyUp(int key);
    // The tab "Справка".
    void ShowHelpMode();
    // F1 in the command line.
    void showHelpFromCommandLine();

private:
    bool showHelp(HelpEntry from);
    // The file's bytes; nullopt after a box naming the file and the reason.
    std::optional<QByteArray> read(const QString &path);
    bool loadProgramFile(const QString &path);

    TerminalState &m_state;
    ControllerSession &m_session;
    Uploader &m_uploader;
    Dialogs &m_dialogs;
    OpenDialog &m_OP;
    StatusLine &m_status;
    WindowLook &m_look;
    ViewerWindow &m_window;
    QString m_helpPath;
};

inline const QString kViewTitle = QStringLiteral("Открытие файла для просмотра");
inline const QString kViewingCaption = QStringLiteral("Просмотр файла ");
