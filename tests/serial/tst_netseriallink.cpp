// The link on a network serial server: the opening settles later and the
// window's thread goes on meanwhile, nothing goes out before it does, a
// refusal comes as a structured error, and the line in force follows the
// server's answers whenever they come.
#include "serial/comm.h"
#include "serial/netserialdevice.h"
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {
QByteArray sb(quint8 command, const QByteArray &value)
{
    return QByteArray("\xff\xfa\x2c", 3) + char(command) + value + QByteArray("\xff\xf0", 2);
}

// A server that accepts one client and keeps what it sent.
struct Server
{
    QTcpServer listener;
    QTcpSocket *client = nullptr;
    QByteArray got;

    Server()
    {
        listener.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&listener, &QTcpServer::newConnection, [this] {
            client = listener.nextPendingConnection();
            QObject::connect(client, &QTcpSocket::readyRead, [this] { got += client->readAll(); });
        });
    }
    QString location(const char *scheme) const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(listener.serverPort());
    }
};

std::unique_ptr<SerialLink> linkTo(const QString &location)
{
    auto link = std::make_unique<SerialLink>(std::make_unique<NetSerialDevice>());
    link->setPortMap(PortMap{{2, location}});
    return link;
}
} // namespace

class TestNetSerialLink : public QObject
{
    Q_OBJECT
private slots:
    void openingSettlesLater_data();
    void openingSettlesLater();
    void refusedHostIsAStructuredError();
    void closeAbandonsThePendingOpening();
    void serverAnswersChangeTheLineLater();
};

void TestNetSerialLink::openingSettlesLater_data()
{
    QTest::addColumn<QByteArray>("scheme");
    QTest::newRow("raw TCP") << QByteArray("tcp");
    QTest::newRow("RFC 2217") << QByteArray("rfc2217");
}

void TestNetSerialLink::openingSettlesLater()
{
    QFETCH(QByteArray, scheme);
    Server server;
    auto link = linkTo(server.location(scheme.constData()));
    QSignalSpy opened(link.get(), &SerialLink::openChanged);
    QSignalSpy failed(link.get(), &SerialLink::openFailed);

    const OpenResult result = link->open();
    QVERIFY(result.pending());
    QVERIFY(!link->isOpen());
    QVERIFY(link->isOpening());
    QVERIFY(link->open().pending()); // one opening at a time
    link->write("early");            // not open: goes nowhere
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 5000);
    QCOMPARE(opened.first().first().toBool(), true);
    QVERIFY(link->isOpen());
    QVERIFY(!link->isOpening());
    QVERIFY(failed.isEmpty());

    link->write("late");
    QTRY_VERIFY_WITH_TIMEOUT(server.got.endsWith("late"), 5000);
    QVERIFY(!server.got.contains("early"));
}

void TestNetSerialLink::refusedHostIsAStructuredError()
{
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    const QString location = QStringLiteral("tcp://127.0.0.1:%1").arg(closedPort);
    auto link = linkTo(location);
    QSignalSpy failed(link.get(), &SerialLink::openFailed);
    const OpenResult result = link->open();
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 5000);
    const auto e = failed.first().first().value<PortError>();
    if (result.failed())
        QCOMPARE(result.error, e);
    QCOMPARE(e.kind, PortError::OpenFailed);
    QCOMPARE(e.port, QStringLiteral("\"COM2\" (%1)").arg(location));
    QVERIFY2(e.reason.startsWith(QStringLiteral("127.0.0.1:%1: ").arg(closedPort)), qPrintable(e.reason));
    QCOMPARE(portErrorText(e), QStringLiteral("Device \"COM2\" (%1) Open Error !!!\r%2").arg(location, e.reason));
    QVERIFY(!link->isOpen());
    QVERIFY(!link->isOpening());
}

void TestNetSerialLink::closeAbandonsThePendingOpening()
{
    Server server;
    auto link = linkTo(server.location("tcp"));
    QSignalSpy changed(link.get(), &SerialLink::openChanged);
    QSignalSpy failed(link.get(), &SerialLink::openFailed);
    QVERIFY(link->open().pending());
    link->close();
    QVERIFY(!link->isOpening());
    // Long enough for a loopback connection to have been made.
    QTest::qWait(200);
    QVERIFY(changed.isEmpty());
    QVERIFY(failed.isEmpty());
    QVERIFY(!link->isOpen());
}

void TestNetSerialLink::serverAnswersChangeTheLineLater()
{
    Server server;
    auto link = linkTo(server.location("rfc2217"));
    QSignalSpy refused(link.get(), &SerialLink::lineRefused);
    const LineSettings asked = link->lineSettings();
    QVERIFY(link->open().pending());
    QTRY_VERIFY_WITH_TIMEOUT(link->isOpen(), 5000);
    // Until the server answers, what was asked is in force.
    QCOMPARE(link->lineSettings(), asked);
    QTRY_VERIFY_WITH_TIMEOUT(server.got.contains(sb(1, QByteArray("\x00\x00\x4b\x00", 4))), 5000);

    // The server's port runs 9600 and takes the rest.
    server.client->write(sb(101, QByteArray("\x00\x00\x25\x80", 4)) + sb(102, "\x08") + sb(103, "\x01"));
    server.client->flush();
    QTest::qWait(50);
    QVERIFY(refused.isEmpty()); // judged once every answer is in
    server.client->write(sb(104, "\x01") + sb(105, "\x03"));
    QTRY_COMPARE_WITH_TIMEOUT(refused.size(), 1, 5000);
    QCOMPARE(link->lineSettings().baudRate, 9600);
    QVERIFY2(refused.first().first().toString().startsWith(QStringLiteral("Порт \"COM2\"")),
             qPrintable(refused.first().first().toString()));

    // A change is not held up by the server: asked stands until it answers.
    LineSettings slower = asked;
    slower.baudRate = 4800;
    link->setLineSettings(slower);
    QCOMPARE(link->lineSettings(), slower);
    server.client->write(sb(101, QByteArray("\x00\x00\x12\xc0", 4)) + sb(102, "\x08") + sb(103, "\x01")
                         + sb(104, "\x01") + sb(105, "\x03"));
    QTest::qWait(100);
    QCOMPARE(refused.size(), 1); // took it all
    QCOMPARE(link->lineSettings(), slower);
}

QTEST_GUILESS_MAIN(TestNetSerialLink)
#include "tst_netseriallink.moc"
