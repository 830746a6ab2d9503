/*
 * Signal handlers here only set flags, which the rest of the program polls. installQuitSignals()
 * has to run before the first wait, because it fills the mask that waitMask() returns.
 */
#include "quit.h"

#include <csignal>

namespace {

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Nothing resets this, so after one quit signal every later check sees it too.
volatile std::sig_atomic_t requested = 0;
volatile std::sig_atomic_t clearFaults = 0;
sigset_t waitingMask;

void onQuitSignal(int) { requested = 1; }
void onClearFaults(int) { clearFaults = 1; }

} // namespace

void installQuitSignals()
{
    sigset_t quitSignals;
    sigemptyset(&quitSignals);
    for (int sig : kQuitSignals)
        sigaddset(&quitSignals, sig);
    sigaddset(&quitSignals, SIGUSR1);
    // Saves the mask from before the blocking; waiting with it lets these signals in again.
    sigprocmask(SIG_BLOCK, &quitSignals, &waitingMask);

    struct sigaction action{};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : kQuitSignals)
        sigaction(sig, &action, nullptr);
    action.sa_handler = onClearFaults;
    sigaction(SIGUSR1, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

bool quitRequested()
{
    return requested != 0;
}

bool takeClearFaultsRequest()
{
    // Only read and reset outside the handler's window: the signal is
    // blocked everywhere but in the waits.
    const bool was = clearFaults != 0;
    clearFaults = 0;
    return was;
}

const sigset_t &waitMask()
{
    return waitingMask;
}
