/*
 * Plays the controller's end of a serial line inside the test process. Written bytes are logged in
 * sent and go one by one to onByte or react, and react's answers are queued by deliver. A
 * zero-interval single-shot timer has pump move one chunk per turn into the receive buffer and
 * emit readyRead. Closing drops both queue and buffer, so no old chunk arrives after a reopening.
 */
#include "fakecontroller.h"
#include <QTimer>

FakeController::FakeController(QObject *parent) : SerialDevice(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &FakeController::pump);
}

DeviceOpening FakeController::open(const QString &location, const LineSettings &settings)
{
    openedLocation = location;
    if (failOpen)
        return DeviceOpening::failed(openError);
    m_open = true;
    ++openCount;
    take(settings);
    if (dropAfterOpen)
        QTimer::singleShot(0, this, [this, opening = openCount] {
            // The count ties the drop to its own opening: if the device was closed and opened
            // again first, openCount went from 1 to 2 and the newer connection is left alone.
            if (m_open && openCount == opening)
                hangUp(QStringLiteral("Сервер закрыл соединение"));
        });
    return DeviceOpening::opened();
}

void FakeController::apply(const LineSettings &settings)
{
    ++applyCount;
    take(settings);
}

void FakeController::take(const LineSettings &settings)
{
    // The request is kept as asked, while a refused value leaves inForce as it was: with 9600 in
    // force and 19200 refused, the rate stays 9600.
    applied = settings;
    if (!refusedRates.contains(settings.baudRate))
        inForce.baudRate = settings.baudRate;
    if (!refusedByteSizes.contains(settings.byteSize))
        inForce.byteSize = settings.byteSize;
    if (!refusedStopBits.contains(settings.stopBits))
        inForce.stopBits = settings.stopBits;
    inForce.parity = settings.parity;
    inForce.flow = settings.flow;
    inForce.dtr = settings.dtr;
    inForce.rts = settings.rts;
}

bool FakeController::setBreak(bool on)
{
    if (!m_open || breakless)
        return false;
    breaks << on;
    inBreak = on;
    return true;
}

void FakeController::close()
{
    m_open = false;
    inBreak = false;
    m_rx.clear();
    m_queue.clear();
}

void FakeController::write(const QByteArray &bytes)
{
    if (!m_open)
        return;
    writes << bytes;
    for (char b : bytes) {
        sent.append(b);
        if (onByte)
            onByte(b);
        else
            react(b);
    }
}

void FakeController::react(char b)
{
    // The byte is already in sent, so its index, the key into garble, is the size less one.
    const int index = int(sent.size()) - 1;
    // 0xE8 and 0xA0 are letters too (866 "ш", "а"); only after 0x00, as
    // part of the break sequence, do they go unanswered.
    const bool inBreak = (b == '\xE8' && sent.endsWith(QByteArray("\x00\xE8", 2)))
                         || (b == '\xA0' && sent.endsWith(QByteArray("\x00\xE8\xA0", 3)));
    if (b == '\n' || b == '\0' || inBreak)
        return;
    switch (b) {
    case '\x03':
        m_line.clear();
        if (answer)
            deliver("\r\n>");
        return;
    case '\r': {
        if (!answer)
            return;
        QByteArray reply = "\r\n";
        const QByteArray key = m_line.toUpper();
        // A line without an entry adds nothing here and still gets its prompt.
        for (auto it = replies.cbegin(); it != replies.cend(); ++it)
            if (it.key().toUpper() == key)
                for (const QByteArray &l : it.value())
                    reply += l + "\r\n";
        m_line.clear();
        if (splitPrompt) {
            deliver(reply);
            deliver(">");
        } else {
            deliver(reply + "\r\n>");
        }
        return;
    }
    default:
        m_line.append(b);
        if (echo)
            deliver(QByteArray(1, garble.value(index, b)));
    }
}

void FakeController::deliver(const QByteArray &chunk)
{
    m_queue << chunk;
    if (!m_timer.isActive())
        m_timer.start();
}

void FakeController::pump()
{
    if (m_queue.isEmpty())
        return;
    m_rx += m_queue.takeFirst();
    if (m_open)
        emit readyRead();
    else
        m_rx.clear();
    // Looked at after the emit, because a readyRead handler may have queued more or closed the
    // device.
    if (!m_queue.isEmpty())
        m_timer.start();
}

QByteArray FakeController::readAll()
{
    QByteArray out;
    out.swap(m_rx);
    return out;
}

void FakeController::hangUp(const QString &reason)
{
    // Closed before the signal, so a slot on lost finds isOpen() false.
    close();
    emit lost(reason);
}
