#pragma once
// The terminal's working state shared by the window and its collaborators.
// One object per window, so every test starts from a fresh one. The reply
// state lives in the ControllerSession.
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

struct TerminalState
{
    quint16 ScreenLines = 0; // screen capacity; 0 until the first activation

    QString DirBas;     // folder of BASIC program files
    quint16 Period = 0; // carried from the settings file to the settings file

    // Upload state. The stop button reads Loading and sets AbortLoad. The
    // lines belong to the source that started the upload; each line owns its
    // bytes.
    bool Loading = false;
    bool AbortLoad = false;
    std::unique_ptr<QList<QByteArray>> LoadLines;

    QString QuickFileName;
    quint16 MacroCount = 0;
    QString BrowseRoot;
};
