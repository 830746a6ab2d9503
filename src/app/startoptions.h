#pragma once
// What the command line asks for before anything else happens: GNU-style
// options read by QCommandLineParser, beside Qt's own (-platform, -style,
// -display ...), which Qt reads from the same arguments. --help and
// --version are answered on standard output, a fault in the arguments on
// standard error, and each ends the program at once, before any window,
// lock or file. The other arguments name program files to show.
#include <QByteArray>
#include <QStringList>
#include <optional>
#include "system/apppaths.h"

struct AppPaths;


struct StartOptions
{
    enum class Answer { None, Help, Version };
    Answer answer = Answer::None;
    // A fault in the arguments, as the message to print; the program ends
    // with 1 and does nothing else.
    QString error;
    // Program files to show in the viewer, as given.
    QStringList files;
};

// The arguments with the program name left out. When both --help and
// --version are given, the first counts.
StartOptions parseStartOptions(const QStringList &arguments);

// The text --help or --version prints, or nullopt when the arguments
// (the program name left out) ask for neither.
std::optional<QByteArray> infoText(const QStringList &arguments, const AppPaths &paths);

// Prints the answer to --help or --version, or the fault, and gives the
// exit code; nullopt when the program is to start, with the files named
// (made absolute) in `files`.
std::optional<int> answerInfoOption(int argc, char **argv, const AppPaths &paths,
                                    QStringList *files = nullptr);
