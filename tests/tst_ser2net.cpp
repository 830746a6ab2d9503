// The terminal on a network port: ser2net on loopback, raw TCP and Telnet
// with RFC 2217, in front of the simulator's pseudo-terminal. A command, an
// upload read back from the simulator's transcript byte for byte, the line
// settings reaching the pseudo-terminal, and the server killed in the middle
// of an upload and started again.
#include "rig.h"
#include "ser2netpeer.h"
#include "simpeer.h"
#include "loader/uploader.h"
#include "ui/portcommands.h"
#include "port/portreconnect.h"
#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

Q_DECLARE_METATYPE(Ser2NetPeer::Mode)

namespace {
// Line 60 holds 0xFF, Telnet's escape byte, and 0xFE in code page 866.
const QList<QByteArray> kProgram{"10 rem the loop", "20 for i = 1 to 3", "30 print i", "40 next i",
                                 "50 print \"done\"", "60 rem \xff\xfe", "70 end"};

QByteArray programText()
{
    QByteArray text;
    for (const QByteArray &line : kProgram)
        text += line + "\r\n";
    return text;
}

QByteArray typedProgram()
{
    QByteArray typed = "\x03";
    for (const QByteArray &line : kProgram)
        typed += line + '\r';
    return typed;
}

QByteArray readByController(const SimPeer &sim)
{
    QByteArray in;
    for (const SimPeer::Event &e : sim.transcript())
        if (e.in)
            in += e.bytes;
    return in;
}

bool endsWithPrompt(Rig &rig)
{
    return !rig.screen().isEmpty() && rig.screen().last() == ">";
}

QString stty(const QString &device)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("stty"), {QStringLiteral("-F"), device, QStringLiteral("-a")});
    p.waitForFinished(5000);
    return QString::fromLocal8Bit(p.readAll());
}

// The simulator, ser2net in front of it, the window on ser2net.
struct Bench
{
    SimPeer sim;
    Ser2NetPeer server;
    std::unique_ptr<Rig> rig;
    QString error;

    bool start(Ser2NetPeer::Mode mode, const QStringList &simArgs = {})
    {
        if (!sim.start(simArgs, SimPeer::WithTranscript))
            return fail(sim.errorString());
        if (!server.start(sim.linkPath(), mode))
            return fail(server.errorString());
        rig = std::make_unique<Rig>(Rig::Options{.realPortPath = server.location()});
        rig->w().receivePath().setCapacity(100);
        if (!rig->ctx().port.isOpen())
            return fail(QStringLiteral("the port did not open: ") + rig->dialogs.errors.join('|'));
        return true;
    }
    bool fail(const QString &text)
    {
        error = text;
        return false;
    }
    ~Bench()
    {
        rig.reset();
        server.stop();
        sim.stop();
    }
};
} // namespace

class TestSer2Net : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void commandAndUpload_data();
    void commandAndUpload();
    void lineSettingsReachTheLine();
    void rawServerKeepsItsLine();
    void serverRestartsInTheMiddle_data();
    void serverRestartsInTheMiddle();
    void hostThatRefuses();
    void hostThatDoesNotAnswer();
};

void TestSer2Net::init()
{
    if (!Ser2NetPeer::available())
        QSKIP("ser2net is not installed");
}

void TestSer2Net::commandAndUpload_data()
{
    QTest::addColumn<Ser2NetPeer::Mode>("mode");
    QTest::newRow("raw TCP") << Ser2NetPeer::Raw;
    QTest::newRow("RFC 2217") << Ser2NetPeer::Rfc2217;
}

void TestSer2Net::commandAndUpload()
{
    QFETCH(Ser2NetPeer::Mode, mode);
    Bench b;
    QVERIFY2(b.start(mode), qPrintable(b.error));
    Rig &rig = *b.rig;

    rig.enter(QStringLiteral("print 1+2"));
    QTRY_VERIFY_WITH_TIMEOUT(endsWithPrompt(rig), 5000);
    QCOMPARE(rig.screen().mid(rig.screen().size() - 4), (QStringList{"PRINT 1+2", "3", "", ">"}));

    const QString path = rig.path(QStringLiteral("count.bas"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(programText());
    }
    rig.dialogs.openAnswers << path;
    rig.trigger(QStringLiteral("pmLoadFile"));
    QCOMPARE(rig.status(), QStringLiteral("Загрузка успешно окончена"));
    QVERIFY(rig.dialogs.messages.isEmpty());

    // Byte for byte what the controller read: the command, then the upload
    // (0xFF passes the Telnet layer unharmed both ways).
    b.sim.stop();
    QCOMPARE(readByController(b.sim), "PRINT 1+2\r" + typedProgram());
    QVERIFY(rig.dialogs.errors.isEmpty());
}

void TestSer2Net::lineSettingsReachTheLine()
{
    Bench b;
    QVERIFY2(b.start(Ser2NetPeer::Rfc2217), qPrintable(b.error));
    Rig &rig = *b.rig;
    // At the opening the terminal's hardware flow control replaced the
    // "19200n81" of ser2net's configuration.
    const QString opened = stty(b.sim.linkPath());
    QVERIFY2(opened.contains(QLatin1String("speed 19200 baud")) && opened.contains(QLatin1String(" crtscts")),
             qPrintable(opened));

    LineSettings line;
    line.baudRate = 9600;
    line.byteSize = 7;
    line.parity = Parity::Even;
    line.stopBits = StopBits::Two;
    line.flow = StreamProtocol::None;
    rig.dialogs.lineAnswers << line;
    rig.trigger(QStringLiteral("pmCommParam"));
    // ser2net answers with what it asked of its port.
    QCOMPARE(rig.ctx().port.lineSettings(), line);
    QCOMPARE(rig.status(), QStringLiteral("COM2: 9600 7E2"));

    // A pseudo-terminal holds the rate, the stop bits and the flow control;
    // it runs 8 data bits without parity whatever it is told.
    const QString settings = stty(b.sim.linkPath());
    for (const char *flag : {"speed 9600 baud", " cstopb", " -crtscts"})
        QVERIFY2(settings.contains(QLatin1String(flag)), qPrintable(QString::fromLatin1(flag) + ": " + settings));

    // The break goes to the server as a command, not as bytes.
    rig.trigger(QStringLiteral("pmBreak"));
    QCOMPARE(rig.status(), QStringLiteral("Сигнал BREAK 250 мс: COM2"));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.ctx().port.breakHeld(), 2000);
}

void TestSer2Net::rawServerKeepsItsLine()
{
    // A raw server's line is set up on the server: nothing of ours reaches
    // it, and there is no break to give.
    Bench b;
    QVERIFY2(b.start(Ser2NetPeer::Raw), qPrintable(b.error));
    Rig &rig = *b.rig;
    LineSettings line;
    line.baudRate = 9600;
    rig.dialogs.lineAnswers << line;
    rig.trigger(QStringLiteral("pmCommParam"));
    QString settings;
    QTRY_VERIFY2_WITH_TIMEOUT((settings = stty(b.sim.linkPath())).contains(QLatin1String("speed 19200 baud")),
                              qPrintable(settings), 3000);
    rig.trigger(QStringLiteral("pmBreak"));
    QCOMPARE(rig.status(), QStringLiteral("Порт COM2 не может подать сигнал BREAK"));
}

void TestSer2Net::serverRestartsInTheMiddle_data()
{
    commandAndUpload_data();
}

void TestSer2Net::serverRestartsInTheMiddle()
{
    QFETCH(Ser2NetPeer::Mode, mode);
    Bench b;
    // A slow echo, so the upload is still under way when the server goes.
    QVERIFY2(b.start(mode, {"--echo-delay-us", "2000"}), qPrintable(b.error));
    Rig &rig = *b.rig;
    const QString port = QStringLiteral("COM2 (%1)").arg(b.server.location());
    const QString path = rig.path(QStringLiteral("count.bas"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(programText());
    }
    // The server is killed once the controller has read the second line's
    // first bytes.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (readByController(b.sim).size() >= 22) {
            watch.stop();
            b.server.kill();
        }
    });
    watch.start(5);
    rig.dialogs.openAnswers << path;
    rig.trigger(QStringLiteral("pmLoadFile"));
    QVERIFY2(rig.status().startsWith(QStringLiteral("Com порт %1 потерян. Осталось строк:").arg(port)),
             qPrintable(rig.status()));
    QAction *resume = rig.w().menuItem(QStringLiteral("pmResume"));
    QVERIFY(resume->isEnabled());
    QVERIFY(!rig.ctx().port.isOpen());

    QVERIFY2(b.server.restart(), qPrintable(b.server.errorString()));
    QTRY_VERIFY2_WITH_TIMEOUT(rig.status().startsWith(kPortBack.arg(port)), qPrintable(rig.status()), 5000);
    QCOMPARE(rig.dialogs.errors.size(), 1);

    resume->trigger();
    QVERIFY(rig.waitIdle());
    QCOMPARE(rig.status(), QStringLiteral("Загрузка успешно окончена"));
    rig.enter(QStringLiteral("list"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.screen().contains("70 end") && endsWithPrompt(rig), 5000);
    const qsizetype from = rig.screen().lastIndexOf("LIST") + 1;
    QStringList expected;
    for (const QByteArray &line : kProgram.mid(0, 5))
        expected << QString::fromLatin1(line);
    QCOMPARE(rig.screen().mid(from, 5), expected);
    QCOMPARE(rig.screen().value(from + 6), QStringLiteral("70 end"));
}

void TestSer2Net::hostThatRefuses()
{
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    const QString location = QStringLiteral("tcp://127.0.0.1:%1").arg(closedPort);
    Rig rig(Rig::Options{.realPortPath = location});
    QVERIFY(!rig.ctx().port.isOpen());
    QCOMPARE(rig.dialogs.errors.size(), 1);
    QVERIFY2(rig.dialogs.errors.first().contains(QStringLiteral("127.0.0.1:%1").arg(closedPort)),
             qPrintable(rig.dialogs.errors.first()));
    QVERIFY2(rig.status().contains(QStringLiteral("127.0.0.1:%1").arg(closedPort))
                 && rig.status().contains(QStringLiteral("refused")),
             qPrintable(rig.status()));
}

namespace {
// A listener on loopback whose queue of unaccepted connections is full: the
// system then drops every further connection request unanswered, as a host
// behind a firewall or switched off does. -1 where it cannot be made.
struct SilentListener
{
    int fd = -1;
    QList<int> queued;
    quint16 port = 0;

    SilentListener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, 0) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        port = ntohs(a.sin_port);
        // A backlog of 0 still queues one or two; fill it with clients that
        // are never accepted.
        for (int i = 0; i < 4; ++i) {
            const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a);
            queued << c;
        }
    }
    ~SilentListener()
    {
        for (int c : queued)
            ::close(c);
        if (fd >= 0)
            ::close(fd);
    }
};
} // namespace

void TestSer2Net::hostThatDoesNotAnswer()
{
    SilentListener host;
    QVERIFY(host.port != 0);
    const QString address = QStringLiteral("127.0.0.1:%1").arg(host.port);
    // The window is made and the port opened inside the rig's constructor:
    // a timer that keeps ticking meanwhile shows the event loop kept running.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(100);
    QElapsedTimer clock;
    clock.start();
    Rig rig(Rig::Options{.realPortPath = QStringLiteral("tcp://") + address});
    const qint64 took = clock.elapsed();
    QVERIFY(!rig.ctx().port.isOpen());
    QVERIFY2(rig.status().contains(address) && rig.status().contains(QStringLiteral("no answer")),
             qPrintable(rig.status()));
    QCOMPARE(rig.dialogs.errors.size(), 1);
    // Bounded, not timed: the limit is a few seconds, far from any test's own.
    QVERIFY2(took < 20000, qPrintable(QString::number(took)));
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
}

QTEST_MAIN(TestSer2Net)
#include "tst_ser2net.moc"
