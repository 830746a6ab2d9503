#pragma once
// A wait that ends once, when set() is called: a port's opening that
// settles later, every controller of a run done. A wait that begins after
// set() does not wait. The waiter goes on from the event loop, never from
// inside the signal that set it.
#include <QCoreApplication>
#include <coroutine>
#include <utility>

class OneShot
{
public:
    bool await_ready() const noexcept { return m_set; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { m_waiter = waiter; }
    void await_resume() const noexcept {}

    void set()
    {
        if (m_set)
            return;
        m_set = true;
        if (auto waiter = std::exchange(m_waiter, {})) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        }
    }
    bool isSet() const { return m_set; }

private:
    bool m_set = false;
    std::coroutine_handle<> m_waiter;
};
