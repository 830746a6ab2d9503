#include "uploader.h"

Uploader::Uploader(TerminalState &state, TnrComm &comm, LineSender &sender, ReceivePath &receive,
                   const Controls &ui)
    : m_state(state), m_comm(comm), m_sender(sender), m_receive(receive), m_ui(ui)
{
}

bool Uploader::SendBuf()
{
    return false;
}

void Uploader::CommReseiveLoad(TnrComm *, const char *, quint32) {}
