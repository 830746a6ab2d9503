#pragma once
// The upload engine: types a program into the controller line by line in
// lock-step with its echo and prompt, and returns what came of it.
#include "controller/session.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class StatusLine;
class WindowLook;

// A line the controller answered with text, and that text.
struct AnsweredLine
{
    QByteArray line;
    QByteArray answer;
};

struct UploadResult
{
    enum class Outcome {
        Done,    // every line went through
        Stopped, // the operator stopped it between two lines, or broke off
                 // a line with the break
        Failed,  // the controller or the port failed it
        Refused, // nothing was sent: another exchange ran, or there was
                 // nothing to send, and the status bar or a box said why
    };
    Outcome outcome = Outcome::Done;
    bool resumed = false;  // the lines left by an earlier upload
    qsizetype total = 0;   // lines to send, once prepared
    qsizetype sent = 0;    // lines the controller took
    // Why it failed: the session's text for how the exchange ended.
    QString reason;
    // Numbered lines the controller answered with text: it did not store them.
    QList<AnsweredLine> rejected;
    // Direct commands (lines without a number) and what they answered.
    QList<AnsweredLine> answered;
    // What did not get through, the line being sent first; kept for
    // "Продолжить загрузку".
    QList<QByteArray> left;
    // The window is closing: nothing more is shown.
    bool windowClosing = false;
    // Stopped by the operator's break (Alt+C), which cut off the line it
    // met: that line is the first of those left.
    bool byBreak = false;

    bool done() const { return outcome == Outcome::Done; }
};

class Uploader
{
public:
    Uploader(ControllerSession &session, StatusLine &status, WindowLook &look);

    // Prepares and uploads a program's lines (in the controller's code
    // page). Refused, with a status text, while another exchange runs.
    QCoro::Task<UploadResult> upload(QList<QByteArray> lines);
    // Uploads the lines an upload that ended early left, as they are: they
    // were prepared once. The stop byte goes first, as for every upload: it
    // drops a half-typed line.
    QCoro::Task<UploadResult> resume();
    // The stop button and F8: once the lines go out, the upload ends after
    // the line being sent. False before that (while the controller is asked
    // to be ready, or with no upload), when a stop byte is what is wanted.
    bool stop();
    bool running() const;

    bool canResume() const { return !m_left.isEmpty(); }
    const QList<QByteArray> &leftLines() const { return m_left; }
    void dropLeftLines();
    // Told whether there is something to resume whenever that changes.
    void setOnResumable(std::function<void(bool)> f) { m_onResumable = std::move(f); }

    // Comments cut and empty lines dropped, in place.
    static void prepareLines(QList<QByteArray> &lines);
    // A bare "run" starts the program at once, so it goes without CR.
    static bool isBareRun(const QByteArray &line);
    // What the controller said after a line's echo, without the prompt and
    // the line ends; empty when it only took the line.
    static QByteArray answerText(const QByteArray &reply);
    static bool isNumbered(const QByteArray &line);

private:
    QCoro::Task<UploadResult> run(QList<QByteArray> lines, bool resumed);
    QCoro::Task<> sendAll(const ControllerSession::Token &token, QList<QByteArray> &lines,
                          UploadResult &result);
    QCoro::Task<bool> sendLines(const ControllerSession::Token &token, QList<QByteArray> &lines,
                                UploadResult &result);
    // One line; false, with the reason in the result, when it failed.
    QCoro::Task<bool> sendLine(const ControllerSession::Token &token, const QByteArray &line,
                               UploadResult &result, QString *outcome);
    void setLeft(QList<QByteArray> lines);

    ControllerSession &m_session;
    StatusLine &m_status;
    WindowLook &m_look;
    bool m_sendingLines = false;
    bool m_stopRequested = false;
    QList<QByteArray> m_left;
    std::function<void(bool)> m_onResumable;
};

// The menu item that uploads what an upload that ended early left.
inline const QString kResumeItem = QStringLiteral("Продолжить загрузку");
