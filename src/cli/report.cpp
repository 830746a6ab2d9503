/*
 * Turns a port's report into plain text or JSON and works out the exit code of the whole run.
 * shellText brings controller text from code page 866 to the shell's local encoding, while the
 * JSON holds it as Unicode strings. The plain form divides its output between standard output and
 * standard error, so that a script can read results apart from messages. In the JSON and in the
 * run's exit code, a signal takes the place of the port's own code.
 */
#include "report.h"
#include "text/codepage.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>

namespace {

// Writes by length, so a zero byte inside the text does not end it.
void put(FILE *to, const QByteArray &text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), to);
}

QString unicodeText(const QByteArray &oem)
{
    return codepage::oem866ToUnicode(oem);
}

QByteArray differenceText(const LineDifference &d)
{
    // An empty side means the line is absent there: a numbered line holds at least its number, so
    // compareProgram leaves no empty text for a line that exists.
    if (d.inFile.isEmpty())
        return "line " + QByteArray::number(d.number) + " only in the controller: " + shellText(d.inController);
    if (d.inController.isEmpty())
        return "line " + QByteArray::number(d.number) + " missing in the controller: " + shellText(d.inFile);
    return "line " + QByteArray::number(d.number) + " differs: file: " + shellText(d.inFile)
           + " | controller: " + shellText(d.inController);
}

// Commands whose standard output is the controller's own text: their
// result line goes to standard error, so a script reads the text alone.
bool stdoutIsControllerText(const PortReport &r, const PortWork &work)
{
    // A List that names a file prints no program, so its result line may go to standard output.
    return r.command == CliCommand::Exec || (r.command == CliCommand::List && work.file.isEmpty());
}

} // namespace

QByteArray shellText(const QByteArray &oem)
{
    return unicodeText(oem).toLocal8Bit();
}

QString outcomeName(PortReport::Outcome outcome)
{
    switch (outcome) {
    case PortReport::Outcome::Done: return QStringLiteral("done");
    case PortReport::Outcome::Rejected: return QStringLiteral("rejected");
    case PortReport::Outcome::Different: return QStringLiteral("different");
    case PortReport::Outcome::Unopened: return QStringLiteral("port-unusable");
    case PortReport::Outcome::Silent: return QStringLiteral("silent");
    case PortReport::Outcome::Lost: return QStringLiteral("port-lost");
    case PortReport::Outcome::EchoWrong: return QStringLiteral("echo-wrong");
    case PortReport::Outcome::Interrupted: return QStringLiteral("interrupted");
    }
    // Reached only by a value outside the enumeration. Without a default case the compiler can
    // warn when a new outcome has no name above.
    return {};
}

void printReport(const PortReport &r, const PortWork &work, bool several)
{
    const QByteArray mark = several ? r.port.toLocal8Bit() + ": " : QByteArray();
    for (const PortReport::Rejected &rej : r.rejected) {
        QByteArray answer = shellText(rej.answer);
        // An answer of several lines is joined to keep each refusal on one line: "A", CR LF, "B"
        // becomes "A / B".
        answer.replace("\r\n", " / ");
        put(stderr, r.port.toLocal8Bit() + ": line " + QByteArray::number(rej.fileLine) + " refused: "
                        + shellText(rej.line) + " -> " + answer + '\n');
    }
    for (const LineDifference &d : r.differences)
        put(stdout, mark + differenceText(d) + '\n');
    for (const QByteArray &line : r.answerLines)
        put(stdout, mark + shellText(line) + '\n');
    if (r.command == CliCommand::List && work.file.isEmpty())
        put(stdout, r.program);
    // Flushed before the result line, so the order holds when both streams end in the same
    // terminal.
    std::fflush(stdout);
    // The result line counts as ordinary output only after success; a failure or a signal sends it
    // to standard error whatever the command.
    const bool toStdout = r.exitCode == cliexit::Done && r.signal == 0 && !stdoutIsControllerText(r, work);
    put(toStdout ? stdout : stderr, r.summary.toLocal8Bit() + '\n');
    std::fflush(toStdout ? stdout : stderr);
}

QJsonObject reportJson(const PortReport &r)
{
    QJsonObject o;
    o.insert(QStringLiteral("port"), r.port);
    o.insert(QStringLiteral("command"), commandName(r.command));
    o.insert(QStringLiteral("outcome"), outcomeName(r.outcome));
    // The shell's convention: signal 2 gives 130, whatever exitCode holds.
    o.insert(QStringLiteral("exitCode"), r.signal ? 128 + r.signal : r.exitCode);
    o.insert(QStringLiteral("message"), r.summary);
    o.insert(QStringLiteral("linesSent"), r.linesSent);
    o.insert(QStringLiteral("total"), r.total);
    if (r.resumeFrom > 0)
        o.insert(QStringLiteral("resumeFrom"), r.resumeFrom);
    QJsonArray rejected;
    for (const PortReport::Rejected &rej : r.rejected) {
        rejected.append(QJsonObject{{QStringLiteral("fileLine"), rej.fileLine},
                                    {QStringLiteral("line"), unicodeText(rej.line)},
                                    {QStringLiteral("answer"), unicodeText(rej.answer)}});
    }
    o.insert(QStringLiteral("rejected"), rejected);
    QJsonArray differences;
    for (const LineDifference &d : r.differences) {
        QJsonObject j{{QStringLiteral("number"), d.number}};
        // Null, not an empty string, marks the side that lacks the line; both keys are present
        // either way.
        j.insert(QStringLiteral("file"), d.inFile.isEmpty() ? QJsonValue() : QJsonValue(unicodeText(d.inFile)));
        j.insert(QStringLiteral("controller"),
                 d.inController.isEmpty() ? QJsonValue() : QJsonValue(unicodeText(d.inController)));
        differences.append(j);
    }
    o.insert(QStringLiteral("differences"), differences);
    if (r.command == CliCommand::Exec) {
        QJsonArray answer;
        for (const QByteArray &line : r.answerLines)
            answer.append(unicodeText(line));
        o.insert(QStringLiteral("answer"), answer);
    }
    if (r.command == CliCommand::List)
        o.insert(QStringLiteral("program"), unicodeText(r.program));
    return o;
}

void printJson(const PortReport &r)
{
    // The compact form has no line breaks, so each port takes one line, in UTF-8 whatever the
    // shell's encoding.
    put(stdout, QJsonDocument(reportJson(r)).toJson(QJsonDocument::Compact) + '\n');
    std::fflush(stdout);
}

int runExitCode(const QList<PortReport> &reports)
{
    // The largest number wins: 1 and 130 give 130. An empty list gives Done.
    int worst = cliexit::Done;
    for (const PortReport &r : reports)
        worst = std::max(worst, r.signal ? 128 + r.signal : r.exitCode);
    return worst;
}
