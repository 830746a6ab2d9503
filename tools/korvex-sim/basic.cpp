/*
 * Keeps a numbered program and carries out typed lines. enter() hands a line that begins with a
 * digit to store(), which edits the program; other text goes to execute(), which performs one
 * statement and returns a Flow saying where control goes next. direct() applies that Flow for a
 * typed statement, run() for stored lines, a slice at a time. The position lives in pc_, current_,
 * resume_ and loops_, so a run can pause between calls, wait for input() or be taken up again by
 * CONT. A BasicError thrown on the way ends up as an output line and leaves the state idle.
 */
#include "basic.h"

#include <algorithm>

namespace {

// Line numbers start at 1 because 0 has meanings of its own: execute() takes it as the prompt, and
// interrupt() returns it when nothing was running.
constexpr int kMaxLineNumber = 65535;
constexpr size_t kMaxProgramLines = 10000;
constexpr size_t kMaxProgramBytes = 1 << 20;
constexpr size_t kMaxLoops = 64;

std::string_view trimmed(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string inLine(const std::string &message, int line)
{
    return message + " in line " + std::to_string(line);
}

} // namespace

Basic::State Basic::enter(std::string_view typed)
{
    const std::string_view text = trimmed(typed);
    if (text.empty())
        return state_;

    if (text.front() >= '0' && text.front() <= '9') {
        size_t digits = 0;
        long number = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
            // Accumulation stops once the limit is passed, so the value cannot overflow: after
            // 65535 one more digit gives at most 655359. The digits are still counted, and the
            // range check below refuses the number.
            if (number <= kMaxLineNumber)
                number = number * 10 + (text[digits] - '0');
            ++digits;
        }
        if (number < 1 || number > kMaxLineNumber) {
            sink_.line("Bad line number");
            return state_;
        }
        // The whole trimmed line is kept, number included, so LIST shows it as typed; the digit
        // count tells run() where the statement begins.
        store(int(number), std::string(text), digits);
        return state_;
    }

    try {
        Scanner s(text);
        return direct(execute(s, 0));
    } catch (const BasicError &e) {
        sink_.line(e.message);
        state_ = State::Idle;
        return state_;
    }
}

void Basic::store(int number, std::string text, size_t body)
{
    // Editing the program invalidates where a stopped run would go on.
    resume_.reset();
    loops_.clear();
    // The old text leaves the byte count first, so a replacement is measured against the limits
    // without the line it replaces.
    if (const auto it = program_.find(number); it != program_.end()) {
        programBytes_ -= it->second.text.size();
        program_.erase(it);
    }
    if (trimmed(std::string_view(text).substr(body)).empty())
        return; // a number alone deletes the line
    if (program_.size() >= kMaxProgramLines || programBytes_ + text.size() > kMaxProgramBytes) {
        sink_.line("Program full");
        return;
    }
    // The size has to be read before the text is moved into the map. programBytes_ stays the sum
    // of the stored text sizes.
    programBytes_ += text.size();
    program_.emplace(number, Stored{std::move(text), body});
}

// Applies what a typed statement asks for. GOTO keeps the variables but drops open loops, RUN
// drops both, and CONT keeps both. END and STOP have nothing to end here and fall to the default.
Basic::State Basic::direct(Flow flow)
{
    switch (flow.kind) {
    case Flow::Jump:
        if (!program_.count(flow.line)) {
            sink_.line("Undefined line " + std::to_string(flow.line));
            break;
        }
        loops_.clear();
        start(flow.line);
        break;
    case Flow::Run:
        variables_.clear();
        loops_.clear();
        // No stored line is below 1, so starting at 0 finds the lowest one.
        start(0);
        break;
    case Flow::Cont:
        if (!resume_) {
            sink_.line("Can't continue");
            break;
        }
        // The line is passed by value, so start() can reset resume_ without losing it.
        start(*resume_);
        break;
    default:
        break;
    }
    return state_;
}

// Only sets the position; the statements run when the caller next calls run(). Clearing resume_
// here means that a run ending in an error leaves nothing for CONT to continue.
void Basic::start(int line)
{
    pc_ = line;
    resume_.reset();
    state_ = State::Running;
}

Basic::State Basic::finish()
{
    state_ = State::Idle;
    return state_;
}

Basic::State Basic::run(std::chrono::steady_clock::time_point until, int maxStatements)
{
    for (int done = 0; state_ == State::Running; ++done) {
        // The budget is checked before a line is fetched, so a used-up slice leaves pc_ at a line
        // not yet started.
        if (done >= maxStatements || std::chrono::steady_clock::now() >= until)
            return state_;
        const auto it = program_.lower_bound(pc_);
        if (it == program_.end())
            return finish();
        current_ = it->first;

        Flow flow;
        try {
            Scanner s(std::string_view(it->second.text).substr(it->second.body));
            flow = execute(s, current_);
            // A jump must hit an existing line, and checking inside the try block gives the
            // message the number of the jumping line. Resume needs no such check, as the lookup
            // above finds the next line there is.
            if (flow.kind == Flow::Jump && !program_.count(flow.line))
                throw BasicError{"Undefined line " + std::to_string(flow.line)};
        } catch (const BasicError &e) {
            sink_.line(inLine(e.message, current_));
            return finish();
        }

        switch (flow.kind) {
        case Flow::Next:
            pc_ = current_ + 1;
            break;
        case Flow::Jump:
        case Flow::Resume:
            pc_ = flow.line;
            break;
        case Flow::End:
            return finish();
        case Flow::Stop:
            sink_.line(inLine("Stop", current_));
            resume_ = current_ + 1;
            return finish();
        case Flow::Input:
            // Staying on the INPUT line lets interrupt() record it, so CONT asks again; input()
            // moves past it once a number has come.
            pc_ = current_;
            state_ = State::Input;
            sink_.raw("?");
            return state_;
        case Flow::Run:
        case Flow::Cont:
            break; // refused in a program by execute()
        }
    }
    return state_;
}

Basic::State Basic::input(std::string_view text)
{
    if (state_ != State::Input)
        return state_;
    // A number as typed, with an optional sign; the controller takes nothing else.
    std::string_view number = trimmed(text);
    // The sign is taken off here because the scanner would return it as a separate symbol.
    const bool negative = !number.empty() && number.front() == '-';
    if (!number.empty() && (number.front() == '-' || number.front() == '+'))
        number.remove_prefix(1);
    const bool digits = !number.empty() && std::all_of(number.begin(), number.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    if (!digits) {
        // Like the controller: ask again rather than end the program.
        sink_.line("Bad number");
        sink_.raw("?");
        return state_;
    }
    // Too large a number wraps as a literal does: 4294967297 is read as 1.
    Scanner s(number);
    const int32_t value = s.next().number;
    // This cannot fail for lack of room, since INPUT has already stored the variable. It matters
    // because nothing here catches a BasicError. Negating as unsigned keeps -2147483648 defined.
    variables_.set(inputVariable_, negative ? int32_t(0u - uint32_t(value)) : value);
    pc_ = current_ + 1;
    state_ = State::Running;
    return state_;
}

int Basic::interrupt()
{
    if (state_ == State::Idle)
        return 0;
    // An input interrupted is asked again on cont; otherwise the run goes on
    // with the line it had not started yet.
    int at = pc_;
    if (state_ == State::Running) {
        const auto it = program_.lower_bound(pc_);
        at = it == program_.end() ? current_ : it->first;
        pc_ = it == program_.end() ? pc_ : at;
    }
    state_ = State::Idle;
    resume_ = pc_;
    return at;
}

// Performs one statement; line is 0 for one typed at the prompt. Assignments and output come after
// expectEnd(), so trailing garbage stops the statement before it stores or prints a value.
Basic::Flow Basic::execute(Scanner &s, int line)
{
    const Token t = s.next();
    if (t.kind == Token::End)
        return {};
    if (t.kind != Token::Name)
        throw BasicError{"Syntax error"};
    const std::string &keyword = t.text;

    // An assignment without LET. Just the first "=" assigns; later ones compare, so with B at 3, A
    // = B = 3 sets A to 1.
    if (!isKeyword(keyword)) {
        if (!s.acceptSymbol("="))
            throw BasicError{"Unknown command: " + keyword};
        const int32_t value = evaluate(s, variables_);
        s.expectEnd();
        variables_.set(keyword, value);
        return {};
    }
    if (keyword == "REM")
        return {}; // the rest of the line need not even scan
    if (keyword == "LET") {
        const std::string name = s.expectVariable();
        s.expectSymbol("=");
        const int32_t value = evaluate(s, variables_);
        s.expectEnd();
        variables_.set(name, value);
        return {};
    }
    if (keyword == "PRINT") {
        std::string text;
        if (s.peek().kind == Token::String)
            text = s.next().text;
        else if (s.peek().kind != Token::End)
            text = std::to_string(evaluate(s, variables_));
        s.expectEnd();
        sink_.line(text);
        return {};
    }
    if (keyword == "PHB") {
        const int32_t value = evaluate(s, variables_);
        s.expectEnd();
        sink_.line(toHex(value));
        return {};
    }
    // The target may be any expression, such as 10 * 2. Whether that line exists is checked by
    // direct() or run().
    if (keyword == "GOTO") {
        const int32_t target = evaluate(s, variables_);
        s.expectEnd();
        return {Flow::Jump, target};
    }
    if (keyword == "IF") {
        const bool condition = evaluate(s, variables_) != 0;
        s.expectKeyword("THEN");
        // A number after THEN is a jump target and must stand alone, whether or not the condition
        // holds, so THEN 100 + 1 is an error.
        if (s.peek().kind == Token::Number) {
            const int32_t target = s.next().number;
            s.expectEnd();
            return condition ? Flow{Flow::Jump, target} : Flow{};
        }
        if (s.peek().kind == Token::End)
            throw BasicError{"Syntax error"};
        // When the condition is false the rest is not scanned, so errors in it go unreported.
        // Passing line on keeps the rules for prompt and program in force behind THEN.
        return condition ? execute(s, line) : Flow{};
    }
    if (keyword == "END" || keyword == "STOP") {
        s.expectEnd();
        return {keyword == "END" ? Flow::End : Flow::Stop};
    }
    if (keyword == "FOR" || keyword == "NEXT" || keyword == "INPUT") {
        // They need a line to come back to or to go on from.
        if (line == 0)
            throw BasicError{keyword + " only in a program"};
        if (keyword == "FOR")
            return forStatement(s);
        if (keyword == "NEXT")
            return nextStatement(s);
        inputVariable_ = s.expectVariable();
        s.expectEnd();
        variables_.set(inputVariable_, variables_.get(inputVariable_)); // room for it now
        return {Flow::Input};
    }
    return executeCommand(keyword, s, line);
}

Basic::Flow Basic::executeCommand(const std::string &keyword, Scanner &s, int line)
{
    if (keyword != "LIST" && keyword != "NEW" && keyword != "RUN" && keyword != "CONT")
        throw BasicError{"Syntax error"}; // THEN, TO, STEP, MOD out of place
    // Refusing these in a program also protects run(), which holds an iterator into program_ and a
    // scanner over its text while NEW would clear both.
    if (line != 0)
        throw BasicError{keyword + " only at the prompt"};
    s.expectEnd();
    if (keyword == "LIST") {
        for (const auto &[number, stored] : program_)
            sink_.line(stored.text);
        return {};
    }
    if (keyword == "NEW") {
        program_.clear();
        programBytes_ = 0;
        variables_.clear();
        loops_.clear();
        resume_.reset();
        return {};
    }
    return {keyword == "RUN" ? Flow::Run : Flow::Cont};
}

// Opens a loop without testing the limit; that happens at NEXT, so the body of FOR I = 5 TO 1
// still runs once. Limit and step are evaluated before the variable is set, so they see its old
// value, and stay fixed afterwards.
Basic::Flow Basic::forStatement(Scanner &s)
{
    const std::string name = s.expectVariable();
    s.expectSymbol("=");
    const int32_t first = evaluate(s, variables_);
    s.expectKeyword("TO");
    const int32_t limit = evaluate(s, variables_);
    int32_t step = 1;
    if (s.acceptKeyword("STEP"))
        step = evaluate(s, variables_);
    s.expectEnd();

    variables_.set(name, first);
    // Entering a loop again, e.g. by goto, replaces it and the loops inside it.
    const auto same = std::find_if(loops_.begin(), loops_.end(),
                                   [&](const Loop &l) { return l.variable == name; });
    // When the variable has no open loop, same is the end and nothing is erased.
    loops_.erase(same, loops_.end());
    if (loops_.size() >= kMaxLoops)
        throw BasicError{"FOR nested too deep"};
    loops_.push_back({name, limit, step, current_});
    return {};
}

// Steps the loop of the named variable, or the innermost one if no name is given.
Basic::Flow Basic::nextStatement(Scanner &s)
{
    std::string name;
    if (s.peek().kind != Token::End)
        name = s.expectVariable();
    s.expectEnd();

    // A NEXT for an outer loop also ends the loops inside it.
    const auto it = std::find_if(loops_.rbegin(), loops_.rend(), [&](const Loop &l) {
        return name.empty() || l.variable == name;
    });
    if (it == loops_.rend())
        throw BasicError{"NEXT without FOR"};
    // base() of a reverse iterator points one past the element found, so this removes the loops
    // inside and leaves the found one at the back.
    loops_.erase(it.base(), loops_.end());

    const Loop &loop = loops_.back();
    const int32_t value = wrapAdd(variables_.get(loop.variable), loop.step);
    variables_.set(loop.variable, value);
    if (loop.step >= 0 ? value <= loop.limit : value >= loop.limit)
        return {Flow::Resume, loop.line + 1};
    loops_.pop_back();
    return {};
}
