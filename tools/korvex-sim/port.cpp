#include "port.h"

#include "quit.h"
#include "transcript.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {

// How long one write may wait for a peer that does not read before its
// bytes are dropped. A terminal busy drawing a long listing may not read for
// a moment, and a listing cut short would be a fault the controller does not
// have; a peer away this long has stopped reading. Once it has, later writes
// do not wait, so a runaway program still notices the stop byte.
constexpr int kWriteWaitMs = 1000;

constexpr long kNanos = 1'000'000'000L;

timespec now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

timespec plusNanos(timespec t, long long nanos)
{
    nanos += t.tv_nsec;
    t.tv_sec += time_t(nanos / kNanos);
    t.tv_nsec = long(nanos % kNanos);
    return t;
}

bool before(const timespec &a, const timespec &b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// From `from` to `to`; zero when `to` has passed.
timespec between(const timespec &from, const timespec &to)
{
    if (!before(from, to))
        return {0, 0};
    const long long nanos = (to.tv_sec - from.tv_sec) * kNanos + (to.tv_nsec - from.tv_nsec);
    return {time_t(nanos / kNanos), long(nanos % kNanos)};
}

// A quit signal cuts a pause short (a fault may pause for a minute), so the
// signals are let in for the sleep and the pause ends when one came.
void sleepUntil(const timespec &deadline)
{
    sigset_t handling;
    pthread_sigmask(SIG_SETMASK, &waitMask(), &handling);
    while (!quitRequested()
           && clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
    pthread_sigmask(SIG_SETMASK, &handling, nullptr);
}

bool makeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

} // namespace

void pauseFor(std::chrono::microseconds duration)
{
    if (duration.count() > 0)
        sleepUntil(plusNanos(now(), duration.count() * 1000LL));
}

Port::~Port()
{
    hangup();
}

bool Port::open(std::string &error)
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    char name[256];
    if (ptsname_r(master_, name, sizeof name) != 0) {
        error = std::string("ptsname: ") + std::strerror(errno);
        return false;
    }
    device_ = name;
    fcntl(master_, F_SETFD, FD_CLOEXEC);

    // Holding a slave open keeps the master from reporting a hangup while no
    // terminal is connected, or while one closes the port and opens it again.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        error = std::string("cannot open ") + name + ": " + std::strerror(errno);
        return false;
    }
    // Bytes must pass unchanged both ways: no echo by the line discipline, no
    // CR/LF translation. A serial port opened on the link starts out like that.
    if (!makeRaw(master_) || !makeRaw(slave_)) {
        error = std::string("cannot set raw mode: ") + std::strerror(errno);
        return false;
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
}

bool Port::publish(const std::string &linkPath, std::string &error)
{
    struct stat st{};
    if (lstat(linkPath.c_str(), &st) == 0) {
        // A link left behind by a simulator that was killed is ours to replace;
        // anything else may be somebody's file.
        if (!S_ISLNK(st.st_mode)) {
            error = "refusing to replace " + linkPath + ": it exists and is not a symbolic link";
            return false;
        }
        if (unlink(linkPath.c_str()) != 0 && errno != ENOENT) {
            error = "cannot remove the stale link " + linkPath + ": " + std::strerror(errno);
            return false;
        }
    }
    if (symlink(device_.c_str(), linkPath.c_str()) != 0) {
        error = "cannot create the link " + linkPath + ": " + std::strerror(errno);
        return false;
    }
    link_ = linkPath;
    return true;
}

void Port::removeLink()
{
    if (link_.empty())
        return;
    // Only our own link goes: another simulator may have taken the name since.
    char target[512];
    const ssize_t n = readlink(link_.c_str(), target, sizeof target - 1);
    if (n >= 0 && std::string_view(target, size_t(n)) == device_)
        unlink(link_.c_str());
    link_.clear();
}

void Port::hangup()
{
    removeLink();
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    slave_ = master_ = -1;
    overheard_.clear(); // lost with the adapter
}

void Port::unplug(std::chrono::milliseconds away)
{
    if (transcript_)
        transcript_->mark("unplug", device_);
    replugLink_ = link_;
    hangup();
    unplugged_ = true;
    replugAt_ = plusNanos(now(), away.count() * 1'000'000LL);
}

bool Port::replugDue() const
{
    return unplugged_ && !before(now(), replugAt_);
}

timespec Port::untilReplug() const
{
    return unplugged_ ? between(now(), replugAt_) : timespec{0, 0};
}

bool Port::replug(std::string &error)
{
    // The adapter comes back as a new device; whoever held the old one
    // finds it dead and has to open the link again.
    if (!open(error) || !publish(replugLink_, error))
        return false;
    unplugged_ = false;
    congested_ = false;
    lineFree_ = {};
    if (transcript_)
        transcript_->mark("replug", device_);
    return true;
}

ssize_t Port::receive(char *buffer, size_t size)
{
    if (master_ < 0) {
        errno = EBADF;
        return -1;
    }
    ssize_t n;
    do {
        n = ::read(master_, buffer, size);
    } while (n < 0 && errno == EINTR);
    if (n > 0 && transcript_)
        transcript_->record(true, buffer, size_t(n));
    return n;
}

void Port::pace()
{
    // A byte is on the receiver's side once its ten bit times have passed; a
    // byte sent after a quiet moment starts at once, not at the old schedule.
    const timespec t = now();
    const timespec start = before(lineFree_, t) ? t : lineFree_;
    lineFree_ = plusNanos(start, 10LL * kNanos / baud_);
    listenUntil(lineFree_);
}

void Port::listenUntil(const timespec &deadline)
{
    while (!quitRequested() && master_ >= 0) {
        const timespec left = between(now(), deadline);
        if (left.tv_sec == 0 && left.tv_nsec == 0)
            return;
        pollfd p{master_, POLLIN, 0};
        // A quit signal ends the wait, as it ends every other pause.
        const int ready = ppoll(&p, 1, &left, &waitMask());
        if (ready <= 0)
            continue;
        if (!(p.revents & POLLIN)) {
            // Nothing to read but the line is in trouble: the main loop will
            // find out; here only the pace is kept.
            sleepUntil(deadline);
            return;
        }
        char buffer[256];
        const ssize_t n = receive(buffer, sizeof buffer);
        if (n <= 0) {
            sleepUntil(deadline);
            return;
        }
        overheard_.append(buffer, size_t(n));
        if (overhearing_)
            overhearing_(overheard_);
    }
}

std::string Port::takeOverheard()
{
    return std::exchange(overheard_, std::string());
}

void Port::send(std::string_view bytes)
{
    if (master_ < 0 || bytes.empty())
        return;
    if (baud_ <= 0) {
        writeOut(bytes.data(), bytes.size());
        return;
    }
    for (char c : bytes) {
        pace();
        writeOut(&c, 1);
    }
}

void Port::writeOut(const char *bytes, size_t size)
{
    const timespec deadline = plusNanos(now(), kWriteWaitMs * 1'000'000LL);
    while (size > 0) {
        const ssize_t n = ::write(master_, bytes, size);
        if (n > 0) {
            congested_ = false; // the peer reads again
            if (transcript_)
                transcript_->record(false, bytes, size_t(n));
            bytes += n;
            size -= size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return; // the line is gone; nothing to do with the bytes
        // Once a write has timed out, later ones do not wait again until the
        // peer reads: otherwise every line of a runaway program would stall.
        if (congested_ || quitRequested())
            return;
        const timespec left = between(now(), deadline);
        if (left.tv_sec == 0 && left.tv_nsec == 0) {
            congested_ = true;
            std::fprintf(stderr, "korvex-sim: the peer is not reading; dropping output\n");
            return;
        }
        // A quit signal ends the wait, as it ends every other pause.
        pollfd p{master_, POLLOUT, 0};
        ppoll(&p, 1, &left, &waitMask());
    }
}
