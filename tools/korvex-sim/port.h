#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <time.h>

class Transcript;

// Sleeps without spinning; used for every deliberate pause of the controller.
void pauseFor(std::chrono::microseconds duration);

// The controller's end of the serial line: the master of a pseudo-terminal,
// published under a symbolic link that the terminal opens as its port.
class Port {
public:
    Port() = default;
    ~Port();
    Port(const Port &) = delete;
    Port &operator=(const Port &) = delete;

    bool open(std::string &error);
    bool publish(const std::string &linkPath, std::string &error);
    // Closes both ends, as pulling the adapter would, and takes the link away.
    void hangup();
    // A hang-up that is put right after `away`: replug() then opens a fresh
    // pseudo-terminal and publishes it at the same link.
    void unplug(std::chrono::milliseconds away);
    bool unplugged() const { return unplugged_; }
    bool replugDue() const;
    // How long until replug() is due; zero once it is.
    timespec untilReplug() const;
    bool replug(std::string &error);

    int fd() const { return master_; }
    bool isOpen() const { return master_ >= 0; }
    const std::string &device() const { return device_; }

    void setTranscript(Transcript *transcript) { transcript_ = transcript; }
    void setBaud(long baud) { baud_ = baud; }

    // Reads what is there without blocking; -1 with errno as read(2).
    ssize_t receive(char *buffer, size_t size);
    // Writes the bytes, paced at the baud rate when one is set. When the peer
    // stops reading, what does not fit within a short wait is dropped: a real
    // controller's UART does not queue output for an unplugged cable either.
    // While a paced byte goes out the line is read as well, as a UART
    // receives while it sends: what comes is kept for takeOverheard(), and
    // the listener hears all that is kept so far at once.
    void send(std::string_view bytes);
    void setOverhearing(std::function<void(std::string_view kept)> listener)
    {
        overhearing_ = std::move(listener);
    }
    bool overheard() const { return !overheard_.empty(); }
    std::string takeOverheard();

private:
    void removeLink();
    void writeOut(const char *bytes, size_t size);
    void pace();
    // Until the deadline, reading what comes meanwhile.
    void listenUntil(const timespec &deadline);

    int master_ = -1;
    int slave_ = -1;
    std::string device_;
    std::string link_;
    Transcript *transcript_ = nullptr;
    long baud_ = 0;
    timespec lineFree_{};     // when the paced line finishes its last byte
    bool congested_ = false;
    bool unplugged_ = false;
    std::string replugLink_;
    timespec replugAt_{};
    std::string overheard_;
    std::function<void(std::string_view)> overhearing_;
};
