// The Telnet layer of a network serial port: escaping both ways, the option
// talk, the COM-PORT-OPTION commands and the server's answers and notices,
// and which port names are network addresses.
#include "serial/telnetcomport.h"
#include <QTest>

namespace {
QByteArray sb(quint8 command, const QByteArray &value)
{
    return QByteArray("\xff\xfa\x2c", 3) + char(command) + value + QByteArray("\xff\xf0", 2);
}
} // namespace

class TestTelnetComPort : public QObject
{
    Q_OBJECT
private slots:
    void dataPassesWhateverTheChunks_data();
    void dataPassesWhateverTheChunks();
    void escapeDoublesIac();
    void optionsWeDoNotSpeakAreDeclined();
    void setLineCarriesEveryValue();
    void answersSayWhatIsInForce();
    void notices();
    void locations_data();
    void locations();
};

void TestTelnetComPort::dataPassesWhateverTheChunks_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("plain") << QByteArray("print 1\r\n>") << QByteArray("print 1\r\n>");
    QTest::newRow("doubled IAC") << QByteArray("a\xff\xff" "b") << QByteArray("a\xff" "b");
    QTest::newRow("commands between data")
        << QByteArray("a\xff\xfb\x03" "b\xff\xf1" "c") + sb(107, "\x30") + QByteArray("d")
        << QByteArray("abcd");
    QTest::newRow("IAC inside a subnegotiation")
        << sb(101, QByteArray("\x00\x00\xff\xff\x00", 5)) + QByteArray("x") << QByteArray("x");
    QTest::newRow("CR and NUL untouched") << QByteArray("\r\0\n", 3) << QByteArray("\r\0\n", 3);
}

void TestTelnetComPort::dataPassesWhateverTheChunks()
{
    QFETCH(QByteArray, wire);
    QFETCH(QByteArray, data);
    // In one piece and one byte at a time: a command may be cut anywhere.
    for (int chunk : {int(wire.size()), 1, 2}) {
        TelnetComPort t;
        QByteArray got;
        for (qsizetype i = 0; i < wire.size(); i += chunk)
            t.feed(wire.mid(i, chunk), got);
        QCOMPARE(got, data);
    }
}

void TestTelnetComPort::escapeDoublesIac()
{
    QCOMPARE(TelnetComPort::escape("abc"), QByteArray("abc"));
    QCOMPARE(TelnetComPort::escape(QByteArray("\xff\x00\xff", 3)), QByteArray("\xff\xff\x00\xff\xff", 5));
}

void TestTelnetComPort::optionsWeDoNotSpeakAreDeclined()
{
    TelnetComPort t;
    QByteArray data;
    // DO TERMINAL-TYPE, WILL STATUS, WILL ECHO, DO BINARY, DO COM-PORT-OPTION.
    t.feed(QByteArray("\xff\xfd\x18\xff\xfb\x05\xff\xfb\x01\xff\xfd\x00\xff\xfd\x2c", 15), data);
    QCOMPARE(t.takeReplies(), QByteArray("\xff\xfc\x18\xff\xfe\x05\xff\xfe\x01"));
    QCOMPARE(t.takeReplies(), QByteArray());
    QVERIFY(data.isEmpty());
    const auto n = t.feed(QByteArray("\xff\xfe\x2c"), data);
    QVERIFY(n.serverRefusedComPort);
}

void TestTelnetComPort::setLineCarriesEveryValue()
{
    LineSettings s;
    s.baudRate = 65535 * 256 + 255; // 0x00FFFFFF: the rate's bytes are escaped
    s.byteSize = 7;
    s.parity = Parity::Space;
    s.stopBits = StopBits::OnePointFive;
    s.flow = StreamProtocol::None;
    s.dtr = false;
    s.rts = true;
    const QByteArray wire = TelnetComPort::setLine(s);
    QVERIFY(wire.contains(QByteArray("\xff\xfa\x2c\x01\x00\xff\xff\xff\xff\xff\xff\xff\xf0", 13)));
    QVERIFY(wire.contains(sb(2, "\x07")));
    QVERIFY(wire.contains(sb(3, "\x05")));
    QVERIFY(wire.contains(sb(4, "\x03")));
    QVERIFY(wire.contains(sb(5, "\x01")));  // no flow control
    QVERIFY(wire.contains(sb(5, "\x09")));  // DTR off
    QVERIFY(wire.contains(sb(5, "\x0b")));  // RTS on
    // Under hardware flow control RTS is the server's.
    s.flow = StreamProtocol::Hardware;
    QVERIFY(TelnetComPort::setLine(s).contains(sb(5, "\x03")));
    QVERIFY(!TelnetComPort::setLine(s).contains(sb(5, "\x0b")));
    QCOMPARE(TelnetComPort::setBreak(true), sb(5, "\x05"));
    QCOMPARE(TelnetComPort::setBreak(false), sb(5, "\x06"));
}

void TestTelnetComPort::answersSayWhatIsInForce()
{
    TelnetComPort t;
    LineSettings asked;
    asked.baudRate = 31250;
    asked.stopBits = StopBits::OnePointFive;
    t.asked(asked);
    QCOMPARE(t.inForce(), asked);
    QCOMPARE(t.unanswered(), 5);
    QByteArray data;
    // The server's port took 38400 and one stop bit instead.
    t.feed(sb(101, QByteArray("\x00\x00\x96\x00", 4)) + sb(102, "\x08") + sb(103, "\x01"), data);
    t.feed(sb(104, "\x01") + sb(105, "\x08"), data); // the DTR answer is no flow answer
    QCOMPARE(t.unanswered(), 1);
    t.feed(sb(105, "\x03"), data);
    QCOMPARE(t.unanswered(), 0);
    LineSettings inForce = asked;
    inForce.baudRate = 38400;
    inForce.stopBits = StopBits::One;
    QCOMPARE(t.inForce(), inForce);
    QVERIFY(data.isEmpty());
}

void TestTelnetComPort::notices()
{
    TelnetComPort t;
    QByteArray data;
    auto n = t.feed(sb(106, "\x10") + sb(107, "\xb0") + sb(108, QByteArray(1, '\0')), data);
    QCOMPARE(n.lineStates, QList<quint8>{0x10});
    QCOMPARE(n.modemStates, QList<quint8>{0xb0});
    QVERIFY(n.suspend);
    QVERIFY(!n.resume);
    n = t.feed(sb(109, QByteArray(1, '\0')), data);
    QVERIFY(n.resume);
}

void TestTelnetComPort::locations_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("device path") << "/dev/ttyUSB0" << int(NetworkLocation::None) << "" << 0;
    QTest::newRow("raw") << "tcp://cabinet-7:4001" << int(NetworkLocation::Raw) << "cabinet-7" << 4001;
    QTest::newRow("rfc2217") << "rfc2217://10.0.0.5:2217" << int(NetworkLocation::Rfc2217) << "10.0.0.5" << 2217;
    QTest::newRow("letter case") << "TCP://box:23" << int(NetworkLocation::Raw) << "box" << 23;
    QTest::newRow("IPv6") << "tcp://[::1]:4001" << int(NetworkLocation::Raw) << "::1" << 4001;
    QTest::newRow("no port") << "tcp://box" << int(NetworkLocation::Raw) << "" << 0;
    QTest::newRow("no host") << "rfc2217://:2217" << int(NetworkLocation::Rfc2217) << "" << 0;
}

void TestTelnetComPort::locations()
{
    QFETCH(QString, location);
    QFETCH(int, kind);
    QFETCH(QString, host);
    QFETCH(int, port);
    QString error;
    const NetworkLocation where = NetworkLocation::parse(location, &error);
    QCOMPARE(int(where.kind), kind);
    QCOMPARE(where.host, host);
    QCOMPARE(int(where.port), port);
    QCOMPARE(error.isEmpty(), port != 0 || kind == int(NetworkLocation::None));
}

QTEST_GUILESS_MAIN(TestTelnetComPort)
#include "tst_telnetcomport.moc"
