#pragma once
// The terminal's working state, shared by the window and its collaborators.
// One object per window, so every test starts from a fresh one.
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

struct TerminalState
{
    // Receive accumulator and reply flags.
    QByteArray RxText;
    bool RxSeen = false;
    bool PromptSeen = false;
    bool ProtectTimeout = false;

    quint16 ScreenLines = 0; // screen capacity; 0 until the first activation

    QString DirBas;     // folder of BASIC program files
    quint16 Period = 0; // carried from the settings file to the settings file

    // Upload state: the lines of the program being uploaded, owned by the
    // source that started the upload.
    bool Loading = false;
    bool AbortLoad = false;
    std::unique_ptr<QList<QByteArray>> LoadLines;

    QString QuickFileName;
    quint16 MacroCount = 0;
    QString SavedStatus;
    QString BrowseRoot;

    // A send or an upload is waiting for the controller. Text commands that
    // would start a second exchange inside that wait are refused.
    bool Exchanging = false;
};
