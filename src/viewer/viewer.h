#pragma once
// The viewer view and the help page: program files shown (and edited) in
// the viewer and uploaded from it, the help page next to the program, Esc
// and F2 in the viewer. The text lives in the window's viewer control and
// is never written back to any file.
#include "viewerwindow.h"
#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QString>
#include <QStringList>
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
    // Several such files, as handed over at once: the last that can be read
    // is shown, the others are only checked, and those that cannot be read
    // are named in one box, the first few of them with the count.
    void showFiles(const QStringList &paths);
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
    void display(const QString &path, const QByteArray &bytes);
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
// The box for many files that could not be read: %1 how many, %2 the
// first few with their reasons, one a line.
inline const QString kUnreadableFiles = QStringLiteral("Не удалось прочитать файлы (%1):\n%2");
inline const QString kMoreUnreadable = QStringLiteral("... и ещё %1");
inline const QString kViewingCaption = QStringLiteral("Просмотр файла ");
inline const QString kNoHelpFile = QStringLiteral("Справка недоступна: нет файла %1");
inline const QString kHelpUploadCaption = QStringLiteral("Загрузка страницы справки");
inline const QString kUploadHelpQuestion =
    QStringLiteral("В просмотре - страница справки, а не программа. Загрузить её в контроллер?");
