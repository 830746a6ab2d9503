#include "startfiles.h"
#include "appcontext.h"
#include "icons.h"
#include "terminalwindow.h"
#include "views.h"
#include "system/handover.h"
#include "viewer/viewer.h"
#include <QIcon>
#include <QWidget>

void showProgramFiles(TerminalWindow &window, const QStringList &files)
{
    if (files.isEmpty())
        return;
    window.context().dialogs.guard([&] { window.viewer().showFiles(files); });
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
        // The window may have been active already: no activation then
        // hands the keyboard on.
        window.views().focusViewer();
    });
}

void setProgramIcon(QWidget &window)
{
    // The program's own picture, not the icon theme's: looking a name up in
    // the themes reads every theme's index and keeps it, about half a
    // megabyte for one icon, and the desktop takes its launcher's icon from
    // the desktop entry anyway.
    window.setWindowIcon(icons::program());
}
