/*
 * Puts a fixed text in the status bar when the port fails fatally; the click handlers are empty.
 */
#include "portcommands.h"
#include "terminal/statusbar.h"

PortCommands::PortCommands(TerminalState &state, TnrComm &comm, Dialogs &dialogs, OpenDialog &OP,
                           const Controls &ui)
    : m_state(state), m_comm(comm), m_dialogs(dialogs), m_OP(OP), m_ui(ui)
{
}

void PortCommands::pmCommNomClick() {}
void PortCommands::pmCommParamClick() {}
void PortCommands::pmSetDirClick() {}

// Only the simple text changes; raiseException keeps the value the caller gave it.
void PortCommands::CommFatalError(TnrComm *, quint32, quint32, const QString &, bool &)
{
    // The component itself goes on to report the error text.
    m_ui.stBar->setSimpleText(QStringLiteral("Com порт не открыт"));
}
