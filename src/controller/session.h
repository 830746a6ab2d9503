#pragma once
// The exchange with the controller. The session owns the protocol: the one
// echo loop, the one prompt scanner, the reply timer and the busy token.
// Callers take the token, make a call and get back how it ended with what
// the controller said; nobody else sees the reply state.
//
// Every call that waits for the controller is a coroutine: it returns at its
// first wait, and the caller co_awaits its result. Nothing waits by running
// events of its own, so nothing the window does can happen inside a wait.
#include "promptscanner.h"
#include "text/latin.h"
#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <utility>

class SerialLink;
class QTimer;
class SessionObserver;
class ScreenFeed;

class ControllerSession : public QObject
{
    Q_OBJECT
public:
    // What holds the busy token; a refusal says what it waits for.
    enum class Holder { None, Command, Upload, Refresh, Listing };
    // How an exchange ended.
    // Interrupted: the operator ended it (see interrupt()).
    enum class End { Answered, EchoWrong, NoAnswer, PortClosed, PortLost, Shutdown, Interrupted };

    static constexpr char StopByte = 0x03;
    static constexpr int ReplyTimeoutMs = 500;

    explicit ControllerSession(SerialLink &comm, QObject *parent = nullptr);
    ~ControllerSession() override;

    // One exchange at a time. A token is held for the whole of an exchange
    // and gives the session back on every way out, exceptions included.
    class Token
    {
    public:
        Token() = default;
        Token(Token &&o) noexcept : m_session(std::exchange(o.m_session, nullptr)) {}
        Token &operator=(Token &&o) noexcept;
        Token(const Token &) = delete;
        Token &operator=(const Token &) = delete;
        ~Token() { release(); }
        explicit operator bool() const { return m_session != nullptr; }
        void release();

    private:
        friend class ControllerSession;
        explicit Token(ControllerSession *s) : m_session(s) {}
        ControllerSession *m_session = nullptr;
    };
    // An empty token while another exchange runs; refusalText says why.
    Token take(Holder who);
    // The one busy state of the window: F8, the quick calls, the close
    // question, the refresh and the listing all ask it.
    bool busy() const { return m_holder != Holder::None; }
    Holder holder() const { return m_holder; }
    QString refusalText(Holder who) const;

    struct LineOptions
    {
        bool endWithCr = true;
        // After the CR, wait for the prompt; otherwise the CR goes out and
        // the reply timer rings after the answer's last byte.
        bool awaitPrompt = false;
        // An echo other than the line ends the exchange before its CR.
        bool stopAtWrongEcho = false;
        // The echo and the answer go to the screen, and the line to the
        // session log as a command. A silent exchange (the upload) waits a
        // fixed period for each reply; a shown one waits from the last byte.
        bool showOnScreen = true;
    };
    struct LineReply
    {
        End end = End::Answered;
        QByteArray echo;   // what came back while the line's bytes went out
        QByteArray answer; // what came after the CR, the prompt included
        bool echoMatches = false; // Latin letters in either case
        bool promptCame = false;
        // Some of the line reached the controller, its CR did not: the
        // controller holds a half line that the next command would join.
        // When the exchange failed so, the session has sent the stop byte
        // that makes the controller drop it, and waited for its answer;
        // after a lost port, a shutdown or a break (which sends its own)
        // there is none.
        bool halfTyped = false;
        bool ok() const { return end == End::Answered; }
        // The answer's lines: the echo's line end before them and the
        // prompt after them cut off.
        QList<QByteArray> answerLines() const;
    };
    // Types one line (in the controller's code page) byte by byte, each
    // byte in lock-step with its echo. A line that fails half typed is
    // dropped in the controller with the stop byte, here and nowhere else,
    // so the next command arrives whole.
    // The token must outlive the call: the caller holds it across its co_await.
    QCoro::Task<LineReply> typeLine(const Token &token, QByteArray line, LineOptions options);
    // The stop byte, then the prompt: the controller is ready for a program.
    // Bytes waiting from before are dropped first, so an old prompt cannot
    // pass for the answer.
    QCoro::Task<End> stopAndAwaitPrompt(const Token &token);
    struct Listing
    {
        End end = End::Answered;
        QByteArray received;
        bool ok() const { return end == End::Answered; }
    };
    // Sends bytes and collects the answer until the prompt, as long as the
    // controller keeps talking: every block starts a fresh reply period. The
    // answer shows on the screen as it comes.
    QCoro::Task<Listing> readUntilPrompt(const Token &token, QByteArray bytes);

    // Bytes that go out at once, whatever holds the token.
    void sendStop();
    void sendRaw(const QByteArray &bytes);
    // The operator's break, or a stop during a listing: the exchange that
    // holds the token ends at once
    // with End::Interrupted, and every later wait under the same token as
    // well, so nothing more of its lines goes out. Nothing when no exchange
    // runs. The break's own stop byte drops what was half typed.
    void interrupt();
    bool interrupted() const { return m_interrupted; }
    // The operator's break: the exchange under way is interrupted, the
    // break bytes go out, then after a pause the stop byte. The interrupted
    // exchange ends only once the stop byte is out, so nothing can be typed
    // into the controller between the two.
    QCoro::Task<> sendBreak(QByteArray breakBytes, int pauseMs);

    // The screen's receive path; none in a bare session.
    void setScreenFeed(ScreenFeed *feed) { m_screen = feed; }
    // Lines shown as if the controller sent them again (an upload's
    // rejected lines); the session log was told of them already.
    void showAgain(const QByteArray &bytes);

    // Who watches the exchange (the session log); nobody by default. The
    // tell... calls pass what happens on to it, and do nothing without one.
    void setObserver(SessionObserver *o) { m_observer = o; }
    SessionObserver *observer() const { return m_observer; }
    void tellReceived(const QByteArray &line);
    void tellUploadLine(const QByteArray &line, const QString &outcome);
    void tellUploadNote(const QString &text);

    // One text for each way an exchange fails; empty for Answered.
    QString endText(End end) const;
    // "COM2 (/dev/ttyS1)"
    QString portText() const;

    // The window is closing: every wait ends at once and nothing more is
    // sent. The exchange that waits is finished before this returns, so its
    // callers have seen how it ended.
    void shutdown();
    bool isShutdown() const { return m_shutdown; }

    // How long the controller may stay silent before an exchange ends with
    // NoAnswer: ReplyTimeoutMs, the window's, unless set (ostrelk-cli's
    // --timeout, for a controller that thinks longer).
    void setReplyPeriod(int ms);
    int replyPeriod() const;

    // The reply timer, seen by tests: it runs only while a reply is due.
    const QTimer *replyTimer() const { return m_timer; }

signals:
    // The port opened or closed, however that came about.
    void portOpenChanged(bool open);
    // An exchange took the token, or gave it back.
    void busyChanged(bool busy);

private:
    enum class Await { Byte, Prompt };
    struct Wait
    {
        Await what = Await::Byte;
        bool periodFromLastByte = true;
    };
    void onTimer();
    void deliver(const char *buffer, quint32 received);
    // The one wait: a fresh reply period, the bytes sent, then suspended
    // until what is awaited comes, the controller stays silent for a reply
    // period, the port goes away or the window closes. An answer that came
    // counts even when the timer rang after it.
    QCoro::Task<End> exchange(QByteArray bytes, Wait wait);
    // Suspends the exchange until something it waits for may have changed.
    struct Changed
    {
        ControllerSession *session;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { session->m_waiter = waiter; }
        void await_resume() const noexcept {}
    };
    Changed changed() { return Changed{this}; }
    // Resumes the waiting exchange from the event loop, never from inside
    // the handler that saw the change: that handler finishes first.
    void wake();
    void resumeWaiter();
    // An echo resumes the exchange at once, from inside the port's read:
    // the next byte goes out without a trip through the event loop. Before
    // a call returns to its caller it leaves the read (see leaveReceive).
    bool m_inReceive = false;
    struct Hop
    {
        ControllerSession *session;
        bool await_ready() const noexcept { return !session->m_inReceive; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept
        {
            session->m_waiter = waiter;
            session->wake();
        }
        void await_resume() const noexcept {}
    };
    // Continues from the event loop when running inside the port's read, so
    // no caller's work (a box, a closed port) happens inside it.
    Hop leaveReceive() { return Hop{this}; }
    // Starts collecting the reply to an exchange anew. A new line typed
    // starts a screen line of its own; a listing goes on after its echo.
    enum class ScreenLine { New, Continued };
    void beginReply(bool shown, ScreenLine line);
    void endReply();
    void tellCommand(const QByteArray &text, bool withCr);
    QCoro::Task<LineReply> typeBytes(QByteArray line, LineOptions options);
    QCoro::Task<> dropHalfLine(bool shown);

    SerialLink &m_comm;
    QTimer *m_timer;
    ScreenFeed *m_screen = nullptr;
    SessionObserver *m_observer = nullptr;
    Holder m_holder = Holder::None;
    bool m_shutdown = false;
    bool m_interrupted = false; // until the token goes back

    // The reply state of the exchange that runs; private to the session.
    bool m_collecting = false;
    bool m_shown = true;
    bool m_periodFromLastByte = true;
    QByteArray m_reply;
    PromptScanner m_promptScanner;
    bool m_byteCame = false;
    bool m_promptCame = false;
    bool m_quiet = false;
    bool m_breaking = false;
    std::coroutine_handle<> m_waiter;
    bool m_wakePosted = false;
};


inline const QString kBusyText = QStringLiteral("Идёт обмен с контроллером: команда не отправлена");
inline const QString kUploadBusyText =
    QStringLiteral("Идёт загрузка программы: вторая загрузка не начата");
