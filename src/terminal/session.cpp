/*
 * Sends bytes to the controller and turns what follows into one Reply. A sender first takes the
 * Token, then calls an exchange, which clears the awaited flag, starts the timer, sends, and
 * processes events until a condition ends the wait. Received blocks come in through deliver()
 * during that time and go to the current receiver, while onTimer() raises ProtectTimeout. Since
 * events run inside the wait, other window code can run too, and the token is what tells it that
 * an exchange is under way.
 */
#include "session.h"
#include "sessionobserver.h"
#include "statusline.h"
#include "platform/comm.h"
#include "platform/wait.h"
#include <QScopeGuard>
#include <QTimer>

bool sameIgnoringLatinCase(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Bytes from 0x80 up fall outside A-Z whether char is signed or not, so Cyrillic letters must
    // match exactly. 'A' (65) becomes 'a' (97).
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

ControllerSession::ControllerSession(TnrComm &comm, StatusLine &status, QObject *parent)
    : QObject(parent), m_comm(comm), m_status(status), m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("timProtect"));
    m_timer->setInterval(ReplyTimeoutMs);
    // A coarse timer may ring up to 5 % early.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &ControllerSession::onTimer);
    m_comm.setOnAfterReceive([this](TnrComm *, const char *b, quint32 n) { deliver(b, n); });
}

ControllerSession::~ControllerSession()
{
    // The callback captures this, so it must be gone before the session is.
    m_comm.setOnAfterReceive({});
}

ControllerSession::Token &ControllerSession::Token::operator=(Token &&o) noexcept
{
    if (this != &o) {
        // Assigning a new take() to a token that still holds the session ends with neither: take()
        // runs first and is refused, then the old hold is dropped here. Release first, then take.
        release();
        m_session = std::exchange(o.m_session, nullptr);
    }
    return *this;
}

void ControllerSession::Token::release()
{
    // The pointer is cleared along with the holder, so a second release, or the destructor after
    // one, does nothing.
    if (m_session)
        std::exchange(m_session, nullptr)->m_holder = Holder::None;
}

ControllerSession::Token ControllerSession::take(Holder who)
{
    if (busy()) {
        // A second upload is told so; anything else meets the plain refusal.
        m_status.setStatus(m_holder == Holder::Upload && who == Holder::Upload ? kUploadBusyText
                                                                                : kBusyText);
        return Token();
    }
    m_holder = who;
    return Token(this);
}

QString ControllerSession::refusalText() const
{
    return m_holder == Holder::Upload ? kUploadBusyText : kBusyText;
}

void ControllerSession::setTerminalReceiver(Receiver r)
{
    m_terminalReceiver = std::move(r);
    // Also replaces a receiver put in place by useReceiver().
    m_receiver = m_terminalReceiver;
}

void ControllerSession::useReceiver(Receiver r)
{
    m_receiver = std::move(r);
}

void ControllerSession::restoreTerminalReceiver()
{
    m_receiver = m_terminalReceiver;
}

void ControllerSession::replay(const QByteArray &bytes)
{
    if (!m_terminalReceiver || bytes.isEmpty())
        return;
    // The old value is put back rather than false, so a nested replay does not end the outer one's
    // silence towards the observer.
    const bool was = std::exchange(m_replaying, true);
    auto back = qScopeGuard([&] { m_replaying = was; });
    // Bypasses deliver(): the reply timer is untouched, and the bytes reach the terminal even
    // while another receiver is in place.
    m_terminalReceiver(bytes.constData(), quint32(bytes.size()));
}

void ControllerSession::deliver(const char *buffer, quint32 received)
{
    // Only a running timer is restarted; a late block must not start one that nobody waits for.
    if (m_restartOnBytes && m_timer->isActive())
        m_timer->start();
    if (m_receiver)
        m_receiver(buffer, received);
}

void ControllerSession::onTimer()
{
    // The timer repeats by default, so it is stopped to ring once per start.
    m_timer->stop();
    ProtectTimeout = true;
    emit protectTimedOut();
}

ControllerSession::Reply ControllerSession::exchange(const QByteArray &bytes, Await what)
{
    return wait(bytes, what, false);
}

ControllerSession::Reply ControllerSession::exchangeWhileTalking(const QByteArray &bytes, Await what)
{
    return wait(bytes, what, true);
}

ControllerSession::Reply ControllerSession::wait(const QByteArray &bytes, Await what,
                                                 bool silenceBetweenBytes)
{
    if (m_shutdown)
        return Reply::Shutdown;
    if (!m_comm.Active())
        return Reply::PortClosed;
    bool &flag = what == Await::Byte ? RxSeen : PromptSeen;
    // Cleared before sending, or a flag left from an earlier answer would end the wait at once.
    flag = false;
    ProtectTimeout = false;
    m_restartOnBytes = silenceBetweenBytes;
    auto plain = qScopeGuard([this] { m_restartOnBytes = false; });
    m_timer->start();
    m_comm.SendString(bytes);
    waitUntil([&] { return flag || ProtectTimeout || m_shutdown || !m_comm.Active(); });
    m_timer->stop();
    // The flag is checked first, so an answer counts even if the port then went away or the window
    // began to close.
    if (flag)
        return Reply::Arrived;
    if (m_shutdown)
        return Reply::Shutdown;
    if (!m_comm.Active())
        return Reply::PortLost;
    return Reply::TimedOut;
}

void ControllerSession::sendArmed(const QByteArray &bytes)
{
    if (m_shutdown)
        return;
    RxSeen = false;
    PromptSeen = false;
    ProtectTimeout = false;
    m_timer->start();
    m_comm.SendString(bytes);
}

void ControllerSession::sendStop()
{
    if (m_shutdown)
        return;
    const char stop = StopByte;
    // Told before the send, so that an answer cannot be logged ahead of it.
    if (m_observer && m_comm.Active())
        m_observer->bytesSent(QByteArray(1, stop));
    m_comm.SendBlock(&stop, 1);
}

void ControllerSession::sendRaw(const QByteArray &bytes)
{
    if (m_observer && m_comm.Active() && !bytes.isEmpty())
        m_observer->bytesSent(bytes);
    m_comm.SendBlock(bytes.constData(), int(bytes.size()));
}

void ControllerSession::tellReceived(const QByteArray &line)
{
    if (m_observer && !m_replaying)
        m_observer->lineReceived(line);
}

void ControllerSession::tellCommand(const QByteArray &text, bool withCr)
{
    if (m_observer)
        m_observer->commandSent(text, withCr);
}

void ControllerSession::tellUploadLine(const QByteArray &line, const QString &outcome)
{
    if (m_observer)
        m_observer->uploadLine(line, outcome);
}

void ControllerSession::tellUploadNote(const QString &text)
{
    if (m_observer)
        m_observer->uploadNote(text);
}

void ControllerSession::disarm()
{
    // ProtectTimeout stays as it was, so a wait in progress loses its time limit.
    m_timer->stop();
}

QString ControllerSession::portText() const
{
    const QString path = m_comm.devicePath();
    return path.isEmpty() ? m_comm.deviceName()
                          : QStringLiteral("%1 (%2)").arg(m_comm.deviceName(), path);
}

QString ControllerSession::replyText(Reply r) const
{
    switch (r) {
    case Reply::Arrived: return {};
    case Reply::TimedOut: return QStringLiteral("Контроллер не ответил");
    case Reply::PortClosed: return QStringLiteral("Com порт %1 не открыт").arg(portText());
    case Reply::PortLost: return QStringLiteral("Com порт %1 потерян").arg(portText());
    case Reply::Shutdown: return QStringLiteral("Окно терминала закрывается");
    }
    return {};
}

void ControllerSession::shutdown()
{
    // A running wait sees this flag at its next check and returns Shutdown.
    m_shutdown = true;
    m_timer->stop();
}
