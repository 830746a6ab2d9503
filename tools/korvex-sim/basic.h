#pragma once

#include "expr.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the interpreter's output goes; the line discipline adds the CR LF.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void line(std::string_view text) = 0;
    // Text that stays on the current line, like the "?" of input.
    virtual void raw(std::string_view text) = 0;
};

// The Korvex Basic subset: a numbered program, integer variables and the
// commands that edit and run it. It never blocks: a running program advances
// in slices, so the caller can watch the line for the stop byte in between.
class Basic {
public:
    enum class State { Idle, Running, Input };

    explicit Basic(Sink &sink) : sink_(sink) {}

    State state() const { return state_; }
    // A line typed at the prompt: stored when numbered, else executed.
    State enter(std::string_view line);
    // Runs statements until the slice is used up or the program waits or ends.
    State run(std::chrono::steady_clock::time_point until, int maxStatements);
    // The answer to a waiting input statement.
    State input(std::string_view text);
    // Stops a running program so cont can resume it; returns the line where
    // it would go on, 0 when nothing was running.
    int interrupt();

private:
    struct Stored {
        std::string text;
        size_t body; // where the statement starts after the line number
    };
    struct Loop {
        std::string variable;
        int32_t limit;
        int32_t step;
        int line;
    };
    struct Flow {
        enum Kind { Next, Jump, Resume, End, Stop, Input, Run, Cont };
        Kind kind = Next;
        int line = 0;
    };

    void store(int number, std::string text, size_t body);
    Flow execute(Scanner &s, int line);
    Flow executeCommand(const std::string &keyword, Scanner &s, int line);
    Flow forStatement(Scanner &s);
    Flow nextStatement(Scanner &s);
    State direct(Flow flow);
    void start(int line);
    State finish();

    Sink &sink_;
    std::map<int, Stored> program_;
    size_t programBytes_ = 0;
    Variables variables_;
    std::vector<Loop> loops_;
    State state_ = State::Idle;
    int pc_ = 0;       // the next line to run is the first at or after pc_
    int current_ = 0;  // the line running, for messages
    std::optional<int> resume_;
    std::string inputVariable_;
};
