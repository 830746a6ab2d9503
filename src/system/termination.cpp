#include "termination.h"
#include <QSocketNotifier>
#ifdef Q_OS_UNIX
#include <chrono>
#include <cstdlib>
#include <thread>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
#ifdef Q_OS_UNIX
// The pipe the handler writes to: [0] read by the event loop, [1] written by
// the handler. Process-wide because a signal handler is.
int g_pipe[2] = {-1, -1};
// The deadline's own pipe: its thread sleeps in a read of [0].
int g_deadline[2] = {-1, -1};

void onSignal(int signal)
{
    const int saved = errno;
    // The signal's number travels as the byte: they are all below 128.
    const char byte = char(signal);
    // A full pipe already holds a request: nothing is lost by dropping this.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    if (g_deadline[1] >= 0)
        [[maybe_unused]] const ssize_t d = ::write(g_deadline[1], &byte, 1);
    errno = saved;
}
#endif
} // namespace

bool TerminationRequests::install()
{
#ifdef Q_OS_UNIX
    if (g_pipe[0] >= 0)
        return true;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    bool ok = true;
    for (int s : {SIGTERM, SIGHUP, SIGINT})
        ok = ::sigaction(s, &sa, nullptr) == 0 && ok;
    return ok;
#else
    return false;
#endif
}

void TerminationRequests::endWithin(int limitMs)
{
#ifdef Q_OS_UNIX
    if (g_deadline[0] >= 0 || ::pipe2(g_deadline, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // The thread's end blocks; the handler's end must not.
    const int flags = ::fcntl(g_deadline[0], F_GETFL);
    ::fcntl(g_deadline[0], F_SETFL, flags & ~O_NONBLOCK);
    std::thread([limitMs] {
        char byte;
        ssize_t n;
        do
            n = ::read(g_deadline[0], &byte, 1);
        while (n < 0 && errno == EINTR);
        if (n <= 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(limitMs));
        std::_Exit(1);
    }).detach();
#else
    Q_UNUSED(limitMs);
#endif
}

TerminationRequests::TerminationRequests(QObject *parent) : QObject(parent)
{
#ifdef Q_OS_UNIX
    if (g_pipe[0] < 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationRequests::drain);
#endif
}

void TerminationRequests::drain()
{
#ifdef Q_OS_UNIX
    // Several signals are one request.
    char buf[64];
    bool any = false;
    ssize_t n;
    while ((n = ::read(g_pipe[0], buf, sizeof buf)) > 0) {
        any = true;
        m_signal = buf[n - 1];
    }
    if (any)
        emit requested();
#endif
}
