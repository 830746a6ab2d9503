#pragma once
// The upload engine: types a program into the controller line by line in
// lock-step with its echo and prompt.
#include "terminal/session.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

struct TerminalState;
class StatusLine;
class WindowLook;
class Dialogs;

class Uploader
{
public:
    Uploader(TerminalState &state, ControllerSession &session, StatusLine &status, WindowLook &look,
             Dialogs &dialogs);

    // Uploads state.LoadLines, filled by the caller. A second upload, or one
    // asked for while another exchange runs, is refused with a status text.
    bool SendBuf();

    // The lines an upload that ended early did not get through, the one that
    // was being sent first. Any upload that starts drops them; one that ends
    // early keeps what it did not send.
    bool canResume() const { return !m_left.isEmpty(); }
    const QList<QByteArray> &leftLines() const { return m_left; }
    // Uploads the kept lines as they are (they were prepared once), after
    // the stop byte as every upload: it drops a half-typed line.
    bool resume();
    void dropLeftLines();
    // Told whether there is something to resume whenever that changes.
    void setOnResumable(std::function<void(bool)> f) { m_onResumable = std::move(f); }
    // The receive handler while an upload runs: collects, shows nothing.
    void CommReseiveLoad(const char *buffer, quint32 received);
    // True from the call of SendBuf to its return.
    bool running() const { return m_running; }

    // A numbered line the controller answered with text, and that text.
    struct Rejected
    {
        QByteArray line;
        QByteArray answer;
    };
    const QList<Rejected> &rejected() const { return m_rejected; }

    // Comments cut and empty lines dropped, in place.
    static void prepareLines(QList<QByteArray> &lines);
    // A bare "run" starts the program at once, so it goes without CR.
    static bool isBareRun(const QByteArray &line);
    // What the controller said after a line's echo, without the prompt and
    // the line ends; empty when it only took the line.
    static QByteArray answerText(const QByteArray &reply);
    static bool isNumbered(const QByteArray &line);

private:
    bool upload(QList<QByteArray> &lines, bool resumed);
    void setLeft(QList<QByteArray> lines);
    void lockDown(qsizetype count, bool resumed);
    void guardedExit(const QList<QByteArray> &lines);

    bool handshake();
    bool sendLines(QList<QByteArray> &lines, qsizetype count);
    bool typeLine(const QByteArray &line, QString *outcome);
    bool await(ControllerSession::Reply r);
    bool succeed();
    bool fail(const QString &status);
    void reportRejected();

    TerminalState &m_state;
    ControllerSession &m_session;
    StatusLine &m_status;
    WindowLook &m_look;
    Dialogs &m_dialogs;
    bool m_running = false;
    // Part of a line went out and it was not taken: the controller holds a
    // half-typed line that the next command would join.
    bool m_midLine = false;
    bool m_succeeded = false;
    QList<Rejected> m_rejected;
    QList<QByteArray> m_left;
    std::function<void(bool)> m_onResumable;
};

// The menu item that uploads what an upload that ended early left.
inline const QString kResumeItem = QStringLiteral("Продолжить загрузку");
