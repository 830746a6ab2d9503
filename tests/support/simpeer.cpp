#include "simpeer.h"
#include <sys/prctl.h>
#include <csignal>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

namespace {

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
    stop();
    error_.clear();
    device_.clear();
    transcript_.clear();

    dir_ = std::make_unique<QTemporaryDir>();
    if (!dir_->isValid())
        return fail(QStringLiteral("cannot make a temporary folder: ") + dir_->errorString());
    link_ = dir_->filePath(QStringLiteral("ttySIM"));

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
    while (!process_.canReadLine()) {
        const bool more = process_.state() == QProcess::Running && !deadline.hasExpired()
                          && process_.waitForReadyRead(int(deadline.remainingTime()));
        if (!more) {
            stop();
            return fail(QStringLiteral("%1 did not report ready").arg(program()));
        }
    }
    const QByteArray line = process_.readLine().trimmed();
    if (!line.startsWith("ready ")) {
        stop();
        return fail(QStringLiteral("unexpected first line from the simulator: ")
                    + QString::fromLocal8Bit(line));
    }
    device_ = QString::fromLocal8Bit(line.mid(6));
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

QList<SimPeer::Event> SimPeer::transcript() const
{
    QFile file(transcript_);
    if (transcript_.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return parseTranscript(file.readAll());
}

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
        if (!ok)
            continue;
        e.in = fields[1] == "in";
        e.bytes = QByteArray::fromHex(fields[2]);
        events.append(e);
    }
    return events;
}
