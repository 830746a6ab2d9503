// The exchange with the controller as one owner sees it: closing the window
// in the middle of an exchange, one exchange at a time, and what an upload
// reports about lines the controller refused.
#include "rig.h"
#include "loader/uploader.h"
#include "ui/commandedit.h"
#include "ui/screen.h"
#include <QApplication>
#include <QLabel>
#include <QTabBar>
#include <QTest>
#include <QTimer>

using Lines = QList<QByteArray>;

class TestSession : public QObject
{
    Q_OBJECT
private slots:
    void closeDuringUpload_data();
    void closeDuringUpload();
    void closeDuringCommandEndsTheWait();
    void oneExchangeAtATime();
    void viewSwitchDuringUploadKeepsTheLock();
    void rejectedLinesAreReported();
    void directCommandOutputIsNoRejection();
    void answeredDirectCommandsAreNamed();
};

enum class CloseBy { OperatorYes, OperatorNo, CtrlQYes, CtrlQNo, System, SystemDuringQuestion };
Q_DECLARE_METATYPE(CloseBy)

void TestSession::closeDuringUpload_data()
{
    QTest::addColumn<CloseBy>("by");
    QTest::addColumn<bool>("quit");
    QTest::newRow("yes: ends at once") << CloseBy::OperatorYes << true;
    QTest::newRow("no: both go on") << CloseBy::OperatorNo << false;
    // The key closes as the close button does, wherever the focus is.
    QTest::newRow("Ctrl+Q, yes") << CloseBy::CtrlQYes << true;
    QTest::newRow("Ctrl+Q, no") << CloseBy::CtrlQNo << false;
    // Nobody may be there to answer: a shutdown, `kill`.
    QTest::newRow("by the system: no question") << CloseBy::System << true;
    QTest::newRow("by the system while asked: ends, whatever the answer")
        << CloseBy::SystemDuringQuestion << true;
}

void TestSession::closeDuringUpload()
{
    QFETCH(CloseBy, by);
    QFETCH(bool, quit);
    Rig rig;
    if (by == CloseBy::OperatorYes || by == CloseBy::CtrlQYes)
        rig.dialogs.questionAnswers << true;
    if (by == CloseBy::SystemDuringQuestion)
        rig.dialogs.whileQuestion = [&](const QString &) { rig.w().endSession(); };
    qsizetype sentAtClose = -1;
    rig.fake().onByte = [&](char b) {
        // The close arrives while the second line waits for an echo.
        if (rig.fake().sent == QByteArray("\x03" "10 a=1\r2"))
            QTimer::singleShot(0, &rig.w(), [&] {
                if (by == CloseBy::System) {
                    rig.w().endSession();
                } else if (by == CloseBy::CtrlQYes || by == CloseBy::CtrlQNo) {
                    QWidget *focus = QApplication::focusWidget();
                    QTest::keyClick(focus ? focus : &rig.w(), Qt::Key_Q, Qt::ControlModifier);
                } else {
                    rig.w().close();
                }
                sentAtClose = rig.fake().sent.size();
            });
        rig.fake().react(b);
    };
    const bool ok = rig.upload(Lines{"10 a=1", "20 b=2", "30 c=3"}).done();

    QCOMPARE(rig.dialogs.questions,
             by == CloseBy::System
                 ? QStringList()
                 : QStringList{QStringLiteral("Идёт загрузка программы. Прервать загрузку и выйти?")});
    QVERIFY(sentAtClose > 0);
    QCOMPARE(ok, !quit);
    QCOMPARE(rig.w().isVisible(), !quit);
    QCOMPARE(rig.session().isShutdown(), quit);
    if (quit) {
        // Nothing went out after the answer, not even a stop byte.
        QCOMPARE(rig.fake().sent.size(), sentAtClose);
        QVERIFY(rig.dialogs.messages.isEmpty());
        QVERIFY(QFile::exists(rig.path(QStringLiteral("ostrelk.ini")))); // settings written
    } else {
        QCOMPARE(rig.fake().sent, QByteArray("\x03" "10 a=1\r20 b=2\r30 c=3\r"));
        QCOMPARE(rig.status(), QStringLiteral("Загрузка успешно окончена"));
    }
    QVERIFY(!rig.session().busy());
}

void TestSession::closeDuringCommandEndsTheWait()
{
    Rig rig;
    // The controller never answers; the window is closed during the wait.
    rig.fake().onByte = [&](char) { QTimer::singleShot(0, &rig.w(), [&] { rig.w().close(); }); };
    const auto reply = rig.typeLine("list");
    // Ended by the close, not by the reply time-out; no question asked.
    QCOMPARE(reply->end, ControllerSession::End::Shutdown);
    QVERIFY(rig.dialogs.questions.isEmpty());
    QVERIFY(!rig.w().isVisible());
    QCOMPARE(rig.fake().sent, QByteArray("l"));
}

void TestSession::oneExchangeAtATime()
{
    Rig rig;
    // While a command waits for its echo, every other exchange is refused
    // with the same text, and nothing of it goes out.
    QString statusOfUpload, statusOfCommand;
    bool uploadResult = true, commandResult = true;
    rig.fake().onByte = [&](char b) {
        if (b == 'p') {
            uploadResult = rig.upload(Lines{"10 a=1"}).outcome != UploadResult::Outcome::Refused;
            statusOfUpload = rig.status();
            commandResult = rig.typeLine("new").has_value();
            statusOfCommand = rig.status();
        }
        rig.fake().react(b);
    };
    QVERIFY(rig.typeLine("print 1", {.awaitPrompt = true})->ok());
    QVERIFY(!uploadResult);
    QVERIFY(!commandResult);
    QCOMPARE(statusOfUpload, kBusyText);
    QCOMPARE(statusOfCommand, kBusyText);
    QCOMPARE(rig.fake().sent, QByteArray("print 1\r"));
    QVERIFY(!rig.session().busy());
}

void TestSession::viewSwitchDuringUploadKeepsTheLock()
{
    Rig rig;
    bool enabledAfterSwitch = true;
    QString captionAfterSwitch;
    rig.fake().onByte = [&](char b) {
        if (rig.fake().sent == QByteArray("\x03" "10"))
            QTimer::singleShot(0, &rig.w(), [&] {
                rig.ui().tabs->setCurrentIndex(1);
                rig.ui().tabs->setCurrentIndex(0); // the tab "Терминал"
                enabledAfterSwitch = rig.ui().commandLine->isEnabled();
                captionAfterSwitch = rig.ui().screenCaption->text();
            });
        rig.fake().react(b);
    };
    rig.ui().screenCaption->setText(QStringLiteral("Загрузка файла: x.bas"));
    QVERIFY(rig.upload(Lines{"10 a=1"}).done());
    QVERIFY(!enabledAfterSwitch);
    QCOMPARE(captionAfterSwitch, QStringLiteral("Загрузка файла: x.bas"));
    QVERIFY(rig.ui().commandLine->isEnabled());
}

void TestSession::rejectedLinesAreReported()
{
    Rig rig;
    rig.w().receivePath().setCapacity(50);
    rig.fake().replies["20 FOO"] = {"Unknown command: FOO"};
    rig.fake().replies["70000 print 1"] = {"Bad line number"};
    const UploadResult result = rig.upload(Lines{"10 a=1", "20 foo", "30 b=2", "70000 print 1"});
    QVERIFY(result.done());

    const QString report =
        QStringLiteral("Загрузка окончена: контроллер отверг строк: 2. Первая: \"20 foo\" - Unknown command: FOO");
    QCOMPARE(rig.status(), report);
    QCOMPARE(rig.dialogs.messages, QStringList{report});
    QCOMPARE(rig.screen(), (QStringList{"20 foo", "Unknown command: FOO", "70000 print 1", "Bad line number"}));
    QCOMPARE(result.rejected.size(), 2);
}

void TestSession::directCommandOutputIsNoRejection()
{
    Rig rig;
    rig.fake().replies["print 7"] = {"7"};
    const UploadResult result = rig.upload(Lines{"10 a=1", "print 7"});
    QVERIFY(result.done());
    // Named in the status bar and shown with its answer, but no box: the
    // program itself went in whole.
    QCOMPARE(rig.status(), QStringLiteral("Загрузка окончена: команд с ответом: 1. Первая: \"print 7\" - 7"));
    QVERIFY(rig.dialogs.messages.isEmpty());
    QCOMPARE(rig.screen().mid(rig.screen().size() - 2), (QStringList{"print 7", "7"}));
    // Kept in the result with its answer.
    QCOMPARE(result.answered.size(), 1);
    QCOMPARE(result.answered[0].answer, QByteArray("7"));
}

// A program file with direct commands the controller refused: the result
// no longer says it went well, names how many answered and the first, and
// the screen shows each with its answer; rejected lines come first.
void TestSession::answeredDirectCommandsAreNamed()
{
    Rig rig;
    rig.w().receivePath().setCapacity(50);
    rig.fake().replies["FOO"] = {"Unknown command: FOO"};
    rig.fake().replies["PRINT ("] = {"Syntax error"};
    rig.fake().replies["20 BAR"] = {"Unknown command: BAR"};
    const UploadResult result = rig.upload(Lines{"10 a=1", "foo", "20 bar", "print ("});
    QVERIFY(result.done());
    const QString report = QStringLiteral("Загрузка окончена: контроллер отверг строк: 1. Первая: \"20 bar\" - "
                                          "Unknown command: BAR; команд с ответом: 2. Первая: \"foo\" - "
                                          "Unknown command: FOO");
    QCOMPARE(rig.status(), report);
    QCOMPARE(rig.dialogs.messages, QStringList{report});
    const QStringList shown{"20 bar", "Unknown command: BAR", "foo", "Unknown command: FOO", "print (",
                            "Syntax error"};
    QCOMPARE(rig.screen().mid(rig.screen().size() - shown.size()), shown);
}

QTEST_MAIN(TestSession)
#include "tst_session.moc"
