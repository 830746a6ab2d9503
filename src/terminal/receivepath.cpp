#include "receivepath.h"
#include "commandedit.h"
#include "screen.h"
#include "terminalstate.h"
#include "platform/codepage.h"
#include "platform/comm.h"
#include <QTimer>

ReceivePath::ReceivePath(TerminalState &state, const Controls &ui) : m_state(state), m_ui(ui) {}

bool ReceivePath::hasPrompt(const QByteArray &rx)
{
    return rx.contains("\r\n>");
}

void ReceivePath::addScreenLine(const QByteArray &oem)
{
    // At most one line leaves per line added, so the screen settles at
    // ScreenLines + 1 lines.
    if (m_ui.Mterm->lineCount() > m_state.ScreenLines)
        m_ui.Mterm->removeFirst();
    m_ui.Mterm->addLine(codepage::oemToAnsi(oem));
}

void ReceivePath::CommAfterReceive(TnrComm *, const char *buffer, quint32 received)
{
    if (m_ui.timProtect->isActive())
        m_ui.timProtect->start();
    m_state.RxText.append(buffer, qsizetype(received));
    if (hasPrompt(m_state.RxText))
        m_state.PromptSeen = true;

    bool added = false;
    qsizetype p;
    while ((p = m_state.RxText.indexOf("\r\n")) >= 0) {
        addScreenLine(m_state.RxText.left(p));
        m_state.RxText.remove(0, p + 2);
        added = true;
    }
    if (m_state.RxText == ">" || m_state.RxText == "?") {
        addScreenLine(m_state.RxText);
        m_state.RxText.clear();
        added = true;
    }
    // The newest line is the one the operator needs to see; rows are a
    // little more than the capacity, so keep the bottom in view.
    if (added)
        m_ui.Mterm->scrollToBottom();
    m_state.RxSeen = true;
}

void ReceivePath::attach(TnrComm &comm)
{
    comm.setOnAfterReceive([this](TnrComm *c, const char *b, quint32 n) { CommAfterReceive(c, b, n); });
}

void ReceivePath::timProtectTimer()
{
    m_ui.timProtect->stop();
    m_state.ProtectTimeout = true;
    if (!m_state.RxText.isEmpty() && m_ui.Mterm->lineCount() > 0)
        m_ui.Mterm->setLastLine(m_ui.Mterm->lastLineAnsi() + codepage::oemToAnsi(m_state.RxText));
}

void ReceivePath::MtermClick()
{
    QListWidgetItem *item = m_ui.Mterm->currentItem();
    if (!item || !item->isSelected())
        return;
    m_ui.edt->setText(item->text());
    m_ui.Mterm->clearSelection();
    m_ui.Mterm->setCurrentItem(nullptr);
    m_ui.Mterm->repaint();
    if (m_ui.edt->isEnabled() && m_ui.edt->isVisible())
        m_ui.edt->setFocus();
    m_ui.edt->putCaretAtEnd();
}

void ReceivePath::trimScreen()
{
    while (m_ui.Mterm->lineCount() > m_state.ScreenLines)
        m_ui.Mterm->removeFirst();
}
