#pragma once
// Where a program to upload comes from: the open dialog, a file dropped on
// the window, the clipboard; the quick calls go through uploadFile too.
#include <QByteArray>
#include <QStringList>
#include <functional>
#include <optional>

#include "uploader.h"

struct OpenDialog;
class Dialogs;
class ControllerSession;
class StatusLine;
class WindowLook;

// The clipboard's text; nullopt when it holds none. The window reads it:
// the clipboard is the desktop's, and the upload engine stays clear of it.
// Asked only once an upload from it may start.
using ClipboardText = std::function<std::optional<QString>()>;

class UploadSources
{
public:
    UploadSources(ControllerSession &session, Uploader &uploader, Dialogs &dialogs, OpenDialog &openDialog,
                  StatusLine &status, WindowLook &look, ClipboardText clipboardText);

    // Each of these starts its upload and returns at its first wait; the
    // upload reports its end itself.
    // "Загрузить файл" and F4: a file chosen in the open dialog.
    void uploadFromOpenDialog();
    // Files dropped on the window: the first, when it is a program file.
    void uploadDropped(const QStringList &files);
    void uploadFromClipboard();
    // Several lines pasted into the command line, once the operator agreed:
    // uploaded as the clipboard's text is.
    void uploadPastedText(const QString &text);
    // "Продолжить загрузку": the lines an upload that ended early left.
    void resumeUpload();

    // Uploads a program file under the caption of its name; failBox is the
    // box shown when the upload ends early.
    QCoro::Task<UploadResult> uploadFile(QString path, QString failBox);
    // Uploads a program text (in the controller's code page) under a caption
    // that names where it comes from.
    QCoro::Task<UploadResult> uploadText(QByteArray text, QString caption, QString failBox);
    // True, with a status text, while an upload or another exchange runs.
    bool refuseWhileBusy();

    // "Загрузка файла: " and the file.
    static QString fileCaption(const QString &path);

private:
    void uploadClipboardText(const QString &text);
    // The file's program text; nullopt after a box that says why not.
    std::optional<QByteArray> readProgram(const QString &path);
    // Shows the caption while the upload runs and reports its result.
    // The upload starts once the caption shows.
    QCoro::Task<UploadResult> run(QString caption, QString failBox,
                                  std::function<QCoro::Task<UploadResult>()> upload);
    QCoro::Task<> uploadDroppedFile(QString path);
    void showCaptions(const QString &caption);
    void restoreCaptionsAfterReports();

    ControllerSession &m_session;
    Uploader &m_uploader;
    Dialogs &m_dialogs;
    OpenDialog &m_openDialog;
    StatusLine &m_status;
    WindowLook &m_look;
    ClipboardText m_clipboardText;
    // Counts the captions shown, so that a restore waiting for a box to
    // close does not take away the caption of an upload started since.
    quint64 m_captionsShown = 0;
};

inline const QString kFromClipboard = QStringLiteral("Загрузка из буфера обмена");
inline const QString kUploadEndedEarly = QStringLiteral("Загрузка закончена досрочно");
inline const QString kUploadInterrupted = QStringLiteral("Загрузка прервана досрочно");
