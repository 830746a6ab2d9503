#pragma once

#include <signal.h>

// SIGINT, SIGTERM and SIGHUP end the simulator cleanly; SIGUSR1 asks it to
// drop every fault it was started with. They stay blocked while bytes are
// handled and are let in only where it waits, so one is never lost between
// checking the flag and going to sleep.
void installQuitSignals();
bool quitRequested();
// True once per SIGUSR1 received since the last call.
bool takeClearFaultsRequest();
// The signal mask to wait with (ppoll's, or around a sleep).
const sigset_t &waitMask();
