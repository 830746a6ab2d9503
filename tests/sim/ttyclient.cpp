/*
 * Plays the terminal's side of a serial line: it opens a tty in raw, non-blocking mode, types
 * bytes against their echoes and collects the answers. Input passes through receive() into
 * received_, and the reading methods cut their results from its front, so bytes after a marker
 * wait for the next call. A successful open() has to come first; it clears that buffer and the
 * hang-up flag. Methods with a timeout fix one deadline and hand on what remains of it, so nested
 * calls share a single budget. waitForReady() works on the simulator's standard output instead.
 */
#include "ttyclient.h"

#include <QFile>
#include <QProcess>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The answer to these is not the same single byte: CR brings CR LF, for instance. type() therefore
// does not wait after them, and the reply stays in received_.
bool unechoed(char c)
{
    return c == '\r' || c == '\n' || c == '\x03';
}

// Clamped at zero because poll() takes a negative timeout as an endless wait.
int remainingMs(const QDeadlineTimer &deadline)
{
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

} // namespace

TtyClient::~TtyClient()
{
    close();
}

bool TtyClient::open(const QString &path)
{
    close();
    // O_NONBLOCK lets the deadlines govern every wait, O_NOCTTY keeps the port from becoming the
    // controlling terminal, and O_CLOEXEC keeps later child processes from holding it open.
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return false;
    termios t{};
    if (tcgetattr(fd_, &t) != 0) {
        close();
        return false;
    }
    // Without raw mode the tty layer would echo input itself, translate CR and hold bytes back
    // until a line is complete.
    cfmakeraw(&t);
    cfsetspeed(&t, B9600);
    if (tcsetattr(fd_, TCSANOW, &t) != 0) {
        close();
        return false;
    }
    hungUp_ = false;
    received_.clear();
    return true;
}

void TtyClient::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// Does one poll and at most one read. False can also mean a timeout or an interrupted call, so
// callers check hungUp_ and the deadline before giving up.
bool TtyClient::receive(const QDeadlineTimer &deadline)
{
    if (fd_ < 0 || hungUp_)
        return false;
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, remainingMs(deadline));
    if (ready <= 0)
        return false;
    char buffer[65536];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
        received_.append(buffer, n);
        return true;
    }
    if (n == 0 || (errno != EAGAIN && errno != EINTR))
        hungUp_ = true;
    return false;
}

bool TtyClient::write(const QByteArray &bytes, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (deadline.hasExpired())
            return false;
        // Input is drained while waiting for room, because a peer blocked on writing its echoes
        // would stop reading and both sides would stall.
        pollfd p{fd_, POLLIN | POLLOUT, 0};
        if (::poll(&p, 1, remainingMs(deadline)) > 0 && (p.revents & POLLIN))
            receive(QDeadlineTimer(0));
    }
    return true;
}

QByteArray TtyClient::type(const QByteArray &bytes, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray echoes;
    for (char c : bytes) {
        if (!write(QByteArray(1, c), remainingMs(deadline)))
            break;
        if (unechoed(c))
            continue;
        // An empty echo means a hang-up or timeout; typing stops there and the caller gets the
        // shorter string.
        const QByteArray echo = readExactly(1, remainingMs(deadline));
        echoes += echo;
        if (echo.isEmpty())
            break;
    }
    return echoes;
}

QByteArray TtyClient::command(const QByteArray &line, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray all = type(line, remainingMs(deadline));
    write("\r", remainingMs(deadline));
    return all + readUntil("\r\n>", remainingMs(deadline));
}

QByteArray TtyClient::readUntil(const QByteArray &marker, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // The whole buffer is searched each time, so a marker split across two reads is still
        // found.
        const qsizetype at = received_.indexOf(marker);
        if (at >= 0) {
            const QByteArray head = received_.left(at + marker.size());
            received_.remove(0, head.size());
            return head;
        }
        if (!receive(deadline) && (hungUp_ || deadline.hasExpired()))
            return takeReceived();
    }
}

QByteArray TtyClient::readExactly(int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (received_.size() < count) {
        if (!receive(deadline) && (hungUp_ || deadline.hasExpired()))
            return takeReceived();
    }
    const QByteArray head = received_.left(count);
    received_.remove(0, count);
    return head;
}

// A last read without waiting picks up late bytes, so a failed comparison shows everything that
// arrived.
QByteArray TtyClient::takeReceived()
{
    receive(QDeadlineTimer(0));
    QByteArray all;
    all.swap(received_);
    return all;
}

bool TtyClient::waitForHangup(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!hungUp_ && !deadline.hasExpired())
        receive(deadline);
    return hungUp_;
}

QString waitForReady(QProcess &process, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    process.setReadChannel(QProcess::StandardOutput);
    if (process.state() == QProcess::Starting)
        process.waitForStarted(remainingMs(deadline));
    while (!process.canReadLine()) {
        if (process.state() != QProcess::Running || deadline.hasExpired()
            || !process.waitForReadyRead(remainingMs(deadline)))
            return {};
    }
    // "ready /dev/pts/4" gives "/dev/pts/4"; any other first line gives an empty string, as does a
    // timeout.
    const QByteArray line = process.readLine().trimmed();
    return line.startsWith("ready ") ? QString::fromLocal8Bit(line.mid(6)) : QString();
}
