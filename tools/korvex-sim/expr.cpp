/*
 * Splits a statement into tokens and works out its integer expressions by recursive descent.
 * Scanner looks one token ahead and scans it on demand; Evaluator takes tokens from it and stops
 * at the first one that cannot continue the expression. That token stays for the caller, which is
 * how THEN, TO or STEP can follow a value. Values are 32-bit and wrap, variables sit in a capped
 * map, and faults are thrown as BasicError.
 */
#include "expr.h"

#include <array>
#include <cctype>

namespace {

constexpr size_t kMaxVariables = 1000;
// Nesting deeper than this is surely garbage on the line, and it would
// otherwise cost stack in proportion to the line's length.
constexpr int kMaxDepth = 200;

// These words cannot name variables. They must be upper case, because isKeyword() compares exactly
// and the scanner upper-cases names. A word added here without a branch in Basic::execute() or
// executeCommand() ends as a syntax error.
constexpr std::array kKeywords = {
    "PRINT", "PHB", "LET", "GOTO", "IF", "THEN", "FOR", "TO", "STEP", "NEXT", "END",
    "STOP", "INPUT", "REM", "MOD", "LIST", "NEW", "RUN", "CONT",
};

BasicError syntaxError() { return {"Syntax error"}; }

// Maps the upper half of the unsigned range to negative values: 4294967295 becomes -1.
int32_t fromUnsigned(uint32_t v) { return static_cast<int32_t>(v); }

int32_t wrapSub(int32_t a, int32_t b) { return fromUnsigned(uint32_t(a) - uint32_t(b)); }
int32_t wrapMul(int32_t a, int32_t b) { return fromUnsigned(uint32_t(a) * uint32_t(b)); }
int32_t wrapNeg(int32_t a) { return fromUnsigned(0u - uint32_t(a)); }

// Division truncates toward zero and the remainder takes the sign of the left operand: -7 / 2 is
// -3 and -7 MOD 2 is -1.
int32_t divide(int32_t a, int32_t b, bool remainder)
{
    if (b == 0)
        throw BasicError{"Division by zero"};
    if (b == -1) // INT32_MIN / -1 traps on x86; wrapped, it is its own negation
        return remainder ? 0 : wrapNeg(a);
    return remainder ? a % b : a / b;
}

// One method per precedence level, each calling the tighter one: comparison, sum, term, unary,
// primary. So 2 + 3 * 4 = 14 multiplies, then adds, then compares, and gives 1.
class Evaluator {
public:
    Evaluator(Scanner &s, const Variables &v) : s_(s), vars_(v) {}

    // Comparisons give 1 or 0 and chain from the left: 3 > 2 > 1 becomes 1 > 1, which is 0.
    int32_t comparison()
    {
        int32_t left = sum();
        for (;;) {
            const Token &t = s_.peek();
            if (t.kind != Token::Symbol)
                return left;
            // A copy is needed, since t refers to the scanner's token, which sum() overwrites.
            const std::string op = t.text;
            if (op != "=" && op != "<>" && op != "<" && op != ">" && op != "<=" && op != ">=")
                return left;
            s_.next();
            const int32_t right = sum();
            const bool r = op == "=" ? left == right
                         : op == "<>" ? left != right
                         : op == "<"  ? left < right
                         : op == ">"  ? left > right
                         : op == "<=" ? left <= right
                                      : left >= right;
            left = r ? 1 : 0;
        }
    }

private:
    int32_t sum()
    {
        int32_t left = term();
        for (;;) {
            if (s_.acceptSymbol("+"))
                left = wrapAdd(left, term());
            else if (s_.acceptSymbol("-"))
                left = wrapSub(left, term());
            else
                return left;
        }
    }

    // MOD ranks with * and /, from left to right: 7 * 3 MOD 4 is 21 MOD 4, which is 1.
    int32_t term()
    {
        int32_t left = unary();
        for (;;) {
            if (s_.acceptSymbol("*"))
                left = wrapMul(left, unary());
            else if (s_.acceptSymbol("/"))
                left = divide(left, unary(), false);
            else if (s_.acceptKeyword("MOD"))
                left = divide(left, unary(), true);
            else
                return left;
        }
    }

    int32_t unary()
    {
        // Each sign and each parenthesis passes through here once per level, so this one counter
        // bounds the whole recursion. A throw skips the decrement, which does no harm as
        // evaluate() makes a new Evaluator for each expression.
        if (++depth_ > kMaxDepth)
            throw BasicError{"Expression too complex"};
        int32_t v;
        if (s_.acceptSymbol("-"))
            v = wrapNeg(unary());
        else if (s_.acceptSymbol("+"))
            v = unary();
        else
            v = primary();
        --depth_;
        return v;
    }

    int32_t primary()
    {
        Token t = s_.next();
        if (t.kind == Token::Number)
            return t.number;
        if (t.kind == Token::Name && !isKeyword(t.text))
            return vars_.get(t.text);
        if (t.kind == Token::Symbol && t.text == "(") {
            // Parentheses start again at the loosest level, so with A at 1, (A = 1) * 5 gives 5.
            const int32_t v = comparison();
            s_.expectSymbol(")");
            return v;
        }
        throw syntaxError();
    }

    Scanner &s_;
    const Variables &vars_;
    int depth_ = 0;
};

} // namespace

int32_t wrapAdd(int32_t a, int32_t b) { return fromUnsigned(uint32_t(a) + uint32_t(b)); }

bool isKeyword(std::string_view upperName)
{
    for (const char *k : kKeywords) {
        if (upperName == k)
            return true;
    }
    return false;
}

// Reads the token at pos_ into token_. The reset to an End token is what remains when the text is
// used up, so reading past the end gives End again.
void Scanner::scan()
{
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
        ++pos_;
    token_ = Token{};
    if (pos_ >= text_.size())
        return;

    // The character functions need a value in unsigned char range; a negative char would be
    // undefined behaviour.
    const auto c = static_cast<unsigned char>(text_[pos_]);
    if (std::isdigit(c)) {
        // Literals wrap like every other value, rather than failing on a
        // number that does not fit.
        uint32_t v = 0;
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])))
            v = v * 10u + uint32_t(text_[pos_++] - '0');
        token_.kind = Token::Number;
        token_.number = fromUnsigned(v);
    } else if (std::isalpha(c)) {
        token_.kind = Token::Name;
        while (pos_ < text_.size()) {
            const auto d = static_cast<unsigned char>(text_[pos_]);
            if (!std::isalnum(d) && d != '_')
                break;
            token_.text += char(std::toupper(d));
            ++pos_;
        }
    } else if (c == '"') {
        // A string runs to the next quote, with no escapes; case and blanks inside it are kept.
        const size_t close = text_.find('"', pos_ + 1);
        if (close == std::string_view::npos)
            throw syntaxError();
        token_.kind = Token::String;
        token_.text = std::string(text_.substr(pos_ + 1, close - pos_ - 1));
        pos_ = close + 1;
    } else {
        token_.kind = Token::Symbol;
        // At the last character substr() yields just one, so no two-character operator matches.
        // Any other character becomes a symbol of its own and is left for the parser to refuse.
        const std::string_view two = text_.substr(pos_, 2);
        if (two == "<>" || two == "<=" || two == ">=") {
            token_.text = std::string(two);
            pos_ += 2;
        } else {
            token_.text = std::string(1, char(c));
            ++pos_;
        }
    }
}

// The reference is to the scanner's own token and changes with the next scan, so copy what must
// outlast it.
const Token &Scanner::peek()
{
    if (!scanned_) {
        scan();
        scanned_ = true;
    }
    return token_;
}

// Returns a copy and marks the token as used without scanning the one after it. That delay lets
// REM ignore text that would not scan.
Token Scanner::next()
{
    peek();
    scanned_ = false;
    return token_;
}

// A token that does not match stays in place, so callers can try one alternative after another.
bool Scanner::acceptSymbol(std::string_view symbol)
{
    const Token &t = peek();
    if (t.kind != Token::Symbol || t.text != symbol)
        return false;
    next();
    return true;
}

bool Scanner::acceptKeyword(std::string_view keyword)
{
    const Token &t = peek();
    if (t.kind != Token::Name || t.text != keyword)
        return false;
    next();
    return true;
}

void Scanner::expectSymbol(std::string_view symbol)
{
    if (!acceptSymbol(symbol))
        throw syntaxError();
}

void Scanner::expectKeyword(std::string_view keyword)
{
    if (!acceptKeyword(keyword))
        throw syntaxError();
}

std::string Scanner::expectVariable()
{
    const Token t = next();
    if (t.kind != Token::Name || isKeyword(t.text))
        throw syntaxError();
    return t.text;
}

void Scanner::expectEnd()
{
    if (peek().kind != Token::End)
        throw syntaxError();
}

// An unset variable reads as 0 and is not created, so reading does not use up the limit on
// variables.
int32_t Variables::get(const std::string &name) const
{
    const auto it = values_.find(name);
    return it == values_.end() ? 0 : it->second;
}

void Variables::set(const std::string &name, int32_t value)
{
    const auto it = values_.find(name);
    if (it != values_.end()) {
        it->second = value;
        return;
    }
    // The limit applies to new names; existing variables can still be changed when the table is
    // full.
    if (values_.size() >= kMaxVariables)
        throw BasicError{"Too many variables"};
    values_.emplace(name, value);
}

int32_t evaluate(Scanner &scanner, const Variables &variables)
{
    return Evaluator(scanner, variables).comparison();
}

// Negative values print as their 32-bit pattern, so -1 gives FFFFFFFF. The loop runs at least once
// to give 0 a digit, and a lone digit is padded: 10 gives 0A, while 256 gives 100.
std::string toHex(int32_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    auto v = static_cast<uint32_t>(value);
    std::string out;
    do {
        out.insert(out.begin(), digits[v & 15]);
        v >>= 4;
    } while (v != 0);
    if (out.size() < 2)
        out.insert(out.begin(), '0');
    return out;
}
