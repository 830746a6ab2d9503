// The upload engine against the in-process controller: what it sends of a
// program, how it moves the gauge and locks the window, and how the stop
// button acts on it.
#include "rig.h"
#include "loader/uploader.h"
#include "ui/commandedit.h"
#include "ui/screen.h"
#include "ui/statusbar.h"
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using Lines = QList<QByteArray>;

namespace {
// Returns after the upload has ended, so whatever a test wants to see mid-run has to be caught by
// a hook or signal connected before this call. Tests that need the outcome, the line counts or the
// lines left over call rig.upload() themselves.
bool upload(Rig &rig, const Lines &lines)
{
    return rig.upload(lines).done();
}
} // namespace

// The tests that look inside a running upload hang a function on the fake controller's onByte,
// which gets the bytes one at a time as the engine types them. Such a hook has to pass the byte on
// with react(), or answer in its own way with deliver(): the engine works in lock-step and goes no
// further without the echo or prompt it waits for.
class TestUploadEngine : public QObject
{
    Q_OBJECT
private slots:
    void preparation_data();
    void preparation();
    void emptyProgramSendsNothing_data();
    void emptyProgramSendsNothing();
    void gaugeFollowsLines();
    void lockDownDuringUpload();
    void quickCallShortcutDeadDuringUpload();
    void stopFinishesTheLine_data();
    void stopFinishesTheLine();
    void stopDuringHandshakeIsNoAbort_data();
    void stopDuringHandshakeIsNoAbort();
    void secondUploadIsRefused();
};

void TestUploadEngine::preparation_data()
{
    QTest::addColumn<Lines>("program");
    QTest::addColumn<QByteArray>("sent"); // after the stop byte

    // 100 characters: 5 up to and including the semicolon, 79 x's and 16 digits. The cut takes the
    // semicolon and the 79 characters after it, 80 in all, so "abcd" is joined to the 16
    // characters that stood beyond the cut.
    const QByteArray hundred = "abcd;" + QByteArray(79, 'x') + "0123456789ABCDEF";
    QTest::newRow("plain lines") << Lines{"10 a=1", "20 print a"} << QByteArray("10 a=1\r20 print a\r");
    QTest::newRow("comment line goes") << Lines{"; setup", "10 a=1"} << QByteArray("10 a=1\r");
    QTest::newRow("comment keeps blanks before it") << Lines{"10 a=1  ; one"} << QByteArray("10 a=1  \r");
    QTest::newRow("semicolon in quotes cuts too") << Lines{"10 print \"a;b\""} << QByteArray("10 print \"a\r");
    QTest::newRow("cut is 80 characters") << Lines{hundred} << QByteArray("abcd0123456789ABCDEF\r");
    QTest::newRow("line of blanks is sent") << Lines{"   "} << QByteArray("   \r");
    QTest::newRow("empty lines go") << Lines{"", "10 a=1", "", ""} << QByteArray("10 a=1\r");
    // Only a line that is exactly "run" goes without a CR. The rows below mark the border: letter
    // case does not matter, but a trailing blank or a line number makes it an ordinary line again.
    QTest::newRow("bare run without CR") << Lines{"10 print 1", "run"} << QByteArray("10 print 1\rrun");
    QTest::newRow("run in any case") << Lines{"RuN", "10 a=1"} << QByteArray("RuN10 a=1\r");
    QTest::newRow("run and a blank gets CR") << Lines{"run "} << QByteArray("run \r");
    QTest::newRow("numbered run gets CR") << Lines{"10 run"} << QByteArray("10 run\r");
    // Shows the order of the steps: the comment is cut first and the result is then compared with
    // "run". The other way round, "run;go" would go out with a CR.
    QTest::newRow("run left by a comment cut") << Lines{"run;go"} << QByteArray("run");
    QTest::newRow("cyrillic bytes unchanged") << Lines{"10 print \"\x8F\x90\""}
                                              << QByteArray("10 print \"\x8F\x90\"\r");
}

void TestUploadEngine::preparation()
{
    QFETCH(Lines, program);
    QFETCH(QByteArray, sent);

    Rig rig;
    const UploadResult result = rig.upload(program);
    QVERIFY(result.done());
    // The whole stream is compared, so a second stop byte, a stray CR or a line sent twice fails
    // here as well as wrong text.
    QCOMPARE(rig.fake().sent, "\x03" + sent);
    QCOMPARE(rig.status(), QStringLiteral("Загрузка успешно окончена"));
    QCOMPARE(result.sent, result.total);
    QVERIFY(result.left.isEmpty());
}

void TestUploadEngine::emptyProgramSendsNothing_data()
{
    QTest::addColumn<Lines>("program");
    QTest::newRow("empty list") << Lines{};
    // These lines are there on input but nothing is left of them after preparation; ";b;c" goes
    // whole because the cut starts at its first semicolon. The program must then end just like an
    // empty list.
    QTest::newRow("comments and empty lines") << Lines{"; a", "", ";b;c"};
}

void TestUploadEngine::emptyProgramSendsNothing()
{
    QFETCH(Lines, program);

    Rig rig;
    // Having nothing to send counts as success, not as a refusal or an error.
    QVERIFY(upload(rig, program));
    // The hand cursor is the guarded exit's own mark.
    QCOMPARE(rig.ui().screen->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(rig.fake().sent.isEmpty()); // not even the stop byte
    QCOMPARE(rig.status(), QStringLiteral("Загрузка успешно окончена"));
    QVERIFY(rig.ui().progress->isHidden());
}

void TestUploadEngine::gaugeFollowsLines()
{
    // The gauge takes a new figure a few times a second; a controller that
    // needs longer than that for each line shows every figure but the last,
    // which the end of the upload replaces.
    Rig rig;
    // Only the answer to the CR is held back, by 250 ms; echoes come at once. Each line therefore
    // ends late enough for the gauge to take its figure.
    rig.fake().onByte = [&](char b) {
        if (b == '\r')
            QTimer::singleShot(250, rig.ui().window, [&] { rig.fake().react('\r'); });
        else
            rig.fake().react(b);
    };
    QList<int> shown;
    bool visibleWhileMoving = true;
    // valueChanged also fires for the final return to 0, so the visibility check covers that step
    // too: the gauge has to be reset before it is hidden.
    connect(rig.ui().progress, &QProgressBar::valueChanged, this, [&](int v) {
        shown << v;
        visibleWhileMoving = visibleWhileMoving && rig.ui().progress->isVisible();
    });
    QVERIFY(upload(rig, {"10 a=1", "20 b=2", "30 c=3"}));
    // One line of three is 100 / 3 = 33 and two are 200 / 3 = 66, both rounded down. The third
    // line's 100 is not shown, because the end of the upload puts the gauge to 0 first.
    QCOMPARE(shown, (QList<int>{33, 66, 0}));
    QVERIFY(visibleWhileMoving);
    QVERIFY(rig.ui().progress->isHidden());
}

void TestUploadEngine::lockDownDuringUpload()
{
    Rig rig;
    const Controls &ui = rig.ui();
    struct Seen
    {
        // The starting values are the opposite of what is expected during an upload, so a flag
        // that was never filled in cannot pass. The snapshot below fills the members by position:
        // a change of order here must be made there too.
        bool taken = false, edtEnabled = true, menuEnabled = true, label1Visible = true,
             gaugeVisible = false, exchanging = false, running = false;
        QString edtText;
        Qt::CursorShape cursor = Qt::ArrowCursor;
        QRect gauge;
        QStringList screen;
    } seen;
    // Taken before the upload, while the caption is still shown; the gauge has to appear in
    // exactly this place.
    const QRect captionPlace = ui.commandCaption->geometry();
    ui.screen->addLines({"before"});
    rig.fake().onByte = [&](char b) {
        // The first '1' is the first byte of the program line, so the stop byte has already had
        // its prompt and the window is fully locked. The flag keeps the '1' at the end of "10 a=1"
        // from overwriting the snapshot.
        if (b == '1' && !seen.taken) {
            seen = {true, ui.commandLine->isEnabled(), ui.terminalMenu->isEnabled(), ui.commandCaption->isVisible(),
                    ui.progress->isVisible(), rig.session().busy(),
                    rig.w().uploader().running(), ui.commandLine->currentText(),
                    ui.screen->cursor().shape(), ui.progress->geometry(), rig.screen()};
        }
        rig.fake().react(b);
    };
    QVERIFY(upload(rig, {"10 a=1"}));

    QVERIFY(seen.taken);
    QVERIFY(!seen.edtEnabled);
    QVERIFY(!seen.menuEnabled);
    QVERIFY(!seen.label1Visible);
    QVERIFY(seen.gaugeVisible);
    QCOMPARE(seen.gauge, captionPlace);
    QCOMPARE(seen.edtText, QStringLiteral("   Процесс загрузки"));
    QCOMPARE(seen.cursor, Qt::WaitCursor);
    QVERIFY(seen.exchanging);
    QVERIFY(seen.running);
    // The controller's answers are collected, not shown.
    QCOMPARE(seen.screen, QStringList{"before"});
    // Checked again after the end: the collected answers must not spill onto the screen once the
    // upload gives the receive path back.
    QCOMPARE(rig.screen(), QStringList{"before"});
}

void TestUploadEngine::quickCallShortcutDeadDuringUpload()
{
    Rig rig;
    QAction *qc0 = rig.w().menuItem(QStringLiteral("QC0"));
    QVERIFY(qc0);
    QAction *loadItem = rig.w().menuItem(QStringLiteral("pmLoadFile"));
    qc0->setVisible(true); // an entry exists, as after the quick-call list was read
    int fired = 0;
    connect(qc0, &QAction::triggered, this, [&] { ++fired; });
    // Focus is set before each press because the upload disables the command line and moves the
    // focus about; this way all three presses start from the same widget.
    auto pressCtrl0 = [&] {
        rig.ui().screen->setFocus();
        QTest::keyClick(rig.ui().screen, Qt::Key_0, Qt::ControlModifier);
    };
    pressCtrl0();
    QCOMPARE(fired, 1); // the shortcut reaches the action at all

    bool qcEnabled = true, itemEnabled = true;
    // -1 means that no press was made during the upload, so the later comparison with 0 also
    // proves that the hook ran.
    int firedDuring = -1;
    rig.fake().onByte = [&](char b) {
        if (b == '=' && firedDuring < 0) {
            qcEnabled = qc0->isEnabled();
            itemEnabled = loadItem->isEnabled();
            // The press is counted as a difference, since the trial press before the upload has
            // already raised the counter to 1.
            const int f = fired;
            pressCtrl0();
            firedDuring = fired - f;
        }
        rig.fake().react(b);
    };
    QVERIFY(upload(rig, {"10 a=1"}));

    QVERIFY(!qcEnabled);
    QVERIFY(!itemEnabled);
    QCOMPARE(firedDuring, 0);
    QVERIFY(qc0->isEnabled());
    QVERIFY(loadItem->isEnabled());
    QVERIFY(rig.ui().terminalMenu->isEnabled());
    const int f = fired;
    pressCtrl0();
    QCOMPARE(fired - f, 1);
}

void TestUploadEngine::stopFinishesTheLine_data()
{
    // Byte 0 is the stop byte, 1-7 are the first line with its CR, 8-14 the second and 15-21 the
    // third. So 10 is the blank after "20", 14 the second CR and 17 the blank after "30".
    QTest::addColumn<int>("stopAtByte"); // index in what the controller receives
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<Lines>("left");
    QTest::addColumn<int>("done"); // lines through when it stopped

    // "\x03" "10 a=1\r" "20 b=2\r" "30 c=3\r"
    QTest::newRow("while the second line is typed") << 10 << QByteArray("\x03" "10 a=1\r20 b=2\r") << Lines{"30 c=3"} << 2;
    QTest::newRow("at the CR of the second line") << 14 << QByteArray("\x03" "10 a=1\r20 b=2\r") << Lines{"30 c=3"} << 2;
    // Nothing is left here, yet the upload still ends as stopped rather than done, and the status
    // text has no part about remaining lines.
    QTest::newRow("while the last line is typed") << 17 << QByteArray("\x03" "10 a=1\r20 b=2\r30 c=3\r") << Lines{} << 3;
}

void TestUploadEngine::stopFinishesTheLine()
{
    QFETCH(int, stopAtByte);
    QFETCH(QByteArray, sent);
    QFETCH(Lines, left);
    QFETCH(int, done);

    Rig rig;
    rig.ui().statusBar->setSimpleText(QStringLiteral("before"));
    rig.fake().onByte = [&](char b) {
        // The fake has already added the byte in hand to sent, so size() - 1 is its index. The
        // click is queued with a zero timer and so comes from the event loop, as a user's would,
        // not from inside the engine's write.
        if (rig.fake().sent.size() - 1 == stopAtByte)
            QTimer::singleShot(0, rig.ui().stopButton, &QToolButton::click);
        rig.fake().react(b);
    };
    const UploadResult result = rig.upload({"10 a=1", "20 b=2", "30 c=3"});
    QCOMPARE(result.outcome, UploadResult::Outcome::Stopped);
    QCOMPARE(int(result.sent), done);
    QCOMPARE(rig.fake().sent, sent);
    QCOMPARE(result.left, left);
    // Said as it is, not left to an older status text, with what is left.
    QString said = QStringLiteral("Загрузка остановлена после строки %1 из 3").arg(done);
    if (!left.isEmpty())
        said += QStringLiteral(". Осталось строк: %1 - их загрузит \"Продолжить загрузку\"").arg(left.size());
    QCOMPARE(rig.status(), said);
    QVERIFY(rig.fake().idle()); // the last line's prompt was waited for
    QVERIFY(!rig.w().uploader().running());
    // The stop was the upload's, not a stop byte of its own.
    QCOMPARE(rig.fake().sent.count('\x03'), 1);
}

void TestUploadEngine::stopDuringHandshakeIsNoAbort_data()
{
    // Whether the click is followed by a prompt of its own, besides the one that answers the
    // second stop byte.
    QTest::addColumn<bool>("promptPerStop");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("status");

    // One prompt for both stop bytes: the upload goes on as if nothing happened.
    QTest::newRow("one prompt for both") << false << true << QStringLiteral("Загрузка успешно окончена");
    // The second prompt lands among the first line's echoes: that line did
    // not arrive as written, and the upload says so.
    QTest::newRow("a prompt for each") << true << false
                                       << QStringLiteral("Ошибка приема/передачи. Осталось строк: 2 - их загрузит \"Продолжить загрузку\"");
}

void TestUploadEngine::stopDuringHandshakeIsNoAbort()
{
    QFETCH(bool, promptPerStop);
    QFETCH(bool, result);
    QFETCH(QString, status);

    Rig rig;
    int stops = 0;
    rig.fake().onByte = [&](char b) {
        if (b != '\x03')
            return rig.fake().react(b);
        // The first stop byte gets no answer, which keeps the engine waiting for its prompt while
        // the button is clicked. The click sends the second stop byte, and that one is answered at
        // the end of this hook.
        if (++stops == 1) {
            QTimer::singleShot(0, this, [&] {
                rig.ui().stopButton->click();
                if (promptPerStop)
                    rig.fake().deliver("\r\n>");
            });
            return;
        }
        rig.fake().deliver("\r\n>");
    };
    QCOMPARE(upload(rig, {"10 a=1", "20 b=2"}), result);
    // The literal is split before the 1 because a hex escape takes in all hex digits that follow
    // it.
    QVERIFY(rig.fake().sent.startsWith("\x03\x03" "1"));
    QCOMPARE(rig.status(), status);
    if (result)
        QCOMPARE(rig.fake().sent, QByteArray("\x03\x03" "10 a=1\r20 b=2\r"));
    else
        QVERIFY(!rig.fake().sent.contains('\r')); // the spoilt line got no CR
}

void TestUploadEngine::secondUploadIsRefused()
{
    Rig rig;
    // Starts as true so that the test fails if the inner call is never made.
    bool inner = true;
    QString innerStatus;
    rig.fake().onByte = [&](char b) {
        // Both lines contain '=', and the filled status text limits the attempt to the first. The
        // status is read at once, since the outer upload writes its own text over it when it ends.
        if (b == '=' && innerStatus.isEmpty()) {
            inner = rig.upload({"30 c=3"}).outcome != UploadResult::Outcome::Refused;
            innerStatus = rig.status();
        }
        rig.fake().react(b);
    };
    QVERIFY(upload(rig, {"10 a=1", "20 b=2"}));
    QVERIFY(!inner);
    QCOMPARE(innerStatus, kUploadBusyText);
    // No byte of "30 c=3" got in, and the outer upload went on undisturbed by the refusal.
    QCOMPARE(rig.fake().sent, QByteArray("\x03" "10 a=1\r20 b=2\r"));
    QVERIFY(!rig.w().uploader().running());
}

QTEST_MAIN(TestUploadEngine)
#include "tst_upload_engine.moc"
