#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// A line per read and per write ("<µs> in|out <hex>"), so a test can prove
// the order of the dialogue, e.g. that a sender waited for each echo.
class Transcript {
public:
    Transcript();
    ~Transcript();
    Transcript(const Transcript &) = delete;
    Transcript &operator=(const Transcript &) = delete;

    bool open(const std::string &path, std::string &error);
    bool isOpen() const { return fd_ >= 0; }
    void record(bool in, const char *bytes, size_t size);

private:
    int fd_ = -1;
    std::chrono::steady_clock::time_point start_;
};
