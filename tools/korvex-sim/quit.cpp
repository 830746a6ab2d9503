#include "quit.h"

#include <csignal>

namespace {

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t requested = 0;
sigset_t waitingMask;

void onQuitSignal(int) { requested = 1; }

} // namespace

void installQuitSignals()
{
    sigset_t quitSignals;
    sigemptyset(&quitSignals);
    for (int sig : kQuitSignals)
        sigaddset(&quitSignals, sig);
    sigprocmask(SIG_BLOCK, &quitSignals, &waitingMask);

    struct sigaction action{};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : kQuitSignals)
        sigaction(sig, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

bool quitRequested()
{
    return requested != 0;
}

const sigset_t &waitMask()
{
    return waitingMask;
}
