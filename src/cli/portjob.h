#pragma once
// One controller's part of an ostrelk-cli run: its port opened, the command
// carried out through the window's own exchange (ControllerSession, the
// Uploader, the listing), and a report of how it went. Every job of a run
// lives on the one event loop; none of them waits for another.
#include "arguments.h"
#include "oneshot.h"
#include "programcompare.h"
#include "controller/session.h"
#include "controller/sessionobserver.h"
#include "controller/statusline.h"
#include "loader/uploader.h"
#include "serial/comm.h"
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

// Where a controller is and how its line runs.
struct PortTarget
{
    QString name;       // as the operator named it
    quint16 portNumber = 2;
    PortMap portMap;    // the settings file's, and the named device's
    LineSettings line;
};

// What every controller of a run is asked: the command with its program,
// once read, checked and converted for the controller.
struct PortWork
{
    CliCommand command = CliCommand::None;
    QByteArray execLine; // in 866
    // upload, verify: the file's lines from --from on, as read, and the
    // number in the file of each line the upload will send.
    QList<QByteArray> fileLines;
    QList<int> sentLineNumbers;
    QString file;        // upload, verify, list: as given
    int timeoutMs = 2000;
};

struct PortReport
{
    enum class Outcome { Done, Rejected, Different, Unopened, Silent, Lost, EchoWrong, Interrupted };
    QString port;
    CliCommand command = CliCommand::None;
    Outcome outcome = Outcome::Done;
    int exitCode = 0;
    // The one line that tells how it went, for people.
    QString summary;
    qsizetype linesSent = 0;
    qsizetype total = 0;
    // Where an upload that ended early goes on: a line number of the file.
    int resumeFrom = 0;
    struct Rejected
    {
        int fileLine = 0;
        QByteArray line;
        QByteArray answer;
    };
    QList<Rejected> rejected;
    QList<LineDifference> differences;
    QList<QByteArray> answerLines; // exec: what the controller said
    QByteArray program;            // list: as the window saves it
    // The signal that stopped it, 0 for none.
    int signal = 0;
};

class PortJob : public QObject, private StatusLine, private WindowLook, private SessionObserver
{
    Q_OBJECT
public:
    PortJob(PortTarget target, std::unique_ptr<SerialDevice> device, QObject *parent = nullptr);
    ~PortJob() override;

    QCoro::Task<PortReport> run(const PortWork &work);
    // SIGINT or SIGTERM: an upload ends after the line being sent, any
    // other exchange at once; the controller is then brought back to its
    // prompt, so nothing half typed stays in it.
    void stopOnSignal(int signal);

    const QString &name() const { return m_target.name; }
    qsizetype linesDone() const { return m_linesDone; }
    qsizetype linesTotal() const { return m_total; }

private:
    // The port open, or why not.
    QCoro::Task<std::optional<PortError>> open();
    QCoro::Task<> exec(const PortWork &work, PortReport &report);
    QCoro::Task<> upload(const PortWork &work, PortReport &report);
    QCoro::Task<> list(const PortWork &work, PortReport &report);
    QCoro::Task<> sendRun(PortReport &report);
    QCoro::Task<> sendStop(PortReport &report);
    // After a signal cut an exchange short: the stop byte drops a half
    // typed line, and the prompt shows the controller is ready.
    QCoro::Task<> backToPrompt();
    void endedBy(ControllerSession::End end, PortReport &report);
    QString portText() const;

    // StatusLine, WindowLook: the window's look has no place here.
    void setStatus(const QString &) override {}
    QString status() const override { return {}; }
    void setCaptions(const QString &, const QString &) override {}
    void restoreCaptions() override {}
    void setBusy(bool, const QString &) override {}
    void setProgress(int) override {}
    void showTerminal() override {}
    void setViewerText(const QString &) override {}
    void setWindowCaption(const QString &) override {}
    // SessionObserver: counts the upload's lines as they go.
    void lineReceived(const QByteArray &) override {}
    void commandSent(const QByteArray &, bool) override {}
    void bytesSent(const QByteArray &) override {}
    void uploadLine(const QByteArray &, const QString &) override { ++m_linesDone; }
    void uploadNote(const QString &) override {}

    PortTarget m_target;
    SerialLink m_link;
    ControllerSession m_session;
    Uploader m_uploader;
    OneShot *m_opening = nullptr;
    std::optional<PortError> m_openFailure;
    qsizetype m_linesDone = 0;
    qsizetype m_total = 0;
    int m_signal = 0;
    // A signal ended an exchange in the middle: the controller may hold a
    // half line.
    bool m_cutShort = false;
};
