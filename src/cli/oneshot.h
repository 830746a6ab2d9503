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
    OneShot() = default;
    OneShot(const OneShot &) = delete;
    OneShot &operator=(const OneShot &) = delete;

    // co_await wait(): the awaiter refers to this object, never to a copy.
    struct Wait
    {
        OneShot *shot;
        bool await_ready() const noexcept { return shot->m_set; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { shot->m_waiter = waiter; }
        void await_resume() const noexcept {}
    };
    Wait wait() { return Wait{this}; }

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
