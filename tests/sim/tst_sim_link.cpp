// The life of korvex-sim's link and its command line: the ready line, stale
// links, files it must not touch, clean exits, and the transcript format.

#include "support/simpeer.h"
#include "ttyclient.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Each test makes its own temporary directory and simulator process, so no link or process is
// shared between tests. The directory is declared before the QProcess, and so the process is
// killed and reaped before its directory is removed, even when a failed check returns early.
class TestSimLink : public QObject {
    Q_OBJECT

private:
    // A fixed name inside the test's directory, so a test can put a file or link there before the
    // simulator starts.
    QString linkIn(const QTemporaryDir &dir) const { return dir.filePath(QStringLiteral("ttySIM")); }

private slots:
    void createsTheLinkAndSaysReady()
    {
        QTemporaryDir dir;
        QProcess sim;
        sim.start(SimPeer::program(), {"--link", linkIn(dir)});
        const QString device = waitForReady(sim);
        QVERIFY(device.startsWith("/dev/pts/"));
        QVERIFY(QFileInfo(linkIn(dir)).isSymLink());
        // The ready line and the link have to name the same device, since a caller may use either.
        QCOMPARE(QFileInfo(linkIn(dir)).symLinkTarget(), device);

        TtyClient client;
        QVERIFY(client.open(linkIn(dir)));
        // The expected bytes are the seven echoes, the CR LF that answers the typed CR, the output
        // line "1", and the prompt CR LF with ">".
        QCOMPARE(client.command("print 1"), QByteArray("print 1\r\n1\r\n\r\n>"));
        // The terminal closes the port and opens it again: the controller is still there.
        client.close();
        QVERIFY(client.open(linkIn(dir)));
        QCOMPARE(client.command("print 2"), QByteArray("print 2\r\n2\r\n\r\n>"));

        sim.terminate();
        QVERIFY(sim.waitForFinished(5000));
    }

    void replacesAStaleLink()
    {
        QTemporaryDir dir;
        // The target does not exist, so a check that follows the link would report nothing at this
        // path.
        QVERIFY(QFile::link(QStringLiteral("/nonexistent/ttyOLD"), linkIn(dir)));
        QProcess sim;
        sim.start(SimPeer::program(), {"--link", linkIn(dir)});
        const QString device = waitForReady(sim);
        QVERIFY(!device.isEmpty());
        QCOMPARE(QFileInfo(linkIn(dir)).symLinkTarget(), device);
        sim.terminate();
        QVERIFY(sim.waitForFinished(5000));
    }

    void refusesToReplaceAFile()
    {
        QTemporaryDir dir;
        QFile file(linkIn(dir));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me\n");
        file.close();

        QProcess sim;
        sim.start(SimPeer::program(), {"--link", linkIn(dir)});
        // No ready line is expected here, so the test waits for the process to end by itself.
        QVERIFY(sim.waitForFinished(5000));
        QVERIFY(sim.exitCode() != 0);
        QVERIFY(sim.readAllStandardOutput().isEmpty());
        QVERIFY(sim.readAllStandardError().contains("not a symbolic link"));
        QVERIFY(!QFileInfo(linkIn(dir)).isSymLink());
        // Reading the contents back catches a file that was truncated or recreated, which the link
        // check above would miss.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep me\n"));
    }

    void removesTheLinkOnASignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void removesTheLinkOnASignal()
    {
        QFETCH(int, signal);
        QTemporaryDir dir;
        QProcess sim;
        sim.start(SimPeer::program(), {"--link", linkIn(dir)});
        QVERIFY(!waitForReady(sim).isEmpty());
        // Also while a program runs, with a peer attached.
        TtyClient client;
        QVERIFY(client.open(linkIn(dir)));
        // A numbered line is stored, not run, so the prompt follows the echo with no output
        // between them.
        QCOMPARE(client.command("10 goto 10"), QByteArray("10 goto 10\r\n\r\n>"));
        // The stored loop never ends, so no prompt comes back and command() would wait out its
        // whole timeout. Reading exactly "run" and CR LF proves that the line was taken.
        QVERIFY(client.write("run\r"));
        QCOMPARE(client.readExactly(5), QByteArray("run\r\n"));

        // QProcess::terminate() can only send SIGTERM, so the SIGINT row needs kill().
        QCOMPARE(::kill(pid_t(sim.processId()), signal), 0);
        QVERIFY(sim.waitForFinished(5000));
        // NormalExit means the simulator handled the signal and exited by itself; death by the
        // signal's default action would be reported as CrashExit.
        QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.exitCode(), 0);
        // exists() follows the link and is false for a dangling one, so isSymLink() is needed to
        // notice a link left behind after its device has gone.
        QVERIFY(!QFileInfo::exists(linkIn(dir)) && !QFileInfo(linkIn(dir)).isSymLink());
        QVERIFY(client.waitForHangup());
    }

    void signalCutsAPauseShort()
    {
        QTemporaryDir dir;
        QProcess sim;
        // The pause has to outlast the wait for the exit below, or a simulator that simply slept
        // through it would pass too.
        sim.start(SimPeer::program(), {"--link", linkIn(dir), "--fault", "prompt-delay=60000"});
        QVERIFY(!waitForReady(sim).isEmpty());
        TtyClient client;
        QVERIFY(client.open(linkIn(dir)));
        // The CR LF comes before the pause, so the simulator is in it now.
        QVERIFY(client.write("\r"));
        // Only the two bytes sent before the pause are read; waiting for the prompt would mean
        // waiting for the pause itself.
        QCOMPARE(client.readExactly(2), QByteArray("\r\n"));
        sim.terminate();
        QVERIFY(sim.waitForFinished(10000));
        QCOMPARE(sim.exitCode(), 0);
        QVERIFY(!QFileInfo(linkIn(dir)).isSymLink());
    }

    void refusesBadArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no link") << QStringList{};
        QTest::newRow("link without path") << QStringList{"--link"};
        // LINK stands for a path that is not known yet, because each row gets its temporary
        // directory only when the test body runs.
        QTest::newRow("unknown option") << QStringList{"--link", "LINK", "--speed", "9600"};
        QTest::newRow("unknown fault") << QStringList{"--link", "LINK", "--fault", "explode"};
        QTest::newRow("fault without number") << QStringList{"--link", "LINK", "--fault", "drop-echo"};
        QTest::newRow("fault with a word") << QStringList{"--link", "LINK", "--fault", "hangup-after=ten"};
        QTest::newRow("unplug without a time") << QStringList{"--link", "LINK", "--fault", "unplug=5"};
        // The byte count starts at 1: tst_sim_peer.cpp stores 11 bytes, asks for unplug at 12, and
        // loses the port on the next byte typed.
        QTest::newRow("unplug at byte zero") << QStringList{"--link", "LINK", "--fault", "unplug=0,100"};
        QTest::newRow("unplug for too long") << QStringList{"--link", "LINK", "--fault", "unplug=5,60001"};
        QTest::newRow("unplug with a word") << QStringList{"--link", "LINK", "--fault", "unplug=5,soon"};
        QTest::newRow("zero baud") << QStringList{"--link", "LINK", "--baud", "0"};
        QTest::newRow("negative delay") << QStringList{"--link", "LINK", "--echo-delay-us", "-5"};
    }
    void refusesBadArguments()
    {
        QFETCH(QStringList, args);
        QTemporaryDir dir;
        // The replacement is case-sensitive, so the "--link" option itself is left alone.
        args.replaceInStrings(QStringLiteral("LINK"), linkIn(dir));
        QProcess sim;
        sim.start(SimPeer::program(), args);
        // A simulator that accepted the arguments would keep running and fail this wait.
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitCode(), 2);
        QVERIFY(!sim.readAllStandardError().isEmpty());
        QVERIFY(!QFileInfo(linkIn(dir)).isSymLink());
    }

    void transcriptShowsLockStep()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("transcript.txt"));
        {
            // The inner scope closes the file, so its line is on disk before the simulator opens
            // the same path.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("earlier run\n");
        }
        QProcess sim;
        sim.start(SimPeer::program(), {"--link", linkIn(dir), "--transcript", path});
        QVERIFY(!waitForReady(sim).isEmpty());
        TtyClient client;
        QVERIFY(client.open(linkIn(dir)));
        QCOMPARE(client.command("print 7"), QByteArray("print 7\r\n7\r\n\r\n>"));
        client.close();
        sim.terminate();
        // The transcript is read only after the process has ended, so no event is still to be
        // written.
        QVERIFY(sim.waitForFinished(5000));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.startsWith("earlier run\n")); // appended, not replaced
        const QList<QByteArray> lines = text.split('\n');
        // The parser skips lines that are not reads or writes, so "earlier run" adds no event and
        // the indexes below start at the first typed byte.
        const QList<SimPeer::Event> events = SimPeer::parseTranscript(text);

        // Each typed byte is read, then echoed, before the next one is read.
        const QByteArray typed = "print 7";
        // Seven typed bytes give 14 events, then come one read of the CR and three writes: 18 in
        // all.
        QCOMPARE(events.size(), typed.size() * 2 + 1 + 3);
        // Byte i is read at index 2i and echoed at 2i + 1, so the "r" of "print" is events 2 and
        // 3.
        for (qsizetype i = 0; i < typed.size(); ++i) {
            QCOMPARE(events[2 * i].in, true);
            QCOMPARE(events[2 * i].bytes, typed.mid(i, 1));
            QCOMPARE(events[2 * i + 1].in, false);
            QCOMPARE(events[2 * i + 1].bytes, typed.mid(i, 1));
        }
        const qsizetype cr = typed.size() * 2;
        QVERIFY(events[cr].in);
        QCOMPARE(events[cr].bytes, QByteArray("\r"));
        QCOMPARE(events[cr + 1].bytes, QByteArray("\r\n"));
        QCOMPARE(events[cr + 2].bytes, QByteArray("7\r\n"));
        QCOMPARE(events[cr + 3].bytes, QByteArray("\r\n>"));
        // Equal times are allowed, as two events can fall in the same microsecond.
        for (qsizetype i = 1; i < events.size(); ++i)
            QVERIFY(events[i].us >= events[i - 1].us);
        // The raw form: "<µs> in|out <hex>".
        QVERIFY(lines.at(1).endsWith(" in 70"));
        QVERIFY(lines.at(2).endsWith(" out 70"));
    }
};

QTEST_GUILESS_MAIN(TestSimLink)
#include "tst_sim_link.moc"
