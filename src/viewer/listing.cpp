/*
 * Reads the program out of the controller and saves it to a file the operator picks. saveProgramAs
 * awaits list, which takes the session token, clears the screen and collects the reply; only a
 * complete program goes on to save. Refusals and failed exchanges are told in the status line, a
 * failed write in an error box.
 */
#include "listing.h"
#include "listing/programlisting.h"
#include "viewerwindow.h"
#include "controller/session.h"
#include "controller/statusline.h"
#include "terminal/terminalsettings.h"
#include "system/filewrite.h"
#include <QScopeGuard>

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
    return listing::programOf(received);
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
    // Shutdown leaves screen and status alone. The captures by reference hold because the lambda
    // is called only within this coroutine, whose frame keeps the snapshot across the wait.
    auto failed = [&](ControllerSession::End end) {
        if (end == ControllerSession::End::Shutdown)
            return;
        m_screen.restoreScreen(before);
        m_status.setStatus(m_session.endText(end));
    };
    const auto listed = co_await listing::listProgram(m_session, token, [this] {
        m_status.setStatus(m_session.endText(ControllerSession::End::EchoWrong));
    });
    if (listed.end == ControllerSession::End::Answered) {
        // Answered alone is not enough: with a wrong echo the text is not returned, so it cannot
        // reach a file. The screen is not put back in this case.
        if (!listed.echoMatches)
            co_return std::nullopt;
        m_screen.removeScreenLine(echoLine);
        co_return listed.program;
    }
    failed(listed.end);
    co_return std::nullopt;
}

QCoro::Task<> ProgramListing::saveProgramAs()
{
    const auto program = co_await list();
    // The session may have shut down by the time the listing returns, and then no save dialog may
    // open. The token, a local of list, is already gone here, so it is not held while the operator
    // picks a file.
    if (!program || m_session.isShutdown())
        co_return;
    save(*program);
}

void ProgramListing::save(const QByteArray &program)
{
    // The folder is set anew each time to follow the settings, while the dialog structure is a
    // member, so the file name chosen last is offered again.
    m_saveDialog.InitialDir = m_settings.programFolder;
    // A cancelled dialog ends the save silently; the listed program is simply dropped.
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
