#pragma once
// The keys of the command line, its history, the hot keys and the raw-byte
// and break commands.
#include "controller/session.h"
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class Dialogs;
class CommandText;
class StatusLine;

// What the command line asks of the rest of the window.
struct CommandLineActions
{
    std::function<void()> showHelp;   // F1
    std::function<void()> uploadFile; // F4
    std::function<void()> popupMenu;  // F2
    // F8 and the stop button: true when an upload ran and now stops after
    // its line; otherwise the stop byte goes out.
    std::function<bool()> stopUpload;
};

class CommandLine
{
public:
    CommandLine(ControllerSession &session, Dialogs &dialogs, CommandText &commandText,
                StatusLine &status, CommandLineActions actions);

    // A key released in the command line; true when it was handled.
    bool keyReleased(int key, Qt::KeyboardModifiers modifiers);

    // Each returns at its first wait; the answer shows as it comes.
    void sendCommandLine(); // Enter
    void sendRun();
    void sendCont();
    void sendNew();
    void stop();            // F8 and the stop button
    QCoro::Task<> breakSequence(); // Alt+C
    void sendRawBytes();    // F10
    // A click on a screen line puts the line into the command line.
    void takeScreenLine(const QString &line);

    // Types one command, ended by CR, under the token: the controller's
    // answer shows on the screen. The command line is emptied on the way
    // out, unless the operator changed it meanwhile. A failure is told in
    // the status bar.
    QCoro::Task<ControllerSession::LineReply> typeCommand(const ControllerSession::Token &token,
                                                          QByteArray command);

    // "1B/5B/41" -> the bytes; on a bad part, nullopt and *bad names it.
    static std::optional<QByteArray> parseRawBytes(const QString &text, QString *bad);
    // Text as the controller's code page holds it, by the one rule of
    // codepage::unicodeToOem866; nullopt, with the first character that it
    // cannot hold in *bad, when it cannot hold them all.
    static std::optional<QByteArray> toControllerText(const QString &text, QString *bad);

private:
    QCoro::Task<> sendCommand(QString typed, QByteArray command);
    QCoro::Task<> sendWord(QByteArray word);

    ControllerSession &m_session;
    Dialogs &m_dialogs;
    CommandText &m_commandText;
    StatusLine &m_status;
    CommandLineActions m_actions;
};
