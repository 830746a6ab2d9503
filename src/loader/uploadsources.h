#pragma once
// Where a program to upload comes from: the open dialog, a file dropped on
// the window, the clipboard; the quick calls go through uploadFile too.
#include <QByteArray>
#include <QStringList>
#include <optional>

struct TerminalState;
struct OpenDialog;
class Uploader;
class Dialogs;
class ControllerSession;
class StatusLine;
class WindowLook;

class UploadSources
{
public:
    UploadSources(TerminalState &state, ControllerSession &session, Uploader &uploader,
                  Dialogs &dialogs, OpenDialog &OP, StatusLine &status, WindowLook &look);

    void pmLoadFileClick();
    void WMDropFiles(const QStringList &files);
    void N7Click();
    // "Продолжить загрузку": the lines an upload that ended early left.
    void pmResumeClick();

    // Uploads a program file under the caption of its name; failText is the
    // box shown when the upload ends early. False when nothing went through.
    bool uploadFile(const QString &path, const QString &failText);
    // True, with a status text, while an upload or another exchange runs.
    bool refuseWhileBusy();

private:
    // The file's program text; nullopt after a box that says why not.
    std::optional<QByteArray> readProgram(const QString &path);
    // Fills LoadLines from text, uploads, shows failText on false, frees the lines.
    bool runUpload(QByteArray text, const QString &failText);

    TerminalState &m_state;
    ControllerSession &m_session;
    Uploader &m_uploader;
    Dialogs &m_dialogs;
    OpenDialog &m_OP;
    StatusLine &m_status;
    WindowLook &m_look;
};

inline const QString kUploadEndedEarly = QStringLiteral("Загрузка закончена досрочно");
inline const QString kUploadInterrupted = QStringLiteral("Загрузка прервана досрочно");
