#pragma once
// The viewer view and the help page: program files shown (and edited) in
// the viewer and uploaded from it, the help page next to the program, Esc
// and F2 in the viewer. The text lives in the window's viewer control and
// is never written back to any file.
#include "viewerwindow.h"
#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QString>
#include <optional>

struct OpenDialog;
class ControllerSession;
class UploadSources;
class Dialogs;
class StatusLine;
class WindowLook;

class Viewer
{
public:
    Viewer(ControllerSession &session, UploadSources &sources, Dialogs &dialogs, OpenDialog &openDialog,
           StatusLine &status, WindowLook &look, ViewerWindow &window, QString helpPath);

    // "Просмотр": the viewer with the text it holds, or a file asked for
    // when it holds none.
    void showViewer();
    // "Открыть файл": another file into the viewer, whatever view it is in.
    void openAnotherFile();
    // A program file named on the command line or handed over by a second
    // start: shown in the viewer as one chosen in "Просмотр" is, and nothing
    // is sent. A file that cannot be read is named in a box, with the
    // reason, and the view stays as it was; false then.
    bool showFile(const QString &path);
    // "Загрузить": the viewer's text into the controller, under the name of
    // the file it came from.
    void uploadViewerText();
    // A key released in the viewer; true when it was handled.
    bool keyReleased(int key);
    // The tab "Справка".
    void showHelpFromTab();
    // F1 in the command line.
    void showHelpFromCommandLine();

private:
    bool showHelp(HelpEntry from);
    // The file's bytes; nullopt after a box naming the file and the reason.
    std::optional<QByteArray> read(const QString &path);
    bool loadProgramFile(const QString &path);
    QCoro::Task<> uploadAndShowTerminal(QByteArray text, QString caption);

    ControllerSession &m_session;
    UploadSources &m_sources;
    Dialogs &m_dialogs;
    OpenDialog &m_openDialog;
    StatusLine &m_status;
    WindowLook &m_look;
    ViewerWindow &m_window;
    QString m_helpPath;
    // The file whose text the viewer holds: a program file or the help page.
    QString m_source;
};

inline const QString kViewTitle = QStringLiteral("Открытие файла для просмотра");
inline const QString kViewingCaption = QStringLiteral("Просмотр файла ");
inline const QString kNoHelpFile = QStringLiteral("Справка недоступна: нет файла %1");
inline const QString kHelpUploadCaption = QStringLiteral("Загрузка страницы справки");
inline const QString kUploadHelpQuestion =
    QStringLiteral("В просмотре - страница справки, а не программа. Загрузить её в контроллер?");
