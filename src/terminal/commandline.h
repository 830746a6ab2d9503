#pragma once
// The keys of the command line, its history, the hot keys and the raw-byte
// and break commands.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

struct TerminalState;
class ControllerSession;
class LineSender;
class Dialogs;
class CommandEdit;
class StatusLine;
class Screen;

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
    CommandLine(TerminalState &state, ControllerSession &session, LineSender &sender,
                Dialogs &dialogs, CommandEdit &edt, StatusLine &status, CommandLineActions actions);

    // A key released in the command line; true when it was handled.
    bool EdtKeyUp(int key, Qt::KeyboardModifiers shift);

    void sendCommandLine(); // Enter
    void spRunClick();
    void spContClick();
    void spNewClick();
    void spStopClick();     // also F8
    void breakSequence();   // Alt+C
    void sendRawBytes();    // F10
    // A click on a screen line copies it into the command line.
    void MtermClick(Screen &screen);

    // "1B/5B/41" -> the bytes; on a bad part, nullopt and *bad names it.
    static std::optional<QByteArray> parseRawBytes(const QString &text, QString *bad);
    // Text as the controller's code page holds it; nullopt, with the first
    // character that it cannot hold in *bad, when it cannot hold them all.
    static std::optional<QByteArray> toControllerText(const QString &text, QChar *bad);

private:
    void sendWord(const char *word);

    TerminalState &m_state;
    ControllerSession &m_session;
    LineSender &m_sender;
    Dialogs &m_dialogs;
    CommandEdit &m_edt;
    StatusLine &m_status;
    CommandLineActions m_actions;
};
