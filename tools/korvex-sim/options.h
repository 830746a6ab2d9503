#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

// Misbehaviours that real controllers and adapters show now and then. The
// terminal must survive each of them, so its tests ask for them by name.
struct Faults {
    bool silent = false;
    bool noPrompt = false;
    int splitPromptMs = 0;
    int promptDelayMs = 0;
    std::set<uint64_t> dropEcho;   // 1-based counts of bytes received
    std::set<uint64_t> garbleEcho;
    uint64_t hangupAfter = 0;      // 0: never
    // Byte count at which the adapter is pulled -> milliseconds until it is back.
    std::map<uint64_t, int> unplug;
};

struct Options {
    std::string link;
    std::string transcript;
    long echoDelayUs = 0;
    long baud = 0;                 // 0: no pacing, bytes leave at once
    Faults faults;
};

enum class ParseResult { Ok, Help, Version, Error };

ParseResult parseOptions(int argc, char **argv, Options &options, std::string &error);
const char *usageText();
// What --version prints: the version and the licence.
const char *versionText();
