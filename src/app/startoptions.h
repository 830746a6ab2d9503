#pragma once
// What the command line asks for before anything else happens. --help and
// --version are answered on standard output and end the program at once,
// before any window, lock or file; every other argument is ignored, as it
// always was.
#include <QByteArray>
#include <QStringList>
#include <optional>

struct AppPaths;

// The program file, found before the application object exists (which is
// what would otherwise tell it).
QString programFilePath(const char *argv0);

// The text --help or --version prints, or nullopt when the arguments
// (the program name left out) ask for neither. The first of them counts.
std::optional<QByteArray> infoText(const QStringList &arguments, const AppPaths &paths);

// Prints the answer to --help or --version and gives the exit code, or
// nullopt when the program is to start.
std::optional<int> answerInfoOption(int argc, char **argv, const AppPaths &paths);
