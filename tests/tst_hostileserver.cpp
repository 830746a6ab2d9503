// The window on a network serial server that is out to harm it: a
// subnegotiation that never ends, subnegotiations of megabytes back to back,
// a line that never ends, option requests by the hundred thousand from a
// server that reads nothing, and a server that accepts and closes at once.
// What is checked is what the terminal keeps (the bytes its link holds, the
// scroll-back, the boxes, the waits between attempts), not the process's
// memory; the server is a QTcpServer in the test.
#include "rig.h"
#include "port/portreconnect.h"
#include "serial/netserialdevice.h"
#include "ui/portcommands.h"
#include "ui/screen.h"
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <functional>

namespace {
constexpr char IAC = char(0xFF), SB = char(0xFA), SE = char(0xF0), DO = char(0xFD), COM_PORT = char(44);

// Feeds each connection what `next` gives while the socket drains, so the
// server sends megabytes without holding them: an empty piece ends it.
class FloodServer : public QObject
{
public:
    using Piece = std::function<QByteArray(qint64 sentSoFar)>;
    Piece next;
    bool readNothing = false;  // the server never takes what we send
    bool dropAtOnce = false;   // closes every connection as it comes
    int accepted = 0;
    qint64 totalSent = 0;
    QTcpServer server;

    FloodServer()
    {
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                ++accepted;
                if (dropAtOnce) {
                    s->close();
                    s->deleteLater();
                    continue;
                }
                if (readNothing)
                    s->setReadBufferSize(1);
                auto sent = std::make_shared<qint64>(0);
                auto pump = [this, s, sent] {
                    if (!next || s->bytesToWrite() > 256 * 1024)
                        return;
                    const QByteArray piece = next(*sent);
                    *sent += piece.size();
                    totalSent += piece.size();
                    if (!piece.isEmpty())
                        s->write(piece);
                };
                QObject::connect(s, &QTcpSocket::bytesWritten, s, pump);
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                pump();
            }
        });
    }
    bool listen() { return server.listen(QHostAddress::LocalHost); }
    QString location(const char *scheme) const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(server.serverPort());
    }
};

// `total` bytes of `body` pieces after `head`, then `tail`, then nothing.
FloodServer::Piece stream(QByteArray head, QByteArray body, qint64 total, QByteArray tail)
{
    return [=](qint64 sent) -> QByteArray {
        if (sent < head.size())
            return head;
        const qint64 bodyEnd = head.size() + total;
        if (sent < bodyEnd)
            return body.left(qMin<qint64>(body.size(), bodyEnd - sent));
        if (sent == bodyEnd)
            return tail;
        return {};
    };
}

// Bytes from a list of them.
QByteArray bytes(std::initializer_list<char> list)
{
    return QByteArray(list.begin(), qsizetype(list.size()));
}

QByteArray subnegotiation(char command, const QByteArray &value)
{
    return bytes({IAC, SB, COM_PORT, command}) + value + bytes({IAC, SE});
}

// The controller's "ok" among the last lines, without making the text of
// the whole scroll-back.
bool sawOk(Rig &rig)
{
    const ScrollBack &kept = rig.ui().screen->scrollBack();
    for (qint64 n = qMax(kept.first(), kept.end() - 3); n < kept.end(); ++n)
        if (kept.text(n).contains(QStringLiteral("ok")))
            return true;
    return false;
}

// Samples, while `done` is false, what the link holds and how long the
// event loop took to come round; both maxima come back.
struct Watch
{
    qint64 mostHeld = 0;
    qint64 longestGapMs = 0;
};
Watch watchUntil(Rig &rig, const std::function<bool()> &done, int timeoutMs)
{
    Watch w;
    QElapsedTimer gap;
    gap.start();
    QTimer sampler;
    sampler.setInterval(5);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        w.longestGapMs = qMax(w.longestGapMs, gap.restart());
        w.mostHeld = qMax(w.mostHeld, rig.ctx().port.device().heldBytes());
    });
    sampler.start();
    QTest::qWaitFor(done, timeoutMs);
    return w;
}
} // namespace

class TestHostileServer : public QObject
{
    Q_OBJECT
private slots:
    void floodsKeepTheLinkBounded_data();
    void floodsKeepTheLinkBounded();
    void serverThatReadsNothingIsLost();
    void serverThatDropsAtOnce();
};

void TestHostileServer::floodsKeepTheLinkBounded_data()
{
    QTest::addColumn<QByteArray>("scheme");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QByteArray>("tail");

    const QByteArray filler(64 * 1024, '\x01');
    const QByteArray end = bytes({IAC, SE}) + "ok\r\n>";
    QTest::newRow("a subnegotiation that never ends")
        << QByteArray("rfc2217") << bytes({IAC, SB, COM_PORT, char(101)}) << filler << qint64(64 << 20) << end;
    // 8 MB answers, each ended, four of them back to back.
    QByteArray big = subnegotiation(char(101), QByteArray(8 << 20, '\x01')) + "x";
    QTest::newRow("8 MB subnegotiations back to back")
        << QByteArray("rfc2217") << QByteArray() << big << qint64(4) * big.size() << QByteArray("ok\r\n>");
    QTest::newRow("requests for every option, over and over")
        << QByteArray("rfc2217") << QByteArray() << [] {
               QByteArray b;
               for (int i = 0; i < 64 * 1024 / 3; ++i)
                   b += bytes({IAC, DO, char(i % 256)});
               return b;
           }() << qint64(65535) * 512 << QByteArray("ok\r\n>"); // whole requests only
    QTest::newRow("a line that never ends")
        << QByteArray("tcp") << QByteArray() << QByteArray(64 * 1024, 'z') << qint64(16 << 20)
        << QByteArray("\r\nok\r\n>");
}

void TestHostileServer::floodsKeepTheLinkBounded()
{
    QFETCH(QByteArray, scheme);
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, body);
    QFETCH(qint64, total);
    QFETCH(QByteArray, tail);
    FloodServer server;
    QVERIFY(server.listen());
    server.next = stream(head, body, total, tail);
    // A scroll-back of 4 MB, so that the line without an end reaches it.
    Rig rig(Rig::Options{.ini = "[Screen]\r\nBytes=4194304\r\n", .realPortPath = server.location(scheme.constData())});
    const Watch w = watchUntil(rig, [&] { return sawOk(rig); }, 120000);
    QVERIFY2(sawOk(rig), qPrintable(QStringLiteral("%1; sent %2, open %3").arg(rig.status()).arg(server.totalSent).arg(rig.ctx().port.isOpen())));
    qInfo("%s: most held %lld bytes, the loop came round after %lld ms at most", QTest::currentDataTag(),
          w.mostHeld, w.longestGapMs);
    // A slice or two being read, a kept subnegotiation, the answers: far
    // below what came.
    QVERIFY2(w.mostHeld <= 4 * NetSerialDevice::ReadSliceBytes, QByteArray::number(w.mostHeld));
    QVERIFY(rig.ctx().port.isOpen());
    QVERIFY(rig.dialogs.errors.isEmpty());
    QVERIFY(rig.dialogs.messages.isEmpty());
    const ScrollBack &kept = rig.ui().screen->scrollBack();
    QVERIFY(kept.bytes() <= kept.byteLimit());
    QCOMPARE(kept.byteLimit(), qint64(4 << 20));
}

void TestHostileServer::serverThatReadsNothingIsLost()
{
    FloodServer server;
    QVERIFY(server.listen());
    server.readNothing = true;
    QByteArray requests;
    for (int i = 0; i < 256; ++i)
        requests += bytes({IAC, DO, char(i)});
    server.next = stream(QByteArray(), requests, qint64(requests.size()) * 400, QByteArray());
    Rig rig(Rig::Options{.realPortPath = server.location("rfc2217")});
    SerialLink &comm = rig.ctx().port;
    QTRY_VERIFY_WITH_TIMEOUT(comm.isOpen(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(server.totalSent, qint64(requests.size()) * 400, 20000);
    // Each option is refused once, however often it is asked for: what is
    // left to send is no pile of answers.
    QTRY_VERIFY_WITH_TIMEOUT(comm.device().heldBytes() == 0, 10000);
    QVERIFY(comm.isOpen());
    // Whatever we send now finds no reader: past the bound the link is lost.
    qint64 most = 0;
    const QByteArray block(16 * 1024, 'p');
    for (int i = 0; i < 4096 && comm.isOpen(); ++i) {
        comm.device().write(block);
        most = qMax(most, comm.device().heldBytes());
        QTest::qWait(0);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!comm.isOpen() || rig.w().portCommands().reconnect().waiting(), 10000);
    QVERIFY2(most <= NetSerialDevice::MaxUnsentBytes + block.size(), QByteArray::number(most));
    QTRY_COMPARE_WITH_TIMEOUT(rig.dialogs.errors.size(), 1, 5000);
    QVERIFY2(rig.dialogs.errors[0].contains(QStringLiteral("Сервер не принимает данные")),
             qPrintable(rig.dialogs.errors[0]));
}

void TestHostileServer::serverThatDropsAtOnce()
{
    FloodServer server;
    QVERIFY(server.listen());
    Rig rig(Rig::Options{.realPortPath = server.location("tcp")});
    SerialLink &comm = rig.ctx().port;
    QTRY_VERIFY_WITH_TIMEOUT(comm.isOpen(), 10000);
    PortReconnect &reconnect = rig.w().portCommands().reconnect();
    // The waits in milliseconds rather than seconds; the doubling is the same.
    constexpr int first = 10, most = 80;
    reconnect.setDropBackoff(first, most);
    // The wait after each failure, read once the window has dealt with it.
    QList<int> waits;
    auto noteWait = [&] {
        if (waits.isEmpty() || waits.last() != reconnect.retryDelayMs())
            waits << reconnect.retryDelayMs();
    };
    QObject::connect(&comm, &SerialLink::openFailed, &reconnect, noteWait);
    QObject::connect(&comm, &SerialLink::lost, &reconnect, noteWait);

    // From now on every connection is closed as it comes, the open one too.
    server.dropAtOnce = true;
    const auto open = server.server.findChildren<QTcpSocket *>();
    for (QTcpSocket *s : open)
        s->close();
    qsizetype objectsAfterTen = 0;
    const int start = server.accepted;
    QTest::qWaitFor(
        [&] {
            if (server.accepted - start == 10 && objectsAfterTen == 0)
                objectsAfterTen = rig.w().findChildren<QObject *>().size();
            return server.accepted - start >= 100;
        },
        60000);
    QVERIFY2(server.accepted - start >= 100, qPrintable(QString::number(server.accepted - start)));
    // One box, for the first loss; the rest is in the status line.
    QCOMPARE(rig.dialogs.errors.size(), 1);
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY2(rig.status().contains(QStringLiteral("разрывает соединение")), qPrintable(rig.status()));
    // The waits double from the first up to the longest and stay there.
    QString seen;
    for (int wait : std::as_const(waits))
        seen += QString::number(wait) + QLatin1Char(' ');
    QVERIFY2(waits.contains(first) && waits.contains(2 * first) && waits.last() == most, qPrintable(seen));
    for (qsizetype i = 1; i < waits.size(); ++i)
        QVERIFY(waits[i] >= waits[i - 1] || waits[i - 1] == PortReconnect::RetryMs);
    // Nothing piles up cycle after cycle.
    QCOMPARE(rig.w().findChildren<QObject *>().size(), objectsAfterTen);
    QCOMPARE(comm.device().heldBytes(), 0);

    // The server takes connections again: the port comes back.
    server.dropAtOnce = false;
    QTRY_VERIFY_WITH_TIMEOUT(comm.isOpen(), 5000);
    QCOMPARE(rig.dialogs.errors.size(), 1);
}

QTEST_MAIN(TestHostileServer)
#include "tst_hostileserver.moc"
