#pragma once
// The keys of the command line, its history, the hot keys and the raw-byte
// and break commands.
#include "controls.h"
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

struct TerminalState;
class TnrComm;
class LineSender;
class Dialogs;

// What the command line asks of the rest of the window.
struct CommandLineActions
{
    std::function<void()> showHelp;     // F1
    std::function<void()> uploadFile;   // F4
    std::function<void()> popupMenu;    // F2
};

class CommandLine
{
public:
    CommandLine(TerminalState &state, TnrComm &comm, LineSender &sender, Dialogs &dialogs,
                const Controls &ui, CommandLineActions actions);

    // A key released in the command line; true when it was handled.
    bool EdtKeyUp(int key, Qt::KeyboardModifiers shift);

    void sendCommandLine(); // Enter
    void spRunClick();
    void spContClick();
    void spNewClick();
    void spStopClick();     // also F8
    void breakSequence();   // Alt+C
    void sendRawBytes();    // F10

    // "1B/5B/41" -> the bytes; on a bad part, nullopt and *bad names it.
    static std::optional<QByteArray> parseRawBytes(const QString &text, QString *bad);

private:
    void sendWord(const char *word);

    TerminalState &m_state;
    TnrComm &m_comm;
    LineSender &m_sender;
    Dialogs &m_dialogs;
    Controls m_ui;
    CommandLineActions m_actions;
};
