#include "linesender.h"
#include "commandedit.h"
#include "statusbar.h"
#include "terminalstate.h"
#include "platform/comm.h"
#include "platform/wait.h"
#include <QScopeGuard>
#include <QTimer>

LineSender::LineSender(TerminalState &state, TnrComm &comm, const Controls &ui)
    : m_state(state), m_comm(comm), m_ui(ui)
{
}

bool sameIgnoringLatinCase(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

void LineSender::status(const QString &text)
{
    m_ui.stBar->setSimpleText(text);
}

bool LineSender::busy() const
{
    return m_state.Exchanging;
}

bool LineSender::mayStartCommand()
{
    if (!busy())
        return true;
    status(kBusyText);
    return false;
}

void LineSender::armTimer()
{
    m_ui.timProtect->start();
}

void LineSender::disarmTimer()
{
    m_ui.timProtect->stop();
}

bool LineSender::SendOneStr(const QByteArray &S, bool SendCr, bool WaitPrompt, bool CheckEcho)
{
    const bool wasExchanging = m_state.Exchanging;
    m_state.Exchanging = true;
    auto restore = qScopeGuard([&] {
        m_state.Exchanging = wasExchanging;
        m_ui.edt->clearText();
    });

    m_comm.PurgeIn();
    m_state.RxText.clear();
    m_state.ProtectTimeout = false;

    for (char byte : S) {
        armTimer();
        m_state.RxSeen = false;
        m_comm.SendByte(byte);
        waitUntil([this] { return m_state.RxSeen || m_state.ProtectTimeout; });
        m_state.RxSeen = false;
        disarmTimer();
        if (m_state.ProtectTimeout) {
            status(QStringLiteral("Контроллер не ответил"));
            return false;
        }
    }

    // Echo and text are both in the controller's code page, so they are
    // compared as they are: converting one side only would call every
    // Cyrillic echo wrong.
    if (CheckEcho && !S.isEmpty() && !sameIgnoringLatinCase(m_state.RxText, S))
        status(QStringLiteral("Ошибка передачи/према"));

    if (SendCr) {
        armTimer();
        m_state.RxSeen = false;
        m_state.PromptSeen = false;
        m_comm.SendByte('\r');
        if (WaitPrompt) {
            waitUntil([this] { return m_state.PromptSeen || m_state.ProtectTimeout; });
            disarmTimer();
            if (m_state.ProtectTimeout) {
                status(QStringLiteral("Ошибка передачи/према"));
                return false;
            }
        }
        // Without the prompt wait the timer keeps running: it rings 500 ms
        // after the answer's last byte and shows an unfinished last line.
    }
    return true;
}

void LineSender::sendStop()
{
    const char stop = StopByte;
    m_comm.SendBlock(&stop, 1);
}

void LineSender::Delay(int ms)
{
    delayMs(ms);
}
