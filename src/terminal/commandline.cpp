#include "commandline.h"
#include "commandtext.h"
#include "controller/statusline.h"
#include "text/codepage.h"
#include "system/dialogs.h"
#include <algorithm>

CommandLine::CommandLine(ControllerSession &session, Dialogs &dialogs, CommandText &commandText,
                         StatusLine &status, CommandLineActions actions)
    : m_session(session), m_dialogs(dialogs), m_commandText(commandText), m_status(status),
      m_actions(std::move(actions))
{
}

bool CommandLine::keyReleased(int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_F9: sendRun(); return true;
    case Qt::Key_F1: if (m_actions.showHelp) m_actions.showHelp(); return true;
    case Qt::Key_Delete:
        if (!ctrl)
            return false;
        m_commandText.clearText();
        return true;
    case Qt::Key_F4:
        if (m_actions.uploadFile)
            m_actions.uploadFile();
        return false;
    case Qt::Key_F8:
        m_commandText.clearText();
        stop();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: sendCommandLine(); return true;
    case Qt::Key_F2: if (m_actions.popupMenu) m_actions.popupMenu(); return true;
    case Qt::Key_F10: sendRawBytes(); return false;
    default: return false;
    }
}

std::optional<QByteArray> CommandLine::toControllerText(const QString &text, QString *bad)
{
    codepage::Unmappable where;
    auto oem = codepage::unicodeToOem866(text, &where);
    if (!oem && bad)
        *bad = codepage::characterText(where.character);
    return oem;
}

void CommandLine::sendCommandLine()
{
    const QString typed = m_commandText.text();
    QString bad;
    const auto oem = toControllerText(typed, &bad);
    if (!oem) {
        m_status.setStatus(
            QStringLiteral("Символ \"%1\" не передаётся контроллеру: команда не отправлена").arg(bad));
        return;
    }
    sendCommand(typed, *oem);
}

QCoro::Task<> CommandLine::sendCommand(QString typed, QByteArray command)
{
    const auto token = m_session.take(ControllerSession::Holder::Command);
    if (!token) {
        // The command stays in the line, to be sent once the exchange ends.
        m_status.setStatus(m_session.refusalText(ControllerSession::Holder::Command));
        co_return;
    }
    m_commandText.showCleared();
    if (!typed.isEmpty()) {
        m_commandText.remember(typed);
        m_status.setStatus(typed);
    }
    const auto reply = co_await typeCommand(token, std::move(command));
    // A command that did not get through (silence, a closed or lost port, a
    // break) comes back to be sent again, unless something was typed meanwhile.
    if (!reply.ok() && !m_session.isShutdown() && m_commandText.text().isEmpty())
        m_commandText.editText(typed);
}

QCoro::Task<ControllerSession::LineReply> CommandLine::typeCommand(const ControllerSession::Token &token,
                                                                   QByteArray command)
{
    // The command line stays open while the controller answers: what the
    // operator types meanwhile is kept, not cleared with the sent command.
    const QString typedBefore = m_commandText.text();
    const ControllerSession::LineReply reply = co_await m_session.typeLine(token, std::move(command), {});
    if (m_commandText.text() == typedBefore)
        m_commandText.clearText();
    if (!reply.ok())
        m_status.setStatus(m_session.endText(reply.end));
    co_return reply;
}

QCoro::Task<> CommandLine::sendWord(QByteArray word)
{
    const auto token = m_session.take(ControllerSession::Holder::Command);
    if (!token) {
        m_status.setStatus(m_session.refusalText(ControllerSession::Holder::Command));
        co_return;
    }
    co_await typeCommand(token, std::move(word));
}

void CommandLine::sendRun() { sendWord("run"); }
void CommandLine::sendCont() { sendWord("cont"); }
void CommandLine::sendNew() { sendWord("new"); }

void CommandLine::stop()
{
    if (m_actions.stopUpload && m_actions.stopUpload())
        return;
    // A listing the controller was stopped in is not the program: it ends
    // here rather than with the prompt the stop byte brings.
    if (m_session.holder() == ControllerSession::Holder::Listing)
        m_session.interrupt();
    m_session.sendStop();
}

QCoro::Task<> CommandLine::breakSequence()
{
    static const char breakBytes[] = {'\x00', '\xE8', '\xA0'};
    // The exchange that runs ends here: an upload would otherwise go on
    // typing its line into the break and take the break's echoes for its
    // own.
    co_await m_session.sendBreak(QByteArray(breakBytes, 3), 50);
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
    const QString text = m_commandText.text();
    QString bad;
    const auto bytes = parseRawBytes(text, &bad);
    if (!bytes) {
        m_dialogs.message(bad.isEmpty()
                              ? QStringLiteral("Пустая часть в строке байтов: \"%1\"").arg(text)
                              : QStringLiteral("\"%1\" - не шестнадцатеричный байт").arg(bad));
        return;
    }
    m_session.sendRaw(*bytes);
    m_commandText.editText(text);
}

void CommandLine::takeScreenLine(const QString &line)
{
    m_commandText.editText(line);
}
