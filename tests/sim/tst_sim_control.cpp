// Control input of korvex-sim: the stop byte, the break sequence, cont, and
// input no controller expects (huge lines, noise, a peer that stops reading).

#include "support/simpeer.h"
#include "ttyclient.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray kBreak("\x00\xE8\xA0", 3);
const QList<QByteArray> kRunaway{"10 i=i+1", "20 print i", "30 goto 10"};

QByteArray answer(const QList<QByteArray> &lines)
{
    QByteArray out = "\r\n";
    for (const QByteArray &line : lines)
        out += line + "\r\n";
    return out + "\r\n>";
}

// The last line of `text` that is a number alone; -1 when there is none.
long lastNumber(const QByteArray &text)
{
    static const QRegularExpression number(QStringLiteral("\\n(\\d+)\\r"));
    long last = -1;
    for (auto it = number.globalMatch(QString::fromLatin1(text)); it.hasNext();)
        last = it.next().captured(1).toLong();
    return last;
}

} // namespace

class TestSimControl : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY2(peer_.start(), qPrintable(peer_.errorString()));
        QVERIFY(client_.open(peer_.linkPath()));
    }
    void cleanup()
    {
        client_.close();
        peer_.stop();
    }

    void stopByteWhileIdleAnswersWithThePrompt()
    {
        QVERIFY(client_.write("\x03"));
        QCOMPARE(client_.readUntil(">"), QByteArray("\r\n>"));
        // It is not echoed, and it drops what was typed so far.
        QCOMPARE(client_.type("pri"), QByteArray("pri"));
        QVERIFY(client_.write("\x03"));
        QCOMPARE(client_.readUntil(">"), QByteArray("\r\n>"));
        QCOMPARE(client_.command("print 3"), "print 3" + answer({"3"}));
    }

    void stopByteStopsARunawayAndContResumes()
    {
        for (const QByteArray &line : kRunaway)
            QCOMPARE(client_.command(line), line + answer({}));
        QCOMPARE(client_.type("run"), QByteArray("run"));
        QVERIFY(client_.write("\r"));
        QVERIFY(client_.readUntil("\r\n5\r\n").endsWith("\r\n5\r\n"));

        QVERIFY(client_.write("\x03"));
        const QByteArray stopped = client_.readUntil("\r\n>");
        static const QRegularExpression outputThenBreak(
            QStringLiteral("^(\\d+\\r\\n)*Break in line (10|20|30)\\r\\n\\r\\n>$"));
        QVERIFY2(outputThenBreak.match(QString::fromLatin1(stopped)).hasMatch(),
                 stopped.right(80).constData());
        const long last = lastNumber("\r\n5\r\n" + stopped);

        // Nothing of the program follows the prompt: the next byte back is an echo.
        QCOMPARE(client_.type("x"), QByteArray("x"));
        QVERIFY(client_.write("\x03"));
        QCOMPARE(client_.readUntil(">"), QByteArray("\r\n>"));

        // cont goes on with the very next number.
        QCOMPARE(client_.type("cont"), QByteArray("cont"));
        QVERIFY(client_.write("\r"));
        const QByteArray next = "\r\n" + QByteArray::number(qint64(last + 1)) + "\r\n";
        QCOMPARE(client_.readExactly(int(next.size())), next);
        QVERIFY(client_.write("\x03"));
        QVERIFY(client_.readUntil("\r\n>").contains("Break in line"));
    }

    void stopByteDuringInput()
    {
        for (const QByteArray line : {"10 input x", "20 print x"})
            QCOMPARE(client_.command(line), line + answer({}));
        QCOMPARE(client_.type("run"), QByteArray("run"));
        QVERIFY(client_.write("\r"));
        QCOMPARE(client_.readUntil("?"), QByteArray("\r\n?"));
        QCOMPARE(client_.type("12"), QByteArray("12"));
        QVERIFY(client_.write("\x03"));
        QCOMPARE(client_.readUntil(">"), answer({"Break in line 10"}));

        // The input is asked again, and what was typed before the stop is gone.
        QCOMPARE(client_.type("cont"), QByteArray("cont"));
        QVERIFY(client_.write("\r"));
        QCOMPARE(client_.readUntil("?"), QByteArray("\r\n?"));
        QCOMPARE(client_.type("7"), QByteArray("7"));
        QVERIFY(client_.write("\r"));
        QCOMPARE(client_.readUntil(">"), answer({"7"}));
    }

    void breakSequenceWhileIdle()
    {
        QCOMPARE(client_.type("pri"), QByteArray("pri"));
        // Neither the break nor the stop byte after it is echoed; the stop
        // byte answers with the prompt alone.
        QVERIFY(client_.write(kBreak + "\x03"));
        QCOMPARE(client_.readUntil(">"), QByteArray("\r\n>"));
        // The break cleared "pri".
        QCOMPARE(client_.command("print 4"), "print 4" + answer({"4"}));
    }

    void breakSequenceStopsAProgram()
    {
        for (const QByteArray &line : kRunaway)
            QCOMPARE(client_.command(line), line + answer({}));
        QCOMPARE(client_.type("run"), QByteArray("run"));
        QVERIFY(client_.write("\r"));
        QVERIFY(client_.readUntil("\r\n3\r\n").endsWith("\r\n3\r\n"));

        QVERIFY(client_.write(kBreak + "\x03"));
        // Only program output, then the prompt of the stop byte: no break line.
        const QByteArray stopped = client_.readUntil("\r\n>");
        static const QRegularExpression onlyOutput(QStringLiteral("^(\\d+\\r\\n)*\\r\\n>$"));
        QVERIFY2(onlyOutput.match(QString::fromLatin1(stopped)).hasMatch(), stopped.right(80).constData());
        const long last = lastNumber("\r\n3\r\n" + stopped);

        QCOMPARE(client_.type("cont"), QByteArray("cont"));
        QVERIFY(client_.write("\r"));
        const QByteArray next = "\r\n" + QByteArray::number(qint64(last + 1)) + "\r\n";
        QCOMPARE(client_.readExactly(int(next.size())), next);
        QVERIFY(client_.write("\x03"));
        QVERIFY(client_.readUntil("\r\n>").contains("Break in line"));
    }

    void brokenBreakSequenceIsOrdinaryInput()
    {
        // 0x00 0xE8 then something else: all three are echoed as typed.
        QVERIFY(client_.write(QByteArray("\x00\xE8", 2) + "x"));
        QCOMPARE(client_.readExactly(3), QByteArray("\x00\xE8x", 3));
        QVERIFY(client_.write("\r"));
        QCOMPARE(client_.readUntil(">"), answer({"Syntax error"}));
    }

    void overlongLineIsRefused()
    {
        // Far beyond the line buffer: every byte is still echoed, nothing breaks.
        const QByteArray line(100000, 'a');
        QVERIFY(client_.write(line, 30000));
        QVERIFY(client_.write("\r"));
        const QByteArray back = client_.readUntil("\r\n>", 30000);
        QCOMPARE(back, line + answer({"Line too long"}));
        QCOMPARE(client_.command("print 1"), "print 1" + answer({"1"}));
    }

    // A UART receives while it sends: at a slow line speed the stop byte,
    // or the break and its stop byte, ends a long answer where it is, not
    // after its last byte.
    void stopEndsALongAnswerAtSlowSpeed_data()
    {
        QTest::addColumn<QByteArray>("command"); // what produces the long answer
        QTest::addColumn<QByteArray>("stop");
        QTest::addColumn<QByteArray>("after");   // what follows the cut answer
        const QByteArray stop("\x03");
        QTest::newRow("listing, stop byte") << QByteArray("list") << stop << QByteArray("\r\n>");
        QTest::newRow("listing, break") << QByteArray("list") << (kBreak + stop) << QByteArray("\r\n>");
        QTest::newRow("program, stop byte") << QByteArray("run") << stop << QByteArray("Break in line");
        QTest::newRow("program, break") << QByteArray("run") << (kBreak + stop) << QByteArray("\r\n>");
    }
    void stopEndsALongAnswerAtSlowSpeed()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, stop);
        QFETCH(QByteArray, after);
        client_.close();
        peer_.stop();
        QVERIFY2(peer_.start({QStringLiteral("--baud"), QStringLiteral("4800")}), qPrintable(peer_.errorString()));
        QVERIFY(client_.open(peer_.linkPath()));
        // The listing: 60 lines, over a second at 4800 baud. The program
        // prints until it is stopped.
        QList<QByteArray> program;
        if (command == "list") {
            for (int n = 1; n <= 60; ++n)
                program << QByteArray::number(n) + " print " + QByteArray::number(n);
        } else {
            program = kRunaway;
        }
        for (const QByteArray &line : program)
            QCOMPARE(client_.command(line), line + answer({}));
        QCOMPARE(client_.type(command), command);
        QVERIFY(client_.write("\r"));
        const QByteArray begun = client_.readUntil(command == "list" ? "2 print 2\r\n" : "\r\n2\r\n");
        QVERIFY(begun.endsWith("2\r\n"));
        QVERIFY(client_.write(stop));
        const QByteArray rest = client_.readUntil("\r\n>");
        QVERIFY2(rest.endsWith("\r\n>"), rest.right(80).constData());
        QVERIFY2(rest.contains(after), rest.right(80).constData());
        // Cut where the stop came: the end of the listing never went out.
        QVERIFY2(!rest.contains("60 print 60"), rest.right(80).constData());
        // And the controller is ready for the next command at once.
        QCOMPARE(client_.command("print 7"), "print 7" + answer({"7"}));
    }

    void survivesNoise()
    {
        // Noise as from a wrong baud rate: every byte value, CRs, stray stops
        // and break fragments. Afterwards a stop byte brings it back.
        QRandomGenerator random(4711);
        QByteArray noise(20000, '\0');
        for (char &c : noise)
            c = char(random.bounded(256));
        QVERIFY(client_.write(noise, 30000));
        QVERIFY(client_.write("\x03\x03"));
        client_.readUntil("\r\n>", 30000);
        QVERIFY(peer_.isRunning());
        QVERIFY(client_.write("\x03new\r"));
        const QByteArray back = client_.readUntil("new\r\n\r\n>", 30000);
        QVERIFY2(back.endsWith("new\r\n\r\n>"), back.right(80).toHex().constData());
        QCOMPARE(client_.command("print 1"), "print 1" + answer({"1"}));
    }

    void peerThatNeverReads()
    {
        // Started by hand: the warning on stderr is the sign it drops output.
        cleanup();
        QTemporaryDir dir;
        QProcess sim;
        sim.start(SimPeer::program(), {QStringLiteral("--link"), dir.filePath(QStringLiteral("tty"))});
        QVERIFY(!waitForReady(sim).isEmpty());
        sim.setReadChannel(QProcess::StandardError);
        QVERIFY(client_.open(dir.filePath(QStringLiteral("tty"))));

        QVERIFY(client_.write(kRunaway.join('\r') + "\rrun\r"));
        QByteArray warnings;
        QDeadlineTimer deadline(30000);
        while (!warnings.contains("not reading") && !deadline.hasExpired()) {
            sim.waitForReadyRead(int(deadline.remainingTime()));
            warnings += sim.readAllStandardError();
        }
        QVERIFY2(warnings.contains("not reading"), warnings.constData());
        QCOMPARE(sim.state(), QProcess::Running);

        // Its memory stays small however long the program prints.
        QFile status(QStringLiteral("/proc/%1/status").arg(sim.processId()));
        QVERIFY(status.open(QIODevice::ReadOnly));
        const QByteArray rss = status.readAll();
        static const QRegularExpression vmRss(QStringLiteral("VmRSS:\\s+(\\d+) kB"));
        const auto m = vmRss.match(QString::fromLatin1(rss));
        QVERIFY(m.hasMatch());
        QVERIFY2(m.captured(1).toLong() < 64 * 1024, qPrintable(m.captured(0)));

        // Still responsive: the stop byte ends the run. What it said while the
        // line was full is lost; each further stop byte is answered by a bare
        // prompt, and one arrives as soon as the old output is read away.
        QVERIFY(client_.write("\x03"));
        QByteArray chunk;
        for (int attempt = 0; attempt < 100 && chunk != "\r\n>"; ++attempt) {
            QVERIFY(client_.write("\x03"));
            chunk = client_.readUntil("\r\n>");
        }
        QCOMPARE(chunk, QByteArray("\r\n>"));
        QVERIFY(client_.write("print 9\r"));
        const QByteArray back = client_.readUntil("print 9\r\n9\r\n\r\n>");
        QVERIFY2(back.endsWith("print 9\r\n9\r\n\r\n>"), back.right(80).constData());

        client_.close();
        sim.terminate();
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitCode(), 0);
    }

private:
    SimPeer peer_;
    TtyClient client_;
};

QTEST_GUILESS_MAIN(TestSimControl)
#include "tst_sim_control.moc"
