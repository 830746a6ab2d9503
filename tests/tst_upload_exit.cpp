// Every way an upload can end gives the window and the receive path back to
// the terminal and says what happened.
#include "rig.h"
#include "loader/uploader.h"
#include "ui/commandedit.h"
#include "ui/screen.h"
#include "ui/statusbar.h"
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <stdexcept>

using Lines = QList<QByteArray>;

namespace {
enum class Fault { None, NoPromptAfterStop, SilentMidLine, NoPromptAfterCr, EchoChanged, EchoCaseOnly,
                   PortVanishes, ErrorThrown };

// The byte, counted from 0 over all the controller received, at which a
// fault strikes: the second character of the first line (after the stop byte).
constexpr int kStrikeAt = 2;


void arm(Rig &rig, Fault fault)
{
    FakeController &f = rig.fake();
    switch (fault) {
    case Fault::None: break;
    case Fault::NoPromptAfterStop: f.answer = false; break;
    case Fault::EchoChanged: f.garble[kStrikeAt] = 'O'; break;  // "10" echoed as "1O"
    case Fault::EchoCaseOnly: f.garble[4] = 'A'; break;          // "a" echoed as "A"
    case Fault::SilentMidLine:
        f.onByte = [&f](char b) {
            if (f.sent.size() - 1 < kStrikeAt)
                f.react(b);
        };
        break;
    case Fault::NoPromptAfterCr:
        f.onByte = [&f](char b) {
            if (b != '\r')
                f.react(b);
        };
        break;
    case Fault::PortVanishes:
        f.onByte = [&f](char b) {
            if (f.sent.size() - 1 == kStrikeAt)
                QTimer::singleShot(0, &f, [&f] { f.hangUp(); });
            else
                f.react(b);
        };
        break;
    case Fault::ErrorThrown:
        f.onByte = [&f](char b) {
            if (f.sent.size() - 1 == kStrikeAt)
                throw std::runtime_error("the line is on fire");
            f.react(b);
        };
        break;
    }
}

// As after the quick-call list was read: every entry there, every item live.
void showQuickCalls(Rig &rig)
{
    for (int n = 0; n < 10; ++n)
        rig.w().menuItem(QStringLiteral("QC%1").arg(n))->setVisible(true);
}

bool holdsFocus(QWidget *w)
{
    QWidget *f = QApplication::focusWidget();
    return f && (f == w || w->isAncestorOf(f));
}

void verifyRestored(Rig &rig, QWidget *focus)
{
    const Controls &ui = rig.ui();
    QCOMPARE(ui.commandLine->currentText(), QString());
    QVERIFY(ui.commandLine->isEnabled());
    QTRY_VERIFY(holdsFocus(focus));
    QVERIFY(ui.screen->isVisible());
    QVERIFY(ui.viewer->isHidden());
    QCOMPARE(ui.screen->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(ui.progress->isHidden());
    QVERIFY(ui.commandCaption->isVisible());
    QVERIFY(ui.terminalMenu->isEnabled());
    for (int n = 0; n < 10; ++n)
        QVERIFY(rig.w().menuItem(QStringLiteral("QC%1").arg(n))->isEnabled());
    QVERIFY(rig.w().menuItem(QStringLiteral("pmLoadFile"))->isEnabled());
    QVERIFY(!rig.session().busy());
    QVERIFY(!rig.w().uploader().running());
    QVERIFY(!rig.session().replyTimer()->isActive());
}

// The terminal's receive handler is back when lines reach the screen again.
void verifyScreenReceives(Rig &rig)
{
    FakeController &f = rig.fake();
    f.onByte = nullptr;
    if (!rig.ctx().port.isOpen())
        rig.ctx().port.open();
    f.deliver("after\r\n");
    QVERIFY(rig.settle());
    QCOMPARE(rig.screen().value(rig.screen().size() - 1), QStringLiteral("after"));
}
} // namespace

Q_DECLARE_METATYPE(Fault)

class TestUploadExit : public QObject
{
    Q_OBJECT
private slots:
    void waysOut_data();
    void waysOut();
    void focusWhenStartedInQuickEditor();
};

void TestUploadExit::waysOut_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("errorBox");

    const QString done = QStringLiteral("Загрузка успешно окончена");
    const QString silent = QStringLiteral("Контроллер не ответил");
    const QByteArray all = "\x03" "10 a=1\r20 b=2\r";
    QTest::newRow("success") << Fault::None << true << done << all << false;
    QTest::newRow("echo differs in Latin case only") << Fault::EchoCaseOnly << true << done << all << false;
    QTest::newRow("no prompt after the stop byte")
        << Fault::NoPromptAfterStop << false << silent << QByteArray("\x03") << false;
        // A line left half-typed in the controller is dropped with one stop byte.
    QTest::newRow("silent mid-line") << Fault::SilentMidLine << false << silent << QByteArray("\x03" "10\x03") << false;
    // A line whose CR went out is whole: no stop byte, which would stop what
    // the line started; a resume sends its own first.
    QTest::newRow("no prompt after CR") << Fault::NoPromptAfterCr << false << silent << QByteArray("\x03" "10 a=1\r")
                                        << false;
    QTest::newRow("echo changed on the wire") << Fault::EchoChanged << false << QStringLiteral("Ошибка приема/передачи")
                                              << QByteArray("\x03" "10 a=1\x03") << false;
    QTest::newRow("port vanishes mid-line") << Fault::PortVanishes << false
                                            << QStringLiteral("Com порт COM2 (/dev/ttyS1) потерян")
                                            << QByteArray("\x03" "10") << true;
    QTest::newRow("error thrown inside") << Fault::ErrorThrown << false << QStringLiteral("Загрузка прервана") << QByteArray("\x03" "10\x03")
                                         << false;
}

void TestUploadExit::waysOut()
{
    QFETCH(Fault, fault);
    QFETCH(bool, result);
    QFETCH(QString, status);
    QFETCH(QByteArray, sent);
    QFETCH(bool, errorBox);

    Rig rig;
    rig.w().receivePath().setCapacity(50);
    // Started from the viewer: the exit shows the screen again.
    rig.ui().screen->hide();
    rig.ui().viewer->show();
    rig.ui().statusBar->setSimpleText(QString());
    showQuickCalls(rig);
    arm(rig, fault);
    const Lines program{"10 a=1", "20 b=2"};
    // An error raised inside ends the upload as a failure; it never
    // reaches the event loop.
    QCOMPARE(rig.upload(program).done(), result);
    // An upload that ended early says that both its lines are left.
    QCOMPARE(rig.status(),
             result ? status : status + QStringLiteral(". Осталось строк: 2 - их загрузит \"Продолжить загрузку\""));
    QCOMPARE(rig.fake().sent, sent);
    if (errorBox)
        QTRY_COMPARE(rig.dialogs.errors.size(), 1);
    else
        QVERIFY(rig.dialogs.errors.isEmpty());
    // What was not acknowledged stays for "Продолжить загрузку", the line in
    // the wire first.
    if (!result)
        QCOMPARE(rig.w().uploader().leftLines().value(0), QByteArray("10 a=1"));

    verifyRestored(rig, rig.ui().commandLine);
    if (QTest::currentTestFailed())
        return;
    verifyScreenReceives(rig);
}

void TestUploadExit::focusWhenStartedInQuickEditor()
{
    Rig rig;
    rig.w().receivePath().setCapacity(50);
    const Controls &ui = rig.ui();
    showQuickCalls(rig);
    // The quick-call editor's view: no command line, no screen.
    ui.commandLine->hide();
    ui.screen->hide();
    ui.quickName->show();
    ui.quickList->show();
    ui.quickName->setFocus();
    QVERIFY(rig.upload(Lines{"10 a=1"}).done());

    QVERIFY(ui.commandLine->isHidden());
    verifyRestored(rig, ui.screen);
    if (QTest::currentTestFailed())
        return;
    verifyScreenReceives(rig);
}

QTEST_MAIN(TestUploadExit)
#include "tst_upload_exit.moc"
