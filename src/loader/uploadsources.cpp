#include "uploadsources.h"

UploadSources::UploadSources(TerminalState &state, Uploader &uploader, Dialogs &dialogs,
                             OpenDialog &OP, const Controls &ui,
                             std::function<void()> showTerminalMode)
    : m_state(state), m_uploader(uploader), m_dialogs(dialogs), m_OP(OP), m_ui(ui),
      m_showTerminalMode(std::move(showTerminalMode))
{
}

void UploadSources::pmLoadFileClick() {}
void UploadSources::WMDropFiles(const QStringList &) {}
void UploadSources::N7Click() {}
