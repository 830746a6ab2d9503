#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

// Any fault of a statement; the interpreter adds "in line N" when it ran from
// the program.
struct BasicError {
    std::string message;
};

struct Token {
    enum Kind { End, Number, Name, String, Symbol };
    Kind kind = End;
    std::string text; // names upper-cased, strings without their quotes
    int32_t number = 0;
};

// Reads a statement a token at a time, so "rem" can stop before text that
// would not scan, and an error is found where the statement breaks.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    const Token &peek();
    Token next();
    bool acceptSymbol(std::string_view symbol);
    bool acceptKeyword(std::string_view keyword);
    void expectSymbol(std::string_view symbol);
    void expectKeyword(std::string_view keyword);
    std::string expectVariable();
    void expectEnd();

private:
    void scan();

    std::string_view text_;
    size_t pos_ = 0;
    Token token_;
    bool scanned_ = false;
};

class Variables {
public:
    int32_t get(const std::string &name) const;
    void set(const std::string &name, int32_t value);
    void clear() { values_.clear(); }

private:
    std::map<std::string, int32_t> values_;
};

bool isKeyword(std::string_view upperName);
int32_t evaluate(Scanner &scanner, const Variables &variables);
std::string toHex(int32_t value);

// 32-bit arithmetic that wraps around like the controller's, without the
// undefined behaviour of signed overflow in C++.
int32_t wrapAdd(int32_t a, int32_t b);
