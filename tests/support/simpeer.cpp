/*
 * Runs the simulator as a child process and follows it through the lines it prints on standard
 * output. A start or restart ends in launch(), which blocks until a "ready" line names the device;
 * later lines are awaited in an event loop, so the code under test keeps running. Signals go the
 * other way, to clear faults or to end the process. The transcript is a file in the temporary
 * folder, read afresh on each query. Failures return false and leave their text in error_.
 */
#include "simpeer.h"
#include <sys/prctl.h>
#include <csignal>
#include <signal.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

namespace {

// Applied twice in launch(), once to the process start and once to its ready line, so a launch can
// wait about twice this long.
constexpr int kStartTimeoutMs = 5000;
constexpr int kStopTimeoutMs = 5000;

} // namespace

SimPeer::SimPeer() = default;

SimPeer::~SimPeer()
{
    stop();
}

QString SimPeer::program()
{
    const QString fromEnvironment = qEnvironmentVariable("KORVEX_SIM");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/korvex-sim");
}

bool SimPeer::start(const QStringList &extraArgs, TranscriptMode mode)
{
    // The old process must be gone first: QProcess refuses to start while one runs, and replacing
    // dir_ below deletes the folder that holds its link and transcript.
    stop();
    dir_ = std::make_unique<QTemporaryDir>();
    if (!dir_->isValid())
        return fail(QStringLiteral("cannot make a temporary folder: ") + dir_->errorString());
    link_ = dir_->filePath(QStringLiteral("ttySIM"));
    return launch(extraArgs, mode);
}

bool SimPeer::restart(const QStringList &extraArgs, TranscriptMode mode)
{
    stop();
    if (!dir_)
        return fail(QStringLiteral("restart before a start"));
    // The folder outlives a restart, so the last run's events would otherwise still be there to be
    // read.
    QFile::remove(dir_->filePath(QStringLiteral("transcript.txt")));
    return launch(extraArgs, mode);
}

bool SimPeer::launch(const QStringList &extraArgs, TranscriptMode mode)
{
    // Cleared up front so that a failed launch does not leave the device or transcript of the run
    // before on show.
    error_.clear();
    device_.clear();
    transcript_.clear();

    QStringList args{QStringLiteral("--link"), link_};
    if (mode == WithTranscript) {
        transcript_ = dir_->filePath(QStringLiteral("transcript.txt"));
        args << QStringLiteral("--transcript") << transcript_;
    }
    args << extraArgs;

    // The simulator's complaints belong in the test's log, not in a pipe
    // that nobody reads.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setReadChannel(QProcess::StandardOutput);
    // A test that crashes must not leave its controller running (and
    // holding the test runner's output pipe open).
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_.start(program(), args);
    if (!process_.waitForStarted(kStartTimeoutMs))
        return fail(QStringLiteral("cannot start %1: %2").arg(program(), process_.errorString()));

    QDeadlineTimer deadline(kStartTimeoutMs);
    // waitForReadyRead() can return on part of a line, hence the loop; the single deadline bounds
    // all the passes together.
    while (!process_.canReadLine()) {
        const bool more = process_.state() == QProcess::Running && !deadline.hasExpired()
                          && process_.waitForReadyRead(int(deadline.remainingTime()));
        if (!more) {
            stop();
            return fail(QStringLiteral("%1 did not report ready").arg(program()));
        }
    }
    if (!takeReadyLine()) {
        // stop() does not touch error_, so the text set by takeReadyLine() survives it.
        stop();
        return false;
    }
    return true;
}

bool SimPeer::takeReadyLine()
{
    const QByteArray line = process_.readLine().trimmed();
    if (!line.startsWith("ready "))
        return fail(QStringLiteral("unexpected line from the simulator: ") + QString::fromLocal8Bit(line));
    // Skips the six characters of "ready ": "ready /dev/pts/7" gives "/dev/pts/7".
    device_ = QString::fromLocal8Bit(line.mid(6));
    return true;
}

// Leaves the line unread for the caller to take. A complete line already buffered counts even if
// the process has since ended, because it is looked for before the state is checked.
bool SimPeer::waitForLine(int timeoutMs, const char *what)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!process_.canReadLine()) {
        if (process_.state() != QProcess::Running)
            return fail(QStringLiteral("the simulator ended before it could %1").arg(QLatin1String(what)));
        if (deadline.hasExpired())
            return fail(QStringLiteral("the simulator did not %1 in %2 ms").arg(QLatin1String(what)).arg(timeoutMs));
        // An event loop rather than waitForReadyRead: the terminal under test
        // keeps its timers and its port meanwhile.
        QEventLoop loop;
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
        // Wakes the loop when the process ends, so the state check above reports it at once
        // instead of after the full timeout.
        QObject::connect(&process_, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(qMax<qint64>(1, deadline.remainingTime()), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

bool SimPeer::waitForReplug(int timeoutMs)
{
    // The new link is announced in the same form as at the start, so device_ is updated by the
    // same parser.
    return waitForLine(timeoutMs, "publish the link again") && takeReadyLine();
}

bool SimPeer::clearFaults(int timeoutMs)
{
    // Needed before the signal: processId() is 0 when nothing runs, and kill() with 0 would signal
    // the test's own process group.
    if (process_.state() != QProcess::Running)
        return fail(QStringLiteral("no simulator to clear the faults of"));
    ::kill(pid_t(process_.processId()), SIGUSR1);
    if (!waitForLine(timeoutMs, "clear its faults"))
        return false;
    // Expects the very next line to be the answer, so a "ready" line from a replug must have been
    // taken by waitForReplug() beforehand.
    const QByteArray line = process_.readLine().trimmed();
    if (line != "cleared")
        return fail(QStringLiteral("unexpected line from the simulator: ") + QString::fromLocal8Bit(line));
    return true;
}

void SimPeer::stop()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(kStopTimeoutMs)) {
            process_.kill();
            process_.waitForFinished(kStopTimeoutMs);
        }
    }
}

bool SimPeer::isRunning() const
{
    return process_.state() == QProcess::Running;
}

bool SimPeer::fail(const QString &message)
{
    error_ = message;
    return false;
}

QByteArray SimPeer::readTranscript() const
{
    QFile file(transcript_);
    if (transcript_.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QList<SimPeer::Event> SimPeer::transcript() const
{
    return parseTranscript(readTranscript());
}

QList<SimPeer::Mark> SimPeer::marks() const
{
    return parseMarks(readTranscript());
}

// "1500 in 0d0a" becomes us 1500, in true and the two bytes CR LF. Lines of another shape are
// skipped without an error, among them the marks.
QList<SimPeer::Event> SimPeer::parseTranscript(const QByteArray &text)
{
    QList<Event> events;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.size() != 3 || (fields[1] != "in" && fields[1] != "out"))
            continue; // a line still being written, or not ours
        bool ok = false;
        Event e;
        e.us = fields[0].toLongLong(&ok);
        // A failed conversion yields 0, which would otherwise pass for an event at time zero.
        if (!ok)
            continue;
        e.in = fields[1] == "in";
        e.bytes = QByteArray::fromHex(fields[2]);
        events.append(e);
    }
    return events;
}

QList<SimPeer::Mark> SimPeer::parseMarks(const QByteArray &text)
{
    QList<Mark> marks;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        // "clear" needs a third field as well, and it ends up in device like the other two: "2000
        // unplug /dev/pts/5" gives us 2000 and device "/dev/pts/5".
        if (fields.size() != 3 || (fields[1] != "unplug" && fields[1] != "replug" && fields[1] != "clear"))
            continue;
        bool ok = false;
        Mark m;
        m.us = fields[0].toLongLong(&ok);
        if (!ok)
            continue;
        m.what = fields[1];
        m.device = QString::fromLocal8Bit(fields[2]);
        marks.append(m);
    }
    return marks;
}
