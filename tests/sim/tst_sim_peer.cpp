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
};

QTEST_GUILESS_MAIN(TestSimPeer)
#include "tst_sim_peer.moc"
