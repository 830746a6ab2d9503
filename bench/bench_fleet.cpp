// How to run: cmake --build <build> --target bench_fleet ostrelk-cli korvex-sim && <build>/bin/bench_fleet [rounds, default 3]
//
// One ostrelk-cli upload of a 300-line program to N simulated controllers
// at once (N = 1, 4, 8), each on its own pseudo-terminal, and the same
// through ser2net on loopback (raw TCP) in front of each. The work is
// waiting for echoes, so N controllers should take about the time of one:
// the figure printed is the wall time of N against that of one, measured in
// the same run (goal: 8 at most 1.3 times one on a pseudo-terminal). Then
// the CPU time per uploaded byte of the tool (the whole process, its start
// included) against the window's own upload of the same program to one
// controller in this process.
#include "rig.h"
#include "ser2netpeer.h"
#include "simpeer.h"
#include "loader/uploader.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {
constexpr int kLines = 300;

QByteArray programText()
{
    QByteArray text;
    for (int n = 1; n <= kLines; ++n) {
        text += QByteArray::number(n * 10) + " let v" + QByteArray::number(n % 50) + " = " + QByteArray::number(n)
                + " * 3 + " + QByteArray::number(n % 7);
        if (n % 10 == 0)
            text += " ; checkpoint";
        text += '\n';
    }
    return text;
}

// The bytes the controller gets: the stop byte, each line and its CR.
qsizetype typedBytes(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    Uploader::prepareLines(lines);
    qsizetype n = 1;
    for (const QByteArray &l : lines)
        n += l.size() + 1;
    return n;
}

double childrenCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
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
    double cpuSeconds = 0; // the tool's own
};

QString cliProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/ostrelk-cli");
}

// One upload by one ostrelk-cli to n fresh controllers, directly or through
// ser2net. Only the tool's run is timed; the peers start before.
Figures fleetUpload(int n, bool viaSer2net, const QString &file)
{
    Figures f;
    std::vector<std::unique_ptr<SimPeer>> sims;
    std::vector<std::unique_ptr<Ser2NetPeer>> servers;
    QStringList arguments;
    for (int i = 0; i < n; ++i) {
        sims.push_back(std::make_unique<SimPeer>());
        if (!sims.back()->start()) {
            std::fprintf(stderr, "simulator: %s\n", qPrintable(sims.back()->errorString()));
            return f;
        }
        QString port = sims.back()->linkPath();
        if (viaSer2net) {
            servers.push_back(std::make_unique<Ser2NetPeer>());
            if (!servers.back()->start(port, Ser2NetPeer::Raw)) {
                std::fprintf(stderr, "ser2net: %s\n", qPrintable(servers.back()->errorString()));
                return f;
            }
            port = servers.back()->location();
        }
        arguments << QStringLiteral("--port") << port;
    }
    arguments << QStringLiteral("upload") << file;
    QProcess cli;
    cli.setStandardInputFile(QProcess::nullDevice());
    const double cpu0 = childrenCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    cli.start(cliProgram(), arguments);
    const bool finished = cli.waitForFinished(300000);
    f.seconds = double(clock.nsecsElapsed()) / 1e9;
    f.cpuSeconds = childrenCpuSeconds() - cpu0;
    f.ok = finished && cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0;
    if (!f.ok)
        std::fprintf(stderr, "ostrelk-cli failed: %s%s\n", cli.readAllStandardOutput().constData(),
                     cli.readAllStandardError().constData());
    return f;
}

Figures windowUpload(const QByteArray &text)
{
    Figures f;
    SimPeer sim;
    if (!sim.start()) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(sim.errorString()));
        return f;
    }
    Rig rig(Rig::Options{.realPortPath = sim.linkPath()});
    if (!rig.ctx().port.isOpen())
        return f;
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast();
    const double cpu0 = processCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    f.ok = rig.upload(lines).done();
    f.seconds = double(clock.nsecsElapsed()) / 1e9;
    f.cpuSeconds = processCpuSeconds() - cpu0;
    return f;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir dir;
    const QByteArray text = programText();
    const QString file = dir.filePath(QStringLiteral("fleet.bas"));
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
            return 1;
    }
    const qsizetype bytes = typedBytes(text);
    std::printf("%d lines, %lld bytes typed per controller, median of %d rounds\n", kLines,
                qlonglong(bytes), rounds);

    double cliCpuPerByte = 0;
    for (const bool viaSer2net : {false, true}) {
        if (viaSer2net && !Ser2NetPeer::available()) {
            std::printf("ser2net: not installed, skipped\n");
            continue;
        }
        std::printf("%s\n", viaSer2net ? "through ser2net (raw TCP on loopback):" : "on pseudo-terminals:");
        double one = 0;
        for (const int n : {1, 4, 8}) {
            QList<double> walls;
            QList<double> cpus;
            for (int r = 0; r < rounds; ++r) {
                const Figures f = fleetUpload(n, viaSer2net, file);
                if (!f.ok)
                    return 1;
                walls << f.seconds;
                cpus << f.cpuSeconds;
            }
            const double wall = median(walls);
            if (n == 1) {
                one = wall;
                if (!viaSer2net)
                    cliCpuPerByte = median(cpus) / double(bytes);
            }
            std::printf("  %d at once: %6.3f s wall, %5.2fx one; tool CPU %5.3f s, %5.2f us per byte\n", n, wall,
                        wall / one, median(cpus), median(cpus) / double(bytes * n) * 1e6);
        }
    }
    QList<double> windowCpus;
    QList<double> windowWalls;
    for (int r = 0; r < rounds; ++r) {
        const Figures f = windowUpload(text);
        if (!f.ok)
            return 1;
        windowCpus << f.cpuSeconds;
        windowWalls << f.seconds;
    }
    const double windowPerByte = median(windowCpus) / double(bytes);
    std::printf("CPU per uploaded byte, one controller on a pseudo-terminal:\n"
                "  ostrelk-cli %.2f us (the whole process, start included), the window's upload %.2f us "
                "(%.3f s wall): %.2fx\n",
                cliCpuPerByte * 1e6, windowPerByte * 1e6, median(windowWalls), cliCpuPerByte / windowPerByte);
    return 0;
}
