// ostrelk-cli: the controller from a shell, for scripts, CI and many
// controllers at once, on the window's own core.
#include "cli/arguments.h"
#include "cli/fleet.h"
#include "cli/runsetup.h"
#include "serial/routedserialdevice.h"
#include "system/apppaths.h"
#include "system/inifile.h"
#include "system/startenv.h"
#include "system/termination.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {

void put(FILE *to, const QByteArray &text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), to);
    std::fflush(to);
}

int usage(const QString &error)
{
    put(stderr, "ostrelk-cli: " + error.toLocal8Bit() + "\nTry 'ostrelk-cli --help' for more information.\n");
    return cliexit::Usage;
}

QCoro::Task<> runAndQuit(Fleet &fleet)
{
    const int code = co_await fleet.run();
    QCoreApplication::exit(code);
}

} // namespace

int main(int argc, char *argv[])
{
    // The window's settings file, found by the window's rule: the one next
    // to the window's program when that is where it keeps it, else the
    // user's.
    const QString program = programFilePath(argv[0]);
    const AppPaths paths = AppPaths::forProgram(QFileInfo(program).absolutePath() + QStringLiteral("/ostrelk"),
                                                AppPaths::Environment::current());
    // A signal before the event loop runs waits in the pipe.
    TerminationRequests::install();
    // Where the locks of network ports lie, the same folder as the window's.
    prepareRuntimeDir();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ostrelk-cli"));

    const CliArguments arguments = parseCliArguments(QCoreApplication::arguments().mid(1));
    if (arguments.answer == CliArguments::Answer::Help) {
        put(stdout, cliHelpText(paths.ini));
        return 0;
    }
    if (arguments.answer == CliArguments::Answer::Version) {
        put(stdout, cliVersionText());
        return 0;
    }
    if (!arguments.error.isEmpty())
        return usage(arguments.error);

    const IniFile ini(paths.ini);
    if (!ini.readError().isEmpty())
        put(stderr, QStringLiteral("ostrelk-cli: %1: %2; the defaults are used\n").arg(paths.ini, ini.readError()).toLocal8Bit());
    const RunSetup setup = prepareRun(arguments, readPortSettings(ini));
    if (!setup.error.isEmpty()) {
        put(stderr, "ostrelk-cli: " + setup.error.toLocal8Bit() + '\n');
        return cliexit::Usage;
    }

    Fleet fleet(setup.targets, setup.work, arguments.json, [] { return std::make_unique<RoutedSerialDevice>(); });
    fleet.showProgress(!arguments.json && ::isatty(STDERR_FILENO));
    TerminationRequests requests;
    QObject::connect(&requests, &TerminationRequests::requested, &fleet,
                     [&] { fleet.stopOnSignal(requests.signalNumber()); });
    // Started inside the event loop, so that its end can end the loop.
    QTimer::singleShot(0, &fleet, [&fleet] { runAndQuit(fleet); });
    return app.exec();
}
