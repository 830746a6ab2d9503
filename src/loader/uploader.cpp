#include "uploader.h"
#include "platform/comm.h"
#include "platform/wait.h"
#include "terminal/commandedit.h"
#include "terminal/linesender.h"
#include "terminal/receivepath.h"
#include "terminal/screen.h"
#include "terminal/statusbar.h"
#include "terminal/terminalstate.h"
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTextEdit>
#include <QTimer>
#include <functional>

namespace {
// A comment is cut from its ";" for the length of a command line, not to the
// end of its line: whatever stands behind those 80 characters is sent.
constexpr qsizetype kCommentCut = 80;

const QString kNoAnswer = QStringLiteral("Контроллер не ответил");
const QString kEchoWrong = QStringLiteral("Ошибка приема/передачи");
const QString kPortClosed = QStringLiteral("Com порт не открыт");
const QString kDone = QStringLiteral("Загрузка успешно окончена");
const QString kInProgress = QStringLiteral("   Процесс загрузки");
} // namespace

Uploader::Uploader(TerminalState &state, TnrComm &comm, LineSender &sender, ReceivePath &receive,
                   const Controls &ui)
    : m_state(state), m_comm(comm), m_sender(sender), m_receive(receive), m_ui(ui)
{
}

void Uploader::prepareLines(QList<QByteArray> &lines)
{
    // One pass that closes the gaps as it goes: removing each empty line
    // where it stands would move the rest of a long program every time.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray &line = lines[i];
        const qsizetype semicolon = line.indexOf(';');
        if (semicolon >= 0) {
            // A line that owns no bytes is a view into its source's text;
            // cutting its tail as a shorter view keeps a program of many
            // comments from being copied line by line.
            if (line.capacity() == 0 && semicolon + kCommentCut >= line.size())
                line = QByteArray::fromRawData(line.constData(), semicolon);
            else
                line.remove(semicolon, kCommentCut);
        }
        if (line.isEmpty())
            continue;
        if (kept != i)
            lines[kept] = std::move(line);
        ++kept;
    }
    lines.resize(kept);
}

bool Uploader::isBareRun(const QByteArray &line)
{
    return sameIgnoringLatinCase(line, QByteArrayLiteral("run"));
}

void Uploader::CommReseiveLoad(TnrComm *, const char *buffer, quint32 received)
{
    // A prompt already in the accumulator was found when its bytes came; only
    // the new bytes, with the two before them, can complete another. Looking
    // at the whole accumulator every time would make one long line cost the
    // square of its length.
    const qsizetype from = qMax<qsizetype>(0, m_state.RxText.size() - 2);
    m_state.RxText.append(buffer, qsizetype(received));
    if (m_state.RxText.indexOf("\r\n>", from) >= 0)
        m_state.PromptSeen = true;
    m_state.RxSeen = true;
}

void Uploader::installLoadReceiver()
{
    m_comm.setOnAfterReceive([this](TnrComm *c, const char *b, quint32 n) { CommReseiveLoad(c, b, n); });
}

bool Uploader::SendBuf()
{
    if (m_running) {
        // The lines and the receive handler belong to the upload that runs.
        m_ui.stBar->setSimpleText(kUploadBusyText);
        return false;
    }
    m_running = true;
    const bool wasExchanging = m_state.Exchanging;
    m_state.Exchanging = true;
    auto idle = qScopeGuard([&] {
        m_state.Exchanging = wasExchanging;
        m_running = false;
    });

    QList<QByteArray> none;
    QList<QByteArray> &lines = m_state.LoadLines ? *m_state.LoadLines : none;
    prepareLines(lines);
    const qsizetype count = lines.size();

    auto restore = qScopeGuard([this] { guardedExit(); });
    lockDown();

    if (count == 0)
        return succeed();
    return handshake() && sendLines(lines, count) && succeed();
}

void Uploader::lockDown()
{
    installLoadReceiver();
    m_ui.edt->setEnabled(false);
    lockMenu();
    m_ui.Mterm->setCursor(Qt::WaitCursor);
    m_ui.Mterm->repaint();
    m_ui.PB1->setGeometry(m_ui.Label1->geometry());
    m_ui.PB1->setValue(0); // not where an earlier upload that failed left it
    m_ui.PB1->show();
    m_ui.Label1->hide();
    m_ui.edt->showNotice(kInProgress);
}

void Uploader::guardedExit()
{
    // Every wait disarms the timer; an error thrown out of one would not.
    m_sender.disarmTimer();
    m_state.Loading = false;
    m_state.AbortLoad = false;
    m_receive.attach(m_comm);
    m_state.RxText.clear();
    m_ui.edt->setEnabled(true);
    focusCommandLine();
    unlockMenu();
    m_ui.Mterm->setCursor(Qt::PointingHandCursor);
    m_ui.Mterm->repaint();
    m_ui.Label1->show();
    m_ui.PB1->hide();
    m_ui.MViev->hide();
    m_ui.Mterm->show();
    m_ui.edt->clearText();
    focusCommandLine();
}

void Uploader::focusCommandLine()
{
    // An upload started from the quick-call editor finds the command line
    // hidden; the screen, shown again by the exit, takes the focus instead.
    if (m_ui.edt->isVisibleTo(m_ui.form))
        m_ui.edt->setFocus();
    else
        m_ui.Mterm->setFocus();
}

void Uploader::lockMenu()
{
    m_ui.PM_Trm->setEnabled(false);
    // A disabled menu cannot be opened, but the quick calls are shortcut keys
    // of the screen and would still fire: every command goes off one by one.
    QList<QAction *> actions;
    std::function<void(QMenu *)> collect = [&](QMenu *menu) {
        for (QAction *a : menu->actions()) {
            actions << a;
            if (QMenu *sub = a->menu())
                collect(sub);
        }
    };
    collect(m_ui.PM_Trm);
    actions << m_ui.Mterm->actions();
    for (QAction *a : actions) {
        if (!a->isEnabled())
            continue; // off for a reason of its own; stays off afterwards too
        a->setEnabled(false);
        m_lockedActions << a;
    }
}

void Uploader::unlockMenu()
{
    for (const QPointer<QAction> &a : std::as_const(m_lockedActions))
        if (a)
            a->setEnabled(true);
    m_lockedActions.clear();
    m_ui.PM_Trm->setEnabled(true);
}

bool Uploader::handshake()
{
    // Bytes still waiting from before the upload could hold an old prompt
    // that would pass for the answer to the stop byte.
    m_comm.PurgeIn();
    m_state.RxText.clear();
    m_state.PromptSeen = false;
    m_state.ProtectTimeout = false;
    m_sender.armTimer();
    m_sender.sendStop();
    if (!awaitReply(m_state.PromptSeen)) {
        m_state.ProtectTimeout = false;
        return false;
    }
    m_state.Loading = true;
    m_state.AbortLoad = false;
    return true;
}

bool Uploader::sendLines(QList<QByteArray> &lines, qsizetype count)
{
    while (!lines.isEmpty()) {
        if (!typeLine(lines.first()))
            return false;
        lines.removeFirst();
        // Painted at once, but only when the figure moves: a repaint flushes
        // the whole window, and a long program has many lines per per cent.
        const int percent = int((count - lines.size()) * 100 / count);
        if (percent != m_ui.PB1->value()) {
            m_ui.PB1->setValue(percent);
            m_ui.PB1->repaint();
        }
        if (m_state.AbortLoad)
            return false;
    }
    return true;
}

bool Uploader::typeLine(const QByteArray &line)
{
    m_state.RxText.clear();
    for (char c : line) {
        m_sender.armTimer();
        m_state.RxSeen = false;
        m_comm.SendByte(c);
        if (!awaitReply(m_state.RxSeen))
            return false;
    }
    // Each wait only counts an arrival; whether the controller got the line
    // as written shows in what it echoed. Compared before the CR, whose
    // answer would join the echo.
    if (!sameIgnoringLatinCase(m_state.RxText, line))
        return fail(kEchoWrong);
    if (isBareRun(line))
        return true;
    m_state.PromptSeen = false;
    m_sender.armTimer();
    m_comm.SendByte('\r');
    return awaitReply(m_state.PromptSeen);
}

bool Uploader::awaitReply(const bool &flag)
{
    // A port that went away answers nothing; there is no point waiting out
    // the timer for it.
    waitUntil([&] { return flag || m_state.ProtectTimeout || !m_comm.Active(); });
    m_sender.disarmTimer();
    if (m_state.ProtectTimeout)
        return fail(kNoAnswer);
    if (!flag)
        return fail(kPortClosed);
    return true;
}

bool Uploader::succeed()
{
    m_sender.disarmTimer();
    m_ui.stBar->setSimpleText(kDone);
    m_ui.PB1->setValue(0);
    return true;
}

bool Uploader::fail(const QString &status)
{
    m_ui.stBar->setSimpleText(status);
    return false;
}
