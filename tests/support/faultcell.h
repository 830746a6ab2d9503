#pragma once
// One cell of the fault matrix: the real window on a real port, the
// simulator behind it misbehaving in one way, and the checks every
// exchange must pass whatever the fault did to it.
#include "rig.h"
#include "ser2netpeer.h"
#include "simpeer.h"
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace faultmatrix {

inline const QString kNoAnswer = QStringLiteral("Контроллер не ответил");
inline const QString kEchoWrong = QStringLiteral("Ошибка приема/передачи");
// "%port" stands for the port's name in the table's status texts.
inline const QString kPortLost = QStringLiteral("Com порт %port потерян");

// Every exchange of the matrix ends within this: one reply period of
// silence, or a few prompts held back by the slowest fault, and margin for
// a busy machine. A hang meets the bound, not the test runner's time-out.
constexpr int kBoundMs = 4000;

class FaultCell
{
public:
    enum class Network { None, Raw, Rfc2217 };

    // Starts the simulator with the fault and the window on its link, or
    // on ser2net in front of the link.
    explicit FaultCell(const QString &fault, Network network = Network::None);
    ~FaultCell();

    bool started() const { return m_rig != nullptr; }
    QString error() const { return m_error; }
    Rig &rig() { return *m_rig; }
    SimPeer &sim() { return m_sim; }

    // Runs the exchange and then waits for `over`; false when the two took
    // longer than the bound (a hung wait is ended by closing the session).
    bool within(const std::function<void()> &exchange, const std::function<bool()> &over);
    // The table's status text with the port filled in.
    QString expected(const QString &status) const;

    // The window is the operator's again: command line enabled and focused,
    // gauge hidden, menu enabled, the screen shown, the busy token free.
    bool givenBack(QString *why);
    // Lifts the fault: clears it, switches the controller on again after a
    // hang-up, or waits for it to come back after an unplug; and waits until
    // the terminal has its port again. What the controller read before that
    // is then in readBeforeLift().
    bool lift();
    QByteArray readBeforeLift() const { return m_readBefore; }
    // The stop byte, then a command answered; exactly those bytes reach the
    // controller after the lift.
    bool nextCommandWorks(QString *why);
    // The end every cell checks: the window given back, the fault lifted,
    // exactly `read` read by the controller before that, and the next
    // command working.
    bool recovers(const QByteArray &read, QString *why);

private:
    QByteArray readSince(const QByteArray &mark) const;

    QString m_fault;
    SimPeer m_sim;
    std::unique_ptr<Ser2NetPeer> m_server;
    std::unique_ptr<Rig> m_rig;
    QString m_error;
    QString m_port;
    QByteArray m_readBefore;
    QByteArray m_liftMark;
};

} // namespace faultmatrix
