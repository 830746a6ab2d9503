// How to run: cmake --build <build> --target bench_upload korvex-sim && <build>/bin/bench_upload [rounds, default 3] [19200|115200|unpaced, default all]
//
// Uploads a generated program into korvex-sim over a pseudo-terminal
// with the real window (its upload on a real QSerialPort), and the same bytes
// with a bare lock-step loop on a raw descriptor of the same kind of link:
// write a byte, block until its echo; CR, block until the prompt. And the
// same loop once more, waiting for each echo in the Qt event loop as the
// window must: the event-loop floor. Paced at 19200 and 115200 baud, where
// the line should set the pace for all three, and unpaced, where the
// differences are the terminal's own cost and the event loop's. Where
// ser2net is installed, the window's upload once more through ser2net on
// loopback (raw TCP) in front of the same link, beside the one on the
// pseudo-terminal, and the bare loop once more through the same ser2net: what
// the server's hop costs by itself, so that what remains is ours.
#include "rig.h"
#include "ser2netpeer.h"
#include "simpeer.h"
#include "loader/uploader.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {
QList<QByteArray> generateProgram(int count)
{
    QList<QByteArray> lines;
    for (int n = 1; n <= count; ++n) {
        QByteArray line = QByteArray::number(n * 10) + " let v" + QByteArray::number(n % 50) + " = "
                          + QByteArray::number(n) + " * 3 + " + QByteArray::number(n % 7);
        if (n % 10 == 0)
            line += " ; checkpoint"; // cut by the upload, never typed
        lines << line;
    }
    return lines;
}

// The bytes the controller gets: the stop byte, then each line and its CR.
QByteArray typedBytes(QList<QByteArray> lines)
{
    Uploader::prepareLines(lines);
    QByteArray out(1, '\x03');
    for (const QByteArray &l : lines)
        out += l + '\r';
    return out;
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Figures
{
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;
};

Figures measureUpload(const QStringList &simArgs, const QList<QByteArray> &program, bool viaSer2net = false)
{
    Figures f;
    SimPeer peer;
    if (!peer.start(simArgs)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(peer.errorString()));
        return f;
    }
    Ser2NetPeer server;
    QString port = peer.linkPath();
    if (viaSer2net) {
        if (!server.start(peer.linkPath(), Ser2NetPeer::Raw)) {
            std::fprintf(stderr, "ser2net: %s\n", qPrintable(server.errorString()));
            return f;
        }
        port = server.location();
    }
    Rig rig(Rig::Options{.realPortPath = port});
    if (!rig.ctx().port.isOpen()) {
        std::fprintf(stderr, "the window could not open %s\n", qPrintable(port));
        return f;
    }
    QElapsedTimer clock;
    const double cpu0 = processCpuSeconds();
    clock.start();
    f.ok = rig.upload(program).done();
    f.seconds = double(clock.nsecsElapsed()) / 1e9;
    f.cpuSeconds = processCpuSeconds() - cpu0;
    if (!f.ok)
        std::fprintf(stderr, "upload failed: %s\n", qPrintable(rig.status()));
    return f;
}

bool readUntil(int fd, const QByteArray &wanted, QByteArray &seen)
{
    char buf[256];
    while (!seen.contains(wanted)) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        seen.append(buf, n);
    }
    return true;
}

// The simulator and a raw descriptor on its link, as the floors use it.
struct RawLink
{
    SimPeer peer;
    int fd = -1;

    bool open(const QStringList &simArgs, int flags)
    {
        if (!peer.start(simArgs)) {
            std::fprintf(stderr, "simulator: %s\n", qPrintable(peer.errorString()));
            return false;
        }
        fd = ::open(QFile::encodeName(peer.linkPath()).constData(), O_RDWR | O_NOCTTY | flags);
        if (fd < 0) {
            std::perror("open the link");
            return false;
        }
        termios t{};
        tcgetattr(fd, &t);
        cfmakeraw(&t);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &t);
        return true;
    }
    ~RawLink()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Types the bytes in lock-step: a byte, then waitFor(its echo), or the
// prompt after CR and after the stop byte.
template<class WaitFor>
Figures lockStep(int fd, const QByteArray &bytes, WaitFor waitFor, const char *who)
{
    Figures f;
    QElapsedTimer clock;
    const double cpu0 = processCpuSeconds();
    clock.start();
    f.ok = true;
    for (char b : bytes) {
        const QByteArray wanted = (b == '\r' || b == '\x03') ? QByteArray("\r\n>") : QByteArray(1, b);
        if (::write(fd, &b, 1) != 1 || !waitFor(wanted)) {
            f.ok = false;
            break;
        }
    }
    f.seconds = double(clock.nsecsElapsed()) / 1e9;
    f.cpuSeconds = processCpuSeconds() - cpu0;
    if (!f.ok)
        std::fprintf(stderr, "%s lost the controller\n", who);
    return f;
}

Figures measureBareLoop(const QStringList &simArgs, const QByteArray &bytes)
{
    RawLink link;
    if (!link.open(simArgs, 0))
        return {};
    return lockStep(link.fd, bytes, [&](const QByteArray &wanted) {
        QByteArray seen;
        return readUntil(link.fd, wanted, seen);
    }, "the bare loop");
}

// The bare loop through ser2net (raw TCP): a blocking socket with Nagle off,
// as the window's own socket is.
Figures measureBareLoopOverSer2net(const QStringList &simArgs, const QByteArray &bytes)
{
    SimPeer peer;
    Ser2NetPeer server;
    if (!peer.start(simArgs) || !server.start(peer.linkPath(), Ser2NetPeer::Raw)) {
        std::fprintf(stderr, "ser2net floor: %s%s\n", qPrintable(peer.errorString()),
                     qPrintable(server.errorString()));
        return {};
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(server.port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        std::perror("connect to ser2net");
        ::close(fd);
        return {};
    }
    const Figures f = lockStep(fd, bytes, [&](const QByteArray &wanted) {
        QByteArray seen;
        return readUntil(fd, wanted, seen);
    }, "the bare loop over ser2net");
    ::close(fd);
    return f;
}

// The least a program that waits in the Qt event loop can do: the bare
// loop's bytes, but each echo waited for the way the window waits, in the
// event loop, woken by a notifier on the descriptor. What the terminal
// spends beyond this is its own; what this spends beyond the bare loop is
// the event loop's.
Figures measureEventLoop(const QStringList &simArgs, const QByteArray &bytes)
{
    RawLink link;
    if (!link.open(simArgs, O_NONBLOCK))
        return {};
    QByteArray seen;
    bool lost = false;
    QSocketNotifier notifier(link.fd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char buf[256];
        const ssize_t n = ::read(link.fd, buf, sizeof buf);
        if (n > 0)
            seen.append(buf, n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            lost = true;
    });
    return lockStep(link.fd, bytes, [&](const QByteArray &wanted) {
        seen.clear();
        while (!seen.contains(wanted) && !lost)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        return !lost;
    }, "the event-loop floor");
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Rounds alternate between the two so that a busy moment of the machine
// falls on both alike; the medians are the figures.
void run(const char *title, const QStringList &simArgs, int lines, int rounds)
{
    const QList<QByteArray> program = generateProgram(lines);
    const QByteArray bytes = typedBytes(program);
    const double n = double(bytes.size());

    std::printf("%s: %d lines, %lld bytes typed, %d rounds\n", title, lines, qlonglong(bytes.size()), rounds);
    QList<double> uploadUs, bareUs, loopUs, ratio, loopRatio, uploadCpu, bareCpu, loopCpu, netUs, netRatio,
        netBareUs, netBareRatio, netOwnRatio;
    const bool net = Ser2NetPeer::available();
    for (int r = 0; r < rounds; ++r) {
        const Figures upload = measureUpload(simArgs, program);
        const Figures bare = measureBareLoop(simArgs, bytes);
        const Figures loop = measureEventLoop(simArgs, bytes);
        if (!upload.ok || !bare.ok || !loop.ok)
            return;
        uploadUs << upload.seconds * 1e6 / n;
        bareUs << bare.seconds * 1e6 / n;
        loopUs << loop.seconds * 1e6 / n;
        ratio << uploadUs.last() / bareUs.last();
        loopRatio << loopUs.last() / bareUs.last();
        uploadCpu << upload.cpuSeconds * 1e6 / n;
        bareCpu << bare.cpuSeconds * 1e6 / n;
        loopCpu << loop.cpuSeconds * 1e6 / n;
        std::printf("  round %d: upload %7.2f us/byte, bare %7.2f us/byte, event loop %7.2f us/byte,"
                    " ratio %.3f (event loop %.3f)\n",
                    r + 1, uploadUs.last(), bareUs.last(), loopUs.last(), ratio.last(), loopRatio.last());
        if (net) {
            const Figures viaNet = measureUpload(simArgs, program, true);
            if (viaNet.ok) {
                netUs << viaNet.seconds * 1e6 / n;
                netRatio << netUs.last() / uploadUs.last();
                std::printf("           upload over ser2net raw TCP %7.2f us/byte, %.3f x the pseudo-terminal\n",
                            netUs.last(), netRatio.last());
            }
            const Figures netBare = measureBareLoopOverSer2net(simArgs, bytes);
            if (netBare.ok) {
                netBareUs << netBare.seconds * 1e6 / n;
                netBareRatio << netBareUs.last() / bareUs.last();
                std::printf("           bare loop over ser2net  %7.2f us/byte, %.3f x the bare loop\n",
                            netBareUs.last(), netBareRatio.last());
                if (viaNet.ok)
                    netOwnRatio << netUs.last() / netBareUs.last();
            }
        }
        std::fflush(stdout);
    }
    auto line = [n](const char *what, const QList<double> &us, const QList<double> &cpu) {
        std::printf("  median %-16s %8.2f us/byte   process cpu %6.2f us/byte (%.3f s)\n", what, median(us),
                    median(cpu), median(cpu) * n / 1e6);
    };
    line("upload", uploadUs, uploadCpu);
    line("bare loop", bareUs, bareCpu);
    line("event-loop floor", loopUs, loopCpu);
    std::printf("  median ratio            %8.3f   (upload / bare loop)\n", median(ratio));
    std::printf("  median event-loop ratio %8.3f   (event-loop floor / bare loop)\n", median(loopRatio));
    std::printf("  median difference      %8.2f us/byte\n", median(uploadUs) - median(bareUs));
    if (!netUs.isEmpty())
        std::printf("  median over ser2net     %8.2f us/byte   %.3f x the upload on the pseudo-terminal\n",
                    median(netUs), median(netRatio));
    if (!netBareUs.isEmpty())
        std::printf("  median bare over ser2net %7.2f us/byte   %.3f x the bare loop on the pseudo-terminal\n",
                    median(netBareUs), median(netBareRatio));
    if (!netOwnRatio.isEmpty())
        std::printf("  median ours over ser2net %7.3f   (upload / bare loop, both through ser2net)\n",
                    median(netOwnRatio));
    std::printf("\n");
    std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 3;
    std::printf("platform %s\n\n", qPrintable(QGuiApplication::platformName()));
    // Fewer lines at the slow rate keep a round near five seconds.
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    if (only.isEmpty() || only == "19200")
        run("paced, --baud 19200", {QStringLiteral("--baud"), QStringLiteral("19200")}, 200, rounds);
    if (only.isEmpty() || only == "115200")
        run("paced, --baud 115200", {QStringLiteral("--baud"), QStringLiteral("115200")}, 1000, rounds);
    if (only.isEmpty() || only == "unpaced")
        run("unpaced", {}, 2000, rounds);
    return 0;
}
