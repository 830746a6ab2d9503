#pragma once
// The exchange with the controller: the reply state its receive handlers
// fill, the protection timer, the receive-handler slot, the busy token and
// the one wait that every sender uses. One object per window.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class TnrComm;
class QTimer;
class StatusLine;
class SessionObserver;

class ControllerSession : public QObject
{
    Q_OBJECT
public:
    using Receiver = std::function<void(const char *buffer, quint32 received)>;

    // What holds the busy token; a refusal says what it waits for.
    enum class Holder { None, Command, Upload, Refresh, Listing };
    // How a wait ended.
    enum class Reply { Arrived, TimedOut, PortClosed, PortLost, Shutdown };
    enum class Await { Byte, Prompt };

    static constexpr char StopByte = 0x03;
    static constexpr int ReplyTimeoutMs = 500;

    ControllerSession(TnrComm &comm, StatusLine &status, QObject *parent = nullptr);
    ~ControllerSession() override;

    // Reply state: bytes received and not yet consumed, and the flags the
    // receive handlers raise.
    QByteArray RxText;
    bool RxSeen = false;
    bool PromptSeen = false;
    bool ProtectTimeout = false;

    QTimer *timProtect() const { return m_timer; }
    TnrComm &comm() { return m_comm; }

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
    // An empty token, after a status text that says why, while another
    // exchange runs.
    Token take(Holder who);
    bool busy() const { return m_holder != Holder::None; }
    Holder holder() const { return m_holder; }
    QString refusalText() const;

    // The receive handler of the terminal (the screen); an upload puts its
    // own in place for a while. The one in place gets every received block.
    void setTerminalReceiver(Receiver r);
    void useReceiver(Receiver r);
    void restoreTerminalReceiver();
    // Hands bytes to the terminal's receive handler as if they had come.
    void replay(const QByteArray &bytes);

    // The wait: a fresh reply period, the awaited flag cleared, the bytes
    // sent, then events processed until the flag rises, the controller stays
    // silent for ReplyTimeoutMs, the port goes away or the window closes.
    // An answer that came counts even when the timer rang after it.
    Reply exchange(const QByteArray &bytes, Await what);
    // The same wait for an answer of any length, such as a listing: every
    // block that arrives starts a fresh reply period, so the wait fails only
    // when the controller stays silent for ReplyTimeoutMs between bytes.
    Reply exchangeWhileTalking(const QByteArray &bytes, Await what);
    // Sends and leaves the timer running without waiting: it rings after the
    // answer's last byte and shows an unfinished last line.
    void sendArmed(const QByteArray &bytes);
    void sendStop();
    // Bytes that go out as they are, with no wait (break sequence, raw bytes).
    void sendRaw(const QByteArray &bytes);
    void disarm();

    // Who watches the exchange (the session log); nobody by default. The
    // tell... calls pass what happens on to it, and do nothing without one.
    void setObserver(SessionObserver *o) { m_observer = o; }
    SessionObserver *observer() const { return m_observer; }
    void tellReceived(const QByteArray &line);
    void tellCommand(const QByteArray &text, bool withCr);
    void tellUploadLine(const QByteArray &line, const QString &outcome);
    void tellUploadNote(const QString &text);

    // What a failed wait means, for the status bar.
    QString replyText(Reply r) const;
    // "COM2 (/dev/ttyS1)"
    QString portText() const;

    // The window is closing: every wait ends at once and nothing more is sent.
    void shutdown();
    bool isShutdown() const { return m_shutdown; }

signals:
    // The timer rang: ReplyTimeoutMs without a byte while it ran.
    void protectTimedOut();

private:
    void onTimer();
    void deliver(const char *buffer, quint32 received);
    Reply wait(const QByteArray &bytes, Await what, bool silenceBetweenBytes);

    TnrComm &m_comm;
    StatusLine &m_status;
    QTimer *m_timer;
    Receiver m_terminalReceiver;
    Receiver m_receiver;
    Holder m_holder = Holder::None;
    bool m_shutdown = false;
    bool m_restartOnBytes = false;
    SessionObserver *m_observer = nullptr;
    // Lines shown again through the terminal receiver were told when they came.
    bool m_replaying = false;
};

// Latin A-Z equal to a-z, every other byte compared exactly.
bool sameIgnoringLatinCase(const QByteArray &a, const QByteArray &b);

inline const QString kBusyText = QStringLiteral("Идёт обмен с контроллером: команда не отправлена");
inline const QString kUploadBusyText =
    QStringLiteral("Идёт загрузка программы: вторая загрузка не начата");
