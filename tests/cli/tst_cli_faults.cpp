// ostrelk-cli when things go wrong: a silent controller, a port lost in the
// middle of an upload, several controllers of which one fails, a signal in
// the middle of an upload to several, a port another program holds.
#include "clirun.h"
#include "ser2netpeer.h"
#include "serial/comm.h"
#include "serial/portlock.h"
#include "serial/routedserialdevice.h"
#include "system/startenv.h"
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

class TestCliFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void silentControllerWithinTimeout();
    void lostPortResumedFrom();
    void severalPortsOneFailing();
    void signalStopsEveryUpload_data();
    void signalStopsEveryUpload();
    void portHeldByTheWindow();
    void windowRefusesPortTheToolHolds();
    void networkPortHeldEitherWay();
    void deviceLockOnTheDescriptor();

private:
    QTemporaryDir m_dir;
};

namespace {
// The window's link, as its start makes it.
std::unique_ptr<SerialLink> windowLink(const QString &path)
{
    auto link = std::make_unique<SerialLink>(std::make_unique<RoutedSerialDevice>());
    link->setPortMap({{2, path}});
    link->setPortNumber(2);
    return link;
}

// Whether the controller takes a command whole now: a half typed line
// would join it and make it something else.
bool answersWhole(const SimPeer &sim)
{
    const CliRun r = runCli({"--port", sim.linkPath(), "exec", "print 40+2"}, 30000);
    return r.exitCode == 0 && r.out == "42\n";
}
} // namespace

void TestCliFaults::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Where the window and the tool put the locks of network ports.
    prepareRuntimeDir();
}

void TestCliFaults::silentControllerWithinTimeout()
{
    SimPeer sim;
    QVERIFY2(sim.start({"--fault", "silent"}), qPrintable(sim.errorString()));
    const QString path = writeFile(m_dir.filePath("p.bas"), programText(5));
    for (const QStringList &command : {QStringList{"upload", path}, QStringList{"exec", "print 1"},
                                       QStringList{"stop"}, QStringList{"list"}}) {
        const CliRun r = runCli(QStringList{"--timeout", "0.6", "--port", sim.linkPath()} + command, 30000);
        QVERIFY2(r.exitCode == 4, r.out + r.err);
        QVERIFY2(r.err.contains("the controller stayed silent"), r.err.constData());
        // One reply period and the start of a process, not a hang: the
        // bound is loose for a loaded machine.
        QVERIFY2(r.ms < 10000, QByteArray::number(r.ms).constData());
        if (command.first() == "upload")
            QVERIFY2(r.err.contains("before the first line") && r.err.contains("--from 1"), r.err.constData());
    }
}

void TestCliFaults::lostPortResumedFrom()
{
    // The adapter is pulled at the 300th byte and back after 300 ms, the
    // controller keeping what it stored.
    SimPeer sim;
    QVERIFY2(sim.start({"--fault", "unplug=300,300"}, SimPeer::WithTranscript), qPrintable(sim.errorString()));
    const QString path = writeFile(m_dir.filePath("lost.bas"), programText(60));
    CliRun r = runCli({"--port", sim.linkPath(), "upload", path}, 30000);
    QVERIFY2(r.exitCode == 4, r.out + r.err);
    QVERIFY2(r.err.contains("the port was lost after line"), r.err.constData());
    const qsizetype at = r.err.indexOf("--from ");
    QVERIFY2(at > 0, r.err.constData());
    const int from = r.err.mid(at + 7).trimmed().toInt();
    QVERIFY2(from > 1 && from < 60, r.err.constData());
    QVERIFY(sim.waitForReplug());
    r = runCli({"--port", sim.linkPath(), "upload", path, "--from", QString::number(from)}, 30000);
    QVERIFY2(r.exitCode == 0, r.out + r.err);
    QVERIFY2(r.out.contains(QByteArray::number(60 - from + 1) + " of " + QByteArray::number(60 - from + 1)),
             r.out.constData());
    // The program is whole: nothing missing, nothing doubled, nothing joined.
    r = runCli({"--port", sim.linkPath(), "verify", path}, 30000);
    QVERIFY2(r.exitCode == 0, r.out + r.err);
}

void TestCliFaults::severalPortsOneFailing()
{
    SimPeer good1;
    SimPeer good2;
    SimPeer silent;
    QVERIFY2(good1.start(), qPrintable(good1.errorString()));
    QVERIFY2(good2.start(), qPrintable(good2.errorString()));
    QVERIFY2(silent.start({"--fault", "silent"}), qPrintable(silent.errorString()));
    const QString missing = m_dir.filePath("no-such-port");
    const QString path = writeFile(m_dir.filePath("fleet.bas"), programText(80));
    const QStringList ports{"--port", good1.linkPath(), "--port", missing, "--port", silent.linkPath(),
                            "--port",  good2.linkPath()};
    CliRun r = runCli(QStringList{"--timeout", "0.6"} + ports + QStringList{"upload", path}, 60000);
    // The worst: silent (4) over unusable (3) over done.
    QVERIFY2(r.exitCode == 4, r.out + r.err);
    QVERIFY2(r.out.contains(good1.linkPath().toLocal8Bit() + ": uploaded, 80 of 80"), r.out.constData());
    QVERIFY2(r.out.contains(good2.linkPath().toLocal8Bit() + ": uploaded, 80 of 80"), r.out.constData());
    QVERIFY2(r.err.contains(missing.toLocal8Bit() + ": the port cannot be opened: "), r.err.constData());
    QVERIFY2(r.err.contains(silent.linkPath().toLocal8Bit() + ": the controller stayed silent"), r.err.constData());
    // One result line per port.
    QCOMPARE(r.out.count('\n') + r.err.count('\n'), 4);

    r = runCli({"--port", good1.linkPath(), "--port", good2.linkPath(), "verify", path}, 60000);
    QVERIFY2(r.exitCode == 0, r.out + r.err);
    r = runCli({"--port", good1.linkPath(), "--port", missing, "verify", path}, 60000);
    QCOMPARE(r.exitCode, 3);
}

void TestCliFaults::signalStopsEveryUpload_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("SIGINT") << int(SIGINT) << 130;
    QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
}

void TestCliFaults::signalStopsEveryUpload()
{
    QFETCH(int, signal);
    QFETCH(int, exitCode);
    // Slow controllers: the upload is still under way when the signal comes.
    std::vector<std::unique_ptr<SimPeer>> sims;
    QStringList arguments{"--json"};
    for (int i = 0; i < 3; ++i) {
        sims.push_back(std::make_unique<SimPeer>());
        QVERIFY2(sims.back()->start({"--echo-delay-us", "1500"}, SimPeer::WithTranscript),
                 qPrintable(sims.back()->errorString()));
        arguments << "--port" << sims.back()->linkPath();
    }
    const QString path = writeFile(m_dir.filePath("long.bas"), programText(200));
    QProcess cli;
    startCli(cli, arguments + QStringList{"upload", path});
    // Until every controller has taken a few lines.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(sims.begin(), sims.end(),
                                         [](const auto &s) { return receivedBytes(*s).count('\r') >= 3; }),
                             20000);
    ::kill(pid_t(cli.processId()), signal);
    const CliRun r = finishCli(cli, 30000);
    QCOMPARE(r.exitCode, exitCode);
    const QList<QJsonObject> objects = r.jsonObjects();
    QCOMPARE(objects.size(), 3);
    for (std::size_t i = 0; i < sims.size(); ++i) {
        const QJsonObject &o = objects[qsizetype(i)];
        QCOMPARE(o["outcome"].toString(), QStringLiteral("interrupted"));
        const int sent = o["linesSent"].toInt();
        QVERIFY2(sent >= 2 && sent < 200, qPrintable(o["message"].toString()));
        // What was left, and where to go on.
        QCOMPARE(o["resumeFrom"].toInt(), sent + 1);
        QVERIFY(o["message"].toString().contains(QStringLiteral("%1 left").arg(200 - sent)));
        // The last thing the controller got ended a line: nothing half typed.
        const QByteArray received = receivedBytes(*sims[i]);
        QVERIFY2(received.endsWith('\r'), received.right(20).constData());
        QCOMPARE(received.count('\r'), sent);
        QVERIFY(answersWhole(*sims[i]));
    }
}

void TestCliFaults::portHeldByTheWindow()
{
    SimPeer sim;
    QVERIFY2(sim.start({}, SimPeer::WithTranscript), qPrintable(sim.errorString()));
    auto window = windowLink(sim.linkPath());
    QVERIFY(window->open().opened());
    const CliRun r = runCli({"--port", sim.linkPath(), "exec", "print 1"}, 30000);
    QCOMPARE(r.exitCode, 3);
    QVERIFY2(r.err.contains(sim.linkPath().toLocal8Bit() + ": the port cannot be opened: "), r.err.constData());
    QCOMPARE(receivedBytes(sim), QByteArray());
    window->close();
    QVERIFY(answersWhole(sim));
}

void TestCliFaults::windowRefusesPortTheToolHolds()
{
    SimPeer sim;
    QVERIFY2(sim.start({"--echo-delay-us", "1500"}, SimPeer::WithTranscript), qPrintable(sim.errorString()));
    const QString path = writeFile(m_dir.filePath("held.bas"), programText(100));
    QProcess cli;
    startCli(cli, {"--port", sim.linkPath(), "upload", path});
    // The tool holds the port once its lines go out.
    QTRY_VERIFY_WITH_TIMEOUT(receivedBytes(sim).contains('\r'), 20000);
    auto window = windowLink(sim.linkPath());
    QSignalSpy failed(window.get(), &SerialLink::openFailed);
    const OpenResult opened = window->open();
    QVERIFY(opened.failed());
    QCOMPARE(failed.size(), 1);
    QCOMPARE(opened.error.kind, PortError::OpenFailed);
    QVERIFY(portErrorText(opened.error)
                .startsWith(QStringLiteral("Device \"COM2\" (%1) Open Error !!!").arg(sim.linkPath())));
    const CliRun r = finishCli(cli, 60000);
    QVERIFY2(r.exitCode == 0, r.out + r.err);
    QVERIFY(window->open().opened());
}

void TestCliFaults::networkPortHeldEitherWay()
{
    if (!Ser2NetPeer::available())
        QSKIP("ser2net is not installed");
    SimPeer sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    Ser2NetPeer server;
    QVERIFY2(server.start(sim.linkPath(), Ser2NetPeer::Raw), qPrintable(server.errorString()));
    auto window = windowLink(server.location());
    window->open();
    QTRY_VERIFY_WITH_TIMEOUT(window->isOpen(), 10000);
    // The same server by the other protocol is the same line.
    const QString other = QStringLiteral("rfc2217://127.0.0.1:%1").arg(server.port());
    for (const QString &port : {server.location(), other}) {
        const CliRun r = runCli({"--port", port, "stop"}, 30000);
        QCOMPARE(r.exitCode, 3);
        QVERIFY2(r.err.contains(kPortHeldText.toUtf8()), r.err.constData());
    }
    window->close();
    const CliRun r = runCli({"--port", server.location(), "exec", "print 40+2"}, 30000);
    QVERIFY2(r.exitCode == 0 && r.out == "42\n", r.out + r.err);
}

void TestCliFaults::deviceLockOnTheDescriptor()
{
    // Below whatever lock the port's own library may take: two descriptors
    // of one device, the second refused while the first holds it.
    SimPeer sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    const QByteArray path = QFile::encodeName(sim.linkPath());
    const int first = ::open(path.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    const int second = ::open(path.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    QVERIFY(first >= 0 && second >= 0);
    QString reason;
    QVERIFY(lockOpenDevice(first, &reason));
    QVERIFY(!lockOpenDevice(second, &reason));
    QCOMPARE(reason, kPortHeldText);
    ::close(first);
    QVERIFY(lockOpenDevice(second, &reason));
    ::close(second);
}

QTEST_GUILESS_MAIN(TestCliFaults)
#include "tst_cli_faults.moc"
