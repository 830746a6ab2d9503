#pragma once
// The upload engine: types a program into the controller line by line in
// lock-step with its echo and prompt.
#include "terminal/controls.h"
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

struct TerminalState;
class TnrComm;
class LineSender;
class ReceivePath;
class QAction;

// Said when an upload is asked for while one runs: the running one owns the
// only LoadLines and the only receive-handler slot.
inline const QString kUploadBusyText =
    QStringLiteral("Идёт загрузка программы: вторая загрузка не начата");

class Uploader
{
public:
    Uploader(TerminalState &state, TnrComm &comm, LineSender &sender, ReceivePath &receive,
             const Controls &ui);

    // Uploads state.LoadLines, filled by the caller.
    bool SendBuf();
    // The receive handler while an upload runs: collects, shows nothing.
    void CommReseiveLoad(TnrComm *com, const char *buffer, quint32 received);
    // True from the call of SendBuf to its return.
    bool running() const { return m_running; }

    // Comments cut and empty lines dropped, in place.
    static void prepareLines(QList<QByteArray> &lines);
    // A bare "run" starts the program at once, so it goes without CR.
    static bool isBareRun(const QByteArray &line);

private:
    void lockDown();
    void guardedExit();
    void lockMenu();
    void unlockMenu();
    void focusCommandLine();

    bool handshake();
    bool sendLines(QList<QByteArray> &lines, qsizetype count);
    bool typeLine(const QByteArray &line);
    bool awaitReply(const bool &flag);
    bool succeed();
    bool fail(const QString &status);
    void installLoadReceiver();

    TerminalState &m_state;
    TnrComm &m_comm;
    LineSender &m_sender;
    ReceivePath &m_receive;
    Controls m_ui;
    bool m_running = false;
    // The menu commands the lock-down switched off, to switch on again.
    QList<QPointer<QAction>> m_lockedActions;
};
