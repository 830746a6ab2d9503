// How received bytes become screen lines, whatever their grouping.
#include "rig.h"
#include "controller/promptscanner.h"
#include "ui/receivepath.h"
#include "ui/commandedit.h"
#include "ui/screen.h"
#include <QLineEdit>
#include <QTimer>
#include <QTest>

// Every test except promptScanner() builds its own Rig, so no screen lines or unfinished bytes
// carry over from one data row to the next. Bytes go in through the fake controller's deliver(),
// and the tests wait with settle() or a QTRY macro before they compare the screen. Bytes without a
// line end stay pending and are not on the screen, so the tests bring them out either with one
// more CR LF or by letting the reply go quiet.
class TestReceivePath : public QObject
{
    Q_OBJECT
private slots:
    void chunking_data();
    void chunking();
    void promptScanner_data();
    void promptScanner();
    void scrollBackKeepsTheLastLines();
    void floodIsPaintedAgain();
    void endlessLineIsShownInParts_data();
    void endlessLineIsShownInParts();
    void resizeLosesNothing();
    void quietAppendsUnfinishedLine();
    void quietWithEmptyScreenShowsNothing();
    void quietAfterACommandShowsItsUnfinishedAnswer();
    void receiveRestartsRunningTimerOnly();
    void clickCopiesLineIntoCommandLine();
};

void TestReceivePath::chunking_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("rest");
    // Read by promptScanner() only; chunking() leaves it out, because a mark can be shown as a
    // line without being a prompt, and the other way round.
    QTest::addColumn<bool>("prompt");

    using L = QList<QByteArray>;
    QTest::newRow("two lines in one event") << L{"A\r\nB\r\n"} << QStringList{"A", "B"} << QByteArray() << false;
    QTest::newRow("two empty lines") << L{"\r\n\r\n"} << QStringList{"", ""} << QByteArray() << false;
    QTest::newRow("line split after CR") << L{"ab\r", "\nc"} << QStringList{"ab"} << QByteArray("c") << false;
    // The mark directly after a line end becomes a screen line without a CR LF of its own, so
    // nothing is left pending.
    QTest::newRow("prompt in one event") << L{"\r\n>"} << QStringList{"", ">"} << QByteArray() << true;
    // The line end leaves for the screen before the mark comes; it is still a prompt.
    QTest::newRow("prompt split from CR LF") << L{"\r\n", ">"} << QStringList{"", ">"} << QByteArray() << true;
    QTest::newRow("prompt split after CR") << L{"5\r", "\n>"} << QStringList{"5", ">"} << QByteArray() << true;
    QTest::newRow("prompt in three blocks") << L{"\r", "\n", ">"} << QStringList{"", ">"} << QByteArray() << true;
    // The x between the line end and the mark makes this ordinary text: "x>" stays pending as one
    // unfinished line.
    QTest::newRow("mark not after a line end") << L{"\r\nx", ">"} << QStringList{""} << QByteArray("x>") << false;
    QTest::newRow("prompt and blank stay") << L{"> "} << QStringList{} << QByteArray("> ") << false;
    QTest::newRow("question and letter stay") << L{"?x"} << QStringList{} << QByteArray("?x") << false;
    // A lone question mark is shown at once as a line, yet the scanner must not count it as a
    // prompt.
    QTest::newRow("input question alone") << L{"?"} << QStringList{"?"} << QByteArray() << false;
    QTest::newRow("answer with prompt") << L{"PRINT X", "\r\n25\r\n\r\n>"}
                                        << QStringList{"PRINT X", "25", "", ">"} << QByteArray() << true;
    // Scanner and screen differ here: the scanner reports the mark after CR LF whatever follows
    // it, while the screen keeps ">y" pending because the y makes it the start of a longer line.
    QTest::newRow("prompt seen before lines leave") << L{"x\r\n>y"} << QStringList{"x"} << QByteArray(">y") << true;
    QTest::newRow("cyrillic from the controller") << L{"\x8F\xE0\xA8\xA2\xA5\xE2\r\n"}
                                                  << QStringList{QStringLiteral("Привет")} << QByteArray() << false;
}

void TestReceivePath::chunking()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, rest);

    Rig rig;
    rig.w().receivePath().setCapacity(100);
    for (const QByteArray &c : chunks)
        rig.fake().deliver(c);
    QVERIFY(rig.settle());
    QCOMPARE(rig.screen(), lines);
    // What is left is the start of the next line.
    rig.fake().deliver("\r\n");
    QVERIFY(rig.settle());
    QCOMPARE(rig.screen(), lines + QStringList{QString::fromLatin1(rest)});
}

// The same groupings, as the session's one prompt scanner sees them.
void TestReceivePath::promptScanner_data()
{
    // Qt Test pairs a data slot with its test by name, so sharing the rows takes a slot of its
    // own.
    chunking_data();
}

void TestReceivePath::promptScanner()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(bool, prompt);
    // One scanner takes all blocks of a row, since it has to remember a CR LF from an earlier
    // block when the mark comes alone.
    PromptScanner scanner;
    int found = 0;
    for (const QByteArray &c : chunks)
        found += scanner.feed(c) ? 1 : 0;
    // Counts the blocks that reported a prompt, so a prompt reported again by a later block fails
    // too.
    QCOMPARE(found, prompt ? 1 : 0);
}

void TestReceivePath::scrollBackKeepsTheLastLines()
{
    Rig rig;
    QCOMPARE(rig.w().receivePath().capacity(), 10000); // the default
    rig.w().receivePath().setCapacity(3);
    rig.fake().deliver("1\r\n2\r\n3\r\n4\r\n");
    QVERIFY(rig.settle());
    QCOMPARE(rig.screen(), (QStringList{"2", "3", "4"}));
    rig.fake().deliver("5\r\n");
    // The empty line and the prompt mark count towards the capacity like other lines: with "5"
    // they make three and push out 2, 3 and 4.
    rig.fake().deliver("\r\n>");
    QVERIFY(rig.settle());
    QCOMPARE(rig.screen(), (QStringList{"5", "", ">"}));
}

void TestReceivePath::floodIsPaintedAgain()
{
    // Blocks that come close together hold the painting back for a moment;
    // it must come back with every line in place.
    Rig rig;
    rig.w().receivePath().setCapacity(100);
    for (int i = 0; i < 20; ++i)
        rig.fake().deliver(QByteArray::number(i) + "\r\n");
    QVERIFY(rig.settle());
    // The screen's updates are off while painting is held back, so this waits for them to be
    // switched on again.
    QTRY_VERIFY_WITH_TIMEOUT(rig.ui().screen->updatesEnabled(), 1000);
    QCOMPARE(rig.screen().size(), 20);
    QCOMPARE(rig.screen().last(), QStringLiteral("19"));
}

void TestReceivePath::endlessLineIsShownInParts_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<int>>("lengths"); // of the screen lines
    QTest::addColumn<QByteArray>("rest");

    // Taken from the code under test, so the rows stay at the limit if the limit changes.
    constexpr int n = int(ReceivePath::kLongestLine);
    const QByteArray a(n, 'a');
    using L = QList<QByteArray>;
    // The limit itself is still allowed: n bytes without a line end are not shown yet.
    QTest::newRow("exactly the longest line stays")
        << L{a} << QList<int>{} << a;
    // The second block fills the line to n and shows nothing; only the b, byte n + 1, pushes the n
    // bytes out and starts the next line.
    QTest::newRow("one byte more, byte by byte")
        << L{a.first(n - 1), "a", "b"} << QList<int>{n} << QByteArray("b");
    QTest::newRow("three parts and a rest in one event")
        << L{QByteArray(3 * n + 5, 'x')} << QList<int>{n, n, n} << QByteArray(5, 'x');
    // The CR is byte n + 1 but does not count towards the length, so the line is not cut and no
    // empty line follows it.
    QTest::newRow("the longest line with its CR LF split")
        << L{a + "\r", "\nq"} << QList<int>{n} << QByteArray("q");
    // Here byte n + 1 is text: the first n bytes leave as one line, and the line end then closes a
    // second line of one byte.
    QTest::newRow("one byte past the longest, then CR LF")
        << L{a + "b", "\r", "\n"} << QList<int>{n, 1} << QByteArray();
    QTest::newRow("a long line that comes whole is cut the same way")
        << L{QByteArray(2 * n + 3, 'x') + "\r\n"} << QList<int>{n, n, 3} << QByteArray();
    // (n - 10) + 9 gives n - 1 bytes of text. The CR LF takes the total past n, but the line still
    // comes out in one piece.
    QTest::newRow("a line end in time ends the line whole")
        << L{a.first(n - 10), a.first(9) + "\r\n"} << QList<int>{n - 1} << QByteArray();
}

void TestReceivePath::endlessLineIsShownInParts()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<int>, lengths);
    QFETCH(QByteArray, rest);

    Rig rig;
    rig.w().receivePath().setCapacity(100);
    for (const QByteArray &c : chunks)
        rig.fake().deliver(c);
    QVERIFY(rig.settle());
    QList<int> shown;
    for (const QString &line : rig.screen())
        shown << int(line.size());
    QCOMPARE(shown, lengths);
    // What is left is the start of the next line.
    rig.fake().deliver("\r\n");
    QVERIFY(rig.settle());
    QCOMPARE(rig.screen().last(), QString::fromLatin1(rest));
}

void TestReceivePath::resizeLosesNothing()
{
    Rig rig;
    rig.w().resize(700, 700);
    QByteArray many;
    // 600 lines are far below the default capacity of 10000, so a line missing later was lost by
    // resizing.
    for (int i = 0; i < 600; ++i)
        many += QByteArray::number(i) + "\r\n";
    rig.fake().deliver(many);
    QVERIFY(rig.settle());
    rig.w().resize(700, 450);
    QTRY_VERIFY(rig.ui().screen->height() < 400);
    rig.w().resize(700, 800);
    QTRY_VERIFY(rig.ui().screen->height() > 400);
    QCOMPARE(rig.screen().size(), 600);
    QCOMPARE(rig.screen().first(), QStringLiteral("0"));
    QCOMPARE(rig.screen().last(), QStringLiteral("599"));
    QVERIFY(rig.ui().screen->followsNewest());
}

void TestReceivePath::quietAppendsUnfinishedLine()
{
    Rig rig;
    rig.w().receivePath().setCapacity(100);
    rig.fake().deliver("first\r\n");
    rig.fake().deliver("abc");
    QVERIFY(rig.settle());
    QCOMPARE(rig.screen(), (QStringList{"first"}));
    // Called directly instead of waiting for the reply timer. It joins the pending "abc" to the
    // last screen line but keeps it pending, which is why the finished line later reads "abcdef".
    rig.w().receivePath().replyQuiet();
    QCOMPARE(rig.screen(), (QStringList{"firstabc"}));
    // The rest of the line arrives: the whole line is added, its start twice.
    rig.fake().deliver("def\r\n");
    QVERIFY(rig.settle());
    QCOMPARE(rig.screen(), (QStringList{"firstabc", "abcdef"}));
}

void TestReceivePath::quietWithEmptyScreenShowsNothing()
{
    Rig rig;
    rig.fake().deliver("abc");
    QVERIFY(rig.settle());
    // There is no screen line to join the pending text to, so it stays hidden.
    rig.w().receivePath().replyQuiet();
    QVERIFY(rig.screen().isEmpty());
}

void TestReceivePath::quietAfterACommandShowsItsUnfinishedAnswer()
{
    // A command does not wait for the prompt; the reply timer rings once the
    // controller is quiet and shows what came of an unfinished line.
    Rig rig;
    rig.w().receivePath().setCapacity(100);
    // Only the CR gets a special answer: a line end and then "abc" with no line end and no prompt.
    // Other bytes get the fake's usual reaction.
    rig.fake().onByte = [&](char b) {
        if (b == '\r')
            rig.fake().deliver("\r\nabc");
        else
            rig.fake().react(b);
    };
    rig.enter(QStringLiteral("x"));
    QTRY_COMPARE(rig.screen(), (QStringList{"X"}));
    // The quiet period joins "abc" to the last line, "X".
    QTRY_COMPARE_WITH_TIMEOUT(rig.screen(), (QStringList{"Xabc"}), 3000);
    QVERIFY(!rig.session().replyTimer()->isActive());
}

void TestReceivePath::receiveRestartsRunningTimerOnly()
{
    Rig rig;
    rig.fake().deliver("x");
    QVERIFY(rig.settle());
    QVERIFY(!rig.session().replyTimer()->isActive()); // a stopped timer stays stopped
    rig.enter(QStringLiteral("y"));
    QVERIFY(rig.session().replyTimer()->isActive());
    // Bytes that keep coming keep the answer's reply period open.
    for (int i = 0; i < 3; ++i) {
        // Each wait must be shorter than the reply period. The three add up to 900 ms, and the
        // timer has to be running after each block.
        QTest::qWait(300);
        rig.fake().deliver("z");
        QVERIFY(rig.settle());
        QVERIFY(rig.session().replyTimer()->isActive());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!rig.session().replyTimer()->isActive(), 3000);
}

void TestReceivePath::clickCopiesLineIntoCommandLine()
{
    Rig rig;
    rig.w().receivePath().setCapacity(100);
    rig.fake().deliver("10 print x\r\n20 goto 10\r\n");
    QVERIFY(rig.settle());
    Screen *screen = rig.ui().screen;
    // Half a line spacing down is the middle of the first row.
    QTest::mouseClick(screen->viewport(), Qt::LeftButton, {},
                      QPoint(10, screen->fontMetrics().lineSpacing() / 2));
    QCOMPARE(rig.ui().commandLine->currentText(), QStringLiteral("10 PRINT X"));
    QVERIFY(!screen->hasSelection());
    // "10 PRINT X" has ten characters, so the cursor stands at the end, ready for more typing.
    QCOMPARE(rig.ui().commandLine->lineEdit()->cursorPosition(), 10);
    QVERIFY(!rig.ui().commandLine->lineEdit()->hasSelectedText());
}

// Provides a main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestReceivePath)
#include "tst_receivepath.moc"
