#include "endrequest.h"
#include "terminalwindow.h"
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {
bool g_ending = false;
// Until the session has ended the settings are not known to be written.
int g_exitCode = 1;
} // namespace

void endOnRequest(TerminalWindow &window, std::chrono::milliseconds within)
{
    if (std::exchange(g_ending, true))
        return;
    // A shutdown waits a few seconds and then kills: whatever keeps the
    // event loop from ending must not make the program lose its settings,
    // nor leave it behind.
    auto *watchdog = new QTimer(qApp);
    watchdog->setSingleShot(true);
    QObject::connect(watchdog, &QTimer::timeout, [] {
        std::fflush(stderr);
        std::_Exit(g_exitCode);
    });
    watchdog->start(within);

    // Closed before the window, so that nothing asked on the way out waits
    // on a box; each one's loop ends as the stack unwinds to it.
    QList<QPointer<QDialog>> showing;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
            showing << d;
    for (const QPointer<QDialog> &d : std::as_const(showing))
        if (d)
            d->reject();

    g_exitCode = window.endSession() ? 0 : 1;
    QCoreApplication::exit(g_exitCode);
}
