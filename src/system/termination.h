#pragma once
#include <QObject>

class QSocketNotifier;

// The system's requests to end the program: SIGTERM (a shutdown, `kill`),
// SIGHUP (the terminal it was started from went away) and SIGINT (Ctrl+C
// there). Unhandled, each ends the process on the spot, and with it the
// settings and the quick-call list that closing the window writes.
//
// A signal handler may do next to nothing, so it writes a byte into a pipe;
// the event loop reads it and emits requested().
class TerminationRequests : public QObject
{
    Q_OBJECT
public:
    // Catches the signals from now on, for the life of the process. Early in
    // main: a request that comes before the event loop runs is kept in the
    // pipe and reported once a TerminationRequests exists.
    static bool install();
    // From the first request on, the process ends within `limit` whatever
    // the event loop is doing: a thread of its own waits for the signal and
    // then for the limit, so a handler that never returns to the loop (a
    // flood of work, a stuck read) cannot keep the process, and the lock,
    // alive. Exits with 1: the settings are not known to be written. Only
    // for the program itself; tests that raise signals call install() alone.
    static void endWithin(int limitMs);

    explicit TerminationRequests(QObject *parent = nullptr);

    // The signal of the last request (SIGINT, SIGTERM, SIGHUP), 0 before
    // any: a shell tells them apart by the exit code, 128 plus the number.
    int signalNumber() const { return m_signal; }

signals:
    void requested();

private:
    void drain();

    QSocketNotifier *m_notifier = nullptr;
    int m_signal = 0;
};
