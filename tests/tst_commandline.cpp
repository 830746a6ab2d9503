// The command line, its keys and history, and the line sender under it.
#include "rig.h"
#include "ui/commandedit.h"
#include "terminal/commandline.h"
#include "controller/promptscanner.h"
#include "ui/screen.h"
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using Garble = QMap<int, char>;

class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void enterSendsInLockStepAndShowsAnswer();
    void enterWithEmptyLineSendsLoneCr();
    void historyMovesRepeatsToTopAndKeepsTen();
    void typedLettersAreUpperCase();
    void hotKeysSendLowerCaseWords_data();
    void hotKeysSendLowerCaseWords();
    void silentControllerStopsAfterFirstByte();
    void closedPortIsNamedAtOnce();
    void echoCheck_data();
    void echoCheck();
    void promptWaitTakesAPromptInTwoBlocks();
    void commandInsideAWaitIsRefused();
    void stopActionSendsStopOrAbortsUpload();
    void breakSequence();
    void rawBytes_data();
    void rawBytes();
    void ctrlDeleteClears();
    void f2OpensScreenMenu();
};

void TestCommandLine::enterSendsInLockStepAndShowsAnswer()
{
    Rig rig;
    rig.w().receivePath().setCapacity(100);
    rig.fake().replies["PRINT X"] = {"25"};
    // Each byte may go out only after the previous one was echoed.
    QByteArray unechoed;
    rig.fake().onByte = [&](char b) {
        QVERIFY2(unechoed.isEmpty(), "a byte went out before the previous echo");
        if (b == '\r') {
            rig.fake().deliver("\r\n25\r\n\r\n>");
            return;
        }
        unechoed += b;
        QTimer::singleShot(5, [&, b] { unechoed.clear(); rig.fake().deliver(QByteArray(1, b)); });
    };
    rig.enter(QStringLiteral("print x"));
    QCOMPARE(rig.fake().sent, QByteArray("PRINT X\r"));
    QVERIFY(rig.settle());
    QCOMPARE(rig.screen(), (QStringList{"PRINT X", "25", "", ">"}));
    QCOMPARE(rig.ui().commandLine->currentText(), QString());
    QCOMPARE(rig.ui().commandLine->history(), QStringList{"PRINT X"});
    QCOMPARE(rig.status(), QStringLiteral("PRINT X"));
    // The timer keeps running after a send without the prompt wait, and
    // rings once the controller is quiet.
    QVERIFY(rig.session().replyTimer()->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.session().replyTimer()->isActive(), 3000);
}

void TestCommandLine::enterWithEmptyLineSendsLoneCr()
{
    Rig rig;
    rig.enter(QString());
    QCOMPARE(rig.fake().sent, QByteArray("\r"));
    QVERIFY(rig.ui().commandLine->history().isEmpty());
    QCOMPARE(rig.status(), QString());
}

void TestCommandLine::historyMovesRepeatsToTopAndKeepsTen()
{
    Rig rig;
    for (int i = 1; i <= 11; ++i)
        rig.enter(QStringLiteral("C%1").arg(i));
    QStringList expected;
    for (int i = 11; i >= 2; --i)
        expected << QStringLiteral("C%1").arg(i);
    QCOMPARE(rig.ui().commandLine->history(), expected);
    rig.enter(QStringLiteral("C5"));
    QCOMPARE(rig.ui().commandLine->history().first(), QStringLiteral("C5"));
    QCOMPARE(rig.ui().commandLine->history().count(QStringLiteral("C5")), 1);
    QCOMPARE(rig.ui().commandLine->history().size(), 10);
}

void TestCommandLine::typedLettersAreUpperCase()
{
    Rig rig;
    QTest::keyClicks(rig.ui().commandLine, QStringLiteral("print "));
    for (QChar c : QStringLiteral("абв"))
        QTest::sendKeyEvent(QTest::Click, rig.ui().commandLine, Qt::Key_unknown, QString(c), {});
    QCOMPARE(rig.ui().commandLine->currentText(), QStringLiteral("PRINT АБВ"));
    rig.key(Qt::Key_Return);
    // Cyrillic goes to the controller in its own code page.
    QCOMPARE(rig.fake().sent, QByteArray("PRINT \x80\x81\x82\r"));
}

void TestCommandLine::hotKeysSendLowerCaseWords_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("F9") << "F9" << QByteArray("run\r");
    QTest::newRow("spRun") << "spRun" << QByteArray("run\r");
    QTest::newRow("spCont") << "spCont" << QByteArray("cont\r");
    // Asked first ("Да" here); a "Нет" sends nothing (eraseAskedFirst).
    QTest::newRow("spNew") << "spNew" << QByteArray("new\r");
}

void TestCommandLine::hotKeysSendLowerCaseWords()
{
    QFETCH(QString, control);
    QFETCH(QByteArray, sent);
    Rig rig;
    rig.dialogs.questionAnswers << true;
    rig.ui().commandLine->setText(QStringLiteral("LEFT OVER"));
    if (control == QLatin1String("F9"))
        rig.key(Qt::Key_F9);
    else
        rig.w().findChild<QToolButton *>(control)->click();
    QVERIFY(rig.waitIdle());
    QCOMPARE(rig.fake().sent, sent);
    QCOMPARE(rig.ui().commandLine->currentText(), QString());
}

void TestCommandLine::silentControllerStopsAfterFirstByte()
{
    Rig rig;
    rig.fake().echo = false;
    rig.fake().answer = false;
    QCOMPARE(rig.typeLine("list", {.awaitPrompt = true})->end, ControllerSession::End::NoAnswer);
    // The half line is dropped: one stop byte follows.
    QCOMPARE(rig.fake().sent, QByteArray("l\x03"));
    QCOMPARE(rig.status(), QStringLiteral("Контроллер не ответил"));
    QVERIFY(!rig.session().replyTimer()->isActive());
}

void TestCommandLine::closedPortIsNamedAtOnce()
{
    Rig rig;
    rig.ctx().port.close();
    rig.enter(QStringLiteral("X"));
    QVERIFY(!rig.session().replyTimer()->isActive()); // ended at once, not by the reply time-out
#ifdef Q_OS_WIN
    QCOMPARE(rig.status(), QStringLiteral("Com порт COM2 не открыт"));
#else
    QCOMPARE(rig.status(), QStringLiteral("Com порт COM2 (/dev/ttyS1) не открыт"));
#endif
    // Kept, to be sent once the port is open.
    QCOMPARE(rig.ui().commandLine->currentText(), QStringLiteral("X"));
    QVERIFY(rig.fake().sent.isEmpty());
}

void TestCommandLine::echoCheck_data()
{
    QTest::addColumn<Garble>("garble");
    QTest::addColumn<QString>("status");
    QTest::newRow("exact echo") << Garble{} << QString();
    QTest::newRow("case differs only") << Garble{{0, 'L'}, {3, 'T'}} << QString();
    QTest::newRow("wrong byte") << Garble{{2, 'x'}} << QStringLiteral("Ошибка приема/передачи");
}

void TestCommandLine::echoCheck()
{
    QFETCH(Garble, garble);
    QFETCH(QString, status);
    Rig rig;
    rig.fake().garble = garble;
    // A wrong echo is reported; unless asked to stop there, the CR still goes.
    const auto reply = rig.typeLine("list", {.awaitPrompt = true});
    QCOMPARE(reply->echoMatches, status.isEmpty());
    QVERIFY(reply->promptCame);
    QCOMPARE(rig.fake().sent, QByteArray("list\r"));
    QCOMPARE(rig.status(), status);
}

void TestCommandLine::promptWaitTakesAPromptInTwoBlocks()
{
    Rig rig;
    rig.fake().splitPrompt = true;
    QVERIFY(rig.typeLine("print 1", {.awaitPrompt = true})->promptCame);
    QCOMPARE(rig.screen().last(), QStringLiteral(">"));
    // Without its mark the prompt wait still fails.
    rig.fake().answer = false;
    QVERIFY(!rig.typeLine("print 1", {.awaitPrompt = true})->promptCame);
    QCOMPARE(rig.status(), QStringLiteral("Контроллер не ответил"));
}

void TestCommandLine::commandInsideAWaitIsRefused()
{
    Rig rig;
    rig.fake().answer = false; // the prompt never comes: the wait lasts 500 ms
    bool pressed = false;
    QString statusSeen;
    QTimer::singleShot(50, [&] {
        pressed = true;
        rig.w().findChild<QToolButton *>(QStringLiteral("spRun"))->click();
        statusSeen = rig.status();
        rig.w().findChild<QToolButton *>(QStringLiteral("spStop"))->click(); // does not wait: goes out
    });
    QVERIFY(!rig.typeLine("x", {.awaitPrompt = true})->ok());
    QVERIFY(pressed);
    QCOMPARE(statusSeen, kBusyText);
    QCOMPARE(rig.fake().sent, QByteArray("x\r\x03"));
    // Once the wait is over, commands go out again.
    rig.key(Qt::Key_F9);
    QCOMPARE(rig.fake().sent, QByteArray("x\r\x03run\r"));
}

void TestCommandLine::stopActionSendsStopOrAbortsUpload()
{
    Rig rig;
    rig.ui().commandLine->setText(QStringLiteral("TEXT"));
    rig.key(Qt::Key_F8);
    QCOMPARE(rig.fake().writes, QList<QByteArray>{"\x03"});
    QCOMPARE(rig.ui().commandLine->currentText(), QString());

    // During an upload's lines the stop ends the upload after its line, and
    // sends nothing of its own.
    QVERIFY(rig.settle());
    rig.fake().onByte = [&](char b) {
        if (b == '=')
            rig.w().findChild<QToolButton *>(QStringLiteral("spStop"))->click();
        rig.fake().react(b);
    };
    QCOMPARE(rig.upload({"10 a=1", "20 b=2"}).outcome, UploadResult::Outcome::Stopped);
    QCOMPARE(rig.fake().sent, QByteArray("\x03\x03" "10 a=1\r"));
}

void TestCommandLine::breakSequence()
{
    Rig rig;
    QElapsedTimer clock;
    clock.start();
    rig.key(Qt::Key_C, Qt::AltModifier);
    // The stop byte follows the break after a pause that the event loop
    // times: the key handler has long returned by then.
    QCOMPARE(rig.fake().writes, (QList<QByteArray>{QByteArray("\x00\xE8\xA0", 3)}));
    QTRY_COMPARE_WITH_TIMEOUT(rig.fake().writes.size(), 2, 2000);
    QVERIFY(clock.elapsed() >= 50);
    QCOMPARE(rig.fake().writes, (QList<QByteArray>{QByteArray("\x00\xE8\xA0", 3), "\x03"}));
    QCOMPARE(rig.status(), QStringLiteral("Alt+C"));

    // Without Alt, C is an ordinary key.
    rig.key(Qt::Key_C);
    QCOMPARE(rig.fake().writes.size(), 2);
}

void TestCommandLine::rawBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("complaint"); // part of the message, empty: none
    QTest::newRow("three bytes") << "1B/5B/41" << QByteArray("\x1B\x5B\x41") << QString();
    QTest::newRow("trailing slash") << "41/" << QByteArray("\x41") << QString();
    QTest::newRow("low eight bits") << "1FF" << QByteArray("\xFF") << QString();
    QTest::newRow("lower case hex") << "0a/ff" << QByteArray("\x0A\xFF") << QString();
    QTest::newRow("leading slash") << "/41" << QByteArray() << "/41";
    QTest::newRow("two slashes") << "41//42" << QByteArray() << "41//42";
    QTest::newRow("not hex") << "41/4G" << QByteArray() << "4G";
}

void TestCommandLine::rawBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, sent);
    QFETCH(QString, complaint);
    Rig rig;
    rig.ui().commandLine->setText(text);
    rig.key(Qt::Key_F10);
    if (complaint.isEmpty()) {
        QCOMPARE(rig.fake().writes, QList<QByteArray>{sent});
        QVERIFY(rig.dialogs.messages.isEmpty());
    } else {
        QVERIFY(rig.fake().writes.isEmpty());
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QVERIFY2(rig.dialogs.messages[0].contains(complaint), qPrintable(rig.dialogs.messages[0]));
    }
    QCOMPARE(rig.ui().commandLine->currentText(), text.toUpper());
}

void TestCommandLine::ctrlDeleteClears()
{
    Rig rig;
    rig.ui().commandLine->setText(QStringLiteral("ABC"));
    rig.key(Qt::Key_Delete);
    QCOMPARE(rig.ui().commandLine->currentText(), QStringLiteral("ABC"));
    rig.key(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(rig.ui().commandLine->currentText(), QString());
}

void TestCommandLine::f2OpensScreenMenu()
{
    Rig rig;
    rig.key(Qt::Key_F2);
    QTRY_VERIFY(rig.ui().terminalMenu->isVisible());
    // At the command line, whatever the scale and the font, and starting
    // on the screen (a small screen at scale 2 may not hold all of it).
    const QPoint at = rig.ui().commandLine->mapToGlobal(QPoint(0, 0));
    const QRect menu = rig.ui().terminalMenu->geometry();
    const QRect screen = rig.w().screen()->geometry();
    QVERIFY2(screen.contains(menu.topLeft()), "the menu starts off the screen");
    if (screen.contains(at))
        QVERIFY2(menu.contains(at), "the menu opens away from the command line");
    rig.ui().terminalMenu->close();
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
