#pragma once
#include <functional>

// The one way the program waits on the window thread: process events, block
// until the next one arrives, look at the condition again. A wait on a silent
// line therefore costs no processor time; the caller makes sure some event
// will come (a timer).
void waitUntil(const std::function<bool()> &done);

// Processes events for at least ms milliseconds.
void delayMs(int ms);
