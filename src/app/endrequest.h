#pragma once
// The system's request to end (system/termination.h) as the running window
// answers it.
#include <chrono>

class TerminalWindow;

// Ends the program now, whatever is showing: every box and dialog is
// closed unanswered (a question's own event loop would hold the process),
// the session ends as on closing the window (the exchange finishes, the
// settings are written once) and the application quits with 0, or 1 when
// something could not be written. Should anything still hold on after
// `within`, the process exits from a timer. A second request changes nothing.
void endOnRequest(TerminalWindow &window, std::chrono::milliseconds within = std::chrono::seconds(2));
