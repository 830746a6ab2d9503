// The faults korvex-sim plays on request, and its pacing options, proven
// through the bytes the client gets and the simulator's own transcript.

#include "support/simpeer.h"
#include "ttyclient.h"

#include <QElapsedTimer>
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

qsizetype typedBytes(const QList<QByteArray> &lines)
{
    qsizetype n = 0;
    for (const QByteArray &line : lines)
        n += line.size() + 1; // and its CR
    return n;
}

QStringList unplugAt(qsizetype byte, int awayMs)
{
    return {"--fault", QStringLiteral("unplug=%1,%2").arg(byte).arg(awayMs)};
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

    void unplugKeepsTheController_data()
    {
        // What is typed after the program is stored; its last byte is the
        // one that meets the unplugged adapter.
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<int>("awayMs");
        QTest::newRow("first byte of a command") << QByteArray("l") << 400;
        QTest::newRow("mid line") << QByteArray("print 12") << 300;
        QTest::newRow("the line's CR") << QByteArray("print 12\r") << 300;
        QTest::newRow("back at once") << QByteArray("p") << 0;
    }
    void unplugKeepsTheController()
    {
        QFETCH(QByteArray, typed);
        QFETCH(int, awayMs);
        const QList<QByteArray> program{"10 print 1", "20 print 2"};
        const QList<QByteArray> stored = program + QList<QByteArray>{"v=42"};
        QVERIFY(start(unplugAt(typedBytes(stored) + typed.size(), awayMs), SimPeer::WithTranscript));
        const QString before = peer_.device();
        for (const QByteArray &line : stored)
            QCOMPARE(client_.command(line), line + answer({}));
        QCOMPARE(client_.type(typed.chopped(1)), typed.chopped(1));

        QElapsedTimer away;
        away.start();
        QVERIFY(client_.write(typed.right(1)));
        QVERIFY(client_.waitForHangup());
        QCOMPARE(client_.takeReceived(), QByteArray());
        // Well inside the time away: the link is gone with the adapter.
        if (awayMs >= 300)
            QVERIFY(!QFileInfo(peer_.linkPath()).isSymLink());

        QVERIFY2(peer_.waitForReplug(awayMs + 5000), qPrintable(peer_.errorString()));
        QVERIFY(away.elapsed() >= awayMs);
        // The old device is still held here, so the new one cannot share its name.
        QVERIFY(peer_.device() != before);
        QCOMPARE(QFileInfo(peer_.linkPath()).symLinkTarget(), peer_.device());
        const QList<SimPeer::Mark> marks = peer_.marks();
        QCOMPARE(marks.size(), 2);
        QCOMPARE(marks[0].what, QByteArray("unplug"));
        QCOMPARE(marks[0].device, before);
        QCOMPARE(marks[1].what, QByteArray("replug"));
        QCOMPARE(marks[1].device, peer_.device());
        QVERIFY(marks[1].us - marks[0].us >= awayMs * 1000LL);

        // The controller kept the line typed so far; the stop byte drops it,
        // as the terminal's first byte after a reconnect would.
        QVERIFY(client_.open(peer_.linkPath()));
        QVERIFY(client_.write("\x03"));
        QCOMPARE(client_.readUntil(">"), QByteArray("\r\n>"));
        QCOMPARE(client_.command("list"), "list" + answer(program));
        QCOMPARE(client_.command("print v"), "print v" + answer({"42"}));
    }

    void eachUnplugFiresOnce()
    {
        // Two adapters pulled, at bytes 3 and 12; counting goes on across both.
        QVERIFY(start(unplugAt(3, 100) + unplugAt(12, 100), SimPeer::WithTranscript));
        QCOMPARE(client_.type("pr"), QByteArray("pr"));
        QVERIFY(client_.write("i"));
        QVERIFY(client_.waitForHangup());
        QVERIFY2(peer_.waitForReplug(), qPrintable(peer_.errorString()));

        QVERIFY(client_.open(peer_.linkPath()));
        QVERIFY(client_.write("\x03")); // byte 4
        QCOMPARE(client_.readUntil(">"), QByteArray("\r\n>"));
        QCOMPARE(client_.type("print 1"), QByteArray("print 1"));
        QVERIFY(client_.write("\r")); // byte 12: never answered
        QVERIFY(client_.waitForHangup());
        QCOMPARE(client_.takeReceived(), QByteArray());
        QVERIFY2(peer_.waitForReplug(), qPrintable(peer_.errorString()));

        QVERIFY(client_.open(peer_.linkPath()));
        QVERIFY(client_.write("\x03"));
        QCOMPARE(client_.readUntil(">"), QByteArray("\r\n>"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(client_.command("print 123456789"), "print 123456789" + answer({"123456789"}));
        QVERIFY(peer_.isRunning());
        QStringList what;
        for (const SimPeer::Mark &m : peer_.marks())
            what << QString::fromLatin1(m.what);
        QCOMPARE(what, QStringList({"unplug", "replug", "unplug", "replug"}));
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

    void clearingDropsEveryFault_data()
    {
        // What is typed before the faults are dropped, and what comes back;
        // a fault at a later byte count must then never fire.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QByteArray>("answered");

        QTest::newRow("silent") << QStringList{"--fault", "silent"} << QByteArray("print 1\r") << QByteArray();
        QTest::newRow("no prompt") << QStringList{"--fault", "no-prompt"} << QByteArray("print 7\r")
                                   << QByteArray("print 7\r\n7\r\n");
        // Typed and rubbed out again: four bytes, and an empty line.
        const QByteArray rubbed = "ab\b\b";
        QTest::newRow("pending echo faults")
            << QStringList{"--fault", "drop-echo=5", "--fault", "garble-echo=6"} << rubbed << rubbed;
        QTest::newRow("pending hang-up") << QStringList{"--fault", "hangup-after=5"} << rubbed << rubbed;
        QTest::newRow("pending unplug") << unplugAt(5, 100) << rubbed << rubbed;
        QTest::newRow("slow prompts") << QStringList{"--fault", "split-prompt=3000", "--fault", "prompt-delay=3000"}
                                      << rubbed << rubbed;
    }
    void clearingDropsEveryFault()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, typed);
        QFETCH(QByteArray, answered);
        QVERIFY(start(args, SimPeer::WithTranscript));
        QVERIFY(client_.write(typed));
        if (answered.isEmpty()) {
            // Nothing comes back: the transcript tells when all was read.
            QVERIFY(QTest::qWaitFor([&] { return joined(peer_.transcript(), true) == typed; }, TtyClient::kTimeoutMs));
        } else {
            QCOMPARE(client_.readExactly(int(answered.size())), answered);
        }

        QVERIFY2(peer_.clearFaults(), qPrintable(peer_.errorString()));
        QCOMPARE(client_.takeReceived(), QByteArray());
        // Well within the slow prompts' pauses, twice over every byte count.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(client_.command("print 123", 2000), "print 123" + answer({"123"}));
        QVERIFY(peer_.isRunning());
        QStringList what;
        for (const SimPeer::Mark &m : peer_.marks())
            what << QString::fromLatin1(m.what);
        QCOMPARE(what, QStringList{"clear"});
        QCOMPARE(peer_.marks().first().device, peer_.device());
    }

    void clearingDuringAPause()
    {
        // Asked while the controller holds its prompt back: the pause lets
        // signals in, and the request must not be lost there.
        QVERIFY(start({"--fault", "prompt-delay=1000"}, SimPeer::WithTranscript));
        QVERIFY(client_.write("\x03"));
        QVERIFY(QTest::qWaitFor([&] { return joined(peer_.transcript(), true) == "\x03"; }, TtyClient::kTimeoutMs));
        QVERIFY2(peer_.clearFaults(), qPrintable(peer_.errorString()));
        QCOMPARE(client_.readUntil(">"), QByteArray("\r\n>"));
        QCOMPARE(client_.command("print 1", 500), "print 1" + answer({"1"}));
    }

    void restartKeepsTheLink()
    {
        // After a hang-up the controller is switched on again where it was.
        QVERIFY(start({"--fault", "hangup-after=2"}, SimPeer::WithTranscript));
        const QString link = peer_.linkPath();
        QVERIFY(client_.write("ab"));
        QVERIFY(client_.waitForHangup());
        QVERIFY(peer_.process().waitForFinished(5000));
        QVERIFY2(peer_.restart({}, SimPeer::WithTranscript), qPrintable(peer_.errorString()));
        QCOMPARE(peer_.linkPath(), link);
        QVERIFY(client_.open(link));
        QCOMPARE(client_.command("print 1"), "print 1" + answer({"1"}));
        // A fresh transcript: only what the new controller read.
        QCOMPARE(joined(transcriptWithOut(answer({"1"})), true), QByteArray("print 1\r"));
    }

private:
    SimPeer peer_;
    TtyClient client_;
};

QTEST_GUILESS_MAIN(TestSimFaults)
#include "tst_sim_faults.moc"
