// A controller that talks without pause: a peer on a pseudo-terminal writes
// 50 MB as fast as the line takes them, the real window shows it on its
// screen. Prints the rate, the resident memory at every 10 MB and the longest
// gap between the ticks of a 10 ms timer (how long the window could not
// answer). The screen keeps a scroll-back of 100,000 lines. Runs: 40-byte
// lines ending in CR LF, the same with the time of each line shown, the same
// in the hex view, and the same bytes with no line end at all. After the
// plain run, with the scroll-back full: the resident memory above the idle
// window, how long a find over all kept lines and a copy of all of them take.
//
// Run: build/bin/bench_flood [megabytes, default 50] [lines|times|hex|nolines, default all]
// Under a real X server: xvfb-run -a env QT_QPA_PLATFORM=xcb build/bin/bench_flood
#include "rig.h"
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include "ui/screen.h"
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {
constexpr qint64 kMark = 10 * 1000 * 1000;
constexpr int kScrollBack = 100'000;

struct Mode
{
    bool lineEnds = true;
    bool times = false;
    bool hex = false;
    bool measureScreen = false; // find, copy and memory once the flood is in
};

long rssKb()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The peer: the whole flood, a note on `progress` after every 10 MB, then an
// "END" line; it stays until the window has read everything and kills it.
[[noreturn]] void peer(int master, int progress, qint64 total, bool lineEnds)
{
    QByteArray block;
    for (int i = 0; block.size() < 64 * 1024 - 40; ++i) {
        QByteArray line = QByteArray::number(i).rightJustified(8, '0') + " the quick brown fox jumps 0123";
        block += lineEnds ? line + "\r\n" : line + "  ";
    }
    qint64 sent = 0, nextMark = kMark;
    while (sent < total) {
        const qint64 n = std::min<qint64>(block.size(), total - sent);
        if (!writeAll(master, block.constData(), size_t(n)))
            _exit(1);
        sent += n;
        if (sent >= nextMark) {
            const char mark = 'm';
            writeAll(progress, &mark, 1);
            nextMark += kMark;
        }
    }
    writeAll(master, "\r\nEND\r\n", 7);
    for (;;)
        pause();
}

struct Result
{
    bool ok = false;
    double seconds = 0;
    QList<long> rss; // at every 10 MB written
    qint64 maxGapMs = 0;
    long idleKb = 0;     // the window before the flood
    long keptKb = 0;     // after it, the scroll-back full
    qsizetype kept = 0;
    double findMs = -1, findRareMs = -1, copyMs = -1;
    int matches = 0;
};

Result flood(qint64 total, Mode mode)
{
    const bool lineEnds = mode.lineEnds;
    Result r;
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return r;
    }
    termios t{};
    tcgetattr(master, &t);
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
    const QString slavePath = QString::fromLocal8Bit(ttyname(slave));

    Rig rig(Rig::Options{.realPortPath = slavePath});
    ::close(slave); // the window holds its own descriptor now
    if (!rig.ctx().port.isOpen()) {
        std::fprintf(stderr, "the window could not open %s\n", qPrintable(slavePath));
        return r;
    }
    Screen *screen = rig.ui().screen;
    screen->setScrollBackLimit(kScrollBack);
    screen->setShowTimes(mode.times);
    screen->setHexView(mode.hex);
    QCoreApplication::processEvents();
    r.idleKb = rssKb();

    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return r;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        peer(master, pipeFds[1], total, lineEnds);
    }
    ::close(pipeFds[1]);

    QElapsedTimer clock;
    clock.start();
    QSocketNotifier marks(pipeFds[0], QSocketNotifier::Read);
    QObject::connect(&marks, &QSocketNotifier::activated, [&] {
        char buf[16];
        const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        for (ssize_t i = 0; i < n; ++i)
            r.rss << rssKb();
    });
    qint64 lastTick = 0;
    bool done = false;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        r.maxGapMs = std::max(r.maxGapMs, now - lastTick);
        lastTick = now;
        const int n = screen->lineCount();
        if (n > 0 && screen->line(n - 1) == QLatin1String("END"))
            done = true;
    });
    tick.start(10);
    QElapsedTimer bound;
    bound.start();
    while (!done && bound.elapsed() < 600000 && rig.ctx().port.isOpen())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    r.seconds = double(clock.nsecsElapsed()) / 1e9;
    r.ok = done;
    if (done && mode.measureScreen) {
        QCoreApplication::processEvents();
        r.keptKb = rssKb();
        r.kept = screen->lineCount();
        QElapsedTimer t;
        t.start();
        r.matches = screen->find(QStringLiteral("fox jumps"));
        r.findMs = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        screen->find(QStringLiteral("00012345 the"));
        r.findRareMs = double(t.nsecsElapsed()) / 1e6;
        screen->find(QString());
        t.restart();
        screen->selectAll();
        screen->copy();
        r.copyMs = double(t.nsecsElapsed()) / 1e6;
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ::close(pipeFds[0]);
    ::close(master);
    return r;
}

void report(const char *title, qint64 total, const Result &r)
{
    if (!r.ok) {
        std::printf("%s: the flood did not reach the screen\n\n", title);
        return;
    }
    std::printf("%s: %.1f MB in %.2f s = %.1f MB/s, longest gap of a 10 ms timer %lld ms\n", title,
                double(total) / 1e6, r.seconds, double(total) / 1e6 / r.seconds, qlonglong(r.maxGapMs));
    std::printf("  resident memory at every 10 MB:");
    for (long kb : r.rss)
        std::printf(" %.1f", double(kb) / 1024);
    if (r.rss.size() >= 2)
        std::printf(" MB; growth from the first to the last mark %.1f MB",
                    double(r.rss.last() - r.rss.first()) / 1024);
    std::printf("\n");
    if (r.kept > 0) {
        std::printf("  %lld lines kept: resident memory %.1f MB above the idle window (%.1f MB)\n",
                    qlonglong(r.kept), double(r.keptKb - r.idleKb) / 1024, double(r.idleKb) / 1024);
        std::printf("  find over them: %d matches in %.1f ms; a rare text in %.1f ms\n", r.matches,
                    r.findMs, r.findRareMs);
        std::printf("  copy of all of them: %.1f ms\n", r.copyMs);
    }
    std::printf("\n");
    std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 total = (argc > 1 ? qMax(10, atoi(argv[1])) : 50) * 1000000LL;
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    auto runs = [&](const char *name) { return only.isEmpty() || only == name; };
    double plain = 0;
    auto rate = [total](const Result &r) { return r.ok ? double(total) / 1e6 / r.seconds : 0.0; };
    if (runs("lines")) {
        const Result r = flood(total, Mode{.measureScreen = true});
        report("40-byte lines", total, r);
        plain = rate(r);
    }
    if (runs("times")) {
        const Result r = flood(total, Mode{.times = true});
        report("40-byte lines, time of each shown", total, r);
        if (plain > 0 && r.ok)
            std::printf("  cost against the plain flood: %.2fx\n\n", plain / rate(r));
    }
    if (runs("hex")) {
        const Result r = flood(total, Mode{.hex = true});
        report("40-byte lines, hex view", total, r);
        if (plain > 0 && r.ok)
            std::printf("  cost against the plain flood: %.2fx\n\n", plain / rate(r));
    }
    if (runs("nolines"))
        report("no line ends", total, flood(total, Mode{.lineEnds = false}));
    return 0;
}
