#include "startfiles.h"
#include "appcontext.h"
#include "icons.h"
#include "terminalwindow.h"
#include "system/handover.h"
#include "viewer/viewer.h"
#include <QIcon>
#include <QWidget>

void showProgramFiles(TerminalWindow &window, const QStringList &files)
{
    for (const QString &file : files)
        window.context().dialogs.guard([&] { window.viewer().showFile(file); });
}

void bringToFront(QWidget &window)
{
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

void acceptHandovers(HandoverServer &server, TerminalWindow &window)
{
    QObject::connect(&server, &HandoverServer::handed, &window, [&window](const QStringList &files) {
        bringToFront(window);
        showProgramFiles(window, files);
    });
}

void setProgramIcon(QWidget &window)
{
    // The theme's file may be an SVG that no installed image plugin can
    // draw: then it gives no picture and the program's own is used.
    const QIcon themed = QIcon::fromTheme(QStringLiteral("ostrelk"));
    window.setWindowIcon(!themed.isNull() && !themed.pixmap(32, 32).isNull() ? themed
                                                                             : icons::program());
}
