/*
 * Types a command through the session one byte at a time, each byte waiting for its reply before
 * the next goes out. sendCommand takes the token itself and asks for a closing CR only, while
 * callers of SendOneStr bring a token and may also have the echo compared and the prompt awaited.
 * The outcome is the returned bool, with reasons shown in the status line.
 */
#include "linesender.h"
#include "commandedit.h"
#include "statusline.h"
#include "platform/comm.h"
#include "platform/wait.h"
#include <QScopeGuard>

LineSender::LineSender(ControllerSession &session, StatusLine &status, CommandEdit &edt)
    : m_session(session), m_status(status), m_edt(edt)
{
}

bool LineSender::failed(ControllerSession::Reply r)
{
    m_status.setStatus(m_session.replyText(r));
    return false;
}

bool LineSender::sendCommand(const QByteArray &S)
{
    const auto token = m_session.take(ControllerSession::Holder::Command);
    if (!token)
        return false;
    return SendOneStr(token, S, true, false, false);
}

bool LineSender::SendOneStr(const ControllerSession::Token &, const QByteArray &S, bool SendCr,
                            bool WaitPrompt, bool CheckEcho)
{
    using Reply = ControllerSession::Reply;
    // A command refused during the wait, or text typed meanwhile, stays.
    const QString typedBefore = m_edt.text();
    // Runs on every return below, so an unchanged command line is cleared after a failure too.
    auto restore = qScopeGuard([&] {
        if (m_edt.text() == typedBefore)
            m_edt.clearText();
    });

    m_session.comm().PurgeIn();
    // The echo check compares all of RxText with S, so bytes left from earlier traffic would spoil
    // it.
    m_session.RxText.clear();
    if (!m_session.comm().Active())
        return failed(Reply::PortClosed);
    m_session.tellCommand(S, SendCr);

    // The first byte without a reply ends the command before its CR: if "u" of "run" fails, "n" is
    // never sent.
    for (char byte : S) {
        const Reply r = m_session.exchange(QByteArray(1, byte), ControllerSession::Await::Byte);
        if (r != Reply::Arrived)
            return failed(r);
    }

    // Echo and text are both in the controller's code page, so they are
    // compared as they are: converting one side only would call every
    // Cyrillic echo wrong.
    if (CheckEcho && !S.isEmpty() && !sameIgnoringLatinCase(m_session.RxText, S))
        m_status.setStatus(QStringLiteral("Ошибка передачи/према"));

    if (!SendCr)
        return true;
    if (!WaitPrompt) {
        // True here means only that the bytes were answered and the CR was handed over, not that
        // the command finished.
        m_session.sendArmed(QByteArrayLiteral("\r"));
        return true;
    }
    const Reply r = m_session.exchange(QByteArrayLiteral("\r"), ControllerSession::Await::Prompt);
    if (r == Reply::TimedOut) {
        m_status.setStatus(QStringLiteral("Ошибка передачи/према"));
        return false;
    }
    if (r != Reply::Arrived)
        return failed(r);
    return true;
}

void LineSender::sendStop()
{
    m_session.sendStop();
}

void LineSender::Delay(int ms)
{
    delayMs(ms);
}
