#include "commandline.h"
#include "commandedit.h"
#include "linesender.h"
#include "statusbar.h"
#include "terminalstate.h"
#include "platform/codepage.h"
#include "platform/comm.h"
#include "platform/dialogs.h"
#include <algorithm>

CommandLine::CommandLine(TerminalState &state, TnrComm &comm, LineSender &sender, Dialogs &dialogs,
                         const Controls &ui, CommandLineActions actions)
    : m_state(state), m_comm(comm), m_sender(sender), m_dialogs(dialogs), m_ui(ui),
      m_actions(std::move(actions))
{
}

bool CommandLine::EdtKeyUp(int key, Qt::KeyboardModifiers shift)
{
    const bool alt = shift & Qt::AltModifier;
    const bool ctrl = shift & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_F9: spRunClick(); return true;
    case Qt::Key_F1: if (m_actions.showHelp) m_actions.showHelp(); return true;
    case Qt::Key_C:
        if (!alt)
            return false;
        breakSequence();
        return true;
    case Qt::Key_Delete:
        if (!ctrl)
            return false;
        m_ui.edt->clearText();
        return true;
    case Qt::Key_F4:
        if (m_actions.uploadFile)
            m_actions.uploadFile();
        return false;
    case Qt::Key_F8:
        m_ui.edt->clearText();
        spStopClick();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: sendCommandLine(); return true;
    case Qt::Key_F2: if (m_actions.popupMenu) m_actions.popupMenu(); return true;
    case Qt::Key_F10: sendRawBytes(); return false;
    default: return false;
    }
}

void CommandLine::sendCommandLine()
{
    if (!m_sender.mayStartCommand())
        return;
    const QString T = m_ui.edt->text();
    m_ui.edt->clearText();
    m_ui.edt->repaint();
    if (!T.isEmpty()) {
        m_ui.edt->remember(T);
        m_ui.stBar->setSimpleText(T);
    }
    m_sender.SendOneStr(codepage::ansiToOem(codepage::unicodeToAnsi(T)), true, false, false);
}

void CommandLine::sendWord(const char *word)
{
    if (!m_sender.mayStartCommand())
        return;
    m_sender.SendOneStr(QByteArray(word), true, false, false);
}

void CommandLine::spRunClick() { sendWord("run"); }
void CommandLine::spContClick() { sendWord("cont"); }
void CommandLine::spNewClick() { sendWord("new"); }

void CommandLine::spStopClick()
{
    if (m_state.Loading)
        m_state.AbortLoad = true;
    else
        m_sender.sendStop();
}

void CommandLine::breakSequence()
{
    static const char breakBytes[] = {'\x00', '\xE8', '\xA0'};
    m_comm.SendBlock(breakBytes, 3);
    m_sender.Delay(50);
    m_sender.sendStop();
    m_ui.stBar->setSimpleText(QStringLiteral("Alt+C"));
}

std::optional<QByteArray> CommandLine::parseRawBytes(const QString &text, QString *bad)
{
    if (text.isEmpty())
        return QByteArray();
    QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() > 1 && parts.last().isEmpty())
        parts.removeLast(); // a trailing "/" is allowed
    QByteArray out;
    for (const QString &part : parts) {
        bool ok = false;
        const uint v = part.toUInt(&ok, 16);
        const bool digitsOnly = !part.isEmpty() && std::all_of(part.begin(), part.end(), [](QChar c) {
            return c.isDigit() || (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F'));
        });
        if (!ok || !digitsOnly) {
            if (bad)
                *bad = part;
            return std::nullopt;
        }
        out.append(char(v & 0xFF));
    }
    return out;
}

void CommandLine::sendRawBytes()
{
    const QString text = m_ui.edt->text();
    QString bad;
    const auto bytes = parseRawBytes(text, &bad);
    if (!bytes) {
        m_dialogs.message(bad.isEmpty()
                              ? QStringLiteral("Пустая часть в строке байтов: \"%1\"").arg(text)
                              : QStringLiteral("\"%1\" - не шестнадцатеричный байт").arg(bad));
        return;
    }
    m_comm.SendString(*bytes);
    m_ui.edt->setText(text);
    m_ui.edt->setFocus();
    m_ui.edt->putCaretAtEnd();
}
