// The Korvex Basic dialogue of korvex-sim: echo, prompt framing, statements,
// the program store and runs, checked byte for byte over the pseudo-terminal.

#include "support/simpeer.h"
#include "ttyclient.h"

#include <QTest>

namespace {

// What follows the CR of a line: CR LF, each output line with CR LF, the prompt.
QByteArray answer(const QList<QByteArray> &lines)
{
    // With no lines this yields CR LF CR LF and the prompt, so a silent command still differs from
    // a lone prompt. answer({"8"}) is CR LF, 8, CR LF, CR LF, >.
    QByteArray out = "\r\n";
    for (const QByteArray &line : lines)
        out += line + "\r\n";
    return out + "\r\n>";
}

} // namespace

class TestSimBasic : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and again for each data row, so stored lines
    // and variables never leak from one row to the next.
    void init()
    {
        QVERIFY2(peer_.start(), qPrintable(peer_.errorString()));
        QVERIFY(client_.open(peer_.linkPath()));
    }
    // Runs even when a failed check has returned early from the test, so the tests need no closing
    // code of their own. The client lets go of the line before the simulator is stopped.
    void cleanup()
    {
        client_.close();
        peer_.stop();
    }

    void echoesEachByteInLockStep()
    {
        // One byte out, its echo back, before the next is sent.
        QCOMPARE(client_.type("PRINT 7"), QByteArray("PRINT 7"));
        // LF gets no echo and is ignored: the next byte's echo is the very next byte back.
        QCOMPARE(client_.type("\n+1"), QByteArray("+1"));
        // The CR goes out with write() because its reply is the whole answer, not a one-byte echo.
        // The line held is now PRINT 7+1, the LF having left no trace in it, hence 8.
        QVERIFY(client_.write("\r"));
        QCOMPARE(client_.readUntil(">"), answer({"8"}));
    }

    // The output column holds bare output lines; directStatements() adds the echo and the framing.
    // An empty list means no output line at all, while a list with one empty string means one
    // blank line.
    void directStatements_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QList<QByteArray>>("output");

        QTest::newRow("print") << QByteArray("print 25") << QList<QByteArray>{"25"};
        QTest::newRow("upper case") << QByteArray("PRINT 2+3*4") << QList<QByteArray>{"14"};
        QTest::newRow("parentheses") << QByteArray("print (2+3)*4") << QList<QByteArray>{"20"};
        // -3.5 is cut towards zero; rounding down would give -4.
        QTest::newRow("division truncates") << QByteArray("print -7/2") << QList<QByteArray>{"-3"};
        QTest::newRow("mod") << QByteArray("print 7 MOD 3") << QList<QByteArray>{"1"};
        QTest::newRow("wraps at 32 bits") << QByteArray("print 2147483647+1") << QList<QByteArray>{"-2147483648"};
        // 65536*65536 is 2^32, which wraps to 0 before the 5 is added. Clamping at the largest
        // value would show up here.
        QTest::newRow("product wraps") << QByteArray("print 65536*65536+5") << QList<QByteArray>{"5"};
        // -2147483647-1 builds the smallest 32-bit value, whose positive counterpart does not fit.
        // The quotient 2147483648 wraps back to the minimum. In C++ the plain signed division is
        // undefined and traps on some processors, so this case must not reach it unguarded.
        QTest::newRow("min / -1 wraps") << QByteArray("print (-2147483647-1)/-1") << QList<QByteArray>{"-2147483648"};
        QTest::newRow("comparison true") << QByteArray("print 3<5") << QList<QByteArray>{"1"};
        QTest::newRow("comparison false") << QByteArray("print 2<>2") << QList<QByteArray>{"0"};
        QTest::newRow("string") << QByteArray("print \"Hello\"") << QList<QByteArray>{"Hello"};
        // A bare print still sends its line end, unlike the assignments below, which send nothing.
        QTest::newRow("empty print") << QByteArray("print") << QList<QByteArray>{""};
        QTest::newRow("phb") << QByteArray("phb 31") << QList<QByteArray>{"1F"};
        // PHB pads to two hex digits but does not cut longer values: 4096 gives 1000, and -1 shows
        // all 32 bits as eight F.
        QTest::newRow("phb two digits") << QByteArray("PHB 5") << QList<QByteArray>{"05"};
        QTest::newRow("phb negative") << QByteArray("phb -1") << QList<QByteArray>{"FFFFFFFF"};
        QTest::newRow("phb large") << QByteArray("phb 4096") << QList<QByteArray>{"1000"};
        QTest::newRow("assignment") << QByteArray("x=5") << QList<QByteArray>{};
        QTest::newRow("let") << QByteArray("let x = 5") << QList<QByteArray>{};
        // The apostrophe would not parse as a statement; the text after rem is skipped unread.
        QTest::newRow("rem") << QByteArray("rem don't mind me") << QList<QByteArray>{};
        QTest::newRow("empty line") << QByteArray("") << QList<QByteArray>{};
        QTest::newRow("blank line") << QByteArray("   ") << QList<QByteArray>{};
        QTest::newRow("end at the prompt") << QByteArray("end") << QList<QByteArray>{};

        // The name comes back in upper case however it was typed, and without its arguments.
        QTest::newRow("unknown command") << QByteArray("foo") << QList<QByteArray>{"Unknown command: FOO"};
        QTest::newRow("unknown with args") << QByteArray("Beep 3") << QList<QByteArray>{"Unknown command: BEEP"};
        QTest::newRow("division by zero") << QByteArray("print 1/0") << QList<QByteArray>{"Division by zero"};
        QTest::newRow("mod by zero") << QByteArray("print 5 mod 0") << QList<QByteArray>{"Division by zero"};
        QTest::newRow("open parenthesis") << QByteArray("print (1") << QList<QByteArray>{"Syntax error"};
        QTest::newRow("dangling operator") << QByteArray("print 1 +") << QList<QByteArray>{"Syntax error"};
        QTest::newRow("trailing garbage") << QByteArray("print 1 2") << QList<QByteArray>{"Syntax error"};
        QTest::newRow("semicolon") << QByteArray("print 1 ; note") << QList<QByteArray>{"Syntax error"};
        QTest::newRow("keyword as variable") << QByteArray("let print=3") << QList<QByteArray>{"Syntax error"};
        QTest::newRow("unterminated string") << QByteArray("print \"abc") << QList<QByteArray>{"Syntax error"};
        // A known keyword that cannot start a statement is a syntax error, not an unknown command.
        QTest::newRow("keyword out of place") << QByteArray("then") << QList<QByteArray>{"Syntax error"};
        QTest::newRow("cont without stop") << QByteArray("cont") << QList<QByteArray>{"Can't continue"};
        QTest::newRow("input at the prompt") << QByteArray("input x") << QList<QByteArray>{"INPUT only in a program"};
        QTest::newRow("for at the prompt") << QByteArray("for i=1 to 2") << QList<QByteArray>{"FOR only in a program"};
        // Errors at the prompt carry no "in line" suffix; runsPrograms_data() has the same error
        // with it.
        QTest::newRow("goto nowhere") << QByteArray("goto 999") << QList<QByteArray>{"Undefined line 999"};
        QTest::newRow("line number too big") << QByteArray("70000 print 1") << QList<QByteArray>{"Bad line number"};
        QTest::newRow("line number zero") << QByteArray("0 print 1") << QList<QByteArray>{"Bad line number"};
    }
    void directStatements()
    {
        QFETCH(QByteArray, line);
        QFETCH(QList<QByteArray>, output);
        // The reply to a command is the echo of the line followed by the answer, so the echo is
        // checked here too.
        QCOMPARE(client_.command(line), line + answer(output));
    }

    // The commands share one session, so the values build on each other: x is 5, Y becomes 15, and
    // X+y is 20. A variable never assigned reads as 0.
    void variablesIgnoreCase()
    {
        QCOMPARE(client_.command("x=5"), "x=5" + answer({}));
        QCOMPARE(client_.command("LET Y = x*3"), "LET Y = x*3" + answer({}));
        QCOMPARE(client_.command("PRINT X+y"), "PRINT X+y" + answer({"20"}));
        QCOMPARE(client_.command("print unset"), "print unset" + answer({"0"}));
        QCOMPARE(client_.command("x=31"), "x=31" + answer({}));
        QCOMPARE(client_.command("phb x"), "phb x" + answer({"1F"}));
    }

    void storesAndListsTheProgram()
    {
        // Entered out of order on purpose of the check below: the listing must come back sorted by
        // number, with the case of each line as typed.
        for (const QByteArray line : {"30 print 3", "10 PRINT 1", "20 print 2", "40 goto 10"})
            QCOMPARE(client_.command(line), line + answer({}));
        QCOMPARE(client_.command("list"),
                 "list" + answer({"10 PRINT 1", "20 print 2", "30 print 3", "40 goto 10"}));

        // The same number replaces the line, a number alone deletes it.
        QCOMPARE(client_.command("20 Print  22"), "20 Print  22" + answer({}));
        QCOMPARE(client_.command("40"), "40" + answer({}));
        QCOMPARE(client_.command("LIST"), "LIST" + answer({"10 PRINT 1", "20 Print  22", "30 print 3"}));

        // Gives new something to clear besides the program; the print x at the end must then find
        // 0.
        QCOMPARE(client_.command("x=9"), "x=9" + answer({}));
        QCOMPARE(client_.command("new"), "new" + answer({}));
        QCOMPARE(client_.command("list"), "list" + answer({}));
        QCOMPARE(client_.command("print x"), "print x" + answer({"0"}));
    }

    void programCapacity_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("kept");
        QTest::addColumn<int>("pauseMs");
        QTest::newRow("3000 lines") << 3000 << 3000 << 0;
        // Looking away for a moment, as a terminal busy drawing does, loses
        // nothing, though the listing is far more than the line holds.
        QTest::newRow("3000 lines, read after a pause") << 3000 << 3000 << 500;
        QTest::newRow("one over the limit") << 10001 << 10000 << 0;
    }
    void programCapacity()
    {
        QFETCH(int, lines);
        QFETCH(int, kept);
        QFETCH(int, pauseMs);
        QList<QByteArray> program;
        for (int i = 1; i <= lines; ++i)
            program << QByteArray::number(i) + " print \"line " + QByteArray::number(i) + '"';
        // Not in lock-step: only the answer to the last line matters here.
        QVERIFY(client_.write(program.join('\r') + '\r', 60000));
        // Only the last line can be refused, as the rows exceed the limit by one at most. Its
        // number occurs in no earlier line, so this text marks the end of all the queued echoes
        // and answers.
        const QByteArray last = program.last() + answer(lines > kept ? QList<QByteArray>{"Program full"}
                                                                     : QList<QByteArray>{});
        QVERIFY(client_.readUntil(last, 60000).endsWith(last));
        QCOMPARE(client_.type("list"), QByteArray("list"));
        QVERIFY(client_.write("\r"));
        // qSleep() blocks without running an event loop, so the listing piles up unread. At 3000
        // lines it is about 70 kB.
        QTest::qSleep(pauseMs);
        // The mark is the last line's CR LF, the empty CR LF and the prompt. It cannot match
        // early, since no listed line is empty. mid(0, kept) drops the refused line, if there was
        // one.
        QCOMPARE(client_.readUntil("\r\n\r\n>", 60000), answer(program.mid(0, kept)));
    }

    void keepsCodePage866Bytes_data()
    {
        QTest::addColumn<QByteArray>("text");
        // "Привет, мир! ░▒▓ Ёё" in code page 866.
        QTest::newRow("Cyrillic and box drawing")
            << QByteArray::fromHex("8fe0a8a2a5e22c20aca8e02120b0b1b220f0f1");
        QByteArray high;
        // The counter is an int because a char could not count past 0xFF to end the loop. The
        // range includes 0xE8 and 0xA0, which belong to the break sequence only after a 0x00.
        for (int b = 0x80; b <= 0xFF; ++b)
            high += char(b);
        QTest::newRow("every byte above 0x7F") << high;
    }
    // The text must survive three paths unchanged: the echo while typing, the stored line in the
    // listing, and the string printed by the run.
    void keepsCodePage866Bytes()
    {
        QFETCH(QByteArray, text);
        const QByteArray line = "10 print \"" + text + '"';
        QCOMPARE(client_.command(line), line + answer({}));
        QCOMPARE(client_.command("list"), "list" + answer({line}));
        QCOMPARE(client_.command("run"), "run" + answer({text}));
    }

    void runsPrograms_data()
    {
        QTest::addColumn<QList<QByteArray>>("program");
        QTest::addColumn<QList<QByteArray>>("output");

        QTest::newRow("for next")
            << QList<QByteArray>{"10 for i=1 to 3", "20 print i", "30 next i"}
            << QList<QByteArray>{"1", "2", "3"};
        // After 1 the next value would be -2, past the limit, so the loop ends. NEXT without a
        // name closes the running FOR.
        QTest::newRow("step down")
            << QList<QByteArray>{"10 FOR I=10 TO 1 STEP -3", "20 PRINT I", "30 NEXT"}
            << QList<QByteArray>{"10", "7", "4", "1"};
        QTest::newRow("nested loops")
            << QList<QByteArray>{"10 for i=1 to 2", "20 for j=1 to 2", "30 print i*10+j", "40 next j", "50 next i"}
            << QList<QByteArray>{"11", "12", "21", "22"};
        QTest::newRow("if then line")
            << QList<QByteArray>{"10 x=0", "20 x=x+1", "30 if x<3 then 20", "40 print x"}
            << QList<QByteArray>{"3"};
        QTest::newRow("if then statement")
            << QList<QByteArray>{"10 if 2>1 then print 5", "20 if 1>2 then print 6", "30 phb 255"}
            << QList<QByteArray>{"5", "FF"};
        QTest::newRow("goto")
            << QList<QByteArray>{"10 goto 30", "20 print 1", "30 print 2"}
            << QList<QByteArray>{"2"};
        QTest::newRow("end")
            << QList<QByteArray>{"10 print 1", "20 end", "30 print 2"}
            << QList<QByteArray>{"1"};
        QTest::newRow("stop")
            << QList<QByteArray>{"10 print 1", "20 stop", "30 print 2"}
            << QList<QByteArray>{"1", "Stop in line 20"};
        // runsPrograms() sets v to 7 before the run, so printing 0 proves that run starts with
        // cleared variables.
        QTest::newRow("run clears variables")
            << QList<QByteArray>{"10 print v", "20 v=v+1"}
            << QList<QByteArray>{"0"};
        QTest::newRow("division by zero")
            << QList<QByteArray>{"10 print 1", "20 print 1/0", "30 print 2"}
            << QList<QByteArray>{"1", "Division by zero in line 20"};
        QTest::newRow("undefined line")
            << QList<QByteArray>{"10 goto 50"} << QList<QByteArray>{"Undefined line 50 in line 10"};
        QTest::newRow("next without for")
            << QList<QByteArray>{"10 next"} << QList<QByteArray>{"NEXT without FOR in line 10"};
        QTest::newRow("unknown command")
            << QList<QByteArray>{"10 bogus 1"} << QList<QByteArray>{"Unknown command: BOGUS in line 10"};
        // The line is accepted when stored, and list is refused only when the run reaches it.
        QTest::newRow("command in a program")
            << QList<QByteArray>{"10 list"} << QList<QByteArray>{"LIST only at the prompt in line 10"};
        QTest::newRow("empty program") << QList<QByteArray>{} << QList<QByteArray>{};
    }
    void runsPrograms()
    {
        QFETCH(QList<QByteArray>, program);
        QFETCH(QList<QByteArray>, output);
        QCOMPARE(client_.command("v=7"), "v=7" + answer({}));
        for (const QByteArray &line : program)
            QCOMPARE(client_.command(line), line + answer({}));
        QCOMPARE(client_.command("RUN"), "RUN" + answer(output));
    }

    void contResumesAfterStop()
    {
        for (const QByteArray line : {"10 print 1", "20 stop", "30 print 2"})
            QCOMPARE(client_.command(line), line + answer({}));
        QCOMPARE(client_.command("run"), "run" + answer({"1", "Stop in line 20"}));
        QCOMPARE(client_.command("cont"), "cont" + answer({"2"}));
        QCOMPARE(client_.command("cont"), "cont" + answer({"Can't continue"}));

        // Editing the program ends the chance to continue.
        QCOMPARE(client_.command("run"), "run" + answer({"1", "Stop in line 20"}));
        QCOMPARE(client_.command("40 print 4"), "40 print 4" + answer({}));
        QCOMPARE(client_.command("cont"), "cont" + answer({"Can't continue"}));
    }

    void inputWaitsForAValue()
    {
        for (const QByteArray line : {"10 print 1", "20 input x", "30 print x*2"})
            QCOMPARE(client_.command(line), line + answer({}));
        // The reply ends in a question mark instead of the prompt, so the run is typed and read in
        // steps.
        QCOMPARE(client_.type("run"), QByteArray("run"));
        QVERIFY(client_.write("\r"));
        // The output so far comes before the program waits: it runs line by line.
        QCOMPARE(client_.readUntil("?"), QByteArray("\r\n1\r\n?"));
        QCOMPARE(client_.type("abc"), QByteArray("abc"));
        QVERIFY(client_.write("\r"));
        QCOMPARE(client_.readUntil("?"), QByteArray("\r\nBad number\r\n?"));
        // A leading blank and a minus sign are accepted, and the rejected abc leaves no trace:
        // -21*2 is -42.
        QCOMPARE(client_.type(" -21"), QByteArray(" -21"));
        QVERIFY(client_.write("\r"));
        QCOMPARE(client_.readUntil(">"), answer({"-42"}));
    }

private:
    SimPeer peer_;
    TtyClient client_;
};

// Makes a main() with a QCoreApplication, so the test runs without a display. The .moc include
// below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSimBasic)
#include "tst_sim_basic.moc"
