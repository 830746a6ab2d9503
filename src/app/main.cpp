#include "appcontext.h"
#include "endrequest.h"
#include "startfiles.h"
#include "startoptions.h"
#include "terminalwindow.h"
#include "system/handover.h"
#include "serial/routedserialdevice.h"
#include "system/singleinstance.h"
#include "ui/toplevelwindow.h"
#include "system/startenv.h"
#include "system/termination.h"
#include "ui/widgetdialogs.h"
#include "ui/portcommands.h"
#include <QApplication>
#include <QScreen>
#include <QTimer>

namespace {

// Counted from the signal, where the window's two seconds count from when
// its loop takes the request: the process is gone within two seconds of
// the signal either way.
constexpr int kEndHardLimitMs = 1900;

// A second start: its files, if any, go to the copy that runs, which comes
// to the front. Ends with 0 whether that copy answered or not (an older
// copy does not listen), as a second start always has; it writes nothing
// and needs no display.
int handOver(int &argc, char **argv, const QStringList &files)
{
    QCoreApplication app(argc, argv);
    HandoverClient client;
    QObject::connect(&client, &HandoverClient::finished, &app, [] { QCoreApplication::exit(0); });
    client.send(files);
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    const AppPaths paths =
        AppPaths::forProgram(programFilePath(argv[0]), AppPaths::Environment::current());
    QStringList files;
    if (const auto exitCode = answerInfoOption(argc, argv, paths, &files))
        return *exitCode;

    // Before the lock: a copy that holds it has its settings written on a
    // request to end.
    TerminationRequests::install();
    // The window's own end on a request has its watchdog on the event loop;
    // this one holds when the loop does not come round in time.
    TerminationRequests::endWithin(kEndHardLimitMs);

    // The lock lives where only this user may write, so nobody else can
    // keep the program from starting.
    const QString runtimeDir = prepareRuntimeDir();
    // Made before the lock, so the lock is let go before the folder goes.
    FallbackRuntimeDirRemoval leaveNoFolder;
    // One copy per desktop: a second start hands its files over before any
    // window exists and writes nothing. The lock is seen everywhere (a
    // native Wayland window included); the title where X is used, below,
    // over the connection the application opens anyway.
    InstanceLock instance(instanceLockPath(runtimeDir));
    if (!instance.acquire())
        return handOver(argc, argv, files);
    leaveNoFolder.arm(runtimeDir);
    // Wayland matches the window to its desktop entry (icon, name) by this.
    QGuiApplication::setDesktopFileName(QStringLiteral("ostrelk"));

    QApplication app(argc, argv);
    if (topLevelWindowExists(kMainTitle))
        return 0;
    installQtTranslations();
    // The application name, not a display name: Qt would append a display
    // name to every window title, and the title is what a second start
    // looks for.
    QApplication::setApplicationName(kAppTitle);

    WidgetDialogs dialogs;
    AppContext ctx(paths, std::make_unique<RoutedSerialDevice>(), dialogs);
    TerminalWindow FTerminal(ctx);
    dialogs.setParent(&FTerminal);
    setProgramIcon(FTerminal);
    // A box or a question may be up, with an event loop of its own that
    // would keep the program alive after the window is gone: all of them end.
    TerminationRequests ends;
    QObject::connect(&ends, &TerminationRequests::requested, &FTerminal,
                     [&FTerminal] { endOnRequest(FTerminal); });
    // Later starts hand their files to this copy.
    HandoverServer handover;
    acceptHandovers(handover, FTerminal);
    handover.listen();
    FTerminal.showInPlace();
    if (!files.isEmpty())
        QTimer::singleShot(0, &FTerminal, [&FTerminal, files] { showProgramFiles(FTerminal, files); });
    return app.exec();
}
