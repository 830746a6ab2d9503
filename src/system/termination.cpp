#include "termination.h"
#include <QSocketNotifier>
#ifdef Q_OS_UNIX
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

void onSignal(int signal)
{
    const int saved = errno;
    // The signal's number travels as the byte: they are all below 128.
    const char byte = char(signal);
    // A full pipe already holds a request: nothing is lost by dropping this.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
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
