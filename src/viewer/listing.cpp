#include "listing.h"
#include "viewerwindow.h"
#include "terminal/linesender.h"
#include "terminal/session.h"
#include "terminal/statusline.h"
#include "terminal/terminalstate.h"
#include "platform/filewrite.h"
#include <QScopeGuard>

namespace {
const QByteArray kList = "list";
const QByteArray kPrompt = "\r\n>";
} // namespace

ProgramListing::ProgramListing(TerminalState &state, ControllerSession &session,
                               LineSender &sender, Dialogs &dialogs, StatusLine &status,
                               ScreenLines &screen)
    : m_state(state), m_session(session), m_sender(sender), m_dialogs(dialogs), m_status(status),
      m_screen(screen)
{
    m_SvD1.Title = kSaveProgramTitle;
    m_SvD1.Filter = kSaveProgramFilter;
    m_SvD1.DefaultExt = QStringLiteral("bas");
}

QByteArray ProgramListing::programOf(const QByteArray &received)
{
    const qsizetype prompt = received.indexOf(kPrompt);
    const qsizetype echoEnd = received.indexOf("\r\n");
    if (prompt < 0 || echoEnd < 0 || echoEnd + 2 > prompt)
        return {};
    QByteArray program = received.mid(echoEnd + 2, prompt - echoEnd - 2);
    // A controller that puts its prompt right after the last line's text
    // leaves that line open.
    if (!program.isEmpty() && !program.endsWith("\r\n"))
        program += "\r\n";
    return program;
}

bool ProgramListing::writeWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    return replaceFileWhole(path, bytes, error);
}

void ProgramListing::dropEchoLine()
{
    // The echoed command is not part of the program. A listing longer than
    // the screen has pushed it off the top already.
    if (sameIgnoringLatinCase(m_screen.screenTopLine().toLatin1(), kList))
        m_screen.removeScreenTopLine();
}

std::optional<QByteArray> ProgramListing::list()
{
    using Reply = ControllerSession::Reply;
    const auto token = m_session.take(ControllerSession::Holder::Listing);
    if (!token)
        return std::nullopt;
    m_screen.clearScreen();
    auto echo = qScopeGuard([this] { dropEchoLine(); });
    // Typed with the echo compared; the CR goes out below, with a wait that
    // lasts as long as the controller keeps sending.
    if (!m_sender.SendOneStr(token, kList, false, false, true))
        return std::nullopt;
    // The line sender has said so already; its answer is still shown, but
    // may be that of some other command, and is not kept as the program.
    const bool echoedAsSent = sameIgnoringLatinCase(m_session.RxText, kList);

    QByteArray received;
    m_session.useReceiver([this, &received](const char *buffer, quint32 count) {
        // The prompt's bytes may come in blocks of their own; only the new
        // bytes, with the two before them, can complete it.
        const qsizetype from = qMax<qsizetype>(0, received.size() - 2);
        received.append(buffer, qsizetype(count));
        m_session.replay(QByteArray::fromRawData(buffer, qsizetype(count)));
        if (received.indexOf(kPrompt, from) >= 0)
            m_session.PromptSeen = true;
    });
    auto terminal = qScopeGuard([this] { m_session.restoreTerminalReceiver(); });
    const Reply r = m_session.exchangeWhileTalking(QByteArrayLiteral("\r"),
                                                   ControllerSession::Await::Prompt);
    if (r == Reply::Arrived)
        return echoedAsSent ? std::optional(programOf(received)) : std::nullopt;
    if (r != Reply::Shutdown)
        m_status.setStatus(m_session.replyText(r));
    return std::nullopt;
}

void ProgramListing::SaveProgrAsClick()
{
    const auto program = list();
    if (!program || m_session.isShutdown())
        return;
    save(*program);
}

void ProgramListing::save(const QByteArray &program)
{
    m_SvD1.InitialDir = m_state.DirBas;
    if (!m_dialogs.saveFile(m_SvD1))
        return;
    QString reason;
    if (!writeWhole(m_SvD1.FileName, program, &reason)) {
        m_dialogs.error(QStringLiteral("Не удалось сохранить программу в файл %1:\n%2")
                            .arg(m_SvD1.FileName, reason));
        return;
    }
    m_status.setStatus(QStringLiteral("Программа сохранена в файл %1").arg(m_SvD1.FileName));
}
