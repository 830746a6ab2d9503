/*
 * Turns the command line into one of three outcomes: a fault on standard error, a help or version
 * text on standard output, or a list of program files for a normal start. One parser pass yields
 * the fault, the answer and the files together, and the text is then chosen from the answer.
 * Nothing is kept between calls, so the same arguments can be parsed again with the same result.
 * An exit code tells the caller to end; an empty optional tells it to go on starting.
 */
#include "startoptions.h"
#include "appcontext.h"
#include "system/singleinstance.h"
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#ifndef OSTRELK_VERSION
// Has to be a string literal, since it is joined to its neighbours at compile time in the help and
// version texts.
#define OSTRELK_VERSION "0"
#endif

namespace {

// Qt's own options that take a value, as QGuiApplication, QApplication and
// the X11 platform read them. Known here only so that their values are not
// taken for files and they are no fault; Qt acts on them itself.
const char *const kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry",
    "qwindowicon", "icon", "qwindowtitle", "title", "display", "name", "session", "style",
    "stylesheet", "qmljsdebugger", "dialogs", "qwindowscreen"};
// Kept apart from the list above because these take no value: in "-reverse a.bas" the second word
// stays a file.
const char *const kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

QByteArray fileLine(const char *what, const QString &path, const char *whenMissing = nullptr)
{
    QByteArray line = QByteArray("  ") + what;
    // Pads the label to 17 columns so the paths line up: "  settings" is 10 characters and gets 7
    // spaces. A label longer than that is not cut, but would run straight into its path.
    line = line.leftJustified(17, ' ') + QFile::encodeName(QDir::toNativeSeparators(path));
    if (whenMissing && !QFileInfo::exists(path))
        line += whenMissing;
    return line + '\n';
}

QByteArray helpText(const AppPaths &paths)
{
    QByteArray text =
        "Usage: ostrelk [OPTION]... [FILE]...\n"
        "Ostrelk " OSTRELK_VERSION " - terminal for controllers that run the Korvex Basic\n"
        "interpreter, over a serial port.\n"
        "\n"
        "Each FILE, a BASIC program, is shown in the viewer; nothing is sent to the\n"
        "controller before the operator asks for it. When a copy of the program\n"
        "runs already, the files go to that copy, its window comes to the front,\n"
        "and this start ends.\n"
        "\n"
        "  -h, --help     show this help, with the files in use, and exit\n"
        "      --version  show the version and the licence, and exit\n"
        "\n"
        "Qt's own options are taken as well, e.g. -platform NAME, -style NAME,\n"
        "-display DISPLAY, -reverse.\n"
        "\n"
        "Files in use:\n";
    text += fileLine("settings", paths.ini, " (not written yet)");
    text += fileLine("quick calls", paths.kbm, " (not written yet)");
    text += fileLine("help page", paths.hlp, " (missing)");
    // No note is passed for the lock, so its line is the same whether the file exists or not.
    text += fileLine("one-copy lock", instanceLockPath());
    text += "\n"
            "Settings and quick calls are kept next to the program when its folder is\n"
            "writable and no system folder, else in $XDG_CONFIG_HOME/ostrelk\n"
            "(~/.config/ostrelk when unset), made on the first write. The help page is\n"
            "read from next to the program, else from the installed data folder.\n";
    return text;
}

const QByteArray kVersionText = "ostrelk " OSTRELK_VERSION "\n"
                                "Copyright (c) the Ostrelk authors\n"
                                "Licence: MIT <https://opensource.org/licenses/MIT>\n"
                                "This is free software: you are free to change and redistribute it.\n"
                                "There is NO WARRANTY, to the extent permitted by law.\n";

} // namespace

StartOptions parseStartOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Qt's options are words after one dash (-platform); ours are read the
    // same way, so -help is --help and not -h -e -l -p.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOption(help);
    parser.addOption(version);
    // The value name is what makes an option consume the next word: "-style fusion a.bas" leaves
    // only a.bas as a file, and "-style" as the last word is a fault.
    for (const char *name : kQtOptionsWithValue) {
        QCommandLineOption o(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }
    for (const char *name : kQtFlags) {
        QCommandLineOption o(QString::fromLatin1(name));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }

    StartOptions options;
    // The parser takes the first argument for the program's name.
    if (!parser.parse(QStringList{QStringLiteral("ostrelk")} + arguments)) {
        // The answer stays None and the files stay empty here, so a caller has to look at the
        // error first.
        options.error = parser.errorText();
        return options;
    }
    // The names come in the order they were given, so "--version -h" answers with the version.
    // Qt's options match neither test and are passed over.
    for (const QString &name : parser.optionNames()) {
        if (help.names().contains(name)) {
            options.answer = StartOptions::Answer::Help;
            break;
        }
        if (version.names().contains(name)) {
            options.answer = StartOptions::Answer::Version;
            break;
        }
    }
    options.files = parser.positionalArguments();
    return options;
}

// A fault in the arguments also gives nullopt, just like a plain start; only parseStartOptions
// tells the two apart.
std::optional<QByteArray> infoText(const QStringList &arguments, const AppPaths &paths)
{
    switch (parseStartOptions(arguments).answer) {
    case StartOptions::Answer::Help: return helpText(paths);
    case StartOptions::Answer::Version: return kVersionText;
    case StartOptions::Answer::None: break;
    }
    return std::nullopt;
}

std::optional<int> answerInfoOption(int argc, char **argv, const AppPaths &paths, QStringList *files)
{
    QStringList arguments;
    // Starts at 1 to leave out the program name, which parseStartOptions puts back for the parser.
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const StartOptions options = parseStartOptions(arguments);
    // Checked before infoText, which would let faulty arguments through as a normal start.
    if (!options.error.isEmpty()) {
        const QByteArray text = "ostrelk: " + options.error.toLocal8Bit()
                                + "\nTry 'ostrelk --help' for more information.\n";
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        return 1;
    }
    const auto text = infoText(arguments, paths);
    if (!text) {
        if (files) {
            // Whatever the caller's list held is dropped, but only on this path; after a fault or
            // an answer it is left untouched.
            files->clear();
            // Relative names are resolved against this process's current folder: "a.bas" started
            // from /home/u becomes /home/u/a.bas. A copy already running may have another current
            // folder and would look in the wrong place.
            for (const QString &f : options.files)
                files->append(QFileInfo(f).absoluteFilePath());
        }
        return std::nullopt;
    }
    std::fwrite(text->constData(), 1, size_t(text->size()), stdout);
    // Buffered output may fail only when it is flushed, on a full disk for instance, so the flush
    // decides the exit code.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
