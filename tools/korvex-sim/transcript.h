#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

// A line per read and per write ("<µs> in|out <hex>"), so a test can prove
// the order of the dialogue, e.g. that a sender waited for each echo. Events
// of the line itself are lines of their own ("<µs> unplug|replug <device>"),
// which a reader of the dialogue can skip like any line it does not know.
class Transcript {
public:
    Transcript();
    ~Transcript();
    Transcript(const Transcript &) = delete;
    Transcript &operator=(const Transcript &) = delete;

    bool open(const std::string &path, std::string &error);
    bool isOpen() const { return fd_ >= 0; }
    void record(bool in, const char *bytes, size_t size);
    void mark(std::string_view event, std::string_view device);

private:
    std::string stamp() const;
    void writeLine(const std::string &line);

    int fd_ = -1;
    std::chrono::steady_clock::time_point start_;
};
