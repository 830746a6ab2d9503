#include "wait.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

void waitUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void delayMs(int ms)
{
    QElapsedTimer clock;
    clock.start();
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    // A timer may ring a little early; it is re-armed for what is left so
    // the wait always has an event to wake it.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 left = ms - clock.elapsed();
        if (left > 0)
            timer.start(int(left));
    });
    timer.start(ms);
    waitUntil([&] { return clock.elapsed() >= ms; });
}
