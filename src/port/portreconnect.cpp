#include "portreconnect.h"
#include "serial/comm.h"
#include "serial/telnetcomport.h"
#include "controller/statusline.h"

PortReconnect::PortReconnect(SerialLink &comm, StatusLine &status, QObject *parent)
    : QObject(parent), m_comm(comm), m_status(status)
{
    // A timer that rings once a second, not a loop: the process sleeps
    // between attempts.
    m_timer.setInterval(RetryMs);
    connect(&m_timer, &QTimer::timeout, this, &PortReconnect::retry);
    connect(&m_comm, &SerialLink::openChanged, this, [this](bool open) {
        if (!open)
            return;
        m_openedAt.start();
        // Opened by other means (the port dialog): nothing left to wait for.
        if (!attempting()) {
            m_attempting = false;
            m_reopened = false;
            m_drops = 0;
            stop();
            return;
        }
        settle(true);
    });
}

bool PortReconnect::portLost()
{
    const bool heldAWhile = !m_openedAt.isValid() || m_openedAt.hasExpired(HeldMs);
    const bool dropped = m_reopened && !heldAWhile && m_comm.portNumber() == m_port;
    m_reopened = false;
    m_port = m_comm.portNumber();
    if (dropped) {
        m_timer.start();
        droppedAgain();
        return false;
    }
    m_drops = 0;
    m_told = false;
    m_atLoss = m_status.status();
    m_kept.clear();
    m_timer.setInterval(RetryMs);
    m_timer.start();
    return true;
}

bool PortReconnect::attempting() const
{
    return m_attempting && m_comm.portNumber() == m_port;
}

void PortReconnect::stop()
{
    m_timer.stop();
}

void PortReconnect::retry()
{
    // Another port was chosen meanwhile, or this one opened by other means.
    if (m_comm.portNumber() != m_port || m_comm.isOpen()) {
        m_attempting = false;
        stop();
        return;
    }
    // One attempt at a time: a network server may take a while to answer.
    if (m_attempting)
        return;
    if (!m_told && m_status.status() != m_atLoss)
        m_kept = m_status.status();
    m_attempting = true;
    const OpenResult result = m_comm.open();
    // The link's signals have settled it already, unless it is pending.
    if (!result.pending() && attempting())
        settle(result.opened());
}

void PortReconnect::attemptFailed(bool dropped)
{
    if (!attempting())
        return;
    m_attempting = false;
    if (dropped) {
        droppedAgain();
        return;
    }
    settle(false);
}

void PortReconnect::droppedAgain()
{
    // Every drop counts, whoever saw it: the link told as opened and then
    // lost, or gone before it could be told.
    m_drops = qMin(m_drops + 1, 16);
    const int wait = qMin(m_dropFirstMs << qMin(m_drops - 1, 8), m_dropMostMs);
    m_timer.setInterval(wait);
    if (m_timer.isActive())
        m_timer.start();
    m_told = true;
    const bool network = NetworkLocation::parse(m_comm.devicePath()).kind != NetworkLocation::None;
    const QString text = (network ? kServerDrops : kPortDrops)
                             .arg(m_comm.portText(false), QString::number(wait / 1000.0, 'g', 2));
    m_status.setStatus(withKept(text));
}

void PortReconnect::settle(bool opened)
{
    m_attempting = false;
    if (opened) {
        stop();
        m_reopened = true;
        m_status.setStatus(withKept(kPortBack.arg(m_comm.portText(false))));
        return;
    }
    // Said once, after the loss has been reported, so that it stays.
    if (!m_told) {
        m_told = true;
        m_status.setStatus(withKept(kWaitingForPort.arg(m_comm.portText(false))));
    }
}

QString PortReconnect::withKept(const QString &text) const
{
    return m_kept.isEmpty() ? text : QStringLiteral("%1 | %2").arg(text, m_kept);
}
