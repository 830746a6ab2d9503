// What a wait on a silent controller costs: the line sender types one byte,
// nothing answers, and the 500 ms reply time-out ends the wait. Prints the
// processor time the process spent per wait; a blocking wait costs a few
// milliseconds at most, a busy loop would cost the whole 500.
//
// Measured twice: against the in-process fake controller, and through the
// real QSerialPort against the simulator on a pseudo-terminal with its
// "silent" fault. Beside each wait, the window idle for as long: what it
// spends anyway, the command line's blinking cursor above all.
//
// Run: build/bin/bench_silentwait [rounds]
#include "rig.h"
#include "simpeer.h"
#include "system/wait.h"
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <ctime>

namespace {
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The window's own processor time over 500 ms with nothing to wait for
// (the command line's cursor blinks all the same): the floor of a wait.
double idleCpu()
{
    const double cpu0 = cpuMs();
    delayMs(ControllerSession::ReplyTimeoutMs);
    return cpuMs() - cpu0;
}

void measure(const char *peer, Rig &rig, int rounds)
{
    double cpuTotal = 0, wallTotal = 0, cpuMax = 0, idleTotal = 0;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = cpuMs();
        const bool answered = rig.typeLine("x")->ok();
        const double cpu = cpuMs() - cpu0;
        const double ms = wall.nsecsElapsed() / 1e6;
        if (answered) {
            std::fprintf(stderr, "the silent controller answered?\n");
            return;
        }
        const double idle = idleCpu();
        cpuTotal += cpu;
        wallTotal += ms;
        idleTotal += idle;
        cpuMax = std::max(cpuMax, cpu);
        std::printf("  wait %d: %.1f ms wall, %.3f ms CPU; idle window %.3f ms CPU\n", i + 1, ms, cpu, idle);
    }
    std::printf("%s: silent-controller wait: %.1f ms wall, %.3f ms CPU on average (max %.3f ms) over %d waits;\n"
                "  the idle window over as long: %.3f ms CPU, so the wait itself costs %.3f ms\n\n",
                peer, wallTotal / rounds, cpuTotal / rounds, cpuMax, rounds, idleTotal / rounds,
                (cpuTotal - idleTotal) / rounds);
}
} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    {
        Rig rig;
        rig.fake().echo = false;
        rig.fake().answer = false;
        measure("fake controller", rig, rounds);
    }

    SimPeer sim;
    if (!sim.start({QStringLiteral("--fault"), QStringLiteral("silent")})) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(sim.errorString()));
        return 1;
    }
    Rig rig(Rig::Options{.realPortPath = sim.linkPath()});
    measure("simulator over a pseudo-terminal", rig, rounds);
    return 0;
}
