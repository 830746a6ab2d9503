#pragma once
// After the open port went away (an adapter pulled out), tries to open the
// same port again about once a second until it is back, another port is
// chosen or the window closes. Nothing is sent on reopening; only the status
// bar tells what happens, the loss itself having been reported already.
#include <QObject>
#include <QTimer>

class SerialLink;
class StatusLine;

class PortReconnect : public QObject
{
    Q_OBJECT
public:
    static constexpr int RetryMs = 1000;

    PortReconnect(SerialLink &comm, StatusLine &status, QObject *parent = nullptr);

    // The open port was lost: the retries begin.
    void portLost();
    void stop();
    bool waiting() const { return m_timer.isActive(); }
    // True during a reopening of its own, whose failure says nothing; an
    // opening of another number, chosen meanwhile, is none of its own.
    bool attempting() const;
    // The link said the reopening failed: the waiting goes on.
    void attemptFailed();

    // "COM2 (/dev/ttyUSB0)"

private:
    void retry();
    void settle(bool opened);

    SerialLink &m_comm;
    StatusLine &m_status;
    QTimer m_timer;
    quint16 m_port = 0;
    // Shown in the status bar with the port's own text.
    QString withKept(const QString &text) const;

    bool m_attempting = false;
    bool m_told = false;
    // The status text when the loss was reported, and what was said after
    // it (an upload that the loss ended, with the lines it left): that stays
    // in sight next to the port's texts.
    QString m_atLoss;
    QString m_kept;
};

inline const QString kWaitingForPort = QStringLiteral("Ожидание Com порта %1...");
inline const QString kPortBack = QStringLiteral("Com порт %1 снова открыт");
