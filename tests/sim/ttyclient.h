#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

class QProcess;

// Talks to the simulator the way a serial port program does: opens the link
// raw, writes bytes (one at a time where a test wants lock-step) and reads
// with poll() against a deadline, so no test waits on a guess.
class TtyClient {
public:
    static constexpr int kTimeoutMs = 5000;

    TtyClient() = default;
    ~TtyClient();
    TtyClient(const TtyClient &) = delete;
    TtyClient &operator=(const TtyClient &) = delete;

    bool open(const QString &path);
    void close();
    int fd() const { return fd_; }

    // Writes everything; while the line is full, what comes back is kept, so
    // a long write cannot dead-lock against the simulator's echo.
    bool write(const QByteArray &bytes, int timeoutMs = kTimeoutMs);
    // Sends each byte only after the echo of the one before has come back;
    // CR, LF and the stop byte get no echo and are not waited for.
    // Returns what came back.
    QByteArray type(const QByteArray &bytes, int timeoutMs = kTimeoutMs);
    // Types the line, sends CR and returns the echo and the answer up to and
    // including the first prompt.
    QByteArray command(const QByteArray &line, int timeoutMs = kTimeoutMs);

    // Returns everything up to and including the first `marker`, or all that
    // came (without the marker) when the deadline passed first.
    QByteArray readUntil(const QByteArray &marker, int timeoutMs = kTimeoutMs);
    QByteArray readExactly(int count, int timeoutMs = kTimeoutMs);
    // What has been received and not yet handed out, without waiting.
    QByteArray takeReceived();
    // True once the simulator's end is gone (read gives EOF or EIO).
    bool waitForHangup(int timeoutMs = kTimeoutMs);

private:
    bool receive(const QDeadlineTimer &deadline);

    int fd_ = -1;
    QByteArray received_;
    bool hungUp_ = false;
};

// Waits (bounded) for the "ready DEVICE" line of a simulator started by the
// test itself; returns the device, or an empty string.
QString waitForReady(QProcess &process, int timeoutMs = TtyClient::kTimeoutMs);
