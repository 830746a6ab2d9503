#pragma once
// An in-process controller behind the serial interface. Each chunk it sends
// arrives in a receive event of its own, so a test decides exactly how the
// bytes are grouped. By default it speaks like the controller: echoes every
// byte, answers CR with CR LF, the reply lines and CR LF ">".
#include "serial/serialdevice.h"
#include <QList>
#include <QMap>
#include <QTimer>
#include <functional>

class FakeController : public SerialDevice
{
    Q_OBJECT
public:
    explicit FakeController(QObject *parent = nullptr);

    DeviceOpening open(const QString &location, const LineSettings &settings) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    void apply(const LineSettings &settings) override;
    LineSettings lineSettings() const override { return inForce; }
    bool setBreak(bool on) override;
    void write(const QByteArray &bytes) override;
    QByteArray readAll() override;
    void discardInput() override { m_rx.clear(); }

    // Queues one chunk; it arrives in its own receive event.
    void deliver(const QByteArray &chunk);
    bool idle() const { return m_queue.isEmpty() && m_rx.isEmpty(); }
    // The device goes away as an unplugged adapter does.
    void hangUp(const QString &reason = QStringLiteral("Input/output error"));

    // Behaviour, set by the test.
    bool failOpen = false;
    // Opens, and is gone again as soon as the event loop comes round: a
    // server that accepts and closes at once.
    bool dropAfterOpen = false;
    QString openError = QStringLiteral("No such file or directory");
    bool echo = true;       // echo every byte but CR, LF and the break bytes
    bool answer = true;     // answer CR and the stop byte with the prompt
    bool splitPrompt = false; // CR LF and ">" in two chunks
    // Bytes whose echo is replaced (a garbled line), by index of the byte written.
    QMap<int, char> garble;
    // Lines answered to a command line (as typed, letter case ignored).
    QMap<QByteArray, QList<QByteArray>> replies;
    // Line values this driver refuses: they leave the line as it was.
    QList<qint32> refusedRates;
    QList<quint8> refusedByteSizes;
    QList<StopBits> refusedStopBits;
    // A device without the break condition (setBreak fails).
    bool breakless = false;
    // Replaces the built-in behaviour for each byte written.
    std::function<void(char byte)> onByte;

    // What the controller saw.
    QByteArray sent;
    QList<QByteArray> writes;
    QString openedLocation;
    int openCount = 0;
    LineSettings applied;   // last asked for
    LineSettings inForce;   // what the line runs with
    int applyCount = 0;
    // Each change of the break condition taken, in order, and while it is held.
    QList<bool> breaks;
    bool inBreak = false;

    // The built-in behaviour for one byte, for onByte hooks that add to it.
    void react(char byte);

private:
    void pump();
    void take(const LineSettings &settings);

    bool m_open = false;
    QByteArray m_line;
    QByteArray m_rx;
    QList<QByteArray> m_queue;
    QTimer m_timer;
};
