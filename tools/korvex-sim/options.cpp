/*
 * Turns the command line into Options in one pass from left to right. Each option is matched by
 * name and its value checked, with --fault values going through parseFault() into the Faults they
 * collect in. The first bad argument ends the parse with a message in error, and options may then
 * be partly filled. Help and version requests also return at once.
 */
#include "options.h"

#include <string_view>

namespace {

// Whole decimal numbers only: a stray letter in a test's argument list should
// stop the run, not turn into a zero that quietly disables a fault.
bool toNumber(std::string_view text, uint64_t min, uint64_t max, uint64_t &out)
{
    // Nineteen digits are at most 9999999999999999999, which fits in 64 bits, so the sum below
    // cannot overflow. Leading zeros count towards the length. On failure out is left as it was.
    if (text.empty() || text.size() > 19)
        return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + uint64_t(c - '0');
    }
    if (value < min || value > max)
        return false;
    out = value;
    return true;
}

// This is 9223372036854775807, which has 19 digits and so passes the length check in toNumber().
constexpr uint64_t kMaxCount = UINT64_MAX / 2;
constexpr uint64_t kMaxPauseMs = 60000;

// Reads the value as two numbers: 100,500 stores a pause of 500 ms under byte count 100. Giving
// the same count again replaces its pause.
bool parseUnplug(std::string_view arg, Faults &faults, std::string &error)
{
    const auto comma = arg.find(',');
    uint64_t at = 0;
    uint64_t away = 0;
    // The comma is tested first, so the substrings are taken when there is one. A second comma
    // fails as a non-digit.
    if (comma == std::string_view::npos || !toNumber(arg.substr(0, comma), 1, kMaxCount, at)
        || !toNumber(arg.substr(comma + 1), 0, kMaxPauseMs, away)) {
        error = "fault unplug needs N,MS (a byte count from 1, then 0..60000 ms): unplug="
                + std::string(arg);
        return false;
    }
    faults.unplug[at] = int(away);
    return true;
}

// Handles one fault, either a bare name or name=value. Without "=", arg is empty, which the number
// checks refuse, so a missing value needs no test of its own.
bool parseFault(std::string_view text, Faults &faults, std::string &error)
{
    const auto eq = text.find('=');
    const std::string_view name = text.substr(0, eq);
    const std::string_view arg = eq == std::string_view::npos ? std::string_view() : text.substr(eq + 1);
    const bool hasArg = eq != std::string_view::npos;

    if (name == "silent" || name == "no-prompt") {
        // Even an empty value is refused, as in "silent=".
        if (hasArg) {
            error = "fault " + std::string(name) + " takes no value";
            return false;
        }
        (name == "silent" ? faults.silent : faults.noPrompt) = true;
        return true;
    }

    if (name == "unplug")
        return parseUnplug(arg, faults, error);

    uint64_t n = 0;
    const bool millis = name == "split-prompt" || name == "prompt-delay";
    const bool count = name == "drop-echo" || name == "garble-echo" || name == "hangup-after";
    if (!millis && !count) {
        error = "unknown fault: " + std::string(text);
        return false;
    }
    // Pauses may be 0, while counts start at 1. The upper bound on pauses makes the casts to int
    // below lossless.
    if (!toNumber(arg, millis ? 0 : 1, millis ? kMaxPauseMs : kMaxCount, n)) {
        error = "fault " + std::string(name) + " needs a number: " + std::string(text);
        return false;
    }
    // Echo faults add up when repeated; the other settings here keep the last value. The final
    // else stands for hangup-after, so a new name needs its own branch as well as a place in
    // millis or count.
    if (name == "split-prompt")
        faults.splitPromptMs = int(n);
    else if (name == "prompt-delay")
        faults.promptDelayMs = int(n);
    else if (name == "drop-echo")
        faults.dropEcho.insert(n);
    else if (name == "garble-echo")
        faults.garbleEcho.insert(n);
    else
        faults.hangupAfter = n;
    return true;
}

} // namespace

const char *usageText()
{
    return "usage: korvex-sim --link PATH [--transcript FILE] [--echo-delay-us N]\n"
           "                  [--baud N] [--fault FAULT]...\n"
           "       korvex-sim -h | --help | --version\n"
           "faults: silent, no-prompt, split-prompt=MS, prompt-delay=MS,\n"
           "        drop-echo=N, garble-echo=N, hangup-after=N, unplug=N,MS\n"
           "SIGUSR1 drops every fault and prints \"cleared\"\n";
}

#ifndef OSTRELK_VERSION
// This must be a string literal, because versionText() joins it to its neighbours at compile time.
#define OSTRELK_VERSION "0"
#endif

const char *versionText()
{
    return "korvex-sim " OSTRELK_VERSION "\n"
           "Copyright (c) the Ostrelk authors\n"
           "Licence: MIT <https://opensource.org/licenses/MIT>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

ParseResult parseOptions(int argc, char **argv, Options &options, std::string &error)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Returns before later arguments are looked at and before the check for --link, so help
        // works alone. An error in an earlier argument still comes first.
        if (arg == "-h" || arg == "--help")
            return ParseResult::Help;
        if (arg == "--version")
            return ParseResult::Version;

        // Both "--name value" and "--name=value" are accepted; scripts write either.
        std::string_view name = arg;
        std::string_view value;
        bool inlineValue = false;
        // Only the first "=" splits, so --fault=split-prompt=50 leaves split-prompt=50 as the
        // value.
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inlineValue = true;
        }
        // Checking the name before fetching a value reports an unknown last option as unknown
        // rather than as lacking a value. The final branch below also relies on it: what reaches
        // it is --fault.
        if (name != "--link" && name != "--transcript" && name != "--echo-delay-us"
            && name != "--baud" && name != "--fault") {
            error = "unknown option: " + std::string(arg);
            return ParseResult::Error;
        }
        if (!inlineValue) {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return ParseResult::Error;
            }
            // The next argument is taken whatever it looks like, so --link -h uses -h as the path.
            value = argv[++i];
        }

        uint64_t n = 0;
        if (name == "--link") {
            options.link = value;
        } else if (name == "--transcript") {
            options.transcript = value;
        } else if (name == "--echo-delay-us") {
            if (!toNumber(value, 0, 10'000'000, n)) {
                error = "--echo-delay-us needs 0..10000000";
                return ParseResult::Error;
            }
            options.echoDelayUs = long(n);
        } else if (name == "--baud") {
            if (!toNumber(value, 1, 10'000'000, n)) {
                error = "--baud needs 1..10000000";
                return ParseResult::Error;
            }
            options.baud = long(n);
        } else if (!parseFault(value, options.faults, error)) {
            return ParseResult::Error;
        }
    }
    // This catches an empty value, as in "--link=", as well as a missing option.
    if (options.link.empty()) {
        error = "--link PATH is required";
        return ParseResult::Error;
    }
    return ParseResult::Ok;
}
