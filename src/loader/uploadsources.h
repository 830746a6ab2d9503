#pragma once
// Where a program to upload comes from: the open dialog, a file dropped on
// the window, the clipboard.
#include "terminal/controls.h"
#include <QByteArray>
#include <QStringList>
#include <functional>

struct TerminalState;
struct OpenDialog;
class Uploader;
class Dialogs;

class UploadSources
{
public:
    UploadSources(TerminalState &state, Uploader &uploader, Dialogs &dialogs, OpenDialog &OP,
                  const Controls &ui, std::function<void()> showTerminalMode);

    void pmLoadFileClick();
    void WMDropFiles(const QStringList &files);
    void N7Click();

private:
    // True, with a status text, while an upload or another exchange runs.
    bool refuseWhileBusy();
    void showLoading(const QString &name);
    void restoreCaptions();
    // False, after a box with the system's reason, when the file cannot be read.
    bool readProgram(const QString &path, QByteArray *text);
    // Fills LoadLines from text, uploads, shows failText on false, frees the lines.
    bool runUpload(const QByteArray &text, const QString &failText);
    void showTerminal();

    TerminalState &m_state;
    Uploader &m_uploader;
    Dialogs &m_dialogs;
    OpenDialog &m_OP;
    Controls m_ui;
    std::function<void()> m_showTerminalMode;
};
