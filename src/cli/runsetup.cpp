/*
 * Turns the parsed arguments and the settings into a RunSetup: one target for each port and the
 * work they share. Ports are resolved first, then the command's text or program is prepared. The
 * first failure fills the error and returns at once, leaving whatever was built so far, so a
 * caller must look at the error before using the targets or the work.
 */
#include "runsetup.h"
#include "loader/programtext.h"
#include "text/codepage.h"
#include <QRegularExpression>

bool resolvePort(const QString &port, const PortSettings &settings, PortTarget *target, QString *error)
{
    target->name = port;
    target->portMap = settings.portMap;
    static const QRegularExpression comName(QStringLiteral("^COM([0-9]+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = comName.match(port);
    if (m.hasMatch()) {
        // toInt gives 0 for a number too large for an int, so COM99999999999 fails the range check
        // just as COM0 does.
        const int n = m.captured(1).toInt();
        if (n < 1 || n > kMaxPortNo) {
            *error = QStringLiteral("%1: ports run from COM1 to COM%2").arg(port).arg(kMaxPortNo);
            return false;
        }
        target->portNumber = quint16(n);
        // The name is rebuilt from the number, so com3 and COM03 come out alike and prepareRun
        // sees them as the same port.
        target->name = portName(n);
        return true;
    }
    // A device or an address the settings do not name: the link reaches it
    // through a number of its own, mapped for this run only and never
    // written anywhere.
    target->portNumber = quint16(kMaxPortNo);
    // The map is the target's own copy: several devices in one run can share this number, and an
    // entry the settings have for it stays as it was.
    target->portMap.insert(kMaxPortNo, port);
    return true;
}

namespace {
bool readProgramLines(const CliArguments &a, PortWork &work, QString *error)
{
    QString refusal;
    const auto program = programtext::loadProgram(a.argument, &refusal);
    if (!program) {
        *error = refusal;
        return false;
    }
    const QList<QByteArray> lines = programtext::splitLines(*program);
    // Verify takes the whole file; fromLine plays no part in it.
    if (a.command == CliCommand::Verify) {
        work.fileLines = lines;
        return true;
    }
    if (a.fromLine > lines.size()) {
        *error = QStringLiteral("--from %1: %2 has %3 lines").arg(a.fromLine).arg(a.argument).arg(lines.size());
        return false;
    }
    // fromLine counts from 1: --from 3 with five lines takes indexes 2 to 4, and the numbers noted
    // below are still those of the file, 3 to 5.
    for (qsizetype i = a.fromLine - 1; i < lines.size(); ++i) {
        work.fileLines << lines[i];
        // Which of the file's lines the upload types: those its
        // preparation keeps, each on its own.
        QList<QByteArray> one{lines[i]};
        // Works on a copy, so fileLines keeps the line as it was read.
        Uploader::prepareLines(one);
        if (!one.isEmpty())
            work.sentLineNumbers << int(i + 1);
    }
    return true;
}
} // namespace

RunSetup prepareRun(const CliArguments &a, const PortSettings &settings)
{
    RunSetup setup;
    const QStringList ports = a.ports.isEmpty() ? QStringList{portName(settings.portNumber)} : a.ports;
    for (const QString &port : ports) {
        PortTarget target;
        if (!resolvePort(port, settings, &target, &setup.error))
            return setup;
        target.line = settings.line;
        // Only the options given replace the settings' values; the rest of the line stays as
        // configured.
        if (a.baudRate)
            target.line.baudRate = *a.baudRate;
        if (a.parity)
            target.line.parity = *a.parity;
        if (a.flow)
            target.line.flow = *a.flow;
        for (const PortTarget &earlier : std::as_const(setup.targets)) {
            if (earlier.name == target.name) {
                setup.error = QStringLiteral("%1 is named twice").arg(target.name);
                return setup;
            }
        }
        setup.targets << target;
    }
    PortWork &work = setup.work;
    work.command = a.command;
    work.timeoutMs = a.timeoutMs;
    work.file = a.argument;
    switch (a.command) {
    case CliCommand::Exec: {
        // For Exec the argument is the command's text, not a file name.
        work.file.clear();
        // The same rule as the window's command line: a character 866
        // lacks is refused, never replaced by a look-alike.
        codepage::Unmappable bad;
        const auto oem = codepage::unicodeToOem866(a.argument, &bad);
        if (!oem) {
            setup.error = codepage::unmappableMessage(bad);
            return setup;
        }
        work.execLine = *oem;
        break;
    }
    case CliCommand::Upload:
    case CliCommand::Verify:
        if (!readProgramLines(a, work, &setup.error))
            return setup;
        break;
    // Nothing to prepare. For List, an empty work.file is what makes printReport write the program
    // to standard output.
    case CliCommand::List:
    case CliCommand::Run:
    case CliCommand::Stop:
    case CliCommand::None: break;
    }
    return setup;
}
