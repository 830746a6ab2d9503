#include "appcontext.h"
#include "startoptions.h"
#include "tfterminal.h"
#include "platform/routedserialdevice.h"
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

    // One copy per desktop: a second start ends before any window exists
    // and writes nothing. The lock is seen everywhere (a native Wayland
    // window included); the title where X is used, below, over the
    // connection the application opens anyway.
    InstanceLock instance;
    if (!instance.acquire())
        return 0;
    // Wayland matches the window to its desktop entry (icon, name) by this.
    QGuiApplication::setDesktopFileName(QStringLiteral("ostrelk"));

    prepareRuntimeDir();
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
        FTerminal.endSession();
        QCoreApplication::exit(0);
    });
    FTerminal.show();
    return app.exec();
}
