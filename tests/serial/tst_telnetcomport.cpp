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
    void endlessSubnegotiationIsDroppedAndDataGoesOn_data();
    void endlessSubnegotiationIsDroppedAndDataGoesOn();
    void repeatedRequestsAreRefusedOnce();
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

void TestTelnetComPort::endlessSubnegotiationIsDroppedAndDataGoesOn_data()
{
    QTest::addColumn<qsizetype>("bodyBytes");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<bool>("answerTaken");
    const qsizetype cap = TelnetComPort::MaxSubnegotiation;
    // The body counts COM-PORT and the command byte too.
    QTest::newRow("at the cap, in one piece") << cap - 2 << 0 << true;
    QTest::newRow("one past the cap") << cap - 1 << 0 << false;
    QTest::newRow("8 MB in one piece") << qsizetype(8) << 0 << false;
    QTest::newRow("8 MB in 64 KiB reads") << qsizetype(8) << 65536 << false;
    QTest::newRow("past the cap, byte by byte") << cap + 10 << 1 << false;
}

void TestTelnetComPort::endlessSubnegotiationIsDroppedAndDataGoesOn()
{
    QFETCH(qsizetype, bodyBytes);
    QFETCH(int, chunk);
    QFETCH(bool, answerTaken);
    if (bodyBytes == 8)
        bodyBytes = 8 << 20;
    // A baud-rate answer whose value runs on: 0x01 filler, no IAC in it.
    QByteArray value(bodyBytes, '\x01');
    TelnetComPort t;
    LineSettings asked;
    t.asked(asked);
    const QByteArray wire = QByteArray("a") + sb(101, value) + QByteArray("b");
    QByteArray data;
    qsizetype most = 0;
    bool changed = false;
    const qsizetype step = chunk > 0 ? chunk : wire.size();
    for (qsizetype i = 0; i < wire.size(); i += step) {
        changed = t.feed(wire.mid(i, step), data).lineChanged || changed;
        most = qMax(most, t.subnegotiationKept());
    }
    // What is kept stays under the cap however long the body runs, and the
    // data on both sides of it comes through.
    QVERIFY2(most <= TelnetComPort::MaxSubnegotiation, QByteArray::number(most));
    QCOMPARE(t.subnegotiationKept(), 0);
    QCOMPARE(data, QByteArray("ab"));
    QCOMPARE(changed, answerTaken);
    // Nothing of it is left over for the next subnegotiation.
    QVERIFY(t.feed(sb(103, "\x03"), data).lineChanged);
    QCOMPARE(t.inForce().parity, Parity::Even);
}

void TestTelnetComPort::repeatedRequestsAreRefusedOnce()
{
    TelnetComPort t;
    QByteArray data;
    // A server that asks for TERMINAL-TYPE and offers STATUS over and over.
    QByteArray flood;
    for (int i = 0; i < 10000; ++i)
        flood += QByteArray("\xff\xfd\x18\xff\xfb\x05", 6);
    t.feed(flood, data);
    QCOMPARE(t.takeReplies(), QByteArray("\xff\xfc\x18\xff\xfe\x05"));
    t.feed(flood, data);
    QCOMPARE(t.takeReplies(), QByteArray());
    // Every option a byte can name: at most one answer each way.
    QByteArray all;
    for (int o = 0; o < 256; ++o)
        all += QByteArray("\xff\xfd", 2) + char(o) + QByteArray("\xff\xfb", 2) + char(o);
    t.feed(all + all, data);
    QVERIFY(t.takeReplies().size() <= 2 * 256 * 3);
    QVERIFY(data.isEmpty());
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
