#pragma once
// What ostrelk-cli is asked to do, read from its arguments. A fault in them
// is a usage error: the program says what is wrong and ends with 2 before
// it opens any port.
#include "serial/linesettings.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

enum class CliCommand { None, Exec, Upload, List, Verify, Run, Stop };

struct CliArguments
{
    enum class Answer { None, Help, Version };
    Answer answer = Answer::None;
    // Empty: the settings file's port.
    QStringList ports;
    std::optional<qint32> baudRate;
    std::optional<Parity> parity;
    std::optional<StreamProtocol> flow;
    // How long the controller may stay silent; also the bound of a wait for
    // a network server's answer to the opening.
    int timeoutMs = 2000;
    bool json = false;
    CliCommand command = CliCommand::None;
    QString argument; // exec's TEXT, the FILE of upload, list and verify
    // upload: the first line of FILE to send, counted from 1 as an editor
    // counts them.
    int fromLine = 1;
    // The usage error; empty when the arguments are fine.
    QString error;
};

// The arguments without the program's name.
CliArguments parseCliArguments(const QStringList &arguments);

QString commandName(CliCommand c);
// The text of --help, naming the settings file in use.
QByteArray cliHelpText(const QString &settingsFile);
QByteArray cliVersionText();

// Exit codes, for people and for scripts alike.
namespace cliexit {
constexpr int Done = 0;
constexpr int Refused = 1;     // a line refused by the controller, or verify found a difference
constexpr int Usage = 2;
constexpr int PortUnusable = 3; // cannot be opened, or is in use
constexpr int Silent = 4;      // the controller stayed silent, or the port was lost
} // namespace cliexit
