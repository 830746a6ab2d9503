/*
 * Appends time-stamped text lines to a file: record() writes bytes as hex, mark() an event, and
 * both finish the line before passing it to writeLine(). Until open() succeeds they return at
 * once, so callers need not check. Times count from construction, not from open().
 */
#include "transcript.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

Transcript::Transcript()
    : start_(std::chrono::steady_clock::now())
{
}

Transcript::~Transcript()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool Transcript::open(const std::string &path, std::string &error)
{
    // An existing file is kept and added to, so stamps can start low again partway through.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error = "cannot open transcript " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string Transcript::stamp() const
{
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - start_)
                        .count();
    return std::to_string(us);
}

void Transcript::record(bool in, const char *bytes, size_t size)
{
    if (fd_ < 0)
        return;
    static const char digits[] = "0123456789abcdef";
    std::string line = stamp();
    line += in ? " in " : " out ";
    line.reserve(line.size() + size * 2 + 1);
    for (size_t i = 0; i < size; ++i) {
        // Unsigned, so bytes from 0x80 up cannot give a negative index: 0xE8 splits into 14 and 8,
        // written "e8".
        const auto b = static_cast<unsigned char>(bytes[i]);
        line += digits[b >> 4];
        line += digits[b & 15];
    }
    line += '\n';
    writeLine(line);
}

void Transcript::mark(std::string_view event, std::string_view device)
{
    if (fd_ < 0)
        return;
    std::string line = stamp();
    line += ' ';
    line += event;
    line += ' ';
    line += device;
    line += '\n';
    writeLine(line);
}

void Transcript::writeLine(const std::string &line)
{
    // One write per line with O_APPEND: a reader polling the file never sees
    // half a line, and the simulator's own output is never held back by it.
    const char *p = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        // On failure the rest of the line is dropped and the caller is not told.
        if (n <= 0)
            return;
        p += n;
        left -= size_t(n);
    }
}
