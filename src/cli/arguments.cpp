/*
 * Reads the command line into a CliArguments and supplies the help and version texts.
 * parseCliArguments() goes through the arguments once, applying options as they come and
 * collecting the other words; only afterwards are the words checked against the command table, so
 * options may stand before or after the command. The first problem ends the parsing with its text
 * in `error`, and the other fields then hold just what was read up to there. Nothing is printed
 * here: a wish for help or the version is noted in `answer`.
 */
#include "arguments.h"
#include <QFile>

#ifndef OSTRELK_VERSION
// Has to be a string literal, since the texts below join it to their own literals at compile time.
#define OSTRELK_VERSION "0"
#endif

namespace {

// One row of the command table, which is read both ways: commandWord() goes from the typed word to
// the row, commandName() from the command back to the word. `argument` says whether one further
// word must, may or must not follow.
struct CommandWord
{
    const char *word;
    CliCommand command;
    enum { None, Required, Optional } argument;
};
constexpr CommandWord kCommands[] = {
    {"exec", CliCommand::Exec, CommandWord::Required},
    {"upload", CliCommand::Upload, CommandWord::Required},
    {"list", CliCommand::List, CommandWord::Optional},
    {"verify", CliCommand::Verify, CommandWord::Required},
    {"run", CliCommand::Run, CommandWord::None},
    {"stop", CliCommand::Stop, CommandWord::None},
};

// The match is exact, letter case included. The pointer leads into the constant table, so it stays
// valid and is not to be freed.
const CommandWord *commandWord(const QString &word)
{
    for (const CommandWord &c : kCommands) {
        if (word == QLatin1String(c.word))
            return &c;
    }
    return nullptr;
}

// Options that take a value; the value may follow as the next argument or
// after "=".
const char *const kValueOptions[] = {"port", "baud", "parity", "flow", "timeout", "from"};

// A name listed in kValueOptions also needs its branch in applyValue(): without one the option
// would be accepted and its value dropped without an error.
bool takesValue(const QString &name)
{
    for (const char *o : kValueOptions) {
        if (name == QLatin1String(o))
            return true;
    }
    return false;
}

// Returns the error text, or an empty string when the value was taken. A refused value leaves its
// field as it was. Repeated ports add up, while for the other options the last one given counts.
QString applyValue(CliArguments &a, const QString &name, const QString &value)
{
    bool ok = false;
    if (name == QLatin1String("port")) {
        if (value.isEmpty())
            return QStringLiteral("--port takes a port");
        a.ports << value;
    } else if (name == QLatin1String("baud")) {
        const int baud = value.toInt(&ok);
        if (!ok || baud <= 0)
            return QStringLiteral("--baud takes a positive number, not '%1'").arg(value);
        a.baudRate = baud;
    } else if (name == QLatin1String("parity")) {
        if (value == QLatin1String("none"))
            a.parity = Parity::None;
        else if (value == QLatin1String("even"))
            a.parity = Parity::Even;
        else if (value == QLatin1String("odd"))
            a.parity = Parity::Odd;
        else
            return QStringLiteral("--parity takes none, even or odd, not '%1'").arg(value);
    } else if (name == QLatin1String("flow")) {
        if (value == QLatin1String("none"))
            a.flow = StreamProtocol::None;
        else if (value == QLatin1String("rtscts"))
            a.flow = StreamProtocol::Hardware;
        else
            return QStringLiteral("--flow takes none or rtscts, not '%1'").arg(value);
    } else if (name == QLatin1String("timeout")) {
        const double seconds = value.toDouble(&ok);
        if (!ok || seconds < 0.05 || seconds > 3600)
            return QStringLiteral("--timeout takes seconds from 0.05 to 3600, not '%1'").arg(value);
        // The fraction of a millisecond is dropped: 1.5 gives 1500, and 0.0509 gives 50.
        a.timeoutMs = int(seconds * 1000);
    } else if (name == QLatin1String("from")) {
        const int line = value.toInt(&ok);
        if (!ok || line < 1)
            return QStringLiteral("--from takes a line number from 1, not '%1'").arg(value);
        a.fromLine = line;
    }
    return {};
}

} // namespace

// Gives an empty string for a command that has no row in the table.
QString commandName(CliCommand c)
{
    for (const CommandWord &w : kCommands) {
        if (w.command == c)
            return QString::fromLatin1(w.word);
    }
    return {};
}

CliArguments parseCliArguments(const QStringList &arguments)
{
    CliArguments a;
    QStringList words;
    bool fromGiven = false;
    bool optionsEnd = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        // A lone "-" counts as a word, and so does everything after "--". That is how a text with
        // a leading dash reaches exec: `exec -- -x` has the argument "-x", while `exec -x` stops
        // at an unknown option.
        if (optionsEnd || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            words << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            // The first of help and version wins, so `--version --help` asks for the version. The
            // scan goes on, and a bad option further along still sets `error` beside the answer.
            if (a.answer == CliArguments::Answer::None)
                a.answer = CliArguments::Answer::Help;
            continue;
        }
        if (arg == QLatin1String("--version")) {
            if (a.answer == CliArguments::Answer::None)
                a.answer = CliArguments::Answer::Version;
            continue;
        }
        if (arg == QLatin1String("--json")) {
            a.json = true;
            continue;
        }
        if (!arg.startsWith(QLatin1String("--"))) {
            a.error = QStringLiteral("unknown option '%1'").arg(arg);
            return a;
        }
        QString name = arg.mid(2);
        QString value;
        // Split at the first "=", so a value may contain more of them: `--port=a=b` has the value
        // "a=b". `--port=` has an empty value of its own and does not reach for the next argument.
        const qsizetype eq = name.indexOf(QLatin1Char('='));
        const bool inline_ = eq >= 0;
        if (inline_) {
            value = name.mid(eq + 1);
            name.truncate(eq);
        }
        // Checked before a value is fetched, so an unknown option at the very end is reported as
        // unknown, not as lacking a value. `--json=1` ends here too, because only the bare
        // `--json` was matched above.
        if (!takesValue(name)) {
            a.error = QStringLiteral("unknown option '--%1'").arg(name);
            return a;
        }
        if (!inline_) {
            if (i + 1 >= arguments.size()) {
                a.error = QStringLiteral("--%1 takes a value").arg(name);
                return a;
            }
            // The next argument is taken whatever it looks like, and the loop then skips it.
            // `--baud -5` therefore fails on the number -5, not on an unknown option.
            value = arguments[++i];
        }
        // Noted apart from fromLine, so that the option counts as given whatever its number. The
        // check has to wait until the command is known, as `--from` may come before it.
        fromGiven = fromGiven || name == QLatin1String("from");
        a.error = applyValue(a, name, value);
        if (!a.error.isEmpty())
            return a;
    }
    // Has to come before the check for a command, so that `--help` alone is enough.
    if (a.answer != CliArguments::Answer::None)
        return a;
    if (words.isEmpty()) {
        a.error = QStringLiteral("no command given");
        return a;
    }
    const CommandWord *c = commandWord(words.first());
    if (!c) {
        a.error = QStringLiteral("unknown command '%1'").arg(words.first());
        return a;
    }
    // Set ahead of the checks below, which choose their wording and their rules by it.
    a.command = c->command;
    const qsizetype given = words.size() - 1;
    const qsizetype most = c->argument == CommandWord::None ? 0 : 1;
    if (c->argument == CommandWord::Required && given == 0) {
        a.error = QStringLiteral("%1 takes %2").arg(QLatin1String(c->word),
                                                    a.command == CliCommand::Exec ? QStringLiteral("a TEXT")
                                                                                  : QStringLiteral("a FILE"));
        return a;
    }
    if (given > most) {
        // Only the surplus is quoted: `run now fast` reports 'now fast', and `exec print x`
        // reports 'x', since exec takes its whole line as one argument. All three texts go in
        // through one arg() call, so a "%1" typed by the user is not taken for a placeholder.
        a.error = QStringLiteral("%1 takes %2, not '%3'")
                      .arg(QLatin1String(c->word), most ? QStringLiteral("one argument") : QStringLiteral("no argument"),
                           words.mid(1 + most).join(QLatin1Char(' ')));
        return a;
    }
    // value() gives an empty string when there is no second word, as for `list` without a file.
    a.argument = words.value(1);
    if (fromGiven && a.command != CliCommand::Upload) {
        a.error = QStringLiteral("--from goes with upload only");
        return a;
    }
    // One program file for several controllers would be written by each
    // of them at once, and several programs on one output run together.
    if (a.command == CliCommand::List && a.ports.size() > 1) {
        a.error = QStringLiteral("list reads one controller; verify checks several");
        return a;
    }
    return a;
}

// Nothing ties this text to kCommands, kValueOptions or the limits in applyValue(), so a change
// there has to be made here as well.
QByteArray cliHelpText(const QString &settingsFile)
{
    QByteArray text =
        "Usage: ostrelk-cli [--port PORT]... [--baud N] [--parity none|even|odd]\n"
        "                   [--flow none|rtscts] [--timeout SECONDS] [--json]\n"
        "                   COMMAND [ARGUMENT]\n"
        "Ostrelk " OSTRELK_VERSION " from the shell: commands for controllers that run the\n"
        "Korvex Basic interpreter, in lock-step with the controller's echo and prompt,\n"
        "as the Ostrelk window sends them.\n"
        "\n"
        "Commands:\n"
        "  exec TEXT         type one line, wait for the prompt, print the answer\n"
        "  upload FILE       upload a program line by line; lines the controller\n"
        "                    refused, and its answers, go to standard error\n"
        "  list [FILE]       the controller's program, as the window saves it,\n"
        "                    into FILE or onto standard output\n"
        "  verify FILE       list, and compare with FILE; the differing lines go to\n"
        "                    standard output\n"
        "  run               send run, as F9 in the window does\n"
        "  stop              send the stop byte and wait for the prompt\n"
        "\n"
        "Options:\n"
        "  --port PORT       COMn (mapped by the settings file's [Ports]), a device\n"
        "                    path, tcp://HOST:PORT or rfc2217://HOST:PORT; repeat it\n"
        "                    for several controllers at once. Without it, the port\n"
        "                    of the settings file\n"
        "  --baud N          line speed (else the settings file's)\n"
        "  --parity P        none, even or odd (else the settings file's)\n"
        "  --flow F          none or rtscts (else the settings file's)\n"
        "  --timeout SECONDS how long the controller may stay silent (default 2)\n"
        "  --from LINE       upload: start at line LINE of FILE, to go on after a\n"
        "                    lost port\n"
        "  --json            one JSON object per port on standard output\n"
        "  -h, --help        show this help and exit\n"
        "      --version     show the version and the licence and exit\n"
        "\n"
        "Program files in UTF-8 or code page 866 reach the controller in 866; a\n"
        "file with a character 866 lacks, or a binary file, is refused and nothing\n"
        "is sent. Ctrl+C or SIGTERM stops every upload after its current line.\n"
        "\n"
        "Exit codes: 0 done; 1 the controller refused a line, or verify found a\n"
        "difference; 2 wrong arguments or a file that cannot go; 3 the port cannot\n"
        "be opened or is in use; 4 the controller stayed silent or the port was\n"
        "lost; 130 or 143 stopped by SIGINT or SIGTERM. With several ports, the\n"
        "highest.\n"
        "\n"
        "Settings file (read, never written):\n  ";
    // The path is turned into the bytes the file system uses for it, since the text is a byte
    // array and the path may hold more than ASCII.
    text += QFile::encodeName(settingsFile);
    text += "\n";
    return text;
}

QByteArray cliVersionText()
{
    return "ostrelk-cli " OSTRELK_VERSION "\n"
           "Copyright (c) the Ostrelk authors\n"
           "Licence: MIT <https://opensource.org/licenses/MIT>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}
