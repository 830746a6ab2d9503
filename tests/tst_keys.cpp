// Keys as an operator presses and releases them: a release acts only where
// its press was seen, window-wide keys act whatever has the focus, and what
// the controller's code page cannot carry is refused.
#include "rig.h"
#include "loader/uploader.h"
#include "ui/commandedit.h"
#include "ui/screen.h"
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using Lines = QList<QByteArray>;

// Key events go to the window of a Rig, and the outcome is read back from the bytes the fake port
// took in, the text left in the command line, the status text and the recorded dialogs. Every test
// builds its own Rig, so no bytes, history or focus carry over. Where a key has to arrive in the
// middle of an exchange, the test hooks the fake's onByte, injects the key from there and still
// hands the byte to react(), without which that byte would get no answer.
class TestKeys : public QObject
{
    Q_OBJECT
private slots:
    void ctrlQCloses();
    void releaseWithoutPressIsDropped_data();
    void releaseWithoutPressIsDropped();
    void enterClosingTheF10BoxSendsNothing();
    void modifiersOfThePressCount();
    void f8StopsUploadWhileCommandLineDisabled();
    void altCSendsOneBreakAndNoLetter_data();
    void altCSendsOneBreakAndNoLetter();
    void refusedCommandStays();
    void clicksOnTheScreenLeaveTheFocus();
    void characterTheControllerCannotHold_data();
    void characterTheControllerCannotHold();
};

void TestKeys::releaseWithoutPressIsDropped_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    // Qt gives the keypad's Enter a key code of its own, so a rule that holds for Key_Return need
    // not hold for it.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("F9") << int(Qt::Key_F9);
    QTest::newRow("F10") << int(Qt::Key_F10);
}

void TestKeys::releaseWithoutPressIsDropped()
{
    QFETCH(int, key);
    Rig rig;
    // Text to send has to be there: with an empty line a release taken for a command would be
    // harder to tell from one that was dropped.
    rig.ui().commandLine->setText(QStringLiteral("41"));
    QTest::keyRelease(rig.ui().commandLine, Qt::Key(key));
    QVERIFY(rig.settle());
    QVERIFY(rig.fake().sent.isEmpty());
    QCOMPARE(rig.ui().commandLine->currentText(), QStringLiteral("41"));
}

void TestKeys::enterClosingTheF10BoxSendsNothing()
{
    Rig rig;
    // The Enter that closes the error box is pressed in the box; its release
    // reaches the command line once the box is gone.
    rig.dialogs.whileMessage = [&](const QString &) {
        // Queued with a zero timer, so the release comes from an event loop and not from inside
        // the call that shows the box. The command line is the context object: if it is destroyed
        // first, the call is dropped.
        QTimer::singleShot(0, rig.ui().commandLine, [&] { QTest::keyRelease(rig.ui().commandLine, Qt::Key_Return); });
    };
    rig.ui().commandLine->setText(QStringLiteral("ZZ/31"));
    rig.key(Qt::Key_F10);
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QTRY_VERIFY(rig.fake().idle());
    // QTRY_VERIFY returns at once when the fake is already idle, so the queued release may still
    // be pending. This pass through the events delivers it before the checks.
    QTest::qWait(0);
    QVERIFY(rig.fake().sent.isEmpty());
    QCOMPARE(rig.ui().commandLine->currentText(), QStringLiteral("ZZ/31"));
}

void TestKeys::modifiersOfThePressCount()
{
    Rig rig;
    rig.ui().commandLine->setText(QStringLiteral("ABC"));
    // Ctrl let go a moment before Del, as fingers and xdotool do.
    QTest::keyPress(rig.ui().commandLine, Qt::Key_Control);
    QTest::keyPress(rig.ui().commandLine, Qt::Key_Delete, Qt::ControlModifier);
    QTest::keyRelease(rig.ui().commandLine, Qt::Key_Control);
    // This release carries no ControlModifier any more. The line comes out empty only if the Ctrl
    // seen at the press was remembered; judged at the release, the key would be a plain Del.
    QTest::keyRelease(rig.ui().commandLine, Qt::Key_Delete);
    QCOMPARE(rig.ui().commandLine->currentText(), QString());
}

void TestKeys::f8StopsUploadWhileCommandLineDisabled()
{
    Rig rig;
    bool disabledAtPress = false;
    rig.fake().onByte = [&](char b) {
        // True once the first byte of the second line is out. The literal is split after \x03
        // because a hex escape takes in all hex digits that follow and would swallow the 10.
        if (rig.fake().sent == QByteArray("\x03" "10 a=1\r2"))
            QTimer::singleShot(0, &rig.w(), [&] {
                disabledAtPress = !rig.ui().commandLine->isEnabled();
                // A disabled widget cannot keep the focus, so the key goes where a real one would:
                // to the widget that has the focus now or, if there is none, to the window.
                QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &rig.w();
                QTest::keyClick(target, Qt::Key_F8);
            });
        rig.fake().react(b);
    };
    const UploadResult result = rig.upload(Lines{"10 a=1", "20 b=2", "30 c=3"});
    QCOMPARE(result.outcome, UploadResult::Outcome::Stopped);
    // Without this check the test could pass with the command line still enabled and would say
    // nothing about keys that act window-wide.
    QVERIFY(disabledAtPress);
    // The line in the wire is finished, the rest stays.
    QCOMPARE(rig.fake().sent, QByteArray("\x03" "10 a=1\r20 b=2\r"));
    QCOMPARE(result.left, Lines{"30 c=3"});
    QCOMPARE(rig.status(), QStringLiteral("Загрузка остановлена после строки 2 из 3. Осталось строк: 1 - их загрузит \"Продолжить загрузку\""));
}

void TestKeys::altCSendsOneBreakAndNoLetter_data()
{
    QTest::addColumn<bool>("altReleasedFirst");
    QTest::newRow("C released first") << false;
    // With Alt up first, the release of C arrives without a modifier and looks like that of a
    // plain letter.
    QTest::newRow("Alt released first") << true;
}

void TestKeys::altCSendsOneBreakAndNoLetter()
{
    QFETCH(bool, altReleasedFirst);
    Rig rig;
    QTest::keyPress(rig.ui().commandLine, Qt::Key_Alt);
    QTest::keyPress(rig.ui().commandLine, Qt::Key_C, Qt::AltModifier);
    if (altReleasedFirst) {
        QTest::keyRelease(rig.ui().commandLine, Qt::Key_Alt);
        QTest::keyRelease(rig.ui().commandLine, Qt::Key_C);
    } else {
        QTest::keyRelease(rig.ui().commandLine, Qt::Key_C, Qt::AltModifier);
        QTest::keyRelease(rig.ui().commandLine, Qt::Key_Alt);
    }
    // Two separate writes are expected, in this order. The length 3 must be given because the data
    // starts with a zero byte, at which a plain C string would end.
    QTRY_COMPARE(rig.fake().writes, (QList<QByteArray>{QByteArray("\x00\xE8\xA0", 3), "\x03"}));
    QCOMPARE(rig.ui().commandLine->currentText(), QString());
    // The next Enter sends an empty line, not a stray letter.
    rig.key(Qt::Key_Return);
    QCOMPARE(rig.fake().writes.last(), QByteArray("\r"));
}

void TestKeys::refusedCommandStays()
{
    Rig rig;
    bool refused = false;
    // The command is raised to upper case before it is sent, so the first byte of "list" is L. The
    // flag lets the nested entry happen once and later proves that it happened at all.
    rig.fake().onByte = [&](char b) {
        // Typed and entered while the first command waits for its echo.
        if (b == 'L' && !refused) {
            refused = true;
            rig.enter(QStringLiteral("print 2"));
        }
        rig.fake().react(b);
    };
    rig.enter(QStringLiteral("list"));
    QVERIFY(refused);
    QCOMPARE(rig.fake().sent, QByteArray("LIST\r"));
    QCOMPARE(rig.ui().commandLine->currentText(), QStringLiteral("PRINT 2"));
    // A refused command is not remembered either; it enters neither the wire nor the history until
    // it is really sent.
    QCOMPARE(rig.ui().commandLine->history(), QStringList{"LIST"});
    QVERIFY(rig.settle());
    // Once the first exchange is over, Enter sends it.
    rig.key(Qt::Key_Return);
    QCOMPARE(rig.fake().sent, QByteArray("LIST\rPRINT 2\r"));
}

void TestKeys::clicksOnTheScreenLeaveTheFocus()
{
    Rig rig;
    rig.w().receivePath().setCapacity(200);
    QList<QByteArray> lines;
    for (int i = 0; i < 100; ++i)
        lines << QByteArray::number(i);
    rig.ui().screen->addLines(lines);
    rig.ui().commandLine->setFocus();
    QTRY_VERIFY(rig.ui().commandLine->hasFocus());
    Screen *screen = rig.ui().screen;
    QTest::mouseClick(screen->viewport(), Qt::LeftButton, {}, QPoint(screen->viewport()->width() - 5, 2));
    QTest::mouseClick(screen->verticalScrollBar(), Qt::LeftButton, {},
                      screen->verticalScrollBar()->rect().center());
    QVERIFY(rig.ui().commandLine->hasFocus());
    QTest::keyClicks(rig.ui().commandLine, QStringLiteral("a"));
    QCOMPARE(rig.ui().commandLine->currentText().right(1), QStringLiteral("A"));
}

void TestKeys::characterTheControllerCannotHold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("named");
    QTest::newRow("euro") << QStringLiteral("PRINT \"5€\"") << QStringLiteral("€");
    QTest::newRow("han") << QStringLiteral("中") << QStringLiteral("中");
    // This character takes two UTF-16 units, so naming one QChar would put half of it in the
    // status. The A before it can be carried, so the check has to pass over it.
    QTest::newRow("outside the basic plane, named whole") << QStringLiteral("A😀") << QStringLiteral("😀");
    QTest::newRow("in 1251, not in 866") << QStringLiteral("PRINT «1»") << QStringLiteral("«");
}

void TestKeys::characterTheControllerCannotHold()
{
    QFETCH(QString, text);
    QFETCH(QString, named);
    Rig rig;
    rig.ui().commandLine->setText(text);
    rig.key(Qt::Key_Return);
    QVERIFY(rig.fake().sent.isEmpty());
    QVERIFY2(rig.status().contains(QLatin1Char('"') + named + QLatin1Char('"')), qPrintable(rig.status()));
    // The refused text stays for the operator to correct, in upper case like all that is entered
    // here.
    QCOMPARE(rig.ui().commandLine->currentText(), text.toUpper());
    // Cyrillic goes through.
    rig.ui().commandLine->setText(QStringLiteral("print \"Да\""));
    rig.key(Qt::Key_Return);
    // In code page 866 the Д is 0x84, and the а, raised to А, is 0x80; left in lower case it would
    // be 0xA0.
    QCOMPARE(rig.fake().sent, QByteArray("PRINT \"\x84\x80\"\r"));
    // So does what 866 holds and the window's code page lacks: the rule is
    // the controller's code page alone, as for an upload.
    QVERIFY(rig.settle());
    rig.ui().commandLine->setText(QStringLiteral("print \"╬√\""));
    rig.key(Qt::Key_Return);
    // The fake's record grows over the whole test, so the first accepted command still stands in
    // front of the second.
    QCOMPARE(rig.fake().sent, QByteArray("PRINT \"\x84\x80\"\rPRINT \"\xCE\xFB\"\r"));
}

void TestKeys::ctrlQCloses()
{
    Rig rig;
    rig.ui().commandLine->setFocus();
    QTest::keyClick(rig.ui().commandLine, Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.w().isVisible(), 5000);
    // Nothing running: no question, and no letter in the command line.
    QVERIFY(rig.dialogs.questions.isEmpty());
    QVERIFY(rig.fake().sent.isEmpty());
    // The settings are written on exit, so the file shows that the window went through its normal
    // closing and was not merely hidden.
    QVERIFY(QFile::exists(rig.path(QStringLiteral("ostrelk.ini"))));
}

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
