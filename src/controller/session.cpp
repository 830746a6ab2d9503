#include "session.h"
#include "screenfeed.h"
#include "sessionobserver.h"
#include "pause.h"
#include "statusline.h"
#include "serial/comm.h"
#include <QScopeGuard>
#include <QTimer>

namespace {
// Whether a stop byte can still reach the controller after an exchange
// ended so: not without the port, not while the window closes, and not
// after a break, which sends its own.
bool canStillDrop(ControllerSession::End end)
{
    using End = ControllerSession::End;
    return end != End::PortLost && end != End::PortClosed && end != End::Shutdown
           && end != End::Interrupted;
}
} // namespace

QList<QByteArray> ControllerSession::LineReply::answerLines() const
{
    QByteArray text = answer;
    if (text.startsWith("\r\n"))
        text.remove(0, 2);
    if (PromptScanner::endsWithPrompt(text))
        text.chop(3);
    if (text.isEmpty())
        return {};
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray &l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    return lines;
}

ControllerSession::ControllerSession(SerialLink &comm, QObject *parent)
    : QObject(parent), m_comm(comm), m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("timProtect"));
    m_timer->setInterval(ReplyTimeoutMs);
    // A coarse timer may ring up to 5 % early.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &ControllerSession::onTimer);
    connect(&m_comm, &SerialLink::received, this,
            [this](QByteArrayView bytes) { deliver(bytes.data(), quint32(bytes.size())); });
    connect(&m_comm, &SerialLink::openChanged, this, &ControllerSession::portOpenChanged);
    connect(&m_comm, &SerialLink::openChanged, this, [this](bool open) {
        if (!open)
            wake();
    });
}

ControllerSession::~ControllerSession()
{
    disconnect(&m_comm, nullptr, this, nullptr);
    // An exchange still suspended here is never resumed: what awaits it may
    // be gone already. The window ends every exchange with shutdown() first.
}

void ControllerSession::setReplyPeriod(int ms)
{
    m_timer->setInterval(ms);
}

int ControllerSession::replyPeriod() const
{
    return m_timer->interval();
}

void ControllerSession::wake()
{
    if (!m_waiter || m_wakePosted)
        return;
    m_wakePosted = true;
    QMetaObject::invokeMethod(this, [this] {
        m_wakePosted = false;
        resumeWaiter();
    }, Qt::QueuedConnection);
}

void ControllerSession::resumeWaiter()
{
    if (auto waiter = std::exchange(m_waiter, {}))
        waiter.resume();
}

ControllerSession::Token &ControllerSession::Token::operator=(Token &&o) noexcept
{
    if (this != &o) {
        release();
        m_session = std::exchange(o.m_session, nullptr);
    }
    return *this;
}

void ControllerSession::Token::release()
{
    if (!m_session)
        return;
    ControllerSession *s = std::exchange(m_session, nullptr);
    s->m_holder = Holder::None;
    s->m_interrupted = false;
    // Whatever the exchange was, what comes now is for the screen.
    s->m_shown = true;
    s->m_periodFromLastByte = true;
    emit s->busyChanged(false);
}

ControllerSession::Token ControllerSession::take(Holder who)
{
    if (busy())
        return Token();
    m_holder = who;
    emit busyChanged(true);
    return Token(this);
}

QString ControllerSession::refusalText(Holder who) const
{
    // A second upload is told so; anything else meets the plain refusal.
    return m_holder == Holder::Upload && who == Holder::Upload ? kUploadBusyText : kBusyText;
}

void ControllerSession::deliver(const char *buffer, quint32 received)
{
    const QByteArrayView block(buffer, qsizetype(received));
    if (m_periodFromLastByte && m_timer->isActive())
        m_timer->start();
    if (m_collecting) {
        m_reply.append(block);
        m_byteCame = true;
        if (m_promptScanner.feed(block))
            m_promptCame = true;
    }
    if (m_shown && m_screen)
        m_screen->bytesReceived(block, true);
    if (!m_collecting || !m_waiter)
        return;
    if (m_inReceive) {
        wake();
        return;
    }
    m_inReceive = true;
    resumeWaiter();
    m_inReceive = false;
}

void ControllerSession::onTimer()
{
    m_timer->stop();
    m_quiet = true;
    if (m_shown && m_screen)
        m_screen->replyQuiet();
    wake();
}

void ControllerSession::beginReply(bool shown, ScreenLine line)
{
    m_shown = shown;
    m_periodFromLastByte = shown;
    m_collecting = true;
    m_reply.clear();
    m_promptScanner.reset();
    if (m_screen && shown && line == ScreenLine::New)
        m_screen->dropUnfinishedLine();
}

void ControllerSession::endReply()
{
    m_collecting = false;
    m_reply.clear();
}

QCoro::Task<ControllerSession::End> ControllerSession::exchange(QByteArray bytes, Wait wait)
{
    if (m_shutdown)
        co_return End::Shutdown;
    if (m_interrupted)
        co_return End::Interrupted;
    if (!m_comm.isOpen())
        co_return End::PortClosed;
    bool &flag = wait.what == Await::Byte ? m_byteCame : m_promptCame;
    flag = false;
    m_quiet = false;
    m_periodFromLastByte = wait.periodFromLastByte;
    m_timer->start();
    // Stopped on every way out, an error raised in the wait included.
    auto stopTimer = qScopeGuard([this] { m_timer->stop(); });
    m_comm.write(bytes);
    // A break in progress holds the exchange until its stop byte is out.
    while (!(m_shutdown || !m_comm.isOpen() || (!m_breaking && (flag || m_quiet || m_interrupted))))
        co_await changed();
    // A break counts even when an answer came while it went out: the
    // operator ended the exchange.
    if (m_interrupted && !m_shutdown)
        co_return End::Interrupted;
    if (flag)
        co_return End::Answered;
    if (m_shutdown)
        co_return End::Shutdown;
    if (!m_comm.isOpen())
        co_return End::PortLost;
    co_return End::NoAnswer;
}

QCoro::Task<ControllerSession::LineReply> ControllerSession::typeLine(const Token &, QByteArray line,
                                                                      LineOptions options)
{
    // The one place that drops a half line: the next command, whoever sends
    // it, would otherwise arrive joined to it.
    LineReply reply;
    try {
        reply = co_await typeBytes(std::move(line), options);
    } catch (...) {
        sendStop();
        throw;
    }
    if (reply.halfTyped && !reply.ok())
        co_await dropHalfLine(options.showOnScreen);
    co_await leaveReceive();
    co_return reply;
}

QCoro::Task<> ControllerSession::dropHalfLine(bool shown)
{
    // Its answer is waited for (a reply period at most), so that it cannot
    // pass for the echo of what is sent next.
    beginReply(shown, ScreenLine::Continued);
    auto done = qScopeGuard([this] { endReply(); });
    if (m_observer && m_comm.isOpen())
        m_observer->bytesSent(QByteArray(1, StopByte));
    co_await exchange(QByteArray(1, StopByte), Wait{Await::Prompt, shown});
}

QCoro::Task<ControllerSession::LineReply> ControllerSession::typeBytes(QByteArray line,
                                                                       LineOptions options)
{
    LineReply reply;
    if (m_shutdown) {
        reply.end = End::Shutdown;
        co_return reply;
    }
    if (m_interrupted) {
        reply.end = End::Interrupted;
        co_return reply;
    }
    m_comm.discardInput();
    beginReply(options.showOnScreen, ScreenLine::New);
    auto done = qScopeGuard([this] { endReply(); });
    if (!m_comm.isOpen()) {
        reply.end = End::PortClosed;
        co_return reply;
    }
    if (options.showOnScreen)
        tellCommand(line, options.endWithCr);

    const Wait eachByte{Await::Byte, options.showOnScreen};
    for (char byte : line) {
        reply.end = co_await exchange(QByteArray(1, byte), eachByte);
        // Once a byte went out, the controller may hold part of the line;
        // without the port nothing more can be sent to drop it.
        reply.halfTyped = canStillDrop(reply.end);
        if (!reply.ok()) {
            reply.echo = m_reply;
            co_return reply;
        }
    }
    // Each wait only counts an arrival; whether the controller got the line
    // as written shows in what it echoed. Echo and line are both in the
    // controller's code page, so they are compared as they are.
    reply.echo = m_reply;
    reply.echoMatches = sameIgnoringLatinCase(reply.echo, line);
    if (!reply.echoMatches && options.stopAtWrongEcho) {
        reply.end = End::EchoWrong;
        co_return reply;
    }
    if (!options.endWithCr)
        co_return reply;

    m_reply.clear();
    m_promptScanner.reset();
    if (!options.awaitPrompt) {
        // The timer rings after the answer's last byte and shows an
        // unfinished last line; the command does not wait for it.
        m_quiet = false;
        m_periodFromLastByte = true;
        m_timer->start();
        m_comm.write(QByteArrayLiteral("\r"));
        reply.halfTyped = false;
        co_return reply;
    }
    reply.end = co_await exchange(QByteArrayLiteral("\r"), Wait{Await::Prompt, options.showOnScreen});
    reply.answer = m_reply;
    reply.promptCame = reply.ok();
    // The CR went out: the controller holds the whole line, whatever it
    // does with it. A stop byte now would stop what the line started.
    reply.halfTyped = false;
    if (reply.ok() && !reply.echoMatches)
        reply.end = End::EchoWrong;
    co_return reply;
}

QCoro::Task<ControllerSession::End> ControllerSession::stopAndAwaitPrompt(const Token &)
{
    m_comm.discardInput();
    beginReply(false, ScreenLine::New);
    const End end = co_await exchange(QByteArray(1, StopByte), Wait{Await::Prompt, false});
    endReply();
    co_await leaveReceive();
    co_return end;
}

QCoro::Task<ControllerSession::Listing> ControllerSession::readUntilPrompt(const Token &, QByteArray bytes)
{
    beginReply(true, ScreenLine::Continued);
    Listing listing;
    listing.end = co_await exchange(std::move(bytes), Wait{Await::Prompt, true});
    listing.received = m_reply;
    endReply();
    co_await leaveReceive();
    co_return listing;
}

void ControllerSession::interrupt()
{
    if (!busy())
        return;
    m_interrupted = true;
    wake();
}

QCoro::Task<> ControllerSession::sendBreak(QByteArray breakBytes, int pauseMs)
{
    if (busy())
        m_interrupted = true;
    m_breaking = true;
    sendRaw(breakBytes);
    co_await Pause(this, pauseMs);
    sendStop();
    m_breaking = false;
    wake();
}

void ControllerSession::sendStop()
{
    if (m_shutdown)
        return;
    const char stop = StopByte;
    if (m_observer && m_comm.isOpen())
        m_observer->bytesSent(QByteArray(1, stop));
    m_comm.write(QByteArray(1, stop));
}

void ControllerSession::sendRaw(const QByteArray &bytes)
{
    if (m_observer && m_comm.isOpen() && !bytes.isEmpty())
        m_observer->bytesSent(bytes);
    m_comm.write(bytes);
}

void ControllerSession::showAgain(const QByteArray &bytes)
{
    if (m_screen && !bytes.isEmpty())
        m_screen->bytesReceived(bytes, false);
}

void ControllerSession::tellReceived(const QByteArray &line)
{
    if (m_observer)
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

QString ControllerSession::portText() const
{
    return m_comm.portText(false);
}

QString ControllerSession::endText(End end) const
{
    switch (end) {
    case End::Answered: return {};
    case End::EchoWrong: return QStringLiteral("Ошибка приема/передачи");
    case End::NoAnswer: return QStringLiteral("Контроллер не ответил");
    case End::PortClosed: return QStringLiteral("Com порт %1 не открыт").arg(portText());
    case End::PortLost: return QStringLiteral("Com порт %1 потерян").arg(portText());
    case End::Shutdown: return QStringLiteral("Окно терминала закрывается");
    case End::Interrupted: return QStringLiteral("Обмен с контроллером прерван");
    }
    return {};
}

void ControllerSession::shutdown()
{
    m_shutdown = true;
    m_timer->stop();
    // Finished here and now: after the window closes, no event may come to
    // resume it.
    resumeWaiter();
}
