// The faults korvex-sim plays on request, and its pacing options, proven
// through the bytes the client gets and the simulator's own transcript.

#include "support/simpeer.h"
#include "ttyclient.h"

#include <QFileInfo>
#include <QTest>

namespace {

QByteArray answer(const QList<QByteArray> &lines)
{
    QByteArray out = "\r\n";
    for (const QByteArray &line : lines)
        out += line + "\r\n";
    return out + "\r\n>";
}

QByteArray joined(const QList<SimPeer::Event> &events, bool in)
{
    QByteArray all;
    for (const SimPeer::Event &e : events) {
        if (e.in == in)
            all += e.bytes;
    }
    return all;
}

QList<SimPeer::Event> outEvents(const QList<SimPeer::Event> &events)
{
    QList<SimPeer::Event> out;
    for (const SimPeer::Event &e : events) {
        if (!e.in)
            out.append(e);
    }
    return out;
}

} // namespace

class TestSimFaults : public QObject {
    Q_OBJECT

private:
    bool start(const QStringList &args, SimPeer::TranscriptMode mode = SimPeer::NoTranscript)
    {
        return peer_.start(args, mode) && client_.open(peer_.linkPath());
    }
    // The transcript line of a write comes after the bytes reach the client;
    // wait until it holds everything the test has seen.
    QList<SimPeer::Event> transcriptWithOut(const QByteArray &outTail)
    {
        QDeadlineTimer deadline(TtyClient::kTimeoutMs);
        QList<SimPeer::Event> events = peer_.transcript();
        while (!joined(events, false).endsWith(outTail) && !deadline.hasExpired()) {
            QTest::qWait(10);
            events = peer_.transcript();
        }
        return events;
    }

private slots:
    void cleanup()
    {
        client_.close();
        peer_.stop();
    }

    void silentAnswersNothing()
    {
        // Hanging up after the last byte makes the transcript final.
        QVERIFY(start({"--fault", "silent", "--fault", "hangup-after=9"}, SimPeer::WithTranscript));
        QVERIFY(client_.write("print 1\r\x03"));
        QVERIFY(client_.waitForHangup());
        QVERIFY(peer_.process().waitForFinished(5000));
        QCOMPARE(client_.takeReceived(), QByteArray());
        const auto events = peer_.transcript();
        QCOMPARE(joined(events, true), QByteArray("print 1\r\x03"));
        QCOMPARE(joined(events, false), QByteArray());
    }

    void noPromptLeavesItOut()
    {
        QVERIFY(start({"--fault", "no-prompt"}));
        QCOMPARE(client_.type("print 7"), QByteArray("print 7"));
        QVERIFY(client_.write("\r"));
        QCOMPARE(client_.readUntil("7\r\n"), QByteArray("\r\n7\r\n"));
        // A prompt would have come before the echo of the next byte.
        QCOMPARE(client_.type("x"), QByteArray("x"));
        QVERIFY(client_.write("\x03"));
        QCOMPARE(client_.type("y"), QByteArray("y"));
    }

    void splitPromptPausesBeforeTheMark()
    {
        QVERIFY(start({"--fault", "split-prompt=150"}, SimPeer::WithTranscript));
        QCOMPARE(client_.command("print 1"), "print 1" + answer({"1"}));
        const auto out = outEvents(transcriptWithOut("\r\n>"));
        QVERIFY(out.size() >= 2);
        const SimPeer::Event &lineEnd = out.at(out.size() - 2);
        const SimPeer::Event &mark = out.last();
        QCOMPARE(lineEnd.bytes, QByteArray("\r\n"));
        QCOMPARE(mark.bytes, QByteArray(">"));
        QVERIFY2(mark.us - lineEnd.us >= 150000, qPrintable(QString::number(mark.us - lineEnd.us)));
    }

    void promptDelayPausesBeforeThePrompt()
    {
        QVERIFY(start({"--fault", "prompt-delay=150"}, SimPeer::WithTranscript));
        QCOMPARE(client_.command("print 1"), "print 1" + answer({"1"}));
        const auto out = outEvents(transcriptWithOut("1\r\n\r\n>"));
        QVERIFY(out.size() >= 2);
        QCOMPARE(out.last().bytes, QByteArray("\r\n>"));
        QCOMPARE(out.at(out.size() - 2).bytes, QByteArray("1\r\n"));
        QVERIFY(out.last().us - out.at(out.size() - 2).us >= 150000);
    }

    void echoFaults_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QByteArray>("echoed");

        QTest::newRow("drop") << QStringList{"--fault", "drop-echo=3"} << QByteArray("abcd") << QByteArray("abd");
        QTest::newRow("drop first") << QStringList{"--fault", "drop-echo=1"} << QByteArray("abcd") << QByteArray("bcd");
        QTest::newRow("garble") << QStringList{"--fault", "garble-echo=2"} << QByteArray("abcd") << QByteArray("accd");
        QTest::newRow("several")
            << QStringList{"--fault", "drop-echo=2", "--fault", "drop-echo=4", "--fault=garble-echo=3"}
            << QByteArray("abcd") << QByteArray("ab");
    }
    void echoFaults()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, typed);
        QFETCH(QByteArray, echoed);
        QVERIFY(start(args));
        QVERIFY(client_.write(typed));
        QCOMPARE(client_.readExactly(int(echoed.size())), echoed);
        // Only the echo is wrong: the controller got the line as sent.
        QVERIFY(client_.write("\r"));
        QCOMPARE(client_.readUntil(">"), answer({"Unknown command: " + typed.toUpper()}));
        QCOMPARE(client_.command("print 1"), "print 1" + answer({"1"}));
    }

    void hangupAfterClosesTheLine()
    {
        QVERIFY(start({"--fault", "hangup-after=5"}));
        QCOMPARE(client_.type("prin"), QByteArray("prin"));
        QVERIFY(client_.write("t"));
        // The fifth byte goes in, and nothing comes back: the line is dead.
        QVERIFY(client_.waitForHangup());
        QCOMPARE(client_.takeReceived(), QByteArray());
        QVERIFY(peer_.process().waitForFinished(5000));
        QCOMPARE(peer_.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(peer_.process().exitCode(), 0);
        QVERIFY(!QFileInfo(peer_.linkPath()).isSymLink());
    }

    void echoDelayHoldsEachEcho()
    {
        QVERIFY(start({"--echo-delay-us", "30000"}, SimPeer::WithTranscript));
        QCOMPARE(client_.type("ab"), QByteArray("ab"));
        const auto events = transcriptWithOut("ab");
        QCOMPARE(events.size(), 4);
        for (int i = 0; i < 4; i += 2) {
            QVERIFY(events[i].in && !events[i + 1].in);
            QCOMPARE(events[i + 1].bytes, events[i].bytes);
            QVERIFY(events[i + 1].us - events[i].us >= 30000);
        }
    }

    void baudPacesEveryByte()
    {
        constexpr qint64 kBaud = 1200;
        constexpr qint64 kByteUs = 10'000'000 / kBaud;
        QVERIFY(start({"--baud", QString::number(kBaud)}, SimPeer::WithTranscript));
        QCOMPARE(client_.command("print 12345"), "print 12345" + answer({"12345"}));
        const auto events = transcriptWithOut(answer({"12345"}));

        qsizetype cr = -1;
        for (qsizetype i = 0; i < events.size(); ++i) {
            if (events[i].in && events[i].bytes == "\r")
                cr = i;
        }
        QVERIFY(cr >= 0);
        const QList<SimPeer::Event> reply = events.mid(cr + 1);
        QCOMPARE(joined(reply, false), answer({"12345"}));
        for (const SimPeer::Event &e : reply)
            QCOMPARE(e.bytes.size(), 1);
        // The last byte cannot be through before all of them have had their time.
        QVERIFY(reply.last().us - events[cr].us >= reply.size() * kByteUs);
    }

private:
    SimPeer peer_;
    TtyClient client_;
};

QTEST_GUILESS_MAIN(TestSimFaults)
#include "tst_sim_faults.moc"
