#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Runs korvex-sim for a test or a benchmark: the code under test opens
// linkPath() as its serial port and finds a Korvex Basic controller there.
class SimPeer {
public:
    // One line of the simulator's transcript: a read (in) or a write (out).
    struct Event {
        qint64 us = 0;
        bool in = false;
        QByteArray bytes;
    };
    // A line of the transcript about the line itself: "unplug" with the
    // device that went away, "replug" with the one that took its place,
    // "clear" when the faults were dropped.
    struct Mark {
        qint64 us = 0;
        QByteArray what;
        QString device;
    };
    enum TranscriptMode { NoTranscript, WithTranscript };

    SimPeer();
    ~SimPeer();
    SimPeer(const SimPeer &) = delete;
    SimPeer &operator=(const SimPeer &) = delete;

    // $KORVEX_SIM when set, else korvex-sim beside the running program.
    static QString program();

    // Starts the simulator with a fresh link and waits (bounded) until it
    // reads from it. Options such as "--fault", "silent" go in extraArgs.
    bool start(const QStringList &extraArgs = {}, TranscriptMode mode = NoTranscript);
    // SIGTERM, then waits for the exit; the simulator removes its link.
    void stop();
    // A fresh simulator on the link of the last start, as a controller
    // switched back on after a hang-up; the transcript starts anew.
    bool restart(const QStringList &extraArgs = {}, TranscriptMode mode = NoTranscript);
    // Drops every fault the simulator was started with (SIGUSR1) and waits,
    // bounded, until it says so; later bytes meet a well-behaved controller.
    bool clearFaults(int timeoutMs = 5000);
    bool isRunning() const;
    // After an unplug fault: waits (bounded) for the simulator to publish the
    // link again, running the event loop meanwhile so the code under test
    // goes on. device() then names the new pseudo-terminal.
    bool waitForReplug(int timeoutMs = 5000);

    QString linkPath() const { return link_; }
    QString device() const { return device_; }
    QString transcriptPath() const { return transcript_; }
    QString errorString() const { return error_; }
    QList<Event> transcript() const;
    static QList<Event> parseTranscript(const QByteArray &text);
    QList<Mark> marks() const;
    static QList<Mark> parseMarks(const QByteArray &text);

    // For tests that watch the exit itself, e.g. after a hang-up fault.
    QProcess &process() { return process_; }

private:
    bool launch(const QStringList &extraArgs, TranscriptMode mode);
    bool fail(const QString &message);
    bool takeReadyLine();
    bool waitForLine(int timeoutMs, const char *what);
    QByteArray readTranscript() const;

    std::unique_ptr<QTemporaryDir> dir_;
    QProcess process_;
    QString link_;
    QString device_;
    QString transcript_;
    QString error_;
};
