#pragma once
// A coroutine's pause timed by the event loop: nothing runs meanwhile but
// the loop itself, and a pause on behalf of an object that goes away first
// never resumes.
#include <QObject>
#include <QTimer>
#include <coroutine>

class Pause
{
public:
    Pause(QObject *context, int ms) : m_context(context), m_ms(ms) {}
    bool await_ready() const noexcept { return m_ms <= 0; }
    void await_suspend(std::coroutine_handle<> waiter) const
    {
        QTimer::singleShot(m_ms, Qt::PreciseTimer, m_context, [waiter] { waiter.resume(); });
    }
    void await_resume() const noexcept {}

private:
    QObject *m_context;
    int m_ms;
};
