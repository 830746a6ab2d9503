#include "portreconnect.h"
#include "serial/comm.h"
#include "controller/statusline.h"

PortReconnect::PortReconnect(SerialLink &comm, StatusLine &status, QObject *parent)
    : QObject(parent), m_comm(comm), m_status(status)
{
    // A timer that rings once a second, not a loop: the process sleeps
    // between attempts.
    m_timer.setInterval(RetryMs);
    connect(&m_timer, &QTimer::timeout, this, &PortReconnect::retry);
    // Opened by other means (the port dialog): nothing left to wait for.
    connect(&m_comm, &SerialLink::activeChanged, this, [this](bool open) {
        if (open && !m_attempting)
            stop();
    });
}

QString PortReconnect::portText() const
{
    const QString path = m_comm.devicePath();
    return path.isEmpty() ? m_comm.deviceName()
                          : QStringLiteral("%1 (%2)").arg(m_comm.deviceName(), path);
}

void PortReconnect::portLost()
{
    m_port = m_comm.ComPortNo();
    m_told = false;
    m_atLoss = m_status.status();
    m_kept.clear();
    m_timer.start();
}

void PortReconnect::stop()
{
    m_timer.stop();
}

void PortReconnect::retry()
{
    // Another port was chosen meanwhile, or this one opened by other means.
    if (m_comm.ComPortNo() != m_port || m_comm.Active()) {
        stop();
        return;
    }
    if (!m_told && m_status.status() != m_atLoss)
        m_kept = m_status.status();
    m_attempting = true;
    try {
        m_comm.setActive(true);
    } catch (...) {
        // Said nothing and goes on waiting: the failure is the expected one.
    }
    m_attempting = false;
    if (m_comm.Active()) {
        stop();
        m_status.setStatus(withKept(kPortBack.arg(portText())));
        return;
    }
    // Said once, after the loss has been reported, so that it stays.
    if (!m_told) {
        m_told = true;
        m_status.setStatus(withKept(kWaitingForPort.arg(portText())));
    }
}

QString PortReconnect::withKept(const QString &text) const
{
    return m_kept.isEmpty() ? text : QStringLiteral("%1 | %2").arg(text, m_kept);
}
