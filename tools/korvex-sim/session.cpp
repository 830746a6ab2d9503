#include "session.h"

#include "port.h"

#include <chrono>

namespace {

constexpr unsigned char kStop = 0x03;
constexpr unsigned char kBreak[] = {0x00, 0xE8, 0xA0};
// A line longer than this cannot be a Korvex Basic line; the rest is echoed
// but not kept, so no input can make the simulator grow.
constexpr size_t kMaxLine = 4096;
// A slice is short enough that the stop byte is seen within milliseconds,
// long enough that a tight loop is not all polling.
constexpr int kSliceStatements = 256;
constexpr auto kSliceTime = std::chrono::milliseconds(10);

} // namespace

Session::Session(Port &port, const Options &options)
    : port_(port), options_(options), basic_(*this)
{
    // The controller acts on the stop byte and the break as they arrive: a
    // listing or a program's output ends there. What they do besides (the
    // "Break in line", the prompt) follows once the answer is given up.
    port_.setOverhearing([this](std::string_view kept) {
        const std::string_view brk(reinterpret_cast<const char *>(kBreak), sizeof kBreak);
        if (kept.find(char(kStop)) != std::string_view::npos || kept.find(brk) != std::string_view::npos)
            cut_ = true;
    });
}

bool Session::feedOverheard()
{
    if (!port_.overheard())
        return false;
    const std::string in = port_.takeOverheard();
    cut_ = false;
    feed(in.data(), in.size());
    return true;
}

void Session::feed(const char *bytes, size_t size)
{
    for (size_t i = 0; i < size && !hungUp_; ++i) {
        const uint64_t count = ++received_;
        if (options_.faults.hangupAfter != 0 && count >= options_.faults.hangupAfter) {
            // Pulled out mid-byte: the last byte reaches nobody, and closing
            // at once discards anything still queued towards the peer anyway.
            port_.hangup();
            hungUp_ = true;
            return;
        }
        if (const auto unplug = options_.faults.unplug.find(count);
            unplug != options_.faults.unplug.end()) {
            // Only the adapter goes: the controller keeps its program, its
            // variables and the line typed so far. This byte and the rest of
            // the read were still in the adapter and are lost with it.
            port_.unplug(std::chrono::milliseconds(unplug->second));
            return;
        }
        take(static_cast<unsigned char>(bytes[i]), count);
    }
}

void Session::take(unsigned char byte, uint64_t count)
{
    if (byte == kBreak[held_.size()]) {
        if (held_.empty())
            heldFrom_ = count;
        held_ += char(byte);
        if (held_.size() == sizeof kBreak) {
            held_.clear();
            breakSequence();
        }
        return;
    }
    if (!held_.empty()) {
        // Not a break after all: what was held is input like any other.
        const std::string held = std::move(held_);
        held_.clear();
        for (size_t i = 0; i < held.size(); ++i)
            ordinary(static_cast<unsigned char>(held[i]), heldFrom_ + i);
        take(byte, count);
        return;
    }
    if (byte == kStop)
        stopByte();
    else if (byte == '\r')
        endOfLine();
    else if (byte != '\n')
        ordinary(byte, count);
}

void Session::ordinary(unsigned char byte, uint64_t count)
{
    echo(byte, count);
    // While a program runs, only input statements read the keyboard.
    if (basic_.state() == Basic::State::Running)
        return;
    if (byte == 0x08 || byte == 0x7F) {
        if (!line_.empty() && !overflow_)
            line_.pop_back();
        return;
    }
    if (line_.size() < kMaxLine)
        line_ += char(byte);
    else
        overflow_ = true;
}

void Session::echo(unsigned char byte, uint64_t count)
{
    if (options_.faults.dropEcho.count(count))
        return;
    if (options_.faults.garbleEcho.count(count))
        byte ^= 1;
    pauseFor(std::chrono::microseconds(options_.echoDelayUs));
    const char c = char(byte);
    send(std::string_view(&c, 1));
}

void Session::endOfLine()
{
    const Basic::State state = basic_.state();
    if (state == Basic::State::Running)
        return;
    send("\r\n");
    const std::string text = std::move(line_);
    const bool overflow = overflow_;
    line_.clear();
    overflow_ = false;

    if (state == Basic::State::Input) {
        if (overflow) {
            line("Bad number");
            raw("?");
            return;
        }
        settle(basic_.input(text));
        return;
    }
    if (overflow) {
        line("Line too long");
        prompt();
        return;
    }
    settle(basic_.enter(text));
}

void Session::stopByte()
{
    const bool midLine = basic_.state() == Basic::State::Input;
    line_.clear();
    overflow_ = false;
    if (basic_.state() == Basic::State::Idle) {
        prompt();
        return;
    }
    const int at = basic_.interrupt();
    if (midLine)
        send("\r\n"); // the "?" and what was typed after it
    line("Break in line " + std::to_string(at));
    prompt();
}

void Session::breakSequence()
{
    // Silent on purpose: the terminal follows it with the stop byte and
    // takes the prompt that answers that as the sign the controller is back.
    basic_.interrupt();
    line_.clear();
    overflow_ = false;
}

void Session::runSlice()
{
    settle(basic_.run(std::chrono::steady_clock::now() + kSliceTime, kSliceStatements));
}

void Session::settle(Basic::State state)
{
    if (state == Basic::State::Idle)
        prompt();
}

void Session::prompt()
{
    const Faults &f = options_.faults;
    if (f.noPrompt)
        return;
    pauseFor(std::chrono::milliseconds(f.promptDelayMs));
    if (f.splitPromptMs > 0) {
        send("\r\n");
        pauseFor(std::chrono::milliseconds(f.splitPromptMs));
        send(">");
    } else {
        send("\r\n>");
    }
}

void Session::send(std::string_view bytes)
{
    if (!options_.faults.silent && !cut_)
        port_.send(bytes);
}

void Session::line(std::string_view text)
{
    std::string out(text);
    out += "\r\n";
    send(out);
}

void Session::raw(std::string_view text)
{
    send(text);
}
