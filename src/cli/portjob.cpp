/*
 * Carries one command through on one controller and puts the result in a PortReport. run() opens
 * the port, then awaits the coroutine for the command, which takes a token from the session, makes
 * its exchange and fills in the report; endedBy() words the exchanges that broke off, except the
 * upload's, which words its own. stopOnSignal() can come in at any wait: it leaves the signal in
 * m_signal, and the code that resumes reads it there.
 */
#include "portjob.h"
#include "listing/programlisting.h"
#include "system/filewrite.h"
#include "serial/serialdevice.h"

namespace {
using End = ControllerSession::End;
using Outcome = PortReport::Outcome;

// The empty line a controller puts before its prompt is no answer.
QList<QByteArray> withoutEndBlankLines(QList<QByteArray> lines)
{
    // Only the end is trimmed: "A", "", "B", "" becomes "A", "", "B".
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}
} // namespace

PortJob::PortJob(PortTarget target, std::unique_ptr<SerialDevice> device, QObject *parent)
    : QObject(parent), m_target(std::move(target)), m_link(std::move(device)), m_session(m_link),
      m_uploader(m_session, *this, *this)
{
    // From here on the session reports each uploaded line to uploadLine(), which feeds
    // linesDone().
    m_session.setObserver(this);
    m_link.setPortMap(m_target.portMap);
    m_link.setPortNumber(m_target.portNumber);
    m_link.setLineSettings(m_target.line);
    // m_opening is set only while open() waits, so an opening that settles within the call to
    // m_link.open() is not handled here.
    connect(&m_link, &SerialLink::openChanged, this, [this](bool open) {
        if (open && m_opening)
            m_opening->set();
    });
    connect(&m_link, &SerialLink::openFailed, this, [this](const PortError &e) {
        if (m_opening) {
            m_openFailure = e;
            m_opening->set();
        }
    });
}

PortJob::~PortJob()
{
    // The members are destroyed after this body, so the session must let go of its observer while
    // that is still whole.
    m_session.setObserver(nullptr);
}

QString PortJob::portText() const
{
    // A port named by its number is told with its device, as the window
    // tells it; a device or an address as it was given.
    return m_target.name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive) ? m_link.portText(false)
                                                                              : m_target.name;
}

QCoro::Task<std::optional<PortError>> PortJob::open()
{
    // Three results are possible: open at once, failed at once, or still under way; the last is
    // waited for below.
    const OpenResult opened = m_link.open();
    if (opened.opened())
        co_return std::nullopt;
    if (opened.failed())
        co_return opened.error;
    OneShot settled;
    // settled lives in this coroutine's frame, so the pointer to it must be cleared before the
    // coroutine returns.
    m_opening = &settled;
    m_openFailure.reset();
    co_await settled.wait();
    m_opening = nullptr;
    // The link itself is asked, since the wait ends the same way for success, failure and a
    // signal. A signal may even close a port that had just opened.
    if (m_link.isOpen())
        co_return std::nullopt;
    if (m_openFailure)
        co_return *m_openFailure;
    co_return PortError{PortError::OpenFailed, portText(), QStringLiteral("the opening was given up")};
}

void PortJob::stopOnSignal(int signal)
{
    // The first signal counts; later ones change nothing.
    if (m_signal)
        return;
    m_signal = signal;
    if (m_opening) {
        // Nothing was typed yet: the opening is given up.
        m_link.close();
        // Wakes open() whether or not closing made the link emit anything; a second set() does
        // nothing.
        m_opening->set();
        return;
    }
    // With no exchange under way there is nothing to cut short; m_signal stays set for whoever
    // looks next.
    if (!m_session.busy())
        return;
    // An upload that accepts the stop ends at a whole line, so m_cutShort stays false and run()
    // does not call backToPrompt(). If stop() returns false, the exchange is interrupted like any
    // other.
    if (m_uploader.running() && m_uploader.stop())
        return;
    // Set before the interrupt, so it already holds when the exchange resumes.
    m_cutShort = true;
    m_session.interrupt();
}

// work is held by reference across every wait, so the caller must keep it alive until the task
// ends; Fleet passes its own member.
QCoro::Task<PortReport> PortJob::run(const PortWork &work)
{
    PortReport report;
    report.port = m_target.name;
    report.command = work.command;
    m_session.setReplyPeriod(work.timeoutMs);
    const auto failure = co_await open();
    // Asked before failure, because a signal during the opening closes the port and open() then
    // returns an error too. exitCode stays 0 here; the signal number tells what happened.
    if (m_signal) {
        report.outcome = Outcome::Interrupted;
        report.signal = m_signal;
        report.summary = QStringLiteral("%1: stopped before anything was sent").arg(portText());
        co_return report;
    }
    if (failure) {
        report.outcome = Outcome::Unopened;
        report.exitCode = cliexit::PortUnusable;
        report.summary = QStringLiteral("%1: the port cannot be opened: %2").arg(portText(), failure->reason);
        co_return report;
    }
    switch (work.command) {
    case CliCommand::Exec: co_await exec(work, report); break;
    case CliCommand::Upload: co_await upload(work, report); break;
    case CliCommand::List:
    case CliCommand::Verify: co_await list(work, report); break;
    case CliCommand::Run: co_await sendRun(report); break;
    case CliCommand::Stop: co_await sendStop(report); break;
    case CliCommand::None: break;
    }
    // A command that ended on its own before the signal could cut in
    // reports as it ended.
    if (report.outcome == Outcome::Interrupted && m_cutShort)
        co_await backToPrompt();
    // Comes last, since backToPrompt() needs the port open.
    m_link.close();
    co_return report;
}

void PortJob::endedBy(End end, PortReport &report)
{
    // A signal outweighs the way the exchange ended: NoAnswer with m_signal 2 is reported as
    // Interrupted with signal 2, not as Silent.
    if (end == End::Interrupted || (m_signal && end != End::Answered)) {
        report.outcome = Outcome::Interrupted;
        report.signal = m_signal;
        report.summary = QStringLiteral("%1: stopped by a signal").arg(portText());
        return;
    }
    // Silent, EchoWrong and Lost share exit code 4; the outcome tells them apart. Any end not
    // named below counts as Lost.
    report.exitCode = cliexit::Silent;
    report.outcome = end == End::NoAnswer ? Outcome::Silent
                     : end == End::EchoWrong ? Outcome::EchoWrong
                                             : Outcome::Lost;
    switch (report.outcome) {
    case Outcome::Silent:
        report.summary = QStringLiteral("%1: the controller stayed silent").arg(portText());
        break;
    case Outcome::EchoWrong:
        report.summary = QStringLiteral("%1: the controller's echo was not what was typed").arg(portText());
        break;
    default: report.summary = QStringLiteral("%1: the port was lost").arg(portText()); break;
    }
}

QCoro::Task<> PortJob::backToPrompt()
{
    if (!m_link.isOpen())
        co_return;
    const auto token = m_session.take(ControllerSession::Holder::Command);
    if (token)
        co_await m_session.stopAndAwaitPrompt(token);
}

QCoro::Task<> PortJob::exec(const PortWork &work, PortReport &report)
{
    const auto token = m_session.take(ControllerSession::Holder::Command);
    // What the window's command line does with a line and Enter, then the
    // prompt awaited.
    const auto reply = co_await m_session.typeLine(token, work.execLine, {.awaitPrompt = true});
    // A line typed correctly but not followed by the prompt counts as silence, though reply.ok()
    // holds.
    if (!reply.ok() || !reply.promptCame) {
        endedBy(reply.ok() ? End::NoAnswer : reply.end, report);
        co_return;
    }
    report.answerLines = withoutEndBlankLines(reply.answerLines());
    const QByteArray said = Uploader::answerText(reply.answer);
    // A program line answered with text was not stored, as in an upload.
    if (Uploader::isNumbered(work.execLine) && !said.isEmpty()) {
        report.outcome = Outcome::Rejected;
        report.exitCode = cliexit::Refused;
        report.rejected.append({1, work.execLine, said});
        report.summary = QStringLiteral("%1: the controller refused the line").arg(portText());
        co_return;
    }
    // Text after a line without a number is the normal answer, so the outcome stays Done, as it
    // does for a numbered line with no text.
    report.summary = QStringLiteral("%1: answered").arg(portText());
}

QCoro::Task<> PortJob::sendRun(PortReport &report)
{
    const auto token = m_session.take(ControllerSession::Holder::Command);
    // As F9 sends it: the echo awaited, the CR sent, and nothing awaited
    // after it; what the program prints is its own business.
    const auto reply = co_await m_session.typeLine(token, QByteArrayLiteral("run"), {});
    if (!reply.ok()) {
        endedBy(reply.end, report);
        co_return;
    }
    report.summary = QStringLiteral("%1: run sent").arg(portText());
}

QCoro::Task<> PortJob::sendStop(PortReport &report)
{
    const auto token = m_session.take(ControllerSession::Holder::Command);
    const End end = co_await m_session.stopAndAwaitPrompt(token);
    if (end != End::Answered) {
        endedBy(end, report);
        co_return;
    }
    report.summary = QStringLiteral("%1: stopped, at its prompt").arg(portText());
}

// Serves both List and Verify: the program is fetched the same way, then either saved or compared.
QCoro::Task<> PortJob::list(const PortWork &work, PortReport &report)
{
    const auto token = m_session.take(ControllerSession::Holder::Listing);
    const auto listed = co_await listing::listProgram(m_session, token);
    if (!listed.ok()) {
        // A listing can fail although its last exchange was answered. Passed on as Answered it
        // would be reported as a lost port, so it is told as a wrong echo.
        endedBy(listed.end == End::Answered ? End::EchoWrong : listed.end, report);
        co_return;
    }
    report.program = listed.program;
    const QList<QByteArray> lines = listing::programLines(listed.program);
    if (work.command == CliCommand::List) {
        report.total = lines.size();
        report.summary = QStringLiteral("%1: a program of %2 lines").arg(portText()).arg(lines.size());
        if (work.file.isEmpty())
            co_return;
        QString reason;
        if (!replaceFileWhole(work.file, listed.program, &reason)) {
            // The outcome stays Done, as the controller did its part; only the exit code and the
            // summary tell that the file was not written.
            report.exitCode = cliexit::Usage;
            report.summary = QStringLiteral("%1: the program could not be saved to %2: %3")
                                 .arg(portText(), work.file, reason);
            co_return;
        }
        report.summary += QStringLiteral(", saved to %1").arg(work.file);
        co_return;
    }
    // A copy, since prepareLines() changes the list in place. The preparation matches the one
    // upload() applies to find its lines.
    QList<QByteArray> expected = work.fileLines;
    Uploader::prepareLines(expected);
    report.differences = compareProgram(expected, lines);
    report.total = lines.size();
    if (report.differences.isEmpty()) {
        report.summary = QStringLiteral("%1: the same as %2").arg(portText(), work.file);
        co_return;
    }
    report.outcome = Outcome::Different;
    report.exitCode = cliexit::Refused;
    report.summary = QStringLiteral("%1: %2 lines differ from %3")
                         .arg(portText())
                         .arg(report.differences.size())
                         .arg(work.file);
}

QCoro::Task<> PortJob::upload(const PortWork &work, PortReport &report)
{
    // Set before the first wait, so the progress line shows the right total while uploadLine()
    // counts up.
    m_total = work.sentLineNumbers.size();
    m_linesDone = 0;
    const UploadResult result = co_await m_uploader.upload(work.fileLines);
    report.total = result.total;
    report.linesSent = result.sent;
    // The rejected lines are among those sent, in order: each is found
    // after the one before it.
    QList<QByteArray> prepared = work.fileLines;
    // Rejected lines come back as they were sent, so they are sought in a prepared copy, whose
    // index also serves for sentLineNumbers.
    Uploader::prepareLines(prepared);
    qsizetype at = 0;
    for (const AnsweredLine &r : result.rejected) {
        while (at < prepared.size() && prepared[at] != r.line)
            ++at;
        report.rejected.append({int(work.sentLineNumbers.value(at)), r.line, r.answer});
        // Steps past the match, so equal lines get their own numbers: with "20 B" prepared at
        // indexes 1 and 2 and sentLineNumbers 5, 7, 8, two refusals give 7 and 8, not 7 twice.
        ++at;
    }
    const qsizetype firstLeft = result.total - result.left.size();
    const auto lineOf = [&](qsizetype i) { return work.sentLineNumbers.value(i); };
    const QString sentText = QStringLiteral("%1 of %2 lines sent").arg(result.sent).arg(result.total);
    switch (result.outcome) {
    case UploadResult::Outcome::Done:
    case UploadResult::Outcome::Refused:
        // The list decides, not the outcome: an upload that ran to its end counts as refused when
        // at least one line was rejected.
        if (!report.rejected.isEmpty()) {
            report.outcome = Outcome::Rejected;
            report.exitCode = cliexit::Refused;
            report.summary = QStringLiteral("%1: uploaded, %2; the controller refused %3")
                                 .arg(portText(), sentText)
                                 .arg(report.rejected.size());
        } else {
            report.summary = QStringLiteral("%1: uploaded, %2").arg(portText(), sentText);
        }
        co_return;
    case UploadResult::Outcome::Stopped:
    case UploadResult::Outcome::Failed: break;
    }
    // An upload broken off by interrupt() may end as Failed, so m_signal is asked as well. One
    // that finished despite the signal has already returned above as uploaded.
    if (result.outcome == UploadResult::Outcome::Stopped || m_signal) {
        report.outcome = Outcome::Interrupted;
        report.signal = m_signal;
    } else {
        report.exitCode = cliexit::Silent;
        // The session's own words say how the exchange ended.
        report.outcome = !m_link.isOpen()                                     ? Outcome::Lost
                         : result.reason == m_session.endText(End::EchoWrong) ? Outcome::EchoWrong
                                                                             : Outcome::Silent;
    }
    // With firstLeft 0 there is no last sent line to name.
    const QString after = firstLeft == 0 ? QStringLiteral("before the first line")
                                         : QStringLiteral("after line %1 of %2").arg(lineOf(firstLeft - 1)).arg(work.file);
    const QString why = report.outcome == Outcome::Interrupted ? QStringLiteral("stopped by a signal")
                        : report.outcome == Outcome::Silent    ? QStringLiteral("the controller stayed silent")
                        : report.outcome == Outcome::EchoWrong ? QStringLiteral("the controller's echo was wrong")
                                                               : QStringLiteral("the port was lost");
    // A line number of the file, not an index, so it can be given to --from as it stands even when
    // some file lines are not sent.
    report.resumeFrom = lineOf(firstLeft);
    report.summary = QStringLiteral("%1: %2 %3 (%4, %5 left); go on with: upload %6 --from %7")
                         .arg(portText(), why, after, sentText)
                         .arg(result.left.size())
                         .arg(work.file)
                         .arg(report.resumeFrom);
}
