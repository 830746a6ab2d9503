// korvex-sim: a Korvex Basic controller on a pseudo-terminal, so the terminal
// can be tried, tested and measured without the hardware.

#include "options.h"
#include "port.h"
#include "quit.h"
#include "session.h"
#include "transcript.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>

namespace {

int fail(const std::string &message)
{
    std::fprintf(stderr, "korvex-sim: %s\n", message.c_str());
    return 1;
}

// The line a starter waits for before it opens the link; printed again each
// time the link comes back after an unplug.
void announce(const Port &port)
{
    std::printf("ready %s\n", port.device().c_str());
    std::fflush(stdout);
}

// A test that has seen what a fault does lifts it, so the next exchange
// meets a well-behaved controller on the same line. The line on stdout and
// the mark in the transcript both say it is done.
void clearFaultsIfAsked(Options &options, Transcript &transcript, const Port &port)
{
    if (!takeClearFaultsRequest())
        return;
    options.faults = Faults{};
    transcript.mark("clear", port.device());
    std::printf("cleared\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    std::string error;
    switch (parseOptions(argc, argv, options, error)) {
    case ParseResult::Help:
        std::fputs(usageText(), stdout);
        return 0;
    case ParseResult::Version:
        std::fputs(versionText(), stdout);
        return 0;
    case ParseResult::Error:
        std::fprintf(stderr, "korvex-sim: %s\n%s", error.c_str(), usageText());
        return 2;
    case ParseResult::Ok:
        break;
    }

    installQuitSignals();

    Transcript transcript;
    if (!options.transcript.empty() && !transcript.open(options.transcript, error))
        return fail(error);

    Port port;
    if (!port.open(error) || !port.publish(options.link, error))
        return fail(error);
    if (transcript.isOpen())
        port.setTranscript(&transcript);
    port.setBaud(options.baud);

    Session session(port, options);
    announce(port);

    int status = 0;
    char buffer[4096];
    while (!quitRequested() && !session.hungUp()) {
        // Before any wait: the request may have come in during a pause of
        // the controller, which lets signals in as well.
        clearFaultsIfAsked(options, transcript, port);
        if (port.unplugged()) {
            // A running program goes on while the adapter is out; what it
            // prints is lost. Idle, the simulator sleeps until the adapter is back.
            const timespec noWait{0, 0};
            const timespec away = port.untilReplug();
            ppoll(nullptr, 0, session.busy() ? &noWait : &away, &waitMask());
            if (quitRequested())
                break;
            if (port.replugDue()) {
                if (!port.replug(error)) {
                    status = fail(error);
                    break;
                }
                announce(port);
            }
            if (session.busy())
                session.runSlice();
            continue;
        }
        // Idle, the simulator sleeps in ppoll; a running program only peeks,
        // so the stop byte is read between its slices.
        pollfd p{port.fd(), POLLIN, 0};
        const timespec noWait{0, 0};
        const int ready = ppoll(&p, 1, session.busy() ? &noWait : nullptr, &waitMask());
        if (ready < 0 && errno != EINTR) {
            status = fail(std::string("poll: ") + std::strerror(errno));
            break;
        }
        if (ready > 0 && p.revents != 0) {
            const ssize_t n = port.receive(buffer, sizeof buffer);
            if (n > 0) {
                session.feed(buffer, size_t(n));
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                // With our own slave end held open this does not happen; if
                // it does, the line is unusable and looping would only spin.
                status = fail(std::string("the pseudo-terminal failed: ")
                              + (n == 0 ? "end of file" : std::strerror(errno)));
                break;
            }
        }
        // Input that came while an answer went out, in the order it came;
        // taking it may write again, and more may come meanwhile.
        while (!session.hungUp() && !port.unplugged() && session.feedOverheard()) {
        }
        if (session.busy() && !session.hungUp())
            session.runSlice();
        while (!session.hungUp() && !port.unplugged() && session.feedOverheard()) {
        }
    }
    port.hangup();
    return status;
}
