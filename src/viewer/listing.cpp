#include "listing.h"
#include "viewerwindow.h"
#include "controller/session.h"
#include "controller/statusline.h"
#include "terminal/terminalsettings.h"
#include "system/filewrite.h"
#include <QScopeGuard>

namespace {
const QByteArray kList = "list";
} // namespace

ProgramListing::ProgramListing(TerminalSettings &settings, ControllerSession &session,
                               Dialogs &dialogs, StatusLine &status, ScreenLines &screen)
    : m_settings(settings), m_session(session), m_dialogs(dialogs), m_status(status), m_screen(screen)
{
    m_saveDialog.Title = kSaveProgramTitle;
    m_saveDialog.Filter = kSaveProgramFilter;
    m_saveDialog.DefaultExt = QStringLiteral("bas");
}

QByteArray ProgramListing::programOf(const QByteArray &received)
{
    const qsizetype prompt = received.indexOf(PromptScanner::kPrompt);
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

QCoro::Task<std::optional<QByteArray>> ProgramListing::list()
{
    const auto token = m_session.take(ControllerSession::Holder::Listing);
    if (!token) {
        m_status.setStatus(m_session.refusalText(ControllerSession::Holder::Listing));
        co_return std::nullopt;
    }
    // A listing that fails half-way is no picture of the program: the
    // screen goes back to what it showed before.
    const ScrollBack before = m_screen.screenSnapshot();
    m_screen.clearScreen();
    // The echoed command starts the cleared screen; it is not part of the
    // program. A listing longer than the scroll-back has pushed it out already.
    const qint64 echoLine = m_screen.nextScreenLine();
    auto failed = [&](ControllerSession::End end) {
        if (end == ControllerSession::End::Shutdown)
            return;
        m_screen.restoreScreen(before);
        m_status.setStatus(m_session.endText(end));
    };
    // Typed with the echo shown; the CR goes out below, with a wait that
    // lasts as long as the controller keeps sending.
    const auto typed = co_await m_session.typeLine(token, kList, {.endWithCr = false});
    if (!typed.ok()) {
        failed(typed.end);
        co_return std::nullopt;
    }
    // Its answer is still shown, but may be that of some other command, and
    // is not kept as the program.
    if (!typed.echoMatches)
        m_status.setStatus(m_session.endText(ControllerSession::End::EchoWrong));
    const auto listing = co_await m_session.readUntilPrompt(token, QByteArrayLiteral("\r"));
    if (listing.ok()) {
        if (!typed.echoMatches)
            co_return std::nullopt;
        m_screen.removeScreenLine(echoLine);
        co_return programOf(listing.received);
    }
    failed(listing.end);
    co_return std::nullopt;
}

QCoro::Task<> ProgramListing::saveProgramAs()
{
    const auto program = co_await list();
    if (!program || m_session.isShutdown())
        co_return;
    save(*program);
}

void ProgramListing::save(const QByteArray &program)
{
    m_saveDialog.InitialDir = m_settings.programFolder;
    if (!m_dialogs.saveFile(m_saveDialog))
        return;
    QString reason;
    if (!writeWhole(m_saveDialog.FileName, program, &reason)) {
        m_dialogs.error(QStringLiteral("Не удалось сохранить программу в файл %1:\n%2")
                            .arg(m_saveDialog.FileName, reason));
        return;
    }
    m_status.setStatus(QStringLiteral("Программа сохранена в файл %1").arg(m_saveDialog.FileName));
}
