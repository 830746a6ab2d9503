// SimPeer, the fixture other tests use to get a controller: it starts
// korvex-sim, and a QSerialPort on its link talks to it as the terminal does.

#include "support/simpeer.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSerialPort>
#include <QTest>

namespace {

// Reads from the port until `data` ends with `tail` or the deadline passes.
QByteArray readUntil(QSerialPort &port, const QByteArray &tail, QDeadlineTimer deadline)
{
    QByteArray data = port.readAll();
    while (!data.endsWith(tail) && !deadline.hasExpired()) {
        if (port.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            data += port.readAll();
    }
    return data;
}

} // namespace

class TestSimPeer : public QObject {
    Q_OBJECT

private slots:
    void talksToASerialPort()
    {
        SimPeer peer;
        QVERIFY2(peer.start({}, SimPeer::WithTranscript), qPrintable(peer.errorString()));
        QVERIFY(peer.isRunning());
        QVERIFY(peer.linkPath().endsWith("/ttySIM"));
        QCOMPARE(QFileInfo(peer.linkPath()).symLinkTarget(), peer.device());

        QSerialPort port;
        port.setPortName(peer.linkPath());
        port.setBaudRate(QSerialPort::Baud9600);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));

        // Lock-step, as the terminal uploads: each byte waits for its echo.
        const QDeadlineTimer deadline(5000);
        QByteArray echoes;
        for (char c : QByteArray("print 7")) {
            QCOMPARE(port.write(&c, 1), qint64(1));
            QVERIFY(port.waitForBytesWritten(1000) || port.bytesToWrite() == 0);
            echoes += readUntil(port, QByteArray(1, c), deadline);
        }
        QCOMPARE(echoes, QByteArray("print 7"));
        port.write("\r");
        QCOMPARE(readUntil(port, "\r\n>", deadline), QByteArray("\r\n7\r\n\r\n>"));
        port.close();

        peer.stop();
        QVERIFY(!peer.isRunning());
        QVERIFY(!QFileInfo(peer.linkPath()).isSymLink());

        const QList<SimPeer::Event> events = peer.transcript();
        QVERIFY(!events.isEmpty());
        QCOMPARE(events.first().in, true);
        QCOMPARE(events.first().bytes, QByteArray("p"));
        QCOMPARE(events.last().in, false);
        QCOMPARE(events.last().bytes, QByteArray("\r\n>"));
    }

    void serialPortOutlivesAnUnplug()
    {
        // As the terminal meets it: the port reports the loss, is closed,
        // and opens the same link again once the adapter is back.
        const QByteArray stored = "10 print 1\r";
        SimPeer peer;
        QVERIFY2(peer.start({"--fault", QStringLiteral("unplug=%1,200").arg(stored.size() + 1)}),
                 qPrintable(peer.errorString()));
        QSerialPort port;
        port.setPortName(peer.linkPath());
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        port.write(stored);
        QCOMPARE(readUntil(port, "\r\n>", QDeadlineTimer(5000)), QByteArray("10 print 1\r\n\r\n>"));

        port.write("l");
        QTRY_VERIFY_WITH_TIMEOUT(port.error() == QSerialPort::ResourceError
                                     || port.error() == QSerialPort::ReadError,
                                 5000);
        port.close();
        QVERIFY(!QFileInfo(peer.linkPath()).isSymLink());

        QVERIFY2(peer.waitForReplug(), qPrintable(peer.errorString()));
        QCOMPARE(QFileInfo(peer.linkPath()).symLinkTarget(), peer.device());
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        port.write("\x03list\r");
        QCOMPARE(readUntil(port, "\r\n>list\r\n10 print 1\r\n\r\n>", QDeadlineTimer(5000)),
                 QByteArray("\r\n>list\r\n10 print 1\r\n\r\n>"));
    }

    void waitForReplugIsBounded()
    {
        // No unplug fault: nothing is published again, and the wait says so.
        SimPeer peer;
        QVERIFY(peer.start());
        QVERIFY(!peer.waitForReplug(100));
        QVERIFY(peer.errorString().contains("100 ms"));
        peer.stop();
        QVERIFY(!peer.waitForReplug(100));
        QVERIFY(peer.errorString().contains("ended"));
    }

    void passesOptionsAndRestarts()
    {
        SimPeer peer;
        QVERIFY(peer.start({"--fault", "no-prompt"}));
        const QString first = peer.linkPath();
        QVERIFY(peer.transcriptPath().isEmpty());
        QVERIFY(peer.transcript().isEmpty());
        // A second start stops the first simulator and gives a fresh link.
        QVERIFY(peer.start());
        QVERIFY(!QFileInfo(first).isSymLink());
        QVERIFY(QFileInfo(peer.linkPath()).isSymLink());
    }

    void reportsAFailedStart()
    {
        const QByteArray saved = qgetenv("KORVEX_SIM");
        qputenv("KORVEX_SIM", "/nonexistent/korvex-sim");
        SimPeer peer;
        const bool started = peer.start();
        qputenv("KORVEX_SIM", saved);
        QVERIFY(!started);
        QVERIFY(peer.errorString().contains("/nonexistent/korvex-sim"));

        // A simulator that refuses its arguments is a failed start too.
        QVERIFY(!peer.start({"--fault", "nonsense"}));
        QVERIFY(!peer.isRunning());
    }

    void parsesTranscripts()
    {
        const auto events = SimPeer::parseTranscript("12 in 0d\n40 out 0d0a3e\nnoise\n55 in");
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[0].us, 12);
        QVERIFY(events[0].in);
        QCOMPARE(events[0].bytes, QByteArray("\r"));
        QCOMPARE(events[1].us, 40);
        QVERIFY(!events[1].in);
        QCOMPARE(events[1].bytes, QByteArray("\r\n>"));
    }

    void parsesTranscriptMarks()
    {
        // The line's own events sit between the reads and writes, which skip them.
        const QByteArray text = "12 in 6c\n15 unplug /dev/pts/4\n30015 replug /dev/pts/7\n"
                                "30100 in 03\n30200 unplug\n";
        QCOMPARE(SimPeer::parseTranscript(text).size(), 2);
        const auto marks = SimPeer::parseMarks(text);
        QCOMPARE(marks.size(), 2);
        QCOMPARE(marks[0].us, 15);
        QCOMPARE(marks[0].what, QByteArray("unplug"));
        QCOMPARE(marks[0].device, QString("/dev/pts/4"));
        QCOMPARE(marks[1].us, 30015);
        QCOMPARE(marks[1].what, QByteArray("replug"));
        QCOMPARE(marks[1].device, QString("/dev/pts/7"));
    }
};

QTEST_GUILESS_MAIN(TestSimPeer)
#include "tst_sim_peer.moc"
