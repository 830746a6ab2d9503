#include "appcontext.h"
#include "startoptions.h"
#include "tfterminal.h"
#include "platform/qtserialdevice.h"
#include "platform/singleinstance.h"
#include "platform/startenv.h"
#include "platform/termination.h"
#include "platform/widgetdialogs.h"
#include "port/portcommands.h"
#include <QApplication>
#include <QScreen>

int main(int argc, char *argv[])
{
    const AppPaths paths =
        AppPaths::forProgram(programFilePath(argv[0]), AppPaths::Environment::current());
    if (const auto exitCode = answerInfoOption(argc, argv, paths))
        return *exitCode;

    // Before the lock: a copy that holds it has its settings written on a
    // request to end.
    TerminationRequests::install();

    // The lock lives where only this user may write, so nobody else can
    // keep the program from starting.
    const QString runtimeDir = prepareRuntimeDir();
    // Made before the lock, so the lock is let go before the folder goes.
    FallbackRuntimeDirRemoval leaveNoFolder;
    // One copy per desktop: a second start ends before any window exists
    // and writes nothing. The lock is seen everywhere (a native Wayland
    // window included); the title where X is used, below, over the
    // connection the application opens anyway.
    InstanceLock instance(instanceLockPath(runtimeDir));
    if (!instance.acquire())
        return 0;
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
    AppContext ctx(paths, std::make_unique<QtSerialDevice>(), dialogs);
    TFTerminal FTerminal(ctx);
    dialogs.setParent(&FTerminal);
    if (const QScreen *s = FTerminal.screen()) {
        QRect r = FTerminal.frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        FTerminal.move(r.topLeft());
    }
    // A modal box may be up, with an event loop of its own that would keep
    // the program alive after the window is gone: all of them end.
    TerminationRequests ends;
    QObject::connect(&ends, &TerminationRequests::requested, &FTerminal, [&FTerminal] {
        // What could not be written has been told on stderr; the exit code
        // tells it too.
        QCoreApplication::exit(FTerminal.endSession() ? 0 : 1);
    });
    FTerminal.show();
    return app.exec();
}
