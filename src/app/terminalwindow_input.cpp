// What the operator types, beyond one command: several pasted lines, and
// the history of commands kept across starts.
#include "terminalwindow.h"
#include "appcontext.h"
#include "loader/uploadsources.h"
#include "system/dialogs.h"
#include "terminal/commandhistory.h"
#include "ui/commandedit.h"
#include <QFileInfo>
#include <cstdio>

namespace {
// The lines of a paste, as the upload takes them: blank ones at either end
// are the clipboard's, not the program's.
QStringList pastedProgramLines(const QString &text)
{
    QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                            .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                            .split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

void TerminalWindow::uploadPastedLines(const QString &text)
{
    const QStringList lines = pastedProgramLines(text);
    // One line with a line end after it is a command, not a program.
    if (lines.size() <= 1) {
        m_ui.commandLine->editText(lines.value(0));
        return;
    }
    if (m_ctx.dialogs.question(QStringLiteral("Загрузить %1 строк в контроллер?").arg(lines.size())))
        m_sources->uploadPastedText(lines.join(QStringLiteral("\r\n")));
}

void TerminalWindow::writeHistory()
{
    // Only into a folder the settings went to: a copy that writes nothing
    // (its settings file unreadable, say) leaves no history file either.
    const QString path = commandhistory::pathBeside(m_ctx.paths.ini);
    const QStringList history = m_ui.commandLine->history();
    if (!QFileInfo(m_ctx.paths.ini).isFile() || (history.isEmpty() && !QFileInfo::exists(path)))
        return;
    // Losing the list of recent commands loses no work: no box for it, and
    // the end still counts as clean.
    QString failure;
    if (!commandhistory::write(path, history, &failure)) {
        const QByteArray line = "ostrelk: " + QStringLiteral("Не удалось записать историю команд %1: %2")
                                                  .arg(path, failure).toLocal8Bit() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    }
}
