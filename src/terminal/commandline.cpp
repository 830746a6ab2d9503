#include "commandline.h"
#include "commandedit.h"
#include "linesender.h"
#include "screen.h"
#include "session.h"
#include "statusline.h"
#include "terminalstate.h"
#include "platform/codepage.h"
#include "platform/comm.h"
#include "platform/dialogs.h"
#include <algorithm>

CommandLine::CommandLine(TerminalState &state, ControllerSession &session, LineSender &sender,
                         Dialogs &dialogs, CommandEdit &edt, StatusLine &status,
                         CommandLineActions actions)
    : m_state(state), m_session(session), m_sender(sender), m_dialogs(dialogs), m_edt(edt),
      m_status(status), m_actions(std::move(actions))
{
}

bool CommandLine::EdtKeyUp(int key, Qt::KeyboardModifiers shift)
{
    const bool ctrl = shift & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_F9: spRunClick(); return true;
    case Qt::Key_F1: if (m_actions.showHelp) m_actions.showHelp(); return true;
    case Qt::Key_Delete:
        if (!ctrl)
            return false;
        m_edt.clearText();
        return true;
    case Qt::Key_F4:
        if (m_actions.uploadFile)
            m_actions.uploadFile();
        return false;
    case Qt::Key_F8:
        m_edt.clearText();
        spStopClick();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: sendCommandLine(); return true;
    case Qt::Key_F2: if (m_actions.popupMenu) m_actions.popupMenu(); return true;
    case Qt::Key_F10: sendRawBytes(); return false;
    default: return false;
    }
}

std::optional<QByteArray> CommandLine::toControllerText(const QString &text, QChar *bad)
{
    const QByteArray oem = codepage::ansiToOem(codepage::unicodeToAnsi(text));
    // Both conversions put a look-alike where they have no character ("€"
    // becomes "E"); going back shows which characters did not survive.
    const QString back = codepage::ansiToUnicode(codepage::oemToAnsi(oem));
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i >= back.size() || back[i] != text[i]) {
            if (bad)
                *bad = text[i];
            return std::nullopt;
        }
    }
    return oem;
}

void CommandLine::sendCommandLine()
{
    const QString T = m_edt.text();
    QChar bad;
    const auto oem = toControllerText(T, &bad);
    if (!oem) {
        m_status.setStatus(
            QStringLiteral("Символ \"%1\" не передаётся контроллеру: команда не отправлена").arg(bad));
        return;
    }
    const auto token = m_session.take(ControllerSession::Holder::Command);
    if (!token)
        return; // the command stays in the line, to be sent once the exchange ends
    m_edt.clearText();
    m_edt.repaint();
    if (!T.isEmpty()) {
        m_edt.remember(T);
        m_status.setStatus(T);
    }
    m_sender.SendOneStr(token, *oem, true, false, false);
}

void CommandLine::sendWord(const char *word)
{
    m_sender.sendCommand(QByteArray(word));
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
    m_session.sendRaw(QByteArray(breakBytes, 3));
    m_sender.Delay(50);
    m_sender.sendStop();
    m_status.setStatus(QStringLiteral("Alt+C"));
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
    const QString text = m_edt.text();
    QString bad;
    const auto bytes = parseRawBytes(text, &bad);
    if (!bytes) {
        m_dialogs.message(bad.isEmpty()
                              ? QStringLiteral("Пустая часть в строке байтов: \"%1\"").arg(text)
                              : QStringLiteral("\"%1\" - не шестнадцатеричный байт").arg(bad));
        return;
    }
    m_session.sendRaw(*bytes);
    m_edt.setText(text);
    m_edt.setFocus();
    m_edt.putCaretAtEnd();
}

void CommandLine::MtermClick(Screen &screen)
{
    QListWidgetItem *item = screen.currentItem();
    if (!item || !item->isSelected())
        return;
    m_edt.setText(item->text());
    screen.clearSelection();
    screen.setCurrentItem(nullptr);
    screen.repaint();
    if (m_edt.isEnabled() && m_edt.isVisible())
        m_edt.setFocus();
    m_edt.putCaretAtEnd();
}
