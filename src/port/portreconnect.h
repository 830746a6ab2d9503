#pragma once
// After the open port went away (an adapter pulled out), tries to open the
// same port again about once a second until it is back, another port is
// chosen or the window closes. Nothing is sent on reopening; only the status
// bar tells what happens, the loss itself having been reported already.
//
// A port that is gone again as soon as it opens (a network server that
// accepts and closes at once, again and again) is not fought at full speed:
// the attempts back off from DropFirstMs, doubling up to DropMostMs, the
// status says that the connection is dropped, and no more boxes come.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class SerialLink;
class StatusLine;

class PortReconnect : public QObject
{
    Q_OBJECT
public:
    static constexpr int RetryMs = 1000;
    static constexpr int DropFirstMs = 500;
    static constexpr int DropMostMs = 8000;
    // A reopened port that held this long was lost afresh, not dropped.
    static constexpr int HeldMs = 10000;

    PortReconnect(SerialLink &comm, StatusLine &status, QObject *parent = nullptr);

    // The open port was lost: the retries begin. True when the loss is to
    // be reported in a box: the first one since the port was opened by
    // other means, or one after the port had held for a while; false for a
    // port the waiting reopened and that dropped at once.
    bool portLost();
    void stop();
    bool waiting() const { return m_timer.isActive(); }
    // The wait before the next attempt.
    int retryDelayMs() const { return m_timer.interval(); }
    // The back-off's first and longest wait (tests run it in milliseconds).
    void setDropBackoff(int firstMs, int mostMs)
    {
        m_dropFirstMs = firstMs;
        m_dropMostMs = mostMs;
    }
    // True during a reopening of its own, whose failure says nothing; an
    // opening of another number, chosen meanwhile, is none of its own.
    bool attempting() const;
    // The link said the reopening failed: the waiting goes on. `dropped`:
    // the connection got through and closed at once.
    void attemptFailed(bool dropped = false);

private:
    void retry();
    void settle(bool opened);
    void droppedAgain();

    SerialLink &m_comm;
    StatusLine &m_status;
    QTimer m_timer;
    quint16 m_port = 0;
    // Shown in the status bar with the port's own text.
    QString withKept(const QString &text) const;

    bool m_attempting = false;
    bool m_told = false;
    // The port is open by the waiting's own attempt, since m_openedAt.
    bool m_reopened = false;
    QElapsedTimer m_openedAt;
    // Drops in a row; the wait doubles with each.
    int m_drops = 0;
    int m_dropFirstMs = DropFirstMs;
    int m_dropMostMs = DropMostMs;
    // The status text when the loss was reported, and what was said after
    // it (an upload that the loss ended, with the lines it left): that stays
    // in sight next to the port's texts.
    QString m_atLoss;
    QString m_kept;
};

inline const QString kWaitingForPort = QStringLiteral("Ожидание Com порта %1...");
inline const QString kPortBack = QStringLiteral("Com порт %1 снова открыт");
// %1 the port, %2 the seconds until the next attempt.
inline const QString kServerDrops =
    QStringLiteral("Сервер порта %1 разрывает соединение сразу после подключения. Следующая попытка через %2 с");
inline const QString kPortDrops =
    QStringLiteral("Com порт %1 теряется сразу после открытия. Следующая попытка через %2 с");
