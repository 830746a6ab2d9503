// How long the terminal takes from exec to its main window mapped on the X
// server, with its port open on the simulator, beside the same figure for
// an empty Qt Widgets window started the same way (the floor), and for that
// window with one line of text (what any window with a caption pays before
// it is mapped: the font set-up). Rounds alternate between the three; the
// medians are the figures.
//
// Needs an X server: xvfb-run -a build/bin/bench_startup [rounds, default 9]
#include "simpeer.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

extern char **environ;

namespace {
double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

class MapWatch
{
public:
    MapWatch()
    {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, screen->root, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t *r =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, sizeof name - 1, name), nullptr);
        if (r) {
            m_pidAtom = r->atom;
            free(r);
        }
        xcb_flush(m_c);
        m_ok = m_pidAtom != XCB_ATOM_NONE;
    }
    ~MapWatch() { xcb_disconnect(m_c); }
    bool ok() const { return m_ok; }

    // The moment (nowMs) a top-level window of process pid was mapped; 0
    // when none was within the bound.
    double waitForMap(pid_t pid, int boundMs)
    {
        const double end = nowMs() + boundMs;
        for (;;) {
            while (xcb_generic_event_t *e = xcb_poll_for_event(m_c)) {
                const double at = nowMs();
                const bool mapped = (e->response_type & 0x7f) == XCB_MAP_NOTIFY;
                const xcb_window_t w = mapped ? reinterpret_cast<xcb_map_notify_event_t *>(e)->window : 0;
                free(e);
                if (mapped && pidOf(w) == pid) {
                    // What a window manager does for a new window; without
                    // one, nothing would activate it and the terminal opens
                    // its port on the first activation.
                    xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
                    xcb_flush(m_c);
                    return at;
                }
            }
            const double left = end - nowMs();
            if (left <= 0)
                return 0;
            pollfd p{xcb_get_file_descriptor(m_c), POLLIN, 0};
            poll(&p, 1, int(left) + 1);
        }
    }

private:
    pid_t pidOf(xcb_window_t w)
    {
        xcb_get_property_reply_t *r = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, w, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = 0;
        if (r && xcb_get_property_value_length(r) == 4)
            pid = pid_t(*static_cast<uint32_t *>(xcb_get_property_value(r)));
        free(r);
        return pid;
    }

    xcb_connection_t *m_c = nullptr;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
    bool m_ok = false;
};

// Does the process hold the device open?
bool holds(pid_t pid, const QString &device)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot))
        if (QFile::symLinkTarget(fds.filePath(fd)) == device)
            return true;
    return false;
}

struct Start
{
    double ms = 0;     // to the window mapped
    double portMs = 0; // to the port open; 0 when it was not
    long rssKb = 0;    // resident memory once it has settled, idle
};

long residentKb(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The terminal's lock, left behind by every start the benchmark kills.
QString g_lock;

Start startOnce(MapWatch &watch, const QString &program, const QString &device,
                const char *arg = nullptr)
{
    Start s;
    const QByteArray path = QFile::encodeName(program);
    char *argv[] = {const_cast<char *>(path.constData()), const_cast<char *>(arg), nullptr};
    pid_t pid = 0;
    const double t0 = nowMs();
    if (posix_spawn(&pid, path.constData(), nullptr, nullptr, argv, environ) != 0) {
        std::perror("posix_spawn");
        return s;
    }
    const double mapped = watch.waitForMap(pid, 20000);
    if (mapped > 0) {
        s.ms = mapped - t0;
        // The port is opened when the window is first activated, just
        // after it is mapped.
        for (const double end = nowMs() + 5000; !device.isEmpty() && nowMs() < end;) {
            if (holds(pid, device)) {
                s.portMs = nowMs() - t0;
                break;
            }
            usleep(200);
        }
        // Idle, as a window waits for its operator.
        usleep(500 * 1000);
        s.rssKb = residentKb(pid);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    // A copy that ends normally removes its lock; finding one left behind
    // would send the next start through the stale-lock recovery.
    QFile::remove(g_lock);
    return s;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    MapWatch watch;
    if (!watch.ok()) {
        std::fprintf(stderr, "no X server (run under xvfb-run -a)\n");
        return 1;
    }
    SimPeer sim;
    if (!sim.start()) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(sim.errorString()));
        return 1;
    }
    // The terminal from a folder of its own, so its settings (the port on
    // the simulator) are read and written there, not beside the build.
    QTemporaryDir dir;
    const QString run = dir.filePath(QStringLiteral("run"));
    QDir().mkpath(run);
    QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
    g_lock = run + QStringLiteral("/ostrelk.lock");
    const QString bin = QCoreApplication::applicationDirPath();
    const QString terminal = dir.filePath(QStringLiteral("ostrelk"));
    QFile ini(dir.filePath(QStringLiteral("ostrelk.ini")));
    if (!QFile::copy(bin + QStringLiteral("/ostrelk"), terminal) || !ini.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot prepare %s\n", qPrintable(dir.path()));
        return 1;
    }
    ini.write("[Ports]\r\nCOM2=" + QFile::encodeName(sim.linkPath()) + "\r\n");
    ini.close();
    const QString floor = bin + QStringLiteral("/emptywindow");

    // One start of each first, unmeasured: the page cache and the font cache
    // then hold what every later start reads.
    startOnce(watch, floor, {});
    startOnce(watch, floor, {}, "text");
    startOnce(watch, terminal, sim.device());

    QList<double> floorMs, textMs, terminalMs, portMs, ratio, textRatio, textKb, terminalKb;
    for (int r = 0; r < rounds; ++r) {
        const Start f = startOnce(watch, floor, {});
        const Start x = startOnce(watch, floor, {}, "text");
        const Start t = startOnce(watch, terminal, sim.device());
        if (f.ms <= 0 || x.ms <= 0 || t.ms <= 0) {
            std::fprintf(stderr, "a window did not appear\n");
            return 1;
        }
        if (t.portMs <= 0) {
            std::fprintf(stderr, "the terminal did not open its port\n");
            return 1;
        }
        floorMs << f.ms;
        textMs << x.ms;
        terminalMs << t.ms;
        portMs << t.portMs;
        ratio << t.ms / f.ms;
        textKb << x.rssKb;
        terminalKb << t.rssKb;
        textRatio << t.ms / x.ms;
        std::printf("  round %d: empty window %6.1f ms, with text %6.1f ms, terminal %6.1f ms"
                    " (port open at %6.1f ms), ratio %.3f (to the window with text %.3f)\n",
                    r + 1, f.ms, x.ms, t.ms, t.portMs, ratio.last(), textRatio.last());
        std::fflush(stdout);
    }
    std::printf("start to window mapped, %d rounds:\n", rounds);
    std::printf("  median empty Qt window         %7.1f ms\n", median(floorMs));
    std::printf("  median Qt window with a text   %7.1f ms   (%.3f the empty window)\n", median(textMs),
                median(textMs) / median(floorMs));
    std::printf("  median terminal                %7.1f ms   (its port open at %.1f ms)\n",
                median(terminalMs), median(portMs));
    std::printf("  median ratio                   %7.3f   (terminal / empty window)\n", median(ratio));
    std::printf("  median ratio to the text floor %7.3f   (terminal / window with a text)\n",
                median(textRatio));
    std::printf("resident memory, idle after start:\n");
    std::printf("  median Qt window with a text   %7.1f MB\n", median(textKb) / 1024);
    std::printf("  median terminal                %7.1f MB   (%.3f the window with a text)\n",
                median(terminalKb) / 1024, median(terminalKb) / std::max(1.0, median(textKb)));
    return 0;
}
