#pragma once

#include "basic.h"
#include "options.h"

#include <cstdint>
#include <string>
#include <string_view>

class Port;

// The controller's line discipline: echo, line editing, the stop byte and
// the break sequence, the prompt, and the faults that bend all of these.
class Session : private Sink {
public:
    Session(Port &port, const Options &options);

    void feed(const char *bytes, size_t size);
    // Takes what the port heard while it wrote an answer; true when there
    // was something.
    bool feedOverheard();
    // True while a program runs and wants its next slice.
    bool busy() const { return basic_.state() == Basic::State::Running; }
    void runSlice();
    bool hungUp() const { return hungUp_; }

private:
    void take(unsigned char byte, uint64_t count);
    void ordinary(unsigned char byte, uint64_t count);
    void echo(unsigned char byte, uint64_t count);
    void endOfLine();
    void stopByte();
    void breakSequence();
    void settle(Basic::State state);
    void prompt();
    void send(std::string_view bytes);

    void line(std::string_view text) override;
    void raw(std::string_view text) override;

    Port &port_;
    const Options &options_;
    Basic basic_;
    std::string line_;
    bool overflow_ = false;
    uint64_t received_ = 0;
    // Bytes of a break sequence seen so far, held back until it completes or
    // turns out to be ordinary input.
    std::string held_;
    uint64_t heldFrom_ = 0;
    bool hungUp_ = false;
    // A stop byte or a break came while an answer went out: the rest of the
    // answer is not sent, until what came is taken.
    bool cut_ = false;
};
